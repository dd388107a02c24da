#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

// Free text routines used all over the client: field cutters for the import
// formats, padding, number and date tests, simple filter conditions and the
// hexadecimal form of label texts. None of them touches the database.
//
// Positions are 1-based QString positions. Widths and counts are characters
// (code points, as PostgreSQL counts them), so a character outside the basic
// plane is never cut in half.

// --- Field cutting ---

// N-th field split at the delimiter, every ' and " removed. A delimiter that
// ends the text starts no further field; the last field is taken with at most
// 10,000 characters. Quotes do not protect delimiters. Empty when N is beyond
// the last field (or below 1).
QString GetDelimitedField(const QString &text, int n, QChar delimiter);

// N-th field taken as it is (blanks and quotes kept); empty when there are
// fewer than N fields.
QString GetCharField(const QString &text, int n, QChar delimiter);

// As GetCharField, but the quote character toggles a quoted stretch in which
// delimiters belong to the field; quote characters themselves are dropped.
QString GetQuotedCharField(const QString &text, int n, QChar delimiter, QChar quote);

// GetQuotedCharField's cutting, for a reader of every field of a record in one pass:
// visit(n, raw, quoted) for each field in order, n from 1; raw is the field with its
// quote characters still in (the field itself is WithoutQuotes(raw)), quoted says
// whether it holds any. visit returns false to stop.
template<typename Visit>
void ForEachQuotedField(QStringView text, QChar delimiter, QChar quote, Visit &&visit)
{
    bool inQuotes = false, quoted = false;
    qsizetype start = 0;
    int n = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == quote) {
            inQuotes = !inQuotes;
            quoted = true;
        } else if (c == delimiter && !inQuotes) {
            if (!visit(n++, text.mid(start, i - start), quoted))
                return;
            start = i + 1;
            quoted = false;
        }
    }
    visit(n, text.mid(start), quoted);
}

// The text without any of the quote character.
QString WithoutQuotes(QStringView raw, QChar quote);

// GetQuotedCharField with comma and double quote, trimmed.
QString GetCsvField(const QString &text, int n);

// Removes the first count characters from text and returns them.
QString CutLeft(QString &text, int count);

// Splits the text at CR LF into lines (replacing the list's contents); an
// underscore comes out as a blank.
void TextToLines(const QString &text, QStringList &lines);

// Value of key in a text of key=value pairs. The key is found as plain text,
// so it can match the tail of a longer key's name.
QString LookupKeyValue(const QString &key, const QString &text, QChar separator);

// --- Padding and cutting ---

QString PadLeft(const QString &text, int width);
QString PadRight(const QString &text, int width);
QString PadLeftZeros(const QString &text, int width);
QString FitToWidth(const QString &text, int width);
QString TruncateTo(const QString &text, int length);
QString DeleteRight(const QString &text, int count);
QString StripQuotes(const QString &text);
QString StripLeadingZeros(const QString &text);
// Characters of text found in allowed (case-insensitive), in their own case.
QString KeepChars(const QString &text, const QString &allowed);
QString DigitsOnly(const QString &text);
// Case-sensitive; inserted text is never scanned again.
QString ReplaceText(const QString &text, const QString &oldText, const QString &newText);
// Parent folder name of a file path; empty when the path has no separator.
QString LastFolderName(const QString &path, QChar separator);

// --- CSV files this client writes and reads back ---

// One CSV field (RFC 4180): enclosed in double quotes when it holds a comma,
// a double quote or a line break, embedded double quotes doubled.
QString CsvQuote(const QString &text);
// A record of fields, each through CsvQuote, joined by commas.
QString CsvLine(const QStringList &fields);
// The fields of one record. Reads RFC 4180 quoting and the older files whose
// fields were written without any quoting. Fields are not trimmed.
QStringList CsvFields(const QString &line);

// --- Searching and testing ---

// Position of the last occurrence (case-insensitive), -1 when absent.
int ReversePos(QChar ch, const QString &text);
// Last occurrence counted from the end (1 = last character); the text's
// length when absent.
int CharPosFromEnd(QChar ch, const QString &text);
// First occurrence at or after start (case-insensitive), -1 when absent.
int NextPosFromIndex(QChar ch, const QString &text, int start);
bool HasSpecialChars(const QString &text);
bool IsDigitChar(QChar ch);
// Every character a digit or ch; true for an empty text.
bool IsDigitsOrChar(const QString &text, QChar ch);
// Trimmed text is a 64-bit integer (optional sign, decimal digits).
bool IsInteger(const QString &text);
// Trimmed text is a finite number in the workstation's number format
// (QLocale()), without thousands separators.
bool IsFloat(const QString &text);

// --- Numbers and SQL literals ---

// A number as text with "." as decimal separator whatever the locale, in fixed
// notation with the fewest digits that read back to the same value.
QString FloatToStrDot(double value);
// An SQL string literal: enclosed in single quotes, embedded ones doubled.
QString QuotedStr(const QString &text);
// The trimmed text as an SQL numeric literal (integer, or IsFloat's number
// written with "."); raises EConvertError "'<text>' is not a valid number".
QString SqlNumber(const QString &text);

// --- Booleans ---

int BoolToInt(bool value);
QString BoolToBit(bool value);
QString BoolToYN(bool value);

// --- Dates ---

// dd/mm/yyyy[ hh:nn:ss] with any separators (fixed columns). False when a part
// is not a number or the date or time does not exist; value is reset to a
// null date-time first.
bool TryParseDMYDateTime(const QString &text, QDateTime &value);
// yyyymmdd.
bool TryParseYMDDate(const QString &text, QDate &value);
// As TryParseYMDDate; raises EConvertError `Invalid date "<text>" - <reason>`.
QDate ParseYMDDate(const QString &text);

// --- Filter conditions ---
// Each appends to where when the trimmed value is neither blank nor "[all]".

// "and <field> = '<value>' "
void AddQuotedCriterion(QString &where, const QString &value, const QString &field);
// "and <field> IN (<n1>,<n2>,...) "; every element must be a number.
void AddInCriterion(QString &where, const QString &value, const QString &field);
// "and <field> = <number> "; the value must be a number.
void AddNumericCriterion(QString &where, const QString &value, const QString &field);

// --- Single-byte texts for outside programs (label jobs, scale server) ---

// Windows-1252; a character outside the set becomes "?".
QByteArray TextToWin1252(const QString &text);
QString Win1252ToText(const QByteArray &bytes);

// Each Windows-1252 byte of the text as two upper-case hex digits.
QString StrToHex(const QString &text);
// Pairs of hex digits (either case) back to text; an odd last digit is
// ignored; a pair that is not hexadecimal raises EConvertError.
QString HexToStr(const QString &hex);
