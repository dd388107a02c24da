/*
 * Lets the user load an open sales order, choose one of its orders, type units to move per line
 * and send them to another order or to a new destination. Data runs one way: btnLoadClick sets the
 * sales order, ShowOrders lists its orders, and ShowOrderLines rebuilds the line table for the
 * current one. The table text is then the only store of the typed quantities: MoveChanged and
 * btnMoveClick both read it through MoveCell. FRead is shared by the reading methods, so each must
 * finish with it before another starts, while a move uses its own query.
 */
#include "orders/sales/ufrmSplitOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/sales/ufrmSalesOrders.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace splitordersscreen_detail {

// Background of a Move cell whose quantity can be moved; MoveChanged turns the others red.
const QColor kMoveColour(219, 255, 219);

// The existing-order list is read again each time it drops down.
class TRefilledCombo : public TJHComboBox
{
public:
    using TJHComboBox::TJHComboBox;
    // Runs ahead of the base class's showPopup, so the list is refilled before it is drawn. It may
    // be left empty.
    std::function<void()> BeforePopup;

protected:
    void showPopup() override
    {
        if (BeforePopup)
            ShowErrorsOf(BeforePopup);
        TJHComboBox::showPopup();
    }
};

// Object names of the address boxes. The captions in the constructor and the values in
// btnLoadClick use the same positions: index 5 is edtPostalCode, "Postal code" and DestPostalCode.
// All three lists must change together.
const char *const kFields[] = {"edtLocationNo", "edtLocationName", "edtAddress1", "edtAddress2",
                               "edtCity",       "edtPostalCode",   "edtContact",  "edtTelephone"};

} // namespace splitordersscreen_detail

namespace ssd = splitordersscreen_detail;

