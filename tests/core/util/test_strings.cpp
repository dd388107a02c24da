/*
 * Pins down the string helpers: cutting fields and columns, CSV, padding, searching, number and
 * date parsing, SQL filter texts and hex coding. Most tests run a table of inputs and expected
 * results through one helper or a few related ones and print the input on a mismatch. Tests whose
 * result depends on the decimal separator set the default locale through LocaleGuard first.
 * Helpers that refuse input by throwing are checked for the exception, in several tests for its
 * exact message, and the criterion helpers also for leaving the where text untouched.
 */
#include <gtest/gtest.h>

#include "core/util/uStrings.h"
#include "platform/exception.h"

#include <QLocale>

// Readable texts in failure output (found by argument-dependent lookup).
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Switches the default locale for one test.
struct LocaleGuard
{
    // The member is initialised before the body runs, so it holds the old default locale. The
    // destructor puts that back even when a failed ASSERT or an exception leaves the test early,
    // which keeps later tests independent.
    explicit LocaleGuard(const QLocale &l) : saved(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved); }
    QLocale saved;
};

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x93\xA6"); // one character, two UTF-16 units

} // namespace

TEST(Strings, GetDelimitedField)
{
    // Fields count from 1, and a number of 0 or one past the end gives an empty text. Quote
    // characters are dropped wherever they stand, which is why the apostrophe in "HU's" vanishes
    // as well.
    struct Case { const char *text; int n; char delim; const char *want; };
    const Case cases[] = {
        {"a,'b',c", 2, ',', "b"},
        {"a,'b',c", 1, ',', "a"},
        {"a,'b',c", 3, ',', "c"},
        {"a,'b',c", 4, ',', ""},          // beyond the last field
        {"a,b,", 2, ',', "b"},            // a trailing comma adds no field
        {"a,b,", 3, ',', ""},
        {"", 1, ',', ""},
        {"abc", 1, ',', "abc"},           // no delimiter: all field 1
        {"abc", 2, ',', ""},
        {",", 1, ',', ""},
        {"x,\"y,z\"", 2, ',', "y"},       // quotes do not protect delimiters
        {"x,\"y,z\"", 3, ',', "z"},
        {"a,,c", 2, ',', ""},
        {"Invalid client|CLIENTNO=7", 2, '|', "CLIENTNO=7"},
        {"HU's not processed|76", 1, '|', "HUs not processed"},
        {"a,b", 0, ',', ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.text), c.n, QChar(c.delim)), QString::fromUtf8(c.want))
            << c.text << " field " << c.n;
}

TEST(Strings, GetDelimitedFieldTakesAtMostTenThousandCharactersOfTheLastField)
{
    // The last field has 12000 characters and comes back as its first 10000. Only a field that
    // runs to the end of the text is covered here.
    const QString last(12000, u'x');
    EXPECT_EQ(GetDelimitedField(QStringLiteral("a,") + last, 2, u','), QString(10000, u'x'));
}

