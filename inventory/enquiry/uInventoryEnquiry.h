#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <utility>

class TCore;
class TPgQuery;

// The grouping attributes of the inventory enquiry, in the order their columns come.
enum TInventoryGroup {
    igClient, igCustomer,
    igItemAtt1, igItemAtt2, igItemAtt3, igItemAtt4, igItemAtt5,
    igItemAttValue1, igItemAttValue2, igItemAttValue3,
    igDep, igType, igStyle, igColour, igSize, igSKU,
    igBuilding, igArea, igBin, igHU, igNote1, igNote2,
    igStatus, igOrder, igBOE,
    igCount
};

using TInventoryGroups = std::array<bool, igCount>;

// The filters as the screen reads them: texts untrimmed, keys empty for "[all]".
struct TInventoryFilter
{
    QString ClientID;
    QString CustomerID;
    QStringList UserClientIDs; // the session's clients: the bound when no client or customer is chosen
    std::array<QString, 5> ItemAtt;
    std::array<QString, 3> ItemAttValue;
    QString DepartmentNo;
    QString StyleNo, Colour, Size, SKU;
    QString BuildingID, AreaID;
    QString BinNo, HUNo, Note1, Note2;
    QString StatusSubGroup;
    QString StatusID;
};

struct TInventoryStatement
{
    QString SQL;
    QList<std::pair<QString, QVariant>> Params;
};

// The inventory enquiry: one aggregate over the HU lines, the tables joined only when a
// filter or a grouping needs them. The statement's text comes only from fixed fragments;
// every value is a parameter.
class TCInventoryEnquiry
{
public:
    TCInventoryEnquiry(TCore &core, TPgQuery &query);

    // Raises when a value that must be a number is not one.
    static TInventoryStatement Build(const TInventoryFilter &filter, const TInventoryGroups &groups);
    // The result fields a grid shows for the groups that are on ("CANEXPIRE" once for any
    // product grouping, "HUEXPIRYDATE" with the HU), then "UNITQTY".
    static QStringList ResultFields(const TInventoryGroups &groups);

    // Runs the enquiry on the query, which is left open on the result.
    void Run(const TInventoryFilter &filter, const TInventoryGroups &groups);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
