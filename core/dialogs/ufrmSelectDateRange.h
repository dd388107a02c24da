#pragma once
#include "core/dialogs/uMessageDlg.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QLabel;

// Days from one date to another, both included.
int DateRangeDays(const QDate &from, const QDate &to);
// "1,234 day(s)" (thousands separators of the workstation's locale).
QString DateRangeDurationText(const QDate &from, const QDate &to);
// "dd/mm/yyyy - dd/mm/yyyy: <duration text>".
QString DateRangeText(const QDate &from, const QDate &to);

// The date-range dialog of SelectDateRange: two month calendars and the duration.
class TfrmDateInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDateInput(QWidget *parent = nullptr);

    // A null date keeps its default (from: today - 6 days, to: today).
    void SetDates(const QDate &from, const QDate &to);
    QDate FromDate() const;
    QDate ToDate() const;
    QString Duration() const;

    QCalendarWidget *calFrom() const { return FFrom; }
    QCalendarWidget *calTo() const { return FTo; }

private:
    void showDuration();

    QCalendarWidget *FFrom;
    QCalendarWidget *FTo;
    QLabel *FDuration;
};

// Shows the dialog modally at the mouse position. On OK from and to take the chosen
// dates, duration the day count text and rangeText the whole range as text. Null
// dates given are not given.
TModalResult SelectDateRange(QDate &from, QDate &to, QString &duration, QString &rangeText);
