/*
 * Builds the container screen in code and runs it: a filtered container list, the purchase orders
 * linked to the current container, and a side panel for adding or editing. A scroll of the list
 * reloads the linked orders unless FLoading is set. Opening the panel sets Mode, which decides
 * whether a save goes to AddContainer or EditContainers. Editing holds the keys and loaded rows of
 * the selection and locks the list until a save succeeds or the user cancels. Writes go through
 * TCContainerLog on the work query FWork, with a rollback and a message on failure.
 */
#include "receiving/intake/ufrmContainerLog.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace containerlog_form {

// Background of the milestone cells in the container list, laid over the alternate row colour.
const QColor ContainerMilestoneColour(255, 255, 204);

// Captions and the object-name stems of the five milestones, in their order.
struct TContainerMilestoneName
{
    // Completes the object names of a milestone's controls: "OnSite" gives chkOnSite,
    // dtpOnSiteDate, dtpOnSiteTime and btnOnSiteNow.
    const char *Stem;
    const char *Caption;
};
// The position here is the milestone index used throughout: the same i picks the controls in
// FMilestones, the value in TContainerValues::Milestones and the column in
// TCContainerLog::MilestoneColumns(). Reordering one of them alone would show or save a date under
// the wrong milestone.
const TContainerMilestoneName ContainerMilestoneNames[TContainerValues::MilestoneCount] = {
    {"OnSite", "On site"}, {"AtDoor", "At door"}, {"StartScan", "Start scan"},
    {"EndScan", "End scan"}, {"Collected", "Collected"}};

QTime ContainerLogNowTime()
{
    const QTime now = QTime::currentTime();
    return QTime(now.hour(), now.minute(), now.second());
}

// Asked by SaveContainer only when several containers are edited and the comment no longer equals
// the multiple-selection marker.
QString ContainerEditQuestion()
{
    return QStringLiteral("Setting the comment when editing multiple containers will set the comment for ALL "
                          "selected containers.\nContinue?");
}

} // namespace containerlog_form

using namespace containerlog_form;

