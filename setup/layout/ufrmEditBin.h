#pragma once
#include "setup/layout/uLayout.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class TJHComboBox;
class TPgQuery;

// "Add bin" / "Edit bin": one bin of an area; returns OK after a successful save.
class TfrmEditBin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditBin(QWidget *owner = nullptr);

    // mode "ADD" or "EDIT"; bin holds the area and, for "EDIT", the bin's values.
    void Prepare(const QString &mode, int buildingID, const TBinRecord &bin);
    int BinID() const { return FBinID; }

    TJHComboBox *cmbBuildings() const { return FBuildings; }
    TJHComboBox *cmbAreas() const { return FAreas; }
    TJHComboBox *cmbDimensions() const { return FDimensions; }
    QLineEdit *edtBinNo() const { return FBinNo; }
    QLineEdit *edtBinDesc() const { return FBinDesc; }
    QLineEdit *edtBinRow() const { return FRow; }
    QLineEdit *edtBinColumn() const { return FColumn; }
    QLineEdit *edtBinHeight() const { return FHeight; }
    QLineEdit *edtICartTag() const { return FICartTag; }
    QCheckBox *chkAutoConsume() const { return FAutoConsume; }
    QCheckBox *chkAutoCombine() const { return FAutoCombine; }
    QCheckBox *chkSingleHUOnly() const { return FSingleHUOnly; }
    QCheckBox *chkQuarantineBin() const { return FQuarantine; }

    void cmbBuildingsChange();
    void btnOKClick();

private:
    TPgQuery *FQuery = nullptr;
    QString FMode;
    int FBinID = 0;
    TLoadedRows FLoaded;
    TJHComboBox *FBuildings = nullptr;
    TJHComboBox *FAreas = nullptr;
    TJHComboBox *FDimensions = nullptr;
    QLineEdit *FBinNo = nullptr;
    QLineEdit *FBinDesc = nullptr;
    QLineEdit *FRow = nullptr;
    QLineEdit *FColumn = nullptr;
    QLineEdit *FHeight = nullptr;
    QLineEdit *FICartTag = nullptr;
    QCheckBox *FAutoConsume = nullptr;
    QCheckBox *FAutoCombine = nullptr;
    QCheckBox *FSingleHUOnly = nullptr;
    QCheckBox *FQuarantine = nullptr;
};

// Selects the item whose key is the text; false (and the box as it was) when none has it.
bool SelectComboKey(TJHComboBox *box, const QString &key);
