/*
 * Shows a filtered list of orders and applies one change to the selected rows. The constructor
 * pairs action buttons with pop-up items whose handlers check the selection, ask for a value and
 * call a method that writes. That method checks again, copies the selected rows, and runs
 * TCEditOrders on the shared FWrite query inside FrozenDo, which blocks the grid meanwhile.
 * Changes either go through for the whole selection or may be refused row by row, in which case
 * the list reloads only after a commit. Filter turns the criteria controls into the list query, so
 * a reload follows what they hold at that moment.
 */
#include "orders/editing/ufrmEditOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/dialogs/ufrmSelectBin.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/stock/uStockStatuses.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/editing/ufrmSetSequenceNo.h"
#include "orders/enquiry/uOrderGrids.h"
#include "orders/options/ufrmOrderDespatchOptions.h"
#include "orders/options/ufrmUpdateOrdersFromLocations.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace editordersscreen_detail {

const QString kNoRights = QStringLiteral("You don't have sufficient security rights to perform this operation.");
// Used by SetShipFromDate and EditCourier as the first of their two refusal texts, so a change of
// wording here shows in both actions.
const QString kNotShipped =
    QStringLiteral("No records could be changed - some or all of the orders has already been shipped or is on a "
                   "shipment.");

// ORDERID has to stay in this list, because the constructor looks that column up and hides it
// directly. A field name starting with QTY also has an effect: the grid's draw handler blanks its
// zero cells. STATUSID and ORDERTYPENO have no column here although SelectedRows reads them, so
// the list query must return them regardless of what is displayed.
const TOrderGridColumns kColumns{
    {"ORDERID", "ID"}, {"ORDERNO", "Order"}, {"ORDERTYPEDESC", "Type"}, {"PROMOORDERNO", "Promo order"},
    {"KITSKU", "Kit SKU"}, {"ORDERSOURCE", "Source"}, {"CREATEDATE", "Created"}, {"DUEDATE", "Due date"},
    {"STARTDATE", "Start date"}, {"CONFIRMFROMDATE", "Confirm from"}, {"SHIPFROMDATE", "Ship from"},
    {"PRIORITY", "Priority"}, {"SEQUENCENO", "Sequence"}, {"?VAS", "VAS"}, {"?SUBPACK", "SUB"},
    {"SERVICELEVELCODE", "Service level"}, {"COURIERNAME", "Courier"}, {"COURIERREF", "Courier Ref"},
    {"CHECKMETHODDESC", "Checking method"}, {"SALESORG", "Sales Org"}, {"PROCESSAREA", "Process area"},
    {"UNPACKBINNO", "Unpack Bin"}, {"XDP", "XDP"}, {"QTYORDERED", "Ordered"}, {"QTYNW", "New"},
    {"QTYAL", "Allocated"}, {"QTYPR", "Pick Ready"}, {"QTYPI", "Picking"}, {"QTYPA", "Packing"},
    {"QTYPD", "Packed"}, {"QTYCK", "Checked"}, {"QTYDP", "Despatched"}, {"QTYCG", "Consolidating"},
    {"QTYCD", "Consolidated"}, {"QTYSL", "Sealed"}, {"QTYCN", "Confirmed"}, {"QTYSD", "Shipped"},
    {"QTYCA", "Cancelled"}, {"QTYCM", "Completed"}, {"DESPATCHDATE", "Despatch date"},
    {"CREATEUSER", "Created by"}, {"DESTHUB", "HUB"}, {"DESTNO", "Dest No"}, {"DESTNAME1", "Dest Name 1"},
    {"DESTNAME2", "Dest Name 2"}, {"DESTREF", "Dest Ref"}, {"DESTPOSTALCODE", "Dest postal code"},
    {"NOTE1", "Note"}, {"STATUSDESC", "Status"}, {"CLOSEDATE", "Close date"}, {"CLOSEREASON", "Close reason"},
    {"EXPORTTRIGGER", "Export trigger"}, {"EXPORTID", "Export ID"}, {"MODE", "Mode"}};

// Button, pop-up item, the right that enables them (item's own where it differs), and
// whether the action refuses without it.
struct TActionRight
{
    // Must match the object name passed to AddAction. ApplyRights looks the button up by this text
    // and skips the entry when nothing is found, so a misspelt name leaves that button enabled for
    // everyone.
    const char *Button;
    // Null where the action has no pop-up item, as with btnChangeConfirmFromDate;
    // ppOrderHeaderPopup passes over such an entry.
    const char *Item;
    const char *Right;
    // Null means Right governs the item too. Only the interface data entry differs: its button
    // follows ResendInterfaceData and its item SendInterfaceData, so a user can have one enabled
    // and the other greyed.
    const char *ItemRight;
    bool Refuses;
};
// Actions without an entry, such as btnSetPriority, are not touched by ApplyRights or
// ppOrderHeaderPopup and stay enabled for every user. A new action that depends on a right needs a
// line here as well as its AddAction call.
const TActionRight kRights[] = {
    {"btnChangeInterface", "mnuChangeInterfaceTrigger", "ChangeInterfaceTrigger", nullptr, true},
    {"btnChangeChecking", "mnuChangeCheckingMethod", "ChangeCheckingMethod", nullptr, true},
    {"btnChangeStartDate", "mnuSetStartDate", "ChangeStartDate", nullptr, false},
    {"btnChangeConfirmFromDate", nullptr, "ChangeConfirmFromDate", nullptr, true},
    {"btnChangeShipFromDate", "mnuChangeShipFromDate", "ChangeShipFromDate", nullptr, true},
    {"btnSendInterfaceData", "mnuSendInterfaceData", "ResendInterfaceData", "SendInterfaceData", false},
    {"btnCreateSalesOrder", "mnuCreateSalesOrder", "CreateSalesOrders", nullptr, false},
    {"btnEditDespatchOptions", "mnuEditDespatchOptions", "EditDespatchOptions", nullptr, false},
    {"btnEditCourier", "mnuEditCourier", "ChangeCourier", nullptr, false},
    {"btnEditXDP", "mnuEditXDP", "ChangeXDP", nullptr, true},
};

