#pragma once
#include <QDate>
#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TFlexCelReports;
class TPgConnection;

// The behaviour every report screen shares: Generate (or Export), Cancel and Stop, the
// " Selection " and " Progress " groups, the optional date range with its presets, and
// the run: validation, buttons, a display on the progress controls, the activity text,
// one report object for the run and its error. A report screen adds its criteria into
// Selection() and implements RunReport.
class TfrmReportBase : public QDialog
{
    Q_OBJECT
public:
    // connection: where the report reads; null takes the data module's.
    explicit TfrmReportBase(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmReportBase() override;

    QPushButton *btnGenerate() const { return FGenerate; }
    QPushButton *btnCancel() const { return FCancel; }
    QPushButton *btnStop() const { return FStop; }
    QLabel *lblMessage() const { return FMessage; }
    QProgressBar *pgbMain() const { return FProgress; }
    QComboBox *cmbDateSelection() const { return FDateSelection; }
    QDateEdit *dtpFrom() const { return FFrom; }
    QDateEdit *dtpTo() const { return FTo; }
    QLabel *lblDuration() const { return FDuration; }

    // Presets of cmbDateSelection.
    enum TDatePreset { TodayOnly, Last3Days, Last7Days, Last14Days, Last31Days };
    virtual void SetDateTime();
    virtual void ShowDuration();

    void btnGenerateClick();
    void btnStopClick();
    // The report object of the run under way (null between runs).
    TFlexCelReports *RunningReport() const { return FReport; }
    // Esc, Cancel and the window's close do nothing while a run is under way.
    void reject() override;

protected:
    // Where the screen puts its criteria controls.
    QVBoxLayout *Selection() const { return FSelectionLayout; }
    // Adds the date range (presets, From, to, Duration) to the selection.
    void AddDateRange();
    bool HasDateRange() const { return FFrom != nullptr; }
    QDate DateFrom() const;
    QDate DateTo() const;
    // Names Generate "&Export" and btnExport, as some screens do.
    void UseExportButton();

    // Asked before anything else (a question about a wide selection); false ends the click.
    virtual bool ConfirmSelection() { return true; }
    // The information shown when the To date is before the From date.
    virtual QString ReversedRangeText() const;
    // Extra checks after the date range's; false ends the click (the check showed why).
    virtual bool ValidateSelection() { return true; }
    // Empty writes no activity text.
    virtual QString ActivityText() const = 0;
    // Runs the screen's report method on the report object; false leaves LastError set.
    virtual bool RunReport(TFlexCelReports &report) = 0;
    // Fills the look-ups; the base chooses "Last 7 days".
    virtual void FormShow();
    // After a run and its error box: ok and the report's error (empty on success).
    virtual void AfterRun(bool ok, const QString &error) {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TPgConnection &connection() const;

    TPgConnection *FConnection;
    QGroupBox *FSelection;
    QVBoxLayout *FSelectionLayout;
    QLabel *FMessage;
    QProgressBar *FProgress;
    QPushButton *FGenerate;
    QPushButton *FCancel;
    QPushButton *FStop;
    QComboBox *FDateSelection = nullptr;
    QDateEdit *FFrom = nullptr;
    QDateEdit *FTo = nullptr;
    QLabel *FDuration = nullptr;
    TFlexCelReports *FReport = nullptr;
    bool FShown = false;
};