TfrmContainerLog::TfrmContainerLog(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmContainerLog"));
    setWindowTitle(QStringLiteral("Container Log"));
    // Leaving here keeps every control and query pointer null, which is why the destructor tests
    // FContainers before using it.
    if (!Opened())
        return;
    // Held in a replaceable function so that "Link PO" can be driven without showing the dialog.
    OnPrompt = [](QString &answer, const QString &caption, const QString &message, const QString &defaultText) {
        return InputText(answer, caption, message, defaultText);
    };
    TPgConnection *db = &dmMain->dbMain();
    // Used for the writes alone, so saving or linking does not disturb the rows open in the two
    // list queries.
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    auto *layout = new QVBoxLayout(this);

    // Filter panel
    FFilter = new QGroupBox(QStringLiteral("Filter"), this);
    FFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterGrid = new QGridLayout(FFilter);
    int cell = 0;
    // Puts a label in row 0 and its control below it in row 1, then moves one column on. After the
    // six filters cell is 6, so the Show button lands in column 6 and the empty column 7 takes the
    // spare width.
    auto place = [&](const QString &caption, QWidget *control) {
        filterGrid->addWidget(new QLabel(caption, FFilter), 0, cell);
        filterGrid->addWidget(control, 1, cell);
        ++cell;
    };
    auto dateBox = [this](const char *name) {
        auto *box = new QDateEdit(FFilter);
        box->setObjectName(QLatin1String(name));
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return box;
    };
    auto filterEdit = [this](const char *name) {
        auto *e = new QLineEdit(FFilter);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    FDateField = new TJHComboBox(FFilter);
    FDateField->setObjectName(QStringLiteral("cmbDateField"));
    // The filter is passed on as the index of the chosen entry, so the box must keep the order of
    // DateFieldChoices().
    for (const QString &choice : TCContainerLog::DateFieldChoices())
        FDateField->AddItem(choice, choice);
    FDateField->setCurrentIndex(0);
    FStartDate = dateBox("dtpStartDate");
    FEndDate = dateBox("dtpEndDate");
    // The range starts a week back and ends tomorrow: opened on the 10th, it runs from the 3rd to
    // the 11th.
    FStartDate->setDate(QDate::currentDate().addDays(-7));
    FEndDate->setDate(QDate::currentDate().addDays(1));
    FUser = filterEdit("edtUser");
    FFilterContainerNo = filterEdit("edtFilterContainerNo");
    FFilterPONo = filterEdit("edtFilterPONo");
    place(QStringLiteral("Date field"), FDateField);
    place(QStringLiteral("Start date"), FStartDate);
    place(QStringLiteral("End date"), FEndDate);
    place(QStringLiteral("User"), FUser);
    place(QStringLiteral("Container No"), FFilterContainerNo);
    place(QStringLiteral("PO No"), FFilterPONo);
    auto *show = new QPushButton(QStringLiteral("Show"), FFilter);
    show->setObjectName(QStringLiteral("btnShowContainers"));
    filterGrid->addWidget(show, 1, cell);
    filterGrid->setColumnStretch(cell + 1, 1);
    layout->addWidget(FFilter);

    // Lists
    const TDataGrid containers = MakeDataGrid(this, db, "qryContainers", "grdContainers",
                                              {{QStringLiteral("CONTAINERNO"), QStringLiteral("Container no"), 120},
                                               {QStringLiteral("ONSITEDATE"), QStringLiteral("On site"), 110},
                                               {QStringLiteral("ATDOORDATE"), QStringLiteral("At door"), 110},
                                               {QStringLiteral("STARTSCANDATE"), QStringLiteral("Start scan"), 110},
                                               {QStringLiteral("ENDSCANDATE"), QStringLiteral("End scan"), 110},
                                               {QStringLiteral("COLLECTEDDATE"), QStringLiteral("Collected"), 110},
                                               {QStringLiteral("COMMENT"), QStringLiteral("Comment"), 180},
                                               {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 110},
                                               {QStringLiteral("CREATEDBY"), QStringLiteral("Created by"), 110},
                                               {QStringLiteral("MODIFIEDBY"), QStringLiteral("Modified by"), 110},
                                               {QStringLiteral("MODIFYDATE"), QStringLiteral("Modified"), 110}});
    FContainers = containers.Query;
    FContainersGrid = containers.Grid;
    // Editing and linking work on all selected rows, while the order list below follows the
    // current row.
    FContainersGrid->SetMultiSelect(true);
    // The shared row drawing goes first because it sets the background that milestone cells then
    // replace. Selected cells are left alone so that the selection stays visible across the whole
    // row.
    FContainersGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &row, TGridDrawCell &c) {
        TfrmBase::DrawAlternateRowCell(grid, row, c);
        if (c.Column && !c.Selected && TCContainerLog::MilestoneColumns().contains(c.Column->FieldName()))
            c.Background = ContainerMilestoneColour;
    };
    const TDataGrid links = MakeDataGrid(this, db, "qryContainerPOs", "grdContainerPOs",
                                         {{QStringLiteral("PONO"), QStringLiteral("PO"), 110},
                                          {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 100},
                                          {QStringLiteral("LOCATIONNAME1"), QStringLiteral("Supplier"), 140},
                                          {QStringLiteral("REF1"), QStringLiteral("Ref 1"), 80},
                                          {QStringLiteral("REF2"), QStringLiteral("Ref 2"), 80},
                                          {QStringLiteral("EXPIRYDATE"), QStringLiteral("Expiry"), 100},
                                          {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 110},
                                          {QStringLiteral("CLOSEDATE"), QStringLiteral("Closed"), 110},
                                          {QStringLiteral("LINKDATE"), QStringLiteral("Linked"), 110}});
    FContainerPOs = links.Query;
    FContainerPOsGrid = links.Grid;
    FContainerPOsGrid->SetMultiSelect(true);
    FContainerPOsGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &row, TGridDrawCell &c) {
        TfrmBase::DrawAlternateRowCell(grid, row, c);
    };

    // Capture panel
    FPanel = new QGroupBox(QStringLiteral(" Add a new container "), this);
    FPanel->setObjectName(QStringLiteral("pnlContainer"));
    auto *panelGrid = new QGridLayout(FPanel);
    int row = 0;
    panelGrid->addWidget(new QLabel(QStringLiteral("Container no"), FPanel), row, 0);
    FContainerNo = new QLineEdit(FPanel);
    FContainerNo->setObjectName(QStringLiteral("edtContainerNo"));
    FContainerNo->setMaxLength(100);
    panelGrid->addWidget(FContainerNo, row++, 1, 1, 3);
    // One row of the panel per milestone: tick box, date, time and "Now". The index is captured by
    // value, as the handlers run long after the loop variable is gone.
    for (int i = 0; i < TContainerValues::MilestoneCount; ++i) {
        const QString stem = QLatin1String(ContainerMilestoneNames[i].Stem);
        TMilestoneControls &m = FMilestones[size_t(i)];
        m.Box = new QCheckBox(QLatin1String(ContainerMilestoneNames[i].Caption), FPanel);
        m.Box->setObjectName(QStringLiteral("chk") + stem);
        m.Date = new QDateEdit(FPanel);
        m.Date->setObjectName(QStringLiteral("dtp") + stem + QStringLiteral("Date"));
        m.Date->setCalendarPopup(true);
        m.Date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        m.Time = new QTimeEdit(FPanel);
        m.Time->setObjectName(QStringLiteral("dtp") + stem + QStringLiteral("Time"));
        m.Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m.Now = new QPushButton(QStringLiteral("Now"), FPanel);
        m.Now->setObjectName(QStringLiteral("btn") + stem + QStringLiteral("Now"));
        panelGrid->addWidget(m.Box, row, 0);
        panelGrid->addWidget(m.Date, row, 1);
        panelGrid->addWidget(m.Time, row, 2);
        panelGrid->addWidget(m.Now, row++, 3);
        // The clicked signal comes from the user's action and not from setChecked(). With toggled
        // instead, SetMilestone would trigger chkDateClick while a container is being loaded, and
        // clearing the panel would rewrite the dates too.
        connect(m.Box, &QCheckBox::clicked, this, [this, i] { ShowErrorsOf([this, i] { chkDateClick(i); }); });
        connect(m.Now, &QPushButton::clicked, this, [this, i] { ShowErrorsOf([this, i] { btnNowClick(i); }); });
    }
    panelGrid->addWidget(new QLabel(QStringLiteral("Comment"), FPanel), row, 0, Qt::AlignTop);
    FComment = new QPlainTextEdit(FPanel);
    FComment->setObjectName(QStringLiteral("memComment"));
    panelGrid->addWidget(FComment, row++, 1, 1, 3);
    panelGrid->addWidget(new QLabel(QStringLiteral("Auto Link POs"), FPanel), row, 0, Qt::AlignTop);
    FAutoLink = new QPlainTextEdit(FPanel);
    FAutoLink->setObjectName(QStringLiteral("memAutoLinkPOs"));
    FAutoLink->setPlaceholderText(QStringLiteral("Add each PO on a new line"));
    panelGrid->addWidget(FAutoLink, row++, 1, 1, 3);
    auto *panelButtons = new QVBoxLayout;
    panelGrid->addLayout(panelButtons, row, 0, 1, 4);
    // The buttons are picked from the returned list by position further down, so the order of
    // these entries must match the handlers connected there.
    const QList<QPushButton *> buttons = AddButtonRow(panelButtons, FPanel,
                                                      {{"btnSave", QStringLiteral("Save")},
                                                       {"btnSaveAndClose", QStringLiteral("Save && Close")},
                                                       {"btnCancel", QStringLiteral("Cancel")}});
    FPanel->setVisible(false);

    auto *lists = new QSplitter(Qt::Vertical, this);
    lists->addWidget(FContainersGrid);
    lists->addWidget(FContainerPOsGrid);
    auto *body = new QHBoxLayout;
    body->addWidget(lists, 1);
    body->addWidget(FPanel);
    layout->addLayout(body, 1);

    // Menus
    FContainersPopup = MakeGridPopup(FContainersGrid, "ppmContainers", this);
    FContainerPOsPopup = MakeGridPopup(FContainerPOsGrid, "ppmContainerPOs", this);
    // Adds an entry and connects it to a member function, run inside ShowErrorsOf like the other
    // handlers. The name given here is the one MenuItem() looks up.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfrmContainerLog::*handler)()) {
        QAction *action = AddMenuItem(menu, name, caption);
        connect(action, &QAction::triggered, this,
                [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    item(FContainersPopup, "mnuAddContainer", QStringLiteral("Add new container(s)"),
         &TfrmContainerLog::mnuAddContainerClick);
    item(FContainersPopup, "mnuEditContainer", QStringLiteral("Edit Container(s)"),
         &TfrmContainerLog::mnuEditContainerClick);
    item(FContainersPopup, "mnuLinkPO", QStringLiteral("Link PO"), &TfrmContainerLog::mnuLinkPOClick);
    item(FContainerPOsPopup, "mnuUnlinkPO", QStringLiteral("Un-link PO"), &TfrmContainerLog::mnuUnlinkPOClick);
    // The entries are enabled or disabled just before the menu appears, so they reflect the
    // selection and lock at that moment.
    connect(FContainersPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppmContainersPopup(); }); });
    connect(FContainerPOsPopup, &QMenu::aboutToShow, this,
            [this] { ShowErrorsOf([this] { ppmContainerPOsPopup(); }); });

    auto button = [this](QPushButton *b, void (TfrmContainerLog::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    button(show, &TfrmContainerLog::btnShowContainersClick);
    button(buttons.value(0), &TfrmContainerLog::btnSaveClick);
    button(buttons.value(1), &TfrmContainerLog::btnSaveAndCloseClick);
    button(buttons.value(2), &TfrmContainerLog::btnCancelClick);

    // Moving to another container reloads its orders. While ShowContainers fills the list this is
    // held back, as opening the query and finding the old row both move the cursor and would each
    // cost a query.
    FContainers->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowContainerPOs(); });
    };
    // Comes last because it touches the panel's controls, which must all exist by now.
    ClearContainerFields();
}

