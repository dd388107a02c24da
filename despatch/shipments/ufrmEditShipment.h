#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/uModalForm.h"
#include "orders/shipments/uShipments.h"

#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TJHComboBox;
class TPgQuery;
struct TShipmentFields;

// Creates a shipment (with the DUs to link to it) or edits an open one.
class TfrmEditShipment : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditShipment(QWidget *owner = nullptr);

    QString Mode = QStringLiteral("CREATE"); // or "EDIT"
    int ShipmentID = 0;                       // CREATE: the new key after OK
    QString ShipmentDesc, ShipmentRef1, ShipmentRef2, ShipmentRef3;
    int BinID = 0, CourierID = 0;
    int XDockLocationID = -1;
    bool IsXDock = false, ShipByDest = false;
    int ClientID = 0;
    bool HasClient = false;
    QStringList DUList; // HUIDs to link on CREATE
    TLoadedRows Loaded; // EDIT: the list row the shipment was opened from

    // The show handler's work; refusals stay on the form.
    void Prepare();
    // Saves in one transaction and closes with OK; a refusal or failure keeps it open.
    void btnOKClick();
    void chkIsXDockClick();

    QLineEdit *edtShipmentDesc() const { return FDesc; }
    TJHComboBox *cmbBins() const { return FBins; }
    TJHComboBox *cmbCouriers() const { return FCouriers; }
    TJHComboBox *cmbXDockLocation() const { return FXDock; }
    QCheckBox *chkIsXDock() const { return FIsXDock; }
    QCheckBox *chkShipByDest() const { return FShipByDest; }
    QPushButton *btnOK() const { return FOK; }
    QLineEdit *edtShipmentRef(int n) const { return FRefs[n - 1]; }

protected:
    void FormShow() override;

private:
    void FillLists();
    void ShowShipment();
    void ProposeShipment();
    TShipmentFields Fields() const;
    void Save();

    TPgQuery *FQry1 = nullptr, *FRead = nullptr;
    TCrossDockAnswers FCrossDock; // asked before the save's transaction
    QLineEdit *FDesc = nullptr;
    QLineEdit *FRefs[3] = {};
    TJHComboBox *FBins = nullptr, *FCouriers = nullptr, *FXDock = nullptr;
    QCheckBox *FShipByDest = nullptr, *FIsXDock = nullptr;
    QPushButton *FOK = nullptr, *FCancel = nullptr;
};
