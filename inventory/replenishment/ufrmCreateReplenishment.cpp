/*
 * Lets a user add once-off replenishment requests and change or delete those still waiting. An
 * entry goes from the edits through btnAddClick into TCOnceOffRPL, which resolves bin and item,
 * tests the limit and inserts. Writing steps run through RunPanelStep on FWork, while the list has
 * its own query, FList, which is reloaded after each successful write. FRefreshing links ShowRPLs
 * with the auto-refresh countdown, so that a tick does not start a second reload.
 */
#include "inventory/replenishment/ufrmCreateReplenishment.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "core/widgets/uColumnEdits.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/replenishment/uOnceOffRPL.h"
#include "inventory/replenishment/uScanCapture.h"
#include "inventory/replenishment/ufrmSupervisorOverride.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TfrmCreateReplenishment::TfrmCreateReplenishment(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCreateReplenishment"));
    setWindowTitle(QStringLiteral("Create Replenishment"));
    // When Opened() says no, none of the controls below are created and their member pointers stay
    // null.
    if (!Opened())
        return;
    // Any end of the dialog other than Accepted gives 0, which btnAddClick takes as a refusal.
    OnSupervisorOverride = [](QWidget *parent) {
        TfrmSupervisorOverride dialog(parent);
        return dialog.exec() == QDialog::Accepted ? dialog.SupervisorUID : 0;
    };

    auto *details = new QGroupBox(QStringLiteral(" RPL details "), this);
    details->setObjectName(QStringLiteral("gbDetails"));
    auto *form = new QFormLayout(details);
    // Creates a named edit and appends its row at once, so the order of the calls below is the
    // order of the rows on the form.
    auto edit = [&](const char *name, const char *caption) {
        auto *e = new QLineEdit(details);
        e->setObjectName(QLatin1String(name));
        form->addRow(QLatin1String(caption), e);
        return e;
    };
    AddCaptureCombos(details, form, FClients, FCustomers);
    FKanban = edit("edtKanban", "Kanban");
    FBinNo = edit("edtBinNo", "Bin");
    FSKUNo = edit("edtSKUNo", "SKU");
    FDemandQty = edit("edtDemandQty", "Qty");
    FCardCode = edit("edtCardCode", "Code");
    // This limits typing; text set from a scanned card is checked again by CapturedQuantity when
    // the entry is added.
    RestrictNumerics(FDemandQty);
    RestrictNumerics(FCardCode);
    BindColumnWidth(FCardCode, dmMain->dbMain(), QStringLiteral("ONCEOFFRPL"), QStringLiteral("CARDCODE"));
    FAdd = new QPushButton(QStringLiteral("Add"), details);
    FAdd->setObjectName(QStringLiteral("btnAdd"));
    form->addRow(QString(), FAdd);
    FMessage = new TMessagePanel(details);
    form->addRow(FMessage);

    auto *waiting = new QGroupBox(QStringLiteral(" RPL's to process "), this);
    waiting->setObjectName(QStringLiteral("gbRPLs"));
    auto *list = new QVBoxLayout(waiting);
    auto *bar = new QHBoxLayout;
    FShow = new QPushButton(QStringLiteral("Refresh now"), waiting);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FAutoRefresh = new QCheckBox(AutoRefreshCaption, waiting);
    FAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    FInterval = new QSpinBox(waiting);
    FInterval->setObjectName(QStringLiteral("edtRefreshInterval"));
    // The value becomes the countdown's next count: 1 reloads on every one-second tick, 3600 once
    // an hour.
    FInterval->setRange(1, 3600);
    FInterval->setValue(30);
    bar->addWidget(FShow);
    bar->addWidget(FAutoRefresh);
    bar->addWidget(FInterval);
    bar->addStretch(1);
    list->addLayout(bar);
    // The first text of each column names a field that WaitingSQL has to deliver. RPLID and
    // DEMANDQTY are also read from the query by the popup's actions, so renaming them affects more
    // than the grid.
    const TDataGrid g = MakeDataGrid(this, &dmMain->dbMain(), "qryRPL", "grdRPL",
                                     {{QStringLiteral("RPLID"), QStringLiteral("ID"), 50},
                                      {QStringLiteral("BUILDING"), QStringLiteral("Building"), 120},
                                      {QStringLiteral("AREA"), QStringLiteral("Area"), 120},
                                      {QStringLiteral("BINNO"), QStringLiteral("Bin"), 70},
                                      {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 100},
                                      {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 100},
                                      {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 60},
                                      {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 60},
                                      {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Dep"), 90},
                                      {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                      {QStringLiteral("STYLEDESC"), QStringLiteral("Style Description"), 140},
                                      {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
                                      {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
                                      {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
                                      {QStringLiteral("DEMANDQTY"), QStringLiteral("Demand Qty"), 70},
                                      {QStringLiteral("CARDCODE"), QStringLiteral("Card code"), 60},
                                      {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 120},
                                      {QStringLiteral("CREATEDBY"), QStringLiteral("Created By"), 110},
                                      {QStringLiteral("PROCESSEDDATE"), QStringLiteral("Date Processed"), 120},
                                      {QStringLiteral("ITEMAVAILQTY"), QStringLiteral("Item Avail"), 70},
                                      {QStringLiteral("ITEMAVAILALLQTY"), QStringLiteral("Item Avail All"), 80},
                                      {QStringLiteral("PROCESSRESULT"), QStringLiteral("Result"), 140},
                                      {QStringLiteral("SUPERVISOR"), QStringLiteral("Supervisor Override"), 120}});
    FList = g.Query;
    FGrid = g.Grid;
    list->addWidget(FGrid, 1);
    // A query of its own for the writes, so that their statements do not replace the result the
    // grid is showing.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPopup = MakeGridPopup(FGrid, "ppRPL", this);
    FUpdateQty = AddMenuItem(FPopup, "mnuUpdateQty", QStringLiteral("Update quantity"));
    FDelete = AddMenuItem(FPopup, "mnuDeleteRPL", QStringLiteral("Delete RPL"));
    // The items are enabled as the menu opens, because the current row may have changed or gone
    // since the last time.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    connect(FUpdateQty, &QAction::triggered, this, [this] { ShowErrorsOf([this] { mnuUpdateQtyClick(); }); });
    connect(FDelete, &QAction::triggered, this, [this] { ShowErrorsOf([this] { mnuDeleteClick(); }); });

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("tmrRefresh"));
    TRefreshCountdown::TSetup countdown;
    countdown.Box = FAutoRefresh;
    countdown.Interval = FInterval;
    countdown.Timer = FTimer;
    countdown.FirstCount = 3;
    // While the interval box is hidden the user cannot change it, so the running countdown keeps
    // the value set before the tick.
    countdown.HideInterval = true;
    countdown.IdleCaption = [] { return AutoRefreshCaption; };
    countdown.Busy = [this] { return FRefreshing; };
    // The countdown resets its count after Reload returns, so a failure has to end here in a
    // message and must not leave the lambda.
    countdown.Reload = [this] { ShowErrorsOf([this] { ShowRPLs(); }); };
    // Created after the box, the interval and the timer, which its constructor uses straight away.
    FCountdown = new TRefreshCountdown(countdown, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(details);
    layout->addWidget(waiting, 1);

    // Fires on every change, so the other edits are already filled when an Enter at the end of a
    // scan reaches EditEnter.
    connect(FKanban, &QLineEdit::textChanged, this, [this] { KanbanChange(); });
    // The bin edit is left out: Enter there adds nothing.
    for (QLineEdit *e : {FSKUNo, FDemandQty, FKanban, FCardCode})
        connect(e, &QLineEdit::returnPressed, this, [this] { EditEnter(); });
    // Needs no ShowErrorsOf, as RunPanelStep puts a failure of the add on the panel.
    connect(FAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowRPLs(); }); });
}

TfrmCreateReplenishment::~TfrmCreateReplenishment() = default;

void TfrmCreateReplenishment::FormShow()
{
    TfrmBase::FormShow();
    // The three steps share one guard and run in order, so the combos are filled after the list
    // has loaded.
    ShowErrorsOf([this] {
        ShowRPLs();
        ShowPanelMessage(QString());
        FillCaptureClients(FClients, FCustomers);
    });
}

void TfrmCreateReplenishment::ShowPanelMessage(const QString &text)
{
    FMessage->ShowPanelMessage(text);
}

// Lets a failure through to the caller after FRefreshing is reset. Direct callers wrap it in
// ShowErrorsOf; inside RunPanelStep the panel shows it.
void TfrmCreateReplenishment::ShowRPLs()
{
    ReloadWhileBusy(FRefreshing, [this] { RefreshQuery(*FList, TCOnceOffRPL::WaitingSQL(), 1); });
}

void TfrmCreateReplenishment::KanbanChange()
{
    // The null line-side edit makes ApplyCardText read the 28-character card.
    ApplyCardText({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, nullptr});
}

// Resetting the edits belongs to Enter alone; a click on Add leaves them filled, so a similar
// entry can follow.
void TfrmCreateReplenishment::EditEnter()
{
    btnAddClick();
    ReadyForNextEntry({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, nullptr});
}

// Checks the edits before a transaction is opened, then does the rest as one step. The limit
// question and the supervisor dialog are answered inside that transaction. Refusing either one
// throws LimitMessage, which rolls the step back and appears in red on the panel.
void TfrmCreateReplenishment::btnAddClick()
{
    if (!CaptureFilled(FClients, FCustomers, {FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, nullptr})) {
        ShowError(QStringLiteral("Please supply all values."));
        return;
    }
    RunPanelStep(
        FMessage, *FWork,
        [this] {
            // Taken first, so a bad quantity ends the step before bin or item is looked up.
            const int demand = CapturedQuantity({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, nullptr});
            TCOnceOffRPL rpl(*gCore, *FWork);
            const TRPLTarget target = rpl.Resolve(FBinNo->text(), FSKUNo->text(), FCustomers->ActualInt());
            // Stays 0 when the limit is not reached, so Insert gets a supervisor's id just for an
            // overridden request.
            int supervisor = 0;
            if (rpl.LimitReached(target)) {
                if (MessageDlg(QStringLiteral("The limit for RPL routes against this SKU has already been reached.\r\n"
                                              "Create a RPL route anyway?"),
                               TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo)
                    != mrYes)
                    throw Exception(TCOnceOffRPL::LimitMessage);
                supervisor = OnSupervisorOverride(this);
                if (supervisor <= 0)
                    throw Exception(TCOnceOffRPL::LimitMessage);
            }
            // The card code may be empty here, since CaptureFilled does not ask for it.
            rpl.Insert(target, demand, FCardCode->text().trimmed(), supervisor);
        },
        [this] { ShowRPLs(); }, QStringLiteral("RPL item created"));
}

// Gives 0 for a closed or empty list, which the callers treat as "no row selected". The closed
// list is tested first, so no field is read from it.
int TfrmCreateReplenishment::CurrentRPL() const
{
    return FList->Active() && !FList->IsEmpty() ? FList->FieldByName("RPLID").AsInteger() : 0;
}

void TfrmCreateReplenishment::UpdatePopup()
{
    const bool rows = CurrentRPL() > 0;
    FUpdateQty->setEnabled(rows);
    FDelete->setEnabled(rows);
}

void TfrmCreateReplenishment::mnuUpdateQtyClick()
{
    const int id = CurrentRPL();
    int qty = 0;
    // AskNewQuantity is also false for an unchanged quantity, so in that case nothing is written
    // and the panel keeps its text.
    if (id <= 0
        || !AskNewQuantity(QStringLiteral("Edit order qty"), QStringLiteral("Please enter the new RPL quantity for the selected item"),
                           FList->FieldByName("DEMANDQTY").AsString(), qty))
        return;
    const TField &shown = FList->FieldByName("DEMANDQTY");
    // A NULL quantity is passed as a null of type int. That is still a valid QVariant and so
    // differs from the parameter's default, which means that no shown quantity was given.
    const QVariant shownQty = shown.IsNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(shown.AsInteger());
    // Capturing by reference is enough, because RunPanelStep runs the work before it returns.
    RunPanelStep(
        FMessage, *FWork, [&] { TCOnceOffRPL(*gCore, *FWork).UpdateQty(id, qty, shownQty); }, [this] { ShowRPLs(); },
        QStringLiteral("RPL item updated"));
}

void TfrmCreateReplenishment::mnuDeleteClick()
{
    // Held in a local before the question, so the request named by the row stays the one deleted
    // even if the list reloads while the question is open.
    const int id = CurrentRPL();
    if (id <= 0 || !Confirm(QStringLiteral("Are you sure you want to delete this RPL item?")))
        return;
    RunPanelStep(
        FMessage, *FWork, [&] { TCOnceOffRPL(*gCore, *FWork).Delete(id); }, [this] { ShowRPLs(); },
        QStringLiteral("RPL item deleted"));
}