// Asks one question; true unless the answer was No.
bool NotNo(const QString &question)
{
    return MessageDlg(question, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) != mrNo;
}

} // namespace editordersscreen_detail

namespace eod = editordersscreen_detail;

// The order of construction matters. The grid must exist before the pop-up that is attached to it,
// and the pop-up before the first AddAction, which adds items to it. The signals are connected and
// the combo boxes given their starting values last, when the controls their handlers read are in
// place.
TfrmEditOrders::TfrmEditOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmEditOrders"));
    setWindowTitle(QStringLiteral("Orders -> Edit Multiple Orders"));
    // If the base did not open, no control or button is created. FButtons then stays empty, so a
    // later ApplyRights finds nothing to enable.
    if (!Opened())
        return;

    FCriteria = new QGroupBox(this);
    FCriteria->setObjectName(QStringLiteral("pnlCriteria"));
    auto *criteria = new QGridLayout(FCriteria);
    FOrderNo = new QLineEdit(FCriteria);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    MakeUpperCaseEdit(FOrderNo);
    FOrderNos = new QPlainTextEdit(FCriteria);
    FOrderNos->setObjectName(QStringLiteral("mmOrderNos"));
    FOrderNos->setMaximumHeight(70);
    auto combo = [this](const char *name) {
        auto *box = new TJHComboBox(FCriteria);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    FExportTrigger = combo("cmbExportTrigger");
    // The text "[all]" is compared literally in Filter, where it becomes an empty trigger.
    // Changing it here alone would turn it into a value to search for.
    for (const char *t : {"[all]", "Despatch", "Shipment"})
        FExportTrigger->AddItem(QLatin1String(t), QLatin1String(t));
    FType = combo("cmbType");
    FQuickDate = combo("cmbQuickDate");
    TCreatedRange::Fill(FQuickDate);
    auto *statusBox = new QGroupBox(QStringLiteral("Filter by status"), FCriteria);
    auto *statusLayout = new QHBoxLayout(statusBox);
    const struct
    {
        const char *name, *caption;
        bool ticked;
    } statuses[] = {{"chkFilterOpenOrdersOnly", "OPEN", true},
                    {"chkFilterWIPOrdersOnly", "WIP", true},
                    {"chkFilterBACKOrdersOnly", "BACK", true},
                    {"chkFilterClosedOrdersOnly", "CLOSED", false}};
    // The boxes enter FStatuses in the order new, in work, back order, closed. Filter and
    // chkStatus map positions to status constants through their own arrays in that same order, so
    // a box added or moved here must be moved in both arrays too. With the initial ticks a search
    // asks for the first three statuses and leaves closed orders out.
    for (const auto &s : statuses) {
        auto *box = new QCheckBox(QLatin1String(s.caption), statusBox);
        box->setObjectName(QLatin1String(s.name));
        box->setChecked(s.ticked);
        statusLayout->addWidget(box);
        FStatuses.append(box);
    }
    FExported = new QCheckBox(QStringLiteral("Exported orders only"), FCriteria);
    FExported->setObjectName(QStringLiteral("chkExportedOrdersOnly"));
    FShow = new QPushButton(QStringLiteral("&Show"), FCriteria);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FShow->setDefault(true);
    criteria->addWidget(new QLabel(QStringLiteral("Order number"), FCriteria), 0, 0);
    criteria->addWidget(FOrderNo, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Order numbers:"), FCriteria), 1, 0);
    criteria->addWidget(FOrderNos, 1, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Export trigger"), FCriteria), 0, 2);
    criteria->addWidget(FExportTrigger, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Type"), FCriteria), 1, 2);
    criteria->addWidget(FType, 1, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Due date"), FCriteria), 0, 4);
    criteria->addWidget(FQuickDate, 0, 5);
    criteria->addWidget(FExported, 1, 5);
    criteria->addWidget(statusBox, 0, 6, 2, 1);
    criteria->addWidget(FShow, 0, 7);

    FList = MakeDataGrid(this, &dmMain->dbMain(), "dtOrderHeaders", "grdOrderHeaders", {});
    AddOrderGridColumns(FList.Grid, eod::kColumns);
    FList.Grid->SetMultiSelect(true);
    // Hidden from the user but kept in the grid's columns; the actions take the order's ID from
    // the query field, not from what is visible.
    FList.Grid->FindColumn(QStringLiteral("ORDERID"))->SetVisible(false);
    // Zero quantities are drawn as blanks so that the quantities that matter stand out across the
    // many QTY columns. The base handler runs first for the alternating row look. Only the drawn
    // text changes: a cell reading "0" becomes empty, "10" stays, and the value in the query is
    // untouched.
    FList.Grid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        if (cell.Column && cell.Column->FieldName().toUpper().startsWith(QLatin1String("QTY"))
            && (cell.Text.trimmed().isEmpty() || cell.Text.trimmed() == QLatin1String("0")))
            cell.Text.clear();
    };
    // One query object for the writing actions, separate from the one behind the grid, so that a
    // change does not disturb the rows being displayed and selected.
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    FWrite->setObjectName(QStringLiteral("qry1"));
    FPopup = MakeGridPopup(FList.Grid, "ppOrderHeader", this);

    auto *actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("pnlActions"));
    auto *buttons = new QGridLayout(actions);
    // Starts the prompt at today's date. The caller's date is therefore set even when the prompt
    // is cancelled, so it may be used only if this returns true.
    auto dated = [](const QString &caption, const QString &message, QDate &date) {
        date = QDate::currentDate();
        return InputDate(date, caption, message, date) == mrOk;
    };
    // Starting runs before the prompt so that a user without the right or without a selection is
    // told at once instead of after answering. ChangeInterfaceTrigger repeats the check for
    // callers that come without this handler. The other actions follow the same pattern.
    AddAction(buttons, "btnChangeInterface", "mnuChangeInterfaceTrigger", QStringLiteral("Change interface trigger"), {},
              [this] {
                  if (!Starting("ChangeInterfaceTrigger", true))
                      return;
                  QString choice;
                  if (InputFromList(choice, QStringLiteral("Interface Trigger"),
                                    QStringLiteral("Change the interface trigger to:"),
                                    {QStringLiteral("Despatch"), QStringLiteral("Shipment")})
                      == mrOk)
                      ChangeInterfaceTrigger(choice);
              });
    AddAction(buttons, "btnChangeChecking", "mnuChangeCheckingMethod", QStringLiteral("Change checking method"), {},
              [this] {
                  if (!Starting("ChangeCheckingMethod", true))
                      return;
                  // A local query reads the list of methods, leaving FWrite for the change itself.
                  TPgQuery q(&dmMain->dbMain(), nullptr);
                  QStringList names;
                  QList<int> ids;
                  // The two lists are filled in step, so the position chosen among the names is
                  // also the position of the ID. For example, index 2 in the prompt picks the
                  // third ID.
                  for (const auto &[id, name] : TCEditOrders(*gCore, q).CheckingMethods()) {
                      ids.append(id);
                      names.append(name);
                  }
                  QString choice;
                  int index = -1;
                  // The index starts at -1 and is tested against the list even after OK, so an
                  // answer that matches no entry changes nothing and never reaches ids.at.
                  if (InputFromListIndex(choice, QStringLiteral("Checking Method"),
                                         QStringLiteral("Change the checking method to:"), index, names)
                          == mrOk
                      && index >= 0 && index < ids.size())
                      ChangeCheckingMethod(ids.at(index));
              });
    AddAction(buttons, "btnChangeOrderMode", nullptr, QStringLiteral("Change order mode"), {}, [this] {
        if (!Starting(nullptr, false))
            return;
        TStringList modes;
        gCore->ListOrderModeStatuses(&modes);
        // "None" is put in front of the modes from the core and is not one of them.
        // ChangeOrderMode recognises that exact text and uses mode 0 for it.
        const QStringList items = QStringList{QStringLiteral("None")} + modes.Strings();
        QString choice;
        if (InputFromList(choice, QStringLiteral("Order Mode"), QStringLiteral("Change the order mode to:"), items)
            == mrOk)
            ChangeOrderMode(choice);
    });
    AddAction(buttons, "btnChangeStartDate", "mnuSetStartDate", QStringLiteral("Set start date"), {}, [this, dated] {
        QDate date;
        if (Starting(nullptr, false)
            && dated(QStringLiteral("Order Start Date"), QStringLiteral("Set the start date to:"), date))
            SetOpenOrderDate(QStringLiteral("STARTDATE"), date);
    });
    AddAction(buttons, "btnRemoveStartDate", "mnuRemoveStartDate", QStringLiteral("Remove start date"), {}, [this] {
        if (Starting(nullptr, false) && eod::NotNo(QStringLiteral("Remove start date for the selected order(s)?")))
            RemoveColumn(QStringLiteral("STARTDATE"));
    });
    AddAction(buttons, "btnSetDueDate", "mnuSetDueDate", QStringLiteral("Set due date"), {}, [this, dated] {
        QDate date;
        if (Starting(nullptr, false)
            && dated(QStringLiteral("Order Due Date"), QStringLiteral("Set the due date to:"), date))
            SetOpenOrderDate(QStringLiteral("DUEDATE"), date);
    });
    AddAction(buttons, "btnChangeConfirmFromDate", nullptr, QStringLiteral("Set confirm from date"), {},
              [this, dated] {
                  QDate date;
                  if (Starting("ChangeConfirmFromDate", true)
                      && dated(QStringLiteral("Confirm From Date"), QStringLiteral("Set the Confirm From date to:"),
                               date))
                      SetConfirmFromDate(date);
              });
    AddAction(buttons, "btnRemoveConfirmFromDate", nullptr, QStringLiteral("Remove confirm from date"), {}, [this] {
        if (Starting(nullptr, false)
            && eod::NotNo(QStringLiteral("Remove confirm from date for the selected order(s)?")))
            RemoveColumn(QStringLiteral("CONFIRMFROMDATE"));
    });
    AddAction(buttons, "btnChangeShipFromDate", "mnuChangeShipFromDate", QStringLiteral("Set ship from date"), {},
              [this, dated] {
                  QDate date;
                  if (!Starting("ChangeShipFromDate", true)
                      || !dated(QStringLiteral("Ship From Date"), QStringLiteral("Set the Ship From date to:"), date))
                      return;
                  // The second question only decides about the interface trigger. By this point
                  // the date has been accepted, so answering no still changes the Ship From date
                  // and just leaves the trigger as it was.
                  SetShipFromDate(date, Confirm(QStringLiteral(
                                            "You have selected to change the Ship From date.  Would you like to set "
                                            "the interface trigger to \"SHIPMENT\" for these orders as well?")));
              });
    AddAction(buttons, "btnRemoveShipFromDate", "mnuRemoveShipFromDate", QStringLiteral("Remove ship from date"), {},
              [this] {
                  if (Starting(nullptr, false)
                      && eod::NotNo(QStringLiteral("Remove ship from date for the selected order(s)?")))
                      RemoveColumn(QStringLiteral("SHIPFROMDATE"));
              });
    AddAction(buttons, "btnSendInterfaceData", "mnuSendInterfaceData", QStringLiteral("Send interface data"), {},
              [this] {
                  if (Starting(nullptr, false)
                      && Confirm(QStringLiteral("Are you sure you want to send the interface data?\r\n\r\nPlease "
                                                "note that this cannot be undone.")))
                      SendInterfaceData();
              });
    AddAction(buttons, "btnUpdateFromLocations", "mnuUpdateFromLocations", QStringLiteral("Update from locations"), {},
              [this] {
                  if (!Starting(nullptr, false))
                      return;
                  TfrmUpdateOrdersFromLocations dialog(this);
                  // The dialog gets its own list of order IDs before it is shown, and does not
                  // depend on the grid's selection after that.
                  for (const TEditOrderRow &r : SelectedRows())
                      dialog.OrderIDs.append(r.OrderID);
                  if (dialog.Opened())
                      dialog.ShowModal();
              });
    AddAction(buttons, "btnCreateSalesOrder", "mnuCreateSalesOrder", QStringLiteral("Create sales order"), {},
              [this] {
                  QString no;
                  if (Starting(nullptr, false)
                      && InputQuery(no, QStringLiteral("Sales order number"), QStringLiteral("Sales order number"), {})
                             == mrOk)
                      CreateSalesOrder(no);
              });
    AddAction(buttons, "btnSetPriority", "mnuSetPriority", QStringLiteral("Set priority"), {}, [this] {
        if (!Starting(nullptr, false))
            return;
        const QList<TEditOrderRow> rows = SelectedRows();
        // A single selected order offers its current priority as the starting value. With several
        // orders there is no one value to show, so the prompt starts at 0; two orders with
        // priorities 3 and 5 both get whatever is entered.
        int priority = rows.size() == 1 ? rows.first().Priority : 0;
        if (InputInteger(priority, QStringLiteral("Order Priority"), QStringLiteral("Set the priority to:")) == mrOk)
            SetPriority(priority);
    });
    AddAction(buttons, "btnSetSequenceNo", "mnuSetSequenceNo", QStringLiteral("Set sequence number"), {}, [this] {
        if (!Starting(nullptr, false))
            return;
        TfrmSetSequenceNo dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            SetSequenceNo(dialog.SequenceNo);
    });
    AddAction(buttons, "btnRemoveSeqNo", "mnuRemoveSequenceNo", QStringLiteral("Remove sequence number"), {}, [this] {
        if (Starting(nullptr, false)
            && eod::NotNo(QStringLiteral("Remove the sequence number for the selected order(s)?")))
            RemoveColumn(QStringLiteral("SEQUENCENO"));
    });
    AddAction(buttons, "btnSetProcessAreaNo", "mnuSetProcessArea", QStringLiteral("Set process area"), {}, [this] {
        if (!Starting(nullptr, false))
            return;
        TfrmAreasSelection dialog(this);
        TStringList areas;
        // The chosen areas reach SetProcessArea as one string: entries "A" and "B" become "A,B".
        if (dialog.Execute(QStringLiteral("Select order processing area"), &areas, -1, false))
            SetProcessArea(areas.Strings().join(u',').trimmed());
    });
    AddAction(buttons, "btnRemoveProcessAreaNo", "mnuRemoveTableNo", QStringLiteral("Remove process area"), {},
              [this] {
                  if (Starting(nullptr, false)
                      && eod::NotNo(QStringLiteral("Remove process area number for the selected order(s)?")))
                      RemoveColumn(QStringLiteral("PROCESSAREANO"));
              });
    AddAction(buttons, "btnEditDespatchOptions", "mnuEditDespatchOptions", QStringLiteral("Edit despatch options"), {},
              [this] {
                  if (!Starting(nullptr, false))
                      return;
                  // The IDs are gathered before the dialog is created, so it works on the
                  // selection as it was when the action started.
                  QList<int> ids;
                  for (const TEditOrderRow &r : SelectedRows())
                      ids.append(r.OrderID);
                  TfrmOrderDespatchOptions dialog(this);
                  if (!dialog.Opened())
                      return;
                  const bool saved = dialog.ShowDespatchOptions(-1, ids);
                  // The error is tested before the saved flag, so a failure is reported and the
                  // list is not reloaded. Closing the dialog without saving does neither.
                  if (!dialog.LastError().isEmpty())
                      ShowError(QStringLiteral("An unexpected error occurred - despatch options could not be changed."));
                  else if (saved)
                      RefreshOrderList();
              });
    AddAction(buttons, "btnEditCourier", "mnuEditCourier", QStringLiteral("Edit courier"), {}, [this] {
        if (!Starting(nullptr, false))
            return;
        TStringList names;
        gCore->ListCourierNames(&names, false);
        const QStringList items = names.Strings();
        QString choice;
        if (InputFromList(choice, QStringLiteral("Change Courier"), QStringLiteral("Change the courier to:"), items)
            == mrOk)
            EditCourier(choice);
    });
    AddAction(buttons, "btnEditXDP", "mnuEditXDP", QStringLiteral("Edit XDP"), {}, [this] {
        if (!Starting("ChangeXDP", true))
            return;
        const QList<TEditOrderRow> rows = SelectedRows();
        // The prompt starts from the order's own XDP and would write one text to the whole
        // selection, so more than one row is turned away here. EditXDP itself has no such limit
        // and would write to each selected row.
        if (rows.size() > 1) {
            ShowInformation(QStringLiteral("You can only edit the XDP for a single order selection."));
            return;
        }
        QString xdp = rows.first().XDP;
        if (InputText(xdp, QStringLiteral("Order XDP"), QStringLiteral("Edit XDP:"), xdp) == mrOk)
            EditXDP(xdp);
    });
    // The buttons want a selection, the pop-up items go on without one.
    auto unpack = [this](bool fromButton) {
        if (fromButton && !Starting(nullptr, false))
            return;
        TfrmSelectBin dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            SetUnpackBin(dialog.SelectedBinID, false);
    };
    AddAction(buttons, "btnSetUnpackBin", "mnuSetUnpackBin", QStringLiteral("Set Unpack Bin"), {},
              [unpack] { unpack(true); }, [unpack] { unpack(false); });
    // Bin 0 stands for no bin. There is no dialog beforehand, so the button leaves the selection
    // check to SetUnpackBin by passing true.
    AddAction(buttons, "btnUnSetUnpackBin", "mnuUnSetUnpackBin", QStringLiteral("Un-Set Unpack Bin"),
              QStringLiteral("Clear Unpack Bin"), [this] { SetUnpackBin(0, true); }, [this] { SetUnpackBin(0, false); });

    auto *body = new QHBoxLayout;
    body->addWidget(FList.Grid, 1);
    body->addWidget(actions);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FCriteria);
    layout->addLayout(body, 1);

    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FQuickDate, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbQuickDateChange(); }); });
    // Sorting is done by the query: a click on a title runs the list again, and Filter picks up
    // the grid's sort fields. This route does not ask the long-search question that the Show
    // button asks.
    connect(FList.Grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { RefreshOrderList(); }); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppOrderHeaderPopup(); });

    ShowErrorsOf([this] { gCore->FillOrderTypes(FType, true); });
    FQuickDate->setCurrentIndex(0);
    FExportTrigger->setCurrentIndex(0);
    // Called directly so that FDueRange is filled even if setting the index above raised no change
    // signal, as when the box already stood on its first entry. Filter reads the range from that
    // member and not from the combo box.
    cmbQuickDateChange();
}

