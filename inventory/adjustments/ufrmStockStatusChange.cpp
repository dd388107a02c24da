/*
 * Holds two small modal editors that share one pattern: check the input, do the write through a
 * service class inside a transaction, commit, and only then accept. The status dialog reads its
 * line when first shown, offers the statuses allowed from there and passes the status seen at
 * opening to Apply, which refuses if the line has changed since. The notes dialog reads nothing
 * from the database: its caller supplies the HU id and the current notes through Prepare or
 * EditHUNotes. In both, an error is shown and the window stays open.
 */
#include "inventory/adjustments/ufrmStockStatusChange.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStockStatusChange::TfrmStockStatusChange(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmStockStatusChange"));
    setWindowTitle(QStringLiteral("Stock status change"));
    auto *form = new QFormLayout;
    // FormShow fills these labels by position, so this list and its values array must keep the
    // same order and length.
    for (const char *caption : {"HU", "Bin", "Client", "Customer", "ItemAtt1", "ItemAtt2", "Dep", "Style", "Colour",
                                "Size", "SKU", "Order", "Status", "Qty"}) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(caption));
        form->addRow(QLatin1String(caption), label);
        FLabels.append({QLatin1String(caption), label});
    }
    FStatus = new TJHComboBox(this);
    FStatus->setObjectName(QStringLiteral("cmbStatus"));
    form->addRow(QStringLiteral("New status"), FStatus);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    FOK->setEnabled(false);
    FCancel = okCancel[1];
    // FCanChoose stays false while FormShow loads and after a refusal, so changes to the list made
    // by code do not enable OK.
    connect(FStatus, &TJHComboBox::changed, this,
            [this] { FOK->setEnabled(FCanChoose && FStatus->currentIndex() >= 0); });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel *TfrmStockStatusChange::Label(const QString &caption) const
{
    for (const auto &[name, label] : FLabels)
        if (name == caption)
            return label;
    return nullptr;
}

// The line is loaded on the first showing only; showing the dialog again keeps the loaded line and
// the user's choice.
void TfrmStockStatusChange::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Starts from a locked state, with an empty list, OK disabled and FCanChoose false, and unlocks
// only at the very end. Each early return therefore leaves the dialog unable to save.
void TfrmStockStatusChange::FormShow()
{
    FShown = true;
    FCanChoose = false;
    FStatus->Clear();
    FOK->setEnabled(false);
    ShowErrorsOf([this] {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TCStockStatusChange service(*gCore, query);
        if (!service.ReadLine(HULineID, FLine)) {
            FStatus->setEnabled(false);
            ShowError(QStringLiteral("HU contents changed by another user or process."));
            return;
        }
        const QString values[] = {FLine.HUNo, FLine.BinNo, FLine.ClientDesc, FLine.CustomerDesc, FLine.ItemAtt1,
                                  FLine.ItemAtt2, FLine.DepartmentNo, FLine.StyleNo, FLine.Colour, FLine.Size,
                                  FLine.SKU, FLine.OrderNo, FLine.StatusDesc, FormatThousands(qint64(FLine.UnitQty))};
        for (int n = 0; n < FLabels.size(); ++n)
            FLabels[n].second->setText(values[n]);
        bool notIdle = false;
        const QString error = TCStockStatusChange::OpeningError(FLine, notIdle);
        if (!error.isEmpty()) {
            // When the HU is not idle the list stays enabled but empty, because the return below
            // comes before FillStatuses. For a refusal over the status the list is disabled as
            // well.
            if (!notIdle)
                FStatus->setEnabled(false);
            ShowError(error);
            return;
        }
        gCore->FillStatuses(FStatus, QStringLiteral("Inventory"), false, TCStockStatusChange::CustomSubGroup);
        // Going back to available is offered only to a line already in a custom status. The text
        // and its value are both inserted at index 0, because the two lists are matched by
        // position: a mismatch would make ActualInt return the status of a neighbouring entry.
        // With custom entries A and B the list becomes Available, A, B, and index 0 yields 1070.
        if (TCStockStatusChange::IsCustom(FLine)) {
            FStatus->insertItem(0, QStringLiteral("Available"));
            FStatus->ValueList().insert(0, QString::number(TCStockStatusChange::AvailableStatus));
            FStatus->setCurrentIndex(0);
        } else
            FStatus->setCurrentIndex(-1);
        // From here on only a pick of the user's enables OK.
        FCanChoose = true;
    });
}

void TfrmStockStatusChange::btnOKClick()
{
    if (FStatus->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a status"));
        return;
    }
    const int newStatus = FStatus->ActualInt();
    // Picking the custom status the line already has ends here, so no movement is written for a
    // change that changes nothing.
    if (newStatus == FLine.StatusID) {
        ShowInformation(QStringLiteral("No change in status. The current status is the same as the selected status."));
        return;
    }
    try {
        TPgTransaction transaction(dmMain->dbMain());
        TPgQuery query(&dmMain->dbMain(), nullptr);
        // FLine.StatusID is the status read at opening, not a fresh one; Apply compares it with
        // the line as it is now.
        TCStockStatusChange(*gCore, query).Apply(HULineID, FLine.StatusID, newStatus);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}

TfrmEditHUNotes::TfrmEditHUNotes(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditHUNotes"));
    setWindowTitle(QStringLiteral("Edit HU Notes"));
    auto *form = new QFormLayout;
    for (int n = 0; n < 3; ++n) {
        FNotes[n] = new QLineEdit(this);
        FNotes[n]->setObjectName(QStringLiteral("edtNote%1").arg(n + 1));
        form->addRow(QStringLiteral("Note %1").arg(n + 1), FNotes[n]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    QPushButton *cancel = okCancel[1];
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Notes are numbered from 1, as in their captions, so Note(1) is FNotes[0]; a number outside 1 to
// 3 gives nullptr.
QLineEdit *TfrmEditHUNotes::Note(int n) const
{
    return n >= 1 && n <= 3 ? FNotes[n - 1] : nullptr;
}

// The id is kept for btnOKClick, so this must run before OK is pressed; until then FHUID is 0.
void TfrmEditHUNotes::Prepare(int huID, const QString &note1, const QString &note2, const QString &note3)
{
    FHUID = huID;
    FNotes[0]->setText(note1);
    FNotes[1]->setText(note2);
    FNotes[2]->setText(note3);
}

bool TfrmEditHUNotes::EditHUNotes(int huID, const QString &note1, const QString &note2, const QString &note3)
{
    Prepare(huID, note1, note2, note3);
    return exec() == QDialog::Accepted;
}

void TfrmEditHUNotes::btnOKClick()
{
    // The boxes set no length limit of their own. The texts are judged here as typed, and a
    // refusal leaves them in place to be corrected.
    const QString refusal = TCEditHUNotes::Validate(FNotes[0]->text(), FNotes[1]->text(), FNotes[2]->text());
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    try {
        TPgTransaction transaction(dmMain->dbMain());
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TCEditHUNotes(*gCore, query).Save(FHUID, FNotes[0]->text(), FNotes[1]->text(), FNotes[2]->text());
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
