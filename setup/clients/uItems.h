#pragma once
#include <QList>
#include <QString>

#include <array>

class TCore;
class TPgQuery;

// The filter panel of the items list; blank texts (and "[all]") are no condition.
struct TItemFilter {
    QString ProductID;
    QString Group;
    QString DepartmentNo;
    QString Type;
    QString Style;
    QString Colour;
    QString Size;
    QString SKU;
    int ClientID = 0;   // 0: every client of the user
    int CustomerID = 0; // 0: every customer
    QString ItemID;
    std::array<QString, 5> Att;
    std::array<QString, 3> AttValue;
    int StatusID = 0; // 1003 active only, 1004 deactivated only, 0 all
};

// The product filter of the add-item dialog.
struct TItemProductFilter {
    QString Group;
    QString DepartmentNo;
    QString Type;
    QString Style;
    QString Colour;
    QString Size;
    QString SKU;
    bool WithoutItem = false;
};

// What the items screens read and write.
class TCItems
{
public:
    static constexpr int ActiveStatus = 1003;
    static constexpr int DeactivatedStatus = 1004;

    TCItems(TCore &core, TPgQuery &query);

    // Puts the items search with its parameters on list (not opened). Raises "Could not
    // find any clients" for a user without clients; items of other clients never list.
    void PrepareSearch(const TItemFilter &filter, TPgQuery &list) const;
    static void PrepareProductSearch(const TItemProductFilter &filter, TPgQuery &list);

    // 1003 becomes 1004, anything else 1003; all or none of the items.
    // Each item (its id and the status the window showed) goes between active and
    // inactive; an item whose status changed since, or gone, refuses the whole toggle.
    void ToggleStatus(const QList<std::pair<int, int>> &shownItems);
    // Deletes all or none; a delete refused for linked data raises the sentence naming
    // the constraint.
    void Delete(const QList<int> &itemIDs);
    // Makes one item of the customer and the attributes for each product, all or none;
    // an item that exists already raises "Item already exists".
    void AddItems(const QList<int> &productIDs, int customerID, const std::array<QString, 5> &att,
                  const std::array<QString, 3> &attValue);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
