/*
 * Searches HUs by a panel of filters and shows the hits in a header grid, with dependent grids for
 * the lines, adjustments, movements and routes of the current HU. A search turns the panel into a
 * THUEnquiryFilter, has TCHUEnquiry build the statement and loads FHeaders; scrolling there loads
 * the lines and the ticked panels, and scrolling the lines reloads the panels limited to one item.
 * The context menus change the current HU, line or route. Header and route changes run in a
 * transaction on the shared query FWork through WriteHeader or WriteRoute, which reload what is
 * shown after the commit. A dependent grid is loaded for the HU that is current at that moment, so
 * the header must be in place first.
 */
#include "inventory/enquiry/ufrmHUEnquiries.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uWaitCursor.h"
#include "inventory/enquiry/uWidgetHooks.h"
#include "inventory/adjustments/ufrmStockAdjustment.h"
#include "inventory/adjustments/ufrmStockStatusChange.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

namespace huenquiries_detail {

const QColor LocationColour(230, 255, 230);

// Colours the named columns. A name the grid doesn't have is skipped, because FindColumn's result
// is checked before use.
void TintColumns(TDBGrid *grid, std::initializer_list<const char *> fields)
{
    for (const char *field : fields)
        if (TDBGridColumn *column = grid->FindColumn(QLatin1String(field)))
            column->SetColor(LocationColour);
}

QString FieldText(TPgQuery *query, const char *field)
{
    return query->FieldByName(field).AsString();
}

// "1200 x 1000 x 1500" without trailing zeros.
QString DimensionNumber(double value)
{
    // Format 'g' with 12 significant digits drops the zeros: 1200.0 becomes "1200" and 1200.50
    // becomes "1200.5". From 1e12 upwards the same format would switch to exponent notation.
    return QString::number(value, 'g', 12);
}

} // namespace huenquiries_detail

namespace hqd = huenquiries_detail;

