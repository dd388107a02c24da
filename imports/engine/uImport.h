#pragma once
#include "core/db/uColumnFacts.h"
#include "imports/engine/uImportMethods.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCore;
class TPgConnection;
class TPgQuery;

// What a run tells whoever shows it: the number of steps, then one step at a time. The
// screen's hook also lets the window repaint; a headless caller passes none.
class TImportProgress
{
public:
    virtual ~TImportProgress() = default;
    virtual void Start(int steps) = 0;
    virtual void Step() = 0;
};

// One LOGDETAIL row as a file method reads it.
struct TLogLine
{
    int LogDetailID = 0;
    int LineNo = 0;
    QString InputLine;
};

// A file method's run over its lines, inside its one transaction (see RunFileMethod).
class TImportFileRun
{
public:
    const QList<TLogLine> &Lines() const { return FLines; }
    // The line a failure is booked on; -1 for none.
    void SetCurrent(int index) { FCurrent = index; }
    int Current() const { return FCurrent; }
    // Marks lines imported inside the file's transaction: one line, or many in one statement.
    void LineCorrect(int index);
    void LinesCorrect(const QList<int> &logDetailIDs);

private:
    friend class TImport;
    explicit TImportFileRun(TImport &import) : FImport(import) {}
    TImport &FImport;
    QList<TLogLine> FLines;
    int FCurrent = -1;
};

// The import dispatcher: runs one logged interface file through the method its file type
// names, and records the outcome on the file and its lines.
class TImport
{
public:
    TImport(TCore &core, TPgConnection &connection);
    ~TImport();
    TImport(const TImport &) = delete;
    TImport &operator=(const TImport &) = delete;

    TCore &Core() const { return FCore; }
    // Cursor over the log lines; every write and transaction; free for look-ups.
    TPgQuery &ReadQuery() const { return *FRead; }
    TPgQuery &WriteQuery() const { return *FWrite; }
    TPgQuery &ThirdQuery() const { return *FThird; }

    // A column's width and range as the schema declares them, asked once per import object.
    const TColumnFact &ColumnFact(const QString &table, const QString &column);
    // The same for names the program holds as literals (the record layouts), found by the
    // literals' addresses: a check per record needs no text built to find them.
    TColumnFact LiteralColumnFact(const char *table, const char *column);

    TImportProgress *Progress() const { return FProgress; }
    void SetProgress(TImportProgress *progress) { FProgress = progress; }

    const QString &ErrorMessage() const { return FErrorMessage; }
    const QString &ErrorData() const { return FErrorData; }
    // Splits an import failure's text into ErrorMessage and ErrorData.
    void SetError(const QString &text);
    void ClearError();

    // True when the run was carried out and its outcome recorded; false when it broke off,
    // with the reason in ErrorMessage. A rerun clears the results of the earlier run first.
    // pendingOnly (a file picked from a list): run only while the file is still new or
    // rejected, read under the run lock; else refused with FileChangedText, StatusChanged set.
    bool ProcessFile(int logFileID, bool rerun, bool pendingOnly = false);
    bool StatusChanged() const { return FStatusChanged; }
    static inline const QString FileChangedText =
        QStringLiteral("The status of log file %1 was changed on another workstation. Reload the list.");

    // Every line of the file, whatever its status, in line order, on the read query.
    void OpenLogDetail(int logFileID);
    // Inside whatever transaction is open on the write query.
    void SetLineCorrect(int logDetailID);
    // In a transaction of its own.
    void SetLineError(int logDetailID, const QString &errorData, const QString &errorMessage);
    // Raises "Method <name> not found in object TImport".
    const TImportMethod &GetMethodByName(const QString &name);

    // The frame of a line method: work runs in a transaction of its own on the write query;
    // a failure rolls it back and becomes ErrorMessage and ErrorData.
    bool RunLineMethod(const std::function<void()> &work);
    // The frame of a file method: all lines read, one transaction for the file; body imports
    // them and marks them correct. A failure rolls everything back, is split into
    // ErrorMessage and ErrorData and is booked on the current line.
    bool RunFileMethod(int logFileID, const std::function<void(TImportFileRun &run)> &body);
    // The common case: each line imported in turn and marked correct after it.
    bool RunFileLines(int logFileID, const std::function<void(const TLogLine &line)> &perLine,
                      const std::function<void()> &before = {});

private:
    void ResetResults(int logFileID);
    void RunLines(int logFileID, const QString &methodName, bool &success);
    void WriteLineOutcome(int logDetailID, bool correct);
    void WriteFileOutcome(int logFileID, bool success, bool acceptOnError);

    TCore &FCore;
    std::unique_ptr<TPgQuery> FRead;
    std::unique_ptr<TPgQuery> FWrite;
    std::unique_ptr<TPgQuery> FThird;
    std::unique_ptr<TPgQuery> FFactQuery;
    TColumnFacts FFacts;
    struct TLiteralFact
    {
        const char *Table = nullptr;
        const char *Column = nullptr;
        TColumnFact Fact;
    };
    std::vector<TLiteralFact> FLiteralFacts;
    // The record check of the file method ProcessFile runs; null outside it.
    const TImportRecordCheck *FFileCheck = nullptr;
    TImportProgress *FProgress = nullptr;
    QString FErrorMessage;
    QString FErrorData;
    bool FStatusChanged = false;
};
