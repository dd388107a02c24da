/*
 * Lets a user reject received stock of one delivery to a target client and customer, with a
 * reason. OpenRejectStock copies the delivery and its stock keys into the dialog, and the first
 * show event runs FormShow, which enables the scopes those keys allow, fills the lists and loads
 * the grid. Clicking another scope reloads the grid, and OK runs RejectDelivery, which hands the
 * same kind of request to TCRejectStock inside a transaction. The keys must be set before the
 * first show, because the scopes are enabled and captioned just once.
 */
#include "receiving/corrections/ufrmRejectStock.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/deliveries/ufrmDeliveries.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace rejectstockform_detail {

// The scope value doubles as the index into FScopes, which has five slots, so the enum values must
// stay distinct and within 0 to 4. The order here is the order of the buttons on screen.
const std::array<std::pair<TRejectScope, const char *>, 5> ScopeButtons = {{
    {TRejectScope::Delivery, "rbDelivery"},
    {TRejectScope::HU, "rbHU"},
    {TRejectScope::Style, "rbStyle"},
    {TRejectScope::SKU, "rbSKU"},
    {TRejectScope::SKUInHU, "rbSKUInHU"},
}};

} // namespace rejectstockform_detail

TfrmRejectStock::TfrmRejectStock(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRejectStock"));
    setWindowTitle(QStringLiteral("Reject received stock"));

    auto *scopes = new QGroupBox(this);
    scopes->setObjectName(QStringLiteral("gbScope"));
    auto *scopeLayout = new QVBoxLayout(scopes);
    for (const auto &[scope, name] : rejectstockform_detail::ScopeButtons) {
        auto *button = new QRadioButton(TCRejectStock::BaseCaption(scope), scopes);
        button->setObjectName(QLatin1String(name));
        scopeLayout->addWidget(button);
        FScopes[size_t(scope)] = button;
        // A clicked signal comes from the user and not from setChecked, so code that checks a
        // button has to load the grid itself, as FormShow does.
        connect(button, &QRadioButton::clicked, this, [this] { ShowErrorsOf([this] { ShowAffectedHUs(); }); });
    }
    FScopes[size_t(TRejectScope::Delivery)]->setChecked(true);

    auto *target = new QGroupBox(QStringLiteral(" Target client "), this);
    target->setObjectName(QStringLiteral("gbTargetClient"));
    auto *targetLayout = new QVBoxLayout(target);
    // The form's caption doubles the ampersand; a label shows it as written.
    targetLayout->addWidget(new QLabel(
        QStringLiteral("Select a target client & customer that this stock should be tranferred to:"), target));
    FClients = new TJHComboBox(target);
    FClients->setObjectName(QStringLiteral("cmbClients"));
    FCustomers = new TJHComboBox(target);
    FCustomers->setObjectName(QStringLiteral("cmbCustomers"));
    targetLayout->addWidget(FClients);
    targetLayout->addWidget(FCustomers);

    auto *reason = new QGroupBox(QStringLiteral(" Reason "), this);
    reason->setObjectName(QStringLiteral("gbReason"));
    auto *reasonLayout = new QVBoxLayout(reason);
    reasonLayout->addWidget(new QLabel(QStringLiteral("Select a reason for the rejection:"), reason));
    FReasons = new TJHComboBox(reason);
    FReasons->setObjectName(QStringLiteral("cmbReasons"));
    reasonLayout->addWidget(FReasons);

    const TDataGrid affected = MakeDataGrid(this, &dmMain->dbMain(), "qryAffectedHUs", "grdAffectedHUs",
                                            {{QStringLiteral("HUNO"), QStringLiteral("HU"), 120},
                                             {QStringLiteral("BINNO"), QStringLiteral("Bin"), 100},
                                             {QStringLiteral("QTY"), QStringLiteral("Quantity"), 70}});
    FAffected = affected.Query;
    FAffectedGrid = affected.Grid;
    FAffectedGrid->setMinimumWidth(320);

    auto *left = new QVBoxLayout;
    left->addWidget(scopes);
    left->addWidget(target);
    left->addWidget(reason);
    left->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(MakeGroupBox(this, "gbAffectedHUs", QStringLiteral("HUs affected"), FAffectedGrid), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    resize(880, 460);
    connect(FOK, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { RejectDelivery(); }); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    // The customers belong to the chosen client, so a change of client refills them. Clearing the
    // index afterwards makes the user pick a customer, since RejectDelivery refuses an index below
    // zero.
    connect(FClients, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            if (FClients->currentIndex() < 0)
                FCustomers->Clear();
            else
                gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), false);
            FCustomers->setCurrentIndex(-1);
        });
    });
}

// Qt sends a show event again when a hidden dialog is shown once more. FShown limits the setup to
// the first time, so later choices are not reset.
void TfrmRejectStock::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown)
        FormShow();
}

