#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class TImport;

// How a published import method works: once per pending line or once for the whole file.
enum class TImportKind { Line, File };

// A line method imports one input line; a file method reads and imports the whole file.
// Both leave the failure in the dispatcher's ErrorMessage and ErrorData and return false.
using TImportLineMethod = std::function<bool(TImport &import, int logFileID, const QString &inputLine)>;
using TImportFileMethod = std::function<bool(TImport &import, int logFileID, bool &acceptOnError)>;

// Refuses one record (EImportError) before the method reads it.
using TImportRecordCheck = std::function<void(TImport &import, const QString &inputLine)>;

struct TImportMethod
{
    TImportKind Kind = TImportKind::Line;
    TImportLineMethod Line;
    TImportFileMethod File;
    // Run on every line before a line method, and on every line of the file before a
    // file method's body writes anything.
    TImportRecordCheck Check = {};
};

// The names that FILETYPEHEADER.METHODNAME may hold, spelt as the interface-file service
// writes them, with their kinds. Only those registered below can be run.
struct TPublishedImportMethod
{
    const char *Name;
    TImportKind Kind;
};
const QList<TPublishedImportMethod> &PublishedImportMethods();

// The method table, keyed by the upper-cased name. The formats of this library are in it
// from the start; tests may add their own and must remove them again.
void RegisterImportMethod(const QString &name, TImportMethod method);
void UnregisterImportMethod(const QString &name);
// Null when no method of that name (compared without letter case) is registered.
const TImportMethod *FindImportMethod(const QString &name);

// The import methods of the formats built into this library, by published name; the
// formats folder defines it, so the engine reaches the formats without including them.
QList<std::pair<QString, TImportMethod>> ImportFormatMethods();
