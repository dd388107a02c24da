/*
 * Holds the criteria widgets, the query and the grid of one search form. A search collects the
 * criteria through Filter() and runs them on FQuery, whose rows the total is then taken from.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "core/grid/uFilterPanel.h"
#include "inventory/enquiry/uStockAdjustmentEnquiry.h"
#include "core/grid/uEnquiryParts.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Stock adjustments": the adjustment journal by reason, owner, item, location,
// document, user and date range; only reads.
class TfrmStockAdjustments : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStockAdjustments(QWidget *owner = nullptr);
    ~TfrmStockAdjustments() override;

    // These hand out the form's own objects, which are null when the constructor stopped at its
    // Opened() check.
    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }
    QPushButton *btnSearch() const { return FSearch; }
    QLabel *lblTotalUnits() const { return FTotalUnits; }

    void btnSearchClick();
    void lblTotalUnitsClick();
    // Builds a new value on each call, so later edits in the widgets do not reach a filter already
    // taken.
    TAdjustmentFilter Filter();

private:
    TEnquiryDates FDates;
    // FCustomers follows the choice in FClients, and FAreas the one in FBuildings.
    TJHComboBox *FReasons = nullptr, *FSubReasons = nullptr, *FClients = nullptr, *FCustomers = nullptr,
                *FBuildings = nullptr, *FAreas = nullptr;
    QCheckBox *FExcludeIntake = nullptr, *FExcludeShipment = nullptr;
    TProductFilterEdits FProduct;
    QLineEdit *FBin = nullptr, *FPallet = nullptr, *FHU = nullptr, *FDel = nullptr, *FPO = nullptr, *FOrder = nullptr,
              *FUser = nullptr;
    QPushButton *FSearch = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FTotalUnits = nullptr;
};
