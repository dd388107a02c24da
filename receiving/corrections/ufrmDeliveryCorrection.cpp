/*
 * Shows one received HU line and lets the user change its quantity or take the whole HU off the
 * delivery. OpenDeliveryCorrection sets the IDs and runs the dialog, the first show event loads
 * the line, and the two action buttons hand the work to TCDeliveryCorrection inside a transaction.
 * The quantity found on loading is kept in FStartQty, both to detect an unchanged entry and to
 * pass on with the new one. An accepted dialog tells the caller to reload.
 */
#include "receiving/corrections/ufrmDeliveryCorrection.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "receiving/corrections/uDeliveryCorrection.h"
#include "receiving/deliveries/ufrmDeliveries.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmDeliveryCorrection::TfrmDeliveryCorrection(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDeliveryCorrection"));
    setWindowTitle(QStringLiteral("Delivery correction"));
    // Without a dictionary the key itself serves as the caption.
    auto word = [](const char *key) {
        const QString own = QLatin1String(key);
        return gDictionary ? gDictionary->Translate(own) : own;
    };
    auto *form = new QFormLayout;
    // The order matters: FormShow fills the first ten labels by position, the last two by name. A
    // field inserted among the ten needs its value at the same place there.
    const std::pair<const char *, QString> fields[] = {
        {"lblHUNo", QStringLiteral("HU")},
        {"lblPalletNo", QStringLiteral("Pallet")},
        {"lblBinNo", QStringLiteral("Bin")},
        {"lblStyleNo", QStringLiteral("Style")},
        {"lblStyleDesc", QStringLiteral("Description")},
        {"lblColour", QStringLiteral("Colour")},
        {"lblSize", QStringLiteral("Size")},
        {"lblSKU", QStringLiteral("SKU")},
        {"lblItemAtt1", word("ItemAtt1")},
        {"lblItemAtt2", word("ItemAtt2")},
        {"lblItemCount", QStringLiteral("Item count")},
        {"lblTotalQty", QStringLiteral("Total quantity")},
    };
    for (const auto &[name, caption] : fields) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        form->addRow(caption, label);
        FLabels.append({QLatin1String(name), label});
    }
    FNewQty = new QSpinBox(this);
    FNewQty->setObjectName(QStringLiteral("edtNewQuantity"));
    // Zero is a valid entry, since it deletes the line.
    FNewQty->setRange(0, 1000000);
    form->addRow(QStringLiteral("New quantity"), FNewQty);

    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    FRemove = new QPushButton(QStringLiteral("Remove HU"), this);
    FRemove->setObjectName(QStringLiteral("btnRemoveHU"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FRemove);
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FRemove, &QPushButton::clicked, this, [this] { btnRemoveHUClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives null for an unknown name. FormShow uses the result unchecked, so the names it asks for
// must stay in the constructor's table.
QLabel *TfrmDeliveryCorrection::Label(const QString &name) const
{
    for (const auto &[own, label] : FLabels)
        if (own == name)
            return label;
    return nullptr;
}

// Loads on the first show only. Hiding and showing the dialog again keeps the entered quantity.
void TfrmDeliveryCorrection::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown)
        FormShow();
}

void TfrmDeliveryCorrection::FormShow()
{
    // Set before loading, so a show event that arrives while a message is open does not load
    // again.
    FShown = true;
    FOK->setEnabled(true);
    ShowErrorsOf([this] {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        const TCorrectionOpening opening = TCDeliveryCorrection(*gCore, query).Open(HUID, ItemID);
        if (!opening.Found) {
            FOK->setEnabled(false);
            ShowInformation(QStringLiteral("The HU and/or item does not exist anymore"));
            return;
        }
        const TCorrectionLine &line = opening.Line;
        const QString values[] = {line.HUNo,   line.PalletNo, line.BinNo, line.StyleNo,  line.StyleDesc,
                                  line.Colour, line.Size,     line.SKUNo, line.ItemAtt1, line.ItemAtt2};
        for (int n = 0; n < int(std::size(values)); ++n)
            FLabels[n].second->setText(values[n]);
        FStartQty = line.UnitQty;
        FNewQty->setValue(line.UnitQty);
        // With two lines of one item it is unclear which to correct. OK is disabled and the count
        // and total stay blank, though the line's own values are already shown.
        if (opening.LinesOfItem > 1) {
            FOK->setEnabled(false);
            ShowError(QStringLiteral(
                "Multiple records found for the same ITEM number. Please contact your systems administrator"));
            return;
        }
        Label(QStringLiteral("lblItemCount"))->setText(QString::number(opening.ItemCount));
        Label(QStringLiteral("lblTotalQty"))->setText(FormatThousands(qint64(opening.TotalQty)));
        if (!opening.AllReceiving) {
            FOK->setEnabled(false);
            ShowInformation(QStringLiteral("Some inventory in this HU is not in a RECEIVED/STACKED or STAGED status"));
        }
    });
}

void TfrmDeliveryCorrection::btnOKClick()
{
    // An unchanged quantity is turned away before the question and before a transaction is
    // started.
    if (FNewQty->value() == FStartQty) {
        ShowInformation(QStringLiteral("Please change the quantity first"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to adjust this item?")))
        return;
    // Commit is reached only when Correct raised nothing. After an error the dialog stays open
    // with the entry intact, and accept is skipped.
    try {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCDeliveryCorrection(*gCore, query).Correct(HUID, ItemID, ASNHUID, FStartQty, FNewQty->value());
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}

// Unlike btnOKClick, this closes the dialog as accepted even after a No or an error, so
// OpenDeliveryCorrection returns true in those cases too.
void TfrmDeliveryCorrection::btnRemoveHUClick()
{
    if (Confirm(QStringLiteral("Are you sure you want to remove this whole HU?"))) {
        try {
            TPgQuery query(&dmMain->dbMain(), nullptr);
            TQueryTransaction transaction = StartQueryTransaction(query, false);
            TCDeliveryCorrection(*gCore, query).RemoveHU(HUID, ASNHUID);
            transaction.Commit();
        } catch (const std::exception &e) {
            ShowException(e);
        }
    }
    // The caller reloads whatever the answer was.
    accept();
}

bool OpenDeliveryCorrection(const TDeliveryActionContext &context)
{
    TfrmDeliveryCorrection dialog(context.Owner);
    // The IDs must be set before exec, because showing the dialog triggers the load that reads
    // them. An announced unit of 0 or less becomes -1, the field's value for no notice.
    dialog.HUID = context.HUID;
    dialog.ItemID = context.ItemID;
    dialog.ASNHUID = context.ASNHUID > 0 ? context.ASNHUID : -1;
    return dialog.exec() == QDialog::Accepted;
}
