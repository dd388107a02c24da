/*
 * Maintains three linked lists: report printers, reports, and the routes of the current report to
 * printers. Each list has an edit panel beneath it that opens for adding or editing, disables the
 * list while open, and on saving hands its fields to a short-lived TCReportPrinters working on a
 * shared query. After a successful change the affected list is read again and the panel closes; a
 * refused one leaves the panel and its input in place. The routes depend on the reports, so
 * scrolling or reloading the reports also reloads the routes, while the printers are loaded on
 * their own.
 */
#include "labels/ufrmReportPrinters.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/util/uComputerName.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/uReportPrinters.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// The action name that UpdateMenus asks gCore about before enabling the report and route menus.
const QString kRight = QStringLiteral("ReportsAndRouting");

// The grid of a data grid's parts, alone in its group.
TDBGrid *gridIn(QGroupBox *group, const TDataGrid &parts)
{
    (new QVBoxLayout(group))->addWidget(parts.Grid);
    return parts.Grid;
}

QLineEdit *edit(QWidget *panel, const char *name, int maxLength)
{
    auto *e = new QLineEdit(panel);
    // The object name is set from plain Latin-1 text, so the names passed in should stay within
    // that range.
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// Save and Cancel at the panel's foot.
QHBoxLayout *buttons(QWidget *panel, const char *save, const char *cancel, QPushButton *&saveButton,
                     QPushButton *&cancelButton)
{
    // Both buttons are returned through the reference arguments, because the constructor connects
    // them later, after the layouts are done.
    saveButton = new QPushButton(QStringLiteral("Save"), panel);
    saveButton->setObjectName(QString::fromLatin1(save));
    cancelButton = new QPushButton(QStringLiteral("Cancel"), panel);
    cancelButton->setObjectName(QString::fromLatin1(cancel));
    // The row is created without a parent; the caller's addLayout makes it part of the panel,
    // which then owns it.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(saveButton);
    row->addWidget(cancelButton);
    return row;
}

// The grid's sort list as an ORDER BY list, keeping only names of its own columns.
QString columnSort(TDBGrid *grid)
{
    QStringList kept;
    for (const QString &entry : grid->SortColumns()) {
        // An entry is a column name that may be followed by a direction. For "PRINTERCODE DESC"
        // the part before the space, "PRINTERCODE", is looked up, and the whole entry is kept if
        // the grid has that column. An unknown name is dropped, and with nothing kept the result
        // is an empty string.
        const QString name = entry.section(u' ', 0, 0);
        if (grid->FindColumn(name))
            kept << entry;
    }
    return kept.join(u',');
}

} // namespace

