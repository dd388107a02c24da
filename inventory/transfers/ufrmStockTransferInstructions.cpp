/*
 * Runs a master and detail screen: the upper grid lists transfer instructions found by the filter,
 * and the lower one the lines of the current instruction. Moving in the upper grid reloads the
 * lower, and each change of row or data sets afresh which menu items are enabled. Closing a line
 * or completing an instruction first tries the normal way in one transaction; if that does not
 * succeed, the user is asked and a second transaction does it short. The grids are then read again
 * from the database.
 */
#include "inventory/transfers/ufrmStockTransferInstructions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/grid/uFilterPanel.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Asked only after CloseLineIfTransferred() has given false; ShortInstructionQuestion has the same
// place after CompleteInstructionIfLinesClosed().
const QString EnquiryShortLineQuestion = QStringLiteral(
    "The instruction has not been entirely transfered. Are you sure you want to complete the line as short?\r\n"
    "This will be interfaced to the parent system as short!");
const QString ShortInstructionQuestion = QStringLiteral(
    "The instruction has not been entirely transfered. Are you sure you want to complete the instruction as short?"
    "\r\nThis will be interfaced to the parent system as short!");

// The grid is made without columns, then gets them in the order of the list, each with the same
// starting width of 90.
TDataGrid MakeGrid(QWidget *owner, const char *query, const char *grid,
                   const QList<std::pair<QString, QString>> &columns)
{
    TDataGrid g = MakeDataGrid(owner, &dmMain->dbMain(), query, grid, {});
    for (const auto &[field, title] : columns)
        g.Grid->AddColumn(field, title, 90);
    return g;
}

// Gives 0 when the query is closed or has no rows, so callers can ask for the current row's ID
// without checking first and take 0 as "no row".
int EnquiryCurrent(TPgQuery *query, const char *field)
{
    return query->Active() && !query->IsEmpty() ? query->FieldByName(field).AsInteger() : 0;
}

} // namespace