TfrmHUEnquiries::TfrmHUEnquiries(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmHUEnquiries"));
    setWindowTitle(QStringLiteral("HU Enquiries"));
    // The stock adjustment, rejection and status dialogs are run through this function object, so
    // replacing it changes how all three are shown. The default blocks until the dialog closes and
    // returns its result code.
    RunDialog = [](QDialog &dialog) { return dialog.exec(); };
    // If the base form did not open, the constructor ends here and leaves the form without
    // controls, queries and connections.
    if (!Opened())
        return;

    // Filter panel: every control a direct child, as the long-search question counts them.
    FFilterPanel = new QGroupBox(this);
    FFilterPanel->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout filter(FFilterPanel, 6);
    auto combo = [&](const char *name, const QString &caption) { return filter.Combo(name, caption); };
    auto edit = [&](const char *name, const QString &caption) { return filter.Edit(QLatin1String(name), caption); };
    FBuilding = combo("cmbBuildings", QStringLiteral("Building"));
    FArea = combo("cmbAreas", QStringLiteral("Area"));
    FBin = edit("edtBin", QStringLiteral("Bin"));
    FPallet = edit("edtPallet", QStringLiteral("Pallet"));
    FHU = edit("edtHU", QStringLiteral("HU"));
    FHUType = combo("cmbHUType", QStringLiteral("HU Type"));
    FNote1 = edit("edtNote1", QStringLiteral("Note 1"));
    FNote2 = edit("edtNote2", QStringLiteral("Note 2"));
    FDel = edit("edtDel", QStringLiteral("Del"));
    FPO = edit("edtPO", QStringLiteral("PO"));
    FStatus = combo("cmbStatus", QStringLiteral("Status"));
    FClient = combo("cmbClients", QStringLiteral("Client"));
    FCustomer = combo("cmbCustomers", QStringLiteral("Customer"));
    // The object names and captions count from 1 while the array counts from 0, so edtItemAtt1 is
    // slot 0 and edtItemAtt3 is slot 2.
    for (int n = 0; n < 3; ++n)
        FItemAtt[size_t(n)] =
            filter.Edit(QStringLiteral("edtItemAtt%1").arg(n + 1), QStringLiteral("ItemAtt%1").arg(n + 1));
    for (int n = 0; n < 3; ++n)
        FItemAttValue[size_t(n)] =
            filter.Edit(QStringLiteral("edtItemAttValue%1").arg(n + 1), QStringLiteral("ItemAttValue%1").arg(n + 1));
    FDep = combo("cmbDep", QStringLiteral("Dep"));
    FStyle = edit("edtStyle", QStringLiteral("Style"));
    FColour = edit("edtColour", QStringLiteral("Colour"));
    FSize = edit("edtSize", QStringLiteral("Size"));
    FSKU = edit("edtSKU", QStringLiteral("SKU"));
    // The caption sits on the box itself, so the layout gets an empty label text. FFilterPanel is
    // the parent, which keeps the ticks among the controls that the long-search question looks at.
    auto tick = [&](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, FFilterPanel);
        box->setObjectName(QLatin1String(name));
        filter.Place(QString(), box);
        return box;
    };
    FRoutedOnly = tick("chkRoutedOnly", QStringLiteral("Routed only"));
    FMultiLine = tick("chkMultiLineHUs", QStringLiteral("Multi line HUs"));
    FShowAdjustments = tick("chkShowAdjustments", QStringLiteral("Adjustments"));
    FShowMovements = tick("chkShowMovements", QStringLiteral("Movements"));
    FShowRoute = tick("chkShowRoute", QStringLiteral("HU Route"));
    FShow = new QPushButton(QStringLiteral("Show"), FFilterPanel);
    FShow->setObjectName(QStringLiteral("btnShow"));
    filter.Place(QString(), FShow);

    // The second argument is the key that Filter() sends on, not a position. There is no entry
    // with key 3, and Distribution has key 4, the same value ppHUHeaderPopup demands of HUTYPEID
    // before it offers archiving.
    FHUType->AddItem(kAllText, QStringLiteral("0"));
    FHUType->AddItem(QStringLiteral("Storage"), QStringLiteral("1"));
    FHUType->AddItem(QStringLiteral("Pick"), QStringLiteral("2"));
    FHUType->AddItem(QStringLiteral("Distribution"), QStringLiteral("4"));
    FHUType->setCurrentIndex(0);

    TPgConnection *connection = &dmMain->dbMain();
    // The first name in each entry is the result field and must match what the search statement
    // returns. The popup code also reads STATUSID and HUTYPEID, which are not columns here, so the
    // statement has to return those two as well.
    const TDataGrid headers = MakeDataGrid(
        this, connection, "qryHUHeaders", "grdHUHeaders",
        {{"HUID", "ID", 60}, {"HUNO", "HU", 90}, {"BUILDINGDESC", "Building", 110}, {"AREANO", "Area", 60},
         {"BINNO", "Bin", 80}, {"PALLETNO", "Pallet", 70}, {"HUTYPEDESC", "Type", 80}, {"NOTE1", "Note1", 80},
         {"NOTE2", "Note 2", 80}, {"NOTE3", "Note 3", 80}, {"STACKDATE", "Stacked", 110}, {"DELIVERYID", "Del", 60},
         {"PONO", "PO", 70}, {"ROUTENO", "Route", 60}, {"ROUTETYPEDESC", "Route type", 80},
         {"ROUTEDESC", "Route dest", 80}, {"DIMENSIONCODE", "Dim", 50}, {"HUWEIGHT", "Weight", 60},
         {"SERVICELEVEL", "Service level", 100}, {"SHIPMENTDESC", "Shipment", 80}, {"CREATEDATE", "Created", 110},
         {"CREATEUSER", "Created by", 100}, {"WIPSTART", "WIP start", 110}, {"WIPUSER", "WIP user", 100},
         {"TRACKINGNO", "Tracking No", 90}, {"VASCOMPLETED", "VAS", 40, true}, {"VASUSER", "VAS User", 100},
         {"SEALED", "Sealed", 50, true}, {"STATUSDESC", "Status", 80}, {"SEALEDDATE", "Sealed date", 110},
         {"CONSOLIDATED", "Consolidated", 70, true}, {"CONSOLIDATEDATE", "Last consolidated", 110},
         {"HUEXPIRYDATE", "Expires", 110}});
    FHeaders = headers.Query;
    FHeaderGrid = headers.Grid;
    // Several rows can be marked, but the menu actions take their HU from CurrentHUID and so work
    // on the current row alone.
    FHeaderGrid->SetMultiSelect(true);
    hqd::TintColumns(FHeaderGrid, {"BUILDINGDESC", "AREANO", "BINNO", "PALLETNO"});

    // ItemOnlyID reads ITEMID from this query although the grid has no such column, so the lines
    // statement must keep returning it. HULINEID is what the adjustment and status dialogs are
    // given.
    const TDataGrid lines = MakeDataGrid(
        this, connection, "qryHULines", "grdHULines",
        {{"HULINEID", "ID", 60}, {"CLIENTDESC", "Client", 100}, {"CUSTOMERDESC", "Customer", 100},
         {"ITEMATT1", "ItemAtt1", 70}, {"ITEMATT2", "ItemAtt2", 70}, {"ITEMATT3", "ItemAtt3", 70},
         {"ITEMATTVALUE1", "ItemAttValue1", 70}, {"ITEMATTVALUE2", "ItemAttValue2", 70},
         {"ITEMATTVALUE3", "ItemAttValue3", 70}, {"DEPARTMENTDESC", "Dep", 80}, {"STYLENO", "Style", 70},
         {"STYLEDESC", "Style description", 120}, {"COLOURDESC", "Colour", 60}, {"SIZEDESC", "Size", 50},
         {"SKUNO", "SKU", 80}, {"UNITQTY", "Unit QTY", 60}, {"STATUSDESC", "Status", 80},
         {"CREATEDATE", "Created", 110}, {"TASKID", "Task", 50}, {"ORDERNO", "Order", 70},
         {"DUNO", "DU (Target)", 80}, {"TARGETAREANO", "Target", 60}, {"ALLOCATEDATE", "Allocated", 110},
         {"PTLINTALLOC", "PTL Integrated", 60, true}, {"PTLSEQUENCENO", "PTL Seq", 50}});
    FLines = lines.Query;
    FLineGrid = lines.Grid;

    const TDataGrid adjustments = MakeDataGrid(
        this, connection, "qryHUAdjustments", "grdHUAdjustments",
        {{"TRANID", "ID", 60}, {"TRANDATE", "Date", 110}, {"REASONDESC", "Reason", 100}, {"TRANUSER", "User", 100},
         {"CLIENTDESC", "Client", 100}, {"CUSTOMERDESC", "Customer", 100}, {"ITEMATT1", "ItemAtt1", 70},
         {"ITEMATT2", "ItemAtt2", 70}, {"ITEMATT3", "ItemAtt3", 70}, {"DEPARTMENTDESC", "Dep", 80},
         {"STYLENO", "Style", 70}, {"STYLEDESC", "Style description", 120}, {"COLOURDESC", "Colour", 60},
         {"SIZEDESC", "Size", 50}, {"SKUNO", "SKU", 80}, {"UNITQTY", "Qty", 50}});
    FAdjustments = adjustments.Query;
    FAdjustmentGrid = adjustments.Grid;

    // The F and T columns describe the two ends of a movement, from and to. They are listed in the
    // same order on both sides so that the ends can be compared field by field.
    const TDataGrid movements = MakeDataGrid(
        this, connection, "qryHUMovements", "grdHUMovements",
        {{"TRANID", "ID", 60}, {"TRANDATE", "Date", 110}, {"TRANSACTIONTYPEDESC", "Type", 90},
         {"TRANQTY", "Qty", 50}, {"TRANUSER", "User", 100}, {"CLIENTDESC", "Client", 100},
         {"CUSTOMERDESC", "Customer", 100}, {"ITEMATT1", "ItemAtt1", 70}, {"ITEMATT2", "ItemAtt2", 70},
         {"ITEMATT3", "ItemAtt3", 70}, {"DEPARTMENTNO", "Dep", 50}, {"STYLENO", "Style", 70},
         {"STYLEDESC", "Style description", 120}, {"COLOURDESC", "Colour", 60}, {"SIZEDESC", "Size", 50},
         {"SKUNO", "SKU", 80}, {"FROMBUILDINGNO", "F Building", 60}, {"FROMAREANO", "F Area", 60},
         {"FROMBINNO", "F Bin", 70}, {"FROMPALLETNO", "F Pallet", 60}, {"FROMHUNO", "F HU", 80},
         {"FROMSTATUSDESC", "F Status", 80}, {"TOBUILDINGNO", "T Building", 60}, {"TOAREANO", "T Area", 60},
         {"TOBINNO", "T Bin", 70}, {"TOPALLETNO", "T Pallet", 60}, {"TOHUNO", "T HU", 80},
         {"TOSTATUSDESC", "T Status", 80}});
    FMovements = movements.Query;
    FMovementGrid = movements.Grid;
    hqd::TintColumns(FMovementGrid, {"FROMBUILDINGNO", "FROMAREANO", "FROMBINNO", "FROMPALLETNO", "FROMHUNO",
                                     "TOBUILDINGNO", "TOAREANO", "TOBINNO", "TOPALLETNO", "TOHUNO"});

    const TDataGrid routes = MakeDataGrid(
        this, connection, "qryHURoutes", "grdHURoutes",
        {{"ROUTEID", "ID", 60}, {"ROUTENO", "Route", 60}, {"ROUTETYPEDESC", "Type", 80},
         {"BUILDINGNO", "Building", 60}, {"AREANO", "Area", 60}, {"BINNO", "Bin", 70}, {"TARGETHUNO", "HU", 80},
         {"ROUTEDESC", "Route dest", 90}, {"ROUTEUSER", "Route User", 100}, {"JOBPRIORITY", "Priority", 50},
         {"CREATEDATE", "Created", 110}, {"CREATEUSER", "Created by", 100}});
    FRoutes = routes.Query;
    FRouteGrid = routes.Grid;
    hqd::TintColumns(FRouteGrid, {"BUILDINGNO", "AREANO", "BINNO", "TARGETHUNO"});

    // A separate query for lookups and writes, so that these don't replace the result set behind
    // one of the grids. The search statement, the dimension lookup, the system key and the
    // transactions all use it, one after the other.
    FWork = new TPgQuery(connection, this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    // The three hidden panels.
    auto *adjustmentBox = new QWidget(this);
    auto *adjustmentLayout = new QVBoxLayout(adjustmentBox);
    FAdjustmentsItemOnly = new QCheckBox(QStringLiteral("Item only"), adjustmentBox);
    FAdjustmentsItemOnly->setObjectName(QStringLiteral("chkAdjustmentsItemOnly"));
    adjustmentLayout->addWidget(FAdjustmentsItemOnly);
    adjustmentLayout->addWidget(FAdjustmentGrid, 1);
    FAdjustmentPanel = MakeGroupBox(this, "pnlAdjustments", QStringLiteral("Adjustments"), adjustmentBox);

    auto *movementBox = new QWidget(this);
    auto *movementLayout = new QVBoxLayout(movementBox);
    auto *movementOptions = new QHBoxLayout;
    FMovementsItemOnly = new QCheckBox(QStringLiteral("Item only"), movementBox);
    FMovementsItemOnly->setObjectName(QStringLiteral("chkMovementsItemOnly"));
    // The three radio buttons have movementBox as their common parent, which is what makes Qt
    // treat them as one exclusive group. Moving one to another parent would allow two directions
    // to be checked at once.
    FIncoming = new QRadioButton(QStringLiteral("Incoming"), movementBox);
    FIncoming->setObjectName(QStringLiteral("rbIncoming"));
    FOutgoing = new QRadioButton(QStringLiteral("Outgoing"), movementBox);
    FOutgoing->setObjectName(QStringLiteral("rbOutgoing"));
    FBoth = new QRadioButton(QStringLiteral("Both"), movementBox);
    FBoth->setObjectName(QStringLiteral("rbBoth"));
    // Both is the starting direction and matches the fallback in ShowHUMovements, which applies
    // when neither of the other two buttons is checked.
    FBoth->setChecked(true);
    movementOptions->addWidget(FMovementsItemOnly);
    movementOptions->addWidget(FIncoming);
    movementOptions->addWidget(FOutgoing);
    movementOptions->addWidget(FBoth);
    movementOptions->addStretch();
    movementLayout->addLayout(movementOptions);
    movementLayout->addWidget(FMovementGrid, 1);
    FMovementPanel = MakeGroupBox(this, "pnlMovements", QStringLiteral("Movements"), movementBox);

    FRoutePanel = MakeGroupBox(this, "pnlRoute", QStringLiteral("HU Route"), FRouteGrid);
    // The panels start hidden because their ticks start unchecked. From then on ShowPanel keeps
    // the visibility and the tick in step.
    for (QGroupBox *panel : {FAdjustmentPanel, FMovementPanel, FRoutePanel})
        panel->setVisible(false);

    auto *lineBox = MakeGroupBox(this, "pnlHUDetail", QStringLiteral("HU detail"), FLineGrid);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(FHeaderGrid);
    split->addWidget(lineBox);
    split->addWidget(FAdjustmentPanel);
    split->addWidget(FMovementPanel);
    split->addWidget(FRoutePanel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FFilterPanel);
    layout->addWidget(split, 1);

    // Menus
    FHeaderPopup = MakeGridPopup(FHeaderGrid, "ppHUHeaderPopup", this);
    FDetailPopup = MakeGridPopup(FLineGrid, "ppHUDetailPopup", this);
    FRoutePopup = MakeGridPopup(FRouteGrid, "ppHURoutePopup", this);
    // Adds a menu entry and ties it to a member function. The pointer is captured by value, since
    // the click comes long after this constructor has returned. The call runs inside ShowErrorsOf
    // because a handler may throw, as mnuRejectStockClick does, and Qt does not support exceptions
    // leaving a slot.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfrmHUEnquiries::*click)()) {
        connect(AddMenuItem(menu, name, caption), &QAction::triggered, this,
                [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    item(FHeaderPopup, "mnuChangePalletNumber", QStringLiteral("Change pallet number"),
         &TfrmHUEnquiries::mnuChangePalletNumberClick);
    item(FHeaderPopup, "mnuChangeDimension", QStringLiteral("Change dimension"),
         &TfrmHUEnquiries::mnuChangeDimensionClick);
    item(FHeaderPopup, "mnuChangeNotes", QStringLiteral("Change notes"), &TfrmHUEnquiries::mnuChangeNotesClick);
    item(FHeaderPopup, "mnuClearNotes", QStringLiteral("Clear notes"), &TfrmHUEnquiries::mnuClearNotesClick);
    item(FHeaderPopup, "mnuArchiveDU", QStringLiteral("Archive DU"), &TfrmHUEnquiries::mnuArchiveDUClick);
    item(FDetailPopup, "mnuStockAdjustment", QStringLiteral("Stock adjustment"),
         &TfrmHUEnquiries::mnuStockAdjustmentClick);
    item(FDetailPopup, "mnuRejectStock", QStringLiteral("Reject stock"), &TfrmHUEnquiries::mnuRejectStockClick);
    item(FDetailPopup, "mnuChangeStatus", QStringLiteral("Change status"), &TfrmHUEnquiries::mnuChangeStatusClick);
    item(FRoutePopup, "mnuAssignUserToRoute", QStringLiteral("Assign user to route"),
         &TfrmHUEnquiries::mnuAssignUserToRouteClick);
    item(FRoutePopup, "mnuAssignPriorityToRoute", QStringLiteral("Assign priority to route"),
         &TfrmHUEnquiries::mnuAssignPriorityToRouteClick);
    item(FRoutePopup, "mnuRemoveRouteUser", QStringLiteral("Remove route user"),
         &TfrmHUEnquiries::mnuRemoveRouteUserClick);
    item(FRoutePopup, "mnuRemoveRoutePriority", QStringLiteral("Remove route priority"),
         &TfrmHUEnquiries::mnuRemoveRoutePriorityClick);
    // aboutToShow comes before the menu is drawn, so the entries are enabled for the row that is
    // current at that moment. The route menu has no such step: its entries are set once further
    // down, and its handlers check for an empty route grid themselves.
    connect(FHeaderPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppHUHeaderPopup(); }); });
    connect(FDetailPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppHUDetailPopup(); }); });

    // Wiring
    AreasFollowBuilding(this, FBuilding, FArea);
    CustomersFollowClient(this, FClient, FCustomer);
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClicked(); }); });
    // Enter goes straight to ShowHUHeaders, whereas the Show button goes through btnShowClicked
    // and its long-search question.
    for (QLineEdit *e : {FHU, FBin, FPallet, FNote1, FNote2, FStyle, FSKU, FColour, FSize})
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowHUHeaders(); }); });
    for (TJHComboBox *box : {FClient, FArea, FBuilding, FCustomer, FDep, FHUType, FStatus})
        OnEnterKey(box, [this] { ShowErrorsOf([this] { ShowHUHeaders(); }); });
    // clicked reports user clicks but not setChecked. Code that changes one of these ticks must
    // therefore call ShowPanel itself, or the panel and its query stay as they were.
    connect(FShowAdjustments, &QCheckBox::clicked, this, [this] {
        ShowErrorsOf([this] { ShowPanel(FShowAdjustments, FAdjustmentPanel, FAdjustments, &TfrmHUEnquiries::ShowHUAdjustments); });
    });
    connect(FShowMovements, &QCheckBox::clicked, this, [this] {
        ShowErrorsOf([this] { ShowPanel(FShowMovements, FMovementPanel, FMovements, &TfrmHUEnquiries::ShowHUMovements); });
    });
    connect(FShowRoute, &QCheckBox::clicked, this, [this] {
        ShowErrorsOf([this] { ShowPanel(FShowRoute, FRoutePanel, FRoutes, &TfrmHUEnquiries::ShowHURoutes); });
    });
    connect(FAdjustmentsItemOnly, &QCheckBox::clicked, this, [this] { ShowErrorsOf([this] { ShowHUAdjustments(); }); });
    connect(FMovementsItemOnly, &QCheckBox::clicked, this, [this] { ShowErrorsOf([this] { ShowHUMovements(); }); });
    // clicked fires once, for the button that was pressed. With toggled, the button being switched
    // off would report too and the movements would be read twice.
    for (QRadioButton *b : {FIncoming, FOutgoing, FBoth})
        connect(b, &QRadioButton::clicked, this, [this] { ShowErrorsOf([this] { ShowHUMovements(); }); });
    // Scrolling the headers loads the lines, and scrolling the lines loads the panels limited to
    // an item. Both hooks are set before a search can run, so the first result already fills the
    // dependent grids.
    FHeaders->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { HeadersAfterScroll(); }); };
    FLines->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LinesAfterScroll(); }); };

    ShowErrorsOf([this] {
        // The four fills share one block: if one throws, those after it are not run, but the
        // construction goes on.
        gCore->FillBuildings(FBuilding, true);
        gCore->FillDepartments(FDep, true, false);
        gCore->FillUserClients(FClient, true);
        gCore->FillStatuses(FStatus, QStringLiteral("HU header"), true);
    });
    // An empty area box means that filling the buildings did not trigger the dependent fill, so it
    // is done once by hand.
    if (FArea->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true); });
    if (FCustomer->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomer, kAllText, true); });

    // Route entries follow the rights the screen opened with.
    MenuItem(QStringLiteral("mnuAssignUserToRoute"))->setEnabled(gCore->HasAction(QStringLiteral("AssignRouteUser")));
    MenuItem(QStringLiteral("mnuRemoveRouteUser"))->setEnabled(gCore->HasAction(QStringLiteral("AssignRouteUser")));
    MenuItem(QStringLiteral("mnuAssignPriorityToRoute"))
        ->setEnabled(gCore->HasAction(QStringLiteral("AssignRoutePriority")));
    MenuItem(QStringLiteral("mnuRemoveRoutePriority"))
        ->setEnabled(gCore->HasAction(QStringLiteral("AssignRoutePriority")));
    ShowErrorsOf([this] {
        const bool ptl = gCore->GetSystemKeyBool(*FWork, QStringLiteral("PTLINTEGRATIONENABLED"));
        // Both columns are shown or hidden together by one system key. FindColumn's result is used
        // without a check here, so a field removed from the column list of grdHULines must be
        // removed from this list too.
        for (const char *field : {"PTLINTALLOC", "PTLSEQUENCENO"})
            FLineGrid->FindColumn(QLatin1String(field))->SetVisible(ptl);
    });
}

