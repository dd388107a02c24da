#pragma once
#include "reports/performance/uDUCountErrors.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPgQuery;

// "Report -> DU Count Error": the despatch-unit count results, filtered and sorted, into
// a CSV file, opened on request with the desktop's program for CSV files.
class TfrmRepDUCountError : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepDUCountError(QWidget *owner = nullptr);
    ~TfrmRepDUCountError() override;

    QCheckBox *chkDUNo() const { return FFilterDU; }
    QLineEdit *edtDUNo() const { return FDUNo; }
    QCheckBox *chkOrderNo() const { return FFilterOrder; }
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    // "All Dates", "Before (or on)", "After (or on)", "Between (Inclusive)" by index.
    QRadioButton *rgpDateSelection(int index) const;
    QDateEdit *dtFirstDate() const { return FFirstDate; }
    QDateEdit *dtSecondDate() const { return FSecondDate; }
    // "DU", "Order", "User", "Date" by index.
    QRadioButton *rgpSortBy(int index) const;
    QCheckBox *chkRepeat() const { return FRepeat; }
    QCheckBox *chkColumnNames() const { return FColumnNames; }
    QCheckBox *chkParameters() const { return FParameters; }
    QCheckBox *chkOpen() const { return FOpen; }
    QPushButton *btnGenerate() const { return FGenerate; }
    QFileDialog *dlgSaveCSV() const { return FSaveDialog; }

    // The file chosen in dlgSaveCSV (empty when cancelled); tests answer it themselves.
    std::function<QString()> ChooseFile;
    // Hands the written file to the desktop's program for CSV files.
    std::function<void(const QString &path)> OpenFile;

    TDUCountErrorOptions Options() const;
    void rgpDateSelectionClick();
    void btnGenerateClick();

private:
    QCheckBox *FFilterDU = nullptr;
    QLineEdit *FDUNo = nullptr;
    QCheckBox *FFilterOrder = nullptr;
    QLineEdit *FOrderNo = nullptr;
    QButtonGroup *FDates = nullptr;
    QDateEdit *FFirstDate = nullptr;
    QDateEdit *FSecondDate = nullptr;
    QButtonGroup *FSort = nullptr;
    QCheckBox *FRepeat = nullptr;
    QCheckBox *FColumnNames = nullptr;
    QCheckBox *FParameters = nullptr;
    QCheckBox *FOpen = nullptr;
    QPushButton *FGenerate = nullptr;
    QFileDialog *FSaveDialog = nullptr;
    TPgQuery *FQuery = nullptr;
};
