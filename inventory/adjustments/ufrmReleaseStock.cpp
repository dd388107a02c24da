/*
 * Asks the user to confirm releasing the stock of a list of deliveries and, on OK, carries it out.
 * The dialog only shows the ids and reports accept or reject; ExecuteReleaseStockForm runs it and
 * then does the database work through TCReleaseStock. That work starts after the dialog has ended,
 * so a failure reaches the caller as an exception, not as a message in the window.
 */
#include "inventory/adjustments/ufrmReleaseStock.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "inventory/adjustments/uReleaseStock.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmReleaseStock::TfrmReleaseStock(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmReleaseStock"));
    setWindowTitle(QStringLiteral("Release stock"));
    auto *group = new QGroupBox(QStringLiteral("Deliveries"), this);
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(QStringLiteral("All stock on the following deliveries will be released to available status."),
                                group));
    FDeliveries = new QPlainTextEdit(group);
    FDeliveries->setObjectName(QStringLiteral("mmDeliveries"));
    FDeliveries->setReadOnly(true);
    inner->addWidget(FDeliveries);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOK = buttons->button(QDialogButtonBox::Ok);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

bool ExecuteReleaseStockForm(const QStringList &deliveryIDs, TPgQuery &query)
{
    TfrmReleaseStock form;
    form.mmDeliveries()->setPlainText(deliveryIDs.join(u'\n'));
    // A hook that is set replaces exec(), and its return value is taken as the dialog's result, so
    // it must return QDialog::Accepted for the release to run.
    const int result = TfrmReleaseStock::ExecHook ? TfrmReleaseStock::ExecHook(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        // The ids come from the caller's list; the read-only box merely shows them.
        TCReleaseStock(*gCore, query).Release(deliveryIDs);
        transaction.Commit();
    } catch (const std::exception &e) {
        // Qt stacks override cursors, so the one set above must be popped on this path too, or the
        // hourglass would outlast the error.
        QApplication::restoreOverrideCursor();
        throw Exception(QStringLiteral("TfrmReleaseStock.ExecuteReleaseStockForm: ") + QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
    return true;
}