TfrmHUEnquiries::~TfrmHUEnquiries() = default;

void TfrmHUEnquiries::FormShow()
{
    TfrmBase::FormShow();
    FBuilding->setFocus();
}

// Searches all descendants of the form by object name and returns null for an unknown name. The
// callers use the result directly, so the names given to item() and the names asked for here must
// agree letter for letter.
QAction *TfrmHUEnquiries::MenuItem(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Copies the panel into a plain filter value at the moment of the call. Because nothing is kept
// between searches, a reload after a write also picks up whatever has been typed since the last
// search. Edit texts are passed on as typed, without trimming, and combos are passed as keys.
THUEnquiryFilter TfrmHUEnquiries::Filter()
{
    THUEnquiryFilter f;
    f.BuildingID = SelectedKeyOrAll(FBuilding);
    f.AreaID = SelectedKeyOrAll(FArea);
    f.BinNo = FBin->text();
    f.PalletNo = FPallet->text();
    f.HUNo = FHU->text();
    f.Note1 = FNote1->text();
    f.Note2 = FNote2->text();
    f.HUTypeID = SelectedKeyOrAll(FHUType);
    f.DeliveryID = FDel->text();
    f.PONo = FPO->text();
    f.StatusID = SelectedKeyOrAll(FStatus);
    f.RoutedOnly = FRoutedOnly->isChecked();
    f.MultiLineOnly = FMultiLine->isChecked();
    f.ClientID = SelectedKeyOrAll(FClient);
    f.CustomerID = SelectedKeyOrAll(FCustomer);
    // Name and value are paired by index: edtItemAtt2 and edtItemAttValue2 both go into slot 1.
    for (size_t n = 0; n < 3; ++n) {
        f.ItemAtt[n] = FItemAtt[n]->text();
        f.ItemAttValue[n] = FItemAttValue[n]->text();
    }
    f.DepartmentNo = SelectedKeyOrAll(FDep);
    f.StyleNo = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    return f;
}

void TfrmHUEnquiries::btnShowClicked()
{
    // A refused question ends the search before anything is touched, so the present result stays
    // on screen.
    if (!gCore->ConfirmLongSearch(FFilterPanel, 2))
        return;
    ShowHUHeaders();
}

// The common entry for searches and for the reload after a header write. The statement is built
// and measured before a query is closed. FHeaders then loads, and its AfterScroll hook brings in
// the lines and the ticked panels.
void TfrmHUEnquiries::ShowHUHeaders()
{
    const THUStatement statement = TCHUEnquiry(*gCore, *FWork).SearchStatement(Filter());
    // The HU ids travel as one parameter, so the text no longer grows with them.
    if (statement.SQL.size() > TCHUEnquiry::MaxHeaderStatement) {
        // A text of exactly MaxHeaderStatement characters still runs. A longer one ends here, with
        // the earlier result and its dependent grids untouched.
        ShowInformation(QStringLiteral("The query statement is too long - please refine your product and item criteria."));
        return;
    }
    // Emptied before the search, so that one without hits doesn't leave the lines or routes of the
    // previous HU beside an empty header grid.
    for (TPgQuery *q : {FRoutes, FAdjustments, FLines, FMovements})
        q->Close();
    dmMain->UpdateActivity(QStringLiteral("HU enquiry"));
    RefreshQuery(*FHeaders, statement.SQL, statement.Params, 1);
}

// False for a closed query as well as for an open one without rows. Active is tested first, so
// IsEmpty is asked only of an open query.
bool TfrmHUEnquiries::HasHeader() const
{
    return FHeaders->Active() && !FHeaders->IsEmpty();
}

bool TfrmHUEnquiries::HasLine() const
{
    return FLines->Active() && !FLines->IsEmpty();
}

// Call it only after HasHeader has returned true, because it reads the field of the current row
// without a check of its own.
int TfrmHUEnquiries::CurrentHUID() const
{
    return FHeaders->FieldByName("HUID").AsInteger();
}

// The caller must have made sure of a current line, as ItemOnlyID does with HasLine.
int TfrmHUEnquiries::CurrentLineInt(const char *field) const
{
    return FLines->FieldByName(field).AsInteger();
}

// Gives the item that limits a panel, or 0 for no item. With the tick set and a current line of
// item 512 it returns 512; with the tick off, or with the tick set on an HU without lines, it
// returns 0. HasLine is evaluated before the field is read.
int TfrmHUEnquiries::ItemOnlyID(QCheckBox *tick) const
{
    return tick->isChecked() && HasLine() ? CurrentLineInt("ITEMID") : 0;
}

// Loads what depends on the HU alone and leaves out the panels limited to an item. Their item
// comes from the lines, which still belong to the previous HU at this point. ShowHULines runs last
// and leads on to LinesAfterScroll, which serves those panels once the new lines are in.
void TfrmHUEnquiries::HeadersAfterScroll()
{
    if (FShowRoute->isChecked())
        ShowHURoutes();
    if (FShowAdjustments->isChecked() && !FAdjustmentsItemOnly->isChecked())
        ShowHUAdjustments();
    if (FShowMovements->isChecked() && !FMovementsItemOnly->isChecked())
        ShowHUMovements();
    ShowHULines();
}

// The counterpart to HeadersAfterScroll: the conditions differ only in the item tick, so a ticked
// panel is loaded by one of the two hooks and not by both. Moving between lines therefore doesn't
// reread a panel that covers the whole HU.
void TfrmHUEnquiries::LinesAfterScroll()
{
    if (FShowAdjustments->isChecked() && FAdjustmentsItemOnly->isChecked())
        ShowHUAdjustments();
    if (FShowMovements->isChecked() && FMovementsItemOnly->isChecked())
        ShowHUMovements();
}

void TfrmHUEnquiries::ShowHULines()
{
    // Without a current header there is no HUID to ask for, so the grid is emptied instead. The
    // route, adjustment and movement methods begin the same way.
    if (!HasHeader()) {
        FLines->Close();
        return;
    }
    const THUStatement s = TCHUEnquiry::LinesStatement(CurrentHUID());
    // RefreshQuery is used here, where the panels use RunSQL, because the lines are meant to keep
    // their place on a reload, and RefreshUnitPanels counts on that.
    RefreshQuery(*FLines, s.SQL, s.Params, 2);
    // Without a line to scroll to, the grids limited to its item follow the HU.
    if (FLines->IsEmpty())
        LinesAfterScroll();
}

// Doesn't look at the tick itself. HeadersAfterScroll, ShowPanel and RefreshUnitPanels call it
// only while the route panel is switched on.
void TfrmHUEnquiries::ShowHURoutes()
{
    if (!HasHeader()) {
        FRoutes->Close();
        return;
    }
    const THUStatement s = TCHUEnquiry::RoutesStatement(CurrentHUID());
    RunSQL(*FRoutes, s.SQL, s.Params);
}

void TfrmHUEnquiries::ShowHUAdjustments()
{
    if (!HasHeader()) {
        FAdjustments->Close();
        return;
    }
    // The second argument is the ITEMID of the current line or 0, so the lines must be loaded
    // before this is called with the item tick set.
    const THUStatement s = TCHUEnquiry::AdjustmentsStatement(CurrentHUID(), ItemOnlyID(FAdjustmentsItemOnly));
    RunSQL(*FAdjustments, s.SQL, s.Params);
}

void TfrmHUEnquiries::ShowHUMovements()
{
    if (!HasHeader()) {
        FMovements->Close();
        return;
    }
    // Incoming is tested first, then Outgoing, and anything else counts as Both, so a state with
    // no button checked still gives a valid direction.
    const THUMovementDirection direction = FIncoming->isChecked()   ? THUMovementDirection::Incoming
                                           : FOutgoing->isChecked() ? THUMovementDirection::Outgoing
                                                                    : THUMovementDirection::Both;
    const THUStatement s = TCHUEnquiry::MovementsStatement(CurrentHUID(), direction, ItemOnlyID(FMovementsItemOnly));
    RunSQL(*FMovements, s.SQL, s.Params);
}

// Serves all three optional panels; the caller passes the matching tick, panel, query and load
// method. Switching a panel on loads it at once for the current HU, since no scroll event will
// follow. Switching it off closes the query, so a hidden panel holds no rows of an HU that is no
// longer current.
void TfrmHUEnquiries::ShowPanel(QCheckBox *tick, QGroupBox *panel, TPgQuery *query, void (TfrmHUEnquiries::*show)())
{
    panel->setVisible(tick->isChecked());
    if (tick->isChecked())
        (this->*show)();
    else
        query->Close();
}

// Sets the entries from the current row and the user's rights just before the menu appears. A
// disabled entry is the only place where status and rights are tested on this screen; the click
// handlers check merely that a row exists.
void TfrmHUEnquiries::ppHUHeaderPopup()
{
    const bool header = HasHeader();
    // The && keeps the field from being read when there is no header row. Pallet, dimension and
    // notes all need this status besides their own right: on a row with STATUSID 1053, a user
    // holding EditHUNote but not EditHUPallet gets both note entries and no pallet entry.
    const bool idle = header && FHeaders->FieldByName("STATUSID").AsInteger() == 1053;
    auto right = [](const char *name) { return gCore->HasAction(QLatin1String(name)); };
    MenuItem(QStringLiteral("mnuChangePalletNumber"))->setEnabled(idle && right("EditHUPallet"));
    MenuItem(QStringLiteral("mnuChangeDimension"))->setEnabled(idle && right("EditHUDimension"));
    MenuItem(QStringLiteral("mnuChangeNotes"))->setEnabled(idle && right("EditHUNote"));
    MenuItem(QStringLiteral("mnuClearNotes"))->setEnabled(idle && right("EditHUNote"));
    // Archiving doesn't depend on the status tested above. It needs HUTYPEID 4, at least one
    // loaded line and the ArchiveDU right, so a type 4 HU without lines leaves the entry disabled.
    MenuItem(QStringLiteral("mnuArchiveDU"))
        ->setEnabled(header && FHeaders->FieldByName("HUTYPEID").AsInteger() == 4 && HasLine() && right("ArchiveDU"));
}

void TfrmHUEnquiries::ppHUDetailPopup()
{
    const bool line = HasHeader() && HasLine();
    auto right = [](const char *name) { return gCore->HasAction(QLatin1String(name)); };
    MenuItem(QStringLiteral("mnuStockAdjustment"))->setEnabled(line && right("ManualStockAdjustment"));
    // Besides the right, the rejection screen must be registered, because mnuRejectStockClick
    // creates it by this same name.
    MenuItem(QStringLiteral("mnuRejectStock"))
        ->setEnabled(line && right("DeliveryRejection")
                     && gScreenRegistry().isRegistered(QStringLiteral("TfrmRejectStock")));
    MenuItem(QStringLiteral("mnuChangeStatus"))->setEnabled(line && right("CustomStatusChange"));
}

// Runs one change to a header in a transaction on FWork. Success repeats the search and returns
// true; a failure rolls back, tells the user and returns false with the grids left as they were.
// The caller passes the change as a function taking a TCHUEnquiry and must have read the HUID
// beforehand.
template <class Work> bool TfrmHUEnquiries::WriteHeader(Work &&work, bool asInformation)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        // The helper is built on FWork, the query the transaction was started on, so what it
        // executes belongs to that transaction. An exception thrown here skips the commit.
        work(TCHUEnquiry(*gCore, *FWork));
        transaction.Commit();
    } catch (const std::exception &e) {
        // Rolled back before the message appears, so that the transaction isn't left open while
        // the user reads it.
        RollbackQuietly(*FWork);
        if (asInformation)
            ShowInformation(QString::fromUtf8(e.what()));
        else
            ShowException(e);
        return false;
    }
    // Placed after the try block on purpose of order: the change is committed by now, so an error
    // while reloading must not be reported as a failed write or lead to a rollback. An HU that no
    // longer fits the filter drops out of the grid.
    ShowHUHeaders();
    return true;
}

