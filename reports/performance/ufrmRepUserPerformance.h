#pragma once
#include "reports/workbook/uReportScreenParts.h"
#include "reports/workbook/ufrmReportBase.h"

#include <QDateTime>

#include <functional>

class QCheckBox;
class QTimeEdit;
class TJHComboBox;

// "Report -> User performance": a window of moments (dates and times of day) with day and
// hour presets; the user list is shown but fixed on all users.
class TfrmRepUserPerformance : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepUserPerformance(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    QComboBox *cmbDateSelection() const { return FPresets; }
    QDateEdit *dtpFrom() const { return FFromDate; }
    QTimeEdit *dtpFromTime() const { return FFromTime; }
    QDateEdit *dtpTo() const { return FToDate; }
    QTimeEdit *dtpToTime() const { return FToTime; }
    QLabel *lblDuration() const { return FDurationText; }
    TJHComboBox *cmbUsers() const { return FUsers; }
    QDateTime FromMoment() const;
    QDateTime ToMoment() const;

    void SetDateTime();
    void ShowDuration();
    // The clock of the presets (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

protected:
    void FormShow() override;
    bool ValidateSelection() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
    void AfterRun(bool ok, const QString &error) override;

private:
    QComboBox *FPresets = nullptr;
    QDateEdit *FFromDate = nullptr;
    QTimeEdit *FFromTime = nullptr;
    QDateEdit *FToDate = nullptr;
    QTimeEdit *FToTime = nullptr;
    QLabel *FDurationText = nullptr;
    TJHComboBox *FUsers = nullptr;
};

// "Report ->HU's not processed": the units of a building and area that no movement of
// the ticked kinds came from in the period.
class TfrmRepHUsNotProcessed : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepHUsNotProcessed(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }
    QCheckBox *chkHUCount() const { return FChecks[0]; }
    QCheckBox *chkHUMove() const { return FChecks[1]; }
    QCheckBox *chkPicking() const { return FChecks[2]; }
    QCheckBox *chkPacking() const { return FChecks[3]; }
    QCheckBox *chkDUCount() const { return FChecks[4]; }
    // The five type ids in check-box order, 0 where unticked.
    QList<int> TransactionTypes() const;

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TBuildingAreaCombos FLocation;
    QCheckBox *FChecks[5] = {};
};
