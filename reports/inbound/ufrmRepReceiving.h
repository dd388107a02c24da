/*
 * Declares three report dialogs that add their own inputs to TfrmReportBase and override its steps
 * for showing, checking, confirming and running. The widget pointers are set in the constructors
 * and belong to Qt's parent tree, so the classes need no destructor for them. The accessors carry
 * the object names of the widgets, which gives other code the same handle by call or by findChild.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class TJHComboBox;
class TfrmSelectionCriteria;

// "Report -> Receiving": deliveries by PO number, delivery id and custom criteria, as a
// summary or with each delivery's products.
class TfrmRepReceiving : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepReceiving(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QLineEdit *edtPO() const { return FPO; }
    QLineEdit *edtDelivery() const { return FDelivery; }
    QPushButton *btnCustom() const { return FCustom; }
    QPlainTextEdit *mmCustom() const { return FCustomText; }
    QCheckBox *chkDetails() const { return FDetails; }
    // The criteria dialog, made with its fields on first use and kept.
    TfrmSelectionCriteria *Criteria();
    // Public, so the criteria step can also be started without a click on the button.
    void btnCustomClick();

protected:
    bool ConfirmSelection() override;
    bool ValidateSelection() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    QLineEdit *FPO = nullptr;
    QLineEdit *FDelivery = nullptr;
    QPushButton *FCustom = nullptr;
    QPlainTextEdit *FCustomText = nullptr;
    QCheckBox *FDetails = nullptr;
    // Null until Criteria() is first called, which RunReport has to allow for; afterwards a child
    // of the form.
    TfrmSelectionCriteria *FCriteria = nullptr;
    // SQL condition from the last accepted criteria dialog, blank when there is none. It changes
    // together with the text in FCustomText.
    QString FCustomCondition;
};

// "Report -> Delivery Offloads".
class TfrmRepDeliveryOffloads : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepDeliveryOffloads(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    QLineEdit *edtDeliveryID() const { return FDelivery; }

protected:
    QString ReversedRangeText() const override;
    bool ValidateSelection() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    QLineEdit *FDelivery = nullptr;
};

// "Report -> Supplier Performance".
class TfrmSupplierPerf : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmSupplierPerf(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbSuppliers() const { return FSuppliers; }
    TJHComboBox *cmbClientFilter() const { return FClients; }
    QCheckBox *chkPOSKU() const { return FPOSKU; }

protected:
    void FormShow() override;
    QString ReversedRangeText() const override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TJHComboBox *FSuppliers = nullptr;
    TJHComboBox *FClients = nullptr;
    QCheckBox *FPOSKU = nullptr;
};
