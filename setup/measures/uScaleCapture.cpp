/*
 * Reads a product's weight, and in the second function its dimensions too, from a scale and hands
 * them on as texts. Both functions take the same path: prompt the user, read the device, test the
 * reading, ask for the number of units. The capture is filled only after the last test, so a
 * result of false leaves it as it was. Refusals have been shown to the user by then, and a cancel
 * ends without a message.
 */
#include "setup/measures/uScaleCapture.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/util/uScale.h"

namespace scalecapture_detail {

// The count on the scale, or 0 when cancelled or refused (the refusal shown).
int AskUnitCount(bool exactlyOne)
{
    QString answer;
    if (InputText(answer, QStringLiteral("Count units"), QStringLiteral("How many units are on the scale?"),
                  QStringLiteral("1")) != mrOk)
        return 0;
    // Only whole numbers pass: a blank answer or "2.5" is refused.
    bool ok = false;
    const int count = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Invalid quantity"));
        return 0;
    }
    // Tested before the general limit, so an answer of 0 gets this message when exactly one unit
    // is required.
    if (exactlyOne && count != 1) {
        ShowError(QStringLiteral("Invalid quantity - cannot be more or less than 1."));
        return 0;
    }
    if (count <= 0) {
        ShowError(QStringLiteral("Invalid quantity - cannot zero or less"));
        return 0;
    }
    return count;
}

// Shows the message itself, so callers just return on true. An empty scale or a negative reading
// falls below the limit; exactly 0.05 kg passes.
bool WeightTooLow(const TScale &scale)
{
    if (scale.Weight >= 0.05)
        return false;
    ShowError(QStringLiteral("Invalid weight: ") + QString::number(scale.Weight) +
              QStringLiteral("kg. Please re-weigh the product."));
    return true;
}

} // namespace scalecapture_detail

bool CaptureProductWeight(int scalePort, TScaleCapture &capture)
{
    if (MessageDlg(QStringLiteral("Please place the product on the scale and press 'OK'."), TMsgDlgType::mtInformation,
                   TMsgDlgButtons::mbOKCancel) != mrOk)
        return false;
    TScale scale;
    scale.Port = scalePort;
    if (!scale.GetWeight()) {
        ShowError(scale.LastError);
        return false;
    }
    if (scalecapture_detail::WeightTooLow(scale))
        return false;
    const int count = scalecapture_detail::AskUnitCount(false);
    // Covers a cancel as well as a refused answer, and keeps the division below from dividing by
    // zero.
    if (count <= 0)
        return false;
    // Stores the weight of one unit: 5 kg for 4 units gives "1.25", and 2 kg for 3 units is
    // rounded to "0.67".
    capture.Weight = QString::number(scale.Weight / count, 'f', 2);
    return true;
}

bool CaptureProductWeightAndDimensions(int scalePort, TScaleCapture &capture)
{
    if (MessageDlg(QStringLiteral("Please place the product on the scale/dimensioner and press 'OK'."),
                   TMsgDlgType::mtInformation, TMsgDlgButtons::mbOKCancel) != mrOk)
        return false;
    TScale scale;
    scale.Port = scalePort;
    if (!scale.GetWeightAndDimensions()) {
        ShowError(scale.LastError);
        return false;
    }
    if (scalecapture_detail::WeightTooLow(scale))
        return false;
    if (scale.Cube < 0) {
        ShowError(QStringLiteral("Invalid cube: ") + QString::number(scale.Cube) +
                  QStringLiteral("mm\u00B2. Please re-dimension the product."));
        return false;
    }
    // Just one unit is accepted, because the measured sides belong to whatever lies on the device
    // and cannot be divided by a count as a weight can.
    if (scalecapture_detail::AskUnitCount(true) != 1)
        return false;
    capture.Weight = QString::number(scale.Weight, 'f', 2);
    capture.Length = QString::number(scale.Length, 'f', 2);
    capture.Width = QString::number(scale.Width, 'f', 2);
    capture.Height = QString::number(scale.Height, 'f', 2);
    // Eight decimals keep small cubes: with two, 0.0001 would become "0.00".
    capture.Cube = QString::number(scale.Cube, 'f', 8);
    return true;
}
