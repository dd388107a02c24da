/*
 * Declares the dialog for adding or editing one building. The caller may show it straight after
 * construction to add, or call Prepare first to edit, and reads BuildingID once it was accepted.
 */
#pragma once
#include "setup/layout/uLayout.h"

#include <QDialog>

class QLineEdit;
class TPgQuery;

// "Add building" / "Edit building"; returns OK after a successful save.
class TfrmEditBuilding : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditBuilding(QWidget *owner = nullptr);

    // mode "ADD" or "EDIT"; for "EDIT" the building's values.
    void Prepare(const QString &mode, const TBuildingRecord &building = {});
    int BuildingID() const { return FBuildingID; }

    QLineEdit *edtBuildingNo() const { return FNo; }
    QLineEdit *edtBuildingDesc() const { return FDesc; }
    QLineEdit *edtAddress(int line) const { return FAddress[line - 1]; } // 1 to 5
    QLineEdit *edtPostalCode() const { return FPostalCode; }
    QLineEdit *edtContact() const { return FContact; }
    QLineEdit *edtTelephone() const { return FTelephone; }
    QLineEdit *edtFax() const { return FFax; }
    QLineEdit *edtEmail() const { return FEmail; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FBuildingID = 0;
    // Set by Prepare and handed back with the record on saving.
    TLoadedRows FLoaded;
    QLineEdit *FNo = nullptr;
    QLineEdit *FDesc = nullptr;
    QLineEdit *FAddress[5] = {};
    QLineEdit *FPostalCode = nullptr;
    QLineEdit *FContact = nullptr;
    QLineEdit *FTelephone = nullptr;
    QLineEdit *FFax = nullptr;
    QLineEdit *FEmail = nullptr;
};
