/*
 * Shows the import log as two linked lists, files above and the lines of the current file below,
 * and lets the operator rerun, accept, reject or save files. A filter choice sets the period, the
 * period loads the files, and the current file loads its lines. FLoading silences the change
 * handlers while code moves the filters or the list; FRunning blocks menu actions and closing
 * while a rerun handles pending events. Reruns and status changes finish by loading the files
 * again, so the lists show what the database now holds. Writes use a query of their own, apart
 * from the two list queries.
 */
#include "imports/server/ufrmImportServer.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "imports/engine/uImport.h"
#include "imports/server/uImportServer.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "imports/uImportsScreenParts.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

namespace importserver_form {

// The lower bound for the choices that should not be limited by date, "Rejects only" and "[all]".
const QDateTime FirstLogDate(QDate(2008, 1, 1), QTime(0, 0));

// The splash's bar as the dispatcher's progress hook.
class TSplashProgress : public TImportProgress
{
public:
    // Keeps a reference, so the splash must outlive this object.
    explicit TSplashProgress(TfrmProgressSplash &splash) : FSplash(splash) {}
    void Start(int steps) override
    {
        // A maximum of 0 would turn the Qt progress bar into a busy indicator, so a run without
        // steps still gets 1.
        FSplash.pgbMain()->setMaximum(qMax(1, steps));
        FSplash.pgbMain()->setValue(0);
    }
    void Step() override { FSplash.StepIt(); }

private:
    TfrmProgressSplash &FSplash;
};

// Hands the bar to the dispatcher for one run and always takes it back.
class TProgressLease
{
public:
    TProgressLease(TImport &import, TImportProgress &progress) : FImport(import) { FImport.SetProgress(&progress); }
    // Runs on an early return or an exception as well, so the dispatcher, which lives as long as
    // the form, is not left pointing at a progress object of a finished run.
    ~TProgressLease() { FImport.SetProgress(nullptr); }

private:
    TImport &FImport;
};

QString ProcessingText(const QString &typeDesc)
{
    return QStringLiteral("Processing file '") + typeDesc.trimmed() + QStringLiteral("'...");
}

} // namespace importserver_form

using namespace importserver_form;

// The build order matters: BuildLists creates the grids that LayOutLists and BuildPopup use, Wire
// connects the finished widgets, and the first load comes last, when everything it touches exists.
TfrmImportServer::TfrmImportServer(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmImportServer"));
    setWindowTitle(QStringLiteral("Import server"));
    // A form that did not open keeps its query pointers null, which is why the destructor tests
    // FLogFiles.
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();
    FImport = std::make_unique<TImport>(*gCore, *db);
    // Separate from the list queries, so a status write or the reading of lines to save does not
    // disturb the rows on show.
    FWrite = new TPgQuery(db, this);
    FWrite->setObjectName(QStringLiteral("qry1"));
    // A replaceable function instead of a direct call, so the path can be supplied without the
    // file dialog.
    AskSaveFile = [this](const QString &preset) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save to file"), preset,
                                            QStringLiteral("All files (*.*);;Text files (*.TXT)"));
    };

    auto *layout = new QVBoxLayout(this);
    BuildFilter(layout);
    BuildLists(db);
    LayOutLists(layout);
    BuildPopup();
    Wire();
    ShowFirstFilter();
}

