// The order-processing screen's "Shipment" tab: the open shipments, the DUs on the
// current one, the unshipped DUs that can be linked to it, and the completion of a
// shipment with its documents.
#include "despatch/shipments/ufrmShipmentTab.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/shipments/uCompleteShipment.h"
#include "despatch/shipments/ufrmEditShipment.h"
#include "despatch/shipments/ufrmShipmentDestinations.h"
#include "despatch/shipments/uShipmentBuilding.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "orders/shipments/uShipments.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <functional>

namespace {

// The user's clients as one array value, bound as CLIENTS by the open-shipments and the
// unshipped-DU queries. Blanks and a trailing comma do no harm: "3, 7," gives 3 and 7. An entry
// that is not a number becomes 0, the result of a failed toInt, and does not raise an error.
QString ClientIDs()
{
    QList<int> ids;
    for (const QString &id : gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts))
        ids.append(id.trimmed().toInt());
    return IdArrayText(ids);
}

// The sort entries of a grid whose names are among the list's columns, as an ORDER BY list;
// the grid keeps only those.
QString ShipmentTabSort(TDBGrid &grid, const QStringList &names)
{
    // Only the first word of an entry is compared, in lower case, but the whole entry is kept:
    // "CREATEDATE desc" matches createdate and goes on with its direction. The result becomes part
    // of the SQL text, where nothing can be bound, so a name outside the caller's list must not
    // get through.
    QStringList sort;
    for (const QString &entry : grid.SortColumns())
        if (names.contains(entry.section(u' ', 0, 0).toLower()))
            sort.append(entry);
    grid.SetSortFields(sort.join(u','));
    return sort.join(u',');
}

// Shared by both DU line grids, the one for the shipment's DUs and the one for the unshipped DUs.
// ShowShipDULines holds the same names again as its list of sortable columns; a column added only
// here is shown, but its sort entry is dropped.
const std::initializer_list<TGridColumnSpec> ShipDULineColumns = {{"orderno", "Order"},
                                                                  {"styleno", "Style"},
                                                                  {"styledesc", "Style description"},
                                                                  {"colourcode", "Colour"},
                                                                  {"sizedesc", "Size"},
                                                                  {"skuno", "SKU"},
                                                                  {"itematt1", "ItemAtt1"},
                                                                  {"itematt2", "ItemAtt2"},
                                                                  {"itematt3", "ItemAtt3"},
                                                                  {"itematt4", "ItemAtt4"},
                                                                  {"itemattvalue1", "ItemAttValue1"},
                                                                  {"itemattvalue2", "ItemAttValue2"},
                                                                  {"itemattvalue3", "ItemAttValue3"},
                                                                  {"unitqty", "Quantity"},
                                                                  {"statusdesc", "Status"}};

