#pragma once
#include "core/widgets/uModalForm.h"

#include <QStringList>

class QPlainTextEdit;

// A modal window that shows a list of lines (import results and the like). A base form:
// it opens only with a connection and keeps its form settings.
class TfrmLog : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *owner = nullptr);

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    QPlainTextEdit *mmLog() const { return FLog; }

private:
    QPlainTextEdit *FLog = nullptr;
};

// Shows the lines in a new log window modally and frees it.
void ShowLog(const QStringList &lines);
// The same with the given window caption.
void ShowLogTitled(const QStringList &lines, const QString &caption);
