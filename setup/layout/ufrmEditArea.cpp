/*
 * Shows one area for adding or editing and hands it to TCLayout to be saved. The constructor
 * builds the widgets and their signals, and Prepare must run before the dialog is shown, since it
 * fills the combos and loads the values. The target list is edited in FTargets, with FList redrawn
 * from it after each change, so a list row is also a position in FTargets. Nothing reaches the
 * database until btnOKClick gathers the widgets into a TAreaRecord, validates it and saves it; the
 * dialog closes only when that succeeds.
 */
#include "setup/layout/ufrmEditArea.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/layout/ufrmEditBin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QCheckBox *MakeAreaCheck(QWidget *owner, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

TJHComboBox *MakeCombo(QWidget *owner, const char *name)
{
    auto *box = new TJHComboBox(owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TfrmEditArea::TfrmEditArea(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditArea"));
    setModal(true);
    // The dialog is the query's parent and deletes it. dmMain must exist by now, since the query
    // is bound to its main database.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FAreaNo = new QLineEdit(this);
    FAreaNo->setObjectName(QStringLiteral("edtAreaNo"));
    FAreaNo->setMaxLength(30);
    // Area numbers are compared exactly elsewhere, as in TCLayout::MoveBins, so the letter case
    // typed here matters.
    MakeUpperCaseEdit(FAreaNo);
    FAreaDesc = new QLineEdit(this);
    FAreaDesc->setObjectName(QStringLiteral("edtAreaDesc"));
    FAreaDesc->setMaxLength(50);
    FBuildings = MakeCombo(this, "cmbBuildings");
    FSourceArea = MakeCombo(this, "cmbSourceArea");
    FAreaType = MakeCombo(this, "cmbAreaType");
    FDepartment = MakeCombo(this, "cmbDepartment");

    FActiveTable = MakeAreaCheck(this, "chkActiveTable", QStringLiteral("Active table"));
    FPutaway = MakeAreaCheck(this, "chkPutawayArea", QStringLiteral("Put-away area"));
    FCombine = MakeAreaCheck(this, "chkCombineArea", QStringLiteral("Combine area"));
    FCombineRequired = MakeAreaCheck(this, "chkCombineAreaRequired", QStringLiteral("Required"));
    FConfirm = MakeAreaCheck(this, "chkConfirmArea", QStringLiteral("Confirm area"));
    FAutoShip = MakeAreaCheck(this, "chkAutoShipArea", QStringLiteral("Auto-ship area"));
    FOnOrder = MakeAreaCheck(this, "chkOnOrderArea", QStringLiteral("On-Order area"));
    FFlowThrough = MakeAreaCheck(this, "chkFlowThroughArea", QStringLiteral("Flow Through area"));
    FAllowAdHoc = MakeAreaCheck(this, "chkAllowAdHocMovements", QStringLiteral("Allow Ad-Hoc movements from this area"));

    FMaxPallets = new QSpinBox(this);
    FMaxPallets->setObjectName(QStringLiteral("seMaxPalletsPerBin"));
    FMaxPallets->setRange(0, 999999);

    // The ad-hoc panel: the route switch and, inside it, the routing panel.
    FAdHocPanel = new QWidget(this);
    FAdHocPanel->setObjectName(QStringLiteral("pnlAdHoc"));
    // The box has no caption of its own; the separate label beside it carries the text and passes
    // its clicks on.
    FAutoGenRoute = MakeAreaCheck(FAdHocPanel, "chkAutoGenerateRoute", QString());
    FAutoGenLabel = new QLabel(QStringLiteral("Auto-generate route to target areas for adhoc moves"), FAdHocPanel);
    FAutoGenLabel->setObjectName(QStringLiteral("lblAutoGenerateRoute"));
    // QLabel has no clicked signal, so its mouse releases are caught in eventFilter.
    FAutoGenLabel->installEventFilter(this);
    FRoutingPanel = new QWidget(FAdHocPanel);
    FRoutingPanel->setObjectName(QStringLiteral("pnlRouting"));
    FTargetLabel = new QLabel(QStringLiteral("Target determined by"), FRoutingPanel);
    FTargetLabel->setObjectName(QStringLiteral("lblTargetDetermined"));
    FTargetType = new QComboBox(FRoutingPanel);
    FTargetType->setObjectName(QStringLiteral("cmbTargetDetermined"));
    // The order is part of the stored data: TargetType is the index plus 1, so "Single Area" is 1
    // and "Open Bin" is 3. Moving or inserting an entry would change the meaning of saved areas.
    FTargetType->addItems({QStringLiteral("Single Area"), QStringLiteral("Dedicated Bin (only if source has 1 Item)"),
                           QStringLiteral("Open Bin"), QStringLiteral("Same stock bin or first open bin")});

    FSingleGroup = new QGroupBox(QStringLiteral("Target Area"), FRoutingPanel);
    FSingleGroup->setObjectName(QStringLiteral("grpTargetArea"));
    FSingleTarget = MakeCombo(FSingleGroup, "cmbTargetArea");
    (new QVBoxLayout(FSingleGroup))->addWidget(FSingleTarget);

    FListGroup = new QGroupBox(QStringLiteral("Target Areas"), FRoutingPanel);
    FListGroup->setObjectName(QStringLiteral("grpTargetAreas"));
    FAddTarget = MakeCombo(FListGroup, "cmbAddTargetArea");
    auto *add = new QPushButton(QStringLiteral("Add"), FListGroup);
    add->setObjectName(QStringLiteral("btnAddTargetArea"));
    FList = new QListWidget(FListGroup);
    FList->setObjectName(QStringLiteral("lstTargetAreas"));
    // With this policy the list emits customContextMenuRequested instead of handling the menu
    // itself; the connection at the end of the constructor opens FListMenu.
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    FListMenu = new QMenu(this);
    FListMenu->setObjectName(QStringLiteral("pmTargetAreas"));
    QAction *up = FListMenu->addAction(QStringLiteral("Move Up"));
    up->setObjectName(QStringLiteral("mnuMoveUp"));
    QAction *down = FListMenu->addAction(QStringLiteral("Move Down"));
    down->setObjectName(QStringLiteral("mnuMoveDown"));
    FListMenu->addSeparator();
    QAction *remove = FListMenu->addAction(QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("mnuRemove"));
    auto *listLayout = new QGridLayout(FListGroup);
    listLayout->addWidget(FAddTarget, 0, 0);
    listLayout->addWidget(add, 0, 1);
    listLayout->addWidget(FList, 1, 0, 1, 2);

    FOpenBinPanel = new QWidget(FRoutingPanel);
    FOpenBinPanel->setObjectName(QStringLiteral("pnlOpenBin"));
    FOpenBinCount = new QSpinBox(FOpenBinPanel);
    FOpenBinCount->setObjectName(QStringLiteral("seOpenBinHUCount"));
    // The minimum of 1 matches the wording "less than": with 1, only a bin holding no HUs is open.
    FOpenBinCount->setRange(1, 9999);
    auto *openBin = new QHBoxLayout(FOpenBinPanel);
    openBin->setContentsMargins(0, 0, 0, 0);
    openBin->addWidget(new QLabel(QStringLiteral("Bin is deemed 'open' if it contains less than"), FOpenBinPanel));
    openBin->addWidget(FOpenBinCount);
    openBin->addWidget(new QLabel(QStringLiteral("HUs"), FOpenBinPanel));

    auto *routing = new QVBoxLayout(FRoutingPanel);
    routing->setContentsMargins(0, 0, 0, 0);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(FTargetLabel);
    targetRow->addWidget(FTargetType, 1);
    routing->addLayout(targetRow);
    routing->addWidget(FSingleGroup);
    routing->addWidget(FListGroup);
    routing->addWidget(FOpenBinPanel);
    auto *adHoc = new QVBoxLayout(FAdHocPanel);
    adHoc->setContentsMargins(0, 0, 0, 0);
    auto *routeRow = new QHBoxLayout;
    routeRow->addWidget(FAutoGenRoute);
    routeRow->addWidget(FAutoGenLabel, 1);
    adHoc->addLayout(routeRow);
    adHoc->addWidget(FRoutingPanel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FBuildings);
    form->addRow(QStringLiteral("Area #"), FAreaNo);
    form->addRow(QStringLiteral("Description"), FAreaDesc);
    form->addRow(QStringLiteral("Area type"), FAreaType);
    form->addRow(QStringLiteral("Source area"), FSourceArea);
    form->addRow(QStringLiteral("Department"), FDepartment);
    auto *flags = new QGridLayout;
    flags->addWidget(FActiveTable, 0, 0);
    flags->addWidget(FPutaway, 1, 0);
    flags->addWidget(FCombine, 2, 0);
    flags->addWidget(FCombineRequired, 2, 1);
    flags->addWidget(FConfirm, 3, 0);
    flags->addWidget(FAutoShip, 4, 0);
    flags->addWidget(FOnOrder, 5, 0);
    flags->addWidget(FFlowThrough, 6, 0);
    auto *pallets = new QHBoxLayout;
    pallets->addWidget(new QLabel(QStringLiteral("Max Pallets per bin"), this));
    pallets->addWidget(FMaxPallets);
    pallets->addWidget(new QLabel(QStringLiteral("(Zero = unlimited)"), this));
    pallets->addStretch(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(flags);
    layout->addLayout(pallets);
    layout->addWidget(FAllowAdHoc);
    layout->addWidget(FAdHocPanel);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // These two handlers keep "Required" from being ticked without "Combine area": ticking the
    // first ticks the second, and clearing the second clears the first. They can't loop, because
    // toggled is emitted only when the state really changes.
    connect(FCombineRequired, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FCombine->setChecked(true);
    });
    connect(FCombine, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            FCombineRequired->setChecked(false);
    });
    connect(FAllowAdHoc, &QCheckBox::toggled, this, [this] { chkAllowAdHocClick(); });
    connect(FAutoGenRoute, &QCheckBox::toggled, this, [this] { chkAutoGenRouteClick(); });
    // activated is emitted for a user's choice, not for setCurrentIndex, so Prepare has to call
    // the handler itself.
    connect(FTargetType, &QComboBox::activated, this, [this] { cmbTargetDeterminedChange(); });
    connect(add, &QPushButton::clicked, this, [this] { btnAddTargetAreaClick(); });
    connect(up, &QAction::triggered, this, [this] { mnuMoveUpClick(); });
    connect(down, &QAction::triggered, this, [this] { mnuMoveDownClick(); });
    connect(remove, &QAction::triggered, this, [this] { mnuRemoveClick(); });
    // A scroll area reports this position in viewport coordinates, so it is the viewport that maps
    // it to the screen.
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FListMenu->popup(FList->viewport()->mapToGlobal(pos)); });
}