// Runs one write of the tab in a transaction of its own; a failure undoes all of it and
// is shown. True when it was committed.
bool WriteShown(TPgQuery &query, const std::function<void()> &work)
{
    // The work refuses by throwing; if it simply returns, whatever it wrote so far is committed.
    // The work has to write through this same query, or its changes are not part of the
    // transaction. Starting the transaction is outside the try, so a failure there goes on to the
    // caller and is not shown here.
    TQueryTransaction transaction = StartQueryTransaction(query, false);
    try {
        work();
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        transaction.Rollback();
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// Creating and editing both open the editor through this static function, so replacing it changes
// both at once. A replacement must return mrOk for a created shipment and leave its ID in the
// editor's ShipmentID, because btnCreateNewShipmentClick goes on with exactly these two.
std::function<TModalResult(TfrmEditShipment &)> TfrmShipmentTab::ShowShipmentEditor = [](TfrmEditShipment &editor) {
    return editor.ShowModal();
};

// The chosen IDs are appended to the list, so the caller passes an empty one. When the picker is
// not accepted the result is false and the list stays as it was. The picker's shared location
// objects end with this call; only their IDs leave it.
std::function<bool(QWidget *, QList<int> &)> TfrmShipmentTab::SelectShipmentDestinations = [](QWidget *owner,
                                                                                              QList<int> &locationIDs) {
    TfrmSelectLocation picker(owner);
    QList<std::shared_ptr<TCSelectedLocation>> chosen;
    if (!picker.SelectLocations(chosen))
        return false;
    for (const auto &location : chosen)
        locationIDs.append(location->LocationID);
    return true;
};

TfrmShipmentTab::TfrmShipmentTab(const TProcessOrdersContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsShipment"));
    auto query = [this](const char *name) {
        auto *q = new TPgQuery(FContext.Connection, this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    // Two separate queries on the context's connection: FLookups reads settings and the
    // outstanding and shipped orders, FWrites carries the changes and their transactions. A
    // setting read in between therefore does not disturb the query that is writing. The grids' own
    // queries are made on the data module's connection instead.
    FLookups = query("qryShipmentLookups");
    FWrites = query("qryShipmentWrites");
    BuildTab();
}

TfrmShipmentTab::~TfrmShipmentTab() = default;

void TfrmShipmentTab::FormShow()
{
    // The rights of these three buttons are applied when the tab is shown, both create buttons
    // sharing one right. The popup items are not set here: they also depend on the current rows,
    // so UpdateShipmentPopups sets them each time a popup opens.
    const std::pair<const char *, const char *> rights[] = {{"btnCreateNewShipment", "CreateShipment"},
                                                            {"btnCreateEmptyShipment", "CreateShipment"},
                                                            {"btnAddToShipment", "AddDUToShipment"}};
    for (const auto &[button, action] : rights)
        findChild<QPushButton *>(QLatin1String(button))->setEnabled(gCore->HasAction(QLatin1String(action)));
}

// Builds the whole tab and wires its lists together. The handlers fetch edits, buttons and actions
// by object name with findChild, so a name changed in one place still compiles but gives a null
// pointer when used. A control must also be under this widget, with its name set, before a
// findChild here asks for it, which fixes the order of many of these steps.
void TfrmShipmentTab::BuildTab()
{
    QWidget *page = this;
    auto button = [](QWidget *owner, const char *name, const char *caption) {
        auto *b = new QPushButton(QLatin1String(caption), owner);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // Open shipments.
    auto *open = new QWidget(page);
    auto *openLayout = new QVBoxLayout(open);
    auto *openBar = new QHBoxLayout;
    openBar->addWidget(new QLabel(QStringLiteral("Shipment"), open));
    openBar->addWidget(TabUpperEdit(open, "edtFilterShipmentDesc"));
    auto *created = new TJHComboBox(open);
    created->setObjectName(QStringLiteral("cmbFilterShipmentCreated"));
    // Count() is read before the item is added, so the keys run from 0 to 4, the same as the
    // positions. ShowShipments uses the position as an index into its table of day offsets;
    // entries here and offsets there have to be changed together and in the same order.
    for (const char *item : {"[all]", "Today", "Last 2 days", "Last 7 days", "Last 30 days"})
        created->AddItem(QLatin1String(item), QString::number(created->Count()));
    created->setCurrentIndex(0);
    openBar->addWidget(created);
    openBar->addWidget(button(open, "btnShowShipments", "Show"));
    openBar->addWidget(button(open, "btnCreateEmptyShipment", "Create Shipment"));
    openBar->addStretch(1);
    const TDataGrid shipments = MakeDataGrid(open, &dmMain->dbMain(), "dtShipments", "grdShipments",
                                             {{"shipmentdesc", "Shipment"},
                                              {"binno", "Bin"},
                                              {"shipmentref", "Reference 1"},
                                              {"shipmentref2", "Reference 2"},
                                              {"shipmentref3", "Reference 3"},
                                              {"couriername", "Courier"},
                                              {"createdate", "Created"},
                                              {"isxdock", "Cross Dock", 64, true},
                                              {"xdocklocationname", "Cross Dock Location"},
                                              {"createuser", "Created by"},
                                              {"shipbydest", "Ship By Dest", 64, true},
                                              {"clientname", "Client"}});
    FShipments = shipments.Query;
    FShipmentsGrid = shipments.Grid;
    openLayout->addLayout(openBar);
    openLayout->addWidget(FShipmentsGrid, 1);
    QMenu *shipmentPopup = MakeGridPopup(FShipmentsGrid, "ppShipments", this);
    const std::pair<const char *, const char *> shipmentItems[] = {{"mnuEditShipment", "Edit shipment"},
                                                                   {"mnuDeleteShipment", "Delete shipment"},
                                                                   {"mnuViewDestinations", "View destinations"},
                                                                   {"mnuCompleteShipment", "Complete shipment"}};
    // The actions get their names here because the connects below look them up by name; this loop
    // has to come first.
    for (const auto &[name, caption] : shipmentItems)
        shipmentPopup->addAction(QLatin1String(caption))->setObjectName(QLatin1String(name));
    connect(shipmentPopup, &QMenu::aboutToShow, this, [this] { UpdateShipmentPopups(); });
    connect(findChild<QAction *>(QStringLiteral("mnuEditShipment")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuEditShipmentClick(); }); });
    connect(findChild<QAction *>(QStringLiteral("mnuViewDestinations")), &QAction::triggered, this, [this] {
        ShowErrorsOf([this] {
            if (!FShipments->Active() || FShipments->IsEmpty())
                return;
            TfrmShipmentDestinations form(FContext.Screen);
            // The ID has to be set before ShowModal, since the form runs its query while it is
            // being shown.
            form.ShipmentID = FShipments->FieldByName("shipmentid").AsInteger();
            form.ShowModal();
        });
    });
    connect(findChild<QAction *>(QStringLiteral("mnuDeleteShipment")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuDeleteShipmentClick(); }); });
    connect(findChild<QAction *>(QStringLiteral("mnuCompleteShipment")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuCompleteShipmentClick(); }); });

    // DUs of the current shipment.
    const TDataGrid dus = MakeDataGrid(page, &dmMain->dbMain(), "dtShipmentDUHeaders", "grdShipmentDUHeaders",
                                       {{"huno", "DU"},
                                        {"binno", "Bin"},
                                        {"huweight", "Weight"},
                                        {"confirmdate", "Confirmed"},
                                        {"unitqty", "Quantity"}});
    FShipmentDUs = dus.Query;
    FShipmentDUsGrid = dus.Grid;
    QMenu *duPopup = MakeGridPopup(FShipmentDUsGrid, "ppShipmentDUHeaders", this);
    duPopup->addAction(QStringLiteral("Remove DU from shipment"))
        ->setObjectName(QStringLiteral("mnuRemoveDUFromShipment"));
    connect(duPopup, &QMenu::aboutToShow, this, [this] { UpdateShipmentPopups(); });
    connect(findChild<QAction *>(QStringLiteral("mnuRemoveDUFromShipment")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuRemoveDUFromShipmentClick(); }); });
    // Moving to another shipment reloads its DUs, and that reload goes on to the destinations and,
    // through the handlers set in BuildShipDULines, to the DU lines. An empty result is caught in
    // AfterOpen, so that the DUs of a shipment listed earlier do not stay on screen.
    FShipments->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowShipmentDUHeaders(); }); };
    FShipments->AfterOpen = [this](TPgQuery &q) {
        if (q.IsEmpty())
            ShowErrorsOf([this] { ShowShipmentDUHeaders(); });
    };
    // FShipmentDUs must be assigned before this call: the builder puts its own handlers on that
    // query, and they keep the DU lines in step with the current DU.
    const TDataGrid duLines = BuildShipDULines(page, *FShipmentDUs, "dtShipmentDUDetail", "grdShipmentDUDetail");
    FShipmentDULines = duLines.Query;
    FShipmentDULinesGrid = duLines.Grid;
    // Sorting is left to the database. A title click runs the list again, and the grid's sort
    // entries go into the ORDER BY of the new statement. The same holds for the other grids of the
    // tab.
    connect(FShipmentDUsGrid, &TDBGrid::TitleClick, this,
            [this] { ShowErrorsOf([this] { ShowShipmentDUHeaders(); }); });
    auto *dusBox = new QWidget(page);
    auto *dusLayout = new QVBoxLayout(dusBox);
    dusLayout->setContentsMargins(0, 0, 0, 0);
    dusLayout->addWidget(FShipmentDUsGrid, 1);
    dusLayout->addWidget(FShipmentDULinesGrid, 1);

    // Unshipped DUs.
    auto *unshipped = new QWidget(page);
    auto *unshippedLayout = new QVBoxLayout(unshipped);
    auto *search = new QWidget(unshipped);
    search->setObjectName(QStringLiteral("pnlUnshippedSearch"));
    auto *searchBar = new QHBoxLayout(search);
    const std::pair<const char *, const char *> boxes[] = {{"edtUnassignedShipBinSearch", "Bin"},
                                                           {"edtPalletSearch", "Pallet"},
                                                           {"edtUnassignedShipOrderSearch", "Order"},
                                                           {"edtUnassignedShipOrderDestSearch", "Order Destination"}};
    for (const auto &[name, caption] : boxes) {
        searchBar->addWidget(new QLabel(QLatin1String(caption), search));
        // The destination box is a plain edit and the other three come from TabUpperEdit. The
        // plain one has no name until setObjectName below, and the search finds its text by that
        // name.
        QLineEdit *edit = QLatin1String(name) == QLatin1String("edtUnassignedShipOrderDestSearch")
                              ? new QLineEdit(search)
                              : TabUpperEdit(search, name);
        edit->setObjectName(QLatin1String(name));
        searchBar->addWidget(edit);
    }
    findChild<QLineEdit *>(QStringLiteral("edtUnassignedShipBinSearch"))->setMaxLength(7);
    searchBar->addWidget(button(search, "btnShowUnassignedShipDUs", "Show"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(button(unshipped, "btnCreateNewShipment", "Create"));
    actions->addWidget(button(unshipped, "btnAddToShipment", "Add"));
    actions->addStretch(1);
    const TDataGrid list =
        MakeDataGrid(unshipped, &dmMain->dbMain(), "dtUnassignedShipDUHeaders", "grdUnassignedShipDUHeaders",
                     {{"huno", "DU"},
                      {"binno", "Bin"},
                      {"createdate", "Created"},
                      {"confirmdate", "Confirmed"},
                      {"huweight", "Weight"},
                      {"areadesc", "Area"},
                      {"unitqty", "Quantity"},
                      {"clientname", "Client"},
                      {"desthub", "HUB"}});
    FUnshipped = list.Query;
    FUnshippedGrid = list.Grid;
    // Create and Add take the selected rows of this grid, however many there are, and not just the
    // current row.
    FUnshippedGrid->SetMultiSelect(true);
    const TDataGrid unshippedLines =
        BuildShipDULines(unshipped, *FUnshipped, "dtUnassignedShipDUDetail", "grdUnassignedShipDUDetail");
    FUnshippedLines = unshippedLines.Query;
    FUnshippedLinesGrid = unshippedLines.Grid;
    connect(FUnshippedGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowUnassignedShipDUs(); }); });
    unshippedLayout->addWidget(search);
    auto *unshippedGrids = new QHBoxLayout;
    unshippedGrids->addWidget(FUnshippedGrid, 3);
    unshippedGrids->addWidget(FUnshippedLinesGrid, 2);
    unshippedLayout->addLayout(unshippedGrids, 1);
    unshippedLayout->addLayout(actions);

    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    // Equal stretch factors split the space: the open shipments and the splitter share the upper
    // row 3 to 3, and the upper row and the unshipped DUs share the tab 1 to 1.
    top->addWidget(MakeGroupBox(page, "gbOpenShipments", QStringLiteral(" Open shipments "), open), 3);
    // The destination panel sits beside the DUs; the splitter's handle goes with it.
    auto *splitter = new QSplitter(Qt::Horizontal, page);
    splitter->setObjectName(QStringLiteral("splShipmentDestinations"));
    splitter->addWidget(MakeGroupBox(page, "gbShipmentDUs", QStringLiteral(" DU(s) on this shipment "), dusBox));
    splitter->addWidget(BuildShipmentDestinations());
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    top->addWidget(splitter, 3);
    layout->addLayout(top, 1);
    layout->addWidget(MakeGroupBox(page, "gbUnshippedDUs", QStringLiteral(" Unshipped DUs "), unshipped), 1);

    connect(findChild<QPushButton *>(QStringLiteral("btnShowShipments")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { ShowShipments(); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnShowUnassignedShipDUs")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { ShowUnassignedShipDUs(true); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnCreateEmptyShipment")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnCreateNewShipmentClick(true); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnCreateNewShipment")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnCreateNewShipmentClick(false); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnAddToShipment")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnAddToShipmentClick(); }); });
    connect(FShipmentsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowShipments(); }); });
    // The list starts sorted by "Created" as designed.
    FShipmentsGrid->SetSortFields(QStringLiteral("createdate"));
}