TfrmEditOrders::~TfrmEditOrders() = default;

// Creates a button and, if a name is given, a matching pop-up item. An empty itemCaption reuses
// the button's caption, and an empty itemClick reuses the button's handler. Both handlers run
// inside ShowErrorsOf, so an action can let its exceptions pass up to here.
void TfrmEditOrders::AddAction(QGridLayout *buttons, const char *button, const char *item, const QString &caption,
                               const QString &itemCaption, const std::function<void()> &click,
                               const std::function<void()> &itemClick)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(button));
    // The number of widgets already in the layout serves as the next row: the first button goes to
    // row 0, the second to row 1. Buttons thus appear in the order of the AddAction calls.
    buttons->addWidget(b, buttons->count(), 0);
    FButtons.append(b);
    connect(b, &QPushButton::clicked, this, [click] { ShowErrorsOf(click); });
    if (item) {
        QAction *a = AddMenuItem(FPopup, item, itemCaption.isEmpty() ? caption : itemCaption);
        const std::function<void()> run = itemClick ? itemClick : click;
        connect(a, &QAction::triggered, this, [run] { ShowErrorsOf(run); });
    }
}

// Compares object names exactly, including case, and returns null for an unknown name, so callers
// have to test the result.
QPushButton *TfrmEditOrders::Button(const char *name) const
{
    for (QPushButton *b : FButtons)
        if (b->objectName() == QLatin1String(name))
            return b;
    return nullptr;
}

