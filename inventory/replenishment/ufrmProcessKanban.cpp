/*
 * Books scanned or typed kanban cards under a process ID, lists them by filter, and prints,
 * completes, changes or deletes them. An entry runs from the edits through btnAddClick into
 * TCKanbanCards; the list runs from the filter controls through Filter and ListStatement into
 * FList. FExistingProcess and the process ID edit change together in ShowProcessID and decide
 * whether an add asks first. Adding, changing a quantity and deleting report on the message panel
 * through RunPanelStep, while completing goes through WriteCards and reports failures in a dialog.
 * FRefreshing holds back the countdown during a reload.
 */
#include "inventory/replenishment/ufrmProcessKanban.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "core/widgets/uColumnEdits.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/replenishment/uKanbanPrint.h"
#include "inventory/replenishment/uScanCapture.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Backgrounds of the process ID edit: light red for an ID that already existed, pale green for one
// just drawn from the sequence. ShowProcessID chooses between them.
const QColor KkExistingID(0xFF, 0x80, 0x80);
const QColor KkNewID(0xE6, 0xFF, 0xE6);

} // namespace

TfrmProcessKanban::TfrmProcessKanban(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessKanban"));
    setWindowTitle(QStringLiteral("Process Kanban Cards"));
    // Without Opened() the controls are not built and the member pointers stay null.
    if (!Opened())
        return;
    // FWork is created further down. The lambda holds this and reads the member when a report is
    // printed, so the order does no harm. Printing new cards passes false for preview, re-printing
    // passes true.
    OnPrint = [this](int printID, bool preview) {
        TCKanbanCards cards(*gCore, *FWork);
        PrintKanbanReport(cards, printID, preview, this);
    };

    // --- the card
    auto *details = new QGroupBox(QStringLiteral(" Kanban Card Details "), this);
    details->setObjectName(QStringLiteral("gbDetails"));
    auto *form = new QFormLayout(details);
    // Adds a named edit as the next row of the form. With digits set its typing is restricted;
    // card, bin and SKU stay open because they may hold other characters.
    auto edit = [&](const char *name, const char *caption, bool digits) {
        auto *e = new QLineEdit(details);
        e->setObjectName(QLatin1String(name));
        form->addRow(QLatin1String(caption), e);
        if (digits)
            RestrictNumerics(e);
        return e;
    };
    AddCaptureCombos(details, form, FClients, FCustomers);
    FKanban = edit("edtKanban", "Kanban card", false);
    FBinNo = edit("edtBinNo", "Bin", false);
    FSKUNo = edit("edtSKUNo", "SKU", false);
    FDemandQty = edit("edtDemandQty", "Qty", true);
    FCardCode = edit("edtCardCode", "Code", true);
    // Handing this edit to ApplyCardText is what selects the 33-character card, whose code has 5
    // characters and is followed by the line side.
    FLineSide = edit("edtLineSide", "Line", true);
    BindColumnWidth(FCardCode, dmMain->dbMain(), QStringLiteral("KANBANCARDS"), QStringLiteral("CARDCODE"));
    BindColumnWidth(FLineSide, dmMain->dbMain(), QStringLiteral("KANBANCARDS"), QStringLiteral("LINESIDECODE"));
    auto *process = new QHBoxLayout;
    FProcessID = new QLineEdit(details);
    FProcessID->setObjectName(QStringLiteral("edtProcessID"));
    // The number changes through ShowProcessID alone. btnAddClick reads it back from the text, so
    // nobody may type here.
    FProcessID->setReadOnly(true);
    FProcessID->setAutoFillBackground(true);
    FNext = new QPushButton(QStringLiteral("Next"), details);
    FNext->setObjectName(QStringLiteral("btnNextCardID"));
    FNext->setToolTip(QStringLiteral("Get next process ID"));
    process->addWidget(FProcessID);
    process->addWidget(FNext);
    form->addRow(QStringLiteral("Process ID"), process);
    FAdd = new QPushButton(QStringLiteral("Add"), details);
    FAdd->setObjectName(QStringLiteral("btnAdd"));
    form->addRow(QString(), FAdd);
    FMessage = new TMessagePanel(details);
    form->addRow(FMessage);

    // --- the list's filters
    auto *scanned = new QGroupBox(QStringLiteral(" Kanban cards scanned "), this);
    scanned->setObjectName(QStringLiteral("gbCards"));
    auto *filters = new QGridLayout;
    auto check = [&](const char *name, const char *caption) {
        auto *c = new QCheckBox(QLatin1String(caption), scanned);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto radio = [&](const char *name, const char *caption) {
        auto *r = new QRadioButton(QLatin1String(caption), scanned);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    // The three radio buttons exclude one another because they have the same parent. One is
    // checked from the start, so Filter finds a choice on the first load.
    FUnprinted = radio("rbtnUnprinted", "Unprinted");
    FUnprinted->setChecked(true);
    FPrinted = radio("rbtnPrinted", "Printed");
    FByPrintID = radio("rbtnPrintID", "Print ID");
    FPrintID = new QSpinBox(scanned);
    FPrintID->setObjectName(QStringLiteral("edtPrintID"));
    // The upper end is the largest int, so any print ID that fits the filter's field can be
    // entered.
    FPrintID->setRange(0, 2147483647);
    FShow = new QPushButton(QStringLiteral("Show cards"), scanned);
    FShow->setObjectName(QStringLiteral("btnShowCards"));
    FInterval = new QSpinBox(scanned);
    FInterval->setObjectName(QStringLiteral("edtRefreshInterval"));
    FInterval->setRange(1, 3600);
    FInterval->setValue(30);
    // Left without a caption here; the countdown's constructor sets it from IdleCaption, which
    // shows the interval.
    FAutoRefresh = check("chkAutoRefresh", "");
    FAutoPrint = check("chkAutoPrint", "Auto-print after each auto-refresh");
    FSourceArea = new QLineEdit(scanned);
    FSourceArea->setObjectName(QStringLiteral("edtSourceArea"));
    FSelectLocations = new QPushButton(QStringLiteral("..."), scanned);
    FSelectLocations->setObjectName(QStringLiteral("btnSelectLocations"));
    FCustomerFilter = new TJHComboBox(scanned);
    FCustomerFilter->setObjectName(QStringLiteral("cmbCustomerFilter"));
    FEmptyOnly = check("chkEmptySourceAreas", "Empty source areas only");
    FExact = check("chkMultiSourceAreas", "Multiple source areas - exact source area match");
    FNonMatch = check("chkMultiSourceAreasNonMatch",
                      "Multiple source areas - cards with more than one source area (source area filter is ignored)");
    filters->addWidget(FUnprinted, 0, 0);
    filters->addWidget(FPrinted, 0, 1);
    filters->addWidget(FByPrintID, 0, 2);
    filters->addWidget(FPrintID, 0, 3);
    filters->addWidget(FShow, 0, 4);
    filters->addWidget(FAutoRefresh, 1, 0, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("Refresh interval (seconds)"), scanned), 1, 3);
    filters->addWidget(FInterval, 1, 4);
    filters->addWidget(FAutoPrint, 2, 0, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("Source area"), scanned), 3, 0);
    filters->addWidget(FSourceArea, 3, 1, 1, 2);
    filters->addWidget(FSelectLocations, 3, 3);
    filters->addWidget(new QLabel(QStringLiteral("Customer"), scanned), 4, 0);
    filters->addWidget(FCustomerFilter, 4, 1, 1, 2);
    filters->addWidget(FEmptyOnly, 5, 0, 1, 5);
    filters->addWidget(FExact, 6, 0, 1, 5);
    filters->addWidget(FNonMatch, 7, 0, 1, 5);

    // The first text of each column is a field that the list statement has to deliver. The menu
    // actions read CARDID, PROCESSID, PRINTID and QTY from the query by these names, and STATUSID,
    // which has no column here.
    const TDataGrid g = MakeDataGrid(this, &dmMain->dbMain(), "qryCards", "grdCards",
                                     {{QStringLiteral("CARDID"), QStringLiteral("Card ID"), 60},
                                      {QStringLiteral("PROCESSID"), QStringLiteral("Process ID"), 60},
                                      {QStringLiteral("BUILDING"), QStringLiteral("Building"), 110},
                                      {QStringLiteral("AREA"), QStringLiteral("Area"), 110},
                                      {QStringLiteral("BINNO"), QStringLiteral("Bin"), 70},
                                      {QStringLiteral("REFERENCE"), QStringLiteral("Route"), 70},
                                      {QStringLiteral("SOURCEAREAS"), QStringLiteral("Source Areas"), 90},
                                      {QStringLiteral("SOURCEBINS"), QStringLiteral("Source Bins"), 110},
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
                                      {QStringLiteral("CARDCODE"), QStringLiteral("Card Code"), 60},
                                      {QStringLiteral("LINESIDECODE"), QStringLiteral("Line Side"), 60},
                                      {QStringLiteral("QTY"), QStringLiteral("Qty"), 50},
                                      {QStringLiteral("PRINTID"), QStringLiteral("Print ID"), 60},
                                      {QStringLiteral("PRINTDATE"), QStringLiteral("Print Date"), 120},
                                      {QStringLiteral("PRINTUSER"), QStringLiteral("Print User"), 110},
                                      {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 120},
                                      {QStringLiteral("CREATEDBY"), QStringLiteral("Created By"), 110},
                                      {QStringLiteral("COMPLETEDATE"), QStringLiteral("Completed"), 120},
                                      {QStringLiteral("COMPLETEDBY"), QStringLiteral("Completed By"), 110},
                                      {QStringLiteral("CUSTOMERNO"), QStringLiteral("Customer No"), 60}});
    FList = g.Query;
    FGrid = g.Grid;
    // Hiding a column does not remove its field from the query, so the current card's ID can still
    // be read.
    for (const char *hidden : {"CARDID", "CUSTOMERNO"})
        FGrid->FindColumn(QLatin1String(hidden))->SetVisible(false);
    // Writes, sequence reads and printing use this query, so the result behind the grid is
    // replaced by a reload and not by them.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FPrintNew = new QPushButton(QStringLiteral("Print new cards"), this);
    FPrintNew->setObjectName(QStringLiteral("btnPrintNew"));
    // The filter grid was made without a parent; adding it to this layout gives it its place and
    // its owner.
    auto *list = new QVBoxLayout(scanned);
    list->addLayout(filters);
    list->addWidget(FGrid, 1);
    list->addWidget(FPrintNew, 0, Qt::AlignLeft);

    FPopup = MakeGridPopup(FGrid, "ppCards", this);
    // Binds a menu entry to a member function and shows its failures. The name becomes the key for
    // MenuItem, so it has to match the one used in UpdatePopup; an unknown name is looked up as
    // null.
    auto item = [this](const char *name, const char *caption, void (TfrmProcessKanban::*click)()) {
        connect(AddMenuItem(FPopup, name, QLatin1String(caption)), &QAction::triggered, this,
                [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    item("mnuCompleteCard", "Complete card", &TfrmProcessKanban::mnuCompleteCardClick);
    item("mnuCompleteProcess", "Complete cards for Process ID", &TfrmProcessKanban::mnuCompleteProcessClick);
    item("mnuCompletePrint", "Complete cards for Print ID", &TfrmProcessKanban::mnuCompletePrintClick);
    item("mnuReprint", "Re-print report", &TfrmProcessKanban::mnuReprintClick);
    item("mnuUpdateQty", "Update quantity", &TfrmProcessKanban::mnuUpdateQtyClick);
    item("mnuDeleteCard", "Delete card", &TfrmProcessKanban::mnuDeleteCardClick);
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("tmrRefresh"));
    TRefreshCountdown::TSetup countdown;
    countdown.Box = FAutoRefresh;
    countdown.Interval = FInterval;
    countdown.Timer = FTimer;
    // The first tick comes at once, so the caption starts at 4 and the first reload follows four
    // seconds after ticking the box.
    countdown.FirstCount = 5;
    // HideInterval keeps its default, so the interval stays visible and can be changed during the
    // count; the new value is used after the next reload.
    countdown.IdleCaption = [this] { return IdleCaption(); };
    countdown.Busy = [this] { return FRefreshing; };
    // New cards are printed before the last reload, so the list shows their state after printing.
    // Both parts show their own errors, as the countdown needs a Reload that does not throw.
    // Printing uses the filters as they stand at that moment.
    countdown.Reload = [this] {
        if (FAutoPrint->isChecked())
            btnPrintNewClick();
        ShowErrorsOf([this] { RefreshCards(); });
    };
    FCountdown = new TRefreshCountdown(countdown, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(details);
    layout->addWidget(scanned, 1);

    connect(FKanban, &QLineEdit::textChanged, this, [this] { KanbanChange(); });
    // The bin edit is missing on purpose of this list's effect: Enter there does not add. In the
    // card edit the change signal has filled the others before Enter arrives.
    for (QLineEdit *e : {FSKUNo, FDemandQty, FKanban, FCardCode, FLineSide})
        connect(e, &QLineEdit::returnPressed, this, [this] { EditEnter(); });
    connect(FNext, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnNextCardIDClick(); }); });
    connect(FAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { RefreshCards(); }); });
    // The sort order is part of the statement: Filter takes it from the grid's columns, so a click
    // on a title needs a new load.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { RefreshCards(); }); });
    connect(FPrintNew, &QPushButton::clicked, this, [this] { btnPrintNewClick(); });
    connect(FSelectLocations, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSelectLocationsClick(); }); });
    // Choosing a number implies filtering by it. The list itself changes at the next reload, for
    // instance by "Show cards".
    connect(FPrintID, &QSpinBox::valueChanged, this, [this] { FByPrintID->setChecked(true); });
    connect(FInterval, &QSpinBox::valueChanged, this, [this] {
        // While the box is ticked its caption belongs to the countdown, which writes the seconds
        // left into it. The new interval is put there when the box is unticked.
        if (!FAutoRefresh->isChecked())
            FAutoRefresh->setText(IdleCaption());
    });
    for (QCheckBox *c : {FEmptyOnly, FExact, FNonMatch})
        connect(c, &QCheckBox::toggled, this, [this] { SourceAreaControls(); });
    // Auto-print depends on whether a source area is given, so its state is worked out again as
    // the text changes.
    connect(FSourceArea, &QLineEdit::textChanged, this, [this] { SourceAreaControls(); });
}

