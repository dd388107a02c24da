#include "core/dialogs/ufrmLog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLog::TfrmLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Log"));
    setSizeGripEnabled(true);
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
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmLog::SetLines(const QStringList &lines)
{
    FLog->setPlainText(lines.join(u'\n'));
}

QStringList TfrmLog::Lines() const
{
    const QString text = FLog->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void ShowLogTitled(const QStringList &lines, const QString &caption)
{
    TfrmLog form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.SetLines(lines);
    form.exec();
}

void ShowLog(const QStringList &lines)
{
    ShowLogTitled(lines, QStringLiteral("Log"));
}
