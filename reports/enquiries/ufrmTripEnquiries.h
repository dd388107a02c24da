#pragma once
#include "core/widgets/ufrmBase.h"

#include <QDate>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class TDataSource;
class TDBGrid;
class TfrmSelectionCriteria;
class TJHComboBox;
class TPgQuery;

// "Trip Enquiries": the scanners' trip transactions by bin, period and custom criteria,
// refreshing itself at a chosen interval; only reads.
class TfrmTripEnquiries : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmTripEnquiries(QWidget *owner = nullptr);
    ~TfrmTripEnquiries() override;

    TJHComboBox *cmbDateSelection() const { return FDateSelection; }
    QLineEdit *edtBinNo() const { return FBinNo; }
    QLineEdit *edtCustom() const { return FCustom; }
    QPushButton *btnSelectionCriteria() const { return FSelectionCriteria; }
    QPushButton *btnShowTrips() const { return FShowTrips; }
    QCheckBox *chkAutoRefresh() const { return FAutoRefresh; }
    QSpinBox *edtRefreshInterval() const { return FRefreshInterval; }
    QTimer *timRefresh() const { return FTimer; }
    TDBGrid *grdTrips() const { return FGrid; }
    TPgQuery *dtTrips() const { return FQuery; }
    QMenu *ppTrips() const { return FPopup; }
    QAction *mnuPrintBinContents() const { return FPrintBinContents; }
    // The criteria dialog, made with its fields on first use and kept.
    TfrmSelectionCriteria *Criteria();
    QDate StartDate() const { return FStart; }
    QDate EndDate() const { return FEnd; }
    int Countdown() const { return FCountdown; }

    // Starts (true) or stops the refresh ticks: the one-second timer unless a driver is
    // given, so that a test ticks by calling timRefreshTimer itself.
    void SetTickDriver(std::function<void(bool run)> driver);

    void SetDateTime();
    void btnSelectionCriteriaClick();
    void ShowTrips();
    void chkAutoRefreshClick();
    void timRefreshTimer();
    void ppTripsPopup();
    void mnuPrintBinContentsClick();

protected:
    void FormShow() override;

private:
    void RunTicks(bool run);

    TJHComboBox *FDateSelection = nullptr;
    QLineEdit *FBinNo = nullptr, *FCustom = nullptr;
    QPushButton *FSelectionCriteria = nullptr, *FShowTrips = nullptr;
    QCheckBox *FAutoRefresh = nullptr;
    QSpinBox *FRefreshInterval = nullptr;
    QTimer *FTimer = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QAction *FPrintBinContents = nullptr;
    TfrmSelectionCriteria *FCriteria = nullptr;
    QString FCustomCondition;
    std::function<void(bool)> FTickDriver;
    QDate FStart, FEnd;
    int FCountdown = 0;
    bool FBusy = false;
};