QAction *TfrmEditOrders::Item(const char *name) const
{
    for (QAction *a : FPopup->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// Finds the box by the position of its status in the array, which must match the order in which
// the constructor filled FStatuses. An unknown status gives null, and so does a known one while
// the boxes have not been created, because value() returns a default for a missing position.
QCheckBox *TfrmEditOrders::chkStatus(int statusID) const
{
    static const int ids[] = {kOrderNew, kOrderInWork, kOrderBackOrder, kOrderClosed};
    for (int i = 0; i < 4; ++i)
        if (ids[i] == statusID)
            return FStatuses.value(i);
    return nullptr;
}

void TfrmEditOrders::FormShow()
{
    TfrmBase::FormShow();
    ApplyRights();
}

// Runs each time the form is shown, so the buttons reflect the rights at that moment. Pop-up items
// are handled apart from this, when the menu opens.
void TfrmEditOrders::ApplyRights()
{
    for (const auto &r : eod::kRights)
        if (QPushButton *b = Button(r.Button))
            b->setEnabled(gCore->HasAction(QLatin1String(r.Right)));
}

// Evaluated on every opening of the menu, so an item follows a change of rights even while the
// form stays open.
void TfrmEditOrders::ppOrderHeaderPopup()
{
    for (const auto &r : eod::kRights)
        if (r.Item)
            if (QAction *a = Item(r.Item))
                a->setEnabled(gCore->HasAction(QLatin1String(r.ItemRight ? r.ItemRight : r.Right)));
}

void TfrmEditOrders::cmbQuickDateChange()
{
    FDueRange.Apply(FQuickDate);
}

// Builds the search from the controls without changing them. Each "[all]" choice is translated
// into a neutral value: an empty trigger, order type 0 or DueDated false.
TEditOrdersFilter TfrmEditOrders::Filter() const
{
    TEditOrdersFilter f;
    f.OrderNo = FOrderNo->text();
    // One entry per line of the box, blank lines included: "A1", an empty line and "B2" give three
    // entries, and an empty box gives a single empty one. The code that uses the list has to
    // expect empty entries.
    f.OrderNos = FOrderNos->toPlainText().split(u'\n');
    f.ExportTrigger = FExportTrigger->currentText() == QLatin1String("[all]") ? QString() : FExportTrigger->currentText();
    f.OrderTypeID = FType->currentIndex() < 0 || FType->currentText() == QLatin1String("[all]") ? 0
                                                                                              : FType->ActualInt();
    // Drops whatever a new filter starts with, so that the ticked boxes alone decide which
    // statuses are passed on.
    f.Statuses.clear();
    static const int ids[] = {kOrderNew, kOrderInWork, kOrderBackOrder, kOrderClosed};
    for (int i = 0; i < FStatuses.size(); ++i)
        if (FStatuses[i]->isChecked())
            f.Statuses.append(ids[i]);
    f.ExportedOnly = FExported->isChecked();
    // The range is copied below in either case; this flag tells whether it is meant to count.
    f.DueDated = FQuickDate->currentText() != QLatin1String("[all]");
    f.DueFrom = FDueRange.From;
    f.DueTo = FDueRange.To;
    f.Sort = FList.Grid->SortFields();
    return f;
}

// Only an explicit search goes through the confirmation. Reloads after a change or a sort call
// RefreshOrderList directly, so the user is not asked again each time.
void TfrmEditOrders::btnShowClick()
{
    if (!gCore->ConfirmLongSearch(FCriteria, 2))
        return;
    RefreshOrderList();
}

// Reads the criteria afresh on every call. If the user has edited them since the last search, a
// reload after an action uses the new criteria, and the orders just changed may drop out of the
// list.
void TfrmEditOrders::RefreshOrderList()
{
    // The kit column is shown only when the chosen type's text contains "KIT" in any case, so "Kit
    // build" shows it and "[all]" hides it.
    if (TDBGridColumn *kit = FList.Grid->FindColumn(QStringLiteral("KITSKU")))
        kit->SetVisible(FType->currentText().toUpper().contains(QLatin1String("KIT")));
    TSqlParams params;
    // ListSQL fills params along with the statement it returns, so the two belong together and
    // must both come from the same call.
    const QString sql = TCEditOrders::ListSQL(Filter(), params);
    dmMain->UpdateActivity(QStringLiteral("Order enquiry"));
    FList.Query->Close();
    RunSQL(*FList.Query, sql, params);
}

// Copies the needed fields of each selected record into plain values, which stay usable after the
// grid's query is closed or reloaded. They are the values as last loaded, not read again from the
// database. Record numbers belong to the current result, so the rows have to be collected before
// any reload.
QList<TEditOrderRow> TfrmEditOrders::SelectedRows() const
{
    QList<TEditOrderRow> rows;
    for (int recNo : FList.Grid->SelectedRecNos())
        FList.Grid->VisitRecord(recNo, [&rows](TPgQuery &q) {
            rows.append({q.FieldByName("ORDERID").AsInteger(), q.FieldByName("STATUSID").AsInteger(),
                         q.FieldByName("PRIORITY").AsInteger(), q.FieldByName("ORDERTYPENO").AsString(),
                         q.FieldByName("XDP").AsString()});
        });
    return rows;
}

// Common gate for the actions. The right is tested only when one is named and refusal is asked
// for; otherwise only the selection counts. The right comes first, so a user who lacks it gets
// that message even with nothing selected. Each failure shows its own message, and the caller just
// returns.
bool TfrmEditOrders::Starting(const char *right, bool refuseWithoutRight)
{
    if (refuseWithoutRight && right && !gCore->HasAction(QLatin1String(right))) {
        ShowInformation(eod::kNoRights);
        return false;
    }
    if (FList.Grid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("No data selected."));
        return false;
    }
    return true;
}

// Keeps the grid disabled while work runs, so the selection cannot be changed through it, even
// while work shows a question. Override cursors are stacked, so each one set must be restored
// once; the catch branch does that and enables the grid again before passing the exception on.
// Without it a failed change would leave the wait cursor and a dead grid behind.
void TfrmEditOrders::FrozenDo(const std::function<void()> &work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FList.Grid->setEnabled(false);
    try {
        work();
    } catch (...) {
        FList.Grid->setEnabled(true);
        QApplication::restoreOverrideCursor();
        throw;
    }
    FList.Grid->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// --- the actions -----------------------------------------------------------------------------

void TfrmEditOrders::ChangeInterfaceTrigger(const QString &trigger)
{
    if (!Starting("ChangeInterfaceTrigger", true))
        return;
    // Set from the result of RunWithRefusals and read after FrozenDo, so the reload happens once
    // the grid is enabled again and only if something was kept. The other methods that can refuse
    // single rows use the flag the same way.
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.ChangeInterfaceTrigger(r, trigger); },
            {QStringLiteral("No records could be changed - all orders are closed."),
             QStringLiteral(" records could not be changed - orders are closed.")});
    });
    if (committed)
        RefreshOrderList();
}

