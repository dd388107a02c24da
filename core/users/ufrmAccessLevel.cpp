/*
 * Edits one access level in two ways at once: each tick of a right is written immediately, while
 * the name and rank stay in the widgets until OK hands them to the service. Scrolling the modules
 * grid refills the check list through ModuleChange, and FRights keeps the same order as the list,
 * so one index serves both. Granted in FRights is the last state known to be stored, and a refused
 * write is put back from it. FFilling marks changes made by code, so that they are not written as
 * the user's ticks. FFinished tells closeEvent that OK or Cancel has already settled the level.
 */
#include "core/users/ufrmAccessLevel.h"

#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

} // namespace

TfrmAccessLevel::TfrmAccessLevel(QWidget *owner, int levelID) : TModalForm(owner), FLevelID(levelID)
{
    setObjectName(QStringLiteral("frmAccessLevel"));
    setWindowTitle(QStringLiteral("Access level properties"));
    // The opener owns the editor and frees it after ShowModal.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // After this early return FService and the widget pointers stay null, which is why closeEvent
    // tests FService and the destructor tests FModulesQuery.
    if (!Opened())
        return;
    FService = std::make_unique<TAccessLevelService>(dmMain->dbMain());

    auto *grpEdit = new QGroupBox(QStringLiteral("Edit access level"), this);
    grpEdit->setObjectName(QStringLiteral("grpEditAccessLevel"));
    FName = new QLineEdit(grpEdit);
    FName->setObjectName(QStringLiteral("edtAccessLevelName"));
    FName->setMaxLength(30);
    // A lower number is a higher rank: a user of rank 20 can choose 20 to 100, a user of rank 0
    // the whole range. qBound keeps the lower limit itself within 0 to 100.
    FRank = new QSpinBox(grpEdit);
    FRank->setObjectName(QStringLiteral("edtAccessLevelRank"));
    // Nobody may rank a level above their own.
    FRank->setRange(qBound(0, gCore->User().FAccessLevelRank, 100), 100);
    auto *rankRow = new QHBoxLayout;
    rankRow->addWidget(FRank);
    rankRow->addWidget(new QLabel(QStringLiteral("0 - highest rank; 100 - lowest rank"), grpEdit));
    rankRow->addStretch();
    auto *editLayout = new QFormLayout(grpEdit);
    editLayout->addRow(QStringLiteral("Name"), FName);
    editLayout->addRow(QStringLiteral("Rank"), rankRow);

    auto *grpModules = new QGroupBox(QStringLiteral("Modules"), this);
    grpModules->setObjectName(QStringLiteral("grpModules"));
    const TDataGrid modules = MakeDataGrid(this, &dmMain->dbMain(), "qryModules", "grdModules",
                                           {{"ACTMODULE", "Description", 180}, {"FUNCTIONS", "Functions", 70}});
    FModulesQuery = modules.Query;
    FModulesSource = modules.Source;
    FModules = modules.Grid;
    (new QVBoxLayout(grpModules))->addWidget(FModules);

    auto *grpFunctions = new QGroupBox(QStringLiteral("Functions"), this);
    grpFunctions->setObjectName(QStringLiteral("grpFunctions"));
    FFunctions = new TCheckListBox(grpFunctions);
    FFunctions->setObjectName(QStringLiteral("clstFunctions"));
    FSelectAll = new QCheckBox(QStringLiteral("Select all"), grpFunctions);
    FSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    auto *functionsLayout = new QVBoxLayout(grpFunctions);
    functionsLayout->addWidget(FFunctions);
    functionsLayout->addWidget(FSelectAll);

    auto *lists = new QHBoxLayout;
    lists->addWidget(grpModules, 2);
    lists->addWidget(grpFunctions, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpEdit);
    layout->addLayout(lists, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FCancel = buttons[1];
    resize(720, 520);

    // FormShow never calls ModuleChange itself, so the list depends on this handler. It is set
    // once FFunctions exists, because ModuleChange clears and fills that list.
    FModulesQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ModuleChange(); }); };
    connect(FFunctions, &QListWidget::itemChanged, this, &TfrmAccessLevel::ItemChanged);
    // clicked comes only from the user, unlike toggled, so setting the box from code would not
    // write any rights.
    connect(FSelectAll, &QCheckBox::clicked, this, [this] { chkSelectAllClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmAccessLevel::~TfrmAccessLevel()
{
    // The handler captures this form and uses FService and FRights, so it is detached before those
    // members are destroyed. The pointer is null when the constructor returned early.
    if (FModulesQuery)
        FModulesQuery->AfterScroll = nullptr;
}

void TfrmAccessLevel::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] {
        QString name;
        int rank = 100;
        // FLoaded is filled here and handed back to Save on OK, so both must concern the same
        // reading of the level.
        FService->ReadLevel(FLevelID, name, rank, &FLoaded);
        FName->setText(name);
        FRank->setValue(rank);
        FModulesQuery->Close();
        FModulesQuery->SetSQL(TAccessLevelService::ModulesSQL());
        FModulesQuery->Open();
    });
    SetFormLoading(false);
}

