/*
 * Drives two screens over the statements built by TCSalesOrdersEnquiry: a list of sales orders
 * with the product lines of the current one, and a dialog that picks one open sales order. On the
 * list, Filter gathers the controls into one value, Search runs it, and ShowLines follows the
 * current record. Closing and re-opening go through TCSplitOrders and end in a new Search, so the
 * grid shows what the database holds. The picker leaves its choice in two public members before it
 * closes with mrOk.
 */
#include "orders/sales/ufrmSalesOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/stock/uStockStatuses.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/enquiry/uOrderGrids.h"
#include "orders/sales/uSplitOrders.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace salesordersscreen_detail {

// Field names with their captions, shared by the list and the lines so that both grids show the
// same stages in the same order.
const TOrderGridColumns kStageCaptions{
    {"QTYNW", "New"},        {"QTYAL", "Allocated"},    {"QTYPR", "Pick Ready"}, {"QTYPI", "Picking"},
    {"QTYPA", "Packing"},    {"QTYPD", "Packed"},       {"QTYCK", "Checked"},    {"QTYDP", "Despatched"},
    {"QTYCG", "Consolidating"}, {"QTYCD", "Consolidated"}, {"QTYSL", "Sealed"},  {"QTYCN", "Confirmed"},
    {"QTYSD", "Shipped"},    {"QTYCA", "Cancelled"},    {"QTYCM", "Completed"}};

} // namespace salesordersscreen_detail

namespace sosd = salesordersscreen_detail;

