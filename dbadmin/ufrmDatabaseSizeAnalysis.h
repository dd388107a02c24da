#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TPgQuery;

// "Database size analysis": the row count of every table and view of the site database,
// as an aligned text table or as CSV lines. Reads only.
class TfrmDatabaseSizeAnalysis : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDatabaseSizeAnalysis(QWidget *owner = nullptr);
    ~TfrmDatabaseSizeAnalysis() override;

    QPushButton *btnAnalyze() const { return FAnalyze; }
    QSpinBox *edtSleep() const { return FSleep; }
    QCheckBox *chkCSVFormat() const { return FCsv; }
    QLabel *lblMessage() const { return FMessage; }
    QPlainTextEdit *mmMain() const { return FMemo; }

    // The pause after a large table, in milliseconds (tests count the calls instead).
    std::function<void(int)> Pause;

    void btnAnalyzeClick();

private:
    void AddLine(const QString &text);
    void ShowMessageText(const QString &text);

    QPushButton *FAnalyze = nullptr;
    QSpinBox *FSleep = nullptr;
    QCheckBox *FCsv = nullptr;
    QLabel *FMessage = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    TPgQuery *FRead1 = nullptr;
    TPgQuery *FRead2 = nullptr;
};
