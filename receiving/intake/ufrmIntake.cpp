/*
 * Lets the user search purchase orders and advance shipping notices on two tabs, look into their
 * lines, and run actions on the current one from a pop-up menu. Filters go into a TCIntake filter
 * struct, TCIntake builds the SQL, and the header query is reloaded; moving to another header row
 * reloads the grids below it. FLoading holds those row-change handlers back during a reload, so
 * the caller then loads the details itself. Status changes run through one work query, FWork,
 * inside Write, which rolls back on failure, and the headers are read again only after success.
 */
#include "receiving/intake/ufrmIntake.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uIntake.h"
#include "receiving/deliveries/ufrmEditDelivery.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace intake_form {

const QColor DeliveryColour(192, 220, 192);
const QColor RemainColour(255, 221, 204);

// A look-up box that runs a refill just before its list drops down.
class TIntakeDropDownCombo : public TJHComboBox
{
public:
    using TJHComboBox::TJHComboBox;
    // Runs before the list is shown; left empty, the box behaves like its base class.
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        // The refill has to come before the base call, because the list that drops down shows the
        // items the box holds at that moment.
        if (OnDropDown)
            OnDropDown();
        TJHComboBox::showPopup();
    }
};

// The light green of a delivery and the light orange of units still to come.
void PaintIntakeCell(TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell, bool deliveryToo)
{
    // The alternate-row background is drawn first so that the colours below can replace it.
    // Selected cells return early and keep the selection's look, and a cell without a column has
    // no field to test.
    TfrmBase::DrawAlternateRowCell(grid, row, cell);
    if (!cell.Column || cell.Selected)
        return;
    // The field is read only when the cell's own column bears its name, so a query without
    // DELIVERYID or REMAIN never gets asked for it. REMAIN is coloured by its sign: -3 turns
    // orange, while 0 and 3 keep the row's normal background.
    const QString field = cell.Column->FieldName();
    if (deliveryToo && field == QLatin1String("DELIVERYID") && !row.FieldByName("DELIVERYID").IsNull())
        cell.Background = DeliveryColour;
    else if (field == QLatin1String("REMAIN") && row.FieldByName("REMAIN").AsInteger() < 0)
        cell.Background = RemainColour;
}

// Each choice serves as both text and value. The filters for status, creation and sorting are
// later sent as list positions, so the order of the choices matters: moving an entry changes what
// a search means, not just how the box looks.
void FillChoices(TJHComboBox *box, const QStringList &choices, int selected)
{
    box->Clear();
    for (const QString &c : choices)
        box->AddItem(c, c);
    box->setCurrentIndex(selected);
}

// [all] and the distinct values the statement gives, keeping the current choice.
void RefillSources(TJHComboBox *box, TPgQuery &query, const QString &sql)
{
    // The text is remembered before Clear, since positions can shift between two refills. If the
    // chosen source was third and is now fifth, it is found again by its text.
    const QString current = box->currentText();
    box->Clear();
    box->AddItem(QStringLiteral("[all]"), QStringLiteral("[all]"));
    RunSQL(query, sql);
    for (; !query.Eof(); query.Next())
        box->AddItem(query.Fields(0).AsString(), query.Fields(0).AsString());
    // The work query is shared with the writing actions of the form, so its result is closed as
    // soon as the values are copied into the box.
    query.Close();
    // findText gives -1 when the former choice is no longer among the values; the box then falls
    // back to position 0, which is [all].
    const int at = box->findText(current);
    box->setCurrentIndex(at >= 0 ? at : 0);
}

QString Quoted(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// Reloads a header list and stays on the header it was on; its row-change handlers wait
// until it is done.
void ReloadKeepingRow(TPgQuery &list, const char *key, const QString &sql, const TSqlParams &params, bool &loading)
{
    // Zero stands for "no row to return to", used when the list is closed or empty, so keys are
    // expected to be non-zero.
    const int current = list.Active() && !list.IsEmpty() ? list.FieldByName(key).AsInteger() : 0;
    // The flag passed in must be the one the row-change handlers test. The rollback object
    // restores its former value on every way out, also when the statement throws; otherwise the
    // detail grids would stop following the header row.
    const QScopedValueRollback<bool> holding(loading, true);
    RunSQL(list, sql, params);
    // Both the reload and this Locate can move the row. With the handlers held, neither loads
    // details, so the caller loads them once afterwards for the row finally reached.
    if (current != 0)
        list.Locate(QLatin1String(key), current);
}

} // namespace intake_form

using namespace intake_form;