// Builds the destination panel and hands it back for the splitter. It only creates and connects;
// the rows and the visibility come later from ShowShipmentDestinations, whenever the DU list of
// the current shipment is read.
QWidget *TfrmShipmentTab::BuildShipmentDestinations()
{
    QWidget *page = this;
    const TDataGrid dests =
        MakeDataGrid(page, &dmMain->dbMain(), "dtShipmentDestinations", "grdShipmentDestinations",
                     {{"locationno", "No"}, {"locationname1", "Name"}, {"locationname2", "Name 2"}});
    FShipmentDests = dests.Query;
    FShipmentDestsGrid = dests.Grid;
    FShipmentDestsGrid->SetMultiSelect(true);
    QMenu *popup = MakeGridPopup(FShipmentDestsGrid, "ppShipmentDestinations", this);
    const std::pair<const char *, const char *> items[] = {
        {"mnuAddShipmentDest", "Add"},
        {"mnuRemoveShipDest", "Remove"},
        {"FilterUnshippedDUsforthislocation1", "Filter Unshipped DUs for this location"}};
    for (const auto &[name, caption] : items)
        popup->addAction(QLatin1String(caption))->setObjectName(QLatin1String(name));
    connect(popup, &QMenu::aboutToShow, this, [this] { UpdateShipmentPopups(); });
    connect(findChild<QAction *>(QStringLiteral("mnuAddShipmentDest")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuAddShipmentDestClick(); }); });
    connect(findChild<QAction *>(QStringLiteral("mnuRemoveShipDest")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuRemoveShipDestClick(); }); });
    connect(findChild<QAction *>(QStringLiteral("FilterUnshippedDUsforthislocation1")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { FilterUnshippedDUsforthislocation1Click(); }); });
    // A title click here reads the shipments again and not just this grid. The new order reaches
    // the destinations along the usual chain: shipments, then the DUs of the current shipment,
    // then its destinations.
    connect(FShipmentDestsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowShipments(); }); });
    FShipmentDestsPanel =
        MakeGroupBox(page, "grpShipmentDestinations", QStringLiteral("Shipment Destination(s)"), FShipmentDestsGrid);
    // Hidden until a shipment whose shipbydest is 1 becomes the current one.
    FShipmentDestsPanel->hide();
    return FShipmentDestsPanel;
}