bool TfrmEditArea::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the release. Other events of the label, and those of other widgets,
    // go on to QDialog.
    if (watched == FAutoGenLabel && event->type() == QEvent::MouseButtonRelease) {
        lblAutoGenerateRouteClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEditArea::Prepare(const QString &mode, const TAreaRecord &area)
{
    // Set first, because cmbTargetDeterminedChange reads FMode further down.
    FMode = mode;
    const bool editing = mode == QLatin1String("EDIT");
    // Any mode but "EDIT" adds: the id becomes 0, which makes SaveArea insert, and no loaded row
    // is kept. From the record passed in, only BuildingID is then used.
    FAreaID = editing ? area.AreaID : 0;
    FLoaded = editing ? area.Loaded : TLoadedRows();
    // Drops the targets of an earlier Prepare; when adding, nothing else would empty the list.
    FTargets.Clear();
    ShowErrorsOf([&] {
        // Filling and selecting would otherwise emit the building combo's change signals. The
        // building must be selected before the area combos are filled, as they take it from this
        // combo.
        const QSignalBlocker blockBuildings(FBuildings);
        gCore->FillBuildings(FBuildings, false);
        SelectComboKey(FBuildings, QString::number(area.BuildingID));
        // The area combos list the chosen building's areas and are not refilled later.
        gCore->FillAreasOfBuildingCombo(FSourceArea, FBuildings, true, false);
        gCore->FillAreasOfBuildingCombo(FSingleTarget, FBuildings, false, false);
        gCore->FillAreasOfBuildingCombo(FAddTarget, FBuildings, false, false);
        gCore->FillAreaTypes(FAreaType, false, true);
        gCore->FillDepartments(FDepartment, false, true);
    });
    FAreaNo->setText(editing ? area.AreaNo : QString());
    FAreaDesc->setText(editing ? area.AreaDesc : QString());
    // When adding, a default record gives the start values, such as no flags, no target type and
    // an open-bin count of 1.
    const TAreaRecord values = editing ? area : TAreaRecord{};
    // An id of 0 becomes an empty key. An empty key, or one the combo no longer offers, falls back
    // to the first entry, or to no selection when the combo has no entries.
    for (auto [box, key] : {std::pair{FAreaType, values.AreaTypeID > 0 ? QString::number(values.AreaTypeID) : QString()},
                            std::pair{FSourceArea, values.SourceAreaID > 0 ? QString::number(values.SourceAreaID) : QString()},
                            std::pair{FDepartment, values.DepartmentNo}})
        if (key.isEmpty() || !SelectComboKey(box, key))
            box->setCurrentIndex(box->count() ? 0 : -1); // "[none]"
    // Ticking a box from here runs its rule as a click would.
    FAllowAdHoc->setChecked(!values.AllowAdHocMovements);
    FAllowAdHoc->setChecked(values.AllowAdHocMovements);
    // Follows the ad-hoc box because unticking that one clears this one; in the reverse order a
    // loaded value could be lost.
    FAutoGenRoute->setChecked(!values.AutoGenRoutes);
    FAutoGenRoute->setChecked(values.AutoGenRoutes);
    FActiveTable->setChecked(values.ActiveTable);
    FPutaway->setChecked(values.PutawayArea);
    // Set before "Required", since clearing this box also clears that one. A record with only
    // CombineAreaRequired set ends up with both ticked.
    FCombine->setChecked(values.CombineArea);
    FCombineRequired->setChecked(values.CombineAreaRequired);
    FConfirm->setChecked(values.ConfirmArea);
    FAutoShip->setChecked(values.AutoShipArea);
    FOnOrder->setChecked(values.OnOrderArea);
    FFlowThrough->setChecked(values.FlowThroughArea);
    // Stored 1 to 4 become indexes 0 to 3, so 3 selects "Open Bin". Any other value selects
    // nothing, which btnOKClick reads back as 0.
    FTargetType->setCurrentIndex(values.TargetType >= 1 && values.TargetType <= 4 ? values.TargetType - 1 : -1);
    FOpenBinCount->setValue(editing && values.OpenBinHUCount > 0 ? values.OpenBinHUCount : 1);
    FMaxPallets->setValue(values.MaxPalletsPerBin);
    setWindowTitle(editing ? QStringLiteral("Edit area") : QStringLiteral("Add area"));
    // Shows the groups that fit the type just set, as setting the index from code didn't run this
    // handler.
    cmbTargetDeterminedChange();
    if (editing) {
        ShowErrorsOf([&] { TCLayout(*gCore, *FQuery).LoadTargetAreas(FAreaID, FTargets); });
        // A single-area target is stored in the same list as the others, so its first entry is
        // shown in the single combo.
        if (values.TargetType == 1 && FTargets.Count() > 0)
            SelectComboKey(FSingleTarget, QString::number(FTargets.Items().first().TargetAreaID));
    }
    // Needed when adding too, to empty the rows left by an earlier use of the dialog.
    ReloadTargetAreas();
}

void TfrmEditArea::chkAllowAdHocClick()
{
    const bool on = FAllowAdHoc->isChecked();
    FAdHocPanel->setEnabled(on);
    FAutoGenLabel->setEnabled(on);
    // Unticking the route box runs its own handler only if it was ticked, so the routing panel and
    // label are disabled here as well. Switching ad-hoc moves on again leaves routing disabled
    // until the route box is ticked.
    if (!on) {
        FAutoGenRoute->setChecked(false);
        FRoutingPanel->setEnabled(false);
        FTargetLabel->setEnabled(false);
    }
}

void TfrmEditArea::chkAutoGenRouteClick()
{
    const bool on = FAutoGenRoute->isChecked();
    FRoutingPanel->setEnabled(on);
    FTargetLabel->setEnabled(on);
}

void TfrmEditArea::lblAutoGenerateRouteClick()
{
    // An event filter can see the mouse event even when the label is disabled, so the box's state
    // is tested here. isEnabled is also false while the surrounding ad-hoc panel is disabled.
    if (FAutoGenRoute->isEnabled())
        FAutoGenRoute->setChecked(!FAutoGenRoute->isChecked());
}

void TfrmEditArea::cmbTargetDeterminedChange()
{
    const int type = FTargetType->currentIndex() + 1; // 0 for none
    const bool single = type == 1;
    // Types 2 to 4 use the list. With no type chosen, an edited area still shows its list, while a
    // new area shows neither group.
    const bool list = type >= 2 || (type == 0 && FMode == QLatin1String("EDIT"));
    FSingleGroup->setVisible(single);
    FListGroup->setVisible(list);
    FOpenBinPanel->setVisible(type == 3);
    // Puts the add combo back on its first entry whenever the list is shown for a type.
    if (list && FAddTarget->count())
        FAddTarget->setCurrentIndex(0);
}

void TfrmEditArea::ReloadTargetAreas()
{
    // Rows are added in the order of FTargets, which keeps row numbers and positions equal. No row
    // stays current afterwards, so each move or removal needs a row to be picked again.
    FList->clear();
    for (const TCTargetArea &t : FTargets.Items())
        FList->addItem(t.DisplayText);
    FList->setCurrentRow(-1);
}

void TfrmEditArea::btnAddTargetAreaClick()
{
    const int id = FAddTarget->ActualInt();
    // No usable area is selected, so there is nothing to add.
    if (id <= 0)
        return;
    // The combo's text is kept as the entry's display text, so it must have the form that
    // LoadTargetAreas gives. A refused duplicate leaves the list as it was, and no redraw is
    // needed.
    if (!FTargets.Add(id, FAddTarget->currentText())) {
        ShowInformation(QStringLiteral("This area is already in the list of target areas."));
        return;
    }
    ReloadTargetAreas();
}

void TfrmEditArea::mnuMoveUpClick()
{
    FTargets.MoveUp(FList->currentRow());
    ReloadTargetAreas();
}

void TfrmEditArea::mnuMoveDownClick()
{
    FTargets.MoveDown(FList->currentRow());
    ReloadTargetAreas();
}

void TfrmEditArea::mnuRemoveClick()
{
    // currentRow is -1 when no row is picked, as after every reload, and the menu can still be
    // opened then.
    if (FList->currentRow() < 0)
        return;
    FTargets.Remove(FList->currentRow());
    ReloadTargetAreas();
}

void TfrmEditArea::btnOKClick()
{
    TAreaRecord area;
    area.AreaID = FAreaID;
    // Hands back the row as Prepare received it, not the values now in the widgets, so the save
    // can tell what the editor started from.
    area.Loaded = FLoaded;
    area.BuildingID = FBuildings->ActualInt();
    area.AreaNo = FAreaNo->text();
    area.AreaDesc = FAreaDesc->text();
    area.AreaTypeID = FAreaType->ActualInt();
    area.SourceAreaID = FSourceArea->ActualInt();
    area.DepartmentNo = gCore->GetSelectedDepartmentNo(FDepartment);
    area.ActiveTable = FActiveTable->isChecked();
    area.PutawayArea = FPutaway->isChecked();
    area.CombineArea = FCombine->isChecked();
    area.CombineAreaRequired = FCombineRequired->isChecked();
    area.ConfirmArea = FConfirm->isChecked();
    area.AutoShipArea = FAutoShip->isChecked();
    area.OnOrderArea = FOnOrder->isChecked();
    area.FlowThroughArea = FFlowThrough->isChecked();
    area.AllowAdHocMovements = FAllowAdHoc->isChecked();
    area.AutoGenRoutes = FAutoGenRoute->isChecked();
    // No selection is index -1 and gives 0, for which SaveArea leaves the stored targets as they
    // are.
    area.TargetType = FTargetType->currentIndex() + 1;
    area.OpenBinHUCount = FOpenBinCount->value();
    area.MaxPalletsPerBin = FMaxPallets->value();
    // Checked before any database work; the first message is shown and the dialog stays open with
    // the input intact.
    if (const QString invalid = TCLayout::ValidateArea(area); !invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        // Both kinds of target are passed and SaveArea picks by TargetType, so entries left in the
        // list after switching to "Single Area" aren't written. If the save throws, FAreaID keeps
        // its old value, and a second OK on a new area still adds it.
        FAreaID = TCLayout(*gCore, *FQuery).SaveArea(area, FTargets, FSingleTarget->ActualInt());
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
