/*
 * Lists label templates above the printer routes of the current one, and passes changes to
 * short-lived TCLabelTemplates objects that share one work query. Scrolling or reloading the upper
 * list runs the route query again with the current template's id, so the lower list follows the
 * upper one. A template is edited in a modal form, while a new route is typed into a panel at the
 * foot that keeps both lists disabled until it closes. An id of 0 means that there is no current
 * template, and handlers such as edit and delete stop on it.
 */
#include "labels/ufrmLabelTemplates.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/util/uComputerName.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/ufrmLabelTemplate.h"
#include "labels/ufrmTestLabelPrinting.h"
#include "labels/uLabelTemplates.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

} // namespace

TfrmLabelTemplates::TfrmLabelTemplates(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmLabelTemplates"));
    setWindowTitle(QStringLiteral("Label Template Maintenance"));
    // When the base form did not open, construction stops here and the query and widget pointers
    // keep their null defaults; the destructor's test of FTemplates relies on that.
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    FTemplatesGroup = new QGroupBox(QStringLiteral(" Label Templates "), this);
    FTemplatesGroup->setObjectName(QStringLiteral("grpTemplates"));
    const TDataGrid templates =
        MakeDataGrid(this, &dmMain->dbMain(), "qryTemplates", "grdTemplates",
                     {{QStringLiteral("ISDEFAULT"), QStringLiteral("Default"), 55, true},
                      {QStringLiteral("TEMPLATEID"), QStringLiteral("ID"), 50},
                      {QStringLiteral("TEMPLATETYPE"), QStringLiteral("Type"), 120},
                      {QStringLiteral("TEMPLATEDESC"), QStringLiteral("Description"), 240},
                      {QStringLiteral("LABELLENGTH"), QStringLiteral("Length (mm)"), 80},
                      {QStringLiteral("LABELWIDTH"), QStringLiteral("Width (mm)"), 80},
                      {QStringLiteral("LABELGAP"), QStringLiteral("Gap (mm)"), 70},
                      {QStringLiteral("APPENDZPLHEADER"), QStringLiteral("Append ZPL Header"), 110, true},
                      {QStringLiteral("ENABLED"), QStringLiteral("Enabled"), 60, true}});
    FTemplates = templates.Query;
    FTemplatesSource = templates.Source;
    FTemplatesGrid = templates.Grid;
    // The column is hidden but its field stays in the query, where CurrentTemplateID reads it and
    // OpenEditor searches by it.
    GridColumnSetVisible(FTemplatesGrid, QStringLiteral("TEMPLATEID"), false);
    (new QVBoxLayout(FTemplatesGroup))->addWidget(FTemplatesGrid);

    FRoutesGroup = new QGroupBox(QStringLiteral(" Label Routes "), this);
    FRoutesGroup->setObjectName(QStringLiteral("grpRoutes"));
    const TDataGrid routes =
        MakeDataGrid(this, &dmMain->dbMain(), "qryRoutes", "grdRoutes",
                     {{QStringLiteral("PRINTEDFROM"), QStringLiteral("Printed From"), 160},
                      {QStringLiteral("PRINTERCODE"), QStringLiteral("To Printer Code"), 110},
                      {QStringLiteral("PRINTERNAME"), QStringLiteral("To Printer Description"), 200},
                      {QStringLiteral("PRINTPORT"), QStringLiteral("Port"), 80}});
    FRoutes = routes.Query;
    FRoutesSource = routes.Source;
    FRoutesGrid = routes.Grid;
    (new QVBoxLayout(FRoutesGroup))->addWidget(FRoutesGrid);

    FRoutePanel = new QWidget(this);
    FRoutePanel->setObjectName(QStringLiteral("pnlRoute"));
    FPrintedFrom = new QLineEdit(FRoutePanel);
    FPrintedFrom->setObjectName(QStringLiteral("edtPrintedFrom"));
    // The limit also cuts text set from code: a computer name of 34 characters filled in by
    // mnuAddRouteClick is kept as its first 30.
    FPrintedFrom->setMaxLength(30);
    UpperCaseLettersAsTyped(FPrintedFrom);
    FPrintTo = new TJHComboBox(FRoutePanel);
    FPrintTo->setObjectName(QStringLiteral("cmbPrintTo"));
    auto *save = new QPushButton(QStringLiteral("Save"), FRoutePanel);
    save->setObjectName(QStringLiteral("btnSaveRoute"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), FRoutePanel);
    cancel->setObjectName(QStringLiteral("btnCancelRoute"));
    auto *panelLayout = new QHBoxLayout(FRoutePanel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Print from"), FPrintedFrom);
    form->addRow(QStringLiteral("Print to"), FPrintTo);
    panelLayout->addLayout(form, 1);
    panelLayout->addWidget(save);
    panelLayout->addWidget(cancel);

    // Equal stretch: each group takes half the height, whatever the window's size.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTemplatesGroup, 1);
    layout->addWidget(FRoutesGroup, 1);
    layout->addWidget(FRoutePanel);
    // A hidden widget takes no room in a Qt layout, so the two groups share the whole height until
    // a route is being added.
    FRoutePanel->hide();

    FTemplatesPopup = MakeGridPopup(FTemplatesGrid, "ppTemplates", this);
    connect(AddMenuItem(FTemplatesPopup, "mnuNew", QStringLiteral("New")), &QAction::triggered, this,
            [this] { mnuNewClick(); });
    connect(AddMenuItem(FTemplatesPopup, "mnuEdit", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { mnuEditClick(); });
    connect(AddMenuItem(FTemplatesPopup, "mnuDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { mnuDeleteClick(); });
    connect(AddMenuItem(FTemplatesPopup, "mnuSetDefault", QStringLiteral("Set as default")), &QAction::triggered,
            this, [this] { mnuSetDefaultClick(); });
    connect(AddMenuItem(FTemplatesPopup, "mnuPrintTestLabel", QStringLiteral("Print test label")),
            &QAction::triggered, this, [this] { mnuPrintTestLabelClick(); });
    FRoutesPopup = MakeGridPopup(FRoutesGrid, "ppRoutes", this);
    connect(AddMenuItem(FRoutesPopup, "mnuAddRoute", QStringLiteral("Add route")), &QAction::triggered, this,
            [this] { mnuAddRouteClick(); });
    connect(AddMenuItem(FRoutesPopup, "mnuDeleteRoute", QStringLiteral("Remove route")), &QAction::triggered, this,
            [this] { mnuDeleteRouteClick(); });

    // A double click takes the same path as the Edit item, so on an empty list it finds the id 0
    // and does nothing.
    connect(FTemplatesGrid, &QAbstractItemView::doubleClicked, this, [this] { mnuEditClick(); });
    connect(FTemplatesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowTemplates(); }); });
    connect(FRoutesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowTemplates(); }); });
    // Moving to another template reloads its routes. The handler holds a bare pointer to this
    // form, which is why the destructor removes it.
    FTemplates->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowRoutes(); }); };
    connect(save, &QPushButton::clicked, this, [this] { btnSaveRouteClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelRouteClick(); });
}

