/*
 * Runs a logged file through an import method and records the outcome on the file and its lines.
 * ProcessFile reads the file type, takes a lock on the file and then either passes pending lines
 * one by one, each with its own outcome, or hands the whole file to one method. Methods use
 * RunLineMethod or RunFileMethod as their transaction frame and report failures through the shared
 * FErrorMessage and FErrorData. Writes go through FWrite, so an update made inside an open frame
 * stands or falls with it.
 */
#include "imports/engine/uImport.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImportError.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

namespace {

const QString NotFoundText = QStringLiteral("Method %1 not found in object TImport");

// Two imports writing the same new orders in opposite order wait on each other; the
// server ends one of them, whose work is rolled back whole. Run again, it finds what the
// other wrote.
const QString DeadlockText =
    QStringLiteral("Nothing of the file was imported: it met another import of the same orders; rerun the file.");

// The failure as the log keeps it: a deadlock with another import, or a value the record
// checks did not foresee, in the system's words; else its text.
QString FailureText(const std::exception &e)
{
    if (const auto *pg = dynamic_cast<const EPgError *>(&e)) {
        // PostgreSQL reports a detected deadlock under this SQLSTATE, 40P01.
        if (pg->sqlState() == QLatin1String("40P01"))
            return DeadlockText;
        if (pg->sqlState() == QLatin1String("22001"))
            return QStringLiteral("Record holds a value longer than its column.");
        if (pg->sqlState() == QLatin1String("22003"))
            return QStringLiteral("Record holds a number beyond the range of its column.");
    }
    return ExceptionText(e);
}

// Trimmed, cut to the column, blank as NULL.
QVariant LogText(const QString &text, int width)
{
    // Trimming comes before cutting so that leading blanks use up no width: two blanks and "abc"
    // at width 3 give "abc", where cutting first would leave only "a".
    return TextOrNull(TruncateTo(text.trimmed(), width));
}

// Held for the whole run, across its transactions, so that two workstations never run
// one file at once (both would import its pending lines).
class TFileRunLock
{
public:
    // A refused lock throws from the constructor, so the destructor does not run and nothing is
    // released that was never gained.
    TFileRunLock(TPgQuery &query, int logFileID) : FQuery(query), FLogFileID(logFileID)
    {
        // The try form returns at once instead of waiting. The lock belongs to the session and not
        // to a transaction, so commits and rollbacks during the run leave it in place. The key is
        // the pair of the hashed table name and the file ID.
        if (SelectInt(FQuery,
                      QStringLiteral("select case when pg_try_advisory_lock(hashtext('LOGFILES'), :ID) then 1 else 0 "
                                     "end"),
                      {{QStringLiteral("ID"), logFileID}})
            != 1)
            throw EImportError(QStringLiteral("Log file %1 is being processed on another workstation.")
                                   .arg(logFileID));
    }
    ~TFileRunLock()
    {
        // An exception leaving a destructor would end the program, so none may pass.
        try {
            SelectInt(FQuery, QStringLiteral("select case when pg_advisory_unlock(hashtext('LOGFILES'), :ID) then 1 "
                                             "else 0 end"),
                      {{QStringLiteral("ID"), FLogFileID}});
        } catch (...) {
            // The lock ends with the session anyway.
        }
    }
    // A copy would release the same lock a second time.
    TFileRunLock(const TFileRunLock &) = delete;
    TFileRunLock &operator=(const TFileRunLock &) = delete;

private:
    TPgQuery &FQuery;
    int FLogFileID;
};

} // namespace

// --- TImportFileRun ----------------------------------------------------------------------

void TImportFileRun::LineCorrect(int index)
{
    // Takes a position in Lines(), which must be in range, whereas LinesCorrect takes LOGDETAILID
    // values.
    FImport.SetLineCorrect(FLines.at(index).LogDetailID);
}

void TImportFileRun::LinesCorrect(const QList<int> &logDetailIDs)
{
    // Spares the server a statement that could match no row.
    if (logDetailIDs.isEmpty())
        return;
    RunSQL(FImport.WriteQuery(),
           QStringLiteral("update LOGDETAIL set STATUSID = 1011, RESULTMESSAGE = null, RESULTDATA = null "
                          "where LOGDETAILID = any(:IDS::int[])"),
           {{QStringLiteral("IDS"), IdArrayText(logDetailIDs)}});
}

