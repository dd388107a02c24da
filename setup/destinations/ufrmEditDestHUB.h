#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLineEdit;
class TJHComboBox;
class TPgQuery;

// "Edit Destination HUB": a new destination hub or one row read by its id; returns OK
// after a successful save.
class TfrmEditDestHUB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditDestHUB(QWidget *owner = nullptr);

    void SetAddMode();
    void SetEditMode(int destHubID);
    int DestHubID() const { return FDestHubID; }

    TJHComboBox *cmbCourier() const { return FCourier; }
    QLineEdit *edtDestHubName() const { return FName; }
    QLineEdit *edtPostalCode() const { return FPostalCode; }

    void btnSaveClick();

private:
    TPgQuery *FQuery = nullptr;
    int FDestHubID = 0;
    TLoadedRows FLoaded;
    TJHComboBox *FCourier = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FPostalCode = nullptr;
};
