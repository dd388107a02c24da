#pragma once
#include <QChar>
#include <QList>
#include <QString>

#include <functional>

class TImport;
class TPgQuery;

// What a format reads of its records, so that one check refuses a record the format
// would misread or the server would refuse, on its own line and before any write.
namespace records {

enum class TSplit {
    Csv,       // "," with double quotes keeping commas (GetCsvField)
    Delimited, // one character, no quoting (GetDelimitedField)
    Fixed      // columns at fixed places
};

// A field that goes into a column as it stands.
struct TField
{
    int N = 0;     // delimited: its number; fixed: its first character (1-based)
    int Width = 0; // fixed: the characters read
    const char *What = "";
    const char *Table = "";
    const char *Column = "";
    bool Quantity = false; // a whole number, checked against the column's range
};

struct TLayout
{
    QString Type;   // the record type this layout reads; empty: any record
    int Fields = 0; // delimited: the last field the format reads; 0: not counted
    QList<TField> Checked;
    // The field a width or range refusal names ("ORDER" and field 4 give "|ORDER=SO1");
    // none: the record type.
    const char *KeyName = "";
    int KeyField = 0;
    int KeyWidth = 0;
};

struct TFormat
{
    TSplit Split = TSplit::Csv;
    QChar Delimiter = u',';
    // Where the record type stands (delimited: field number; fixed: start and width); 0 for none.
    int TypeField = 0;
    int TypeWidth = 0;
    QList<TLayout> Layouts;
};

// Refuses the record with EImportError: a carriage return in it, more fields than the
// format reads, a field longer than its column, a quantity beyond its column's range.
// A record of a type no layout names is left to the format.
void Check(TImport &import, const TFormat &format, const QString &line);

// The check as the method table holds it.
std::function<void(TImport &, const QString &)> Checker(TFormat format);

// A sum of quantities as it will be stored: refused with message + "|" + data when it
// leaves the column's range (64-bit arithmetic, so it cannot wrap first).
qint64 CheckedSum(TImport &import, const char *table, const char *column, qint64 stored, qint64 added,
                  const QString &message, const QString &data);

// Before "COLUMN = COLUMN + added" on one stored row: refused with refusal(sum) when the
// sum leaves the column's range, so the server never sees it wrap or overflow.
void CheckAddition(TImport &import, TPgQuery &query, const char *table, const char *column, const char *keyColumn,
                   int id, qint64 added, const std::function<QString(qint64 sum)> &refusal);

// The layouts of the formats built in, by the method that reads them.
TFormat LayoutOfMethod(const QString &methodName);

} // namespace records