TfrmProcessKanban::~TfrmProcessKanban() = default;

// With an interval of 30 this reads "Auto-refresh the screen every 30 seconds". The countdown
// calls it at creation and on unticking, the interval's handler while the box is off.
QString TfrmProcessKanban::IdleCaption() const
{
    return QStringLiteral("Auto-refresh the screen every ") + QString::number(FInterval->value()) + QStringLiteral(" seconds");
}

void TfrmProcessKanban::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        RefreshCards();
        ShowPanelMessage(QString());
        FillCaptureClients(FClients, FCustomers);
        // This list includes "[all]" and starts at its first entry, unlike the capture combos,
        // where one customer has to be chosen.
        gCore->FillAllCustomers(FCustomerFilter, true);
        FCustomerFilter->setCurrentIndex(0);
        // The last number of the sequence counts as existing, so the first add under it asks for
        // confirmation unless "Next" is pressed before.
        ShowProcessID(GetSequenceLastValue(*FWork, TCKanbanCards::ProcessSequence), true);
        FAutoRefresh->setEnabled(gCore->HasAction(QStringLiteral("KanbanAutoRefresh")));
        FPrintNew->setEnabled(gCore->HasAction(QStringLiteral("KanbanPrintNewCards")));
        // Comes last so that the source area and auto-print controls match the filters and the
        // user's rights when the screen appears.
        SourceAreaControls();
    });
}