// The scroll callback captures this form. Clearing it prevents a scroll during the teardown of the
// query from calling into a form that is already partly destroyed.
TfrmContainerLog::~TfrmContainerLog()
{
    if (FContainers)
        FContainers->AfterScroll = nullptr;
}

// Searches both menus by object name and gives null for an unknown one. The pop-up handlers use
// the result unchecked, so the names they pass must stay equal to those given in the constructor.
QAction *TfrmContainerLog::MenuItem(const char *name) const
{
    for (QMenu *menu : {FContainersPopup, FContainerPOsPopup})
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
    return nullptr;
}

// True when the list is open and has a row. Callers test it before reading a field of the current
// container, and the open state is tested first so that IsEmpty() is asked of an open query only.
bool TfrmContainerLog::HasContainer() const
{
    return FContainers->Active() && !FContainers->IsEmpty();
}

// Reads the key by visiting each selected record, so the result does not depend on which row is
// current. Without a selection the list is empty, and the callers stop there.
QList<int> TfrmContainerLog::SelectedKeys(TDBGrid *grid, const char *field) const
{
    QList<int> keys;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &row) { keys << row.FieldByName(field).AsInteger(); });
    return keys;
}

void TfrmContainerLog::btnShowContainersClick()
{
    ShowContainers();
}