void TfrmAccessLevel::ModuleChange()
{
    // Adding and ticking items makes the list emit itemChanged; without the flag each filled row
    // would be taken for a tick by the user.
    FFilling = true;
    FFunctions->Clear();
    FRights.clear();
    // With no current module both the list and FRights stay empty, so their indexes still agree.
    if (FModulesQuery->Active() && !FModulesQuery->IsEmpty()) {
        FRights = FService->ModuleRights(FLevelID, FModulesQuery->FieldByName("ACTMODULE").AsString());
        for (int i = 0; i < FRights.size(); ++i) {
            FFunctions->AddItem(FRights[i].Description, FRights[i].ActID);
            FFunctions->SetChecked(i, FRights[i].Granted);
        }
    }
    FFilling = false;
}

// itemChanged also fires for changes other than the tick, so the tick is compared with Granted.
// Example: Granted false and the item now ticked goes on to be written; Granted true and still
// ticked is dropped.
void TfrmAccessLevel::ItemChanged(QListWidgetItem *item)
{
    if (FFilling || !item)
        return;
    const int index = FFunctions->row(item);
    // Only a change of the tick counts.
    if (index < 0 || index >= FRights.size() || FFunctions->Checked(index) == FRights[index].Granted)
        return;
    clstFunctionsClickCheck(index);
}

void TfrmAccessLevel::SetItemChecked(int index, bool checked)
{
    // The flag is false afterwards whatever it was before, so this must not be called in the
    // middle of ModuleChange's fill.
    FFilling = true;
    FFunctions->SetChecked(index, checked);
    FFilling = false;
}

void TfrmAccessLevel::clstFunctionsClickCheck(int index)
{
    if (index < 0 || index >= FRights.size())
        return;
    // The right is passed by its text on the list, the Description that ModuleChange put there, so
    // that text cannot be changed just for display. Granted follows only after a successful write.
    const bool ticked = FFunctions->Checked(index);
    if (FService->SetRight(FLevelID, FFunctions->Text(index), ticked))
        FRights[index].Granted = ticked;
    else
        SetItemChecked(index, FRights[index].Granted);
}

// Only rows that differ are written. Example: with the box ticked and rows granted, open and not
// grantable, just the second is written. Unticking does not ask MayGrant.
void TfrmAccessLevel::chkSelectAllClick()
{
    const bool tick = FSelectAll->isChecked();
    for (int i = 0; i < FFunctions->Count() && i < FRights.size(); ++i) {
        FFunctions->setCurrentRow(i);
        if (FFunctions->Checked(i) == tick)
            continue;
        // Rights the user does not hold are left as they are.
        if (tick && !FService->MayGrant(FRights[i]))
            continue;
        // Each in its own transaction; a failed one was shown and the rest go on.
        SetItemChecked(i, tick);
        // SetItemChecked keeps ItemChanged quiet, so the write must be called here; it also
        // restores the old tick when refused.
        clstFunctionsClickCheck(i);
    }
}

void TfrmAccessLevel::btnOKClick()
{
    // A refused save leaves the form open with the entries as typed.
    if (FService->Save(FLevelID, FName->text(), FRank->value(), FLoaded))
        Finish(mrOk);
}

void TfrmAccessLevel::btnCancelClick()
{
    // The form does not track whether the level is new; the service gets the ID either way.
    FService->Discard(FLevelID);
    Finish(mrCancel);
}

void TfrmAccessLevel::Finish(TModalResult result)
{
    // Must be set before closing: otherwise closeEvent would take an OK for a cancel and discard
    // the level.
    FFinished = true;
    CloseWith(result);
}

void TfrmAccessLevel::closeEvent(QCloseEvent *event)
{
    // The window's own close behaves like Cancel.
    if (!FFinished && FService) {
        FFinished = true;
        SetModalResult(mrCancel);
        FService->Discard(FLevelID);
    }
    TModalForm::closeEvent(event);
}
