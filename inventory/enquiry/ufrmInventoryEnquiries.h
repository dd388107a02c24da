#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/enquiry/uInventoryEnquiry.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// How many units there are per combination of the attributes the user groups by, over
// the filters set; only reads.
class TfrmInventoryEnquiries : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInventoryEnquiries(QWidget *owner = nullptr);
    ~TfrmInventoryEnquiries() override;

    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }
    QPushButton *btnShow() const { return FShow; }
    QLabel *lblTotal() const { return FTotal; }
    QLabel *lblMessage() const { return FMessage; }
    QToolButton *GroupButton(TInventoryGroup group) const { return FGroupButtons[size_t(group)]; }

    // Asks the long-search question, then runs the enquiry.
    void Show();
    // Adds up the quantity over every row of the result into lblTotal.
    void GrandTotal();

    TInventoryFilter Filter();
    TInventoryGroups Groups() const;

protected:
    void FormShow() override;

private:
    void StatusSubGroupChange();
    void ShowColumns();

    TJHComboBox *FClient = nullptr, *FCustomer = nullptr, *FDep = nullptr, *FBuilding = nullptr, *FArea = nullptr,
                *FSubGroup = nullptr, *FStatus = nullptr;
    std::array<QLineEdit *, 5> FItemAtt{};
    std::array<QLineEdit *, 3> FItemAttValue{};
    QLineEdit *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr, *FSKU = nullptr, *FBin = nullptr,
              *FHU = nullptr, *FNote1 = nullptr, *FNote2 = nullptr;
    std::array<QToolButton *, igCount> FGroupButtons{};
    QPushButton *FShow = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QLabel *FTotal = nullptr;
    QLabel *FMessage = nullptr;
};