// Builds the whole screen in code. The order matters: widgets and queries come first, then the
// filter defaults, and the signal and row-change handlers last, when everything they touch exists.
// If the form did not open, the constructor leaves before creating any of it.
TfrmIntake::TfrmIntake(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmIntake"));
    setWindowTitle(QStringLiteral("Intake"));
    if (!Opened())
        return;
    // A replaceable step: the default shows the delivery dialog modally, and whoever sets another
    // function decides the result that mnuScheduleDeliveryPOClick acts on.
    OnShowEditDelivery = [](TfrmEditDelivery &dialog) { return dialog.ShowModal(); };
    TPgConnection *db = &dmMain->dbMain();
    // One query for source look-ups and for the writing actions. Write rolls back through this
    // same query, so work passed to Write has to use it too.
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pgcIntake"));
    auto *poPage = new QWidget(FPages);
    poPage->setObjectName(QStringLiteral("tsPOView"));
    auto *asnPage = new QWidget(FPages);
    asnPage->setObjectName(QStringLiteral("tsASNView"));
    FPages->addTab(poPage, QStringLiteral("PO view"));
    FPages->addTab(asnPage, QStringLiteral("ASN view"));
    (new QVBoxLayout(this))->addWidget(FPages);

    // Filter panels: every control a direct child, as the long-search question counts them.
    auto place = [](QWidget *panel, QGridLayout *grid, int &cell, const QString &caption, QWidget *control) {
        // Row 0 takes the caption and row 1 the control, both in column cell, which is passed by
        // reference and moves on by one per call. The label's parent is the panel itself, which
        // keeps it a direct child.
        grid->addWidget(new QLabel(caption, panel), 0, cell);
        grid->addWidget(control, 1, cell);
        ++cell;
    };
    auto combo = [](QWidget *panel, const char *name) {
        auto *box = new TJHComboBox(panel);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    auto edit = [](QWidget *panel, const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    FPOFilters = new QGroupBox(QStringLiteral("Filter"), poPage);
    FPOFilters->setObjectName(QStringLiteral("pnlPOFilter"));
    auto *poGrid = new QGridLayout(FPOFilters);
    int cell = 0;
    FPOStatus = combo(FPOFilters, "cmbPOStatus");
    FPOCreated = combo(FPOFilters, "cmbPOCreated");
    auto *poSource = new TIntakeDropDownCombo(FPOFilters);
    poSource->setObjectName(QStringLiteral("cmbPOSource"));
    // The sources are read each time the list is opened, so values that appeared since the last
    // search can be chosen without reopening the screen.
    poSource->OnDropDown = [this] { ShowErrorsOf([this] { RefillPOSources(); }); };
    FPOSource = poSource;
    FPONo = edit(FPOFilters, "edtPONo");
    FPOClient = combo(FPOFilters, "cmbPOClient");
    FPORef1 = edit(FPOFilters, "edtPORef1");
    FPORef2 = edit(FPOFilters, "edtPORef2");
    FPOASN = edit(FPOFilters, "edtPOASN");
    FPOSort = combo(FPOFilters, "cmbPOSort");
    FActiveOnly = new QCheckBox(QStringLiteral("Show only active deliveries"), FPOFilters);
    FActiveOnly->setObjectName(QStringLiteral("chkActiveDeliveries"));
    place(FPOFilters, poGrid, cell, QStringLiteral("Status"), FPOStatus);
    place(FPOFilters, poGrid, cell, QStringLiteral("Created"), FPOCreated);
    place(FPOFilters, poGrid, cell, QStringLiteral("Source"), FPOSource);
    place(FPOFilters, poGrid, cell, QStringLiteral("PO"), FPONo);
    place(FPOFilters, poGrid, cell, QStringLiteral("Client"), FPOClient);
    place(FPOFilters, poGrid, cell, QStringLiteral("Ref 1"), FPORef1);
    place(FPOFilters, poGrid, cell, QStringLiteral("Ref 2"), FPORef2);
    place(FPOFilters, poGrid, cell, QStringLiteral("ASN"), FPOASN);
    place(FPOFilters, poGrid, cell, QStringLiteral("Sort"), FPOSort);
    // Placed by hand in the third row across three columns, so it does not use up a column of the
    // counter.
    poGrid->addWidget(FActiveOnly, 2, 0, 1, 3);
    auto *showPO = new QPushButton(QStringLiteral("Show"), FPOFilters);
    showPO->setObjectName(QStringLiteral("btnShowPO"));
    // Nine filters have been placed in columns 0 to 8, so cell is now 9 and the button stands
    // right of the last one, level with the controls.
    poGrid->addWidget(showPO, 1, cell);

    // The columns are only what the user sees. The code also reads POID and STATUSID from this
    // query, so the header statement has to return them although no column shows them.
    const TDataGrid poHeaders = MakeDataGrid(
        poPage, db, "qryPOHeaders", "grdPOHeaders",
        {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
         {QStringLiteral("PONO"), QStringLiteral("PO"), 100},
         {QStringLiteral("POSOURCE"), QStringLiteral("Source"), 70},
         {QStringLiteral("PODESC"), QStringLiteral("Description"), 140},
         {QStringLiteral("POTYPE"), QStringLiteral("Type"), 60},
         {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 80},
         {QStringLiteral("REF2"), QStringLiteral("Reference 2"), 80},
         {QStringLiteral("REF3"), QStringLiteral("Reference 3"), 80},
         {QStringLiteral("SUPPLIER"), QStringLiteral("Supplier"), 120},
         {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 110},
         {QStringLiteral("DELIVERYDATE"), QStringLiteral("Delivery date"), 110},
         {QStringLiteral("CLOSEUSER"), QStringLiteral("Close User"), 100},
         {QStringLiteral("AUTOALLOCATE"), QStringLiteral("Auto Alloc"), 60, true},
         {QStringLiteral("ALLOWMIXEDITEMPALLET"), QStringLiteral("Mixed pallet"), 60, true},
         {QStringLiteral("ALLOWOVERRECEIVE"), QStringLiteral("Over receive"), 60, true},
         {QStringLiteral("COMBINEPALLET"), QStringLiteral("Combine pallet"), 60, true},
         {QStringLiteral("ORDERED"), QStringLiteral("Ordered"), 60},
         {QStringLiteral("RECEIVED"), QStringLiteral("Received"), 60},
         {QStringLiteral("STACKED"), QStringLiteral("Stacked"), 60},
         {QStringLiteral("STAGED"), QStringLiteral("Staged"), 60},
         {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60},
         {QStringLiteral("REJECTED"), QStringLiteral("Rejected"), 60},
         {QStringLiteral("DELIVERYID"), QStringLiteral("Delivery"), 60},
         {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 70}});
    FPOHeaders = poHeaders.Query;
    FPOHeadersGrid = poHeaders.Grid;
    // Only the auto-allocate toggle works on several selected rows, through SelectedPOIDs; the
    // other PO actions take the current row.
    FPOHeadersGrid->SetMultiSelect(true);
    FPOHeadersGrid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &row, TGridDrawCell &c) {
        PaintIntakeCell(g, row, c, true);
    };
    const TDataGrid poLines = MakeDataGrid(
        poPage, db, "qryPOLines", "grdPOLines",
        {{QStringLiteral("DELIVERYID"), QStringLiteral("Delivery"), 60},
         {QStringLiteral("ASNNO"), QStringLiteral("ASN"), 90},
         {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 60},
         {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 60},
         {QStringLiteral("ITEMATT3"), QStringLiteral("ItemAtt3"), 60},
         {QStringLiteral("ITEMATT4"), QStringLiteral("ItemAtt4"), 60},
         {QStringLiteral("ITEMATT5"), QStringLiteral("ItemAtt5"), 60},
         {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 60},
         {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 60},
         {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 60},
         {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
         {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
         {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
         {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 140},
         {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
         {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
         {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
         {QStringLiteral("INTAKELINENO"), QStringLiteral("Line"), 50},
         {QStringLiteral("INTAKELINEID"), QStringLiteral("Intake line"), 70},
         {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 80},
         {QStringLiteral("ORDERED"), QStringLiteral("Ordered"), 60},
         {QStringLiteral("RECEIVED"), QStringLiteral("Received"), 60},
         {QStringLiteral("STACKED"), QStringLiteral("Stacked"), 60},
         {QStringLiteral("STAGED"), QStringLiteral("Staged"), 60},
         {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60}});
    FPOLines = poLines.Query;
    FPOLinesGrid = poLines.Grid;
    // The lines have a DELIVERYID column as well, but false leaves it uncoloured, so green marks a
    // delivery on header rows only.
    FPOLinesGrid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &row, TGridDrawCell &c) {
        PaintIntakeCell(g, row, c, false);
    };
    auto *poSplit = new QSplitter(Qt::Vertical, poPage);
    poSplit->addWidget(FPOHeadersGrid);
    poSplit->addWidget(FPOLinesGrid);
    auto *poLayout = new QVBoxLayout(poPage);
    poLayout->addWidget(FPOFilters);
    poLayout->addWidget(poSplit, 1);

    // ASN view
    FASNFilters = new QGroupBox(QStringLiteral("Filter"), asnPage);
    FASNFilters->setObjectName(QStringLiteral("pnlASNFilter"));
    auto *asnGrid = new QGridLayout(FASNFilters);
    // The counter starts again for the second panel: its eight filters take columns 0 to 7 and its
    // Show button column 8.
    cell = 0;
    FASNStatus = combo(FASNFilters, "cmbASNStatus");
    FASNCreated = combo(FASNFilters, "cmbASNCreated");
    auto *asnSource = new TIntakeDropDownCombo(FASNFilters);
    asnSource->setObjectName(QStringLiteral("cmbASNSource"));
    asnSource->OnDropDown = [this] { ShowErrorsOf([this] { RefillASNSources(); }); };
    FASNSource = asnSource;
    FASNNo = edit(FASNFilters, "edtASNNo");
    FASNClient = combo(FASNFilters, "cmbASNClient");
    FASNCustomer = combo(FASNFilters, "cmbASNCustomer");
    FASNRef1 = edit(FASNFilters, "edtASNRef1");
    FASNRef2 = edit(FASNFilters, "edtASNRef2");
    place(FASNFilters, asnGrid, cell, QStringLiteral("Status"), FASNStatus);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Created"), FASNCreated);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Source"), FASNSource);
    place(FASNFilters, asnGrid, cell, QStringLiteral("ASN"), FASNNo);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Client"), FASNClient);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Customer"), FASNCustomer);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Ref 1"), FASNRef1);
    place(FASNFilters, asnGrid, cell, QStringLiteral("Ref 2"), FASNRef2);
    auto *showASN = new QPushButton(QStringLiteral("Show"), FASNFilters);
    showASN->setObjectName(QStringLiteral("btnShowASN"));
    asnGrid->addWidget(showASN, 1, cell);

    // As with the POs, ASNID and STATUSID are read from this query without being shown, so the ASN
    // header statement must keep returning them.
    const TDataGrid asnHeaders = MakeDataGrid(
        asnPage, db, "qryASNHeaders", "grdASNHeaders",
        {{QStringLiteral("ASNNO"), QStringLiteral("ASN"), 100},
         {QStringLiteral("ASNSOURCE"), QStringLiteral("Source"), 70},
         {QStringLiteral("DESCRIPTION"), QStringLiteral("Description"), 140},
         {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 80},
         {QStringLiteral("REF2"), QStringLiteral("Reference 2"), 80},
         {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 110},
         {QStringLiteral("HUCOUNT"), QStringLiteral("ASN HU Count"), 70},
         {QStringLiteral("ADVISED"), QStringLiteral("Advised"), 60},
         {QStringLiteral("RECEIVED"), QStringLiteral("Received"), 60},
         {QStringLiteral("STACKED"), QStringLiteral("Stacked"), 60},
         {QStringLiteral("STAGED"), QStringLiteral("Staged"), 60},
         {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60},
         {QStringLiteral("REJECTED"), QStringLiteral("Rejected"), 60},
         {QStringLiteral("DELIVERYID"), QStringLiteral("Del"), 60},
         {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 70}});
    FASNHeaders = asnHeaders.Query;
    FASNHeadersGrid = asnHeaders.Grid;
    FASNHeadersGrid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &row, TGridDrawCell &c) {
        PaintIntakeCell(g, row, c, true);
    };
    const TDataGrid asnHUs = MakeDataGrid(asnPage, db, "qryASNHUHeaders", "grdASNHUHeaders",
                                          {{QStringLiteral("ASNHUNO"), QStringLiteral("ASN HU"), 100},
                                           {QStringLiteral("HUWEIGHT"), QStringLiteral("Weight"), 60},
                                           {QStringLiteral("DIMENSIONCODE"), QStringLiteral("Dimension"), 70},
                                           {QStringLiteral("DIMLENGTH"), QStringLiteral("Length"), 60},
                                           {QStringLiteral("DIMHEIGHT"), QStringLiteral("Height"), 60},
                                           {QStringLiteral("DIMWIDTH"), QStringLiteral("Width"), 60},
                                           {QStringLiteral("DIMCUBE"), QStringLiteral("Cube"), 60},
                                           {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 110}});
    FASNHUs = asnHUs.Query;
    FASNHUsGrid = asnHUs.Grid;
    const TDataGrid asnLines = MakeDataGrid(asnPage, db, "qryASNLines", "grdASNLines",
                                            {{QStringLiteral("INTAKELINEID"), QStringLiteral("ID"), 60},
                                             {QStringLiteral("DELIVERYID"), QStringLiteral("Delivery"), 60},
                                             {QStringLiteral("PONO"), QStringLiteral("PO"), 90},
                                             {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 60},
                                             {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 60},
                                             {QStringLiteral("ITEMATT3"), QStringLiteral("ItemAtt3"), 60},
                                             {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
                                             {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                             {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 140},
                                             {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
                                             {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
                                             {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
                                             {QStringLiteral("ADVISED"), QStringLiteral("Advised"), 60},
                                             {QStringLiteral("RECEIVEDQTY"), QStringLiteral("Received"), 60},
                                             {QStringLiteral("STACKEDQTY"), QStringLiteral("Stacked"), 60},
                                             {QStringLiteral("STAGEDQTY"), QStringLiteral("Staged"), 60},
                                             {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60},
                                             {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 70}});
    FASNLines = asnLines.Query;
    FASNLinesGrid = asnLines.Grid;
    FASNLinesGrid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &row, TGridDrawCell &c) {
        PaintIntakeCell(g, row, c, false);
    };
    // The layout follows the way the data is loaded: headers on top, the handling units of the
    // current ASN at the lower left, and the lines of the current unit at the lower right.
    auto *asnBottom = new QSplitter(Qt::Horizontal, asnPage);
    asnBottom->addWidget(FASNHUsGrid);
    asnBottom->addWidget(FASNLinesGrid);
    auto *asnSplit = new QSplitter(Qt::Vertical, asnPage);
    asnSplit->addWidget(FASNHeadersGrid);
    asnSplit->addWidget(asnBottom);
    auto *asnLayout = new QVBoxLayout(asnPage);
    asnLayout->addWidget(FASNFilters);
    asnLayout->addWidget(asnSplit, 1);

    // Pop-up menus
    FPOPopup = MakeGridPopup(FPOHeadersGrid, "ppPOHeaders", this);
    // Creates a menu item and ties it to a method of the form. The handler pointer is captured by
    // value because the action fires long after this lambda's parameters are gone. Errors go
    // through ShowErrorsOf, so the click methods need no catch of their own for reading.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfrmIntake::*handler)()) {
        QAction *action = AddMenuItem(menu, name, caption);
        connect(action, &QAction::triggered, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
        return action;
    };
    item(FPOPopup, "mnuScheduleDeliveryPO", QStringLiteral("Schedule delivery"), &TfrmIntake::mnuScheduleDeliveryPOClick);
    QMenu *debug = FPOPopup->addMenu(QStringLiteral("Debug"));
    debug->setObjectName(QStringLiteral("mnuDebugMenu"));
    // The entry that opens the submenu is an action in its own right. Naming it lets MenuItem find
    // it like an ordinary item, while the submenu itself keeps a different name.
    debug->menuAction()->setObjectName(QStringLiteral("mnuDebug"));
    item(debug, "mnuCreateASN", QStringLiteral("Create ASN"), &TfrmIntake::mnuCreateASNClick);
    item(FPOPopup, "mnuExplodeBOMs", QStringLiteral("Explode PO BOMs"), &TfrmIntake::mnuExplodeBOMsClick);
    item(FPOPopup, "mnuClosePO", QStringLiteral("Close PO"), &TfrmIntake::mnuClosePOClick);
    item(FPOPopup, "mnuReOpenPO", QStringLiteral("Re-open PO"), &TfrmIntake::mnuReOpenPOClick);
    item(FPOPopup, "mnuToggleAutoAllocate", QStringLiteral("Toggle Auto Allocate"),
         &TfrmIntake::mnuToggleAutoAllocateClick);
    // What is enabled depends on the current row, so it is worked out anew at each opening instead
    // of at each row change.
    connect(FPOPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppPOHeadersPopup(); }); });
    FASNPopup = MakeGridPopup(FASNHeadersGrid, "ppASNHeaders", this);
    item(FASNPopup, "mnuCloseASN", QStringLiteral("Close ASN"), &TfrmIntake::mnuCloseASNClick);
    item(FASNPopup, "mnuReOpenASN", QStringLiteral("Re-open ASN"), &TfrmIntake::mnuReOpenASNClick);
    connect(FASNPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppASNHeadersPopup(); }); });

    // Defaults of the filters
    FillChoices(FPOStatus, TCIntake::StatusChoices(), 1);
    // Position 1 is the second entry, so status and creation start narrowed to that choice, while
    // the sort order starts at its first.
    FillChoices(FPOCreated, TCIntake::POCreatedChoices(), 1);
    // Holds [all] alone until the list is first opened; setting up the screen thus runs no source
    // statement.
    FillChoices(FPOSource, {QStringLiteral("[all]")}, 0);
    FillChoices(FPOSort, TCIntake::SortChoices(), 0);
    FillChoices(FASNStatus, TCIntake::StatusChoices(), 1);
    FillChoices(FASNCreated, TCIntake::ASNCreatedChoices(), 1);
    FillChoices(FASNSource, {QStringLiteral("[all]")}, 0);
    FillChoices(FASNCustomer, {QStringLiteral("[all]")}, 0);
    FPages->setCurrentWidget(poPage);

    connect(showPO, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowPOHeadersClick(); }); });
    connect(showASN, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowASNHeadersClick(); }); });
    ClickOnEnter(FPOFilters, showPO);
    ClickOnEnter(FASNFilters, showASN);
    // The customers on offer depend on the client. Clearing a combo box also reports a change, to
    // index -1; the test skips it, as there is no client text to look up then.
    connect(FASNClient, &QComboBox::currentIndexChanged, this, [this] {
        ShowErrorsOf([this] {
            if (FASNClient->currentIndex() >= 0)
                gCore->FillCustomersOfClient(FASNCustomer, FASNClient->currentText(), true);
        });
    });
    // The handlers chain the grids: a PO loads its lines, an ASN loads its handling units, and a
    // unit loads its lines. Each does nothing while FLoading is set, since the reloading method
    // then calls the next step itself.
    FPOHeaders->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowPOLines(); });
    };
    FASNHeaders->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowASNHUHeaders(); });
    };
    FASNHUs->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowASNLines(); });
    };
}

