/*
 * Shows the interface files in a searchable grid and lets the user move their status tracks, edit
 * their contents or read their errors. The search controls are gathered into a filter,
 * TCIntegration turns it into SQL, and the result is loaded into FFiles behind the grid. The
 * pop-up menu is built from the TrackActions table and enabled from the current row each time it
 * opens. Status changes go through FWrite and then reload the list. FSettingDates keeps the
 * quick-date box and the two pickers from answering each other's changes.
 */
#include "imports/integration/ufrmIntegration.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmEditFileContents.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "imports/integration/uIntegration.h"
#include "imports/integration/uSearchDates.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "imports/uImportsScreenParts.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace integration_form {

// The pop-up's track actions: item, caption, question, new status and track column.
struct TTrackAction
{
    // Ties the menu item to its table row: the constructor creates the item under this name, and
    // RunStatusAction and ppFilesPopup find it again by the same text.
    const char *Name;
    const char *Caption;
    const char *Question;
    // Must be 1012, 1013 or 1014; TCIntegration::SetIntFileStatus throws on other values.
    int NewStatus;
    const char *Column;
};
// The order here is the order in the menu. A new row also needs a set() line in ppFilesPopup,
// otherwise its enabled state is never adjusted to the row and the user's rights.
const TTrackAction TrackActions[] = {
    {"mnuRerun", "Rerun (disc)", "Queue selected files for rerun?", 1014, "statusid"},
    {"mnuAccept", "Accept (disc)", "Accept selected files?", 1013, "statusid"},
    {"mnuReject", "Reject (disc)", "Reject selected files?", 1012, "statusid"},
    {"mnuRerunCr", "Rerun (courier)", "Queue selected files for re-export to courier?", 1014, "statusid_2"},
    {"mnuAcceptCr", "Accept (courier)", "Accept selected files?", 1013, "statusid_2"},
    {"mnuRejectCr", "Reject (courier)", "Reject selected files?", 1012, "statusid_2"},
    {"mnuRerunWS", "Rerun (WS)", "Queue selected files for re-export to WS?", 1014, "statusid_3"},
    {"mnuAcceptWS", "Accept (WS)", "Accept selected files?", 1013, "statusid_3"},
    {"mnuRejectWS", "Reject (WS)", "Reject selected files?", 1012, "statusid_3"},
};

// Compares the text, not the pointer, so a name from elsewhere matches too. The result points into
// the static table and stays valid; an unknown name gives nullptr, which the caller must test.
const TTrackAction *FindTrackAction(const char *name)
{
    for (const TTrackAction &action : TrackActions)
        if (qstrcmp(action.Name, name) == 0)
            return &action;
    return nullptr;
}

} // namespace integration_form

using namespace integration_form;