void TfrmContainerLog::ShowContainers()
{
    TContainerFilter filter;
    filter.DateField = FDateField->currentIndex();
    filter.StartDate = FStartDate->date();
    filter.EndDate = FEndDate->date();
    filter.User = FUser->text();
    filter.ContainerNo = FFilterContainerNo->text();
    filter.PONo = FFilterPONo->text();
    TSqlParams params;
    const QString sql = TCContainerLog::ContainersSQL(filter, params);
    // Read before the query is run again, because that replaces the rows. 0 stands for no current
    // container, and then no row is searched for.
    const int current = HasContainer() ? FContainers->FieldByName("CONTAINERID").AsInteger() : 0;
    {
        // Set back at the end of the block even when the query raises an error; otherwise later
        // scrolls would no longer refresh the orders.
        const QScopedValueRollback<bool> loading(FLoading, true);
        RunSQL(*FContainers, sql, params);
        if (current != 0)
            FContainers->Locate(QStringLiteral("CONTAINERID"), current);
    }
    // One reload makes up for the scrolls ignored above. It also runs when the new list is empty,
    // to clear the orders of the container shown before.
    ShowContainerPOs();
}

void TfrmContainerLog::ShowContainerPOs()
{
    // Closing the list keeps the orders of an earlier container from staying on the screen when
    // there is no current one.
    if (!HasContainer()) {
        FContainerPOs->Close();
        return;
    }
    RunSQL(*FContainerPOs, TCContainerLog::ContainerPOsSQL(),
           {{QStringLiteral("CONTAINERID"), FContainers->FieldByName("CONTAINERID").AsInteger()}});
}

