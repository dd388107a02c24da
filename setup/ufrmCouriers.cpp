/*
 * Lists the couriers in a grid and shows beside it which despatch label templates the current one
 * has. Two queries share the work: FQuery feeds the grid and stays open, while FWork serves
 * lookups and writes. Moving to another row fires FQuery's AfterScroll, which leads to
 * CourierChanged and new ticks. Add, edit and delete end in ShowCouriers, which reads the list
 * again. The template list must be filled before the first courier is shown, because
 * CourierChanged ticks the items it finds there and adds none.
 */
#include "setup/ufrmCouriers.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "setup/uCouriers.h"
#include "setup/ufrmEditCourier.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCouriers::TfrmCouriers(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCouriers"));
    setWindowTitle(QStringLiteral("Couriers"));
    // Without an opened base form nothing below is built, so the member pointers stay null. The
    // destructor tests FQuery for this reason.
    if (!Opened())
        return;

    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("dtCouriers"));
    // A query of its own, so that reading templates or deleting does not replace the rows the grid
    // is showing.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdCouriers"));
    FGrid->SetRowSelect(true);
    FGrid->SetMultiSelect(true);
    FGrid->SetAlternateRows(true);
    FGrid->AddColumn(QStringLiteral("COURIERNAME"), QStringLiteral("Name"), 90);
    FGrid->AddColumn(QStringLiteral("COURIERDESC"), QStringLiteral("Description"), 160);
    FGrid->AddColumn(QStringLiteral("BINNO"), QStringLiteral("Bin"), 90);
    FGrid->AddColumn(QStringLiteral("PLCINDEX"), QStringLiteral("PLC index"), 70);
    FGrid->AddColumn(QStringLiteral("WEBSERVICEURI"), QStringLiteral("URI"), 160);
    FGrid->AddColumn(QStringLiteral("REQUIREDHUBTEXT"), QStringLiteral("Destination HUB required"), 150);
    FGrid->AddColumn(QStringLiteral("CREATETRACKINGNOTEXT"), QStringLiteral("Create tracking no"), 120);
    // The last three columns start hidden. The code reads COURIERID from the dataset, so hiding
    // its column does not affect edit or delete.
    FGrid->AddColumn(QStringLiteral("COURIERID"), QStringLiteral("ID"), 50).SetVisible(false);
    FGrid->AddColumn(QStringLiteral("CREATEDBY"), QStringLiteral("Created by"), 140).SetVisible(false);
    FGrid->AddColumn(QStringLiteral("CREATEDATE"), QStringLiteral("Created on"), 130).SetVisible(false);
    FGrid->SetDataSource(FSource);
    // Replaces the grid's cell drawing with the base form's shared alternate-row drawing. The
    // lambda captures nothing, so it does not depend on this form's lifetime.
    FGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
    };

    FTemplates = new TCheckListBox(this);
    FTemplates->setObjectName(QStringLiteral("clbTemplates"));
    FTemplates->setEnabled(false); // shows the current courier's templates only
    FApplyToAll = new QPushButton(QStringLiteral("Apply to all"), this);
    FApplyToAll->setObjectName(QStringLiteral("btnApplyToAll"));
    auto *templates = new QVBoxLayout;
    templates->addWidget(new QLabel(QStringLiteral("Despatch label templates"), this));
    templates->addWidget(FTemplates, 1);
    templates->addWidget(FApplyToAll);

    auto *couriersPanel = new QWidget(this);
    couriersPanel->setObjectName(QStringLiteral("pnlCouriers"));
    auto *couriersLayout = new QVBoxLayout(couriersPanel);
    couriersLayout->setContentsMargins(0, 0, 0, 0);
    auto *banner = new QLabel(QStringLiteral("Setup -> Couriers"), couriersPanel);
    banner->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);
    couriersLayout->addWidget(banner);
    auto *row = new QHBoxLayout;
    row->addWidget(FGrid, 3);
    row->addLayout(templates, 1);
    couriersLayout->addLayout(row, 1);

    // The regions, destination bands and members are filled by the region screens.
    FRegions = new QGroupBox(QStringLiteral("Regions"), this);
    FRegions->setObjectName(QStringLiteral("gbRegions"));
    FBands = new QGroupBox(QStringLiteral("Destination bands"), this);
    FBands->setObjectName(QStringLiteral("gbDestinationBands"));
    auto *middle = new QHBoxLayout;
    middle->addWidget(FRegions, 1);
    middle->addWidget(FBands, 1);
    FMembers = new QGroupBox(QStringLiteral("Region members"), this);
    FMembers->setObjectName(QStringLiteral("gbMembers"));

    // Three equal thirds of the height, the regions half of the middle's width.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(couriersPanel, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(FMembers, 1);

    FPopup = MakeGridPopup(FGrid, "ppCouriers", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    // A click on a column title runs the list again, since the sort is part of the SQL built from
    // SortFields and is not done in the grid.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowCouriers(); }); });
    connect(FApplyToAll, &QPushButton::clicked, this, [this] { ApplyToAllClick(); });
    // Set at the end of the constructor, when FTemplates and FWork exist, because CourierChanged
    // uses both. Errors are handled inside the callback and do not travel back through the query's
    // scrolling.
    FQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { CourierChanged(); }); };
}