TfrmSalesOrders::TfrmSalesOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSalesOrders"));
    setWindowTitle(QStringLiteral("Sales Orders"));
    // A form that did not open gets no controls and its pointers stay null. The methods below use
    // them without a check, so they rely on a form that opened.
    if (!Opened())
        return;
    FFilters = new QGroupBox(this);
    FFilters->setObjectName(QStringLiteral("pnlFilters"));
    auto *grid = new QGridLayout(FFilters);
    FSalesOrderNo = new QLineEdit(FFilters);
    FSalesOrderNo->setObjectName(QStringLiteral("edtSalesOrderNo"));
    MakeUpperCaseEdit(FSalesOrderNo);
    FClients = new TJHComboBox(FFilters);
    FClients->setObjectName(QStringLiteral("cmbClients"));
    FQuickDate = new TJHComboBox(FFilters);
    FQuickDate->setObjectName(QStringLiteral("cmbQuickDate"));
    TCreatedRange::Fill(FQuickDate);
    FOpen = new QCheckBox(QStringLiteral("OPEN"), FFilters);
    FOpen->setObjectName(QStringLiteral("chkOpen"));
    // With only OPEN ticked, Filter starts out with Open true and Closed false.
    FOpen->setChecked(true);
    FClosed = new QCheckBox(QStringLiteral("CLOSED"), FFilters);
    FClosed->setObjectName(QStringLiteral("chkClosed"));
    auto *show = new QPushButton(QStringLiteral("&Show"), FFilters);
    show->setObjectName(QStringLiteral("btnShow"));
    show->setDefault(true);
    // Caption i stands in row 0 above the control in row 1 of the same column: 0 number, 1 client,
    // 2 date, 3 the two check boxes. A new filter needs its place in both.
    const QStringList captions{"Sales Order", "Client", "Created", "Status"};
    for (int i = 0; i < captions.size(); ++i)
        grid->addWidget(new QLabel(captions.at(i), FFilters), 0, i);
    grid->addWidget(FSalesOrderNo, 1, 0);
    grid->addWidget(FClients, 1, 1);
    grid->addWidget(FQuickDate, 1, 2);
    auto *statuses = new QHBoxLayout;
    statuses->addWidget(FOpen);
    statuses->addWidget(FClosed);
    grid->addLayout(statuses, 1, 3);
    grid->addWidget(show, 1, 4);

    // No columns are passed here. The three calls below add them, which lets the shared stage
    // columns sit between the order's own figures and its destination.
    FHeaders = MakeDataGrid(this, &dmMain->dbMain(), "dtSalesOrderHeaders", "grdSalesOrderHeaders", {});
    AddOrderGridColumns(FHeaders.Grid, {{"SALESORDERID", "ID"}, {"SALESORDERNO", "Sales Order"}, {"CLIENTNAME", "Client"},
                                     {"CREATEDATE", "Created"}, {"QTYORDERED", "Ordered"}});
    AddOrderGridColumns(FHeaders.Grid, sosd::kStageCaptions);
    AddOrderGridColumns(FHeaders.Grid,
                     {{"DESTNO", "Dest No"}, {"CREATEUSER", "Created by"}, {"DESTNAME1", "Dest name"},
                      {"DESTNAME2", "Dest name 2"}, {"DESTADDRESS1", "Address 1"}, {"DESTADDRESS2", "Address 2"},
                      {"DESTCITY", "City"}, {"DESTPOSTALCODE", "Postal Code"}, {"DESTCOUNTRYCODE", "Country"},
                      {"DESTCONTACT", "Contact"}, {"DESTTELEPHONE", "Tel"}, {"STATUSDESC", "Status"}});
    FLines = MakeDataGrid(this, &dmMain->dbMain(), "dtOrderLines", "grdOrderLines", {});
    AddOrderGridColumns(FLines.Grid, {{"STYLENO", "Style"}, {"STYLEDESC", "Style description"}, {"COLOURDESC", "Colour"},
                                   {"SIZEDESC", "Size"}, {"SKUNO", "SKU"}, {"CUSTOMERDESC", "Customer"},
                                   {"?ITEMATT1ENABLED", "x"}, {"ITEMATT1", "ItemAtt1"}, {"?ITEMATT2ENABLED", "x"},
                                   {"ITEMATT2", "ItemAtt2"}, {"ITEMATTVALUE1", "ItemAttValue1"},
                                   {"ITEMATTVALUE2", "ItemAttValue2"}, {"ITEMATTVALUE3", "ItemAttValue3"},
                                   {"QTYORDERED", "Ordered"}});
    AddOrderGridColumns(FLines.Grid, sosd::kStageCaptions);
    // "Ordered" in blue on the list, navy on the lines; a closed sales order's number light red.
    FHeaders.Grid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        // The common row drawing comes first because the lines after it override its colours for
        // single cells.
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        // A cell without a column gets an empty name, matches neither test below and keeps the
        // common drawing.
        const QString field = cell.Column ? cell.Column->FieldName() : QString();
        if (field == QLatin1String("QTYORDERED"))
            cell.Foreground = Qt::blue;
        // The status is read from the row being drawn. STATUSID is not a column of the grid, but
        // the statement must return it, for this test and for UpdatePopup.
        if (field == QLatin1String("SALESORDERNO") && dataSet.FieldByName("STATUSID").AsInteger() == kSalesOrderClosed) {
            cell.Background = QColor(255, 127, 127);
            cell.Foreground = Qt::black;
        }
    };
    FLines.Grid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        if (cell.Column && cell.Column->FieldName() == QLatin1String("QTYORDERED"))
            cell.Foreground = QColor(0, 0, 128);
    };
    // Status changes get a query of their own, so that writing does not disturb the rows held by
    // the two grid queries.
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    QMenu *popup = MakeGridPopup(FHeaders.Grid, "ppSalesOrders", this);
    FClose = AddMenuItem(popup, "mnuCloseSalesOrder", QStringLiteral("Close sales order"));
    FReopen = AddMenuItem(popup, "mnuReopenSalesOrder", QStringLiteral("Re-open sales order"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FFilters);
    // The stretch factors 2 and 1 give the list about two thirds of the spare height and the lines
    // one third.
    layout->addWidget(FHeaders.Grid, 2);
    layout->addWidget(MakeGroupBox(this, "grpOrderDetail", QStringLiteral("Order detail"), FLines.Grid), 1);

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FQuickDate, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbQuickDateChange(); }); });
    // A click on a title runs the statement again, because the sorting is part of the SQL: Filter
    // and ShowLines both read SortFields from their grid.
    connect(FHeaders.Grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { Search(); }); });
    connect(FLines.Grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLines(); }); });
    // The lines follow the list both when another record becomes current and when the data itself
    // changes.
    connect(FHeaders.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowLines(); }); });
    connect(FHeaders.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowLines(); }); });
    // The menu items are set just before the menu appears, so they match the record that is
    // current at that moment.
    connect(popup, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    connect(FClose, &QAction::triggered, this, [this] { ShowErrorsOf([this] { SetStatusClick(TCSplitOrders::kClosed); }); });
    connect(FReopen, &QAction::triggered, this, [this] { ShowErrorsOf([this] { SetStatusClick(TCSplitOrders::kOpen); }); });
}