// The files' filter row: which files, the custom period and Show files.
void TfrmImportServer::BuildFilter(QVBoxLayout *layout)
{
    auto *filter = new QHBoxLayout;
    FFilterFiles = new TJHComboBox(this);
    FFilterFiles->setObjectName(QStringLiteral("cmbFilterFiles"));
    // The shown text is also the key: SetFilter and ShowFileHeaders compare against these exact
    // words, so a changed caption must be changed there too.
    for (const char *choice : {"[all]", "Rejects only", "Today's files", "Last 2 days", "Last 7 days", "Last month",
                               "Custom date"})
        FFilterFiles->AddItem(QLatin1String(choice), QLatin1String(choice));
    // From carries a time of day while To is a date only; FileHeadersParams extends To through the
    // end of its day.
    FFrom = new QDateTimeEdit(this);
    FFrom->setObjectName(QStringLiteral("dtpFrom"));
    FFrom->setCalendarPopup(true);
    FFrom->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    FTo = new QDateEdit(this);
    FTo->setObjectName(QStringLiteral("dtpTo"));
    FTo->setCalendarPopup(true);
    FTo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FShowFiles = new QPushButton(QStringLiteral("Show files"), this);
    FShowFiles->setObjectName(QStringLiteral("btnShowFiles"));
    filter->addWidget(new QLabel(QStringLiteral("Files"), this));
    filter->addWidget(FFilterFiles);
    filter->addWidget(new QLabel(QStringLiteral("From"), this));
    filter->addWidget(FFrom);
    filter->addWidget(new QLabel(QStringLiteral("To"), this));
    filter->addWidget(FTo);
    filter->addWidget(FShowFiles);
    filter->addStretch(1);
    layout->addLayout(filter);
}

// The two lists: the files and the lines of the current one, status cells coloured.
void TfrmImportServer::BuildLists(TPgConnection *db)
{
    const TDataGrid files = MakeDataGrid(this, db, "dtLogFiles", "grdLogFiles",
                                         {{QStringLiteral("LOGFILEID"), QStringLiteral("File #"), 60},
                                          {QStringLiteral("CREATEDATE"), QStringLiteral("Date & Time"), 120},
                                          {QStringLiteral("FILETYPEDESC"), QStringLiteral("Type"), 140},
                                          {QStringLiteral("PROCESSTYPE"), QStringLiteral("Process type"), 80},
                                          {QStringLiteral("LINECOUNT"), QStringLiteral("Lines"), 50},
                                          {QStringLiteral("FILENAME"), QStringLiteral("File name"), 160},
                                          {QStringLiteral("FOLDER"), QStringLiteral("Folder"), 140},
                                          {QStringLiteral("ACCEPTDATE"), QStringLiteral("Accepted"), 120},
                                          {QStringLiteral("ACCEPTUSER"), QStringLiteral("Accepted by"), 100},
                                          {QStringLiteral("RERUNDATE"), QStringLiteral("Rerun"), 120},
                                          {QStringLiteral("RERUNUSER"), QStringLiteral("Rerun by"), 100},
                                          {QStringLiteral("LASTERROR"), QStringLiteral("Last error message"), 200},
                                          {QStringLiteral("LASTERRORDATA"), QStringLiteral("Last error data"), 140},
                                          {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 80}});
    FLogFiles = files.Query;
    FLogFilesGrid = files.Grid;
    const TDataGrid lines = MakeDataGrid(this, db, "dtLogDetail", "grdLogDetail",
                                         {{QStringLiteral("LINENO"), QStringLiteral("Line"), 50},
                                          {QStringLiteral("INPUTLINE"), QStringLiteral("Input line"), 400},
                                          {QStringLiteral("RESULTMESSAGE"), QStringLiteral("Result message"), 200},
                                          {QStringLiteral("RESULTDATA"), QStringLiteral("Result data"), 160},
                                          {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 80}});
    FLogDetail = lines.Query;
    FLogDetailGrid = lines.Grid;
    // The cell shows STATUSDESC but is coloured by STATUSID, so both list queries must select
    // STATUSID even though it has no column.
    const TDrawColumnCellEvent statusCell = StatusCellPainter({{QStringLiteral("STATUSDESC"), QStringLiteral("STATUSID")}},
                                                              &TfrmImportServer::StatusColour);
    FLogFilesGrid->OnDrawColumnCell = statusCell;
    FLogDetailGrid->OnDrawColumnCell = statusCell;
    // Equal character widths let positions in the input lines be compared from row to row.
    FLogDetailGrid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// The files over their lines, each in its group; the lines with their own filter and,
// for a notice, the contents of the chosen line.
void TfrmImportServer::LayOutLists(QVBoxLayout *layout)
{
    FFilterLines = new TJHComboBox(this);
    FFilterLines->setObjectName(QStringLiteral("cmbFilterLines"));
    // These words go straight to FileDetailSQL, which treats an unknown one as no filter.
    for (const char *choice : {"[all]", "Rejected", "Accepted", "Correct"})
        FFilterLines->AddItem(QLatin1String(choice), QLatin1String(choice));
    FFileContentsLabel = new QLabel(QStringLiteral("Input Line Contents (ASN Only)"), this);
    FFileContentsLabel->setObjectName(QStringLiteral("lblFileContents"));
    FFileContents = new QLineEdit(this);
    FFileContents->setObjectName(QStringLiteral("edtFileContents"));

    auto *detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto *lineFilter = new QHBoxLayout;
    lineFilter->addWidget(new QLabel(QStringLiteral("Lines"), detail));
    lineFilter->addWidget(FFilterLines);
    lineFilter->addWidget(FFileContentsLabel);
    lineFilter->addWidget(FFileContents);
    lineFilter->addStretch(1);
    detailLayout->addLayout(lineFilter);
    detailLayout->addWidget(FLogDetailGrid, 1);
    // The splitter lets the operator divide the height between files and lines.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(MakeGroupBox(this, "grpLogFiles", QStringLiteral("Imported files"), FLogFilesGrid));
    split->addWidget(MakeGroupBox(this, "grpLogDetail", QStringLiteral("File detail"), detail));
    layout->addWidget(split, 1);
}

// The files' pop-up; an item does nothing while a run is under way.
void TfrmImportServer::BuildPopup()
{
    FPopup = MakeGridPopup(FLogFilesGrid, "ppLogFiles", this);
    // Ties a menu item to a member function. The running flag is tested when the item is
    // triggered, because a rerun handles pending events and a click can arrive in the middle of
    // it.
    auto item = [this](const char *name, const QString &caption, void (TfrmImportServer::*handler)()) {
        QAction *action = AddMenuItem(FPopup, name, caption);
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!FRunning)
                ShowErrorsOf([this, handler] { (this->*handler)(); });
        });
    };
    item("mnuRerunFile", QStringLiteral("Rerun"), &TfrmImportServer::mnuRerunFileClick);
    item("mnuRerunAll", QStringLiteral("Rerun all"), &TfrmImportServer::mnuRerunAllClick);
    FPopup->addSeparator();
    item("mnuAcceptFile", QStringLiteral("Accept"), &TfrmImportServer::mnuAcceptFileClick);
    item("mnuAcceptAllFiles", QStringLiteral("Accept all"), &TfrmImportServer::mnuAcceptAllFilesClick);
    item("mnuRejectFile", QStringLiteral("Reject"), &TfrmImportServer::mnuRejectFileClick);
    FPopup->addSeparator();
    item("mnuSaveToFile", QStringLiteral("Save to file"), &TfrmImportServer::mnuSaveToFileClick);
    // The items are enabled afresh just before the menu appears, so they follow the file that is
    // current at that moment.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppLogFilesPopup(); }); });
}