// RunAllOrNothing gives back no result: it either finishes or throws. An exception leaves through
// FrozenDo and skips the reload, so reaching RefreshOrderList means the work completed. The other
// methods that use it rely on the same thing.
void TfrmEditOrders::ChangeCheckingMethod(int checkMethodID)
{
    if (!Starting("ChangeCheckingMethod", true))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.ChangeCheckingMethod(r, checkMethodID); });
    });
    RefreshOrderList();
}

void TfrmEditOrders::ChangeOrderMode(const QString &mode)
{
    if (!Starting(nullptr, false))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        // The mode is resolved once, before the rows are processed, so each order gets the same
        // ID. "None" becomes 0 without a lookup.
        const int modeID = mode == QLatin1String("None") ? 0 : s.ModeStatusID(mode);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.ChangeOrderMode(r, modeID); });
    });
    RefreshOrderList();
}

// Serves both the start date and the due date; the column name selects which. Orders that are not
// open can be refused one by one, hence the two texts for a full and a partial refusal.
void TfrmEditOrders::SetOpenOrderDate(const QString &column, const QDate &date)
{
    if (!Starting(nullptr, false))
        return;
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.SetOpenOrderDate(r, column, date); },
            {QStringLiteral("No records could be changed - some or all of the orders is not in OPEN status."),
             QStringLiteral(" orders could not be updated - orders must be OPEN.")});
    });
    if (committed)
        RefreshOrderList();
}