// Keeps number, flag and colour in step. If the sequence stands at 41, opening the screen shows 41
// in red; "Next" then shows 42 in green, and further cards go under 42 without a question until a
// newer number is drawn.
void TfrmProcessKanban::ShowProcessID(int id, bool existing)
{
    FProcessID->setText(QString::number(id));
    FExistingProcess = existing;
    QPalette p = FProcessID->palette();
    p.setColor(QPalette::Base, existing ? KkExistingID : KkNewID);
    FProcessID->setPalette(p);
}

// Makes the three source area checks exclude one another by disabling the other two; the ticked
// one stays enabled, so it can be unticked. With the exact match ticked, for example, the area
// edit stays open, while the other two checks close it.
void TfrmProcessKanban::SourceAreaControls()
{
    const bool empty = FEmptyOnly->isChecked(), exact = FExact->isChecked(), nonMatch = FNonMatch->isChecked();
    FSourceArea->setEnabled(!empty && !nonMatch);
    FSelectLocations->setEnabled(!empty && !nonMatch);
    FEmptyOnly->setEnabled(!exact && !nonMatch);
    FExact->setEnabled(!empty && !nonMatch);
    FNonMatch->setEnabled(!empty && !exact);
    const bool areas = !FSourceArea->text().trimmed().isEmpty();
    FAutoPrint->setEnabled(areas && gCore->HasAction(QStringLiteral("KanbanAutoPrint")));
    // Disabling alone would leave a tick in place, and the countdown's Reload looks at the tick.
    // Removing the last area therefore ends auto-printing.
    if (!areas)
        FAutoPrint->setChecked(false);
}

