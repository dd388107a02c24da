/*
 * Declares a read-only enquiry form whose panel fields feed Filter(), whose result drives the
 * query behind the grid. The search and total handlers are public, so a caller can set the dates,
 * search and read the results without a click.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "despatch/uDespatchEnquiries.h"
#include "core/grid/uEnquiryParts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Substitution enquiries": the HU substitutions the scanners recorded; only reads.
class TfrmSubstitutions : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSubstitutions(QWidget *owner = nullptr);
    ~TfrmSubstitutions() override;

    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }
    QLabel *lblTotalUnits() const { return FTotalUnits; }
    // Returned by reference: a change made through it is what the next Filter() reads.
    TEnquiryDates &Dates() { return FDates; }

    void btnSearchClick();
    void lblTotalUnitsClick();
    TSubstitutionFilter Filter();

private:
    TEnquiryDates FDates;
    // The pointers stay null when the constructor leaves early.
    QLineEdit *FUser = nullptr;
    TJHComboBox *FFromBuildings = nullptr, *FFromAreas = nullptr, *FToBuildings = nullptr, *FToAreas = nullptr;
    QLineEdit *FFromBin = nullptr, *FFromPallet = nullptr, *FFromHU = nullptr, *FToBin = nullptr,
              *FToPallet = nullptr, *FToHU = nullptr;
    QPushButton *FSearch = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FTotalUnits = nullptr;
};
