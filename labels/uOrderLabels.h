#pragma once
#include "labels/uDataStringList.h"

#include <QString>

#include <functional>
#include <memory>

class TCLabelPrinting;
class TCore;
class TPgQuery;

// The product and client summary of a DU's contents.
struct THUDetails
{
    QString ClientName;
    QString ClientNo;
    QString SKU;
    QString StyleDesc;
    QString SizeDesc;
    QString ColourDesc;
    QString PackQty;
    QString Ref;
    QString TechIndex;
    QString Department;
    QString ItemAtt1;
};

// Despatch labels of DUs: one label per DU and per template the DU's order lists in
// ORDERTEMPLATES. Despatched DUs are read from the archive and their despatch stock
// adjustments (reason 300). The print operations run inside the caller's open
// transaction, or else in one of their own that they commit, or roll back on a failure
// so that none of the call's labels stays queued. Failures are raised with their text
// unchanged. False: the order has no despatch templates and the site allows that.
class TCOrderLabels
{
public:
    TCOrderLabels(TCore &core, TPgQuery &query);

    // The creating user of the queued labels; 0 for the logged-in user.
    int SpoolUID = 0;

    bool PrintDULabels(const QString &duNo, bool allowArchived, bool allowUnconfirmed);
    bool PrintOrderLabels(const QString &orderNo);
    bool PrintPalletLabels(const QString &palletNo);

    // "15", the SKU, the pack quantity as four digits, the order number as ten, "1".
    static QString BuildEANData(const QString &orderNo, const QString &sku, const QString &packQty);
    THUDetails GetHUDetails(int huID);
    // The detail lines "[styleno_N]" ... "[qty_N]" of the DU's contents, then the summaries
    // "[styleno]", "[styledesc]", "[typeno]" and "[colourcode]".
    void GetHULineDetails(int huID, TCDataStringList &data);

private:
    enum class TLabelKind { DU, Order, Pallet };
    struct TDU
    {
        int HUID = 0;
        QString HUNo;
        QString TrackingNo;
        double Weight = 0;
        QString Qty;
        QString DimCode;
    };

    bool InTransaction(const std::function<bool()> &work);
    // The order by id with its courier, service level and order type.
    std::unique_ptr<TPgQuery> ReadOrder(const QString &condition, const QString &value);
    // The template ids of the order; none raises when the site refuses that.
    QList<int> OrderTemplates(int orderID, const QString &orderNo);
    bool HUIsLive(int huID);
    bool HUIsArchived(int huID);
    void AddOrderPairs(TPgQuery &order, TLabelKind kind, TCDataStringList &data);
    static void AddDUPairs(const QString &destRef, const TDU &du, int seqNo, int duCount, TLabelKind kind,
                           TCDataStringList &data);
    void AddContentsPairs(const QString &orderNo, int huID, TCDataStringList &data);
    std::unique_ptr<TCDataStringList> OrderLabel(TPgQuery &order, const TDU &du, int seqNo, int duCount,
                                                 TLabelKind kind);
    bool PrintForTemplates(const QList<int> &templates,
                           const std::function<void(TCLabelPrinting &job)> &addLabels);

    TCore &FCore;
    TPgQuery &FQuery;
};
