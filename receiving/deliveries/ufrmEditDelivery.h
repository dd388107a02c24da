#pragma once
#include "core/widgets/uModalForm.h"
#include "receiving/deliveries/uEditDelivery.h"

#include <QList>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TDeliveryOptionsPanel;
class TJHComboBox;
class TPgQuery;

// The delivery editor: books a new delivery of a purchase order ("CREATE") or changes
// one ("EDIT"). Shown modally by its maker, which frees it.
class TfrmEditDelivery : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditDelivery(QWidget *owner = nullptr);

    QString Mode;
    int DeliveryID = 0;
    QList<PODetails> POList;
    int CustomerID = 0;
    bool BlanketPO = false;
    bool BlindReceive = false;
    bool DefaultMixedItemPallet = false;
    bool DefaultOverReceive = false;
    bool DefaultCombinePallet = false;
    bool ReadOnly = false;

    TModalResult ShowModal();
    // "Edit delivery" of the delivery list; true when the delivery was saved.
    static bool EditFromDeliveryList(QWidget *owner, int deliveryID, int poID, const QString &poNo, bool accepted);
    // False (after its message) when the dialog cannot open.
    bool Prepared() const { return FPrepared; }

    void btnOKClick();
    void btnNowClick();
    void chkUseExpiryDateClick();
    void SetReadOnly(bool locked);

protected:
    void PrepareShow() override;
    void FormShow() override;

private:
    bool Creating() const { return Mode == QLatin1String("CREATE"); }
    void Prepare();
    void FillDoors();
    void ShowDelivery();
    void ShowBooking();
    bool Check();
    TDeliveryFields ReadFields() const;

    TPgQuery *FWork = nullptr;
    QLineEdit *FPO = nullptr;
    TJHComboBox *FASN = nullptr;
    QDateEdit *FArrivalDate = nullptr;
    QTimeEdit *FArrivalTime = nullptr;
    QPushButton *FNow = nullptr;
    TJHComboBox *FDoor = nullptr;
    QLineEdit *FRef1 = nullptr, *FRef2 = nullptr, *FRef3 = nullptr, *FURef1 = nullptr, *FBOE = nullptr;
    TDeliveryOptionsPanel *FOptions = nullptr;
    QCheckBox *FUseExpiry = nullptr;
    QDateEdit *FExpiry = nullptr;
    TJHComboBox *FAutoRoute = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
    bool FPrepared = false;
};