// --- TImport -----------------------------------------------------------------------------

TImport::TImport(TCore &core, TPgConnection &connection)
    : FCore(core), FRead(std::make_unique<TPgQuery>(&connection, nullptr)),
      FWrite(std::make_unique<TPgQuery>(&connection, nullptr)), FThird(std::make_unique<TPgQuery>(&connection, nullptr)),
      FFactQuery(std::make_unique<TPgQuery>(&connection, nullptr))
{
}

const TColumnFact &TImport::ColumnFact(const QString &table, const QString &column)
{
    // The look-up has a query of its own, so asking for a fact disturbs neither the open line
    // cursor nor a statement on the other queries.
    return FFacts.Of(*FFactQuery, table, column);
}

// Returned by value, because FLiteralFacts may move its entries when it grows and a reference
// would then dangle.
TColumnFact TImport::LiteralColumnFact(const char *table, const char *column)
{
    // This compares addresses and not text. The same name at another address only adds a second
    // entry with the same fact, but the pointers must stay valid as long as this object.
    for (const TLiteralFact &f : FLiteralFacts)
        if (f.Table == table && f.Column == column)
            return f.Fact;
    FLiteralFacts.push_back({table, column, ColumnFact(QString::fromLatin1(table), QString::fromLatin1(column))});
    return FLiteralFacts.back().Fact;
}

TImport::~TImport() = default;

void TImport::SetError(const QString &text)
{
    const TImportErrorParts parts = SplitImportError(text);
    FErrorMessage = parts.Message;
    FErrorData = parts.Data;
}

void TImport::ClearError()
{
    FErrorMessage.clear();
    FErrorData.clear();
}

// True does not mean that the records were accepted: a file with one bad line out of three returns
// true, gets status 1012 and leaves that line's failure in FErrorMessage.
bool TImport::ProcessFile(int logFileID, bool rerun, bool pendingOnly)
{
    // A file waits longer for other workstations' rows than a single action does.
    const TPgLockTimeout batch(*FWrite->Connection(), BatchLockTimeoutMs);
    ClearError();
    FStatusChanged = false;
    try {
        // The left join keeps a log file whose type has no header row. It then fails on its empty
        // process type, while an unknown ID gives no row at all.
        RunSQL(*FWrite,
               QStringLiteral("select f.METHODNAME, f.PROCESSTYPE, f.DELIMITER from LOGFILES l "
                              "left join FILETYPEHEADER f on f.FILETYPEID = l.FILETYPEID where l.LOGFILEID = :ID"),
               {{QStringLiteral("ID"), logFileID}});
        if (FWrite->Eof())
            throw EImportError(QStringLiteral("[001] Invalid LogFileID in ProcessFile function."));
        const QString methodName = FWrite->FieldByName("METHODNAME").AsString();
        const QString processType = FWrite->FieldByName("PROCESSTYPE").AsString();
        FWrite->Close();
        // Letter case counts: the desktop runs only these two.
        if (processType != QLatin1String("Line") && processType != QLatin1String("File"))
            throw EImportError(QStringLiteral("ProcessType ") + processType + QStringLiteral(" not supported."));

        // Lives to the end of the try block, so the status check, the import and the file's
        // outcome all happen under the lock. It is released before the handler below runs.
        TFileRunLock lock(*FWrite, logFileID);
        // The list the file was picked from may be stale: a file imported meanwhile would
        // book its records a second time.
        if (pendingOnly) {
            const int status = SelectInt(*FWrite, QStringLiteral("select STATUSID from LOGFILES where LOGFILEID = :ID"),
                                         {{QStringLiteral("ID"), logFileID}});
            if (status != 1010 && status != 1012) {
                // Lets the caller tell this refusal from other failures without comparing texts.
                FStatusChanged = true;
                throw EImportError(FileChangedText.arg(logFileID));
            }
        }
        // Comes after the status check, so a refused file keeps its earlier messages.
        if (rerun)
            ResetResults(logFileID);

        bool success = true;
        bool acceptOnError = false;
        if (processType == QLatin1String("Line")) {
            RunLines(logFileID, methodName, success);
        } else {
            // The kind is checked as well as the name: a file of type "File" that names a line
            // method is refused as not found.
            const TImportMethod &method = GetMethodByName(methodName);
            if (method.Kind != TImportKind::File)
                throw EImportError(NotFoundText.arg(methodName));
            // RunFileMethod picks the check up from this member. It is cleared on both ways out,
            // so that a later call of RunFileMethod outside this run does not apply it.
            FFileCheck = method.Check ? &method.Check : nullptr;
            try {
                success = method.File(*this, logFileID, acceptOnError);
            } catch (...) {
                FFileCheck = nullptr;
                throw;
            }
            FFileCheck = nullptr;
        }
        // An exception above skips this, so a run that broke off leaves the file's status as it
        // was.
        WriteFileOutcome(logFileID, success, acceptOnError);
        return true;
    } catch (const std::exception &e) {
        // The guards of the dispatcher's own transactions have rolled them back.
        FErrorMessage = ExceptionText(e);
        // The text is kept whole here instead of being split, so data left from an earlier failure
        // must not stand beside it.
        FErrorData.clear();
        return false;
    }
}

