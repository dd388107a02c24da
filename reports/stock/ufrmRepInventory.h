/*
 * Declares a base form with client and customer lists and the two inventory reports built on it.
 * Subclasses extend the same grid through Criteria() and call ReadClients for the shared part of
 * their selection. They override the checks, texts and report call that they need from
 * TfrmReportBase, while public accessors expose the controls.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class TJHComboBox;
// A forward declaration is enough for the signatures here; code that calls ReadSelection needs the
// full type.
struct TInventorySelection;

// Client and customer lists the inventory reports share: "[all]" clients means the
// user's own clients.
class TfrmRepInventoryBase : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepInventoryBase(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomers() const { return FCustomers; }

protected:
    // Rows 0 and 1 are taken by the client and customer lists, so subclasses start at row 2.
    QGridLayout *Criteria() const { return FCriteria; }
    // The client and customer part of the selection.
    void ReadClients(TInventorySelection &selection) const;
    // An override has to call this one, or the client list stays unfilled.
    void FormShow() override;

private:
    QGridLayout *FCriteria = nullptr;
    TJHComboBox *FClients = nullptr;
    TJHComboBox *FCustomers = nullptr;
};

// Adds a date range, item filters and a detail option to the shared lists, and asks for
// confirmation before a run over all customers.
class TfrmRepInventoryRecon : public TfrmRepInventoryBase
{
    Q_OBJECT
public:
    explicit TfrmRepInventoryRecon(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbDepartments() const { return FDepartments; }
    QLineEdit *edtStyleNo() const { return FStyle; }
    QLineEdit *edtColourDesc() const { return FColour; }
    QLineEdit *edtSizeDesc() const { return FSize; }
    QLineEdit *edtSKUNo() const { return FSKU; }
    QLineEdit *edtItemAtt1() const { return FItemAtt1; }
    QLineEdit *edtItemAtt2() const { return FItemAtt2; }
    QCheckBox *chkShowTransactionDetail() const { return FShowDetail; }
    TInventorySelection ReadSelection() const;

protected:
    bool ConfirmSelection() override;
    QString ReversedRangeText() const override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
    void FormShow() override;

private:
    TJHComboBox *FDepartments = nullptr;
    QLineEdit *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr, *FSKU = nullptr, *FItemAtt1 = nullptr,
              *FItemAtt2 = nullptr;
    QCheckBox *FShowDetail = nullptr;
};

// Adds four limits that must not decrease from the first to the last; ValidateSelection refuses
// the run otherwise.
class TfrmRepStockAge : public TfrmRepInventoryBase
{
    Q_OBJECT
public:
    explicit TfrmRepStockAge(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QSpinBox *spnRange(int n) const { return FRanges[n - 1]; } // 1 to 4

protected:
    bool ValidateSelection() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    // Filled by the constructor in order, so index 0 holds "Range 1" and spnRange(1) returns it.
    QSpinBox *FRanges[4] = {};
};