// Makes a line grid that follows a DU list, once for the shipment's DUs and once for the unshipped
// ones. Both get the same columns and the same behaviour, so a change here affects both halves of
// the tab. The caller stores the returned query and grid.
TDataGrid TfrmShipmentTab::BuildShipDULines(QWidget *owner, TPgQuery &dus, const char *queryName, const char *gridName)
{
    const TDataGrid lines = MakeDataGrid(owner, &dmMain->dbMain(), queryName, gridName, ShipDULineColumns);
    // The pair of pointers is captured by copy, since the local struct is gone when the handlers
    // run. With no current DU the ID is 0, and the lines are read for that ID so that those of the
    // previous DU do not stay. For a current DU with huid 52 the query runs with HUID = 52.
    auto show = [this, lines](TPgQuery &q) {
        const int huID = q.Active() && !q.IsEmpty() ? q.FieldByName("huid").AsInteger() : 0;
        ShowErrorsOf([this, lines, huID] { ShowShipDULines(*lines.Query, *lines.Grid, huID); });
    };
    // A query has one AfterScroll and one AfterOpen, and both are taken here for the DU list.
    // Assigning either again elsewhere replaces this handler, and the lines would stop following
    // the DUs.
    dus.AfterScroll = show;
    dus.AfterOpen = [show](TPgQuery &q) {
        if (q.IsEmpty())
            show(q);
    };
    // The DU query is captured by reference, so it has to live as long as the line grid. The title
    // can be clicked before a DU list was ever read, hence the test for an open query.
    connect(lines.Grid, &TDBGrid::TitleClick, this, [&dus, show] {
        if (dus.Active())
            show(dus);
    });
    return lines;
}

// Reads the lines of one DU into the given pair; query and grid must belong together, because the
// sort of the one goes into the statement of the other. The sort is checked against the names and
// becomes SQL text, while the DU's ID is bound as a parameter.
void TfrmShipmentTab::ShowShipDULines(TPgQuery &lines, TDBGrid &grid, int huID)
{
    static const QStringList names{"orderno",       "styleno",       "styledesc",     "colourcode", "sizedesc",
                                   "skuno",         "itematt1",      "itematt2",      "itematt3",   "itematt4",
                                   "itemattvalue1", "itemattvalue2", "itemattvalue3", "unitqty",    "statusdesc"};
    const QString sort = ShipmentTabSort(grid, names);
    RefreshQuery(lines, TCShipmentBuilding::DULinesSQL(sort), {{"HUID", huID}}, 1);
}