void TfrmHUEnquiries::mnuChangePalletNumberClick()
{
    if (!HasHeader())
        return;
    // The id is taken before the prompt opens, so the write goes to the HU the question was about.
    // The other header actions do the same wherever they ask first.
    const int huID = CurrentHUID();
    QString answer;
    if (InputQuery(answer, QStringLiteral("Change pallet number"), QStringLiteral("New pallet number"),
                   hqd::FieldText(FHeaders, "PALLETNO").trimmed())
        != mrOk)
        return;
    // An answer of blanks counts as empty and means removal, which needs its own confirmation. "
    // 12 " is stored as "12", while "   " leads to the question and then to an empty pallet
    // number.
    if (answer.trimmed().isEmpty()) {
        if (!Confirm(QStringLiteral("Remove the pallet number?")))
            return;
        answer.clear();
    }
    WriteHeader([&](TCHUEnquiry hu) { hu.ChangePalletNo(huID, answer.trimmed()); });
}

void TfrmHUEnquiries::mnuChangeDimensionClick()
{
    if (!HasHeader())
        return;
    const int huID = CurrentHUID();
    QString code;
    if (InputQuery(code, QStringLiteral("Change HU Dimension"), QStringLiteral("Please enter a new HU dimension."),
                   hqd::FieldText(FHeaders, "DIMENSIONCODE").trimmed())
        != mrOk)
        return;
    code = code.trimmed();
    if (code.isEmpty()) {
        ShowError(QStringLiteral("Please enter a valid dimension code"));
        return;
    }
    // The typed code is looked up before the confirmation, outside a transaction, so that the
    // question can show the real measurements. An unknown code yields an empty optional and ends
    // the action.
    const std::optional<THUDimension> dimension = TCHUEnquiry(*gCore, *FWork).FindDimension(code);
    if (!dimension) {
        ShowError(QStringLiteral("No dimension with code \"") + code + QStringLiteral("\" exists"));
        return;
    }
    // For a code A with 1200, 1000 and 1500 the question ends in "A - 1200 x 1000 x 1500 ?". The
    // write below then uses the ID found here and not the typed text.
    if (!Confirm(QStringLiteral("Are you sure you want to change the current HU's dimension to ") + dimension->Code
                 + QStringLiteral(" - ") + hqd::DimensionNumber(dimension->Length) + QStringLiteral(" x ")
                 + hqd::DimensionNumber(dimension->Width) + QStringLiteral(" x ")
                 + hqd::DimensionNumber(dimension->Height) + QStringLiteral(" ?")))
        return;
    WriteHeader([&](TCHUEnquiry hu) { hu.ChangeDimension(huID, dimension->ID); });
}