void TfrmEditOrders::SetShipFromDate(const QDate &date, bool shipmentTrigger)
{
    if (!Starting("ChangeShipFromDate", true))
        return;
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.SetShipFromDate(r, date, shipmentTrigger); },
            {eod::kNotShipped, QStringLiteral(" orders could not be updated - orders are closed.")});
    });
    if (committed)
        RefreshOrderList();
}

void TfrmEditOrders::SetConfirmFromDate(const QDate &date)
{
    if (!Starting("ChangeConfirmFromDate", true))
        return;
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.SetConfirmFromDate(r, date); },
            {QStringLiteral("No records could be changed - some or all of the orders has already been confirmed."),
             QStringLiteral(" orders could not be updated.")});
    });
    if (committed)
        RefreshOrderList();
}

// Clears one named column for the whole selection. The name comes from the handlers in the
// constructor as a fixed text and must be a column that ClearColumn can handle, since it is passed
// on as it is.
void TfrmEditOrders::RemoveColumn(const QString &column)
{
    if (!Starting(nullptr, false))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.ClearColumn(r, column); });
    });
    RefreshOrderList();
}

// Manages its own transaction instead of using RunWithRefusals, because a row can fail for three
// different reasons and the message depends on which of them occurred. Rows are sent first and
// counted by outcome; then the counts decide between commit, rollback and asking the user.
void TfrmEditOrders::SendInterfaceData()
{
    if (!Starting(nullptr, false))
        return;
    const QList<TEditOrderRow> rows = SelectedRows();
    int missing = 0, sent = 0, open = 0;
    bool refresh = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
        for (const TEditOrderRow &r : rows)
            switch (s.SendInterfaceData(r)) {
            case TCEditOrders::srSent:
                break;
            case TCEditOrders::srMissing:
                ++missing;
                break;
            case TCEditOrders::srAlreadySent:
                ++sent;
                break;
            case TCEditOrders::srOpen:
                ++open;
                break;
            }
        // The order of the tests matters: full success first, then a single shared reason, then a
        // mixed total refusal, and last the partial case. Of 5 orders, 2 missing and 3 open give 5
        // refused but no count of 5, so the general message appears. With 2 missing and 1 already
        // sent, 3 of 5 are refused and the user chooses whether to keep the other 2.
        const int refused = missing + sent + open;
        const int n = int(rows.size());
        if (refused == 0) {
            transaction.Commit();
            refresh = true;
        } else if (missing == n) {
            transaction.Rollback();
            ShowError(QStringLiteral("Interface data could not be sent - the orders do not exist anymore."));
        } else if (sent == n) {
            transaction.Rollback();
            ShowError(QStringLiteral("Interface data has already been sent."));
        } else if (open == n) {
            transaction.Rollback();
            ShowError(QStringLiteral("Interface data could not be sent - make sure the orders are closed."));
        } else if (refused == n) {
            transaction.Rollback();
            ShowInformation(
                QStringLiteral("Interface data could not be sent - make sure the orders exist and they are closed."));
        } else if (Confirm(QString::number(refused) + QStringLiteral(" of ") + QString::number(n)
                           + QStringLiteral(" records could not be sent - make sure the orders exist and they are "
                                            "closed.\r\nCommit rest of results?"))) {
            transaction.Commit();
            refresh = true;
        } else {
            transaction.Rollback();
        }
    });
    if (refresh)
        RefreshOrderList();
}