void TfrmShipmentTab::ShowShipments()
{
    // A blank description is passed as null and not as an empty string, the same way that "[all]"
    // passes a null date. Blanks typed around the text are cut off first.
    const QString desc = findChild<QLineEdit *>(QStringLiteral("edtFilterShipmentDesc"))->text().trimmed();
    const int preset = findChild<TJHComboBox *>(QStringLiteral("cmbFilterShipmentCreated"))->currentIndex();
    // Days to go back, by position in the combo box. If today is the 10th, "Today" gives the 10th,
    // "Last 2 days" the 9th and "Last 7 days" the 3rd. Position 0, and -1 for no selection, give a
    // null date before the table is read, so the first entry is only there to keep the positions
    // aligned.
    static const int back[] = {0, 0, 1, 7, 30};
    const QVariant from = preset <= 0 ? QVariant() : QVariant(QDate::currentDate().addDays(-back[preset]));
    static const QStringList names{"shipmentdesc",      "binno",       "shipmentref", "shipmentref2",
                                   "shipmentref3",      "couriername", "createdate",  "isxdock",
                                   "xdocklocationname", "createuser",  "shipbydest",  "clientname"};
    const QString sort = ShipmentTabSort(*FShipmentsGrid, names);
    RefreshQuery(*FShipments, TCShipmentBuilding::OpenShipmentsSQL(sort),
                 {{"DESC", desc.isEmpty() ? QVariant() : QVariant(desc)}, {"FROM", from}, {"CLIENTS", ClientIDs()}}, 1);
    // Back on the last row the refresh fires no scroll: the DU list follows the list here,
    // or it would keep the DUs of a shipment that left it.
    if (FShipments->Active() && !FShipments->IsEmpty() && FShipments->Eof())
        ShowShipmentDUHeaders();
}

void TfrmShipmentTab::ShowShipmentDUHeaders()
{
    // Shipment 0 stands for no current shipment. The query still runs with it, so the grid is
    // replaced and does not keep its last rows.
    const int shipment =
        FShipments->Active() && !FShipments->IsEmpty() ? FShipments->FieldByName("shipmentid").AsInteger() : 0;
    static const QStringList names{"huno", "binno", "huweight", "confirmdate", "unitqty"};
    const QString sort = ShipmentTabSort(*FShipmentDUsGrid, names);
    RefreshQuery(*FShipmentDUs, TCShipmentBuilding::ShipmentDUsSQL(sort), {{"SHIPMENTID", shipment}}, 1);
    // The destinations are read after the DUs on every path through here: a scroll, an empty
    // shipment list, a title click or a direct call after a change. Callers therefore need no
    // separate call for them.
    ShowShipmentDestinations();
}

void TfrmShipmentTab::ShowShipmentDestinations()
{
    if (!FShipments->Active() || FShipments->IsEmpty()) {
        // No rows of a shipment no longer listed stay to be removed.
        FShipmentDestsPanel->hide();
        FShipmentDests->Close();
        return;
    }
    // Only the panel depends on shipbydest; the rows are read either way. The query thus matches
    // the current shipment even while the panel is hidden, which matters to the popup and the
    // removal, since both work on this query and its grid.
    FShipmentDestsPanel->setVisible(FShipments->FieldByName("shipbydest").AsInteger() == 1);
    static const QStringList names{"locationno", "locationname1", "locationname2"};
    const QString sort = ShipmentTabSort(*FShipmentDestsGrid, names);
    RefreshQuery(*FShipmentDests, TCShipmentBuilding::DestinationsSQL(sort),
                 {{"SHIPMENTID", FShipments->FieldByName("shipmentid").AsInteger()}}, 2);
}

void TfrmShipmentTab::mnuAddShipmentDestClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty())
        return;
    // The shipment's ID is taken before the picker opens, so the destinations go to the shipment
    // that was current at the click.
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    QList<int> locations;
    // The picker is finished before the transaction starts, so no transaction stays open while the
    // user chooses. A cancelled or empty choice writes nothing.
    if (SelectShipmentDestinations(FContext.Screen, locations) && !locations.isEmpty()) {
        WriteShown(*FWrites, [&] { TCShipmentBuilding(*gCore, *FWrites).AddDestinations(shipment, locations); });
    }
    // Read again whatever happened, so the grid shows what is stored after a refused write too.
    ShowShipmentDestinations();
}

void TfrmShipmentTab::mnuRemoveShipDestClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty() || !FShipmentDests->Active() ||
        FShipmentDestsGrid->SelectedCount() == 0)
        return;
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    // Collects shipmentlocationid, the ID of the link between shipment and location, and not the
    // location's own ID. The selection is held as record numbers, which mean something only for
    // the rows now loaded, so the IDs are read out before the write and the refresh.
    QList<int> rows;
    for (int recNo : FShipmentDestsGrid->SelectedRecNos())
        FShipmentDestsGrid->VisitRecord(
            recNo, [&](TPgQuery &q) { rows.append(q.FieldByName("shipmentlocationid").AsInteger()); });
    WriteShown(*FWrites, [&] { TCShipmentBuilding(*gCore, *FWrites).RemoveDestinations(shipment, rows); });
    ShowShipmentDestinations();
}

void TfrmShipmentTab::FilterUnshippedDUsforthislocation1Click()
{
    // The search box holds one destination number, so exactly one selected row is needed; with
    // none or two nothing happens.
    if (!FShipmentDests->Active() || FShipmentDestsGrid->SelectedCount() != 1)
        return;
    QString destNo;
    FShipmentDestsGrid->VisitRecord(FShipmentDestsGrid->SelectedRecNos().first(),
                                    [&](TPgQuery &q) { destNo = q.FieldByName("locationno").AsString(); });
    findChild<QLineEdit *>(QStringLiteral("edtUnassignedShipOrderDestSearch"))->setText(destNo);
    // The click goes through the Show button, so this search also asks the question about long
    // searches. The bin, pallet and order boxes keep their text and still narrow the result.
    findChild<QPushButton *>(QStringLiteral("btnShowUnassignedShipDUs"))->click();
}

