#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <utility>

class TCore;
class TPgQuery;

// The criteria as the screen reads them: texts untrimmed, keys empty for "[all]".
struct TAdjustmentFilter
{
    QDate StartDate, EndDate; // whole days
    QString ReasonID, SubReasonID;
    bool ExcludeIntake = false, ExcludeShipment = false;
    QString ClientID, CustomerID;
    QStringList UserClientIDs;
    std::array<QString, 3> ItemAtt;
    std::array<QString, 3> ItemAttValue;
    QString StyleNo, Colour, Size, SKU;
    QString BuildingID, AreaID;
    QString BinNo, PalletNo, HUNo, DeliveryID, PONo, OrderNo, UserNo;
};

struct TAdjustmentStatement
{
    QString SQL;
    QList<std::pair<QString, QVariant>> Params;
};

// The stock adjustments enquiry over the adjustment journal, in date order.
class TCStockAdjustmentEnquiry
{
public:
    TCStockAdjustmentEnquiry(TCore &core, TPgQuery &query);

    // The result fields with their grid titles, in grid order.
    static const QList<std::pair<QString, QString>> &Columns();
    // Raises "Invalid delivery ID - must be numeric" (and the like for the attribute
    // values) before anything runs.
    static TAdjustmentStatement Build(const TAdjustmentFilter &filter);
    // Runs for the session's clients; the query is left open on the result.
    void Run(const TAdjustmentFilter &filter);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