TfrmStockTransferInstructions::TfrmStockTransferInstructions(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStockTransferInstructions"));
    setWindowTitle(QStringLiteral("Stock Transfer Instructions"));
    // On this early return the widgets, grids and actions stay null, and the methods below use
    // them unchecked.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlFilter"));
    FPanel = panel;
    TFilterPanelLayout filterLayout(panel, 5);
    FInstructionNo = filterLayout.Edit(QStringLiteral("edtInstructionNo"), QStringLiteral("Instruction"));
    MakeUpperCaseEdit(FInstructionNo);
    FType = filterLayout.Combo("cmbType", QStringLiteral("Type"));
    FCreatedBox = filterLayout.Combo("cmbCreated", QStringLiteral("Created"));
    FStatus = filterLayout.Combo("cmbStatus", QStringLiteral("Status"));
    FShow = new QPushButton(QStringLiteral("&Show"), panel);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FShow->setDefault(true);
    // Puts the button on a row of its own below the filters. Four controls are placed, so Cell()
    // is 4 and 4 / 5 + 1 gives row 1, under row 0. The 5 must stay the same as the pairs per row
    // given to filterLayout.
    filterLayout.Grid()->addWidget(FShow, filterLayout.Cell() / 5 + 1, 0, 1, 2);
    TCreatedRange::Fill(FCreatedBox);
    // Text and key are the same here. Filter() compares the text, so a status renamed here must be
    // renamed there too, or it falls through to stAny as "[any]" does.
    for (const char *status : {"[any]", "New", "New + WIP", "WIP Only", "Closed"})
        FStatus->AddItem(QString::fromLatin1(status), QString::fromLatin1(status));

    FHeaders = MakeGrid(this, "qryTransferHeaders", "grdTransferHeaders", TCTransferInstructions::InstructionColumns());
    FLines = MakeGrid(this, "qryTransferLines", "grdTransferLines", TCTransferInstructions::LineColumns());
    QMenu *headerPopup = MakeGridPopup(FHeaders.Grid, "ppTransferHeaders", this);
    FComplete = AddMenuItem(headerPopup, "miCompleteInstruction", QStringLiteral("Complete instruction"));
    QMenu *linePopup = MakeGridPopup(FLines.Grid, "ppTransferLines", this);
    FCloseLine = AddMenuItem(linePopup, "miCloseLine", QStringLiteral("Close line"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(MakeGroupBox(this, "gbInstructions", QStringLiteral("Instructions"), FHeaders.Grid), 1);
    layout->addWidget(MakeGroupBox(this, "gbInstructionDetail", QStringLiteral("Instruction detail"), FLines.Grid),
                      1);

    // Qt does not support exceptions that leave a slot, so the handlers that search or write run
    // inside ShowErrorsOf().
    connect(FCreatedBox, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbCreatedChange(); }); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowInstructions(); }); });
    connect(FInstructionNo, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowInstructions(); }); });
    // The lines follow the headers on either signal: a move to another record or a change in the
    // data itself.
    connect(FHeaders.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowTransferLines(); }); });
    connect(FHeaders.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowTransferLines(); }); });
    // Both grids are watched because the two menu items depend on different ones: closing on the
    // current line, completing on the current header.
    for (TDataSource *source : {FHeaders.Source, FLines.Source}) {
        connect(source, &TDataSource::RecordChanged, this, [this] { UpdatePopupItems(); });
        connect(source, &TDataSource::DataChanged, this, [this] { UpdatePopupItems(); });
    }
    connect(headerPopup, &QMenu::aboutToShow, this, [this] { UpdatePopupItems(); });
    connect(linePopup, &QMenu::aboutToShow, this, [this] { UpdatePopupItems(); });
    connect(FComplete, &QAction::triggered, this, [this] { ShowErrorsOf([this] { miCompleteInstructionClick(); }); });
    connect(FCloseLine, &QAction::triggered, this, [this] { ShowErrorsOf([this] { miCloseLineClick(); }); });

    ShowErrorsOf([this] { gCore->FillTransferTypes(FType, true); });
    FCreatedBox->setCurrentIndex(0);
    // Called directly so that FCreated is filled before the first search, whether or not setting
    // the index raised the changed signal.
    cmbCreatedChange();
    FStatus->setCurrentIndex(FStatus->findText(QStringLiteral("New")));
    UpdatePopupItems();
}

TfrmStockTransferInstructions::~TfrmStockTransferInstructions() = default;

// Filter() takes its dates from FCreated and not from the box, so this must run after each change
// of the box.
void TfrmStockTransferInstructions::cmbCreatedChange()
{
    FCreated.Apply(FCreatedBox);
}

TInstructionFilter TfrmStockTransferInstructions::Filter() const
{
    TInstructionFilter f;
    f.InstructionNo = FInstructionNo->text();
    f.Type = FType->currentText();
    f.From = FCreated.From;
    f.To = FCreated.To;
    const QString status = FStatus->currentText();
    f.Status = status == QLatin1String("New")         ? TInstructionFilter::stNew
               : status == QLatin1String("New + WIP") ? TInstructionFilter::stNewWIP
               : status == QLatin1String("WIP Only")  ? TInstructionFilter::stWIP
               : status == QLatin1String("Closed")    ? TInstructionFilter::stClosed
                                                      : TInstructionFilter::stAny;
    // The grid's sort goes into the statement, so a reload asks for the same order again.
    f.Sort = FHeaders.Grid->SortFields();
    return f;
}

// Also serves as the reload after a short close or a completion. If the long-search question is
// declined, it returns before touching either query and both grids keep their rows.
void TfrmStockTransferInstructions::ShowInstructions()
{
    if (!gCore->ConfirmLongSearch(FPanel, 1))
        return;
    const TTransferStatement s = TCTransferInstructions(*gCore, *FHeaders.Query).Instructions(Filter());
    dmMain->UpdateActivity(QStringLiteral("Transfer Instructions enquiry"));
    // The position has to be saved while the old rows are still open, and can be restored only
    // once the new ones are there.
    SaveRecordPosition(*FHeaders.Query, 1);
    FHeaders.Query->Close();
    RunSQL(*FHeaders.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FHeaders.Query, 1);
    ShowTransferLines();
}