void TfrmContainerLog::ppmContainersPopup()
{
    // Editing and linking need selected rows, not merely a current one, and are off while the list
    // is locked by an edit.
    const bool selected = HasContainer() && FContainersGrid->SelectedCount() > 0 && FContainersGrid->isEnabled();
    MenuItem("mnuAddContainer")->setEnabled(FContainersGrid->isEnabled());
    MenuItem("mnuEditContainer")->setEnabled(selected);
    MenuItem("mnuLinkPO")->setEnabled(selected);
}

void TfrmContainerLog::ppmContainerPOsPopup()
{
    MenuItem("mnuUnlinkPO")->setEnabled(FContainerPOs->Active() && !FContainerPOs->IsEmpty()
                                        && FContainerPOsGrid->SelectedCount() > 0);
}

// The filter group holds the Show button, so disabling it also stops a reload. Together with the
// disabled list this keeps the selection on screen in step with FEditIDs while the panel edits it.
void TfrmContainerLog::SetListLocked(bool locked)
{
    FContainersGrid->setEnabled(!locked);
    FFilter->setEnabled(!locked);
}

// Unlocks the list whether or not it was locked, so it serves both modes. Mode keeps its last
// value, since the two menu handlers set it whenever they open the panel.
void TfrmContainerLog::HidePanel()
{
    FPanel->setVisible(false);
    SetListLocked(false);
}

// Resets the panel for the next entry. The number box is enabled again because editing several
// containers disables it. Dates and times keep their old values but are disabled, and ReadValues
// ignores them while their box is unticked.
void TfrmContainerLog::ClearContainerFields()
{
    FContainerNo->clear();
    FContainerNo->setEnabled(true);
    for (TMilestoneControls &m : FMilestones) {
        m.Box->setChecked(false);
        m.Date->setEnabled(false);
        m.Time->setEnabled(false);
    }
    FComment->clear();
    FAutoLink->clear();
    FContainerNo->setFocus();
}

// Fills a milestone from a stored value. Ticking the box in code does not run chkDateClick, so the
// date set here is not replaced by the current time.
void TfrmContainerLog::SetMilestone(int milestone, const QDateTime &at)
{
    TMilestoneControls &m = FMilestones[size_t(milestone)];
    m.Box->setChecked(true);
    m.Date->setEnabled(true);
    m.Time->setEnabled(true);
    m.Date->setDate(at.date());
    m.Time->setTime(at.time());
}

