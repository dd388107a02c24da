/*
 * Lets the user change the quantity of one HU line, giving a reason and up to three notes. The
 * first showing runs FormShow, which reads the line into FLine, fills the labels and decides
 * through OpeningError what may be edited. FLine then serves as the picture of the line at
 * opening: the quantity box is compared with it, and btnOKClick hands its quantity and status to
 * TCStockAdjustment::Apply with the new values. The dialog is accepted only after the transaction
 * has been committed.
 */
#include "inventory/adjustments/ufrmStockAdjustment.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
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
#include <QSpinBox>
#include <QVBoxLayout>

TfrmStockAdjustment::TfrmStockAdjustment(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmStockAdjustment"));
    setWindowTitle(QStringLiteral("Manual stock adjustment"));
    auto *form = new QFormLayout;
    // The order of these captions is tied to the values array in FormShow, which fills the labels
    // by position. Adding, removing or moving one needs the same change there.
    for (const char *caption : {"HU", "Bin", "Client", "Customer", "ItemAtt1", "ItemAtt2", "Dep", "Style", "Colour",
                                "Size", "SKU", "Order", "Status", "Qty"}) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(caption));
        const QString key = QLatin1String(caption);
        // Only the visible caption is translated. The object name and the key in FLabels keep the
        // raw caption, so Label("Dep") works whatever the dictionary returns.
        form->addRow(gDictionary ? gDictionary->Translate(key) : key, label);
        FLabels.append({QLatin1String(caption), label});
    }
    FNewQty = new QSpinBox(this);
    FNewQty->setObjectName(QStringLiteral("edtNewQuantity"));
    FNewQty->setRange(0, 1000000);
    form->addRow(QStringLiteral("New qty"), FNewQty);
    FReasons = new TJHComboBox(this);
    FReasons->setObjectName(QStringLiteral("cmbReasons"));
    form->addRow(QStringLiteral("Reason"), FReasons);
    for (int n = 0; n < 3; ++n) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtAdjNote%1").arg(n + 1));
        edit->setMaxLength(100);
        const QString key = QStringLiteral("AdjNote%1").arg(n + 1);
        form->addRow(gDictionary ? gDictionary->Translate(key) : key, edit);
        FAdjNotes[size_t(n)] = edit;
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!FLoading)
                FOK->setEnabled(true);
        });
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    FOK->setEnabled(false);
    QPushButton *cancel = okCancel[1];
    // For a line opened with 12 units, 15 enables OK and going back to 12 disables it. FLoading
    // mutes this while FormShow sets the box itself.
    connect(FNewQty, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FLoading)
            FOK->setEnabled(value != FLine.UnitQty);
    });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Matches the untranslated caption exactly, including case; an unknown caption gives nullptr.
QLabel *TfrmStockAdjustment::Label(const QString &caption) const
{
    for (const auto &[name, label] : FLabels)
        if (name == caption)
            return label;
    return nullptr;
}

void TfrmStockAdjustment::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow sets FShown, so hiding and showing the dialog again does not reload the line or
    // discard what was typed.
    if (!FShown)
        FormShow();
}

// Every early return below leaves only the lambda, so FLoading is still cleared at the end and
// later edits are noticed.
void TfrmStockAdjustment::FormShow()
{
    FShown = true;
    FLoading = true;
    FReasons->Clear();
    FOK->setEnabled(false);
    ShowErrorsOf([this] {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        if (!TCStockAdjustment(*gCore, query).ReadLine(HULineID, FLine)) {
            FNewQty->setEnabled(false);
            FReasons->setEnabled(false);
            ShowError(QStringLiteral("HU contents changed by another user or process."));
            return;
        }
        // One value for each caption, in the constructor's order; the loop below indexes this
        // array by the number of labels.
        const QString values[] = {FLine.HUNo, FLine.BinNo, FLine.ClientDesc, FLine.CustomerDesc, FLine.ItemAtt1,
                                  FLine.ItemAtt2, FLine.DepartmentNo, FLine.StyleNo + u' ' + FLine.StyleDesc,
                                  FLine.Colour, FLine.Size, FLine.SKU, FLine.OrderNo, FLine.StatusDesc,
                                  FormatThousands(qint64(FLine.UnitQty))};
        for (int n = 0; n < FLabels.size(); ++n)
            FLabels[n].second->setText(values[n]);
        FNewQty->setValue(FLine.UnitQty);
        TCStockAdjustment::TOpening opening;
        const QString error = TCStockAdjustment::OpeningError(
            FLine, gCore->HasAction(QStringLiteral("ManualStockAdjustmentWIP")), opening);
        if (opening == TCStockAdjustment::opShowOnly) {
            FNewQty->setEnabled(false);
            FReasons->setEnabled(false);
            FOK->setEnabled(false);
            for (QLineEdit *e : FAdjNotes)
                e->setEnabled(false);
        }
        // A refusal returns before the reasons are filled, so the cleared list stays empty and
        // btnOKClick finds no reason to accept.
        if (!error.isEmpty()) {
            ShowError(error);
            return;
        }
        gCore->FillReasons(FReasons, false, false);
        // Nothing is preselected, so the user has to pick a reason deliberately.
        FReasons->setCurrentIndex(-1);
    });
    FLoading = false;
}

void TfrmStockAdjustment::btnOKClick()
{
    // The spin box's value() is a number even while its text is blank, so the text has to be
    // tested.
    if (FNewQty->cleanText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a quantity"));
        return;
    }
    if (FReasons->currentIndex() < 0 || FReasons->currentText().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a reason"));
        return;
    }
    try {
        TPgTransaction transaction(dmMain->dbMain());
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TCStockAdjustment(*gCore, query)
            .Apply(HULineID, FLine.UnitQty, FLine.StatusID, FNewQty->value(), FReasons->ActualInt(),
                   {FAdjNotes[0]->text(), FAdjNotes[1]->text(), FAdjNotes[2]->text()});
        transaction.Commit();
    } catch (const std::exception &e) {
        // When Apply throws, Commit is skipped and the dialog stays open with the user's entries.
        ShowException(e);
        return;
    }
    accept();
}
