/*
 * Declares a search form that keeps its criteria controls, three queries and three grids as raw
 * pointers. The pointers start null and the public accessors return them unchecked, so a caller
 * gets null until the form has set them. The click and change handlers are public as well, so
 * other code can run them directly, without an event from a widget.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Order allocation history": why an order was or was not allocated, and who was given
// its pick work; only reads.
class TfrmOrderAllocationHistory : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmOrderAllocationHistory(QWidget *owner = nullptr);
    ~TfrmOrderAllocationHistory() override;

    TJHComboBox *cmbDateType() const { return FDateType; }
    TJHComboBox *cmbDateRange() const { return FDateRange; }
    QDateEdit *dtpStartDate() const { return FStart; }
    QDateEdit *dtpEndDate() const { return FEnd; }
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    QPushButton *btnSearch() const { return FSearch; }
    QCheckBox *chkShowAssignmentHistory() const { return FShowAssignments; }
    QGroupBox *gbAssignments() const { return FAssignments; }
    TDBGrid *grdOrders() const { return FOrdersGrid; }
    TDBGrid *grdAllocationHistory() const { return FHistoryGrid; }
    TDBGrid *grdResults() const { return FResultsGrid; }
    TPgQuery *dtOrders() const { return FOrders; }
    TPgQuery *dtOrderAllocation() const { return FHistory; }
    TPgQuery *dtResults() const { return FResults; }

    void cmbDateRangeChange();
    void btnSearchClick();
    void ShowAssignments();
    void chkShowAssignmentHistoryClick();

protected:
    void FormShow() override;

private:
    void ShowOrders();
    void ShowAllocationHistory();

    // Raw pointers do not delete what they point at, so each object's lifetime has to come from
    // elsewhere, such as a Qt parent.
    TJHComboBox *FDateType = nullptr, *FDateRange = nullptr;
    QDateEdit *FStart = nullptr, *FEnd = nullptr;
    QLineEdit *FOrderNo = nullptr;
    QPushButton *FSearch = nullptr;
    QCheckBox *FShowAssignments = nullptr;
    // The one field without an accessor, so it can be changed or replaced without touching code
    // outside the class.
    QWidget *FSearchGroup = nullptr;
    QGroupBox *FAssignments = nullptr;
    TPgQuery *FOrders = nullptr, *FHistory = nullptr, *FResults = nullptr;
    TDBGrid *FOrdersGrid = nullptr, *FHistoryGrid = nullptr, *FResultsGrid = nullptr;
};
