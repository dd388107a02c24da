/*
 * Asks for a start and an end date on two calendars and turns them into a day count and a readable
 * range. SelectDateRange runs the dialog and fills the caller's variables on OK; the text
 * functions build on one another, from the count to the full range. The label in the dialog and
 * the returned texts use the same functions, so they agree.
 */
#include "core/dialogs/ufrmSelectDateRange.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

// 1 March to 7 March is 6 days apart and gives 7; the same day twice gives 1. The order isn't
// checked: 7 March back to 1 March gives -5.
int DateRangeDays(const QDate &from, const QDate &to)
{
    return int(from.daysTo(to)) + 1;
}

QString DateRangeDurationText(const QDate &from, const QDate &to)
{
    return QLocale().toString(DateRangeDays(from, to)) + QStringLiteral(" day(s)");
}

QString DateRangeText(const QDate &from, const QDate &to)
{
    // Fixed order whatever the locale, with capital MM because mm means minutes in Qt's formats. A
    // week gives "01/03/2024 - 07/03/2024: 7 day(s)".
    const QString form = QStringLiteral("dd/MM/yyyy");
    return from.toString(form) + QStringLiteral(" - ") + to.toString(form) + QStringLiteral(": ")
           + DateRangeDurationText(from, to);
}

TfrmDateInput::TfrmDateInput(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDateInput"));
    setWindowTitle(QStringLiteral("Select a date range"));

    FFrom = new QCalendarWidget(this);
    FFrom->setObjectName(QStringLiteral("calFrom"));
    FTo = new QCalendarWidget(this);
    FTo->setObjectName(QStringLiteral("calTo"));
    FDuration = new QLabel(this);
    FDuration->setObjectName(QStringLiteral("lblDuration"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("To"), this), 0, 1);
    layout->addWidget(FFrom, 1, 0);
    layout->addWidget(FTo, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Duration:"), this), 2, 0);
    layout->addWidget(FDuration, 3, 0);
    layout->addWidget(buttons, 4, 0, 1, 2);

    SetDates(QDate(), QDate());
    connect(FFrom, &QCalendarWidget::selectionChanged, this, &TfrmDateInput::showDuration);
    connect(FTo, &QCalendarWidget::selectionChanged, this, &TfrmDateInput::showDuration);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Each date falls back on its own, so a given end date doesn't move the default start. With both
// missing the range covers 7 days, today included.
void TfrmDateInput::SetDates(const QDate &from, const QDate &to)
{
    const QDate today = QDate::currentDate();
    FFrom->setSelectedDate(from.isValid() ? from : today.addDays(-6));
    FTo->setSelectedDate(to.isValid() ? to : today);
}

QDate TfrmDateInput::FromDate() const
{
    return FFrom->selectedDate();
}

QDate TfrmDateInput::ToDate() const
{
    return FTo->selectedDate();
}

QString TfrmDateInput::Duration() const
{
    return FDuration->text();
}

void TfrmDateInput::showDuration()
{
    FDuration->setText(DateRangeDurationText(FromDate(), ToDate()));
}

// The dates are both input and output. On Cancel none of the four arguments is changed, so callers
// must check the result before using the texts.
TModalResult SelectDateRange(QDate &from, QDate &to, QString &duration, QString &rangeText)
{
    TfrmDateInput form(QApplication::activeWindow());
    form.SetDates(from, to);
    form.move(QCursor::pos());
    if (form.exec() != QDialog::Accepted)
        return mrCancel;
    from = form.FromDate();
    to = form.ToDate();
    duration = DateRangeDurationText(from, to);
    rangeText = DateRangeText(from, to);
    return mrOk;
}