// Show files, the two filters and the move to another file; changes made while loading
// run nothing.
void TfrmImportServer::Wire()
{
    connect(FShowFiles, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowFileHeaders(); }); });
    // Only the lines depend on this filter, so the file list is not loaded again.
    connect(FFilterLines, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            ShowErrorsOf([this] { ShowFileDetail(); });
    });
    connect(FFilterFiles, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            ShowErrorsOf([this] { SetFilter(); });
    });
    // Fires when the current file changes, which keeps the lower list on the selected file.
    FLogFiles->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowFileDetail(); });
    };
}

// Rejects only, rejected lines, every log date up to today: what the screen opens on.
void TfrmImportServer::ShowFirstFilter()
{
    {
        // Without the guard, setting the first filter would already start a load before the line
        // filter and the dates are in place. The block ends before SetFilter, so the flag is down
        // again for the one real load.
        const QScopedValueRollback<bool> loading(FLoading, true);
        FFilterFiles->setCurrentIndex(FFilterFiles->findText(QStringLiteral("Rejects only")));
        FFilterLines->setCurrentIndex(FFilterLines->findText(QStringLiteral("Rejected")));
        FFrom->setDateTime(FirstLogDate);
        FTo->setDate(QDate::currentDate());
    }
    ShowErrorsOf([this] { SetFilter(); });
}

