#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "despatch/uTabParts.h"

#include <QList>
#include <QWidget>

#include <functional>

class TDBGrid;
class TfrmEditShipment;
class TPgQuery;
struct TDataGrid;

// The "Shipment" tab of the order-processing screen: the open shipments, the DUs on the
// current one, its destinations, the unshipped DUs that can be linked to it, and the
// completion of a shipment.
class TfrmShipmentTab : public QWidget
{
    Q_OBJECT
public:
    TfrmShipmentTab(const TProcessOrdersContext &context, QWidget *parent);
    ~TfrmShipmentTab() override;

    // When the screen shows: the buttons by their rights.
    void FormShow();
    void ShowShipments();
    void ShowShipmentDUHeaders();
    // fromButton: asks the long-search question first.
    void ShowUnassignedShipDUs(bool fromButton = false);
    // empty: "Create Shipment" (never passes DUs); else "Create" with the selected DUs.
    void btnCreateNewShipmentClick(bool empty);
    void btnAddToShipmentClick();
    void mnuRemoveDUFromShipmentClick();
    void mnuEditShipmentClick();
    void mnuDeleteShipmentClick();
    void UpdateShipmentPopups();
    // The destination panel of a ship-by-destination shipment and its pop-up.
    void ShowShipmentDestinations();
    void mnuAddShipmentDestClick();
    void mnuRemoveShipDestClick();
    void FilterUnshippedDUsforthislocation1Click();
    // "Complete shipment": the questions, the completion, then its documents.
    void mnuCompleteShipmentClick();
    TPgQuery *dtShipments() const { return FShipments; }
    TDBGrid *grdShipments() const { return FShipmentsGrid; }
    TPgQuery *dtShipmentDestinations() const { return FShipmentDests; }
    TDBGrid *grdShipmentDestinations() const { return FShipmentDestsGrid; }
    TPgQuery *dtShipmentDUDetail() const { return FShipmentDULines; }
    TPgQuery *dtUnassignedShipDUDetail() const { return FUnshippedLines; }
    TPgQuery *dtShipmentDUHeaders() const { return FShipmentDUs; }
    TPgQuery *dtUnassignedShipDUHeaders() const { return FUnshipped; }
    TDBGrid *grdUnassignedShipDUHeaders() const { return FUnshippedGrid; }
    // The shipment editor (modal; tests put their own here).
    static std::function<TModalResult(TfrmEditShipment &editor)> ShowShipmentEditor;
    // The location picker for new destinations (modal; tests put their own here).
    static std::function<bool(QWidget *owner, QList<int> &locationIDs)> SelectShipmentDestinations;
    // The completion's wait for the server: polls and their interval (tests shorten it).
    static int ShipmentServerPolls;
    static int ShipmentServerPollMs;

private:
    void BuildTab();
    QWidget *BuildShipmentDestinations();
    // A line list under a DU list, following that list's current DU.
    TDataGrid BuildShipDULines(QWidget *owner, TPgQuery &dus, const char *queryName, const char *gridName);
    // The line list of a DU (0: none).
    void ShowShipDULines(TPgQuery &lines, TDBGrid &grid, int huID);
    void PrintShipmentDespatchNotes(int shipmentID);

    TProcessOrdersContext FContext;
    // The settings and the completion's reads; the tab's writes, each in a transaction of its own.
    TPgQuery *FLookups = nullptr, *FWrites = nullptr;
    TPgQuery *FShipments = nullptr, *FShipmentDUs = nullptr, *FUnshipped = nullptr;
    TDBGrid *FShipmentsGrid = nullptr, *FShipmentDUsGrid = nullptr, *FUnshippedGrid = nullptr;
    TPgQuery *FShipmentDests = nullptr, *FShipmentDULines = nullptr, *FUnshippedLines = nullptr;
    TDBGrid *FShipmentDestsGrid = nullptr, *FShipmentDULinesGrid = nullptr, *FUnshippedLinesGrid = nullptr;
    QWidget *FShipmentDestsPanel = nullptr;
};