TfrmLabelTemplates::~TfrmLabelTemplates()
{
    // The handler is emptied first, so that a scroll raised during teardown cannot call ShowRoutes
    // on a form that is already partly destroyed.
    if (FTemplates)
        FTemplates->AfterScroll = {};
}

void TfrmLabelTemplates::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowTemplates(); });
    SetFormLoading(false);
}

void TfrmLabelTemplates::ShowTemplates()
{
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    RefreshQuery(*FTemplates, TCLabelTemplates::ListSQL(FTemplatesGrid->SortFields()), 1);
    // The routes are reloaded outright here as well as from AfterScroll, so the lower list does
    // not depend on the reload raising a scroll.
    ShowRoutes();
}

void TfrmLabelTemplates::ShowRoutes()
{
    // The statement has to be in place before its parameter is set, because the parameter belongs
    // to it. The text is compared first so that scrolling through templates changes just the id
    // and does not set the same SQL again. Without a current template the parameter is 0.
    const QString sql = TCLabelTemplates::RoutesSQL();
    if (FRoutes->SQL() != sql)
        FRoutes->SetSQL(sql);
    FRoutes->ParamByName("TEMPLATEID").SetAsInteger(CurrentTemplateID());
    RefreshQuery(*FRoutes, sql, 2);
}

