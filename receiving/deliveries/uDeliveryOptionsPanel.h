#pragma once
#include <QWidget>

class QCheckBox;
class QRadioButton;
class TPgQuery;

// How a delivery is received: the five ticks and whether quantities are captured on the
// keypad or by scanning.
struct TDeliveryOptions {
    bool AllowMixedHU = false;
    bool RequireStacking = false;
    bool AllowMixedItemPallet = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;
    bool KeypadCapture = false;
};

// The options of a delivery as the delivery editor and the intake touch screen show
// them; each screen keeps its own order of the ticks.
class TDeliveryOptionsPanel : public QWidget
{
public:
    enum TOrder { MixedHUFirst, StackingFirst };
    TDeliveryOptionsPanel(TOrder order, QWidget *parent);

    TDeliveryOptions Options() const;
    void SetOptions(const TDeliveryOptions &options);
    // A new delivery: mixed HUs, stacking and the keypad from the site's settings, the
    // pallet options as the order gives them.
    void ShowNewDeliveryOptions(TPgQuery &query, bool mixedItemPallet, bool overReceive, bool combinePallet);
    // Locks the ticks and the capture choice, the panel itself staying enabled.
    void SetLocked(bool locked);

    // Copies the five ticks into a record with the same field names.
    template <class Fields>
    void CopyTicksTo(Fields &fields) const
    {
        const TDeliveryOptions o = Options();
        fields.AllowMixedHU = o.AllowMixedHU;
        fields.RequireStacking = o.RequireStacking;
        fields.AllowMixedItemPallet = o.AllowMixedItemPallet;
        fields.AllowOverReceive = o.AllowOverReceive;
        fields.CombinePallet = o.CombinePallet;
    }

private:
    QCheckBox *FMixedHU = nullptr;
    QCheckBox *FStacking = nullptr;
    QCheckBox *FMixedPallet = nullptr;
    QCheckBox *FOverReceive = nullptr;
    QCheckBox *FCombine = nullptr;
    QRadioButton *FKeypad = nullptr;
    QRadioButton *FScanning = nullptr;
};
