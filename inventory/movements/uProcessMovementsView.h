#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>
#include <QStringList>

#include <array>

class TCore;
class TPgQuery;

// The tables the movement view can join, in the order their joins are written.
enum TMovementTable {
    mtHUHeader, mtBins, mtAreas, mtZoneAreas, mtZones, mtBuildings, mtDeliveries, mtPOs, mtRoutes, mtRouteTypes,
    mtWIPUsers, mtItems, mtCustomers, mtClients, mtProducts, mtStorageTypes, mtDepartments, mtStatus, mtOrderLines,
    mtOrders, mtDimensions, mtJobUsers, mtTasks, mtRouteUsers, mtSupervisors,
    mtCount
};

// The group boxes, in the order they add their columns.
enum TMovementGroup {
    mgBuilding, mgArea, mgZones, mgBin, mgHUExpiry, mgPallet, mgHU, mgHUNote1, mgHUNote2, mgHUNote3, mgRoute,
    mgDepartment, mgType, mgStyle, mgStorageType, mgExpires, mgColour, mgSize, mgSKU, mgClient, mgCustomer,
    mgItemAtt1, mgItemAtt2, mgItemAtt3, mgItemAtt4, mgItemAttValue1, mgItemAttValue2, mgItemAttValue3, mgDelivery,
    mgPO, mgStatus, mgWIPUser, mgOrder, mgJobUser, mgJobPriority, mgDestination, mgPriority, mgHub, mgSequence,
    mgDestRoute, mgDestDim, mgTaskID, mgTaskDate,
    mgCount
};

using TMovementGroups = std::array<bool, mgCount>;
using TMovementTables = std::array<bool, mtCount>;

enum class TMovementRouting { All, RoutedOnly, NotRouted };

// The filters as the screen reads them: texts untrimmed, keys empty for "[all]".
struct TMovementViewFilter
{
    QString BuildingID, AreaID, BinNo, PalletNo, HUNo, HUStatusID, DeliveryID, RouteNo;
    TMovementRouting Routing = TMovementRouting::All;
    QString RouteTypeID, DepartmentNo, TypeNo, StyleNo, Colour, Size, SKU;
    QString CustomerID, ClientID;
    QStringList UserClientIDs; // the bound when neither a customer nor a client is chosen
    QString ItemAtt1, ItemAtt2;
    std::array<QString, 3> ItemAttValue;
    QString PONo, OrderNo, StatusSubGroup, StatusID;
};

// One built view: the statement, and what the actions later need of it.
struct TMovementView
{
    QString SQL;
    TSqlParams Params;
    TMovementGroups Groups{};  // the boxes ticked when it was built
    TMovementTables Tables{};  // the tables it joined
    QStringList Fields;        // the result fields of the ticked boxes, then UNITQTY
    QStringList Sort;          // the sort columns kept ("FIELD" or "FIELD DESC")
};

// The grouped stock view of movement processing: one aggregate over the HU lines, joined
// only to the tables its filters and groups need. Its text comes only from fixed fragments;
// every value is a parameter.
class TCProcessMovementsView
{
public:
    TCProcessMovementsView(TCore &core, TPgQuery &query);

    // Raises "Invalid delivery ID - must be numeric" / "Invalid route number - must be
    // numeric". A sort column is kept only while it names a field of the groups or UNITQTY.
    static TMovementView Build(const TMovementViewFilter &filter, const TMovementGroups &groups,
                               const QStringList &sort = {});
    // The result fields one box brings.
    static QStringList GroupFields(TMovementGroup group);
    // The alias a joined table goes by.
    static QString TableAlias(TMovementTable table);
    // The tables the box brings in, with those their joins need.
    static TMovementTables GroupTables(TMovementGroup group);

    // Builds the view bounded by the session's clients and runs it on the query, keeping the
    // record position in slot 1.
    TMovementView Run(const TMovementViewFilter &filter, const TMovementGroups &groups, const QStringList &sort = {});

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