TfrmSplitOrders::TfrmSplitOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSplitOrders"));
    setWindowTitle(QStringLiteral("Split Orders"));
    if (!Opened())
        return;
    FRead = new TPgQuery(&dmMain->dbMain(), this);
    auto *salesBox = new QGroupBox(QStringLiteral(" Sales Order "), this);
    salesBox->setObjectName(QStringLiteral("grpSalesOrder"));
    auto *sales = new QFormLayout(salesBox);
    auto *row = new QHBoxLayout;
    FSalesOrderNo = new QLineEdit(salesBox);
    FSalesOrderNo->setObjectName(QStringLiteral("edtSalesOrderNo"));
    FSalesOrderNo->setMaxLength(30);
    MakeUpperCaseEdit(FSalesOrderNo);
    auto *pick = new QPushButton(QStringLiteral("..."), salesBox);
    pick->setObjectName(QStringLiteral("btnSelectSalesOrder"));
    auto *load = new QPushButton(QStringLiteral("Load"), salesBox);
    load->setObjectName(QStringLiteral("btnLoad"));
    row->addWidget(FSalesOrderNo);
    row->addWidget(pick);
    row->addWidget(load);
    sales->addRow(QStringLiteral("Sales order"), row);
    const QStringList captions{"Location #", "Location Name", "Address 1", "Address 2",
                               "City",       "Postal code",   "Contact",   "Telephone"};
    for (int i = 0; i < captions.size(); ++i) {
        auto *e = new QLineEdit(salesBox);
        e->setObjectName(QLatin1String(ssd::kFields[i]));
        e->setReadOnly(true);
        sales->addRow(captions.at(i), e);
    }

    FOrders = new QGroupBox(QStringLiteral(" Orders "), this);
    FOrders->setObjectName(QStringLiteral("grpOrders"));
    auto *orders = new QVBoxLayout(FOrders);
    FFrom = MakeDataGrid(this, &dmMain->dbMain(), "dtFromOrderHeaders", "grdFromOrderHeaders",
                         {{"ORDERNO", "Order"}, {"DESTNO", "Location No"}, {"DESTNAME1", "Location Name 1"},
                          {"DESTNAME2", "Location Name 2"}, {"DESTADDRESS1", "Address 1"},
                          {"DESTADDRESS2", "Address 2"}, {"QTYORDERED", "Ordered"}, {"QTYNW", "New"},
                          {"QTYAL", "Allocated"}, {"QTYPR", "PickReady"}});
    // One order at a time is the source, because the lines and the move both take ORDERID from the
    // current record.
    FFrom.Grid->SetMultiSelect(false);
    orders->addWidget(FFrom.Grid, 1);
    FLines = new QTableWidget(0, lcCount, FOrders);
    FLines->setObjectName(QStringLiteral("grdOrderLines"));
    FLines->setHorizontalHeaderLabels({"ID", "Department", "Style", "Style Description", "SKU", "Ordered", "New",
                                       "Allocated", "PickReady", "WIP", "Move"});
    // Hidden but still filled, since btnMoveClick reads the line id back from this column.
    FLines->setColumnHidden(lcLineID, true);
    FLines->verticalHeader()->setVisible(false);
    orders->addWidget(FLines, 1);
    auto *targets = new QGridLayout;
    FNewOrder = new QRadioButton(QStringLiteral("New order/destination"), FOrders);
    FNewOrder->setObjectName(QStringLiteral("rbNewOrder"));
    FNewOrder->setChecked(true);
    FNewLocation = new QLineEdit(FOrders);
    FNewLocation->setObjectName(QStringLiteral("edtNewDestination"));
    FNewLocation->setReadOnly(true);
    FSelectLocation = new QPushButton(QStringLiteral("..."), FOrders);
    FSelectLocation->setObjectName(QStringLiteral("btnSelectLocation"));
    FExisting = new QRadioButton(QStringLiteral("Existing order/destination"), FOrders);
    FExisting->setObjectName(QStringLiteral("rbExistingOrder"));
    auto *existing = new ssd::TRefilledCombo(FOrders);
    existing->BeforePopup = [this] { FillExistingOrders(); };
    FExistingOrders = existing;
    FExistingOrders->setObjectName(QStringLiteral("cmbExistingOrders"));
    // Set by hand to match the ticked "New order" button: the toggled handler is connected further
    // down and so does not see that first tick.
    FExistingOrders->setEnabled(false);
    targets->addWidget(FNewOrder, 0, 0);
    targets->addWidget(FNewLocation, 0, 1);
    targets->addWidget(FSelectLocation, 0, 2);
    targets->addWidget(FExisting, 1, 0);
    targets->addWidget(FExistingOrders, 1, 1, 1, 2);
    orders->addLayout(targets);
    FOnlyMovable = new QCheckBox(QStringLiteral("Only show order lines that can be moved from"), FOrders);
    FOnlyMovable->setObjectName(QStringLiteral("chkOnlyMovable"));
    FMove = new QPushButton(QStringLiteral("Move specified units"), FOrders);
    FMove->setObjectName(QStringLiteral("btnMove"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(FOnlyMovable);
    bottom->addStretch();
    bottom->addWidget(FMove);
    orders->addLayout(bottom);
    // The orders stay hidden until btnLoadClick has accepted a sales order.
    FOrders->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(salesBox);
    layout->addWidget(FOrders, 1);

    connect(pick, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSelectSalesOrderClick(); }); });
    connect(load, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnLoadClick(); }); });
    connect(FFrom.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    connect(FFrom.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    // The filter is part of the SQL, so toggling it rebuilds the table and puts typed quantities
    // back to 0.
    connect(FOnlyMovable, &QCheckBox::toggled, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    connect(FLines, &QTableWidget::itemChanged, this, [this] { MoveChanged(); });
    // The two radio buttons share a parent and exclude each other, so watching this one covers
    // both directions. Switching to an existing order also fills its list.
    connect(FNewOrder, &QRadioButton::toggled, this, [this](bool on) {
        FNewLocation->setEnabled(on);
        FSelectLocation->setEnabled(on);
        FExistingOrders->setEnabled(!on);
        if (!on)
            ShowErrorsOf([this] { FillExistingOrders(); });
    });
    connect(FSelectLocation, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSelectLocationClick(); }); });
    connect(FMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnMoveClick(); }); });
}

TfrmSplitOrders::~TfrmSplitOrders() = default;

// Searches all levels of child widgets by object name and returns null if no line edit has that
// name.
QLineEdit *TfrmSplitOrders::edtField(const char *name) const
{
    return findChild<QLineEdit *>(QLatin1String(name));
}

// Sets the id and its text together. The box is read-only, so the user cannot make the shown name
// differ from the id that a move will use.
void TfrmSplitOrders::SetNewLocation(int locationID, const QString &name)
{
    FNewLocationID = locationID;
    FNewLocation->setText(name);
}

