#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The filter panel of the product master; a blank text is no condition. Texts are
// patterns: "*" or "%" makes a LIKE pattern ("*" standing for "%"), anything else an
// exact match.
struct TProductMasterFilter {
    QString ProductID;
    QString Group;
    QString DepartmentNo; // empty for "[all]"
    QString Type;
    QString Style;
    QString Colour;
    QString Size;
    QString SKU;
    QString Barcode;
    bool WithoutItems = false;
};

// One chosen process area of a product: display text "number - description", and its
// 0-based place in the list.
struct TCArea {
    int AreaID = 0;
    QString Text;
    int SortIndex = 0;
};

// What the product master screen reads and writes. Every writing action is one
// transaction on the query given that rolls back whole when it fails.
class TCProductMaster
{
public:
    TCProductMaster(TCore &core, TPgQuery &query);

    // Puts the product search with its bound values on list (not opened); sort is the
    // grid's sort list (no order when empty).
    static void PrepareSearch(const TProductMasterFilter &filter, const QString &sort, TPgQuery &list);
    // The barcodes of one product (:PRODUCTID).
    static QString BarcodesSQL();

    // All or none; a delete refused for linked data raises the sentence naming the
    // constraint.
    void DeleteProducts(const QList<int> &productIDs);
    // Refuses a value that is a SKU or a barcode already; nothing is inserted then.
    void AddBarcode(int productID, const QString &value);
    // Every barcode row with one of the values.
    void DeleteBarcodes(const QStringList &values);

    // The product's areas, in the order the database gives them.
    QList<TCArea> ProductAreas(int productID);
    // Replaces each product's areas with the entries, in list order.
    void SetAreas(const QList<int> &productIDs, const QList<TCArea> &areas);
    void RemoveAreas(const QList<int> &productIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
