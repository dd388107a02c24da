#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLineEdit;
class QPushButton;
class TJHComboBox;
class TPgQuery;

// "Edit Shipment HUB": a new hub or the current one, with its bin chosen through
// building, area and bin; returns OK after a successful save.
class TfrmEditShipmentHUB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditShipmentHUB(QWidget *owner = nullptr);

    void SetNewMode();
    void SetEditMode(int hubID, const QString &code, const QString &description, const QString &confirmLeadTime,
                     const QString &shipLeadTime, int binID, const TLoadedRows &loaded = {});
    int HubID() const { return FHubID; }
    // The chosen bin; 0 for none.
    int SelectedBinID();

    QLineEdit *edtHubCode() const { return FCode; }
    QLineEdit *edtDescription() const { return FDescription; }
    QLineEdit *edtConfirmLeadTime() const { return FConfirm; }
    QLineEdit *edtShipLeadTime() const { return FShip; }
    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TJHComboBox *cmbArea() const { return FArea; }
    TJHComboBox *cmbBin() const { return FBin; }

    void BuildingChanged();
    void AreaChanged();
    void btnOKClick();

private:
    void FillBuildings();

    TPgQuery *FQuery = nullptr;
    int FHubID = 0;
    TLoadedRows FLoaded;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    QLineEdit *FConfirm = nullptr;
    QLineEdit *FShip = nullptr;
    TJHComboBox *FBuilding = nullptr;
    TJHComboBox *FArea = nullptr;
    TJHComboBox *FBin = nullptr;
};
