/*
 * Builds a small hierarchy of report screens on the common report form: a concrete screen supplies
 * the text for its activity and the call that runs its report. Screens whose report needs nothing
 * but two dates go through TfrmRepVixPeriod, which stores a pointer to a TFlexCelReports method,
 * so such a screen is no more than a constructor. The others override RunReport themselves, and
 * those with inputs of their own keep pointers to the widgets and expose them through const
 * accessors.
 */
#pragma once
#include "reports/workbook/ufrmReportBase.h"

class QDate;
class QLineEdit;
class QRadioButton;
class TJHComboBox;
class TPgQuery;

// The client report pack's screens share this: plain button captions and, on the
// date-range screens, the presets with "[all]" (from 1 April 2020) chosen on show and
// the duration in days.
class TfrmRepVix : public TfrmReportBase
{
    Q_OBJECT
public:
    // The first day "[all]" covers.
    static QDate AllFrom();

    void SetDateTime() override;
    void ShowDuration() override;

protected:
    // Protected, so this class can only be created as the base of a concrete screen.
    TfrmRepVix(QWidget *owner, TPgConnection *connection, const char *name, const QString &caption,
               bool dateRange);
    QString ReversedRangeText() const override;
    void FormShow() override;
};

class TfrmRepVixReport29 : public TfrmRepVix
{
    Q_OBJECT
public:
    explicit TfrmRepVixReport29(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomer() const { return FCustomer; }

protected:
    // Overrides TfrmRepVix::FormShow in turn, so the steps of that version run only if this one
    // calls it.
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    // The accessors return these pointers as they are, so they give null until a widget has been
    // assigned.
    TJHComboBox *FClients = nullptr;
    TJHComboBox *FCustomer = nullptr;
};

// The date-range screens whose report takes only the period.
class TfrmRepVixPeriod : public TfrmRepVix
{
    Q_OBJECT
public:
    using TPeriodReport = bool (TFlexCelReports::*)(TPgQuery &, const QDate &, const QDate &);

protected:
    // The report must take exactly a query and two dates and return bool. One with further
    // parameters doesn't fit TPeriodReport and needs a screen with its own RunReport.
    TfrmRepVixPeriod(QWidget *owner, TPgConnection *connection, const char *name, const QString &caption,
                     const QString &activity, TPeriodReport report);
    QString ActivityText() const override { return FActivity; }
    bool RunReport(TFlexCelReports &report) override;

private:
    QString FActivity;
    // A pointer to member has to be called on an object, here the TFlexCelReports that RunReport
    // receives. It has no default value, so the constructor must set it.
    TPeriodReport FReportMethod;
};

class TfrmRepVixRecevingAgeing : public TfrmRepVixPeriod
{
    Q_OBJECT
public:
    explicit TfrmRepVixRecevingAgeing(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
};

class TfrmRepVixGRVPOVariance : public TfrmRepVixPeriod
{
    Q_OBJECT
public:
    explicit TfrmRepVixGRVPOVariance(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
};

class TfrmRepVixPutawayReport : public TfrmRepVixPeriod
{
    Q_OBJECT
public:
    explicit TfrmRepVixPutawayReport(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
};

class TfrmRepVixHold : public TfrmRepVix
{
    Q_OBJECT
public:
    explicit TfrmRepVixHold(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
};

class TfrmRepVixStockStatus : public TfrmRepVix
{
    Q_OBJECT
public:
    explicit TfrmRepVixStockStatus(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QRadioButton *radPOSKU() const { return FPOSKU; }
    QRadioButton *radPO() const { return FPO; }

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    QRadioButton *FPOSKU = nullptr;
    QRadioButton *FPO = nullptr;
};

class TfrmRepVixShipment : public TfrmRepVix
{
    Q_OBJECT
public:
    explicit TfrmRepVixShipment(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QLineEdit *edtOrderNo() const { return FOrderNo; }

protected:
    bool ValidateSelection() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    QLineEdit *FOrderNo = nullptr;
};
