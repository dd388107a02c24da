#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

#include <QMap>

class QLineEdit;
class TJHComboBox;
class TPgQuery;

// Adds an account to a customer or edits one; returns OK after a successful save.
class TfrmEditAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditAccount(QWidget *owner = nullptr);

    void SetAddMode(int customerID);
    void SetEditMode(int accountID, int customerID, const QString &no, const QString &description, int accountTypeID,
                     const QStringList &billingAddress, const QString &clientRef, const TLoadedRows &loaded = {});

    // edtNo, edtDescription, edtAddress1..4, edtReference.
    QLineEdit *field(const QString &name) const { return FFields.value(name); }
    TJHComboBox *cmbType() const { return FType; }

    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    int FAccountID = 0;
    TLoadedRows FLoaded;
    int FCustomerID = 0;
    QMap<QString, QLineEdit *> FFields;
    TJHComboBox *FType = nullptr;
};
