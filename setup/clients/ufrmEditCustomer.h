/*
 * Declares a dialog that is set up by one of two mode methods, run with exec(), and keeps the
 * loaded row until the save.
 */
#pragma once
#include "core/db/uLoadedRows.h"
#include <QDialog>

class QLineEdit;
class TJHComboBox;
class TPgQuery;

// Adds a customer to a client or edits one; returns OK after a successful save.
class TfrmEditCustomer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditCustomer(QWidget *owner = nullptr);

    void SetAddMode(int clientID);
    void SetEditMode(int customerID, const QString &no, const QString &description, int autoRouteID,
                     const TLoadedRows &loaded = {});

    QLineEdit *edtNo() const { return FNo; }
    QLineEdit *edtDescription() const { return FDescription; }
    TJHComboBox *cmbAutoRoute() const { return FAutoRoute; }
    // Gives "ADD" or "EDIT" after the matching mode method has run, and an empty string before
    // that.
    const QString &EditMode() const { return FEditMode; }

    void btnOKClick();

private:
    void FillAutoRoutes();

    TPgQuery *FQuery = nullptr;
    QString FEditMode;
    // The dictionary's word for a customer, used in the window title and handed to the validation.
    QString FWord;
    int FClientID = 0;
    int FCustomerID = 0;
    TLoadedRows FLoaded;
    QLineEdit *FNo = nullptr;
    QLineEdit *FDescription = nullptr;
    TJHComboBox *FAutoRoute = nullptr;
};