TfrmReportPrinters::TfrmReportPrinters(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmReportPrinters"));
    setWindowTitle(QStringLiteral("Reports and Report Printer Maintenance"));
    // Stopping here leaves the pointers unset for a form that did not open; resizeEvent and the
    // destructor both test for that.
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    // Printers: the upper half.
    FPrintersArea = new QWidget(this);
    FPrintersArea->setObjectName(QStringLiteral("pnlPrinters"));
    FPrintersGroup = new QGroupBox(QStringLiteral(" Report Printers "), FPrintersArea);
    FPrintersGroup->setObjectName(QStringLiteral("grpPrinters"));
    const TDataGrid printers = MakeDataGrid(this, &dmMain->dbMain(), "qryPrinters", "grdPrinters",
                                            {{QStringLiteral("PRINTERCODE"), QStringLiteral("Code"), 100},
                                             {QStringLiteral("PRINTERDESC"), QStringLiteral("Description"), 220},
                                             {QStringLiteral("PRINTERNAME"), QStringLiteral("Printer Name"), 220},
                                             {QStringLiteral("QUEUE"), QStringLiteral("Queue"), 60}});
    FPrinters = printers.Query;
    FPrintersSource = printers.Source;
    FPrintersGrid = gridIn(FPrintersGroup, printers);
    // The handler changes just the alignment of the QUEUE cells. The column is tested first
    // because a cell may come without one.
    FPrintersGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &, TGridDrawCell &cell) {
        if (cell.Column && cell.Column->FieldName() == QLatin1String("QUEUE"))
            cell.Alignment = Qt::AlignCenter;
    };
    FPrinterPanel = new QWidget(FPrintersArea);
    FPrinterPanel->setObjectName(QStringLiteral("pnlEditPrinter"));
    FPrinterCode = edit(FPrinterPanel, "edtPrinterCode", 20);
    FPrinterName = edit(FPrinterPanel, "edtPrinterName", 100);
    FPrinterDesc = edit(FPrinterPanel, "edtPrinterDesc", 50);
    // Declared outside the block because the connections at the end of the constructor still need
    // them.
    QPushButton *savePrinter = nullptr;
    QPushButton *cancelPrinter = nullptr;
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Code"), FPrinterCode);
        form->addRow(QStringLiteral("Printer Name"), FPrinterName);
        form->addRow(QStringLiteral("Description"), FPrinterDesc);
        auto *layout = new QVBoxLayout(FPrinterPanel);
        layout->addLayout(form);
        layout->addLayout(buttons(FPrinterPanel, "btnSavePrinter", "btnCancelPrinter", savePrinter, cancelPrinter));
        auto *area = new QVBoxLayout(FPrintersArea);
        // The area is a mere container, so its margins are removed to keep the group flush with
        // the rest of the form.
        area->setContentsMargins(0, 0, 0, 0);
        // The group has the stretch and the panel has none, so opening the panel takes its height
        // from the grid and not from the other lists.
        area->addWidget(FPrintersGroup, 1);
        area->addWidget(FPrinterPanel);
    }

    // Reports: the lower left.
    auto *reportsArea = new QWidget(this);
    FReportsGroup = new QGroupBox(QStringLiteral(" Reports "), reportsArea);
    FReportsGroup->setObjectName(QStringLiteral("grpReports"));
    const TDataGrid reports = MakeDataGrid(this, &dmMain->dbMain(), "qryReports", "grdReports",
                                           {{QStringLiteral("REPORTCODE"), QStringLiteral("Code"), 120},
                                            {QStringLiteral("REPORTDESC"), QStringLiteral("Description"), 220}});
    FReports = reports.Query;
    FReportsSource = reports.Source;
    FReportsGrid = gridIn(FReportsGroup, reports);
    FReportPanel = new QWidget(reportsArea);
    FReportPanel->setObjectName(QStringLiteral("pnlEditReport"));
    FReportCode = edit(FReportPanel, "edtReportCode", 50);
    UpperCaseLettersAsTyped(FReportCode);
    FReportDesc = edit(FReportPanel, "edtReportDesc", 100);
    // 32767 is also the length limit a QLineEdit starts with, so long file paths are not cut here.
    FReportData = edit(FReportPanel, "edtReportData", 32767);
    auto *browse = new QPushButton(QStringLiteral("..."), FReportPanel);
    browse->setObjectName(QStringLiteral("btnBrowseReport"));
    QPushButton *saveReport = nullptr;
    QPushButton *cancelReport = nullptr;
    {
        auto *fileRow = new QHBoxLayout;
        fileRow->addWidget(FReportData, 1);
        fileRow->addWidget(browse);
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Code"), FReportCode);
        form->addRow(QStringLiteral("Description"), FReportDesc);
        form->addRow(QStringLiteral("Report file"), fileRow);
        auto *layout = new QVBoxLayout(FReportPanel);
        layout->addLayout(form);
        layout->addLayout(buttons(FReportPanel, "btnSaveReport", "btnCancelReport", saveReport, cancelReport));
        auto *area = new QVBoxLayout(reportsArea);
        area->setContentsMargins(0, 0, 0, 0);
        area->addWidget(FReportsGroup, 1);
        area->addWidget(FReportPanel);
    }

    // Routes: the lower right.
    FRoutesArea = new QWidget(this);
    FRoutesArea->setObjectName(QStringLiteral("pnlRoutes"));
    FRoutesGroup = new QGroupBox(QStringLiteral(" Report Routes "), FRoutesArea);
    FRoutesGroup->setObjectName(QStringLiteral("grpRoutes"));
    const TDataGrid routes =
        MakeDataGrid(this, &dmMain->dbMain(), "qryRoutes", "grdRoutes",
                     {{QStringLiteral("PRINTEDFROM"), QStringLiteral("Printed From"), 140},
                      {QStringLiteral("PRINTERCODE"), QStringLiteral("To Printer Code"), 110},
                      {QStringLiteral("PRINTERDESC"), QStringLiteral("To Printer Description"), 200}});
    FRoutes = routes.Query;
    FRoutesSource = routes.Source;
    FRoutesGrid = gridIn(FRoutesGroup, routes);
    FRoutePanel = new QWidget(FRoutesArea);
    FRoutePanel->setObjectName(QStringLiteral("pnlEditRoute"));
    FPrintFrom = edit(FRoutePanel, "edtPrintFrom", 30);
    FPrintTo = new TJHComboBox(FRoutePanel);
    FPrintTo->setObjectName(QStringLiteral("cmbPrintTo"));
    QPushButton *saveRoute = nullptr;
    QPushButton *cancelRoute = nullptr;
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Print from"), FPrintFrom);
        form->addRow(QStringLiteral("Print to"), FPrintTo);
        auto *layout = new QVBoxLayout(FRoutePanel);
        layout->addLayout(form);
        layout->addLayout(buttons(FRoutePanel, "btnSaveRoute", "btnCancelRoute", saveRoute, cancelRoute));
        auto *area = new QVBoxLayout(FRoutesArea);
        area->setContentsMargins(0, 0, 0, 0);
        area->addWidget(FRoutesGroup, 1);
        area->addWidget(FRoutePanel);
    }

    auto *lower = new QHBoxLayout;
    lower->addWidget(reportsArea, 1);
    // The routes get no stretch because resizeEvent fixes their width; the reports take what is
    // left of the row.
    lower->addWidget(FRoutesArea);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPrintersArea);
    layout->addLayout(lower, 1);
    // The panels start hidden and are opened by the add and edit handlers.
    FPrinterPanel->hide();
    FReportPanel->hide();
    FRoutePanel->hide();

    FPrintersPopup = MakeGridPopup(FPrintersGrid, "ppPrinters", this);
    connect(AddMenuItem(FPrintersPopup, "mnuAddPrinter", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { mnuAddPrinterClick(); });
    connect(AddMenuItem(FPrintersPopup, "mnuEditPrinter", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { mnuEditPrinterClick(); });
    connect(AddMenuItem(FPrintersPopup, "mnuDeletePrinter", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { mnuDeletePrinterClick(); });
    FPrintersPopup->addSeparator();
    connect(AddMenuItem(FPrintersPopup, "mnuClearPrintQeue", QStringLiteral("Clear print qeue")),
            &QAction::triggered, this, [this] { mnuClearPrintQeueClick(); });
    FReportsPopup = MakeGridPopup(FReportsGrid, "ppReports", this);
    connect(AddMenuItem(FReportsPopup, "mnuAddReport", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { mnuAddReportClick(); });
    connect(AddMenuItem(FReportsPopup, "mnuEditReport", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { mnuEditReportClick(); });
    connect(AddMenuItem(FReportsPopup, "mnuDeleteReport", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { mnuDeleteReportClick(); });
    FRoutesPopup = MakeGridPopup(FRoutesGrid, "ppRoutes", this);
    connect(AddMenuItem(FRoutesPopup, "mnuAddRoute", QStringLiteral("Add route")), &QAction::triggered, this,
            [this] { mnuAddRouteClick(); });
    connect(AddMenuItem(FRoutesPopup, "mnuRemoveRoute", QStringLiteral("Remove route")), &QAction::triggered, this,
            [this] { mnuRemoveRouteClick(); });
    // The check runs each time a menu is about to open, so a change of rights shows without
    // reopening the form.
    connect(FReportsPopup, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    connect(FRoutesPopup, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });

    connect(FPrintersGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowPrinters(); }); });
    connect(FReportsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowReports(); }); });
    connect(FRoutesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowRoutes(); }); });
    // Each move to another report loads its routes. The printers have no such handler, as no other
    // list here depends on the current printer.
    FReports->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowRoutes(); }); };
    connect(savePrinter, &QPushButton::clicked, this, [this] { btnSavePrinterClick(); });
    connect(cancelPrinter, &QPushButton::clicked, this, [this] { btnCancelPrinterClick(); });
    connect(browse, &QPushButton::clicked, this, [this] { btnBrowseReportClick(); });
    connect(saveReport, &QPushButton::clicked, this, [this] { btnSaveReportClick(); });
    connect(cancelReport, &QPushButton::clicked, this, [this] { btnCancelReportClick(); });
    connect(saveRoute, &QPushButton::clicked, this, [this] { btnSaveRouteClick(); });
    connect(cancelRoute, &QPushButton::clicked, this, [this] { btnCancelRouteClick(); });
}