TfrmIntegration::TfrmIntegration(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmIntegration"));
    setWindowTitle(QStringLiteral("Integration"));
    // Without an opened form no control or query is created, so nothing below may be moved above
    // this test.
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();
    // A second query beside FFiles, so that updates and lookups do not replace the open list or
    // its current row. The form is its parent and deletes it.
    FWrite = new TPgQuery(db, this);
    FWrite->setObjectName(QStringLiteral("qryWrite"));
    // The viewer is shown through this replaceable function; its result is compared with mrOk to
    // decide whether the list is reloaded.
    OnShowViewer = [](TfrmEditFileContents &viewer) { return int(viewer.ShowModal()); };

    auto *layout = new QVBoxLayout(this);
    auto *search = new QGroupBox(QStringLiteral(" File search "), this);
    search->setObjectName(QStringLiteral("grpSearch"));
    auto *grid = new QGridLayout(search);
    int cell = 0;
    // Puts the caption in row 0 and the control below it in row 1; cell moves on only after both,
    // so they share a column. The eight calls fill columns 0 to 7, which leaves 8 for the Show
    // button and 9 to take the spare width.
    auto place = [&](const QString &caption, QWidget *control) {
        grid->addWidget(new QLabel(caption, search), 0, cell);
        grid->addWidget(control, 1, cell++);
    };
    auto edit = [search](const char *name) {
        auto *e = new QLineEdit(search);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [search](const char *name, std::initializer_list<const char *> items) {
        auto *c = new TJHComboBox(search);
        c->setObjectName(QLatin1String(name));
        for (const char *item : items)
            c->AddItem(QLatin1String(item), QLatin1String(item));
        return c;
    };
    FFilename = edit("edtFilename");
    FContents = edit("edtContents");
    FStatus = new TJHComboBox(search);
    FStatus->setObjectName(QStringLiteral("cmbStatus"));
    // These texts are compared word for word in ApplyQuickDate and ShowFiles, so a changed wording
    // here must be changed there as well.
    FQuickDate = combo("cmbQuickDate", {"All", "Today", "Last 2 days", "Last 7 days", "Last month", "Custom"});
    FFrom = MakeSearchDateEdit(search, "dtFrom");
    FTo = MakeSearchDateEdit(search, "dtTo");
    FDateField = combo("cmbDateField", {"Uploaded", "Modified"});
    FDirection = combo("cmbDirection", {"Both", "In", "Out"});
    auto *show = new QPushButton(QStringLiteral("Show"), search);
    show->setObjectName(QStringLiteral("btnShow"));
    place(QStringLiteral("Filename"), FFilename);
    place(QStringLiteral("File contents"), FContents);
    place(QStringLiteral("Status"), FStatus);
    place(QStringLiteral("Date"), FQuickDate);
    place(QStringLiteral("From"), FFrom);
    place(QStringLiteral("To"), FTo);
    place(QStringLiteral("Date field"), FDateField);
    place(QStringLiteral("Direction"), FDirection);
    grid->addWidget(show, 1, cell);
    grid->setColumnStretch(cell + 1, 1);
    layout->addWidget(search);

    const TDataGrid files = MakeDataGrid(this, db, "dtFiles", "grdFiles",
                                         {{QStringLiteral("INTFILEID"), QStringLiteral("ID"), 60},
                                          {QStringLiteral("FILETYPEDESC"), QStringLiteral("Type"), 120},
                                          {QStringLiteral("DIRECTION"), QStringLiteral("Direction"), 60},
                                          {QStringLiteral("FILENAME"), QStringLiteral("Filename"), 180},
                                          {QStringLiteral("FILESIZEBYTES"), QStringLiteral("File size"), 70},
                                          {QStringLiteral("UPLOADDATE"), QStringLiteral("Uploaded"), 120},
                                          {QStringLiteral("MODIFYDATE"), QStringLiteral("Modified"), 120},
                                          {QStringLiteral("STATUSDESC"), QStringLiteral("Status (to disc)"), 100},
                                          {QStringLiteral("STATUSDESC_2"), QStringLiteral("Status (to courier)"), 100},
                                          {QStringLiteral("STATUSDESC_3"), QStringLiteral("Status (to WS)"), 100},
                                          {QStringLiteral("QUEUEDELAY"), QStringLiteral("Queue Delay"), 70},
                                          {QStringLiteral("RETRYCOUNT"), QStringLiteral("Attempts"), 60},
                                          {QStringLiteral("ERRORMESSAGE"), QStringLiteral("Error message (disc)"), 180},
                                          {QStringLiteral("ERRORDATA"), QStringLiteral("Error data (disc)"), 120},
                                          {QStringLiteral("ERRORMESSAGE_2"), QStringLiteral("Error message (courier/WS)"), 180},
                                          {QStringLiteral("ERRORDATA_2"), QStringLiteral("Error data (courier/WS)"), 120}});
    FFiles = files.Query;
    FGrid = files.Grid;
    FGrid->SetMultiSelect(true);
    // Pairs each description column with the id column that decides its colour. The id columns are
    // not among the grid's columns, so FilesSQL must keep selecting them.
    FGrid->OnDrawColumnCell = StatusCellPainter({{QStringLiteral("STATUSDESC"), QStringLiteral("STATUSID")},
                                                 {QStringLiteral("STATUSDESC_2"), QStringLiteral("STATUSID_2")}},
                                                &TfrmIntegration::TrackColour);
    layout->addWidget(FGrid, 1);

    FPopup = MakeGridPopup(FGrid, "ppFiles", this);
    for (const TTrackAction &action : TrackActions) {
        QAction *item = AddMenuItem(FPopup, action.Name, QLatin1String(action.Caption));
        // Copied out for the lambdas, which run long after the loop; the pointer leads to a string
        // literal and so remains valid.
        const char *name = action.Name;
        connect(item, &QAction::triggered, this, [this, name] { ShowErrorsOf([this, name] { RunStatusAction(name); }); });
        // Closes the disc and courier groups with a line; the group after them gets its line from
        // the separator added below the loop.
        if (qstrcmp(name, "mnuRejectCr") == 0 || qstrcmp(name, "mnuReject") == 0)
            FPopup->addSeparator();
    }
    FPopup->addSeparator();
    connect(AddMenuItem(FPopup, "mnuEditFileContents", QStringLiteral("Edit file Contents")), &QAction::triggered,
            this, [this] { ShowErrorsOf([this] { mnuEditFileContentsClick(); }); });
    connect(AddMenuItem(FPopup, "mnuViewErrorMessages", QStringLiteral("View error messages")), &QAction::triggered,
            this, [this] { ShowErrorsOf([this] { mnuViewErrorMessagesClick(); }); });
    // Item states depend on the current row and selection, so they are worked out anew just before
    // the menu appears.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppFilesPopup(); }); });

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowFiles(); }); });
    // The sort order is part of the SQL, so a click on a title runs the whole search again,
    // including the question about searching by contents.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowFiles(); }); });
    for (TJHComboBox *box : {FQuickDate, FDateField, FDirection})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ShowErrorsOf([this] { SetDateRange(); }); });
    for (QDateTimeEdit *picker : {FFrom, FTo})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { FromToDateChange(); });

    gCore->FillStatuses(FStatus, QStringLiteral("Log files"), true);
    // The list starts narrowed to one status; if that text is missing, findText gives -1 and the
    // box is left without a selection.
    FStatus->setCurrentIndex(FStatus->findText(QStringLiteral("Rejected")));
    {
        // Index changes here already fire SetDateRange. Its own rollback restores the value it
        // found, true, so the flag holds until this block ends.
        const QScopedValueRollback<bool> setting(FSettingDates, true);
        FQuickDate->setCurrentIndex(FQuickDate->findText(QStringLiteral("Today")));
        FDateField->setCurrentIndex(0);
        FDirection->setCurrentIndex(0);
    }
    // Called directly because a combo box signals only when its index really changes; the pickers
    // must hold valid dates in any case.
    SetDateRange();
}

