#pragma once
#include <QComboBox>
#include <QDateTime>
#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TCEventDisplay;
class TCSiteDataSet;
class TCSiteReports;

// A drop-down of the site grid that tells its form before it opens, so the form can
// load the row's site's list into it first.
class TSiteGridCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToShowPopup();
};

// The multi-site report forms: one grid row per site with a tick, the period and the
// report's choices; Generate reads the ticked sites one after the other through the
// site connection and writes one workbook.
class TfrmRepMultiSiteBase : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PictureColumn = 0;
    static constexpr int TickColumn = 1;
    static constexpr int SiteColumn = 2;
    static constexpr int DateColumn = 3;
    static constexpr int StatePictureRole = Qt::UserRole + 1;
    static inline const QColor ForAllColour = QColor(219, 243, 241);

    ~TfrmRepMultiSiteBase() override;

    QTableWidget *grdReport() const { return FGrid; }
    QLabel *lblMsg() const { return FMessage; }
    QPlainTextEdit *mmLog() const { return FLog; }
    QPushButton *btnGenerate() const { return FGenerate; }
    QPushButton *btnCancel() const { return FCancel; }
    TCSiteReports &Report() const { return *FReport; }

    bool DateForAll = false;
    bool StyleForAll = false;
    QString DateText;
    QString StyleText;

    // The row's site, its tick and its cells.
    TCSiteDataSet *SiteOfRow(int row) const;
    void SetTicked(int row, bool ticked);
    bool Ticked(int row) const;
    QComboBox *ComboAt(int row, int column) const;
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString &text);

    // The period of a fixed or remembered entry; false for "Custom...", the separator and
    // blanks. now is the moment of the choice.
    bool PeriodOf(const QString &entry, const QDateTime &now, QDateTime &start, QDateTime &end) const;

    bool SelectionValid();
    void btnGenerateClick();
    void aStopExecute();
    void grdReportCellClick(int row, int column);
    // A period chosen in the row's date drop-down.
    void colDateSelectionCloseUp(int row);
    // An edited cell: "Custom..." asks for a range; a style is copied on.
    void grdReportEdit(int row, int column);
    void grdReportHeaderClick(int column);
    void CopyDateToAll();
    void CopyStyleToAll();

    // The clock of the period choices (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

protected:
    enum class TColumnKind { Choice, FixedChoice, Text, YesNo };
    struct TColumnSpec
    {
        QString Caption;
        TColumnKind Kind;
    };
    TfrmRepMultiSiteBase(const QString &reportName, const QString &subtitle, const QString &groupTitle,
                         const QList<TColumnSpec> &columns, int styleColumn, bool hourPresets);

    // The key chosen in a choice cell (0 for "[all]") and its text before " - ".
    int ChosenKey(int row, int column) const;
    QString ChosenCode(int row, int column) const;

    virtual QString ActivityText() const = 0;
    virtual QString StartText() const = 0;
    // Loads the ticked row's site into the report and appends its parameter record.
    virtual void LoadRow(int row) = 0;
    virtual bool WriteSheet() = 0;
    // The look-up a choice column of the row loads on a click, if any.
    virtual void LoadChoices(int row, int column, QComboBox *combo);

    bool HourPresets() const { return FHourPresets; }
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void FillDateList(QComboBox *combo) const;
    void RefillDateLists();
    void Run();
    void SetStatus(const QString &text);
    void SetPeriod(int row, const QDateTime &start, const QDateTime &end);
    void Highlight(int column, bool on);

    int FStyleColumn;
    bool FHourPresets;
    bool FShown = false;
    bool FRunning = false;
    QList<TColumnSpec> FColumns;
    QTableWidget *FGrid = nullptr;
    QLabel *FMessage = nullptr;
    QPlainTextEdit *FLog = nullptr;
    QProgressBar *FProgress = nullptr;
    QPushButton *FGenerate = nullptr;
    QPushButton *FCancel = nullptr;
    std::unique_ptr<TCEventDisplay> FDisplay;
    std::unique_ptr<TCSiteReports> FReport;
};
