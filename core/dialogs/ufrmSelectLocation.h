#pragma once
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TPgQuery;

// One picked location. ParentLocationID is also the input of the single-select picker:
// above 0 it offers that parent's child locations.
struct TCSelectedLocation {
    int LocationID = 0;
    QString LocationNo;
    QString LocationName1;
    QString LocationName2;
    QString Address1, Address2, Address3, Address4;
    QString PostalCode;
    QString CountryCode;
    bool VAS = false;
    bool SubPack = false;
    QString VASText;
    QString HUB;
    QString Telephone;
    QString Ref1;
    QString Fax;
    int ParentLocationID = 0;
};

// "Location Selection": finds destination and supplier locations and hands the chosen
// ones back. Failures reach the caller as errors.
class TfrmSelectLocation : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectLocation(QWidget *owner = nullptr);

    bool SuppliersOnly = false; // location type 1 only

    // Single select: fills location from the chosen row on OK.
    bool SelectLocation(TCSelectedLocation &location);
    // Multi select: appends one object per selected row, in selection order, on OK.
    bool SelectLocations(QList<std::shared_ptr<TCSelectedLocation>> &locations);

    // The parts the modal calls drive, for callers that show the dialog themselves.
    void Prepare(bool multiSelect, int parentLocationID);
    void Search();
    void RowChanged();
    void OkClick();
    const QList<TCSelectedLocation> &Chosen() const { return FChosen; }

    QLineEdit *edtNumber() const { return FNumber; }
    QLineEdit *edtName1() const { return FName1; }
    QLineEdit *edtName2() const { return FName2; }
    QLineEdit *edtPostalCode() const { return FPostalCode; }
    QLineEdit *edtUnpackBin() const { return FUnpackBin; }
    QRadioButton *rbShowAll() const { return FShowAll; }
    QRadioButton *rbParentsOnly() const { return FParentsOnly; }
    QRadioButton *rbChildrenOnly() const { return FChildrenOnly; }
    QPushButton *btnOK() const { return FOK; }
    QLabel *lblParentNo() const { return FParentNo; }
    TDBGrid *grdLocations() const { return FGrid; }
    TPgQuery *dtLocations() const { return FQuery; }

private:
    TCSelectedLocation Read(TPgQuery &q) const;

    int FParentLocationID = 0;
    QList<TCSelectedLocation> FChosen;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QLineEdit *FNumber = nullptr;
    QLineEdit *FName1 = nullptr;
    QLineEdit *FName2 = nullptr;
    QLineEdit *FPostalCode = nullptr;
    QLineEdit *FUnpackBin = nullptr;
    QRadioButton *FShowAll = nullptr;
    QRadioButton *FParentsOnly = nullptr;
    QRadioButton *FChildrenOnly = nullptr;
    QPushButton *FOK = nullptr;
    QLabel *FParentNo = nullptr;
    QLabel *FParentName1 = nullptr;
    QLabel *FParentName2 = nullptr;
};