// The handlers capture this, and the queries belong to objects that Qt deletes only after this
// destructor's body. Clearing the handlers keeps a late row change from calling into a form
// already taken apart. FPOHeaders is tested because the constructor may have left early; the other
// two are created in the same run.
TfrmIntake::~TfrmIntake()
{
    if (FPOHeaders) {
        FPOHeaders->AfterScroll = nullptr;
        FASNHeaders->AfterScroll = nullptr;
        FASNHUs->AfterScroll = nullptr;
    }
}

// Fills both client boxes and puts them on their first entry, which the searches treat as "no
// particular client". A change of the ASN client's index runs the handler from the constructor,
// which refills the customer box.
void TfrmIntake::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillUserClients(FPOClient, true);
        FPOClient->setCurrentIndex(0);
        gCore->FillUserClients(FASNClient, true);
        FASNClient->setCurrentIndex(0);
    });
    SetFormLoading(false);
}

// Finds a menu action by object name, with the PO menu searched first and the first match winning,
// so names must be unique across both menus. findChildren goes down all levels, and the second
// loop covers actions listed in a submenu of the PO menu. An unknown name gives null.
QAction *TfrmIntake::MenuItem(const char *name) const
{
    for (QMenu *menu : {FPOPopup, FASNPopup})
        for (QAction *action : menu->findChildren<QAction *>())
            if (action->objectName() == QLatin1String(name))
                return action;
    for (QMenu *sub : FPOPopup->findChildren<QMenu *>())
        for (QAction *action : sub->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
    return nullptr;
}

// The guard before a header field is read: the query must be open and hold at least one row.
// Before the first search it is neither.
bool TfrmIntake::HasPO() const
{
    return FPOHeaders->Active() && !FPOHeaders->IsEmpty();
}

bool TfrmIntake::HasASN() const
{
    return FASNHeaders->Active() && !FASNHeaders->IsEmpty();
}

// Gives 0 without a current PO. Callers can then compare the result directly, since 0 matches none
// of the status numbers the menu tests.
int TfrmIntake::CurrentPOInt(const char *field) const
{
    return HasPO() ? FPOHeaders->FieldByName(field).AsInteger() : 0;
}

int TfrmIntake::CurrentASNInt(const char *field) const
{
    return HasASN() ? FASNHeaders->FieldByName(field).AsInteger() : 0;
}

// The selected rows' POIDs, or the current row's when nothing is selected. Two selected rows give
// two IDs, no selection gives one, and an empty list gives none, which the caller takes as nothing
// to do.
QList<int> TfrmIntake::SelectedPOIDs() const
{
    QList<int> ids;
    if (!HasPO())
        return ids;
    for (int recNo : FPOHeadersGrid->SelectedRecNos())
        FPOHeadersGrid->VisitRecord(recNo, [&](TPgQuery &row) { ids << row.FieldByName("POID").AsInteger(); });
    if (ids.isEmpty())
        ids << FPOHeaders->FieldByName("POID").AsInteger();
    return ids;
}

// Runs one writing action and tells whether it went through, so callers refresh or report only on
// true. The work must write through FWork, because that is the query rolled back here.
bool TfrmIntake::Write(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        // The rollback comes before the message, so the failed transaction is not kept waiting
        // until the user has answered.
        RollbackQuietly(*FWork);
        ShowError(ExceptionText(e));
        return false;
    }
    return true;
}

