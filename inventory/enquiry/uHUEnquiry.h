#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

class TCore;
class TPgQuery;

// The criteria of the HU enquiry as the screen reads them: texts untrimmed, keys empty
// for "[all]".
struct THUEnquiryFilter
{
    // HU criteria
    QString BuildingID, AreaID;
    QString BinNo, PalletNo, HUNo, Note1, Note2;
    QString HUTypeID;
    QString DeliveryID, PONo;
    QString StatusID;
    bool RoutedOnly = false;
    bool MultiLineOnly = false;
    // Item criteria
    QString ClientID, CustomerID;
    QStringList UserClientIDs; // the session's clients: what "[all]" means
    std::array<QString, 3> ItemAtt;
    std::array<QString, 3> ItemAttValue;
    QString DepartmentNo;
    QString StyleNo, Colour, Size, SKU;
};

struct THUStatement
{
    QString SQL;
    TSqlParams Params;
};

// The direction of the movements shown for an HU.
enum class THUMovementDirection { Incoming, Outgoing, Both };

// A dimension found by its code.
struct THUDimension
{
    int ID = 0;
    QString Code;
    double Length = 0, Width = 0, Height = 0;
};

// The HU enquiry: the statements of its grids and the corrections made from its menus.
// Statements take every value as a parameter. The corrections run in the caller's
// transaction.
class TCHUEnquiry
{
public:
    TCHUEnquiry(TCore &core, TPgQuery &query);

    // The longest header statement accepted.
    static constexpr int MaxHeaderStatement = 4096;

    // Whether a criterion on the lines is set: a chosen client or any other item criterion.
    static bool HasItemCriteria(const THUEnquiryFilter &filter);
    // The HUs holding a line that meets every item criterion and meeting the HU criteria.
    // Raises when a value that must be a number is not one.
    static THUStatement ItemHUsStatement(const THUEnquiryFilter &filter);
    // The headers meeting the HU criteria, of the chosen client (or of none or one of the
    // user's), limited to huIDs when given; by HU number.
    static THUStatement HeaderStatement(const THUEnquiryFilter &filter, const std::optional<QList<int>> &huIDs);
    static THUStatement LinesStatement(int huID);
    // itemID 0 for every item.
    static THUStatement AdjustmentsStatement(int huID, int itemID);
    static THUStatement MovementsStatement(int huID, THUMovementDirection direction, int itemID);
    static THUStatement RoutesStatement(int huID);

    // The search: the session's clients bound the result; the query is left open on the
    // headers. Resolves the item criteria first.
    THUStatement SearchStatement(const THUEnquiryFilter &filter);

    // Header corrections, by HUID.
    void ChangePalletNo(int huID, const QString &palletNo); // blank: NULL
    std::optional<THUDimension> FindDimension(const QString &code);
    void ChangeDimension(int huID, int dimensionID);
    void ClearNotes(int huID);
    // Archives a DU whose orders are closed: each line's units move from their bucket
    // to QTYCA, are journalled under reason 301 and go; the HU is archived. Raises the
    // refusal otherwise.
    void ArchiveDU(int huID);

    // Route corrections; a null value clears the column.
    void SetRouteUser(int routeID, const QVariant &uid);
    void SetRoutePriority(int routeID, const QVariant &priority);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