void TfrmSplitOrders::btnSelectSalesOrderClick()
{
    TfrmSelectSalesOrder picker(this);
    if (!picker.Opened() || picker.ShowModal() != mrOk)
        return;
    FSalesOrderNo->setText(picker.SelectedSalesOrderNo);
    // A picked number goes through the same checks as a typed one, so an order closed in the
    // meantime is still refused.
    btnLoadClick();
}

void TfrmSplitOrders::btnLoadClick()
{
    // Nothing on the form changes until both checks below have passed, so a failed load leaves the
    // earlier sales order and its ids in place.
    const auto head = TCSplitOrders(*gCore, *FRead).ReadSalesOrder(FSalesOrderNo->text().trimmed());
    if (!head) {
        ShowInformation(QStringLiteral("Sales order does not exist"));
        return;
    }
    if (head->StatusID != TCSplitOrders::kOpen) {
        ShowInformation(QStringLiteral("The sales order is not in an OPEN status anymore"));
        return;
    }
    FSalesOrderID = head->SalesOrderID;
    FLocationID = head->LocationID;
    const QString values[] = {head->DestNo,
                              (head->DestName1 + u' ' + head->DestName2).trimmed(),
                              head->DestAddress1,
                              head->DestAddress2,
                              head->DestCity,
                              head->DestPostalCode,
                              head->DestContact,
                              head->DestTelephone};
    for (int i = 0; i < 8; ++i)
        edtField(ssd::kFields[i])->setText(values[i]);
    FOrders->setVisible(true);
    ShowOrders();
}

void TfrmSplitOrders::ShowOrders()
{
    RefreshQuery(*FFrom.Query, TCSplitOrders::OrdersSQL(),
                 {{"SO", FSalesOrderID}}, 1);
    ShowOrderLines();
}

// Rebuilds the whole table from the database for the current order. Quantities typed before are
// lost, so call it only when the order, the filter or the stored units have changed.
void TfrmSplitOrders::ShowOrderLines()
{
    // Filling cells would fire itemChanged, and MoveChanged would then read rows whose other cells
    // do not exist yet.
    const QSignalBlocker blocker(FLines);
    FLines->setRowCount(0);
    if (!FFrom.Query->Active() || FFrom.Query->IsEmpty()) {
        // Run on the empty table as well, to put the button back to its plain caption.
        MoveChanged();
        return;
    }
    RunSQL(*FRead, TCSplitOrders::LinesSQL(FOnlyMovable->isChecked()),
           {{"ORDERID", FFrom.Query->FieldByName("ORDERID").AsInteger()}});
    // In the order of TLineColumn up to lcWIP. The loop below uses the column number as index, so
    // a new column needs its field at the same place here.
    const char *const fields[] = {"ORDERLINEID", "DEPARTMENTDESC", "STYLENO", "STYLEDESC", "SKUNO",
                                  "QTYORDERED",  "QTYNW",          "QTYAL",   "QTYPR",     "WIP"};
    for (; !FRead->Eof(); FRead->Next()) {
        const int r = FLines->rowCount();
        FLines->insertRow(r);
        for (int c = 0; c < lcMove; ++c) {
            auto *item = new QTableWidgetItem(FRead->FieldByName(fields[c]).AsString().trimmed());
            // Only Move may be edited: MoveCell works out the available units from the text of the
            // New, Allocated and PickReady cells.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            FLines->setItem(r, c, item);
        }
        auto *move = new QTableWidgetItem(QStringLiteral("0"));
        move->setBackground(ssd::kMoveColour);
        FLines->setItem(r, lcMove, move);
    }
    FRead->Close();
    MoveChanged();
}

// Reads one row for both the display and the move, so the two judge a quantity alike. The row must
// be complete, as the cells are used without a null check.
TfrmSplitOrders::TMoveCell TfrmSplitOrders::MoveCell(int row) const
{
    TMoveCell cell;
    const QString text = FLines->item(row, lcMove)->text().trimmed();
    bool number = true;
    // A blank cell leaves number true and counts as 0. Text such as "abc", or a value too large
    // for an int, gives 0 and sets number to false, which Whole then reports.
    cell.Move = text.isEmpty() ? 0 : text.toInt(&number);
    // Units in these three stages can be moved: 5 new, 3 allocated and 2 pick-ready give 10, so 10
    // passes and 11 does not. Units in WIP are left out.
    cell.Available = FLines->item(row, lcNew)->text().toInt() + FLines->item(row, lcAllocated)->text().toInt()
                     + FLines->item(row, lcPickReady)->text().toInt();
    cell.Whole = number && cell.Move >= 0;
    return cell;
}

