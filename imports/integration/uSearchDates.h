#pragma once
#include <QDate>
#include <QString>

class QDateTimeEdit;
class QWidget;

// How "Last month" of a search box counts back.
enum class TLastMonthRule { SameTimeOfDay, ThirtyDays };

// A date picker of the monitors' search boxes.
QDateTimeEdit *MakeSearchDateEdit(QWidget *parent, const char *name);

// Sets From and To by a quick-date choice ("All", "Today", "Last 2 days", "Last 7 days",
// "Last month", "Custom"); "All" starts at allFrom, "Custom" keeps From. To becomes today,
// for "Custom" only with customResetsTo.
void ApplyQuickDate(const QString &choice, const QDate &allFrom, TLastMonthRule lastMonth, bool customResetsTo,
                    QDateTimeEdit &from, QDateTimeEdit &to);