void TfrmHUEnquiries::mnuChangeNotesClick()
{
    if (!HasHeader())
        return;
    TfrmEditHUNotes dialog(this);
    // The dialog receives the HU and its three present notes, and WriteHeader isn't involved. Its
    // result decides whether the search is repeated, so a cancelled edit costs no reload.
    if (dialog.EditHUNotes(CurrentHUID(), hqd::FieldText(FHeaders, "NOTE1"), hqd::FieldText(FHeaders, "NOTE2"),
                           hqd::FieldText(FHeaders, "NOTE3")))
        ShowHUHeaders();
}

void TfrmHUEnquiries::mnuClearNotesClick()
{
    if (!HasHeader())
        return;
    const int huID = CurrentHUID();
    if (!Confirm(QStringLiteral("Are you sure you want to clear all the notes?")))
        return;
    WriteHeader([&](TCHUEnquiry hu) { hu.ClearNotes(huID); });
}

void TfrmHUEnquiries::mnuArchiveDUClick()
{
    if (!HasHeader())
        return;
    const int huID = CurrentHUID();
    if (!Confirm(QStringLiteral("Are you sure you want to archive this DU?")))
        return;
    // The second argument has a failure shown as plain information instead of as an exception;
    // archiving is the one action here that asks for this.
    WriteHeader([&](TCHUEnquiry hu) { hu.ArchiveDU(huID); }, true);
}