// A button counts when it is both checked and enabled. If HU is checked but the caller gave no key
// that enables it, the result is Delivery, which is also the answer when nothing qualifies.
TRejectScope TfrmRejectStock::Scope() const
{
    for (const auto &[scope, name] : rejectstockform_detail::ScopeButtons)
        if (FScopes[size_t(scope)]->isChecked() && FScopes[size_t(scope)]->isEnabled())
            return scope;
    return TRejectScope::Delivery;
}

// Built afresh on each call, so it carries the scope chosen at that moment; the grid and the
// rejection therefore work from the same inputs.
TRejectRequest TfrmRejectStock::Request() const
{
    TRejectRequest request;
    request.DeliveryID = DeliveryID;
    request.HUNo = HUNo;
    request.StyleNo = StyleNo;
    request.SKUNo = SKUNo;
    request.Scope = Scope();
    return request;
}

void TfrmRejectStock::FormShow()
{
    // Set before the work starts, so a direct call to FormShow ahead of showing the dialog is not
    // followed by a second run from showEvent.
    FShown = true;
    const TRejectRequest request = Request();
    for (const auto &[scope, name] : rejectstockform_detail::ScopeButtons)
        FScopes[size_t(scope)]->setEnabled(TCRejectStock::ScopeEnabled(scope, request));
    // When the checked button has just been disabled, Scope() falls back to Delivery, whose button
    // is not checked. Checking it here brings the screen in line with what Request() will send.
    if (!FScopes[size_t(Scope())]->isChecked())
        FScopes[size_t(TRejectScope::Delivery)]->setChecked(true);
    ShowErrorsOf([this] {
        gCore->FillUserClients(FClients, false);
        // With exactly one client the selection left by the fill is kept. With none or several,
        // the user has to choose, and the customers of an earlier selection are removed.
        if (FClients->count() != 1) {
            FClients->setCurrentIndex(-1);
            FCustomers->Clear();
        }
        gCore->FillReasons(FReasons, false, false);
        FReasons->setCurrentIndex(-1);
        ShowScopeQuantities();
        ShowAffectedHUs();
        TPgQuery query(&dmMain->dbMain(), nullptr);
        // Blocked lines leave the dialog open for reading with OK disabled; nothing in the dialog
        // enables it again.
        if (TCRejectStock(*gCore, query).BlockedLines(DeliveryID) > 0) {
            FOK->setEnabled(false);
            ShowError(TCRejectStock::BlockedMessage);
        }
    });
}

// The scope is passed to ScopeUnits separately from the request, so every enabled button gets its
// own figure whichever one is checked. Disabled scopes keep their base caption.
void TfrmRejectStock::ShowScopeQuantities()
{
    TPgQuery query(&dmMain->dbMain(), nullptr);
    TCRejectStock service(*gCore, query);
    const TRejectRequest request = Request();
    for (const auto &[scope, name] : rejectstockform_detail::ScopeButtons) {
        if (!TCRejectStock::ScopeEnabled(scope, request))
            continue;
        FScopes[size_t(scope)]->setText(
            TCRejectStock::ScopeCaption(scope, request, service.ScopeUnits(request, scope)));
    }
}

void TfrmRejectStock::ShowAffectedHUs()
{
    TSqlParams params;
    const QString sql = TCRejectStock::AffectedHUsSQL(Request(), params);
    RunSQL(*FAffected, sql, params);
}

void TfrmRejectStock::RejectDelivery()
{
    // An index below zero means nothing is selected, and an id of zero or less means the selected
    // entry stands for no real customer. The reason is tested the same way below.
    if (FCustomers->currentIndex() < 0 || FCustomers->ActualInt() <= 0) {
        const QString word = gDictionary ? gDictionary->GetValue(QStringLiteral("customer")) : QString();
        ShowInformation(QStringLiteral("Please select a target ") + word + QStringLiteral(" first."));
        return;
    }
    if (FReasons->currentIndex() < 0 || FReasons->ActualInt() <= 0) {
        ShowInformation(QStringLiteral("Please select a reason"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure to reject the stock for this delivery?")))
        return;
    const int customerID = gCore->GetSelectedCustomerID(FCustomers);
    const int reasonID = gCore->GetSelectedReasonID(FReasons);
    // Commit is reached only when Reject returns normally. An exception skips it, is shown to the
    // user and leaves the dialog open with its choices intact.
    try {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCRejectStock(*gCore, query).Reject(Request(), customerID, reasonID);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    // Reached after the commit, so an Accepted result means the rejection is stored.
    accept();
}

bool OpenRejectStock(const TDeliveryActionContext &context)
{
    // exec() triggers the show event that reads these keys, so they are assigned first. Cancel and
    // closing the window both give false.
    TfrmRejectStock dialog(context.Owner);
    dialog.DeliveryID = context.DeliveryID;
    dialog.HUNo = context.HUNo;
    dialog.StyleNo = context.StyleNo;
    dialog.SKUNo = context.SKUNo;
    return dialog.exec() == QDialog::Accepted;
}