TEST(Strings, GetCharAndQuotedFields)
{
    // Three readers on the same text. In 1,"x, y",2 GetCharField cuts at every comma, so field 2
    // is "x with its quote and field 3 is the rest of the quoted part. The other two keep x, y
    // together and find 2 as field 3. GetCsvField also trims: " b " becomes "b".
    struct Case { const char *text; int n; const char *chr; const char *quoted; const char *csv; };
    const Case cases[] = {
        {"a, b ,c", 2, " b ", " b ", "b"},                // GetCharField keeps the blanks
        {"1,\"x, y\",2", 2, "\"x", "x, y", "x, y"},        // comma inside double quotes stays
        {"1,\"x, y\",2", 3, " y\"", "2", "2"},
        {"a,b,", 3, "", "", ""},
        {"a,b", 3, "", "", ""},
        {"a,\"say \"\"hi\"\"\"", 2, "\"say \"\"hi\"\"\"", "say hi", "say hi"}, // doubled quote disappears
        {"a,b", 0, "", "", ""},
        {"", 1, "", "", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(GetCharField(text, c.n, u','), QString::fromUtf8(c.chr)) << c.text;
        EXPECT_EQ(GetQuotedCharField(text, c.n, u',', u'"'), QString::fromUtf8(c.quoted)) << c.text;
        EXPECT_EQ(GetCsvField(text, c.n), QString::fromUtf8(c.csv)) << c.text;
    }
}

// The one-pass cutting that record readers use gives every field the field reader gives,
// and as many fields as there are.
TEST(Strings, ForEachQuotedFieldCutsAsTheFieldReader)
{
    // Unlike with GetDelimitedField, a trailing comma opens one more empty field, and an empty
    // text still has one field. Quotes protect commas even in the middle of a field: ab"c,d"e,f
    // cuts into ab"c,d"e and f, hence 2.
    struct Case { const char *text; int count; };
    const Case cases[] = {
        {"1,\"x, y\",2", 3}, {"a,b,", 3}, {"", 1}, {"\"a\"\"b\",,\",\"", 3}, {"ab\"c,d\"e,f", 2}, {",", 2},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList fields;
        // The callback gets the field number from 1, the raw text with its quotes still in it, and
        // a flag telling whether there are any. The raw text is only a view, so a QString is made
        // from it before it is stored. Returning true asks for the next field.
        ForEachQuotedField(text, u',', u'"', [&](int n, QStringView raw, bool quoted) {
            EXPECT_EQ(n, fields.size() + 1) << c.text;
            EXPECT_EQ(quoted, raw.contains(u'"')) << c.text;
            fields << (quoted ? WithoutQuotes(raw, u'"') : raw.toString());
            return true;
        });
        // The count must match before the loop below indexes the list.
        ASSERT_EQ(fields.size(), c.count) << c.text;
        // Runs one number past the end, where GetQuotedCharField has to give an empty text.
        for (int n = 1; n <= c.count + 1; ++n)
            EXPECT_EQ(GetQuotedCharField(text, n, u',', u'"'), n <= c.count ? fields[n - 1] : QString()) << c.text << n;
    }
    int visited = 0;
    ForEachQuotedField(u"a,b,c", u',', u'"', [&](int, QStringView, bool) { return ++visited < 2; });
    EXPECT_EQ(visited, 2); // false stops the cutting
}

TEST(Strings, CutLeftReadsFixedColumns)
{
    // CutLeft takes characters off the front of the record itself, so each call continues where
    // the last one stopped. Widths count characters, not UTF-16 units: 5 takes "1234" and the
    // whole emoji, 6 units in all. Asking for 9 when one is left gives just "Z" and empties the
    // record.
    QString record = QStringLiteral("AB1234") + kEmoji + QStringLiteral("Z");
    EXPECT_EQ(CutLeft(record, 2), QStringLiteral("AB"));
    EXPECT_EQ(record, QStringLiteral("1234") + kEmoji + QStringLiteral("Z"));
    EXPECT_EQ(CutLeft(record, 5), QStringLiteral("1234") + kEmoji);
    EXPECT_EQ(CutLeft(record, 9), QStringLiteral("Z"));
    EXPECT_TRUE(record.isEmpty());
}

TEST(Strings, TextToLines)
{
    // The list starts with an entry to show that its old content is replaced, not added to.
    // Underscores turn into blanks, the closing line break adds no empty line, and an empty text
    // empties the list.
    QStringList lines{QStringLiteral("old")};
    TextToLines(QStringLiteral("Line_one\r\nsecond\r\n"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Line one"), QStringLiteral("second")}));
    TextToLines(QString(), lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(Strings, LookupKeyValue)
{
    // The first place where the key text occurs decides, and the value runs from its equals sign
    // to the next separator or the end of the text. A leading separator does no harm, and an
    // unknown key gives an empty text.
    struct Case { const char *key; const char *text; const char *want; };
    const Case cases[] = {
        {"B", "A=1;B=22;C=3", "22"},
        {"C", "A=1;B=22;C=3", "3"},
        {"A", ";A=1;B=2", "1"},
        {"X", "A=1;B=2", ""},
        {"ID", "USERID=5;ID=7", "5"}, // found as plain text inside a longer key
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupKeyValue(QString::fromUtf8(c.key), QString::fromUtf8(c.text), u';'), QString::fromUtf8(c.want))
            << c.key << " in " << c.text;
}

TEST(Strings, PaddingAndCutting)
{
    // The helpers run while the table is built, and the loop only compares. Widths and lengths
    // count characters: "é" plus the emoji are 2 characters in 3 units, so padding to 3 adds one
    // blank. Padding never shortens a text here, while FitToWidth also cuts. DeleteRight removes
    // nothing when asked for more than there is: "abc" with 3 gives an empty text, with 4 it stays
    // "abc". LastFolderName gives what stands between the last two separators.
    struct Case { QString got; QString want; };
    const Case cases[] = {
        {PadLeftZeros("123", 6), "000123"},
        {PadLeftZeros("1234567", 6), "1234567"},
        {QStringLiteral("H") + PadLeftZeros("42", 6), "H000042"},
        {PadLeft("ab", 4), "  ab"},
        {PadRight("ab", 4), "ab  "},
        {PadRight("abcdef", 4), "abcdef"},
        {PadRight(QString::fromUtf8("é") + kEmoji, 3), QString::fromUtf8("é") + kEmoji + " "},
        {FitToWidth("abcdef", 4), "abcd"},
        {FitToWidth("ab", 4), "ab  "},
        {TruncateTo("abcdef", 3), "abc"},
        {TruncateTo("ab", 3), "ab"},
        {TruncateTo(QStringLiteral("a") + kEmoji + QStringLiteral("b"), 2), QStringLiteral("a") + kEmoji},
        {DeleteRight("abcdef", 2), "abcd"},
        {DeleteRight("abc", 3), ""},
        {DeleteRight("abc", 4), "abc"},
        {StripQuotes("it's \"ok\""), "its ok"},
        {StripLeadingZeros("000120"), "120"},
        {StripLeadingZeros("000"), ""},
        {KeepChars("a1B2c3", "ABC"), "aBc"},
        {DigitsOnly("H-00 12a3"), "00123"},
        {ReplaceText("aaa", "a", "aa"), "aaaaaa"}, // inserted text is not scanned again
        {ReplaceText("x,y,z", ",", "|"), "x|y|z"},
        {ReplaceText("abc", "", "x"), "abc"},
        {LastFolderName("C:\\Data\\Imports\\file.csv", u'\\'), "Imports"},
        {LastFolderName("C:\\Data\\Imports\\", u'\\'), "Imports"},
        {LastFolderName("file.csv", u'\\'), ""},
        {LastFolderName("/srv/in/x.txt", u'/'), "in"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Strings, CsvQuoteAndLineFollowRfc4180)
{
    // Quotes are put around a text only if it holds a comma, a quote or a line break, and inner
    // quotes are doubled: 5" pipe becomes "5"" pipe".
    struct Case { const char *text; const char *want; };
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"5\" pipe", "\"5\"\" pipe\""},
        {"say \"hi\", then go", "\"say \"\"hi\"\", then go\""},
        {"two\r\nlines", "\"two\r\nlines\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvQuote(QString::fromUtf8(c.text)), QString::fromUtf8(c.want)) << c.text;
    // An empty field is written as nothing between its commas, so the number of fields survives.
    EXPECT_EQ(CsvLine({"B01", "Bin, top", "", "12.5"}), QStringLiteral("B01,\"Bin, top\",,12.5"));
}

TEST(Strings, CsvFieldsReadsQuotedAndOldUnquotedLines)
{
    // A quote opens a quoted field only as its first character, so the inch mark in 5" pipe is
    // plain text and the comma after it still separates. ForEachQuotedField differs here, as it
    // lets a quote inside a field protect commas. Blanks around a field are kept, and an empty
    // line is one empty field.
    struct Case { const char *line; QStringList want; };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},                                      // old unquoted line
        {" a , b ", {" a ", " b "}},
        {"a,b,", {"a", "b", ""}},
        {"", {""}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"5\"\" pipe\",\"\",x", {"5\" pipe", "", "x"}},
        {"1,5\" pipe,2", {"1", "5\" pipe", "2"}},                        // a quote inside an unquoted field is text
        {"\"two\r\nlines\",z", {"two\r\nlines", "z"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvFields(QString::fromUtf8(c.line)), c.want) << c.line;
}

TEST(Strings, CsvRoundTrip)
{
    // Holds each kind of field that needs quotes, a lone quote and a lone comma among them, next
    // to blanks and an empty field that must come back unchanged.
    const QStringList fields{"B01", "Bin, \"top\"", "", " padded ", "é,ü", "a\nb", "\"", ","};
    EXPECT_EQ(CsvFields(CsvLine(fields)), fields);
}

TEST(Strings, PositionSearches)
{
    // Positions count from 1 and case is ignored: 'N' is found in "banana" at 5, the last of its
    // two places.
    EXPECT_EQ(ReversePos(u'a', "banana"), 6);
    EXPECT_EQ(ReversePos(u'N', "banana"), 5);
    EXPECT_EQ(ReversePos(u'x', "banana"), -1);
    // Counts from the end, so the last character is 1. A character that is not there gives the
    // length, 3, the same result as a match on the first character; callers cannot tell the two
    // apart.
    EXPECT_EQ(CharPosFromEnd(u'c', "abc"), 1);
    EXPECT_EQ(CharPosFromEnd(u'A', "abc"), 3);
    EXPECT_EQ(CharPosFromEnd(u'x', "abc"), 3);
    EXPECT_EQ(NextPosFromIndex(u'c', "abc", 1), 3); // the last character is found
    EXPECT_EQ(NextPosFromIndex(u'B', "abcb", 3), 4);
    EXPECT_EQ(NextPosFromIndex(u'a', "abc", 2), -1);
    // A start beyond the end of the text is allowed and finds nothing.
    EXPECT_EQ(NextPosFromIndex(u'a', "abc", 4), -1);
}

TEST(Strings, CharacterTests)
{
    for (QChar c : QStringLiteral("`~!@#$%^&*()_+=|\\[]{};:\",./<>?"))
        EXPECT_TRUE(HasSpecialChars(QStringLiteral("ab") + c)) << QString(c).toStdString();
    // Apostrophe, hyphen and blank do not count as special, so ordinary names pass.
    EXPECT_FALSE(HasSpecialChars(QStringLiteral("O'Brien - Unit 4")));
    EXPECT_TRUE(IsDigitChar(u'0'));
    EXPECT_TRUE(IsDigitChar(u'9'));
    EXPECT_FALSE(IsDigitChar(u'a'));
    EXPECT_TRUE(IsDigitsOrChar("12-34", u'-'));
    // An empty text passes because it holds no character that could be refused.
    EXPECT_TRUE(IsDigitsOrChar("", u'-'));
    EXPECT_FALSE(IsDigitsOrChar("12.34", u'-'));
}

TEST(Strings, NumberTests)
{
    // Blanks around the number and a sign are accepted. 9223372036854775807 is the largest signed
    // 64-bit value; one more is no integer but still a number. Group separators and the words inf
    // and nan are refused by both tests.
    struct Case { const char *text; bool integer; bool number; };
    const Case cases[] = {
        {"123", true, true},
        {" -45 ", true, true},
        {"+7", true, true},
        {"9223372036854775807", true, true},
        {"9223372036854775808", false, true},
        {"1.5", false, true},
        {"1e3", false, true},
        {"", false, false},
        {"12a", false, false},
        {"1 2", false, false},
        {"1,000", false, false},
        {"inf", false, false},
        {"nan", false, false},
    };
    // The C locale fixes the dot as decimal separator; under a decimal-comma locale the row "1.5"
    // would not hold.
    LocaleGuard c(QLocale::c());
    for (const Case &k : cases) {
        EXPECT_EQ(IsInteger(QString::fromUtf8(k.text)), k.integer) << k.text;
        EXPECT_EQ(IsFloat(QString::fromUtf8(k.text)), k.number) << k.text;
    }
}

TEST(Strings, FloatsUseTheWorkstationSeparatorAndAreWrittenWithADot)
{
    // German writes the decimal separator as a comma and groups with a dot, so "1.500" is refused
    // rather than read as 1500 or 1.5. SqlNumber reads the comma but returns a dot.
    LocaleGuard de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(IsFloat("1,5"));
    EXPECT_FALSE(IsFloat("1.500"));
    EXPECT_EQ(SqlNumber("1,5"), QStringLiteral("1.5"));
    EXPECT_EQ(FloatToStrDot(2.25), QStringLiteral("2.25"));
    EXPECT_EQ(FloatToStrDot(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToStrDot(1250), QStringLiteral("1250"));
    EXPECT_EQ(FloatToStrDot(0.000125), QStringLiteral("0.000125"));
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(FloatToStrDot(-3e-7), QStringLiteral("-0.0000003"));
}

TEST(Strings, Booleans)
{
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);
    EXPECT_EQ(BoolToBit(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToBit(false), QStringLiteral("0"));
    EXPECT_EQ(BoolToYN(true), QStringLiteral("Y"));
    EXPECT_EQ(BoolToYN(false), QStringLiteral("N"));
}

TEST(Strings, TryParseDMYDateTime)
{
    // The time is optional, but if it is there it needs hours, minutes and seconds: "12:30" fails.
    // Days that do not exist, such as 31/02, are refused and not moved into the next month, and
    // 24:00:00 is refused too.
    struct Case { const char *text; bool ok; QDateTime want; };
    const Case cases[] = {
        {"15/03/2024", true, QDateTime(QDate(2024, 3, 15), QTime(0, 0))},          // no time: midnight
        {"15/03/2024 13:45:10", true, QDateTime(QDate(2024, 3, 15), QTime(13, 45, 10))},
        {"15-03-2024T13.45.10", true, QDateTime(QDate(2024, 3, 15), QTime(13, 45, 10))}, // any separators
        {"29/02/2024", true, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"31/02/2024", false, {}},
        {"29/02/2023", false, {}},
        {"15/13/2024", false, {}},
        {"15/03/2024 24:00:00", false, {}},
        {"15/03/2024 12:60:00", false, {}},
        {"15/03/2024 12:30", false, {}},
        {"ab/03/2024", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        // Starting from the current time shows that a failed parse really overwrites the result;
        // an untouched value would not equal the null one expected.
        QDateTime got = QDateTime::currentDateTime();
        EXPECT_EQ(TryParseDMYDateTime(QString::fromUtf8(c.text), got), c.ok) << c.text;
        EXPECT_EQ(got, c.want) << c.text; // a failure leaves the null date-time
    }
}

TEST(Strings, YMDDates)
{
    QDate d;
    EXPECT_TRUE(TryParseYMDDate("20240315", d));
    EXPECT_EQ(d, QDate(2024, 3, 15));
    EXPECT_FALSE(TryParseYMDDate("20240231", d));
    // The good date from the first call is gone, so a caller cannot go on with a stale value after
    // a failure.
    EXPECT_FALSE(d.isValid());
    EXPECT_FALSE(TryParseYMDDate("2024-03-15", d));
    EXPECT_EQ(ParseYMDDate("19991231"), QDate(1999, 12, 31));

    struct Case { const char *text; const char *message; };
    // Eight digits that form no date are named again in year-month-day form. If a part is not
    // numeric, the message names just that part, here the month 'AB'.
    const Case bad[] = {
        {"20240231", "Invalid date \"20240231\" - 2024-02-31 is not a valid date"},
        {"2024AB01", "Invalid date \"2024AB01\" - 'AB' is not a valid number"},
    };
    for (const Case &c : bad) {
        try {
            ParseYMDDate(QString::fromUtf8(c.text));
            // Reached only if nothing was thrown; without it a helper that accepts bad text would
            // pass unnoticed.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(Strings, FilterCriteria)
{
    // The adders share one signature (where text, value, field name), so a row can name the
    // function to call.
    struct Case { void (*add)(QString &, const QString &, const QString &); const char *value; const char *want; };
    // Each criterion ends in a blank so that the next can follow directly. Values are trimmed, and
    // single quotes in a text value are doubled, so x' or '1'='1 stays one string literal. The IN
    // list is cut at its commas and each number trimmed.
    const Case cases[] = {
        {AddQuotedCriterion, " AB1 ", "and F = 'AB1' "},
        {AddQuotedCriterion, "O'Brien", "and F = 'O''Brien' "},
        {AddQuotedCriterion, "x' or '1'='1", "and F = 'x'' or ''1''=''1' "},
        {AddNumericCriterion, " 42 ", "and F = 42 "},
        {AddNumericCriterion, "2.5", "and F = 2.5 "},
        {AddInCriterion, "1, 2,3", "and F IN (1,2,3) "},
    };
    LocaleGuard c(QLocale::c());
    for (const Case &k : cases) {
        QString where = QStringLiteral("where 1=1 ");
        k.add(where, QString::fromUtf8(k.value), QStringLiteral("F"));
        EXPECT_EQ(where, QStringLiteral("where 1=1 ") + QString::fromUtf8(k.want)) << k.value;
    }
    // Nothing is added for a blank value or "[all]".
    for (auto add : {AddQuotedCriterion, AddNumericCriterion, AddInCriterion})
        for (const char *value : {"", "   ", "[all]", " [all] "}) {
            // A fresh text for each value, so that an unwanted addition shows up under the value
            // that caused it.
            QString where = QStringLiteral("where 1=1 ");
            add(where, QString::fromUtf8(value), QStringLiteral("F"));
            EXPECT_EQ(where, QStringLiteral("where 1=1 ")) << value;
        }
}

TEST(Strings, NumericCriteriaRefuseTextsThatAreNotNumbers)
{
    // The IN list is checked piece by piece: "1,2) or (1=1" splits into "1" and "2) or (1=1", and
    // the message names only the second. An empty piece between two commas is refused as well.
    struct Case { void (*add)(QString &, const QString &, const QString &); const char *value; const char *message; };
    const Case cases[] = {
        {AddNumericCriterion, "1 or 1=1", "'1 or 1=1' is not a valid number"},
        {AddNumericCriterion, "abc", "'abc' is not a valid number"},
        {AddInCriterion, "1,2) or (1=1", "'2) or (1=1' is not a valid number"},
        {AddInCriterion, "1,,2", "'' is not a valid number"},
    };
    LocaleGuard c(QLocale::c());
    for (const Case &k : cases) {
        QString where = QStringLiteral("where 1=1 ");
        try {
            k.add(where, QString::fromUtf8(k.value), QStringLiteral("F"));
            ADD_FAILURE() << k.value << " was accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(k.message));
        }
        // Also holds for lists whose first piece was good, so a criterion is added completely or
        // not at all.
        EXPECT_EQ(where, QStringLiteral("where 1=1 "));
    }
}

TEST(Strings, QuotedStr)
{
    EXPECT_EQ(QuotedStr("abc"), QStringLiteral("'abc'"));
    EXPECT_EQ(QuotedStr("it's"), QStringLiteral("'it''s'"));
    EXPECT_EQ(QuotedStr(""), QStringLiteral("''"));
}

TEST(Strings, HexLabelText)
{
    // Two hex digits for each Windows-1252 byte: the euro sign is 80, and the curly quotes around
    // x are 93 and 94. A character the code page lacks becomes 3F, a question mark, and cannot be
    // turned back.
    struct Case { QString text; const char *hex; };
    const Case cases[] = {
        {"AB", "4142"},
        {"abc", "616263"},
        {QString::fromUtf8("é"), "E9"},
        {QString::fromUtf8("€"), "80"},
        {QString::fromUtf8("“x”"), "937894"},
        {QString::fromUtf8("Ł"), "3F"},    // outside Windows-1252
        {kEmoji, "3F"},                    // one character, one "?"
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToHex(c.text), QString::fromLatin1(c.hex)) << c.hex;

    EXPECT_EQ(HexToStr("4142"), QStringLiteral("AB"));
    // Lower-case digits are read too, although StrToHex writes upper case.
    EXPECT_EQ(HexToStr("e9"), QString::fromUtf8("é"));
    EXPECT_EQ(HexToStr("41424"), QStringLiteral("AB")); // odd last digit ignored
    EXPECT_THROW(HexToStr("41ZZ"), EConvertError);
}

TEST(Strings, HexRoundTripOfEveryWindows1252Character)
{
    // All 256 byte values, including zero and the few that Windows-1252 assigns to no character.
    // Each must become exactly one UTF-16 unit and return to the same byte, or binary label data
    // would change on the way.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = Win1252ToText(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(TextToWin1252(text), all);
    EXPECT_EQ(HexToStr(StrToHex(text)), text);
    const QString label = QString::fromUtf8("^XA^FDCafé – 5½ kg • Größe ‰^FS^XZ");
    EXPECT_EQ(HexToStr(StrToHex(label)), label);
}

TEST(SqlNumbers, WholeNumbersBeyondSixtyFourBitsAreNoNumbers)
{
    // The largest signed 64-bit value is still taken, with its blanks trimmed off.
    EXPECT_EQ(SqlNumber(" 9223372036854775807 "), "9223372036854775807");
    // The second text is one below the smallest signed 64-bit value and the third is 2 to the
    // power of 64. IsFloat accepts whole numbers just past the range, so SqlNumber is the stricter
    // of the two.
    for (const char *huge : {"99999999999999999999999", "-9223372036854775809", "+18446744073709551616"}) {
        try {
            SqlNumber(QString::fromUtf8(huge));
            ADD_FAILURE() << huge << " was taken";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid number").arg(QString::fromUtf8(huge)));
        }
    }
    QString where;
    EXPECT_THROW(AddNumericCriterion(where, QStringLiteral("99999999999999999999999"), QStringLiteral("QTY")),
                 EConvertError);
    EXPECT_TRUE(where.isEmpty());
}