void TfrmHUEnquiries::mnuStockAdjustmentClick()
{
    if (!HasLine())
        return;
    TfrmStockAdjustment dialog(this);
    // The line must be set before the dialog runs, as it is the only thing that tells it what to
    // adjust. Only an accepted dialog reloads the grids of this HU; the header search is not
    // repeated.
    dialog.HULineID = CurrentLineInt("HULINEID");
    if (RunDialog(dialog) == QDialog::Accepted)
        RefreshUnitPanels();
}

void TfrmHUEnquiries::mnuRejectStockClick()
{
    if (!HasHeader() || !HasLine())
        return;
    // The registry creates the screen by name, so its class needn't be known here. The unique_ptr
    // deletes it when the method ends, although this form was given as parent: a QObject being
    // destroyed removes itself from its parent, so it isn't deleted twice.
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRejectStock"), this));
    // qobject_cast returns null for a null pointer as well as for a widget that isn't a dialog, so
    // one check covers both. The exception reaches the user through the ShowErrorsOf around the
    // menu click.
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    if (!dialog)
        throw Exception(QStringLiteral("Stock rejection is not available."));
    const TField &delivery = FHeaders->FieldByName("DELIVERYID");
    // Values are handed over as named properties because only QDialog is known of the screen; the
    // names must match what it reads. An HU without a delivery passes -1, which keeps it apart
    // from a real id.
    dialog->setProperty("DeliveryID", delivery.IsNull() ? -1 : delivery.AsInteger());
    dialog->setProperty("HUNo", hqd::FieldText(FHeaders, "HUNO"));
    dialog->setProperty("StyleNo", hqd::FieldText(FLines, "STYLENO"));
    dialog->setProperty("SKUNo", hqd::FieldText(FLines, "SKUNO"));
    // Unlike the two other line actions, an accepted rejection repeats the whole header search.
    if (RunDialog(*dialog) == QDialog::Accepted)
        ShowHUHeaders();
}