TfrmSalesOrders::~TfrmSalesOrders() = default;

// Fills the client list and sets the date range, but runs no search: the list stays empty until
// the user asks for it.
void TfrmSalesOrders::FormShow()
{
    TfrmBase::FormShow();
    gCore->FillUserClients(FClients, true);
    FQuickDate->setCurrentIndex(0);
    // Called directly so that FCreated is filled whether or not setting the index signals a
    // change.
    cmbQuickDateChange();
    UpdatePopup();
}

// Turns the chosen quick date into the From and To that Filter hands on. The range is worked out
// at this point and not again when a search runs.
void TfrmSalesOrders::cmbQuickDateChange()
{
    FCreated.Apply(FQuickDate);
}

// Reads the controls afresh on each call and changes nothing, so a search uses what is on screen
// at that moment.
TSalesOrdersFilter TfrmSalesOrders::Filter() const
{
    TSalesOrdersFilter f;
    f.SalesOrderNo = FSalesOrderNo->text();
    // ClientID 0 stands for no single client: nothing selected, or the "[all]" entry. That text
    // must match the entry in the client list, or "[all]" would be looked up like a client.
    f.ClientID = FClients->currentIndex() < 0 || FClients->currentText() == QLatin1String("[all]")
                     ? 0
                     : gCore->GetSelectedClientID(FClients);
    // Keeps the numeric entries of the user's comma-separated client ids and drops the rest: "3,
    // 7,,x" gives 3 and 7, as the empty part is skipped, the blank trimmed and "x" fails to
    // convert. The list is filled even when one client is chosen above.
    for (const QString &id : gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts))
        if (bool ok = false; id.trimmed().toInt(&ok), ok)
            f.UserClientIDs.append(id.trimmed().toInt());
    f.From = FCreated.From;
    f.To = FCreated.To;
    f.Open = FOpen->isChecked();
    f.Closed = FClosed->isChecked();
    f.Sort = FHeaders.Grid->SortFields();
    return f;
}

// Asks before a long search. If the user declines, the rows already shown stay. Sorting and status
// changes call Search directly and so do not ask.
void TfrmSalesOrders::btnShowClick()
{
    if (gCore->ConfirmLongSearch(FFilters, 2))
        Search();
}

void TfrmSalesOrders::Search()
{
    dmMain->UpdateActivity(QStringLiteral("Sales Order enquiry"));
    // The statement is built before the query is closed, so an exception while building it leaves
    // the old list in place.
    const TSalesOrdersStatement s = TCSalesOrdersEnquiry::SalesOrders(Filter());
    // The position has to be saved while the old rows are still open and can be restored only once
    // the new ones are loaded, so these four steps must keep their order.
    SaveRecordPosition(*FHeaders.Query, 1);
    FHeaders.Query->Close();
    RunSQL(*FHeaders.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FHeaders.Query, 1);
    ShowLines();
    UpdatePopup();
}

// Loads the product lines of the current sales order. Both record signals, a sort on the lines and
// Search end up here.
void TfrmSalesOrders::ShowLines()
{
    // Without a current sales order the lines are closed too, so those of an earlier one do not
    // stay on screen.
    if (!FHeaders.Query->Active() || FHeaders.Query->IsEmpty()) {
        FLines.Query->Close();
        return;
    }
    const TSalesOrdersStatement s = TCSalesOrdersEnquiry::Lines(
        FHeaders.Query->FieldByName("SALESORDERID").AsInteger(), FLines.Grid->SortFields());
    RefreshQuery(*FLines.Query, s.SQL, s.Params, 2);
}

