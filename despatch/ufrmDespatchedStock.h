/*
 * Declares a search form that keeps its criteria widgets, result query and grid as members, filled
 * by the constructor and read by Filter, which btnSearchClick calls before each run. The accessors
 * hand out the form's own objects, not copies.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "despatch/uDespatchEnquiries.h"
#include "core/grid/uEnquiryParts.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Depatched Stock": the despatch journal of the user's clients; only reads.
class TfrmDespatchedStock : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDespatchedStock(QWidget *owner = nullptr);
    ~TfrmDespatchedStock() override;

    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }
    QLabel *lblTotalUnits() const { return FTotalUnits; }
    TEnquiryDates &Dates() { return FDates; }

    void btnSearchClick();
    void lblTotalUnitsClick();
    TDespatchedStockFilter Filter();

private:
    TEnquiryDates FDates;
    // These pointers start as null and stay so if the constructor returns early because the form
    // did not open; Filter uses them unchecked.
    TJHComboBox *FClients = nullptr, *FCustomers = nullptr, *FBuildings = nullptr, *FAreas = nullptr,
                *FCouriers = nullptr, *FServiceLevels = nullptr;
    std::array<QLineEdit *, 2> FItemAtt{};
    std::array<QLineEdit *, 3> FItemAttValue{};
    QLineEdit *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr, *FSKU = nullptr, *FBin = nullptr,
              *FHU = nullptr, *FOrder = nullptr, *FUser = nullptr;
    QPushButton *FSearch = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FTotalUnits = nullptr;
};