TfrmReportPrinters::~TfrmReportPrinters()
{
    // Emptied before the members go, because the handler holds this form's pointer and a late
    // scroll would otherwise run ShowRoutes during destruction. The query is null if the
    // constructor stopped early.
    if (FReports)
        FReports->AfterScroll = {};
}

void TfrmReportPrinters::FormShow()
{
    TfrmBase::FormShow();
    FPrinterPanel->hide();
    FReportPanel->hide();
    FRoutePanel->hide();
    // The routes are not named here because ShowReports loads them itself once the reports are in
    // place.
    ShowErrorsOf([this] {
        ShowPrinters();
        ShowReports();
    });
    SetFormLoading(false);
}

void TfrmReportPrinters::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    // Qt can deliver a resize to a form whose constructor stopped before the areas were made.
    // FRoutesArea needs no test of its own, since both are created in the same run.
    if (!FPrintersArea)
        return;
    const QRect client = contentsRect();
    // Fixed sizes keep the halves steady whatever the contents ask for. A client area of 1001 by
    // 700 gives the routes a width of 500 and the printers a height of 350; the integer division
    // leaves the odd pixel to the reports.
    FRoutesArea->setFixedWidth(client.width() / 2);
    FPrintersArea->setFixedHeight(client.height() / 2);
}