void TfrmShipmentTab::ShowUnassignedShipDUs(bool fromButton)
{
    QWidget *search = findChild<QWidget *>(QStringLiteral("pnlUnshippedSearch"));
    // Only the Show button passes true. A title click, or the refresh after a shipment was
    // changed, repeats the search without this question. When the user declines, the list stays as
    // it was.
    if (fromButton && !gCore->ConfirmLongSearch(search, 1))
        return;
    // A box left blank, or holding only blanks, is passed as null, as in ShowShipments.
    auto text = [this](const char *name) {
        const QString t = findChild<QLineEdit *>(QLatin1String(name))->text().trimmed();
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
    // DUSHIP_DUCONFIRMED is handed to the query as CONFIRMED on each run; it is not a choice the
    // user makes on this tab.
    const bool confirmedOnly = gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUSHIP_DUCONFIRMED"));
    static const QStringList names{"huno",     "binno",   "createdate", "confirmdate", "huweight",
                                   "areadesc", "unitqty", "clientname", "desthub"};
    const QString sort = ShipmentTabSort(*FUnshippedGrid, names);
    RefreshQuery(*FUnshipped, TCShipmentBuilding::UnshippedDUsSQL(sort),
                 {{"CLIENTS", ClientIDs()},
                  {"BIN", text("edtUnassignedShipBinSearch")},
                  {"ORDERNO", text("edtUnassignedShipOrderSearch")},
                  {"PALLET", text("edtPalletSearch")},
                  {"DEST", text("edtUnassignedShipOrderDestSearch")},
                  {"CONFIRMED", confirmedOnly}},
                 1);
}

// Serves both create buttons. "Create Shipment" passes true and ignores selected DUs; it needs
// CREATE_EMPTY_SHIPMENTS. "Create" passes false and takes the selected DUs. With none selected it
// goes on as an empty shipment if the setting allows that, and otherwise asks for a DU.
void TfrmShipmentTab::btnCreateNewShipmentClick(bool empty)
{
    const bool allowEmpty = gCore->GetSystemKeyBool(*FLookups, QStringLiteral("CREATE_EMPTY_SHIPMENTS"));
    if (empty && !allowEmpty) {
        ShowInformation(QStringLiteral("Empty shipments not allowed. Please review your system settings."));
        return;
    }
    const bool withDUs = !empty && FUnshippedGrid->SelectedCount() > 0;
    if (!empty && !withDUs && !allowEmpty) {
        ShowInformation(QStringLiteral("Please select at least one DU first"));
        return;
    }
    TfrmEditShipment editor(FContext.Screen);
    if (!editor.Opened())
        return;
    editor.Mode = QStringLiteral("CREATE");
    if (withDUs) {
        const QString site = gCore->GetSystemKey(*FLookups, QStringLiteral("SHIPMENT_XDOCKSITECODE")).trimmed();
        // Client and cross-dock values come from the current row of the unshipped list and are
        // read once, before the loop below visits the selected rows to collect their IDs.
        editor.ClientID = FUnshipped->FieldByName("clientid").AsInteger();
        editor.HasClient = true;
        // A parent location counts as cross dock only if it is flagged so and is not the site
        // named in SHIPMENT_XDOCKSITECODE. With the setting "A1", a flagged parent "A1" gives
        // false and location -1, while a flagged parent "B2" gives true and that parent's ID. Both
        // sides are trimmed, and the comparison is case-sensitive.
        editor.IsXDock = FUnshipped->FieldByName("parentisxdock").AsInteger() == 1 &&
                         FUnshipped->FieldByName("parentlocationno").AsString().trimmed() != site;
        editor.XDockLocationID = editor.IsXDock ? FUnshipped->FieldByName("parentlocationid").AsInteger() : -1;
        for (int recNo : FUnshippedGrid->SelectedRecNos())
            FUnshippedGrid->VisitRecord(recNo,
                                        [&](TPgQuery &q) { editor.DUList.append(q.FieldByName("huid").AsString()); });
    }
    if (ShowShipmentEditor(editor) != mrOk)
        return;
    // After mrOk the editor's ShipmentID is the new shipment's. Nothing is read again unless the
    // editor ended with mrOk.
    const int created = editor.ShipmentID;
    ShowShipments();
    // Makes the new shipment the current one. The filter above the list can leave it out; the loop
    // then runs to the end without a match.
    for (FShipments->First(); !FShipments->Eof(); FShipments->Next())
        if (FShipments->FieldByName("shipmentid").AsInteger() == created)
            break;
    // Called directly, so the DUs are those of the row where the search above stopped, even if
    // that last step caused no scroll.
    ShowShipmentDUHeaders();
    ShowUnassignedShipDUs();
}

void TfrmShipmentTab::btnAddToShipmentClick()
{
    if (FUnshippedGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select at least one DU first"));
        return;
    }
    if (!FShipments->Active() || FShipments->IsEmpty()) {
        ShowInformation(QStringLiteral("Please select a shipment first"));
        return;
    }
    // The ID is read before the question and used for all that follows, so the DUs go to the
    // shipment named in the question.
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    if (!Confirm(QStringLiteral("Are you sure you want to add %1 DU(s) to shipment %2?")
                     .arg(FormatThousands(qint64(FUnshippedGrid->SelectedCount())),
                          FShipments->FieldByName("shipmentdesc").AsString().trimmed())))
        return;
    // One list of IDs serves both the cross-dock questions and the links, so the answers belong to
    // exactly the DUs that are linked.
    QList<int> dus;
    for (int recNo : FUnshippedGrid->SelectedRecNos())
        FUnshippedGrid->VisitRecord(recNo, [&](TPgQuery &q) { dus.append(q.FieldByName("huid").AsInteger()); });
    // Asked before the links' transaction, so no other station waits on the answers.
    TCrossDockAnswers answers;
    // A failure while asking is shown and ends the click; at this point no link has been written.
    try {
        answers = TCShipments(*gCore, *FWrites).AskCrossDockOfShipment(dus, shipment);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    // The first refusal undoes every link of this click.
    if (!WriteShown(*FWrites, [&] {
            // All links run through one object on FWrites, the query that holds the transaction.
            // With five DUs and the third refused, the first two are undone, the last two are not
            // tried and no list is read again, so the user can change the selection and repeat.
            TCShipments links(*gCore, *FWrites);
            for (int huID : dus)
                links.AddDUToShipment(huID, shipment, answers);
        }))
        return;
    // The linked DUs move from the lower list to the upper one, so both are read again. The
    // shipments themselves are not, and the current shipment stays where it is.
    ShowShipmentDUHeaders();
    ShowUnassignedShipDUs();
}

void TfrmShipmentTab::mnuRemoveDUFromShipmentClick()
{
    if (!FShipmentDUs->Active() || FShipmentDUs->IsEmpty())
        return;
    // Both IDs are taken before the question, from the rows whose numbers it shows. The DU is the
    // current row; this grid is not worked by selection.
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    const int huID = FShipmentDUs->FieldByName("huid").AsInteger();
    if (!Confirm(QStringLiteral("Are you sure you want to remove DU %1 from shipment %2?")
                     .arg(FShipmentDUs->FieldByName("huno").AsString().trimmed(),
                          FShipments->FieldByName("shipmentdesc").AsString().trimmed())))
        return;
    if (!WriteShown(*FWrites, [&] { TCShipmentBuilding(*gCore, *FWrites).RemoveDU(huID, shipment); }))
        return;
    // The DU list is not called for here: reading the shipments brings it along for the current
    // row. After a refused removal neither list is read.
    ShowShipments();
    ShowUnassignedShipDUs();
}

void TfrmShipmentTab::mnuEditShipmentClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty())
        return;
    TfrmEditShipment editor(FContext.Screen);
    if (!editor.Opened())
        return;
    // The editor gets its own copy of the row's values, so the list need not keep still while the
    // window is open. Flags are integer columns in which 1 means yes; null or another value counts
    // as no.
    TPgQuery &s = *FShipments;
    editor.Mode = QStringLiteral("EDIT");
    editor.ShipmentID = s.FieldByName("shipmentid").AsInteger();
    editor.ShipmentDesc = s.FieldByName("shipmentdesc").AsString();
    editor.BinID = s.FieldByName("binid").AsInteger();
    editor.CourierID = s.FieldByName("courierid").AsInteger();
    editor.ShipmentRef1 = s.FieldByName("shipmentref").AsString();
    editor.ShipmentRef2 = s.FieldByName("shipmentref2").AsString();
    editor.ShipmentRef3 = s.FieldByName("shipmentref3").AsString();
    editor.XDockLocationID = s.FieldByName("xdocklocationid").AsInteger();
    editor.IsXDock = s.FieldByName("isxdock").AsInteger() == 1;
    editor.ShipByDest = s.FieldByName("shipbydest").AsInteger() == 1;
    // The row as it was read goes along with the fields, which lets a save notice that the
    // shipment changed meanwhile. It has to come from the same row as the values above, with no
    // refresh in between, or a stale value could pass as current.
    editor.Loaded = TLoadedRows::Current(s);
    // Saved or refused (the shipment changed meanwhile), the list shows the shipments as they are.
    ShowShipmentEditor(editor);
    ShowShipments();
}