void TfrmIntake::RefillPOSources()
{
    RefillSources(FPOSource, *FWork, TCIntake::POSourcesSQL());
}

void TfrmIntake::RefillASNSources()
{
    RefillSources(FASNSource, *FWork, TCIntake::ASNSourcesSQL());
}

// The question about a long search is asked here and not in ShowPOHeaders, so the reload that
// follows an action does not ask it again.
void TfrmIntake::ShowPOHeadersClick()
{
    if (!gCore->ConfirmLongSearch(FPOFilters, 3))
        return;
    ShowPOHeaders();
}

// Gathers the filter boxes into a TIntakePOFilter and reloads the headers. Status, creation and
// sorting travel as list positions, the source as its text, so the choices and the statement
// builder in TCIntake have to agree on both.
void TfrmIntake::ShowPOHeaders()
{
    TIntakePOFilter filter;
    filter.Status = FPOStatus->currentIndex();
    filter.Created = FPOCreated->currentIndex();
    filter.Source = FPOSource->currentText();
    filter.PONo = FPONo->text();
    filter.Ref1 = FPORef1->text();
    filter.Ref2 = FPORef2->text();
    filter.ASNNo = FPOASN->text();
    // Position 0, or -1 for an empty box, becomes client 0, meaning no client was picked. The
    // user's client list is handed to the builder in either case.
    filter.ClientID = FPOClient->currentIndex() > 0 ? FPOClient->ActualInt() : 0;
    filter.ActiveDeliveriesOnly = FActiveOnly->isChecked();
    filter.Sort = FPOSort->currentIndex();
    TSqlParams params;
    // The builder receives params along with the filter, and the two results belong together:
    // statement and parameters must come from the same call.
    const QString sql = TCIntake::POHeadersSQL(filter, gCore->ClientIDList(), QDate::currentDate(), params);
    ReloadKeepingRow(*FPOHeaders, "POID", sql, params, FLoading);
    // Loaded explicitly because the row-change handler was held during the reload.
    ShowPOLines();
}