int TfrmLabelTemplates::CurrentTemplateID() const
{
    // A closed or empty query has no row to read the field from, so this test must come first.
    if (!FTemplates->Active() || FTemplates->IsEmpty())
        return 0;
    return FTemplates->FieldByName("TEMPLATEID").AsInteger();
}

void TfrmLabelTemplates::OpenEditor(const QString &mode, int templateID)
{
    TfrmLabelTemplate editor(this);
    editor.EditMode = mode;
    editor.TemplateID = templateID;
    // The list is reloaded after a cancel too, but the cursor is moved just after a save. The id
    // comes from the editor and not from the argument, which is 0 for a new template.
    const bool saved = editor.ShowModal() == mrOk;
    ShowTemplates();
    if (saved)
        FTemplates->Locate(QStringLiteral("TEMPLATEID"), editor.TemplateID);
}

void TfrmLabelTemplates::mnuNewClick()
{
    ShowErrorsOf([this] { OpenEditor(QStringLiteral("NEW"), 0); });
}

void TfrmLabelTemplates::mnuEditClick()
{
    ShowErrorsOf([this] {
        if (const int id = CurrentTemplateID())
            OpenEditor(QStringLiteral("EDIT"), id);
    });
}

void TfrmLabelTemplates::mnuDeleteClick()
{
    ShowErrorsOf([this] {
        const int id = CurrentTemplateID();
        if (id == 0)
            return;
        TCLabelTemplates templates(*gCore, *FWork);
        // A false result means nothing to show anew, and both lists keep their rows and position.
        if (templates.DeleteTemplate(id))
            ShowTemplates();
    });
}

void TfrmLabelTemplates::mnuSetDefaultClick()
{
    ShowErrorsOf([this] {
        const int id = CurrentTemplateID();
        if (id == 0)
            return;
        TCLabelTemplates templates(*gCore, *FWork);
        templates.SetAsDefault(id);
        // The reload reads the ISDEFAULT column again and, through ShowTemplates, the routes as
        // well.
        ShowTemplates();
    });
}

void TfrmLabelTemplates::mnuPrintTestLabelClick()
{
    ShowErrorsOf([this] {
        TfrmTestLabelPrinting dialog(this);
        // Unlike edit or delete, this opens without a current template too: id 7 is passed on as
        // 7, while 0 becomes -1.
        dialog.TemplateID = CurrentTemplateID() == 0 ? -1 : CurrentTemplateID();
        dialog.ShowModal();
    });
}

void TfrmLabelTemplates::mnuAddRouteClick()
{
    if (CurrentTemplateID() == 0)
        return;
    // With both groups disabled the user cannot move to another template while the panel is open,
    // so btnSaveRouteClick can take the template from the current row.
    FRoutePanel->show();
    FTemplatesGroup->setEnabled(false);
    FRoutesGroup->setEnabled(false);
    FPrintTo->Clear();
    FPrintedFrom->setText(GetLocalComputerName());
    gCore->FillLabelPrinters(FPrintTo);
    FPrintedFrom->setFocus();
}

void TfrmLabelTemplates::btnSaveRouteClick()
{
    ShowErrorsOf([this] {
        TCLabelTemplates templates(*gCore, *FWork);
        // The printers' entries are keyed by their code.
        if (!templates.AddRoute(CurrentTemplateID(), FPrintedFrom->text().trimmed(), FPrintTo->Actual()))
            return;
        // The reload comes after AddRoute, which needs the row the panel was opened on; a refused
        // route returns earlier and leaves the panel open with its input.
        ShowTemplates();
        btnCancelRouteClick();
    });
}

// Also the closing step of a successful save, so whatever mnuAddRouteClick disables has to be
// enabled again here.
void TfrmLabelTemplates::btnCancelRouteClick()
{
    FRoutePanel->hide();
    FTemplatesGroup->setEnabled(true);
    FRoutesGroup->setEnabled(true);
}

void TfrmLabelTemplates::mnuDeleteRouteClick()
{
    ShowErrorsOf([this] {
        // The route's id is read from the current row, so there must be one. LABELROUTEID is not a
        // grid column and is found in the query alone.
        if (!FRoutes->Active() || FRoutes->IsEmpty())
            return;
        TCLabelTemplates templates(*gCore, *FWork);
        if (templates.RemoveRoute(FRoutes->FieldByName("LABELROUTEID").AsInteger()))
            ShowRoutes();
    });
}