void TfrmHUEnquiries::mnuChangeStatusClick()
{
    if (!HasLine())
        return;
    TfrmStockStatusChange dialog(this);
    dialog.HULineID = CurrentLineInt("HULINEID");
    if (RunDialog(dialog) == QDialog::Accepted)
        RefreshUnitPanels();
}

// Used after a change to a single line. It leaves FHeaders alone, so the current HU stays selected
// and no new search is run.
void TfrmHUEnquiries::RefreshUnitPanels()
{
    // The lines keep their place; the panels of the unit show what the action wrote
    // without the unit being chosen again.
    ShowHULines();
    // Follows the reload of the lines, because a panel limited to an item takes its ITEMID from
    // the current line.
    if (FShowAdjustments->isChecked())
        ShowHUAdjustments();
    if (FShowMovements->isChecked())
        ShowHUMovements();
    if (FShowRoute->isChecked())
        ShowHURoutes();
}

// Runs one change to the current route in a transaction and then reloads the route grid alone. The
// callers must have checked that FRoutes is open and has a row, since ROUTEID is read at once. A
// failed change is rolled back and reported, and the grid is left as it was.
template <class Work> void TfrmHUEnquiries::WriteRoute(Work &&work)
{
    const int routeID = FRoutes->FieldByName("ROUTEID").AsInteger();
    // Lives until the method returns, so the wait cursor covers the reload as well as the write.
    TWaitCursor busy;
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        work(TCHUEnquiry(*gCore, *FWork), routeID);
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowException(e);
        return;
    }
    // The grid is detached while its query is reloaded. Each way out must call EnableControls once
    // to match this call, or the grid would stop following the query; that is why the catch block
    // does it before passing the exception on.
    FRoutes->DisableControls();
    try {
        const THUStatement s = TCHUEnquiry::RoutesStatement(CurrentHUID());
        // By now the change is committed, so an error in this reload doesn't undo it.
        RefreshQuery(*FRoutes, s.SQL, s.Params, 3);
    } catch (...) {
        FRoutes->EnableControls();
        throw;
    }
    FRoutes->EnableControls();
}