void TfrmReportPrinters::ShowPrinters()
{
    RefreshQuery(*FPrinters, TCReportPrinters::PrintersSQL(columnSort(FPrintersGrid)), 1);
}

void TfrmReportPrinters::ShowReports()
{
    RefreshQuery(*FReports, TCReportPrinters::ReportsSQL(columnSort(FReportsGrid)), 2);
    // The reload may put another report on the current row, so the routes are read again without
    // waiting for a scroll.
    ShowRoutes();
}

void TfrmReportPrinters::ShowRoutes()
{
    // The sort is part of the statement, so a click on a title changes the text and it must be set
    // again before the parameter. On a plain scroll the text is equal and just REPORTID changes.
    // With no report the parameter is 0.
    const QString sql = TCReportPrinters::RoutesSQL(columnSort(FRoutesGrid));
    if (FRoutes->SQL() != sql)
        FRoutes->SetSQL(sql);
    FRoutes->ParamByName("REPORTID").SetAsInteger(CurrentReportID());
    RefreshQuery(*FRoutes, sql, 3);
}

void TfrmReportPrinters::UpdateMenus()
{
    const bool allowed = gCore->HasAction(kRight);
    // The same answer is applied to each item of both menus, so an item added to either one later
    // is covered without further code.
    for (QMenu *menu : {FReportsPopup, FRoutesPopup})
        for (QAction *item : menu->actions())
            item->setEnabled(allowed);
}

QString TfrmReportPrinters::CurrentPrinterCode() const
{
    // An empty string means no current printer, and the edit, delete and clear handlers stop on
    // it.
    if (!FPrinters->Active() || FPrinters->IsEmpty())
        return QString();
    return FPrinters->FieldByName("PRINTERCODE").AsString();
}

int TfrmReportPrinters::CurrentReportID() const
{
    // Returns 0 without a current row; btnSaveReportClick uses the same value for a report that
    // does not exist yet.
    if (!FReports->Active() || FReports->IsEmpty())
        return 0;
    return FReports->FieldByName("REPORTID").AsInteger();
}

void TfrmReportPrinters::mnuAddPrinterClick()
{
    FPrinterMode = QStringLiteral("NEW");
    // Drops the row remembered from an earlier edit, so that a new printer is not saved together
    // with another one's loaded values.
    FPrinterLoaded = {};
    FPrinterCode->setEnabled(true);
    FPrinterCode->clear();
    FPrinterName->clear();
    FPrinterDesc->clear();
    FPrintersGroup->setEnabled(false);
    FPrinterPanel->show();
    FPrinterCode->setFocus();
}