// Without a current PO the lines are closed, so those of an earlier search do not stay on show
// under an empty header list.
void TfrmIntake::ShowPOLines()
{
    if (!HasPO()) {
        FPOLines->Close();
        return;
    }
    RunSQL(*FPOLines, TCIntake::POLinesSQL(), {{QStringLiteral("POID"), CurrentPOInt("POID")}});
}

void TfrmIntake::ShowASNHeadersClick()
{
    ShowASNHeaders();
}

// Unlike on the PO side, the long-search question is part of this method, so the reload after
// closing or re-opening an ASN passes through it too. Declining leaves the present list as it is.
void TfrmIntake::ShowASNHeaders()
{
    if (!gCore->ConfirmLongSearch(FASNFilters, 2))
        return;
    TIntakeASNFilter filter;
    filter.Status = FASNStatus->currentIndex();
    filter.Created = FASNCreated->currentIndex();
    filter.Source = FASNSource->currentText();
    filter.ASNNo = FASNNo->text();
    filter.Ref1 = FASNRef1->text();
    filter.Ref2 = FASNRef2->text();
    filter.ClientID = FASNClient->currentIndex() > 0 ? FASNClient->ActualInt() : 0;
    TSqlParams params;
    const QString sql = TCIntake::ASNHeadersSQL(filter, gCore->ClientIDList(), QDate::currentDate(), params);
    ReloadKeepingRow(*FASNHeaders, "ASNID", sql, params, FLoading);
    ShowASNHUHeaders();
}

