#pragma once
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// A modal window that shows a list of lines (import results and the like).
class TfrmLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *parent = nullptr);

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    QPlainTextEdit *mmLog() const { return FLog; }

private:
    QPlainTextEdit *FLog;
};

// Shows the lines in a new log window modally and frees it.
void ShowLog(const QStringList &lines);
// The same with the given window caption.
void ShowLogTitled(const QStringList &lines, const QString &caption);