void TfrmReportPrinters::mnuEditPrinterClick()
{
    const QString code = CurrentPrinterCode();
    if (code.isEmpty())
        return;
    FPrinterMode = QStringLiteral("EDIT");
    // Keeps the row as it stood when editing began; btnSavePrinterClick sends it along with the
    // new values.
    FPrinterLoaded = TLoadedRows::Current(*FPrinters);
    // The code identifies the printer being edited, so it is shown but cannot be changed, and the
    // focus goes to the name instead.
    FPrinterCode->setEnabled(false);
    FPrinterCode->setText(code);
    FPrinterName->setText(FPrinters->FieldByName("PRINTERNAME").AsString());
    FPrinterDesc->setText(FPrinters->FieldByName("PRINTERDESC").AsString());
    FPrintersGroup->setEnabled(false);
    FPrinterPanel->show();
    FPrinterName->setFocus();
}

void TfrmReportPrinters::btnSavePrinterClick()
{
    ShowErrorsOf([this] {
        // For an edit the code is taken from the current row and not from the field. That row
        // cannot be changed by the user meanwhile, because the printer list is disabled while the
        // panel is open.
        TReportPrinterRecord record{FPrinterCode->text(), FPrinterName->text(), FPrinterDesc->text()};
        // An edit writes the row it was opened on.
        if (FPrinterMode == QLatin1String("EDIT"))
            record.PrinterCode = CurrentPrinterCode();
        record.Loaded = FPrinterLoaded;
        TCReportPrinters printers(*gCore, *FWork);
        // On a refusal the panel stays open with the typed values and the list is not reloaded.
        if (!printers.SavePrinter(FPrinterMode, record))
            return;
        ShowPrinters();
        // The reload comes first so that a new printer can be found. The code is trimmed for the
        // search: "LP1 " is looked up as "LP1".
        FPrinters->Locate(QStringLiteral("PRINTERCODE"), record.PrinterCode.trimmed());
        ClosePrinterPanel();
    });
}

void TfrmReportPrinters::btnCancelPrinterClick()
{
    ClosePrinterPanel();
}

// Shared by cancel and a successful save. The code field is enabled again here because an edit
// disables it.
void TfrmReportPrinters::ClosePrinterPanel()
{
    FPrinterPanel->hide();
    FPrinterCode->setEnabled(true);
    FPrinterCode->clear();
    FPrinterName->clear();
    FPrinterDesc->clear();
    FPrintersGroup->setEnabled(true);
}

void TfrmReportPrinters::mnuDeletePrinterClick()
{
    ShowErrorsOf([this] {
        const QString code = CurrentPrinterCode();
        if (code.isEmpty())
            return;
        TCReportPrinters printers(*gCore, *FWork);
        if (printers.DeletePrinter(code))
            ShowPrinters();
    });
}

void TfrmReportPrinters::mnuClearPrintQeueClick()
{
    ShowErrorsOf([this] {
        const QString code = CurrentPrinterCode();
        if (code.isEmpty())
            return;
        TCReportPrinters printers(*gCore, *FWork);
        // The list is read again after clearing, which brings the QUEUE column up to date.
        if (printers.ClearPrintQueue(code))
            ShowPrinters();
    });
}

void TfrmReportPrinters::mnuAddReportClick()
{
    FReportMode = QStringLiteral("NEW");
    // As with printers, a new report must not carry the row kept from an earlier edit.
    FReportLoaded = {};
    FReportCode->clear();
    FReportDesc->clear();
    FReportData->clear();
    FReportsGroup->setEnabled(false);
    FReportPanel->show();
    FReportCode->setFocus();
}