// Finds an action by the object name given when the menu was built, which works because the popup
// is its ancestor.
QAction *TfrmProcessKanban::MenuItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

// Takes a snapshot of the filter controls, used alike for the list and for printing new cards, so
// both start from the same choice.
TKanbanFilter TfrmProcessKanban::Filter() const
{
    TKanbanFilter f;
    // Whatever is neither unprinted nor printed is by print ID, the third radio button. PrintID is
    // filled in all three cases and matters to the status of that name.
    f.Status = FUnprinted->isChecked() ? TKanbanStatusFilter::Unprinted
               : FPrinted->isChecked() ? TKanbanStatusFilter::Printed
                                       : TKanbanStatusFilter::PrintID;
    f.PrintID = FPrintID->value();
    f.SourceAreas = FSourceArea->text();
    f.EmptyOnly = FEmptyOnly->isChecked();
    f.ExactMatch = FExact->isChecked();
    f.MultiNonMatch = FNonMatch->isChecked();
    // The first entry and "[all]" set no customer, so CustomerID keeps its default. An index of
    // -1, with nothing chosen, does the same.
    if (FCustomerFilter->currentIndex() > 0 && FCustomerFilter->currentText() != QLatin1String("[all]"))
        f.CustomerID = FCustomerFilter->ActualInt();
    f.Sort = FGrid->SortColumns();
    return f;
}