TfrmCouriers::~TfrmCouriers()
{
    // FQuery is a child object and is destroyed by the QObject base after this destructor has
    // finished. A scroll event at that stage would call into a form whose own part is already
    // gone, so the callback is removed first.
    if (FQuery)
        FQuery->AfterScroll = nullptr;
}

void TfrmCouriers::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        // Must come before ShowCouriers: with an empty check list there would be nothing to tick
        // for the first courier.
        gCore->FillLabelTemplateChecks(FTemplates, QStringLiteral("DESPATCH"));
        ShowCouriers();
    });
    SetFormLoading(false);
}

void TfrmCouriers::ShowCouriers()
{
    RefreshQuery(*FQuery, TCCouriers::ListSQL(FGrid->SortFields()), 1);
    // Called directly as well, so the ticks are right even if the refresh causes no scroll, for
    // example when the list has become empty.
    CourierChanged();
}

void TfrmCouriers::CourierChanged()
{
    // A closed or empty list gives -1, which leads to an empty id list below, so the boxes are
    // cleared without a database read.
    const int id = FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("COURIERID").AsInteger() : -1;
    const QList<int> ids = id > 0 ? TCCouriers(*gCore, *FWork).TemplateIDs(id) : QList<int>();
    // Sets every box both ways, so ticks of the previous courier do not remain. With items 2, 3
    // and 5 and a courier that has 2 and 5, item 3 is unticked.
    for (int i = 0; i < FTemplates->Count(); ++i)
        FTemplates->SetChecked(i, ids.contains(FTemplates->Object(i).toInt()));
}

// Shared by add and edit. The dialog is modal and lives on the stack, so it is gone when the
// method returns.
void TfrmCouriers::OpenEditor(bool add)
{
    TfrmEditCourier editor(this);
    if (add) {
        editor.SetAddMode();
    } else {
        // A double click or the Edit item can arrive with no rows; the method then returns
        // silently, before any field is read.
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // The editor is filled from the current grid row, not from a new read. The two flags are
        // stored as integers, and a value other than 1 counts as off.
        editor.SetEditMode(FQuery->FieldByName("COURIERID").AsInteger(), FQuery->FieldByName("COURIERNAME").AsString(),
                           FQuery->FieldByName("COURIERDESC").AsString(), FQuery->FieldByName("BINNO").AsString(),
                           FQuery->FieldByName("WEBSERVICEURI").AsString(), FQuery->FieldByName("PLCINDEX").AsInteger(),
                           FQuery->FieldByName("REQUIREDHUB").AsInteger() == 1,
                           FQuery->FieldByName("CREATETRACKINGNO").AsInteger() == 1);
    }
    // A cancelled dialog leaves the list alone, which keeps the grid's position and saves a query.
    if (editor.exec() == QDialog::Accepted)
        ShowCouriers();
}

void TfrmCouriers::AddClick()
{
    ShowErrorsOf([this] { OpenEditor(true); });
}

void TfrmCouriers::EditClick()
{
    ShowErrorsOf([this] { OpenEditor(false); });
}

void TfrmCouriers::DeleteClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0 || FQuery->IsEmpty()) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        // The description in the question and the id passed to Delete both come from the query's
        // current record.
        const QString description = FQuery->FieldByName("COURIERDESC").AsString();
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete the courier \"") + description
                           + QStringLiteral("\"?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCCouriers(*gCore, *FWork).Delete(FQuery->FieldByName("COURIERID").AsInteger());
        ShowCouriers();
    });
}

void TfrmCouriers::ApplyToAllClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0) {
            ShowError(QStringLiteral("No data selected."));
            return;
        }
        if (FGrid->SelectedCount() > 1) {
            ShowError(QStringLiteral("You may only select one courier as default template."));
            return;
        }
        // The source courier is the selected record, which VisitRecord hands to the lambda; the
        // current record is not consulted. The checks above make sure there is exactly one
        // selection, so first() has an element.
        int courierID = -1;
        FGrid->VisitRecord(FGrid->SelectedRecNos().first(),
                           [&](TPgQuery &ds) { courierID = ds.FieldByName("COURIERID").AsInteger(); });
        if (MessageDlg(QStringLiteral("Are you sure you want to apply these templates to all couriers? Note that this "
                                      "cannot be rolled back."),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TfrmProgressSplash progress(this);
        progress.SetMessage(QStringLiteral("Applying templates to all couriers. This may take a while..."));
        progress.show();
        // The total is known from the first callback on, so the bar's maximum is set when done is
        // 1. With 40 couriers the first call sets 40 and steps once, and later calls just step.
        // ApplyTemplatesToAll must therefore count from 1.
        TCCouriers(*gCore, *FWork).ApplyTemplatesToAll(courierID, [&](int done, int total) {
            if (done == 1)
                progress.pgbMain()->setMaximum(total);
            progress.StepIt();
        });
        // The rows of the grid have not changed, but the current courier's templates may have, so
        // the ticks are read again without reloading the list.
        CourierChanged();
    });
}