// Second step of the ASN chain, reached from a header row change or after a reload. With no ASN
// both lower grids are closed, because the lines depend on the units and the units on the ASN.
void TfrmIntake::ShowASNHUHeaders()
{
    if (!HasASN()) {
        FASNHUs->Close();
        FASNLines->Close();
        return;
    }
    {
        // Opening the units can move their row, which would load the lines through the handler and
        // then again below. The inner block limits the hold to this one statement and gives
        // FLoading back its former value before the lines are read.
        const QScopedValueRollback<bool> loading(FLoading, true);
        RunSQL(*FASNHUs, TCIntake::ASNHUHeadersSQL(), {{QStringLiteral("ASNID"), CurrentASNInt("ASNID")}});
    }
    ShowASNLines();
}

// Lines need two keys, the ASN and the handling unit. An ASN without units therefore shows no
// lines at all.
void TfrmIntake::ShowASNLines()
{
    if (!HasASN() || !FASNHUs->Active() || FASNHUs->IsEmpty()) {
        FASNLines->Close();
        return;
    }
    RunSQL(*FASNLines, TCIntake::ASNLinesSQL(),
           {{QStringLiteral("ASNID"), CurrentASNInt("ASNID")},
            {QStringLiteral("ASNHUID"), FASNHUs->FieldByName("ASNHUID").AsInteger()}});
}

