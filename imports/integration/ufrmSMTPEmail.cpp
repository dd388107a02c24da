/*
 * Lists the e-mails that match a status and a date range and queues selected ones again. The
 * constructor builds the search box, the grid and its popup menu in code, and the first FormShow
 * runs the first search. Loading goes through btnShowClick, whether it starts from the Show
 * button, a click on a column title or a successful resend. It turns the controls into a filter,
 * has TCIntegration make the SQL and refreshes FEmails. Resending takes the IDs of the selected
 * rows and writes through FWrite, a query apart from the one behind the grid.
 */
#include "imports/integration/ufrmSMTPEmail.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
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
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSMTPEmail::TfrmSMTPEmail(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSMTPEmail"));
    setWindowTitle(QStringLiteral("SMTP Email Messages"));
    // When Opened() is false nothing below runs, and the pointer members keep their nullptr
    // defaults.
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();
    FWrite = new TPgQuery(db, this);
    FWrite->setObjectName(QStringLiteral("qryWrite"));

    auto *layout = new QVBoxLayout(this);
    auto *search = new QGroupBox(QStringLiteral(" Email search "), this);
    search->setObjectName(QStringLiteral("grpSearch"));
    auto *grid = new QGridLayout(search);
    FStatus = new TJHComboBox(search);
    FStatus->setObjectName(QStringLiteral("cmbStatus"));
    FQuickDate = new TJHComboBox(search);
    FQuickDate->setObjectName(QStringLiteral("cmbQuickDate"));
    for (const char *item : {"All", "Today", "Last 2 days", "Last 7 days", "Last month", "Custom"})
        FQuickDate->AddItem(QLatin1String(item), QLatin1String(item));
    FFrom = MakeSearchDateEdit(search, "dtFrom");
    FTo = MakeSearchDateEdit(search, "dtTo");
    auto *show = new QPushButton(QStringLiteral("Show"), search);
    show->setObjectName(QStringLiteral("btnShow"));
    // Captions go in row 0 and their controls in row 1. The four pairs fill columns 0 to 3, so the
    // button lands in column 4 and the empty column 5 takes the spare width.
    int cell = 0;
    for (const auto &[caption, control] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Status", FStatus}, {"Date", FQuickDate}, {"From", FFrom}, {"To", FTo}}) {
        grid->addWidget(new QLabel(QLatin1String(caption), search), 0, cell);
        grid->addWidget(control, 1, cell++);
    }
    grid->addWidget(show, 1, cell);
    grid->setColumnStretch(cell + 1, 1);
    layout->addWidget(search);

    const TDataGrid emails = MakeDataGrid(this, db, "dtEmails", "grdEmails",
                                          {{QStringLiteral("EMAILID"), QStringLiteral("EmailID"), 60},
                                           {QStringLiteral("POSTEDDATE"), QStringLiteral("Posted Date"), 120},
                                           {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 80},
                                           {QStringLiteral("EMAIL_FROM"), QStringLiteral("From:"), 160},
                                           {QStringLiteral("EMAIL_TO"), QStringLiteral("To:"), 200},
                                           {QStringLiteral("EMAIL_SUBJECT"), QStringLiteral("Subject:"), 200},
                                           {QStringLiteral("FILENAME"), QStringLiteral("File Name"), 160},
                                           {QStringLiteral("FILESIZEBYTES"), QStringLiteral("File Size (Bytes)"), 90},
                                           {QStringLiteral("ERRORMESSAGE"), QStringLiteral("Error Message"), 240}});
    FEmails = emails.Query;
    FGrid = emails.Grid;
    FGrid->SetMultiSelect(true);
    FGrid->OnDrawColumnCell = StatusCellPainter({{QStringLiteral("STATUSDESC"), QStringLiteral("STATUSID")}},
                                                &TfrmSMTPEmail::StatusColour);
    layout->addWidget(FGrid, 1);

    FPopup = MakeGridPopup(FGrid, "ppEmails", this);
    connect(AddMenuItem(FPopup, "mnuResendEmail", QStringLiteral("Resend Email")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuResendEmailClick(); }); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppEmailsPopup(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    // The sort order is part of the SQL, so a click on a title has to run the search again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FQuickDate, &QComboBox::currentIndexChanged, this, [this] { cmbQuickDateChange(); });

    gCore->FillStatuses(FStatus, QStringLiteral("EMAIL"), true, QStringLiteral("SMTP"));
    // findText gives -1 when no entry has this text, and the box then has no selection.
    FStatus->setCurrentIndex(FStatus->findText(QStringLiteral("Failed")));
    FQuickDate->setCurrentIndex(FQuickDate->findText(QStringLiteral("Today")));
    // setCurrentIndex signals only a real change of index, so this direct call makes sure the two
    // date boxes follow the quick date in either case.
    cmbQuickDateChange();
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmSMTPEmail::~TfrmSMTPEmail() = default;

// The flag is set before the search runs, so later shows keep the grid as it is, even when the
// first search failed.
void TfrmSMTPEmail::FormShow()
{
    TfrmBase::FormShow();
    if (FShownOnce)
        return;
    FShownOnce = true;
    ShowErrorsOf([this] { btnShowClick(); });
}

// Two statuses have a colour, light red for 3002 and light green for 3001. Others give an invalid
// QColor, which means no colour of their own.
QColor TfrmSMTPEmail::StatusColour(int statusID)
{
    if (statusID == 3002)
        return QColor(255, 196, 196);
    if (statusID == 3001)
        return QColor(210, 255, 210);
    return QColor();
}

QAction *TfrmSMTPEmail::MenuItem(const char *name) const
{
    return PopupItem(FPopup, name);
}

void TfrmSMTPEmail::cmbQuickDateChange()
{
    ApplyQuickDate(FQuickDate->currentText(), QDate(2008, 6, 1), TLastMonthRule::ThirtyDays, true, *FFrom, *FTo);
}

// With "[all]" chosen the filter's StatusID keeps its default. From is passed with its time, To as
// a date alone. Both are filled even for "All", where AllDates is set as well.
void TfrmSMTPEmail::btnShowClick()
{
    TEmailFilter filter;
    if (FStatus->currentText() != QLatin1String("[all]"))
        filter.StatusID = FStatus->ActualInt();
    filter.AllDates = FQuickDate->currentText() == QLatin1String("All");
    filter.From = FFrom->dateTime();
    filter.To = FTo->date();
    TSqlParams params;
    const QString sql = TCIntegration::EmailsSQL(filter, FGrid->SortFields(), params);
    RefreshQuery(*FEmails, sql, params, 1);
}

// Visits each selected record to read its EMAILID; the list is empty when no row is selected.
QList<int> TfrmSMTPEmail::SelectedIDs() const
{
    QList<int> ids;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &row) { ids << row.FieldByName("EMAILID").AsInteger(); });
    return ids;
}

// Runs just before the menu opens, so the item follows the present selection. It needs an open
// query, at least one selected row and the user's ResendEmail right.
void TfrmSMTPEmail::ppEmailsPopup()
{
    MenuItem("mnuResendEmail")
        ->setEnabled(FEmails->Active() && !SelectedIDs().isEmpty() && gCore->HasAction(QStringLiteral("ResendEmail")));
}

// The IDs are collected before anything is written, because the refresh at the end replaces the
// rows they come from. On failure the error is shown and the grid is not reloaded, so the user
// still sees the rows the attempt was made with.
void TfrmSMTPEmail::mnuResendEmailClick()
{
    const QList<int> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    try {
        TCIntegration(*gCore, *FWrite).ResendEmails(ids);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    btnShowClick();
}