// Recolours the Move cells and puts the total on the button after each edit or rebuild. It only
// shows the state; btnMoveClick makes the checks that stop a move.
void TfrmSplitOrders::MoveChanged()
{
    // Setting a background is itself an item change and would call this method again without end.
    // When ShowOrderLines already blocks the signals, they stay blocked after this returns.
    const QSignalBlocker blocker(FLines);
    qint64 sum = 0;
    bool edited = false;
    for (int r = 0; r < FLines->rowCount(); ++r) {
        QTableWidgetItem *move = FLines->item(r, lcMove);
        const TMoveCell cell = MoveCell(r);
        move->setBackground(cell.Whole && cell.Move <= cell.Available ? ssd::kMoveColour : QColor(Qt::red));
        // Only whole numbers count: "abc" or -3 is no number of units.
        if (cell.Whole)
            sum += cell.Move;
        // A wrong entry counts as edited although it adds nothing, so "abc" alone changes the
        // caption to a total of 0. Rows of 4, -3 and blank give 4.
        edited = edited || !cell.Whole || cell.Move != 0;
    }
    FMove->setText(edited ? QStringLiteral("Move ") + FormatThousands(sum) + QStringLiteral(" units")
                          : QStringLiteral("Move specified units"));
}

void TfrmSplitOrders::FillExistingOrders()
{
    // The chosen order is remembered by its id, taken before Clear, because its position may
    // differ after the refill. If the id is no longer in the list, indexOf gives -1 and nothing is
    // selected.
    const QString chosen =
        FExistingOrders->currentIndex() < 0 ? QString() : FExistingOrders->ValueList().value(FExistingOrders->currentIndex());
    FExistingOrders->Clear();
    for (const auto &[orderID, text] : TCSplitOrders(*gCore, *FRead).ExistingOrders(FSalesOrderID))
        FExistingOrders->AddItem(text, orderID);
    FExistingOrders->setCurrentIndex(chosen.isEmpty() ? -1 : int(FExistingOrders->ValueList().indexOf(chosen)));
}

void TfrmSplitOrders::btnSelectLocationClick()
{
    TfrmSelectLocation picker(this);
    TCSelectedLocation location;
    // Hands the picker the location of the loaded sales order as the parent.
    location.ParentLocationID = FLocationID;
    if (picker.SelectLocation(location))
        SetNewLocation(location.LocationID, location.LocationName1);
}

// Checks all rows before anything is written; the first bad one ends the move with a message.
void TfrmSplitOrders::btnMoveClick()
{
    QList<TMoveLine> lines;
    qint64 sum = 0;
    for (int r = 0; r < FLines->rowCount(); ++r) {
        const TMoveCell cell = MoveCell(r);
        // Tested before the amount, because text that is no number comes back as Move 0 and would
        // pass the comparison with Available.
        if (!cell.Whole) {
            ShowInformation(TCSplitOrders::kBadMove);
            return;
        }
        if (cell.Move > cell.Available) {
            ShowInformation(QStringLiteral("Cannot move more units than available"));
            return;
        }
        sum += cell.Move;
        // Rows with 0 are passed along as well; the check on the sum below only makes sure that at
        // least one unit moves.
        lines.append({FLines->item(r, lcLineID)->text().toInt(), cell.Move});
    }
    if (sum <= 0) {
        ShowInformation(QStringLiteral("Please update the move quantity column first"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to move ") + FormatThousands(sum) + QStringLiteral(" units?")))
        return;
    // Carries both possible targets, with the radio button telling which one counts. An order id
    // of 0 means that none is selected.
    const TSplitTarget target{FNewOrder->isChecked(), FNewLocationID,
                              FExistingOrders->currentIndex() < 0 ? 0 : FExistingOrders->ActualInt()};
    // Caught here so that a failed move skips ShowOrders: the table is not rebuilt and the typed
    // quantities stay for another try.
    try {
        TPgQuery q(&dmMain->dbMain(), nullptr);
        TCSplitOrders(*gCore, q).Move(FSalesOrderID, FFrom.Query->FieldByName("ORDERID").AsInteger(), target, lines);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    // After a move the orders and lines are read again, which shows the new stage quantities and
    // sets each Move cell back to 0.
    ShowOrders();
}