void TfrmStockTransferInstructions::ShowTransferLines()
{
    const int transferID = EnquiryCurrent(FHeaders.Query, "TRANSFERID");
    SaveRecordPosition(*FLines.Query, 2);
    FLines.Query->Close();
    // With no current header the lines query stays closed, so the lines of the previous
    // instruction do not remain on view.
    if (transferID == 0)
        return;
    const TTransferStatement s =
        TCTransferInstructions(*gCore, *FLines.Query).Lines(transferID, FLines.Grid->SortFields());
    RunSQL(*FLines.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FLines.Query, 2);
    UpdatePopupItems();
}

// The one place that decides what may be closed or completed. Both click handlers call it first
// and then test the action, so a row whose status no longer fits is left alone. Instructions of
// other statuses can be listed but not completed here.
void TfrmStockTransferInstructions::UpdatePopupItems()
{
    FCloseLine->setEnabled(EnquiryCurrent(FLines.Query, "STATUSID") == TCTransferInstructions::OpenLineStatus);
    FComplete->setEnabled(EnquiryCurrent(FHeaders.Query, "STATUSID") == TCTransferInstructions::NewStatus);
}

void TfrmStockTransferInstructions::miCloseLineClick()
{
    UpdatePopupItems();
    if (!FCloseLine->isEnabled())
        return;
    // Both IDs are read before the reloads, which can change the current row.
    const int lineID = EnquiryCurrent(FLines.Query, "TRANSFERLINEID");
    const int transferID = EnquiryCurrent(FLines.Query, "TRANSFERID");
    // A separate query leaves the grids' open rows undisturbed; it uses the same connection as the
    // transactions below.
    TPgQuery q(&dmMain->dbMain(), nullptr);
    TCTransferInstructions s(*gCore, q);
    bool closed = false;
    {
        // The block ends this transaction before the question is asked, so none is held open while
        // the user decides.
        TPgTransaction t(dmMain->dbMain());
        closed = s.CloseLineIfTransferred(lineID, TCTransferInstructions::cmEnquiry);
        t.Commit();
    }
    if (!closed) {
        if (!Confirm(EnquiryShortLineQuestion))
            return;
        // Closed short, so the host hears of it as short.
        TPgTransaction t(dmMain->dbMain());
        // Closing the line and completing its instruction for export share one transaction, so
        // both are committed together.
        s.CloseLineShort(lineID);
        s.CompleteInstructionForExport(transferID);
        t.Commit();
        ShowInstructions();
    } else {
        // After a normal close only the lines are read again; the short close above also deals
        // with the instruction, so it reloads the headers as well.
        ShowTransferLines();
    }
    ShowInformation(QStringLiteral("Transfer instruction line successfully closed"));
}

// Works in the two steps of miCloseLineClick(), but for the whole instruction. If its lines are
// already closed, it is completed without a question.
void TfrmStockTransferInstructions::miCompleteInstructionClick()
{
    UpdatePopupItems();
    if (!FComplete->isEnabled())
        return;
    const int transferID = EnquiryCurrent(FHeaders.Query, "TRANSFERID");
    TPgQuery q(&dmMain->dbMain(), nullptr);
    TCTransferInstructions s(*gCore, q);
    bool completed = false;
    {
        TPgTransaction t(dmMain->dbMain());
        completed = s.CompleteInstructionIfLinesClosed(transferID);
        t.Commit();
    }
    if (completed) {
        ShowInstructions();
        ShowInformation(QStringLiteral("Transfer instruction successfully completed"));
        return;
    }
    if (!Confirm(ShortInstructionQuestion))
        return;
    {
        TPgTransaction t(dmMain->dbMain());
        // The lines are closed before the instruction is completed, within the same transaction.
        // Declining the question above leaves both untouched.
        s.CloseInstructionLines(transferID);
        completed = s.CompleteInstructionForExport(transferID);
        t.Commit();
    }
    // The reload comes whatever the outcome, so the grids show what the database holds; success is
    // reported only when the completion returned true.
    ShowInstructions();
    if (completed)
        ShowInformation(QStringLiteral("Transfer instruction successfully completed"));
}
