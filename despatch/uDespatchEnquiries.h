#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

class TCore;
class TPgQuery;

// Criteria of the despatched-stock enquiry as the screen reads them; keys empty for "[all]".
struct TDespatchedStockFilter
{
    QDate StartDate, EndDate; // whole days
    QString ClientID, CustomerID;
    QStringList UserClientIDs;
    std::array<QString, 3> ItemAtt;      // the third stays empty: the screen has two
    std::array<QString, 3> ItemAttValue;
    QString StyleNo, Colour, Size, SKU;
    QString BuildingID, AreaID;
    QString BinNo, HUNo, OrderNo, UserNo;
    QString CourierID, ServiceLevelID;
    QString OrderBy; // the grid's sort, already checked against its columns
};

// Criteria of the substitution enquiry.
struct TSubstitutionFilter
{
    QDate StartDate, EndDate;
    QString UserNo;
    QString FromBuildingID, FromAreaID, FromBinNo, FromPalletNo, FromHUNo;
    QString ToBuildingID, ToAreaID, ToBinNo, ToPalletNo, ToHUNo;
};

struct TEnquiryStatement
{
    QString SQL;
    TSqlParams Params;
};

// The two read-only journals of despatch: stock despatched and HU substitutions.
class TCDespatchEnquiries
{
public:
    TCDespatchEnquiries(TCore &core, TPgQuery &query);

    static const QList<std::pair<QString, QString>> &DespatchedColumns();
    static const QList<std::pair<QString, QString>> &SubstitutionColumns();
    static TEnquiryStatement BuildDespatched(const TDespatchedStockFilter &filter);
    static TEnquiryStatement BuildSubstitutions(const TSubstitutionFilter &filter);

    // Both run bounded by the session: despatched stock only of the user's clients.
    void RunDespatched(const TDespatchedStockFilter &filter);
    void RunSubstitutions(const TSubstitutionFilter &filter);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
