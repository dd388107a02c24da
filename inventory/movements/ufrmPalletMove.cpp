/*
 * Plans moves for a list of pallets, either into a VNA area or to an ordinary area. The first
 * showing runs Prepare, which counts the pallets and loads both lists; OKClick then branches on
 * the ticked radio button. The VNA path checks each pallet first and may drop some from PalletNos
 * at the user's word, while the area path hands the list over whole. Both paths share FQuery,
 * commit before they accept the dialog, and leave it open when the user must still choose or an
 * error occurs.
 */
#include "inventory/movements/ufrmPalletMove.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/movements/uPalletMove.h"
#include "platform/db/pgquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmPalletMove::TfrmPalletMove(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPalletMove"));
    setWindowTitle(QStringLiteral("Move pallet"));
    auto *jobType = new QGroupBox(QStringLiteral("Select job type"), this);
    auto *grid = new QGridLayout(jobType);
    FToVNA = new QRadioButton(QStringLiteral("Move to VNA area"), jobType);
    FToVNA->setObjectName(QStringLiteral("rbtnMoveToVNA"));
    FToVNA->setChecked(true);
    FVNAAreas = new TJHComboBox(jobType);
    FVNAAreas->setObjectName(QStringLiteral("cmbVNAAreas"));
    FToArea = new QRadioButton(QStringLiteral("Move to area"), jobType);
    FToArea->setObjectName(QStringLiteral("rbtnMoveToArea"));
    FAreas = new TJHComboBox(jobType);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    // Matches the job type ticked at the start; the handler that switches the lists is connected
    // further down and has not seen that tick.
    FAreas->setEnabled(false);
    grid->addWidget(FToVNA, 0, 0);
    grid->addWidget(FVNAAreas, 0, 1);
    grid->addWidget(FToArea, 1, 0);
    grid->addWidget(FAreas, 1, 1);
    auto *progress = new QGroupBox(QStringLiteral("Progress"), this);
    auto *row = new QHBoxLayout(progress);
    row->addWidget(new QLabel(QStringLiteral("Pallets:"), progress));
    FCount = new QLabel(QStringLiteral("0"), progress);
    FCount->setObjectName(QStringLiteral("lblPalletCount"));
    row->addWidget(FCount);
    FProgress = new QProgressBar(progress);
    FProgress->setVisible(false);
    row->addWidget(FProgress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(jobType);
    layout->addWidget(progress);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK")}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    QPushButton *cancel = okCancel[1];

    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    // The radio buttons exclude each other, so this one flag gives the state of both lists: on
    // enables the VNA list, off the area list.
    connect(FToVNA, &QRadioButton::toggled, this, [this](bool on) {
        FVNAAreas->setEnabled(on);
        FAreas->setEnabled(!on);
    });
    connect(FVNAAreas, &TJHComboBox::changed, this, [this] { FToVNA->setChecked(true); });
    connect(FAreas, &TJHComboBox::changed, this, [this] { FToArea->setChecked(true); });
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPalletMove::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FPrepared)
        ShowErrorsOf([this] { Prepare(); });
}

void TfrmPalletMove::Prepare()
{
    // Set first, so an error while loading does not make the next showing load again.
    FPrepared = true;
    FCount->setText(FormatThousands(qint64(PalletNos.size())));
    FVNAAreas->Clear();
    // Number and description are trimmed before joining, so 'V1  ' and 'Narrow aisle ' give 'V1 -
    // Narrow aisle'. In SQL a null in either part makes the joined text null.
    RunSQL(*FQuery,
           QStringLiteral("select AREAID, trim(AREANO) || ' - ' || trim(AREADESC) as AREATEXT from AREAS"
                          " where AREATYPEID = :TYPE::int order by AREANO"),
           {{QStringLiteral("TYPE"), TCPalletMove::VNAAreaType}});
    for (; !FQuery->Eof(); FQuery->Next())
        FVNAAreas->AddItem(FQuery->FieldByName("AREATEXT").AsString(), FQuery->FieldByName("AREAID").AsString());
    // A single VNA area is preselected because there is nothing to choose. With none, or with two
    // or more, the index is -1 and MoveToVNA insists on a choice.
    FVNAAreas->setCurrentIndex(FVNAAreas->count() == 1 ? 0 : -1);
    gCore->FillAreas(FAreas, 0, false, false);
    // Clears whatever selection the fill left, so the user has to name the destination.
    FAreas->setCurrentIndex(-1);
}

// An exception from either path ends up here, after its uncommitted transaction object has been
// destroyed. Since accept is the last step of both paths, the dialog is then still open.
void TfrmPalletMove::OKClick()
{
    ShowErrorsOf([this] {
        if (FToVNA->isChecked())
            MoveToVNA();
        else
            MoveToArea();
    });
}

void TfrmPalletMove::MoveToVNA()
{
    if (FVNAAreas->currentIndex() < 0 || FVNAAreas->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Select a destination area first for VNA movements"));
        return;
    }
    TCPalletMove move(*gCore, *FQuery);
    // The index moves on only past a pallet without a fault, because a removal shifts the next one
    // into its place. With P1, P2, P3 and a fault on P2, removing index 1 puts P3 there, and P3 is
    // checked next. Declining a skip stops the whole move, but pallets skipped before that stay
    // out of PalletNos.
    for (int n = 0; n < PalletNos.size();) {
        const QString fault = move.CheckPallet(PalletNos[n], true);
        if (fault.isEmpty()) {
            ++n;
            continue;
        }
        if (!Confirm(fault + QStringLiteral("\n\nWould you like to skip this pallet?")))
            return;
        PalletNos.removeAt(n);
    }
    // Started only after the last question is answered, so this transaction is not held open while
    // the user decides.
    TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
    dmMain->UpdateActivity(QStringLiteral("Pallet move to VNA"));
    move.MoveToVNA(PalletNos, FVNAAreas->Actual().toInt());
    transaction.Commit();
    accept();
}

void TfrmPalletMove::MoveToArea()
{
    if (FAreas->currentIndex() < 0 || FAreas->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Select a destination area first"));
        return;
    }
    // No pallet is offered for skipping on this path: one exception from the mover prevents the
    // commit for the whole list.
    TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
    TCPalletMove(*gCore, *FQuery).MoveToArea(PalletNos, FAreas->Actual().toInt(), FAreas->currentText());
    transaction.Commit();
    accept();
}