void TfrmIntake::ppPOHeadersPopup()
{
    // Counts the rows in the list, not the selected ones: with one PO listed Create ASN can be
    // used, with two it is greyed out. The status and the delivery, by contrast, are those of the
    // current row.
    const int count = HasPO() ? FPOHeaders->RecordCount() : 0;
    const int status = CurrentPOInt("STATUSID");
    const bool inDelivery = HasPO() && !FPOHeaders->FieldByName("DELIVERYID").IsNull();
    // Items are greyed rather than hidden. Status 1020 allows exploding and closing, 1021
    // re-opening; closing also needs a PO without a delivery, and exploding and re-opening need
    // the user's right to that action.
    auto set = [this](const char *name, bool enabled) {
        if (QAction *action = MenuItem(name)) {
            action->setVisible(true);
            action->setEnabled(enabled);
        }
    };
    set("mnuScheduleDeliveryPO", count > 0);
    set("mnuDebug", true);
    set("mnuCreateASN", count == 1);
    set("mnuExplodeBOMs", count > 0 && status == 1020 && gCore->HasAction(QStringLiteral("ExplodeBOMPO")));
    set("mnuClosePO", count > 0 && status == 1020 && !inDelivery);
    set("mnuReOpenPO", count > 0 && status == 1021 && gCore->HasAction(QStringLiteral("Re-openPO")));
    set("mnuToggleAutoAllocate", count > 0);
}

// Same pattern for ASNs with their own numbers: 1022 can be closed unless it is in a delivery,
// 1023 can be re-opened by a user with the right. The names looked up must match those given in
// the constructor, as the result of MenuItem is used directly.
void TfrmIntake::ppASNHeadersPopup()
{
    const int status = CurrentASNInt("STATUSID");
    const bool inDelivery = HasASN() && !FASNHeaders->FieldByName("DELIVERYID").IsNull();
    MenuItem("mnuCloseASN")->setEnabled(HasASN() && status == 1022 && !inDelivery);
    MenuItem("mnuReOpenASN")->setEnabled(HasASN() && status == 1023 && gCore->HasAction(QStringLiteral("Re-openASN")));
}

// Schedules the current PO. TCIntake is first asked for a reason to refuse; an empty text means
// the PO may go on, and otherwise the reason is shown and no dialog is created.
void TfrmIntake::mnuScheduleDeliveryPOClick()
{
    if (!HasPO())
        return;
    const int poID = CurrentPOInt("POID");
    TCIntake service(*gCore, *FWork);
    const QString refusal = service.ScheduleRefusal(poID);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    const TScheduleRequest request = service.ScheduleRequest(poID);
    TfrmEditDelivery dialog(this);
    if (!dialog.Opened())
        return;
    // The dialog has to know its mode, the PO and the defaults before it is shown, so they are all
    // set ahead of the call to OnShowEditDelivery.
    dialog.Mode = QStringLiteral("CREATE");
    dialog.CustomerID = request.CustomerID;
    dialog.POList = {request.PO};
    dialog.BlanketPO = request.BlanketPO;
    dialog.BlindReceive = request.BlindReceive;
    dialog.DefaultMixedItemPallet = request.MixedItemPallet;
    dialog.DefaultOverReceive = request.OverReceive;
    dialog.DefaultCombinePallet = request.CombinePallet;
    // An empty function counts as not confirmed. Only mrOk reloads the headers, because a new
    // delivery can change the delivery shown in them; after a cancel the list stays untouched.
    if (OnShowEditDelivery && OnShowEditDelivery(dialog) == mrOk)
        ShowPOHeaders();
}

