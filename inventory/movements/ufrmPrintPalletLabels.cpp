/*
 * Asks for a number of copies and prints labels for a given list of pallets. ShowPalletLabels
 * stores the list and runs the dialog; PrintClick checks the limit, asks for confirmation and
 * passes list and copies to TCPalletLabels. Printing does not close the dialog, so the same list
 * can be printed again.
 */
#include "inventory/movements/ufrmPrintPalletLabels.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/movements/uPalletLabels.h"
#include "platform/db/pgquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmPrintPalletLabels::TfrmPrintPalletLabels(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPrintPalletLabels"));
    setWindowTitle(QStringLiteral("Print Pallet Labels"));
    // Naming the hints explicitly leaves out the close button, so the title bar shows just the
    // caption and Cancel is the visible way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *options = new QGroupBox(QStringLiteral(" Options "), this);
    auto *grid = new QGridLayout(options);
    grid->addWidget(new QLabel(QStringLiteral("Total pallets:"), options), 0, 0);
    FPallets = new QLabel(QStringLiteral("0"), options);
    FPallets->setObjectName(QStringLiteral("lblPallets"));
    grid->addWidget(FPallets, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Print"), options), 1, 0);
    FCopies = new QSpinBox(options);
    FCopies->setObjectName(QStringLiteral("edtCopies"));
    FCopies->setRange(1, 1000);
    FCopies->setValue(1);
    grid->addWidget(FCopies, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("copies of each label"), options), 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(options);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnPrint", QStringLiteral("Print")}, {"btnCancel", QStringLiteral("Cancel")}});
    FPrint = okCancel[0];
    QPushButton *cancel = okCancel[1];

    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    connect(FPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each call replaces the list but leaves the copies as last set. A set ExecHook runs in place of
// exec, so no modal loop starts here.
void TfrmPrintPalletLabels::ShowPalletLabels(const QStringList &palletNos)
{
    FPalletNos = palletNos;
    FPallets->setText(QString::number(palletNos.size()));
    if (ExecHook)
        ExecHook(*this);
    else
        exec();
}

void TfrmPrintPalletLabels::PrintClick()
{
    const int copies = FCopies->value();
    // An empty text means the amount is accepted; the limit is tested before the user is asked to
    // confirm.
    if (const QString refusal = TCPalletLabels::LimitError(int(FPalletNos.size()), copies); !refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    // Widened before multiplying, so the product is formed in 64 bits; 40 pallets at 3 copies ask
    // about 120 labels.
    const qint64 total = qint64(FPalletNos.size()) * copies;
    if (!Confirm(QStringLiteral("Print ") + FormatThousands(total) + QStringLiteral(" pallet labels?")))
        return;
    // The message reports the count Print returned, not the total worked out above; an exception
    // skips it.
    ShowErrorsOf([&] {
        const int spooled = TCPalletLabels(*gCore, *FQuery).Print(FPalletNos, copies);
        ShowInformation(FormatThousands(qint64(spooled)) + QStringLiteral(" label(s) sent to the printer."));
    });
}
