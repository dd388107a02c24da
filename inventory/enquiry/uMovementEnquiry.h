#pragma once
#include "core/grid/uEnquiryParts.h" // MovementDateRanges, MovementRangeStart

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
struct TMovementFilter
{
    QDate StartDate, EndDate; // whole days: from the start's midnight to the midnight after the end
    QString TranTypeID;
    QString UserNo;
    QString ClientID;
    QString CustomerID;
    QStringList UserClientIDs;
    std::array<QString, 3> ItemAtt;
    std::array<QString, 3> ItemAttValue;
    QString StyleNo, Colour, Size, SKU;
    QString FromBuildingID, FromAreaID, FromBinNo, FromPalletNo, FromHUNo;
    QString ToBuildingID, ToAreaID, ToBinNo, ToPalletNo, ToHUNo;
};

struct TMovementStatement
{
    QString SQL;
    QList<std::pair<QString, QVariant>> Params;
};

// The movement enquiry over the stock movement journal.
class TCMovementEnquiry
{
public:
    TCMovementEnquiry(TCore &core, TPgQuery &query);

    // The result fields with their grid titles, in grid order.
    static const QList<std::pair<QString, QString>> &Columns();
    // sortColumns are a grid's title sorts ("FIELD" or "FIELD DESC"); only fields of
    // Columns() reach the order, others are left out. Raises when a value that must be
    // a number is not one.
    static TMovementStatement Build(const TMovementFilter &filter, const QStringList &sortColumns);

    // Runs the enquiry for the session's clients; the query is left open on the result.
    void Run(const TMovementFilter &filter, const QStringList &sortColumns);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