void TfrmShipmentTab::mnuDeleteShipmentClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty())
        return;
    // Taken before the question, so the deletion applies to the shipment it names.
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    if (!Confirm(QStringLiteral("Are you sure you want to delete shipment ") +
                 FShipments->FieldByName("shipmentdesc").AsString().trimmed() + u'?'))
        return;
    // Refused too, the list is read again: the shipment may have been completed meanwhile.
    WriteShown(*FWrites, [&] { TCShipments(*gCore, *FWrites).DeleteShipment(shipment); });
    ShowShipments();
    ShowUnassignedShipDUs();
}

void TfrmShipmentTab::UpdateShipmentPopups()
{
    // One routine serves the three popups of the tab and sets all of their items, whichever popup
    // is about to open. Without a current shipment the items that act on one are disabled,
    // whatever the user's rights.
    const bool rows = FShipments->Active() && !FShipments->IsEmpty();
    auto set = [&](const char *name, bool enabled) { findChild<QAction *>(QLatin1String(name))->setEnabled(enabled); };
    set("mnuEditShipment", rows && gCore->HasAction(QStringLiteral("EditShipment")));
    set("mnuDeleteShipment", rows && gCore->HasAction(QStringLiteral("DeleteShipment")));
    set("mnuViewDestinations", rows);
    set("mnuCompleteShipment", rows && gCore->HasAction(QStringLiteral("CompleteShipment")));
    set("mnuAddShipmentDest", rows);
    // ShowShipmentDestinations closes this query when no shipment is listed, so a selection counts
    // only while it is open. With two rows selected Remove is enabled and the filter is not; with
    // one, both are.
    const int destinations = FShipmentDests->Active() ? FShipmentDestsGrid->SelectedCount() : 0;
    set("mnuRemoveShipDest", destinations > 0);
    set("FilterUnshippedDUsforthislocation1", destinations == 1);
    set("mnuRemoveDUFromShipment",
        FShipmentDUs->Active() && !FShipmentDUs->IsEmpty() && gCore->HasAction(QStringLiteral("RemoveDUFromShipment")));
}

// The limits given to the completion as PollCount and PollIntervalMs: 1200 polls at 100 ms come to
// 120,000 ms, two minutes of waiting. They are static and not constant, so a new value applies to
// each completion started afterwards, on any instance of the tab.
int TfrmShipmentTab::ShipmentServerPolls = 1200;
int TfrmShipmentTab::ShipmentServerPollMs = 100;