void TfrmHUEnquiries::mnuAssignUserToRouteClick()
{
    if (!FRoutes->Active() || FRoutes->IsEmpty())
        return;
    TfrmUserSelect picker(this);
    // The order matters: a picker that failed to open is never shown, and its choice is read only
    // after OK. A SelectedUID of 0 or less counts as no choice.
    if (!picker.Opened() || picker.ShowModal() != mrOk || picker.SelectedUID <= 0)
        return;
    const int uid = picker.SelectedUID;
    WriteRoute([uid](TCHUEnquiry hu, int routeID) { hu.SetRouteUser(routeID, uid); });
}

void TfrmHUEnquiries::mnuAssignPriorityToRouteClick()
{
    if (!FRoutes->Active() || FRoutes->IsEmpty())
        return;
    int priority = 0;
    if (InputInteger(priority, QStringLiteral("Route Priority"), QStringLiteral("Enter the new route priority:")) != mrOk)
        return;
    // An entered 0 is written as priority 0. That is different from removing the priority, where
    // an empty QVariant is passed.
    WriteRoute([priority](TCHUEnquiry hu, int routeID) { hu.SetRoutePriority(routeID, priority); });
}

void TfrmHUEnquiries::mnuRemoveRouteUserClick()
{
    if (!FRoutes->Active() || FRoutes->IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to remove the assigned user?"), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons::mbOKCancel)
        != mrOk)
        return;
    // SetRouteUser takes a QVariant: a default-constructed one carries no value and clears the
    // user, while assigning passes the chosen id through the same method.
    WriteRoute([](TCHUEnquiry hu, int routeID) { hu.SetRouteUser(routeID, QVariant()); });
}

void TfrmHUEnquiries::mnuRemoveRoutePriorityClick()
{
    if (!FRoutes->Active() || FRoutes->IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to remove the assigned priority?"),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbOKCancel)
        != mrOk)
        return;
    // The same approach as for the user: the empty QVariant stands for no priority, so no number
    // has to be set aside for that meaning.
    WriteRoute([](TCHUEnquiry hu, int routeID) { hu.SetRoutePriority(routeID, QVariant()); });
}
