#pragma once
// The day a test runs on, read once from the clock before the screen or the run under test
// reads it. Midnight may pass in between, so a date the code took from the clock is right
// when it falls on that day or the next (with the same offset).
#include <gtest/gtest.h>

#include <QDate>

class TTestDay
{
public:
    TTestDay() : FFirst(QDate::currentDate()) {}

    QDate First() const { return FFirst; }
    // The days the code may have read: the first day and the next.
    QDate Last() const { return FFirst.addDays(1); }

    // date is offsetDays from the day the code read the clock on.
    ::testing::AssertionResult Is(const QDate &date, qint64 offsetDays = 0) const
    {
        if (date == FFirst.addDays(offsetDays) || date == Last().addDays(offsetDays))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << date.toString(Qt::ISODate).toStdString() << " is not " << offsetDays << " day(s) from "
               << FFirst.toString(Qt::ISODate).toStdString() << " or from the next day";
    }

    // date is months from the day the code read the clock on.
    ::testing::AssertionResult IsMonths(const QDate &date, int months) const
    {
        if (date == FFirst.addMonths(months) || date == Last().addMonths(months))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << date.toString(Qt::ISODate).toStdString() << " is not " << months << " month(s) from "
               << FFirst.toString(Qt::ISODate).toStdString() << " or from the next day";
    }

    // text is what the code wrote of its clock's day in the format (offset as above).
    ::testing::AssertionResult IsText(const QString &text, const QString &format, qint64 offsetDays = 0) const
    {
        for (const QDate &d : {FFirst, Last()})
            if (text == d.addDays(offsetDays).toString(format))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "'" << text.toStdString() << "' is not "
                                             << FFirst.addDays(offsetDays).toString(format).toStdString()
                                             << " or the next day";
    }

private:
    QDate FFirst;
};
