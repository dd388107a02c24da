/*
 * Shows a list of lines in a read-only window and waits until it is closed. ShowLog passes its
 * lines to ShowLogTitled, which builds the form, gives up if it did not open, and otherwise fills
 * it and runs it.
 */
#include "core/dialogs/ufrmLog.h"

#include "core/widgets/uPlacement.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLog::TfrmLog(QWidget *owner) : TModalForm(owner)
{
    // Shown modally by its maker, which frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Log"));
    // A form that did not open gets no controls, so FLog stays null and SetLines and Lines have to
    // test it.
    if (!Opened())
        return;
    FLog = new QPlainTextEdit(this);
    FLog->setObjectName(QStringLiteral("mmLog"));
    FLog->setReadOnly(true);
    FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FLog);
    layout->addLayout(buttons);
    resize(600, 400);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmLog::SetLines(const QStringList &lines)
{
    if (FLog)
        FLog->setPlainText(lines.join(u'\n'));
}

QStringList TfrmLog::Lines() const
{
    const QString text = FLog ? FLog->toPlainText() : QString();
    // An entry that itself contains a line break comes back as two, and a list holding one empty
    // line comes back empty.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void ShowLogTitled(const QStringList &lines, const QString &caption)
{
    // Lives on the stack, which is why the constructor turns delete-on-close off: closing must not
    // delete it.
    TfrmLog form(DialogOwner());
    if (!form.Opened())
        return;
    form.setWindowTitle(caption);
    form.SetLines(lines);
    form.ShowModal();
}

void ShowLog(const QStringList &lines)
{
    ShowLogTitled(lines, QStringLiteral("Log"));
}