// Runs in three stages: the questions, then the completion, then the documents. Each "no" ends it
// before the completion begins, and documents are printed only for a completed shipment. The right
// is tested again here although the popup already disables the item without it.
void TfrmShipmentTab::mnuCompleteShipmentClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty() || !gCore->HasAction(QStringLiteral("CompleteShipment")))
        return;
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    const QString desc = FShipments->FieldByName("shipmentdesc").AsString().trimmed();
    TCShipmentCompletionPrints prints(*gCore, *FLookups);
    // The tests go from cheap to costly: the setting is read only for a blank reference, and the
    // question is asked only if the setting is on.
    if (FShipments->FieldByName("shipmentref").AsString().trimmed().isEmpty() &&
        gCore->GetSystemKeyBool(*FLookups, QStringLiteral("CONFIRM_BLANK_SHIPMENTREF")) &&
        !Confirm(QStringLiteral("Are you sure that the shipment reference must be empty?")))
        return;
    // An outstanding DU declined: the unshipped list shows that destination's DUs.
    auto declined = [this](const QString &destNo, const QString &warning) {
        // An empty destination number means nothing is outstanding, and no question is asked. For
        // "D12" the user is asked: yes gives false and the completion goes on, no gives true after
        // D12 was put in the search box and the unshipped DUs were searched for it.
        if (destNo.isEmpty() ||
            Confirm(warning + destNo + QStringLiteral("\nWould you like to still complete this shipment?")))
            return false;
        findChild<QLineEdit *>(QStringLiteral("edtUnassignedShipOrderDestSearch"))->setText(destNo);
        findChild<QPushButton *>(QStringLiteral("btnShowUnassignedShipDUs"))->click();
        return true;
    };
    // The check by linked destination is made for every shipment, the check by bin below only with
    // its setting and only if this one let the completion pass. A user can thus be asked about two
    // destinations in turn.
    if (declined(prints.OutstandingForDestinations(shipment),
                 QStringLiteral("There are orders/DU's still not linked to a shipment for the shipment's linked "
                                "destinations. Dest No: ")))
        return;
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("SHIPMENT_VALOUTSTANDINGLOC")) &&
        declined(prints.OutstandingForShipmentBin(shipment),
                 QStringLiteral("There are orders/DU's still not linked to a shipment for this shipment's bin "
                                "number. Dest No: ")))
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to complete shipment '%1'?").arg(desc)))
        return;

    dmMain->UpdateActivity(QStringLiteral("Complete shipment"));
    bool completed = false;
    {
        // Closing the splash frees it.
        QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash;
        splash->SetMessage(QStringLiteral("Completing shipment... Please wait."));
        splash->show();
        TCShipmentCompletion completion(*gCore, *FWrites);
        completion.Bar = splash->pgbMain();
        // The callback holds its own copy of the guarded pointer. A message that comes after the
        // splash was closed is dropped and does not touch a deleted window.
        completion.OnProgress = [splash](const QString &text) {
            if (splash)
                splash->SetMessage(text);
        };
        completion.PollCount = ShipmentServerPolls;
        completion.PollIntervalMs = ShipmentServerPollMs;
        // The completion works on FWrites, while the checks before it and the printing settings
        // after it use FLookups.
        completed = completion.CompleteShipment(shipment);
        // Closed for both outcomes, before the failure return below and before the documents, so
        // the splash does not stand in front of a message from the printing.
        if (splash)
            splash->close();
    }
    // CompleteShipment has shown its failure; nothing of the shipment was archived.
    if (!completed)
        return;
    // The two documents are switched in opposite ways: despatch notes are printed only if their
    // setting is on, the shipment note unless its setting is on. With both settings off, just the
    // shipment note is printed.
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("SHIPMENT_PRINT_DESPATCHNOTE")))
        PrintShipmentDespatchNotes(shipment);
    if (!gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DONT_PRINT_SHIPMENTNOTE"))) {
        QString error;
        // The shipment is complete by now, so a note that fails is only reported; the list is
        // still read again afterwards.
        if (!TCShipmentCompletionPrints::PrintShipmentNote(*gCore, shipment, &error))
            ShowError(error);
    }
    ShowShipments();
}

// Prints the despatch notes of the orders shipped with this shipment. A failure in the copy
// setting or in a note is shown here and not passed on, because the caller still has the shipment
// note to print and the list to refresh.
void TfrmShipmentTab::PrintShipmentDespatchNotes(int shipmentID)
{
    TCShipmentCompletionPrints prints(*gCore, *FLookups);
    int copies = 0;
    try {
        // The number of copies is read before the orders, so a setting that cannot be used is
        // reported once and not once per order.
        copies = prints.DespatchNoteCopies();
    } catch (const std::exception &e) {
        // The completion is committed: the shipment note still follows.
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    const QStringList orders = prints.ShippedOrderNos(shipmentID);
    // With no copies wanted or no shipped orders the print form is not created at all.
    if (copies <= 0 || orders.isEmpty())
        return;
    // One form serves all orders and copies. It is told to show its own errors, since the loop
    // below only looks at the result and reports nothing.
    TfrmRepDespatchNote note(FContext.Screen, &dmMain->dbMain());
    note.SetShowErrors(true);
    // Copies are printed order by order: two orders and three copies give A, A, A, B, B, B. If the
    // second copy of A fails, its third is skipped, as break leaves only the inner loop, and B
    // still gets its three.
    for (const QString &orderNo : orders)
        for (int copy = 0; copy < copies; ++copy)
            if (!note.PrintDespatchNote(orderNo, false, QStringLiteral("Default")))
                break; // shown by the form; the next order still prints
}