// Three checks stand between the choice and the write: the selection, the courier's existence and,
// for a courier that creates no tracking numbers, a warning. Each early return inside the block
// leaves committed false, so no reload follows.
void TfrmEditOrders::EditCourier(const QString &courierName)
{
    if (!Starting(nullptr, false))
        return;
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        // The name is resolved once; a name without a courier writes nothing.
        const int courierID = s.CourierID(courierName.toUpper());
        if (courierID < 0) {
            ShowError(QStringLiteral("Courier ") + courierName.toUpper() + QStringLiteral(" does not exist."));
            return;
        }
        // Asked once for the whole selection and before the first write, so declining leaves every
        // order as it was.
        if (!s.CourierCreatesTrackingNo(courierID)
            && !Confirm(QStringLiteral("Changing the courier to will remove all tracking numbers from the order and "
                                       "this cannot be undone. Continue?")))
            return;
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.SetCourier(r, courierID); },
            {eod::kNotShipped, QStringLiteral(" records could not be changed.")});
    });
    if (committed)
        RefreshOrderList();
}

// Links the whole selection to one sales order. The links are written first and the question comes
// afterwards with the transaction still open, so answering no rolls back both the links and
// whatever SalesOrderFor wrote on this query.
void TfrmEditOrders::CreateSalesOrder(const QString &salesOrderNo)
{
    if (!Starting(nullptr, false))
        return;
    const QList<TEditOrderRow> rows = SelectedRows();
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
        // Called once, ahead of the loop, so the rows share a single ID. The first selected order
        // is passed along with the upper-cased number; first() relies on Starting having ruled out
        // an empty selection.
        const int id = s.SalesOrderFor(salesOrderNo.toUpper(), rows.first().OrderID);
        for (const TEditOrderRow &r : rows)
            s.LinkSalesOrder(r, id);
        if (Confirm(QStringLiteral("Orders updated, commit results?"))) {
            transaction.Commit();
            committed = true;
        } else {
            transaction.Rollback();
        }
    });
    if (committed)
        RefreshOrderList();
}