void TfrmProcessKanban::RefreshCards()
{
    // Built before the busy flag is set and held in a local, so SQL and parameters stay as they
    // are throughout the reload. A failure goes on to the caller.
    const TKanbanStatement s = TCKanbanCards::ListStatement(Filter());
    ReloadWhileBusy(FRefreshing, [this, &s] { RefreshQuery(*FList, s.SQL, s.Params, 1); });
}

void TfrmProcessKanban::ShowPanelMessage(const QString &text)
{
    FMessage->ShowPanelMessage(text);
}

void TfrmProcessKanban::KanbanChange()
{
    // The line-side edit at the end makes this the longer kanban card, in contrast to the
    // replenishment screen's null.
    ApplyCardText({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, FLineSide});
}

// Code and line side are not touched by ReadyForNextEntry. They stay for the next typed entry and
// are overwritten when a card brings its own.
void TfrmProcessKanban::EditEnter()
{
    btnAddClick();
    ReadyForNextEntry({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, FLineSide});
}

void TfrmProcessKanban::btnNextCardIDClick()
{
    int id = 0;
    // Drawn in a transaction of its own, before the card is added. PostgreSQL does not take a
    // sequence number back on rollback, so a number that is not used leaves a gap. If drawing
    // fails, the old number and colour stay.
    InOwnTransaction(*FWork, [&] { id = GetNextSequenceValue(*FWork, TCKanbanCards::ProcessSequence); });
    ShowProcessID(id, false);
}

