/*
 * Turns sample values into report text, bar patterns and fonts, and compares the results with
 * exact expected strings. The helpers are called directly, without building a layout. Table cases
 * run through loops that add the input to the failure output, and the tests share no state, so
 * their order is free.
 */
#include <gtest/gtest.h>

#include "platform/report/barcode.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportformat.h"
#include "platform/exception.h"

#include <QFontInfo>

TEST(ReportFormat, DatesTimesAndNumbersInTheLayoutsNotation)
{
    // Single-digit day, month, hour and minute expose missing zero padding. In dd/mm/yyyy hh:mm:ss
    // the first mm is the month, 03, while the one after hh is the minutes, 07.
    const QDateTime morning(QDate(2024, 3, 5), QTime(9, 7, 3));
    const QDateTime evening(QDate(2024, 12, 25), QTime(21, 45, 0));
    struct Case
    {
        const char *format;
        QDateTime value;
        const char *expected;
    } dates[] = {
        {"dd/mm/yyyy", morning, "05/03/2024"},
        {"dd mmmm yyyy", morning, "05 March 2024"},
        {" mmmm dd, yyyy, hh:mm am/pm", evening, " December 25, 2024, 09:45 pm"},
        {" mmmm dd, yyyy, hh:mm am/pm", morning, " March 05, 2024, 09:07 am"},
        {"dd/mm/yyyy hh:mm:ss", morning, "05/03/2024 09:07:03"},
        {"dd/mm/yyyy hh:nn:ss", evening, "25/12/2024 21:45:00"},
        {"d mmm yy", morning, "5 Mar 24"},
        {"dddd", morning, "Tuesday"},
        {"hh:mm AM/PM", QDateTime(QDate(2024, 1, 1), QTime(0, 30)), "12:30 AM"},
        {"\"on\" dd/mm", morning, "on 05/03"},
    };
    for (const auto &c : dates)
        EXPECT_EQ(FormatReportDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;

    struct NumberCase
    {
        const char *format;
        double value;
        const char *expected;
    } numbers[] = {
        {"#,##0", 1234567.4, "1,234,567"}, {"#,##0", 0, "0"},           {"#,##0", -1500, "-1,500"},
        {"#,##0.00", 22, "22.00"},         {"#,##0.00", 1234.5, "1,234.50"}, {"0.00", 7.006, "7.01"},
        {"0.00", -0.001, "0.00"},          {"0", 334800.4, "334800"},     {"%2.2f", 3.14159, "3.14"},
        {"%8.1f", 2.26, "     2.3"},       {"#,##0 kg", 1500, "1,500 kg"},
    };
    // Rounding takes 7.006 to 7.01, and -0.001 becomes zero without keeping its minus sign. Under
    // %8.1f, 2.26 becomes 2.3 behind five spaces, eight characters in all.
    for (const auto &c : numbers)
        EXPECT_EQ(FormatReportNumber(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;

    // Values pick the format that fits them; numeric columns arrive as text.
    EXPECT_EQ(FormatReportValue(QVariant(QStringLiteral("1234.5")), QStringLiteral("#,##0.00")), "1,234.50");
    // With an empty format the variant's own type decides: a date gets no time part, a date-time
    // does, an integer stays plain digits.
    EXPECT_EQ(FormatReportValue(QVariant(QDate(2024, 3, 5)), QString()), "05/03/2024");
    EXPECT_EQ(FormatReportValue(QVariant(morning), QString()), "05/03/2024 09:07:03");
    EXPECT_EQ(FormatReportValue(QVariant(42), QString()), "42");
    // A null value prints as nothing, not as 0; text that is no number passes through unchanged.
    EXPECT_EQ(FormatReportValue(QVariant(), QStringLiteral("#,##0")), "");
    EXPECT_EQ(FormatReportValue(QVariant(QStringLiteral("abc")), QStringLiteral("#,##0")), "abc");
}

TEST(Barcode, Code39AddsStartAndStopAndMatchesTheKnownPatterns)
{
    // "*" 100101101101, "A" 110101001011, "1" 110100101011, each followed by a narrow gap.
    EXPECT_EQ(EncodeCode39(QStringLiteral("A1")).Pattern(),
              "100101101101" "0" "110101001011" "0" "110100101011" "0" "100101101101");
    // Empty text leaves start, gap and stop, 12 + 1 + 12 = 25 modules, with no gap after the stop.
    EXPECT_EQ(EncodeCode39(QString()).Pattern(), "100101101101" "0" "100101101101");
}

TEST(Barcode, Code128AIncludesItsCheckCharacter)
{
    // Start A, "A" "B" "C" (values 33 34 35), check (103 + 33 + 2*34 + 3*35) % 103 = 0, stop.
    EXPECT_EQ(EncodeCode128A(QStringLiteral("ABC")).Pattern(),
              "11010000100" "10100011000" "10001011000" "10001000110" "11011001100" "1100011101011");
    // Each value is weighted by its position: 103 + 48 + 2*42 + 3*42 + 4*17 + 5*18 + 6*19 + 7*35 =
    // 878, and 878 % 103 = 54.
    EXPECT_EQ(Code128ACheckValue(QStringLiteral("PJJ123C")), 54);
    // Control characters belong to set A.
    EXPECT_EQ(Code128ACheckValue(QString(QChar(9))), (103 + 73) % 103);
    // Start, five characters and check are seven symbols of 11 modules; the stop takes 13, giving
    // 90.
    EXPECT_EQ(EncodeCode128A(QStringLiteral("SO123")).TotalModules(), 11 * 7 + 13);
}

TEST(Barcode, TextsOutsideTheSymbologyFailClearly)
{
    struct Case
    {
        TBarcodeType type;
        const char *text;
        const char *message;
    } cases[] = {
        {TBarcodeType::Code39, "abc", "The barcode text \"abc\" cannot be printed as Code 39: the character \"a\" has no code in it"},
        {TBarcodeType::Code39, "A*B", "The barcode text \"A*B\" cannot be printed as Code 39: the character \"*\" has no code in it"},
        {TBarcodeType::Code128A, "SOx1", "The barcode text \"SOx1\" cannot be printed as Code 128 A: the character \"x\" has no code in it"},
        {TBarcodeType::Code128A, "É", "The barcode text \"É\" cannot be printed as Code 128 A: the character \"É\" has no code in it"},
    };
    // The message quotes the whole text and the first character that has no code, so "abc" reports
    // "a". Code 39 reserves "*" for start and stop, which is why it is refused as data.
    for (const auto &c : cases) {
        try {
            EncodeBarcode(c.type, QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(ReportFonts, ArialPrintsAsLiberationSans)
{
    EXPECT_EQ(ReportFontFamily(QStringLiteral("arial")), "Liberation Sans");
    EXPECT_EQ(ReportFontFamily(QStringLiteral("Courier New")), "Courier New");
    TReportFont f;
    f.pointSize = 40;
    f.bold = true;
    const QFont font = ReportQFont(f);
    // QFontInfo reports the font Qt actually matched, not the one requested, so this check also
    // depends on the family being installed.
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans"); // the package the scripts install
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 40);
}