void TfrmReportPrinters::mnuEditReportClick()
{
    if (CurrentReportID() == 0)
        return;
    FReportMode = QStringLiteral("EDIT");
    FReportLoaded = TLoadedRows::Current(*FReports);
    // The code stays editable, unlike a printer's, because a report is identified by REPORTID and
    // can be given another code.
    FReportCode->setText(FReports->FieldByName("REPORTCODE").AsString());
    FReportDesc->setText(FReports->FieldByName("REPORTDESC").AsString());
    // The field starts with a fixed marker in place of a path. Unless the user types or browses
    // for a file, that same marker is what SaveReport receives.
    FReportData->setText(QString::fromLatin1(kKeepReportData));
    FReportsGroup->setEnabled(false);
    FReportPanel->show();
    FReportCode->setFocus();
}

void TfrmReportPrinters::btnBrowseReportClick()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Report file (*.frx)"));
    // A cancelled dialog returns an empty name, and the field then keeps its text. Otherwise just
    // the path is stored; the file itself is not opened here.
    if (!file.isEmpty())
        FReportData->setText(file);
}

void TfrmReportPrinters::btnSaveReportClick()
{
    ShowErrorsOf([this] {
        // An edit uses the current report's id, which holds still because the list is disabled; a
        // new report starts from 0.
        int id = FReportMode == QLatin1String("EDIT") ? CurrentReportID() : 0;
        TCReportPrinters reports(*gCore, *FWork);
        if (!reports.SaveReport(FReportMode, id, FReportCode->text(), FReportDesc->text(), FReportData->text(),
                                FReportLoaded))
            return;
        ShowReports();
        // The search has to follow the reload, which may have moved the cursor, and it uses the id
        // variable that was given to SaveReport.
        FReports->Locate(QStringLiteral("REPORTID"), id);
        CloseReportPanel();
    });
}

void TfrmReportPrinters::btnCancelReportClick()
{
    CloseReportPanel();
}

void TfrmReportPrinters::CloseReportPanel()
{
    FReportPanel->hide();
    FReportCode->clear();
    FReportDesc->clear();
    FReportData->clear();
    FReportsGroup->setEnabled(true);
}

void TfrmReportPrinters::mnuDeleteReportClick()
{
    ShowErrorsOf([this] {
        const int id = CurrentReportID();
        if (id == 0)
            return;
        TCReportPrinters reports(*gCore, *FWork);
        // ShowReports also refreshes the routes, so those of the deleted report do not stay on the
        // screen.
        if (reports.DeleteReport(id))
            ShowReports();
    });
}

void TfrmReportPrinters::mnuAddRouteClick()
{
    if (CurrentReportID() == 0)
        return;
    // Disabling the reports keeps the current one fixed until the route is saved; disabling the
    // routes keeps their menu from being used meanwhile.
    FReportsGroup->setEnabled(false);
    FRoutesGroup->setEnabled(false);
    FPrintTo->Clear();
    FPrintFrom->setText(GetLocalComputerName());
    gCore->FillReportPrinters(FPrintTo);
    // A combo box selects the first item added to it, so the selection is removed after filling
    // and the user has to choose a printer.
    FPrintTo->setCurrentIndex(-1);
    FRoutePanel->show();
    FPrintFrom->setFocus();
}

void TfrmReportPrinters::btnSaveRouteClick()
{
    ShowErrorsOf([this] {
        TCReportPrinters routes(*gCore, *FWork);
        // The printers' entries carry their code as the value.
        if (!routes.AddRoute(CurrentReportID(), FPrintFrom->text(), FPrintTo->Actual()))
            return;
        // Just the routes are read again; the reports are unchanged, and their cursor stays on the
        // report the route was added to.
        ShowRoutes();
        btnCancelRouteClick();
    });
}

// Closes the panel after a save as well as on cancel. The fields are not cleared, since
// mnuAddRouteClick sets both when it opens the panel.
void TfrmReportPrinters::btnCancelRouteClick()
{
    FRoutePanel->hide();
    FReportsGroup->setEnabled(true);
    FRoutesGroup->setEnabled(true);
}

void TfrmReportPrinters::mnuRemoveRouteClick()
{
    ShowErrorsOf([this] {
        // REPORTROUTEID comes from the current route, so a closed or empty list ends the handler
        // before the field is read.
        if (!FRoutes->Active() || FRoutes->IsEmpty())
            return;
        TCReportPrinters routes(*gCore, *FWork);
        if (routes.RemoveRoute(FRoutes->FieldByName("REPORTROUTEID").AsInteger()))
            ShowRoutes();
    });
}