// Allows only the step that leads away from the current status: an open sales order can be closed
// and a closed one re-opened. Any other status disables both.
void TfrmSalesOrders::UpdatePopup()
{
    const int status = FHeaders.Query->Active() && !FHeaders.Query->IsEmpty()
                           ? FHeaders.Query->FieldByName("STATUSID").AsInteger()
                           : 0;
    FClose->setEnabled(status == TCSplitOrders::kOpen);
    FReopen->setEnabled(status == TCSplitOrders::kClosed);
}

void TfrmSalesOrders::SetStatusClick(int statusID)
{
    // The items are set again from the current record and then serve as the check, so a call that
    // did not come through the menu is tested too. For kClosed to pass, the record must now be
    // kOpen.
    UpdatePopup();
    if (!(statusID == TCSplitOrders::kClosed ? FClose : FReopen)->isEnabled())
        return;
    if (!Confirm(statusID == TCSplitOrders::kClosed
                     ? QStringLiteral("Are you sure you want to close this sales order?")
                     : QStringLiteral("Are you sure you want to re-open this sales order?")))
        return;
    TCSplitOrders(*gCore, *FWrite)
        .SetSalesOrderStatus(FHeaders.Query->FieldByName("SALESORDERID").AsInteger(), statusID);
    // Reads the list again after the change. If setting the status throws, this line is not
    // reached and the old rows stay.
    Search();
}

// --- picker ----------------------------------------------------------------------------------

TfrmSelectSalesOrder::TfrmSelectSalesOrder(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSelectSalesOrder"));
    setWindowTitle(QStringLiteral("Select Sales Order"));
    if (!Opened())
        return;
    auto *grid = new QGridLayout;
    // Puts a caption in row 0 and its edit in row 1 of the given column. It holds local variables
    // by reference, so it may be used only inside this constructor.
    auto edit = [&](const char *name, const QString &caption, int column) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(caption, this), 0, column);
        grid->addWidget(e, 1, column);
        return e;
    };
    FSalesOrder = edit("edtSalesOrder", QStringLiteral("Sales Order"), 0);
    FOrderNo = edit("edtOrderNo", QStringLiteral("Order number"), 1);
    FDestNo = edit("edtDestNo", QStringLiteral("Dest number"), 2);
    FDestName1 = edit("edtDestName1", QStringLiteral("Dest Name 1"), 3);
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    grid->addWidget(show, 1, 4);
    FList = MakeDataGrid(this, &dmMain->dbMain(), "qrySalesOrders", "grdSalesOrders",
                         {{"SALESORDERNO", "Sales Order"}, {"DESTNO", "Destination no"},
                          {"DESTNAME1", "Destination name 1"}, {"ORDERS", "Orders"}, {"CREATEDATE", "Created"}});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(FList.Grid, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnSelect", QStringLiteral("Select"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    // The buttons come back in the order of the list above: index 0 is Select, index 1 is Cancel.
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FList.Grid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
}

// Searches at once, so the dialog opens with a filled list. The filters are still blank the first
// time.
void TfrmSelectSalesOrder::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { btnShowClick(); });
}

void TfrmSelectSalesOrder::btnShowClick()
{
    const TSalesOrdersStatement s = TCSalesOrdersEnquiry::OpenSalesOrders(FSalesOrder->text(), FOrderNo->text(),
                                                                          FDestNo->text(), FDestName1->text());
    FList.Query->Close();
    RunSQL(*FList.Query, s.SQL, s.Params);
}

void TfrmSelectSalesOrder::btnSelectClick()
{
    // Without a row the dialog stays open, so mrOk always comes with a picked record.
    if (!FList.Query->Active() || FList.Query->IsEmpty())
        return;
    // Both results are stored before closing, because the caller reads them as soon as ShowModal
    // returns mrOk.
    SelectedSalesOrderID = FList.Query->FieldByName("SALESORDERID").AsInteger();
    SelectedSalesOrderNo = FList.Query->FieldByName("SALESORDERNO").AsString().trimmed();
    CloseWith(mrOk);
}
