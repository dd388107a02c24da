/*
 * Lets the user send a list of HUs either to replenishment or to another area, and writes the
 * result in one transaction. The constructor builds the controls, the first showing fills both
 * area lists, and OK passes HUIDs with the chosen area to TCHUMove. The ticked radio button
 * decides three things together: which list is enabled, which list is read and which TCHUMove
 * method runs. FQuery carries both the transaction and the mover's work, so what the mover does
 * through it belongs to that transaction.
 */
#include "inventory/movements/ufrmHUMove.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/movements/uHUMove.h"
#include "inventory/pickunits/uPickUnits.h"
#include "platform/db/pgquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmHUMove::TfrmHUMove(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmHUMove"));
    setWindowTitle(QStringLiteral("Move HU"));
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    auto *jobs = new QGroupBox(QStringLiteral("Select job type"), this);
    jobs->setObjectName(QStringLiteral("gbJobType"));
    FReplenishment = new QRadioButton(QStringLiteral("Replenishment"), jobs);
    FReplenishment->setObjectName(QStringLiteral("rbtnReplenishment"));
    FReplenishment->setChecked(true);
    FMoveToArea = new QRadioButton(QStringLiteral("Move to area"), jobs);
    FMoveToArea->setObjectName(QStringLiteral("rbtnMoveToArea"));
    FPickfaceAreas = new TJHComboBox(jobs);
    FPickfaceAreas->setObjectName(QStringLiteral("cmbPickfaceAreas"));
    FAreas = new TJHComboBox(jobs);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    auto *grid = new QGridLayout(jobs);
    grid->addWidget(FReplenishment, 0, 0);
    grid->addWidget(FPickfaceAreas, 0, 1);
    grid->addWidget(FMoveToArea, 1, 0);
    grid->addWidget(FAreas, 1, 1);
    grid->setColumnStretch(1, 1);

    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("lblHUCount"));
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("HUs:"), this));
    countRow->addWidget(FCount);
    countRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(jobs);
    layout->addLayout(countRow);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    QPushButton *cancel = okCancel[1];

    // Both radio buttons sit in the same group box and exclude each other, so the signal of one
    // covers a change in either direction.
    connect(FReplenishment, &QRadioButton::toggled, this, [this] { UpdateJobType(); });
    // The activated signal reports a choice made by the user and not one made by code, so filling
    // the lists in FormShow leaves the job type alone.
    connect(FPickfaceAreas, &QComboBox::activated, this, [this] { FReplenishment->setChecked(true); });
    connect(FAreas, &QComboBox::activated, this, [this] { FMoveToArea->setChecked(true); });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The default tick was set before the signal was connected, so the matching enabled states
    // have to be set once by hand.
    UpdateJobType();
}

TfrmHUMove::~TfrmHUMove() = default;

void TfrmHUMove::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events recur when a hidden dialog is shown again; the flag keeps a later one from
    // refilling the lists and losing the selection.
    if (!FShown)
        FormShow();
}

void TfrmHUMove::FormShow()
{
    // Set before the lists are loaded, so a load that fails is not repeated at the next showing.
    FShown = true;
    FCount->setText(FormatThousands(qint64(HUIDs.size())));
    ShowErrorsOf([this] {
        gCore->FillAreasOfAreaType(FPickfaceAreas, nullptr, false, false, TCPickUnits::PickFaceAreaType);
        gCore->FillAreas(FAreas, -1, false, false);
    });
}

void TfrmHUMove::UpdateJobType()
{
    FPickfaceAreas->setEnabled(FReplenishment->isChecked());
    FAreas->setEnabled(FMoveToArea->isChecked());
}

void TfrmHUMove::btnOKClick()
{
    const bool replenish = FReplenishment->isChecked();
    TJHComboBox *areas = replenish ? FPickfaceAreas : FAreas;
    // With nothing selected the list is not asked for its value; 0 stands for no area, and the
    // test below turns away 0 and negative ids alike.
    const int areaID = areas->currentIndex() < 0 ? 0 : areas->ActualInt();
    if (areaID <= 0) {
        ShowInformation(replenish ? QStringLiteral("Select a destination area first for replenishment movements")
                                  : QStringLiteral("Select a destination area first"));
        return;
    }
    if (replenish)
        dmMain->UpdateActivity(QStringLiteral("HU move replenishment"));
    // Commit is the last step in the block. If the mover throws, the transaction object is
    // destroyed uncommitted before the message appears, and the dialog stays open with the
    // selection intact.
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
        TCHUMove move(*gCore, *FQuery);
        if (replenish)
            move.Replenish(HUIDs, areaID);
        else
            move.MoveToArea(HUIDs, areaID);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    accept();
}