void TfrmEditOrders::SetPriority(int priority)
{
    if (!Starting(nullptr, false))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.SetPriority(r, priority); });
    });
    RefreshOrderList();
}

void TfrmEditOrders::SetSequenceNo(int sequenceNo)
{
    if (!Starting(nullptr, false))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.SetSequenceNo(r, sequenceNo); });
    });
    RefreshOrderList();
}

void TfrmEditOrders::SetProcessArea(const QString &areaNo)
{
    if (!Starting(nullptr, false))
        return;
    bool committed = false;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        // Read once per run and used for both the row check and the two messages, so the order
        // type named to the user is the one the rule was applied with.
        const QString promo = gCore->GetSystemKey(*FWrite, QStringLiteral("PROMO_ORDERTYPE_CODE"));
        committed = s.RunWithRefusals(
            SelectedRows(), [&](const TEditOrderRow &r) { return s.SetProcessArea(r, areaNo, promo); },
            {QStringLiteral("No records could be changed as your selection did not contain any ") + promo
                 + QStringLiteral(" orders."),
             QStringLiteral(" orders could not be updated - you can only assign a process area to ") + promo
                 + QStringLiteral(" orders.")});
    });
    if (committed)
        RefreshOrderList();
}

void TfrmEditOrders::EditXDP(const QString &xdp)
{
    if (!Starting("ChangeXDP", true))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.SetXDP(r, xdp); });
    });
    RefreshOrderList();
}

// fromButton decides whether an empty selection is reported. Without it the method goes on with an
// empty list of rows, no bin is set for any order, and the list is simply reloaded. A binID of 0
// clears the bin.
void TfrmEditOrders::SetUnpackBin(int binID, bool fromButton)
{
    if (fromButton && !Starting(nullptr, false))
        return;
    FrozenDo([&] {
        TCEditOrders s(*gCore, *FWrite);
        s.RunAllOrNothing(SelectedRows(), [&](const TEditOrderRow &r) { s.SetUnpackBin(r, binID); });
    });
    RefreshOrderList();
}