// Clears only texts and leaves STATUSID alone, so a rerun by line still passes over lines with
// status 1011. It commits by itself: the old texts stay cleared even if the run then breaks off.
void TImport::ResetResults(int logFileID)
{
    TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
    const TSqlParams id{{QStringLiteral("ID"), logFileID}};
    RunSQL(*FWrite,
           QStringLiteral("update LOGDETAIL set RESULTMESSAGE = null, RESULTDATA = null where LOGFILEID = :ID "
                          "and (RESULTMESSAGE is not null or RESULTDATA is not null)"),
           id);
    RunSQL(*FWrite, QStringLiteral("update LOGFILES set LASTERROR = null, LASTERRORDATA = null where LOGFILEID = :ID"),
           id);
    transaction.Commit();
}

void TImport::RunLines(int logFileID, const QString &methodName, bool &success)
{
    // Shared by the count and the select, so the number of steps matches the rows. With ten lines,
    // seven of them at 1011, both see three, and the seven are not imported again.
    const QString from = QStringLiteral(" from LOGDETAIL where LOGFILEID = :ID and STATUSID in (1010, 1012)");
    const TSqlParams id{{QStringLiteral("ID"), logFileID}};
    if (FProgress)
        FProgress->Start(SelectInt(*FRead, QStringLiteral("select count(*)") + from, id));
    // LOGDETAILID settles the order of lines that have the same LINENO.
    RunSQL(*FRead, QStringLiteral("select LOGDETAILID, INPUTLINE") + from + QStringLiteral(" order by LINENO, LOGDETAILID"),
           id);
    // Taken in whole first: a method may use any query of the dispatcher.
    QList<TLogLine> lines;
    lines.reserve(FRead->RecordCount());
    // LineNo is left at 0, as this select does not fetch it and a line method is given only the
    // text.
    for (; !FRead->Eof(); FRead->Next())
        lines.append({FRead->Fields(0).AsInteger(), 0, FRead->Fields(1).AsString()});
    FRead->Close();

    // A file with no pending line keeps this value and is marked 1011.
    success = true;
    QString lastMessage;
    QString lastData;
    const TImportMethod *method = nullptr;
    for (const TLogLine &line : lines) {
        // Looked up only when there is a line to pass, as a file with none never needs it.
        if (!method) {
            // This stands outside the inner try: a missing method ends the run for the whole file
            // and marks no line as failed.
            method = &GetMethodByName(methodName);
            if (method->Kind != TImportKind::Line)
                throw EImportError(NotFoundText.arg(methodName));
        }
        ClearError();
        bool correct = false;
        // An EImportError rejects this line and the loop goes on. Other exceptions leave the loop
        // and make ProcessFile return false.
        try {
            if (method->Check)
                method->Check(*this, line.InputLine);
            correct = method->Line(*this, logFileID, line.InputLine);
        } catch (const EImportError &e) {
            SetError(e.message());
        }
        // Committed line by line, so lines already marked correct stay so if a later one breaks
        // the run off, and the next run skips them.
        WriteLineOutcome(line.LogDetailID, correct);
        if (!correct) {
            success = false;
            // Set aside because ClearError wipes the members before the next line. With results
            // good, bad, bad, good, the third line's text reaches the file.
            lastMessage = FErrorMessage;
            lastData = FErrorData;
        }
        if (FProgress)
            FProgress->Step();
    }
    // The file keeps the failure of the last failing line.
    FErrorMessage = lastMessage;
    FErrorData = lastData;
}

