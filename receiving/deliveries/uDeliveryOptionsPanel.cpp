/*
 * Builds the receiving options as widgets and carries them to and from TDeliveryOptions. The
 * constructor makes the ticks in the order the screen asks for, and the layout then takes over
 * that same order. SetOptions and Options are the two directions between record and widgets, and
 * ShowNewDeliveryOptions fills a record from settings and arguments before going through
 * SetOptions.
 */
#include "receiving/deliveries/uDeliveryOptionsPanel.h"

#include "core/business/uCore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The owner becomes the Qt parent, which both deletes the box and lets the constructor find it
// again when it fills the layout.
QCheckBox *OptionTick(QWidget *owner, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TDeliveryOptionsPanel::TDeliveryOptionsPanel(TOrder order, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlDeliveryOptions"));
    // Made in the screen's order, so the tab order follows it too.
    if (order == StackingFirst)
        FStacking = OptionTick(this, "chkRequireStacking", QStringLiteral("Stacking required"));
    // FStacking is made either just before or just after this tick, once for each value of TOrder,
    // so the other methods can use it without a null test.
    FMixedHU = OptionTick(this, "chkAllowMixedHU", QStringLiteral("Allow mixed product HUs"));
    if (order == MixedHUFirst)
        FStacking = OptionTick(this, "chkRequireStacking", QStringLiteral("Stacking required"));
    FMixedPallet = OptionTick(this, "chkAllowMixedItemPallet", QStringLiteral("Allow mixed product pallets"));
    FOverReceive = OptionTick(this, "chkAllowOverReceive", QStringLiteral("Allow over-receive"));
    FCombine = OptionTick(this, "chkCombinePallet", QStringLiteral("Combine pallet HUs when processing delivery"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Direct children come back in creation order, so StackingFirst shows stacking, mixed HUs,
    // mixed pallets, over-receive, combine. A further QCheckBox made on the panel above this loop
    // would be laid out here too.
    for (QCheckBox *box : findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
        layout->addWidget(box);

    auto *capture = new QHBoxLayout;
    capture->addWidget(new QLabel(QStringLiteral("Capture quantity using "), this));
    // Both radio buttons need the same parent to exclude each other. Neither is ticked until
    // SetOptions runs.
    FKeypad = new QRadioButton(QStringLiteral("keypad"), this);
    FKeypad->setObjectName(QStringLiteral("rbKeypad"));
    FScanning = new QRadioButton(QStringLiteral("scanning"), this);
    FScanning->setObjectName(QStringLiteral("rbScanning"));
    capture->addWidget(FKeypad);
    capture->addWidget(FScanning);
    capture->addStretch(1);
    layout->addLayout(capture);
}

// Scanning has no field of its own: it is KeypadCapture being false.
TDeliveryOptions TDeliveryOptionsPanel::Options() const
{
    TDeliveryOptions o;
    o.AllowMixedHU = FMixedHU->isChecked();
    o.RequireStacking = FStacking->isChecked();
    o.AllowMixedItemPallet = FMixedPallet->isChecked();
    o.AllowOverReceive = FOverReceive->isChecked();
    o.CombinePallet = FCombine->isChecked();
    o.KeypadCapture = FKeypad->isChecked();
    return o;
}

// Replaces the whole state; a default TDeliveryOptions clears the five ticks and selects scanning.
void TDeliveryOptionsPanel::SetOptions(const TDeliveryOptions &options)
{
    FMixedHU->setChecked(options.AllowMixedHU);
    FStacking->setChecked(options.RequireStacking);
    FMixedPallet->setChecked(options.AllowMixedItemPallet);
    FOverReceive->setChecked(options.AllowOverReceive);
    FCombine->setChecked(options.CombinePallet);
    // Auto-exclusive radio buttons: ticking one clears the other.
    (options.KeypadCapture ? FKeypad : FScanning)->setChecked(true);
}

void TDeliveryOptionsPanel::ShowNewDeliveryOptions(TPgQuery &query, bool mixedItemPallet, bool overReceive,
                                                   bool combinePallet)
{
    TDeliveryOptions o;
    o.AllowMixedHU = gCore->GetSystemKeyBool(query, QStringLiteral("ALLOWMIXEDHU"));
    o.RequireStacking = gCore->GetSystemKeyBool(query, QStringLiteral("STACKSTAGE_ASKFORPALLETNO"));
    o.AllowMixedItemPallet = mixedItemPallet;
    o.AllowOverReceive = overReceive;
    o.CombinePallet = combinePallet;
    o.KeypadCapture = gCore->GetSystemKeyBool(query, QStringLiteral("DELIVERY_ALLOW_QTY_CAPTURE"));
    SetOptions(o);
}

// Disabled boxes keep their state, so Options still reads them and SetOptions can still change
// them.
void TDeliveryOptionsPanel::SetLocked(bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{FStacking, FMixedHU, FMixedPallet, FOverReceive, FCombine,
                                                       FKeypad, FScanning})
        w->setEnabled(!locked);
}