// Shared by closing and re-opening, which differ only in the verb and the TCIntake method passed
// in. For verb "close" and PO A100 the question reads: Are you sure you want to close PO "A100"?
void TfrmIntake::ChangePOStatus(const QString &verb, void (TCIntake::*change)(int))
{
    if (!HasPO())
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to ") + verb + QStringLiteral(" PO ")
                 + Quoted(FPOHeaders->FieldByName("PONO").AsString()) + QStringLiteral("?")))
        return;
    const int poID = CurrentPOInt("POID");
    // The parentheses around the member-pointer expression are required, since a call binds
    // tighter than .* does. The service is a temporary on FWork, the query that Write rolls back
    // if the change throws.
    if (Write([&] { (TCIntake(*gCore, *FWork).*change)(poID); }))
        ShowPOHeaders();
}

// The ASN counterpart of ChangePOStatus, with the same order: check for a row, ask, write, and
// reload only if the write succeeded.
void TfrmIntake::ChangeASNStatus(const QString &verb, void (TCIntake::*change)(int))
{
    if (!HasASN())
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to ") + verb + QStringLiteral(" ASN ")
                 + Quoted(FASNHeaders->FieldByName("ASNNO").AsString()) + QStringLiteral("?")))
        return;
    const int asnID = CurrentASNInt("ASNID");
    if (Write([&] { (TCIntake(*gCore, *FWork).*change)(asnID); }))
        ShowASNHeaders();
}

void TfrmIntake::mnuClosePOClick() { ChangePOStatus(QStringLiteral("close"), &TCIntake::ClosePO); }
void TfrmIntake::mnuReOpenPOClick() { ChangePOStatus(QStringLiteral("re-open"), &TCIntake::ReOpenPO); }
void TfrmIntake::mnuCloseASNClick() { ChangeASNStatus(QStringLiteral("close"), &TCIntake::CloseASN); }
void TfrmIntake::mnuReOpenASNClick() { ChangeASNStatus(QStringLiteral("re-open"), &TCIntake::ReOpenASN); }

void TfrmIntake::mnuExplodeBOMsClick()
{
    if (!HasPO())
        return;
    const int poID = CurrentPOInt("POID");
    // Filled in by the lambda through its reference capture, and read only after Write has
    // returned true.
    int exploded = 0;
    if (!Write([&] { exploded = TCIntake(*gCore, *FWork).ExplodeBOMs(poID); }))
        return;
    // Exploding changes the PO's lines, so only the lower grid is read again. A count of 0 ends
    // without a message, while 3 reports 3 items.
    ShowPOLines();
    if (exploded > 0)
        ShowInformation(QString::number(exploded) + QStringLiteral(" PO BOM items successfully exploded."));
}

// Passes all the chosen POs to one call inside one Write, so a failure partway rolls the work back
// as a whole instead of PO by PO.
void TfrmIntake::mnuToggleAutoAllocateClick()
{
    const QList<int> ids = SelectedPOIDs();
    if (ids.isEmpty())
        return;
    if (Write([&] { TCIntake(*gCore, *FWork).ToggleAutoAllocate(ids); }))
        ShowPOHeaders();
}

// Writes a sample ASN file from the PO shown, taking the line data from the lines grid's query. A
// PO without lines still goes on, with an empty list.
void TfrmIntake::mnuCreateASNClick()
{
    if (!HasPO())
        return;
    const QString poNo = FPOHeaders->FieldByName("PONO").AsString();
    QList<TSampleASNLine> lines;
    if (FPOLines->Active() && !FPOLines->IsEmpty()) {
        for (; !FPOLines->Eof(); FPOLines->Next()) {
            TSampleASNLine line;
            line.StyleNo = FPOLines->FieldByName("STYLENO").AsString();
            line.ItemAtt2 = FPOLines->FieldByName("ITEMATT2").AsString();
            line.SKUNo = FPOLines->FieldByName("SKUNO").AsString();
            line.OrderedQty = FPOLines->FieldByName("ORDERED").AsInteger();
            lines << line;
        }
        // The loop leaves the query past its end; Last puts it back on a real row for the grid.
        FPOLines->Last();
    }
    // Seeded from the clock in milliseconds, cut to its low 32 bits, so runs at different moments
    // normally give different values.
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    // The name is fetched once, so that the message at the end names the very file that was
    // written.
    const QString fileName = TCIntake::SampleASNFile();
    // This step has its own catch instead of using Write, because it produces a file and leaves no
    // database change to roll back.
    try {
        TCIntake::WriteSampleASN(fileName, TCIntake::SampleASNRecords(poNo, lines, random));
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowInformation(QStringLiteral("Sample ASN file written: ") + fileName);
}
