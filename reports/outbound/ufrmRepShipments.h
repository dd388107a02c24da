/*
 * Declares the shipments dialog, which plugs into the report base through ActivityText and
 * RunReport, and the timing dialog, a plain QDialog that runs its reports from Generate. Their
 * accessors lend out child widgets that stay owned by the dialogs.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// "Report -> Shipments": by order or by despatch unit over a date range.
class TfrmRepShipments : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepShipments(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    QCheckBox *chkByOrder() const { return FByOrder; }
    QCheckBox *chkByDU() const { return FByDU; }

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    // Expects one of the two member boxes: a pointer other than FByOrder is handled as if it were
    // FByDU.
    void Ticked(QCheckBox *box);
    QCheckBox *FByOrder = nullptr;
    QCheckBox *FByDU = nullptr;
};

// "Report -> PO and Order Timing": the time between two milestones of orders or POs.
class TfrmRepTiming : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepTiming(QWidget *owner = nullptr);

    QTabWidget *pcMain() const { return FPages; }
    QComboBox *cmbOrderStart() const { return FOrderStart; }
    QComboBox *cmbOrderEnd() const { return FOrderEnd; }
    QComboBox *cmbPOStart() const { return FPOStart; }
    QComboBox *cmbPOEnd() const { return FPOEnd; }
    QPushButton *btnOrderGenerate() const { return FOrderGenerate; }
    QPushButton *btnPOGenerate() const { return FPOGenerate; }
    QDateEdit *dtpFrom() const { return FFrom; }
    QDateEdit *dtpTo() const { return FTo; }
    QRadioButton *rbDateRange() const { return FByRange; }
    QRadioButton *rbSpecificRecord() const { return FByRecord; }
    QLineEdit *edtSpecificRecord() const { return FRecord; }

    // The flag alone selects the combos, buttons and report; the visible tab is not consulted, so
    // a direct caller may run either kind.
    void Generate(bool purchaseOrders);

private:
    QTabWidget *FPages = nullptr;
    // The current index of these four combos is the data Generate works with, so items added from
    // outside would have no matching column.
    QComboBox *FOrderStart = nullptr;
    QComboBox *FOrderEnd = nullptr;
    QComboBox *FPOStart = nullptr;
    QComboBox *FPOEnd = nullptr;
    QPushButton *FOrderGenerate = nullptr;
    QPushButton *FOrderCancel = nullptr;
    QPushButton *FPOGenerate = nullptr;
    QPushButton *FPOCancel = nullptr;
    QDateEdit *FFrom = nullptr;
    QDateEdit *FTo = nullptr;
    QRadioButton *FByRange = nullptr;
    QRadioButton *FByRecord = nullptr;
    // Shared by both pages; emptied on a page change and on a click on the specific record button.
    QLineEdit *FRecord = nullptr;
};
