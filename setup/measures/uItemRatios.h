#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QString>

#include <utility>

class TCore;
class TPgQuery;

// One ratio: an item into a dimension.
struct TRatioKey {
    TRatioKey() = default;
    TRatioKey(int itemID, int dimID, TLoadedRows loaded = {})
        : ItemID(itemID), DimID(dimID), Loaded(std::move(loaded))
    {
    }
    int ItemID = 0;
    int DimID = 0;
    TLoadedRows Loaded; // the ratio as the grid showed it
};

// The conditions of an item or ratio search; empty texts and a customer of -1 are not set.
struct TRatioSearch {
    int ClientID = -1;
    int CustomerID = -1;
    QString StyleNo;
    QString DepartmentNo;   // ratio view only
    QString CriteriaText;   // condition text of the criteria dialog, over the aliases below
};

// The writing work of the item ratio screen. Tables are named it (items), pr (products),
// cs (customers), cl (clients), dp (departments), dim (dimensions) and idr (ratios).
class TCItemRatios
{
public:
    TCItemRatios(TCore &core, TPgQuery &query);

    // A whole number (negative allowed); raises "Invalid quantity entered" otherwise.
    static int ParseQuantity(const QString &text);

    // Items of the user's clients matching the search, in the given order.
    QString ItemSearchSQL(const TRatioSearch &search, const QString &order) const;
    // Every ratio of the user's clients matching the search, with item, product and dimension columns.
    QString RatioViewSQL(const TRatioSearch &search, const QString &order) const;
    // The ratios of one item (second tab); :ITEMID is the parameter.
    static QString ItemRatiosSQL(const QString &order);
    // The ratio of one item and dimension (first tab); :ITEMID and :DIMID.
    static QString ItemDimRatioSQL(const QString &order);
    // Active dimensions, in the given order or by code.
    static QString ActiveDimensionsSQL(const QString &order);

    // Creates the missing ratios in one transaction and gives the number left unchanged
    // because they existed. History "Insert" only for a positive quantity.
    int Create(const QList<TRatioKey> &ratios, int quantity);
    // Sets the quantity of every ratio in one transaction, with an "Update" history row each;
    // a ratio changed since its Loaded was read refuses them all.
    void ChangeQuantity(const QList<TRatioKey> &ratios, int quantity);
    // Deletes each ratio in a transaction of its own ("Delete" history when its quantity is
    // not 0); a failure rolls back that ratio and is raised, the ones before stay deleted.
    void Delete(const QList<TRatioKey> &ratios);

private:
    QString ClientCondition() const;
    void History(const TRatioKey &ratio, int quantity, const QString &type);

    TCore &FCore;
    TPgQuery &FQuery;
};

// The work of the ratio packs screen.
class TCRatioPacks
{
public:
    TCRatioPacks(TCore &core, TPgQuery &query);

    // Packs with the creating user's name; all packs for an empty (trimmed) name, else
    // those of that name (bound as :RATIONAME).
    static QString ListSQL(const QString &name);
    // The lines of a pack (:RATIOID) with the item columns.
    static QString LinesSQL();
    // Each pack in a transaction of its own: its lines, then the pack. A failure rolls
    // back that pack and is raised; the packs before stay deleted.
    void Delete(const QList<int> &ratioIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