// The handler captures this form. Detaching it keeps a later event of the query from calling into
// a form that is being destroyed.
TfrmImportServer::~TfrmImportServer()
{
    if (FLogFiles)
        FLogFiles->AfterScroll = nullptr;
}

void TfrmImportServer::FormShow()
{
    TfrmBase::FormShow();
    FFileContentsLabel->setVisible(false);
    FFileContents->setVisible(false);
    FFileContents->clear();
}

void TfrmImportServer::closeEvent(QCloseEvent *event)
{
    // The dispatcher serves one run at a time and must outlive it.
    if (FRunning) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

// The invalid QColor for other statuses means no colour of their own. The constructor's lists
// share this function, so files and lines are coloured by the same rule.
QColor TfrmImportServer::StatusColour(int statusID)
{
    if (statusID == 1012)
        return QColor(255, 63, 63);
    if (statusID == 1013)
        return QColor(170, 221, 255);
    return QColor();
}

QAction *TfrmImportServer::MenuItem(const char *name) const
{
    return PopupItem(FPopup, name);
}

// Turns the chosen filter into a period and loads the files. FLastFilter records the last choice
// that took effect, so that a refused "[all]" can go back to it.
void TfrmImportServer::SetFilter()
{
    const QString choice = FFilterFiles->currentText();
    const QDate today = QDate::currentDate();
    // Loads nothing: the operator sets the dates first and then presses Show files.
    if (choice == QLatin1String("Custom date")) {
        FLastFilter = choice;
        return;
    }
    if (choice == QLatin1String("[all]")
        && MessageDlg(QStringLiteral("Are you sure you want to display all files?"), TMsgDlgType::mtConfirmation,
                      TMsgDlgButtons::mbYesNo)
               != mrYes) {
        // No leaves the list and the filter as they were.
        const QScopedValueRollback<bool> loading(FLoading, true);
        // Moving the combo box back would call SetFilter again through its change signal; the
        // loading flag prevents that.
        FFilterFiles->setCurrentIndex(FFilterFiles->findText(FLastFilter));
        return;
    }
    // Midnight today is the start for "Today's files", which therefore needs no branch. On 10
    // March "Last 2 days" starts on 8 March at 00:00 and so covers three calendar days, while
    // "Last month" starts on 10 February at the present time of day.
    QDateTime from(today, QTime(0, 0));
    if (choice == QLatin1String("Rejects only") || choice == QLatin1String("[all]"))
        from = FirstLogDate;
    else if (choice == QLatin1String("Last 2 days"))
        from = from.addDays(-2);
    else if (choice == QLatin1String("Last 7 days"))
        from = from.addDays(-7);
    else if (choice == QLatin1String("Last month"))
        from = QDateTime::currentDateTime().addMonths(-1);
    FLastFilter = choice;
    FFrom->setDateTime(from);
    FTo->setDate(today);
    // The date fields have no change handler, so the load has to be asked for here.
    ShowFileHeaders();
}

// Reads the period from the date fields, not from the filter, so dates changed by hand count on
// Show files. "Rejects only" still applies its status condition to such a period.
void TfrmImportServer::ShowFileHeaders()
{
    const bool rejectsOnly = FFilterFiles->currentText() == QLatin1String("Rejects only");
    {
        // Opening the list moves its current row; with the flag up that does not load the lines,
        // which are loaded once at the end instead.
        const QScopedValueRollback<bool> loading(FLoading, true);
        RefreshQuery(*FLogFiles, TCImportServer::FileHeadersSQL(rejectsOnly),
                     TCImportServer::FileHeadersParams(FFrom->dateTime(), FTo->date()), 1);
    }
    if (FLogFiles->IsEmpty())
        FLogDetail->Close();
    ShowFileDetail();
}

void TfrmImportServer::ShowFileDetail()
{
    // With no current file there is no LOGFILEID to ask for, and closing the query clears lines
    // left from the file shown before.
    if (!HasFile()) {
        FLogDetail->Close();
        return;
    }
    RefreshQuery(*FLogDetail, TCImportServer::FileDetailSQL(FFilterLines->currentText()),
                 {{QStringLiteral("LOGFILEID"), FLogFiles->FieldByName("LOGFILEID").AsInteger()}}, 2);
}

bool TfrmImportServer::HasFile() const
{
    // The order counts: emptiness is asked only of an open query.
    return FLogFiles->Active() && !FLogFiles->IsEmpty();
}

// Copies what a rerun needs, so the run no longer depends on which row is current. Call it only
// when the list stands on a file.
TfrmImportServer::TListedFile TfrmImportServer::CurrentFile() const
{
    TListedFile file;
    file.LogFileID = FLogFiles->FieldByName("LOGFILEID").AsInteger();
    file.StatusID = FLogFiles->FieldByName("STATUSID").AsInteger();
    file.TypeDesc = FLogFiles->FieldByName("FILETYPEDESC").AsString();
    file.ProcessType = FLogFiles->FieldByName("PROCESSTYPE").AsString();
    return file;
}

void TfrmImportServer::ppLogFilesPopup()
{
    const bool listed = HasFile() && !FRunning;
    // With no file listed the status is 0, which matches none of the comparisons below.
    const int status = listed ? FLogFiles->FieldByName("STATUSID").AsInteger() : 0;
    const bool rerun = listed && (status == 1012 || status == 1010) && gCore->HasAction(QStringLiteral("RerunImportFile"));
    const bool accept = gCore->HasAction(QStringLiteral("AcceptImportFile"));
    for (QAction *action : FPopup->actions())
        action->setVisible(true);
    MenuItem("mnuRerunFile")->setEnabled(rerun);
    MenuItem("mnuRerunAll")->setEnabled(rerun);
    // Accept needs 1012 and Reject needs 1013, the same starting statuses that the server class
    // demands in its updates. The list may be out of date, so the update still decides.
    MenuItem("mnuAcceptFile")->setEnabled(listed && accept && status == 1012);
    MenuItem("mnuAcceptAllFiles")->setEnabled(listed && accept && status == 1012);
    MenuItem("mnuRejectFile")->setEnabled(listed && accept && status == 1013);
    MenuItem("mnuSaveToFile")->setEnabled(listed);
}

// Reruns one file. A server-side type such as AP_File is not processed here but only moved to 1014
// by the stamp; other types run through the dispatcher first and are stamped afterwards. Failures
// reported by the dispatcher or raised by the stamp are shown here and not passed on, so the
// caller can go on with its next file.
void TfrmImportServer::RunFile(const TListedFile &file, TfrmProgressSplash &splash)
{
    splash.SetMessage(ProcessingText(file.TypeDesc));
    const bool queue = TCImportServer::IsServerSideType(file.ProcessType);
    if (!queue) {
        TSplashProgress progress(splash);
        // Declared after the progress object and so destroyed before it: the dispatcher lets go of
        // the hook while the hook still exists.
        const TProgressLease lease(*FImport, progress);
        // A failed run is still stamped, because the rerun did take place; only a changed status
        // skips the stamp.
        if (!FImport->ProcessFile(file.LogFileID, true, true)) {
            ShowError(FImport->ErrorMessage());
            // Not run at all: no rerun to stamp.
            if (FImport->StatusChanged())
                return;
        }
    }
    try {
        TCImportServer(*gCore, *FWrite).StampRerun(file.LogFileID, queue);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    }
}

void TfrmImportServer::mnuRerunFileClick()
{
    if (!HasFile() || FRunning)
        return;
    // Taken before any events are handled, since those may move the list to another file.
    const TListedFile file = CurrentFile();
    // Stays up to the end of the function, including the reload, and drops back on an exception
    // too.
    const QScopedValueRollback<bool> running(FRunning, true);
    auto *splash = new TfrmProgressSplash;
    // A queued file never starts the dispatcher's progress, so the single step after RunFile takes
    // the bar from 0 to 1.
    splash->pgbMain()->setMaximum(1);
    splash->SetMessage(ProcessingText(file.TypeDesc));
    splash->show();
    dmMain->UpdateActivity(QStringLiteral("Re-running import file"));
    RunFile(file, *splash);
    splash->StepIt();
    ProcessPendingMessages();
    splash->close();
    // Loaded after a failure as well, since the file's status may have changed in either case.
    ShowFileHeaders();
}

// Works in two passes: first it collects the files from the list, then it runs them. Events
// handled during the runs may move or reload the list, which would upset a loop over its rows.
void TfrmImportServer::mnuRerunAllClick()
{
    if (!HasFile() || FRunning)
        return;
    // Only the files a single Rerun may run: an imported file is never imported twice.
    QList<TListedFile> files;
    {
        // Stepping through the rows would otherwise load the lines of each file in turn.
        const QScopedValueRollback<bool> loading(FLoading, true);
        for (FLogFiles->First(); !FLogFiles->Eof(); FLogFiles->Next()) {
        const TListedFile file = CurrentFile();
        // Of four files at 1010, 1011, 1012 and 1013, the first and the third are taken.
        if (file.StatusID == 1010 || file.StatusID == 1012)
            files << file;
        }
    }
    const QScopedValueRollback<bool> running(FRunning, true);
    auto *splash = new TfrmProgressSplash;
    splash->pgbMain()->setMaximum(qMax(1, int(files.size())));
    splash->show();
    dmMain->UpdateActivity(QStringLiteral("Re-running all files"));
    for (const TListedFile &file : files) {
        RunFile(file, *splash);
        // Lets the splash repaint and waiting events be handled between files. The pause after it
        // adds 50 ms for each file, one second for twenty.
        ProcessPendingMessages();
        QThread::msleep(50);
    }
    splash->close();
    // The collecting loop left the list at its end; the reload gives it a current row again if
    // there are files.
    ShowFileHeaders();
}

// Common frame of the status changes: run the write, show a failure, load the list again. The
// reload follows a refusal too, since that means another workstation changed the file and the list
// is out of date.
void TfrmImportServer::WriteStatus(const std::function<void(TCImportServer &server)> &write)
{
    try {
        TCImportServer server(*gCore, *FWrite);
        write(server);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    }
    ShowFileHeaders();
}

void TfrmImportServer::mnuAcceptFileClick()
{
    // The id is copied when the function object is made, so the write concerns the file that was
    // current at the click.
    if (HasFile())
        WriteStatus([id = CurrentFile().LogFileID](TCImportServer &server) { server.AcceptFile(id); });
}

void TfrmImportServer::mnuAcceptAllFilesClick()
{
    // Needs no current file, because the update selects by status alone. It reaches files outside
    // the chosen period as well.
    WriteStatus([](TCImportServer &server) { server.AcceptAllFiles(); });
}

void TfrmImportServer::mnuRejectFileClick()
{
    if (HasFile())
        WriteStatus([id = CurrentFile().LogFileID](TCImportServer &server) { server.RejectFile(id); });
}

void TfrmImportServer::mnuSaveToFileClick()
{
    if (!HasFile())
        return;
    const int id = FLogFiles->FieldByName("LOGFILEID").AsInteger();
    // Backslashes become slashes so that QFileInfo finds the last part of a Windows path on every
    // platform: "in\orders.txt" gives "orders.txt".
    const QString preset = QFileInfo(FLogFiles->FieldByName("FILENAME").AsString().replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // An unset function counts as a cancelled dialog: the path stays empty and nothing is saved.
    const QString path = AskSaveFile ? AskSaveFile(preset) : QString();
    if (path.isEmpty())
        return;
    // Reads all lines of the file from the database, whatever the line filter shows.
    const QStringList lines = TCImportServer(*gCore, *FWrite).FileLines(id);
    // Checked before the target is opened, so a file without lines does not replace an existing
    // one with an empty file.
    if (lines.isEmpty()) {
        ShowInformation(QStringLiteral("The file has no lines; nothing was saved."));
        return;
    }
    try {
        SaveLinesToFile(path, lines);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        // Leaves here so that the success message below follows only a completed write.
        return;
    }
    ShowInformation(QStringLiteral("File saved successfully"));
}