// Ticking enables the date and time and starts them at the present moment. Unticking sets them as
// well, but they are then disabled and not read on saving.
void TfrmContainerLog::chkDateClick(int milestone)
{
    TMilestoneControls &m = FMilestones[size_t(milestone)];
    m.Date->setEnabled(m.Box->isChecked());
    m.Time->setEnabled(m.Box->isChecked());
    btnNowClick(milestone);
}

// Stamps the current date and time into the milestone's controls and leaves its tick box as it is.
void TfrmContainerLog::btnNowClick(int milestone)
{
    TMilestoneControls &m = FMilestones[size_t(milestone)];
    m.Date->setDate(QDate::currentDate());
    m.Time->setTime(ContainerLogNowTime());
}

// Collects the panel into one value object for both adding and editing. Texts are passed on as
// typed, with no trimming here.
TContainerValues TfrmContainerLog::ReadValues() const
{
    TContainerValues values;
    values.ContainerNo = FContainerNo->text();
    for (int i = 0; i < TContainerValues::MilestoneCount; ++i) {
        const TMilestoneControls &m = FMilestones[size_t(i)];
        // An unticked milestone keeps the default of a new TContainerValues, which is how a
        // milestone without a date reaches the save.
        if (m.Box->isChecked())
            values.Milestones[size_t(i)] = QDateTime(m.Date->date(), m.Time->time());
    }
    values.Comment = FComment->toPlainText();
    values.AutoLinkPOs = FAutoLink->toPlainText();
    return values;
}

void TfrmContainerLog::mnuAddContainerClick()
{
    FPanel->setTitle(QStringLiteral(" Add a new container "));
    FPanel->setVisible(true);
    // The list is not locked for adding, unlike for editing, because a new container does not
    // depend on the selection.
    ClearContainerFields();
    Mode = ModeAdd;
}

void TfrmContainerLog::mnuEditContainerClick()
{
    if (!HasContainer())
        return;
    // Taken before anything is changed, so an empty selection leaves the panel and Mode untouched.
    const QList<int> recNos = FContainersGrid->SelectedRecNos();
    if (recNos.isEmpty())
        return;
    FPanel->setTitle(QStringLiteral(" Edit container(s) "));
    FPanel->setVisible(true);
    ClearContainerFields();
    Mode = ModeEdit;
    SetListLocked(true);
    // The two lists are filled side by side, so entry n of both belongs to the same container.
    // They replace what an earlier edit left behind.
    FEditIDs.clear();
    FEditLoaded.clear();
    // Marks the milestones already given a value, so the first selected container that has one
    // supplies it. If the first has no "At door", the second has 08:00 and the third 09:00, the
    // panel shows 08:00.
    std::array<bool, TContainerValues::MilestoneCount> filled{};
    for (int recNo : recNos) {
        FContainersGrid->VisitRecord(recNo, [&](TPgQuery &row) {
            FEditIDs << row.FieldByName("CONTAINERID").AsInteger();
            FEditLoaded << TLoadedRows::Current(row);
            // The first row shows its own number and comment. From the second row on, both give
            // way to the marker text and the number is disabled, since one number cannot apply to
            // several containers. With a single row the number stays editable.
            if (FEditIDs.size() == 1) {
                FContainerNo->setText(row.FieldByName("CONTAINERNO").AsString());
                FComment->setPlainText(row.FieldByName("COMMENT").AsString());
            } else {
                FContainerNo->setText(TCContainerLog::MultipleText);
                FContainerNo->setEnabled(false);
                FComment->setPlainText(TCContainerLog::MultipleText);
            }
            for (int i = 0; i < TContainerValues::MilestoneCount; ++i) {
                const TField &value = row.FieldByName(TCContainerLog::MilestoneColumns()[i]);
                if (!filled[size_t(i)] && !value.IsNull()) {
                    SetMilestone(i, value.AsDateTime());
                    filled[size_t(i)] = true;
                }
            }
        });
    }
}