TfrmIntegration::~TfrmIntegration() = default;

// Maps a status to a cell colour: 1012 and 1013 give light red, 1014 light green, and other values
// an invalid QColor, which stands for no colour.
QColor TfrmIntegration::TrackColour(int statusID)
{
    if (statusID == 1012 || statusID == 1013)
        return QColor(255, 196, 196);
    if (statusID == 1014)
        return QColor(210, 255, 210);
    return QColor();
}

QAction *TfrmIntegration::MenuItem(const char *name) const
{
    return PopupItem(FPopup, name);
}

void TfrmIntegration::SetDateRange()
{
    // Setting the pickers fires FromToDateChange; without the flag it would switch the user's
    // quick-date choice to "Custom" at once.
    const QScopedValueRollback<bool> setting(FSettingDates, true);
    // With false for customResetsTo, "Custom" leaves both pickers alone. The 2012 start for "All"
    // is only what From displays, since ShowFiles then applies no date condition.
    ApplyQuickDate(FQuickDate->currentText(), QDate(2012, 1, 1), TLastMonthRule::SameTimeOfDay, false, *FFrom, *FTo);
}

// A date changed by hand no longer fits the named range, so the box turns to "Custom". That fires
// SetDateRange, which keeps both dates for this choice, so the user's entry is not lost.
void TfrmIntegration::FromToDateChange()
{
    if (FSettingDates)
        return;
    const QScopedValueRollback<bool> setting(FSettingDates, true);
    FQuickDate->setCurrentIndex(FQuickDate->findText(QStringLiteral("Custom")));
}

