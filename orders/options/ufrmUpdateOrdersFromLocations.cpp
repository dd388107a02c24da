/*
 * Turns five check boxes into a TLocationUpdateOptions and runs the update for the orders in
 * OrderIDs. The caller fills that list before showing the dialog; the click handler passes it on
 * as it is. An empty selection or an exception leaves the dialog open, and a completed update
 * closes it with mrOk.
 */
#include "orders/options/ufrmUpdateOrdersFromLocations.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUpdateOrdersFromLocations::TfrmUpdateOrdersFromLocations(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmUpdateOrdersFromLocations"));
    setWindowTitle(QStringLiteral("Update orders from locations"));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *layout = new QVBoxLayout(this);
    // Creates one ticked box and adds it to the layout, so the order of the calls below is the
    // order on screen. Starting ticked agrees with the defaults of TLocationUpdateOptions.
    const auto option = [&](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        layout->addWidget(box);
        return box;
    };
    FAddress = option("chkAddress", QStringLiteral("Address data"));
    FCheckingMethod = option("chkCheckingMethod", QStringLiteral("Checking method"));
    FVAS = option("chkVAS", QStringLiteral("VAS"));
    FSubPack = option("chkSubpack", QStringLiteral("Subpack"));
    FTemplates = option("chkLabelTemplates", QStringLiteral("Label templates"));
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnUpdate", QStringLiteral("Update"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FUpdate = buttons[0];
    connect(FUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void TfrmUpdateOrdersFromLocations::btnUpdateClick()
{
    TLocationUpdateOptions options;
    options.Address = FAddress->isChecked();
    options.CheckingMethod = FCheckingMethod->isChecked();
    options.VAS = FVAS->isChecked();
    options.SubPack = FSubPack->isChecked();
    options.LabelTemplates = FTemplates->isChecked();
    // With every box cleared there is nothing to copy, so the user is told and no transaction is
    // started.
    if (!options.Any()) {
        ShowInformation(QStringLiteral("Please select at least one option to update"));
        return;
    }
    // Disabled while the update runs, so that a second click cannot start it again; both ways out
    // below must enable it again.
    FUpdate->setEnabled(false);
    try {
        TCUpdateOrdersFromLocations(*gCore, *FQuery).Update(OrderIDs, options);
    } catch (const std::exception &e) {
        // Enabled before the message is shown, so the user can retry with the same orders or other
        // options.
        FUpdate->setEnabled(true);
        ShowException(e);
        return;
    }
    FUpdate->setEnabled(true);
    CloseWith(mrOk);
}
