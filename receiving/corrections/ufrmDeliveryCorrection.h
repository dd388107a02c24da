#pragma once
#include <QDialog>
#include <QList>
#include <QPair>

class QLabel;
class QPushButton;
class QSpinBox;
struct TDeliveryActionContext;

// "Delivery correction": the quantity of one received HU line, or the whole HU taken
// off its delivery. The caller sets the fields before showing it.
class TfrmDeliveryCorrection : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int HUID MEMBER HUID)
    Q_PROPERTY(int ItemID MEMBER ItemID)
    Q_PROPERTY(int ASNHUID MEMBER ASNHUID)
public:
    explicit TfrmDeliveryCorrection(QWidget *owner = nullptr);

    int HUID = -1;
    int ItemID = -1;
    // The announced unit of the intake line; -1 when the delivery has no notice.
    int ASNHUID = -1;

    void FormShow();
    void btnOKClick();
    void btnRemoveHUClick();

    QSpinBox *edtNewQuantity() const { return FNewQty; }
    QPushButton *btnOK() const { return FOK; }
    QPushButton *btnRemoveHU() const { return FRemove; }
    // The label of a field by its object name ("lblHUNo").
    QLabel *Label(const QString &name) const;
    // The line's quantity when the dialog opened.
    int StartQty() const { return FStartQty; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FShown = false;
    int FStartQty = 0;
    QList<QPair<QString, QLabel *>> FLabels;
    QSpinBox *FNewQty = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FRemove = nullptr;
};

// The delivery list's "Delivery correction": the dialog for its stock row and the intake
// summary's announced unit; true when the list should reload.
bool OpenDeliveryCorrection(const TDeliveryActionContext &context);