void TImport::WriteLineOutcome(int logDetailID, bool correct)
{
    TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
    // SetLineCorrect writes through FWrite and so joins the transaction opened above.
    if (correct)
        SetLineCorrect(logDetailID);
    else
        RunSQL(*FWrite,
               QStringLiteral("update LOGDETAIL set STATUSID = 1012, RESULTMESSAGE = :MSG, RESULTDATA = :DATA "
                              "where LOGDETAILID = :ID"),
               {{QStringLiteral("MSG"), LogText(FErrorMessage, ImportMessageWidth)},
                {QStringLiteral("DATA"), LogText(FErrorData, ImportDataWidth)},
                {QStringLiteral("ID"), logDetailID}});
    transaction.Commit();
}

void TImport::WriteFileOutcome(int logFileID, bool success, bool acceptOnError)
{
    TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
    if (success) {
        RunSQL(*FWrite,
               QStringLiteral("update LOGFILES set STATUSID = 1011, LASTERROR = null, LASTERRORDATA = null "
                              "where LOGFILEID = :ID"),
               {{QStringLiteral("ID"), logFileID}});
    } else {
        // The message goes in as it is (an empty one stays empty), only cut to the column.
        QString message = TruncateTo(FErrorMessage, ImportMessageWidth);
        // Qt tells a null string from an empty one; the swap makes an absent message go in as
        // empty text instead of NULL.
        if (message.isNull())
            message = QStringLiteral("");
        TSqlParams params{{QStringLiteral("MSG"), message},
                          {QStringLiteral("DATA"), LogText(FErrorData, ImportDataWidth)},
                          {QStringLiteral("ID"), logFileID}};
        // Matters only when the method reported failure: the file then gets 1013 with the user and
        // time of acceptance. RunLines has no access to this flag, so a file run by line ends at
        // 1011 or 1012.
        if (acceptOnError) {
            params.append({QStringLiteral("UID"), FCore.User().FUID});
            RunSQL(*FWrite,
                   QStringLiteral("update LOGFILES set STATUSID = 1013, LASTERROR = :MSG, LASTERRORDATA = :DATA, "
                                  "ACCEPTDATE = localtimestamp, ACCEPTUID = :UID where LOGFILEID = :ID"),
                   params);
        } else {
            RunSQL(*FWrite,
                   QStringLiteral("update LOGFILES set STATUSID = 1012, LASTERROR = :MSG, LASTERRORDATA = :DATA "
                                  "where LOGFILEID = :ID"),
                   params);
        }
    }
    transaction.Commit();
}

// Leaves FRead open on the first row; the caller reads it to the end and closes it. The count has
// no status filter either, so progress covers lines imported earlier.
void TImport::OpenLogDetail(int logFileID)
{
    const QString from = QStringLiteral(" from LOGDETAIL where LOGFILEID = :ID");
    const TSqlParams id{{QStringLiteral("ID"), logFileID}};
    if (FProgress)
        FProgress->Start(SelectInt(*FRead, QStringLiteral("select count(*)") + from, id));
    RunSQL(*FRead,
           QStringLiteral("select LOGDETAILID, LINENO, INPUTLINE, RESULTMESSAGE") + from
               + QStringLiteral(" order by LINENO, LOGDETAILID"),
           id);
}

void TImport::SetLineCorrect(int logDetailID)
{
    RunSQL(*FWrite,
           QStringLiteral("update LOGDETAIL set STATUSID = 1011, RESULTMESSAGE = null, RESULTDATA = null "
                          "where LOGDETAILID = :ID"),
           {{QStringLiteral("ID"), logDetailID}});
}