// Settles the process ID first, then checks the entry, then writes the card. The first part is
// outside RunPanelStep and shows its failures in a dialog; failures of the write appear on the
// panel.
void TfrmProcessKanban::btnAddClick()
{
    try {
        // Confirming does not change the flag, so the question returns for each card under an
        // existing ID, until a new number is drawn.
        if (FExistingProcess && !Confirm(QStringLiteral("Are you sure you want to use an existing process ID?")))
            return;
        // Another workstation started a newer process: this card goes under a new one.
        if (FProcessID->text().toInt() < GetSequenceLastValue(*FWork, TCKanbanCards::ProcessSequence))
            btnNextCardIDClick();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    if (!CaptureFilled(FClients, FCustomers, {FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, FLineSide})) {
        ShowError(QStringLiteral("Please supply the client, customer, bin and sku numbers, together with a quantity."));
        return;
    }
    RunPanelStep(
        FMessage, *FWork,
        [this] {
            TKanbanNewCard card;
            // Read inside the step, after the ID may have been replaced above, so the card gets
            // the number now shown.
            card.ProcessID = FProcessID->text().toInt();
            card.BinNo = FBinNo->text().trimmed();
            card.SKU = FSKUNo->text().trimmed();
            card.CustomerID = FCustomers->ActualInt();
            // Throws on a bad quantity before Add is reached, so no card is written and the
            // message goes to the panel.
            card.Qty = CapturedQuantity({FKanban, FBinNo, FSKUNo, FDemandQty, FCardCode, FLineSide});
            // Code and line side may be empty; CaptureFilled does not require them.
            card.CardCode = FCardCode->text().trimmed();
            card.LineSide = FLineSide->text().trimmed();
            TCKanbanCards(*gCore, *FWork).Add(card);
        },
        [this] { RefreshCards(); }, QStringLiteral("Card added successfully"));
}

// PrintNewCards works on the current filter and hands back the print ID, which goes to OnPrint
// without preview. The reload has a guard of its own, so the list is refreshed even when printing
// failed.
void TfrmProcessKanban::btnPrintNewClick()
{
    ShowErrorsOf([this] {
        TCKanbanCards(*gCore, *FWork).PrintNewCards(Filter(), [this](int printID) { OnPrint(printID, false); });
    });
    ShowErrorsOf([this] { RefreshCards(); });
}

void TfrmProcessKanban::btnSelectLocationsClick()
{
    TStringList areas;
    // The picker starts with the areas already typed and works on this list in place.
    for (const QString &no : TCKanbanCards::SplitAreaList(FSourceArea->text()))
        areas.Add(no);
    TfrmAreasSelection picker(this);
    // On acceptance the list goes back as comma-separated text, the form it was split from;
    // otherwise the edit keeps its text. Setting it also fires SourceAreaControls, which may open
    // auto-print.
    if (picker.Execute(QStringLiteral("Areas Selection"), &areas, -1, true))
        FSourceArea->setText(areas.Strings().join(u','));
}

// Gives 0 when there is no row. A field such as STATUSID can itself be 0, so callers check for a
// card before they trust the value of another field.
int TfrmProcessKanban::CurrentCard(const char *field) const
{
    return FList->Active() && !FList->IsEmpty() ? FList->FieldByName(field).AsInteger() : 0;
}

void TfrmProcessKanban::UpdatePopup()
{
    const bool rows = CurrentCard() > 0;
    // -1 stands for "no row" and keeps it apart from status 0, which would open the quantity and
    // delete items on an empty list.
    const int status = rows ? CurrentCard("STATUSID") : -1;
    // Completing and re-printing a card need status 1, changing and deleting it status 0, so the
    // two pairs are never open together.
    MenuItem(QStringLiteral("mnuCompleteCard"))->setEnabled(status == 1);
    MenuItem(QStringLiteral("mnuReprint"))->setEnabled(status == 1);
    MenuItem(QStringLiteral("mnuUpdateQty"))->setEnabled(status == 0);
    MenuItem(QStringLiteral("mnuDeleteCard"))->setEnabled(status == 0);
    // The group items stay open; their handlers return without a question when there is no current
    // card.
    MenuItem(QStringLiteral("mnuCompleteProcess"))->setEnabled(true);
    MenuItem(QStringLiteral("mnuCompletePrint"))->setEnabled(true);
}

// Runs the completing work in one transaction and then reloads. A failure leaves the block before
// Commit, is shown in a dialog and skips the reload. The reload stands outside the try, so its own
// failure is not mistaken for a failed write.
void TfrmProcessKanban::WriteCards(const std::function<void(TCKanbanCards &)> &work)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        TCKanbanCards cards(*gCore, *FWork);
        work(cards);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    ShowErrorsOf([this] { RefreshCards(); });
}