bool TfrmContainerLog::SaveContainer()
{
    const TContainerValues values = ReadValues();
    if (Mode == ModeEdit) {
        // A comment still equal to the marker was not touched, so nothing is asked. Any answer but
        // Yes returns false, which keeps the panel open with its entries.
        if (FEditIDs.size() > 1 && FComment->toPlainText() != TCContainerLog::MultipleText
            && MessageDlg(ContainerEditQuestion(), TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNoCancel) != mrYes)
            return false;
        // The first flag says whether the number may be written and is false for several
        // containers, whose box is disabled. The second is false while the comment still contains
        // the marker text, which keeps the marker from being stored as a comment. The rows loaded
        // at opening go along with the new values.
        try {
            TCContainerLog(*gCore, *FWork)
                .EditContainers(FEditIDs, values, FContainerNo->isEnabled(),
                                !FComment->toPlainText().contains(TCContainerLog::MultipleText), FEditLoaded);
        } catch (const std::exception &e) {
            // The rollback comes before the message, so no transaction stays open while the user
            // reads it. The panel keeps its entries for another attempt.
            RollbackQuietly(*FWork);
            ShowInformation(ExceptionText(e));
            return false;
        }
        // Unlocked and reloaded here, so the list shows the saved values before the button handler
        // hides the panel.
        SetListLocked(false);
        ShowContainers();
        ClearContainerFields();
        return true;
    }
    // Reached when adding only. A number made of spaces counts as missing, and nothing is sent to
    // the database.
    if (values.ContainerNo.trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a container number"));
        return false;
    }
    try {
        TCContainerLog(*gCore, *FWork).AddContainer(values);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowInformation(ExceptionText(e));
        return false;
    }
    // Leaves an empty panel, ready for the next container when the user pressed Save.
    ClearContainerFields();
    return true;
}

// After an edit the panel closes, as its selection is finished. After adding it stays open so that
// several containers can be entered in a row. A failed or declined save leaves it open in both
// modes.
void TfrmContainerLog::btnSaveClick()
{
    const bool editing = Mode == ModeEdit;
    if (SaveContainer() && editing)
        HidePanel();
}

void TfrmContainerLog::btnSaveAndCloseClick()
{
    if (SaveContainer())
        HidePanel();
}

void TfrmContainerLog::btnCancelClick()
{
    ClearContainerFields();
    HidePanel();
}

void TfrmContainerLog::mnuLinkPOClick()
{
    // The keys are taken before the dialogs open, so the link applies to the containers selected
    // when the command was chosen.
    const QList<int> ids = SelectedKeys(FContainersGrid, "CONTAINERID");
    if (!HasContainer() || ids.isEmpty())
        return;
    QString poNo;
    const QString prompt = QStringLiteral("Enter a PO number");
    // Cancelling, or entering nothing but spaces, ends the command without a message. The question
    // function is tested first because calling an empty one would raise an exception.
    if (!OnPrompt || OnPrompt(poNo, prompt, prompt, QString()) != mrOk || poNo.trimmed().isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Link the selected PO to ALL selected containers?"), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons::mbYesNoCancel)
        != mrYes)
        return;
    try {
        TCContainerLog(*gCore, *FWork).LinkPO(ids, poNo);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowInformation(ExceptionText(e));
    }
    // Runs after a failure too, so the list shows what the database holds. Only the current
    // container's orders are read again, even when several were linked.
    ShowContainerPOs();
}

void TfrmContainerLog::mnuUnlinkPOClick()
{
    // These are the keys of the links and not of the orders, so it is the link that is handed over
    // for removal.
    const QList<int> ids = SelectedKeys(FContainerPOsGrid, "CONTAINERPOID");
    if (ids.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to remove the selected PO(s) from the selected container?"),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNoCancel)
        != mrYes)
        return;
    try {
        TCContainerLog(*gCore, *FWork).UnlinkPOs(ids);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowError(ExceptionText(e));
    }
    ShowContainerPOs();
}
