#pragma once
#include "receiving/corrections/uRejectStock.h"

#include <QDialog>
#include <QString>

#include <array>

class QPushButton;
class QRadioButton;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
struct TDeliveryActionContext;

// "Reject received stock": the delivery, or one HU, style, SKU or SKU in an HU of it,
// rejected to a target client and customer with a reason. The caller sets the
// delivery and the keys it offers before showing it (also by property name).
class TfrmRejectStock : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int DeliveryID MEMBER DeliveryID)
    Q_PROPERTY(QString HUNo MEMBER HUNo)
    Q_PROPERTY(QString StyleNo MEMBER StyleNo)
    Q_PROPERTY(QString SKUNo MEMBER SKUNo)
public:
    explicit TfrmRejectStock(QWidget *owner = nullptr);

    int DeliveryID = -1;
    QString HUNo, StyleNo, SKUNo;

    void FormShow();
    // Fills the grid of the units the chosen scope covers.
    void ShowAffectedHUs();
    // OK: rejects the chosen scope.
    void RejectDelivery();

    TRejectScope Scope() const;
    // The request the dialog's fields and chosen scope make.
    TRejectRequest Request() const;

    QRadioButton *rbScope(TRejectScope scope) const { return FScopes[size_t(scope)]; }
    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomers() const { return FCustomers; }
    TJHComboBox *cmbReasons() const { return FReasons; }
    TPgQuery *qryAffectedHUs() const { return FAffected; }
    TDBGrid *grdAffectedHUs() const { return FAffectedGrid; }
    QPushButton *btnOK() const { return FOK; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowScopeQuantities();

    bool FShown = false;
    std::array<QRadioButton *, 5> FScopes{};
    TJHComboBox *FClients = nullptr;
    TJHComboBox *FCustomers = nullptr;
    TJHComboBox *FReasons = nullptr;
    TPgQuery *FAffected = nullptr;
    TDBGrid *FAffectedGrid = nullptr;
    QPushButton *FOK = nullptr;
};

// The delivery list's "Reject stock": the dialog for its delivery and stock row; true
// when stock was rejected.
bool OpenRejectStock(const TDeliveryActionContext &context);