// Collects the controls into a fresh filter on every call; a field left at its default adds no
// condition to the SQL.
void TfrmIntegration::ShowFiles()
{
    TIntFileFilter filter;
    if (FDirection->currentText() != QLatin1String("Both"))
        filter.Direction = FDirection->currentText();
    if (FStatus->currentText() != QLatin1String("[all]"))
        filter.StatusID = FStatus->ActualInt();
    filter.FileName = FFilename->text();
    // The question comes before anything is run, so answering No leaves the present list and its
    // selection as they were.
    if (!FContents->text().trimmed().isEmpty()) {
        if (MessageDlg(QStringLiteral("Searching by file contents may increase search times. Continue?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        filter.Contents = FContents->text();
    }
    filter.AllDates = FQuickDate->currentText() == QLatin1String("All");
    filter.ByModifyDate = FDateField->currentText() != QLatin1String("Uploaded");
    filter.From = FFrom->dateTime();
    // Only the date is passed on, and FilesSQL takes in that whole day; a To of today 00:00, as
    // the quick dates set it, therefore still finds files uploaded this afternoon.
    filter.To = FTo->date();
    TSqlParams params;
    const QString sql = TCIntegration::FilesSQL(filter, FGrid->SortFields(), params);
    RefreshQuery(*FFiles, sql, params, 1);
}

// Must hold before a field of FFiles is read; the list is not yet active until the first search
// has run.
bool TfrmIntegration::HasFiles() const
{
    return FFiles->Active() && !FFiles->IsEmpty();
}

// Visits each selected row to read its id, so the result follows the selection and not just the
// current row.
QList<int> TfrmIntegration::SelectedIDs() const
{
    QList<int> ids;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &row) { ids << row.FieldByName("INTFILEID").AsInteger(); });
    return ids;
}

// Decides which items can be used. An item here is only a first filter: the update tests the
// stored status of each file again.
void TfrmIntegration::ppFilesPopup()
{
    for (QAction *action : FPopup->actions())
        action->setVisible(true);
    MenuItem("mnuEditFileContents")->setText(QStringLiteral("Edit file Contents"));
    const bool rows = HasFiles() && !SelectedIDs().isEmpty();
    // Reads the current row, not every selected one. If that row is at 1012 and another selected
    // file at 1013, Accept is enabled and moves only the first. Without rows it gives 0 and reads
    // no field.
    const auto status = [&](const char *column) { return rows ? FFiles->FieldByName(column).AsInteger() : 0; };
    const bool in = rows && FFiles->FieldByName("DIRECTION").AsString().toUpper() == QLatin1String("IN");
    // The WS items ask only for a track that is in use, not for a certain status, and Rerun (WS)
    // is also open to files that are not incoming.
    const bool ws = status("STATUSID_3") != 0;
    const bool rights = gCore->HasAction(QStringLiteral("SetIntFileStatus"));
    // Rows and rights are demanded here for all track items, so the lines below state only what
    // differs between them.
    const auto set = [&](const char *name, bool enabled) { MenuItem(name)->setEnabled(rows && rights && enabled); };
    set("mnuRerun", in && status("STATUSID") == 1012);
    set("mnuAccept", in && status("STATUSID") == 1012);
    set("mnuReject", in && status("STATUSID") == 1013);
    set("mnuRerunCr", in && status("STATUSID_2") == 1012);
    set("mnuAcceptCr", in && status("STATUSID_2") == 1012);
    set("mnuRejectCr", in && status("STATUSID_2") == 1013);
    set("mnuRerunWS", ws);
    set("mnuAcceptWS", ws && in);
    set("mnuRejectWS", ws && in);
    MenuItem("mnuEditFileContents")->setEnabled(rows && gCore->HasAction(QStringLiteral("EditFileContents")));
    // Judged by the word "partial", in any case, in the message of the disc track; the error rows
    // themselves are looked up only on the click.
    MenuItem("mnuViewErrorMessages")
        ->setEnabled(rows && FFiles->FieldByName("ERRORMESSAGE").AsString().toUpper().contains(QLatin1String("PARTIAL")));
}

void TfrmIntegration::RunStatusAction(const char *itemName)
{
    const TTrackAction *action = FindTrackAction(itemName);
    // The list is tested again here because an action can be triggered without the pop-up having
    // set its state.
    if (!action || !HasFiles())
        return;
    if (MessageDlg(QLatin1String(action->Question), TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) != mrYes)
        return;
    SetIntFileStatus(action->NewStatus, QLatin1String(action->Column));
}

void TfrmIntegration::SetIntFileStatus(int newStatus, const QString &statusColumn)
{
    // On failure the message is shown and the list is not reloaded, so the selection is still
    // there for another try.
    try {
        TCIntegration(*gCore, *FWrite).SetIntFileStatus(SelectedIDs(), newStatus, statusColumn);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    // Reloading shows the stored statuses, including files the update skipped; a file that no
    // longer fits the status filter disappears from the list.
    ShowFiles();
}

void TfrmIntegration::mnuEditFileContentsClick()
{
    if (!HasFiles())
        return;
    // Works on the current row even when several are selected. The id is kept in a variable, so
    // reading the contents and the viewer use the same file.
    const int id = FFiles->FieldByName("INTFILEID").AsInteger();
    QString contents;
    QString path;
    gCore->ReadIntFileData(*FWrite, id, contents, path);
    TfrmEditFileContents viewer(this);
    viewer.SetFileID(id);
    viewer.SetFileContents(contents);
    viewer.SetShowErrors(false);
    // Only an mrOk reloads the list; closing the viewer otherwise leaves grid and selection
    // unchanged.
    if (OnShowViewer && OnShowViewer(viewer) == mrOk)
        ShowFiles();
}

void TfrmIntegration::mnuViewErrorMessagesClick()
{
    if (!HasFiles())
        return;
    // Read through FWrite, so the list in FFiles stays open on its current row.
    const QString text = TCIntegration(*gCore, *FWrite).ErrorLines(FFiles->FieldByName("INTFILEID").AsInteger());
    if (text.isEmpty()) {
        ShowError(QStringLiteral("No error info found for this file."));
        return;
    }
    TfrmEditFileContents viewer(this);
    // Without a file id the viewer offers no Save.
    viewer.SetFileID(0);
    viewer.SetFileContents(text);
    viewer.SetShowErrors(false);
    // The memo is found by its object name and locked, because this text is a report put together
    // from error rows and not the file's contents.
    if (auto *memo = viewer.findChild<QPlainTextEdit *>(QStringLiteral("mmMain")))
        memo->setReadOnly(true);
    // The result is ignored, as viewing errors changes nothing that the list would have to show.
    if (OnShowViewer)
        OnShowViewer(viewer);
}
