/*
 * Lets a caller show one courier for adding or editing and learn its ID afterwards. The caller
 * picks SetAddMode or SetEditMode before running the dialog, and reads CourierID once it has
 * closed with OK. The accessors hand out the dialog's own widgets, so a caller may read or fill
 * them but must not delete them.
 */
#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>

// Forward declarations are enough here because the class holds only pointers to these types; code
// that calls into them needs the full headers.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCheckListBox;
class TPgQuery;

// "Courier": adds a courier or edits one; returns OK after a successful save.
class TfrmEditCourier : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditCourier(QWidget *owner = nullptr);

    void SetAddMode();
    // The caller supplies the field values. Leaving out loaded passes a default-built TLoadedRows.
    void SetEditMode(int courierID, const QString &name, const QString &description, const QString &binNo,
                     const QString &uri, int plcIndex, bool requiredHub, bool createTrackingNo,
                     const TLoadedRows &loaded = {});
    int CourierID() const { return FCourierID; }

    QLabel *lblInfo() const { return FInfo; }
    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtDescription() const { return FDescription; }
    QLineEdit *edtBin() const { return FBin; }
    QLineEdit *edtURI() const { return FURI; }
    QSpinBox *sePLCIndex() const { return FPLCIndex; }
    QCheckBox *chkRequiredHub() const { return FRequiredHub; }
    QCheckBox *chkCreateTrackingNo() const { return FCreateTrackingNo; }
    TCheckListBox *clbTemplates() const { return FTemplates; }
    QPushButton *btnSovrelSetup() const { return FSovrel; }

    void btnOKClick();
    void btnSovrelSetupClick();

private:
    void FillTemplates();

    TPgQuery *FQuery = nullptr;
    // Starts at 0, before a mode call has named a courier.
    int FCourierID = 0;
    TLoadedRows FLoaded;
    TLoadedRows FLoadedTemplates;
    QLabel *FInfo = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FDescription = nullptr;
    QLineEdit *FBin = nullptr;
    QLineEdit *FURI = nullptr;
    QSpinBox *FPLCIndex = nullptr;
    QCheckBox *FRequiredHub = nullptr;
    QCheckBox *FCreateTrackingNo = nullptr;
    TCheckListBox *FTemplates = nullptr;
    QPushButton *FSovrel = nullptr;
};
