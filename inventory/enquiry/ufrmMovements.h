#pragma once
#include "core/widgets/ufrmBase.h"
#include "core/grid/uFilterPanel.h"
#include "inventory/enquiry/uMovementEnquiry.h"
#include "core/grid/uEnquiryParts.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// Finds stock movements by date range, type, user, locations, HU and item; only reads.
class TfrmMovements : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmMovements(QWidget *owner = nullptr);
    ~TfrmMovements() override;

    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }
    QPushButton *btnSearch() const { return FSearch; }
    QLabel *lblTotalUnits() const { return FTotalUnits; }

    // Asks the long-search question over the search panel, then searches in the grid's
    // title-sort order.
    void Search();
    // Adds up the units of every row shown into lblTotalUnits.
    void TotalUnits();
    TMovementFilter Filter();

private:
    QGroupBox *FPanel = nullptr;
    TEnquiryDates FDates;
    TJHComboBox *FTranType = nullptr, *FClient = nullptr, *FCustomer = nullptr;
    QLineEdit *FUser = nullptr;
    TProductFilterEdits FProduct;
    TJHComboBox *FFromBuilding = nullptr, *FFromArea = nullptr, *FToBuilding = nullptr, *FToArea = nullptr;
    QLineEdit *FFromBin = nullptr, *FFromPallet = nullptr, *FFromHU = nullptr;
    QLineEdit *FToBin = nullptr, *FToPallet = nullptr, *FToHU = nullptr;
    QPushButton *FSearch = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FTotalUnits = nullptr;
};