void TImport::SetLineError(int logDetailID, const QString &errorData, const QString &errorMessage)
{
    TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
    // The message is not trimmed, unlike the data: only a truly empty one becomes NULL, and one
    // made of blanks is stored.
    RunSQL(*FWrite,
           QStringLiteral("update LOGDETAIL set STATUSID = 1012, RESULTMESSAGE = :MSG, RESULTDATA = :DATA "
                          "where LOGDETAILID = :ID"),
           {{QStringLiteral("MSG"), errorMessage.isEmpty() ? QVariant() : QVariant(TruncateTo(errorMessage, ImportMessageWidth))},
            {QStringLiteral("DATA"), LogText(errorData, ImportDataWidth)},
            {QStringLiteral("ID"), logDetailID}});
    transaction.Commit();
}

const TImportMethod &TImport::GetMethodByName(const QString &name)
{
    const TImportMethod *method = FindImportMethod(name);
    if (!method)
        throw EImportError(NotFoundText.arg(name));
    return *method;
}

bool TImport::RunLineMethod(const std::function<void()> &work)
{
    ClearError();
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
        work();
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        // The guard inside the try block is already destroyed here. This call is for a transaction
        // still open on the write query, before the caller uses that query again to record the
        // outcome.
        RollbackQuietly(*FWrite);
        SetError(FailureText(e));
        return false;
    }
}

bool TImport::RunFileMethod(int logFileID, const std::function<void(TImportFileRun &run)> &body)
{
    ClearError();
    // Declared outside the try so that the line current at the moment of failure can still be read
    // after the handler.
    TImportFileRun run(*this);
    try {
        OpenLogDetail(logFileID);
        run.FLines.reserve(FRead->RecordCount());
        for (; !FRead->Eof(); FRead->Next())
            run.FLines.append({FRead->Fields(0).AsInteger(), FRead->Fields(1).AsInteger(), FRead->Fields(2).AsString()});
        // Closed before the body starts, which leaves the read query free for its look-ups.
        FRead->Close();
        TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
        // Every record is checked before the body writes anything.
        if (FFileCheck) {
            for (int i = 0; i < run.FLines.size(); ++i) {
                // Makes a failing check count against its own record: if the third one fails,
                // FCurrent is 2 and the row of FLines.at(2) gets the error.
                run.FCurrent = i;
                (*FFileCheck)(*this, run.FLines.at(i).InputLine);
            }
            // From here a failure is booked on no line until the body calls SetCurrent.
            run.FCurrent = -1;
        }
        body(run);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        RollbackQuietly(*FWrite);
        SetError(FailureText(e));
    }
    // After the rollback, so that the failing line keeps its error.
    if (run.FCurrent >= 0 && run.FCurrent < run.FLines.size()) {
        try {
            SetLineError(run.FLines.at(run.FCurrent).LogDetailID, FErrorData, FErrorMessage);
        } catch (const std::exception &e) {
            RollbackQuietly(*FWrite);
            // When even the booking fails, its text replaces the first failure and is what the
            // file will show.
            SetError(ExceptionText(e));
        }
    }
    return false;
}

bool TImport::RunFileLines(int logFileID, const std::function<void(const TLogLine &line)> &perLine,
                           const std::function<void()> &before)
{
    return RunFileMethod(logFileID, [&](TImportFileRun &run) {
        // Runs inside the file's transaction, after the record checks. No line is current yet, so
        // a failure here is recorded on the file alone.
        if (before)
            before();
        for (int i = 0; i < run.Lines().size(); ++i) {
            run.SetCurrent(i);
            perLine(run.Lines().at(i));
            // The mark shares the file's transaction: if the fifth of eight lines fails, the marks
            // and records of the first four are rolled back with it.
            run.LineCorrect(i);
            // OpenLogDetail announced one step for every line; a body passed straight to
            // RunFileMethod has to take these steps itself.
            if (FProgress)
                FProgress->Step();
        }
        // The commit follows after this, and its failure must not be blamed on the last line.
        run.SetCurrent(-1);
    });
}