void TfrmProcessKanban::mnuCompleteCardClick()
{
    // The ID is fixed before the question and copied into the work, so a reload while the question
    // is open does not switch to another card.
    const int card = CurrentCard();
    if (card <= 0 || MessageDlg(QStringLiteral("Complete Card ID ") + QString::number(card) + QStringLiteral("?"),
                                TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) == mrNo)
        return;
    WriteCards([card](TCKanbanCards &c) { c.Complete(card); });
}

void TfrmProcessKanban::mnuCompleteProcessClick()
{
    const int id = CurrentCard("PROCESSID");
    if (CurrentCard() <= 0
        || MessageDlg(QStringLiteral("Complete all cards for Process ID ") + QString::number(id) + QStringLiteral("?"),
                      TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) == mrNo)
        return;
    // The first argument chooses the kind of group: false for the process ID, true for the print
    // ID as in mnuCompletePrintClick.
    WriteCards([id](TCKanbanCards &c) { c.CompleteGroup(false, id); });
}

void TfrmProcessKanban::mnuCompletePrintClick()
{
    // Taken from the current row before the question is asked, so the number in the text is the
    // one that gets completed.
    const int id = CurrentCard("PRINTID");
    if (CurrentCard() <= 0
        || MessageDlg(QStringLiteral("Complete all cards for Print ID ") + QString::number(id) + QStringLiteral("?"),
                      TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) == mrNo)
        return;
    WriteCards([id](TCKanbanCards &c) { c.CompleteGroup(true, id); });
}

void TfrmProcessKanban::mnuReprintClick()
{
    const int id = CurrentCard("PRINTID");
    if (CurrentCard() <= 0
        || MessageDlg(QStringLiteral("Re-print Print ID ") + QString::number(id) + QStringLiteral("?"),
                      TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) == mrNo)
        return;
    // Opens the report with preview. This handler writes nothing itself and does not reload the
    // list; the menu entry's wrapper shows a failure.
    OnPrint(id, true);
}

void TfrmProcessKanban::mnuUpdateQtyClick()
{
    const int card = CurrentCard();
    int qty = 0;
    if (card <= 0
        || !AskNewQuantity(QStringLiteral("Edit qty"), QStringLiteral("Please enter the new card quantity"),
                           FList->FieldByName("QTY").AsString(), qty))
        return;
    const TField &shown = FList->FieldByName("QTY");
    // The typed null tells UpdateQty that the row showed no quantity, which an empty QVariant
    // would not express.
    const QVariant shownQty = shown.IsNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(shown.AsInteger());
    RunPanelStep(
        FMessage, *FWork, [&] { TCKanbanCards(*gCore, *FWork).UpdateQty(card, qty, shownQty); },
        [this] { RefreshCards(); },
        QStringLiteral("Card quantity updated"));
}

void TfrmProcessKanban::mnuDeleteCardClick()
{
    const int card = CurrentCard();
    // UpdatePopup offers this for cards of status 0. Both a missing row and a declined question
    // end here, before a transaction is opened.
    if (card <= 0 || !Confirm(QStringLiteral("Are you sure you want to delete this kanban card?")))
        return;
    RunPanelStep(
        FMessage, *FWork, [&] { TCKanbanCards(*gCore, *FWork).Delete(card); }, [this] { RefreshCards(); },
        QStringLiteral("Card deleted"));
}
