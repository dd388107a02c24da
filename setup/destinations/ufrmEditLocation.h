#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>

#include <QMap>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class TCheckListBox;
class TJHComboBox;
class TPgQuery;

// "Add location" / "Edit location": every field of a location and its despatch label
// templates; returns OK after a successful save and stays open otherwise.
class TfrmEditLocation : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditLocation(QWidget *owner = nullptr);

    void SetAddMode();
    void SetEditMode(int locationID);

    // edtLocationID, edtNumber, edtName1, edtName2, edtAddress1..4, edtUnpackBinNo,
    // edtEmail, edtPostalCode, edtCountryCode, edtHUB.
    QLineEdit *field(const QString &name) const { return FFields.value(name); }
    // chkVAS, chkSubpack, chkOverAllocate, chkWeightAndDims, chkCrossDock.
    QCheckBox *box(const QString &name) const { return FBoxes.value(name); }
    QPlainTextEdit *memVASText() const { return FVASText; }
    TJHComboBox *cmbType() const { return FType; }
    TJHComboBox *cmbCheckMethod() const { return FCheckMethod; }
    TCheckListBox *clbTemplates() const { return FTemplates; }
    int LocationID() const { return FLocationID; }

    void btnOKClick();

private:
    void FillLists();

    TPgQuery *FQuery = nullptr;
    int FLocationID = 0;
    TLoadedRows FLoaded;
    TLoadedRows FLoadedTemplates;
    QMap<QString, QLineEdit *> FFields;
    QMap<QString, QCheckBox *> FBoxes;
    QPlainTextEdit *FVASText = nullptr;
    TJHComboBox *FType = nullptr;
    TJHComboBox *FCheckMethod = nullptr;
    TCheckListBox *FTemplates = nullptr;
};
