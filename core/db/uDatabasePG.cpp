/*
 * Helpers around TPgQuery that run statements, guard transactions, refresh a dataset without
 * losing its place, and turn values into parameters or SQL text. Most database work here goes
 * through RunSQL, which closes the query first, so a result being read on the same query is lost.
 * The error dialog and the three remembered record positions are shared by the whole process.
 */
#include "core/db/uDatabasePG.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

QString gSQL;

namespace {

// One remembered record number per slot, -1 for none. Datasets share the slots, so a second save
// to a slot replaces the first.
int gRecordPositions[3] = {-1, -1, -1};

void showErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), text);
}

TDatabaseErrorDialog &errorDialog()
{
    static TDatabaseErrorDialog dialog = showErrorBox;
    return dialog;
}

void showError(const QString &text)
{
    // An empty dialog function suppresses the message, which lets a caller without a screen run
    // silently.
    if (errorDialog())
        errorDialog()(text);
}

TPgConnection &connectionOf(TPgQuery &query)
{
    if (!query.Connection())
        throw Exception(QStringLiteral("The query has no database connection."));
    return *query.Connection();
}

// Puts a dataset's handler back and its controls on, however the work in between ends.
class ScrollHandlerOff
{
public:
    explicit ScrollHandlerOff(TPgQuery &ds) : m_ds(ds), m_saved(ds.AfterScroll)
    {
        // The handler was copied in the initialiser list, before this line clears it; the
        // destructor depends on that order.
        m_ds.AfterScroll = nullptr;
        m_ds.DisableControls();
    }
    ~ScrollHandlerOff()
    {
        m_ds.AfterScroll = m_saved;
        m_ds.EnableControls();
    }
    const TDataSetNotifyEvent &saved() const { return m_saved; }

private:
    TPgQuery &m_ds;
    TDataSetNotifyEvent m_saved;
};

// A plain decimal number: what may be written unquoted into a condition.
bool isNumberText(const QString &t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "+" do not.
    qsizetype mantissa = 0;
    while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9')
        ++i, ++mantissa;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9')
            ++i, ++mantissa;
    }
    if (mantissa == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9')
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

// Digits with an optional sign and nothing else: a whole number, which must fit 64 bits.
bool isIntegerForm(const QString &t)
{
    // Looks just for a point or an exponent, so the text must have passed isNumberText first.
    for (QChar c : t)
        if (c == u'.' || c == u'e' || c == u'E')
            return false;
    return true;
}

} // namespace

TDatabaseErrorDialog SetDatabaseErrorDialog(TDatabaseErrorDialog dialog)
{
    // The old dialog is handed back so that a caller can install its own for a while and then
    // restore it.
    TDatabaseErrorDialog previous = std::move(errorDialog());
    errorDialog() = std::move(dialog);
    return previous;
}

// --- transactions and statements -------------------------------------------------------

TQueryTransaction::TQueryTransaction(TPgConnection &connection, bool owns)
    : FConnection(&connection),
      FOwns(owns),
      FSerial(connection.TransactionSerial()),
      FStatements(connection.StatementCount()),
      FUncaught(std::uncaught_exceptions())
{
}

TQueryTransaction::TQueryTransaction(TQueryTransaction &&other) noexcept
    : FConnection(other.FConnection),
      FOwns(other.FOwns),
      FEnded(other.FEnded),
      FSerial(other.FSerial),
      FStatements(other.FStatements),
      FUncaught(other.FUncaught)
{
    // The moved-from guard counts as ended, so its destructor leaves the transaction to the new
    // one.
    other.FEnded = true;
}

// Only the transaction this guard began, while it is still open: never one that a
// later start on the same connection began after this one was ended elsewhere.
bool TQueryTransaction::StillOurs() const
{
    return FOwns && !FEnded && FConnection && FConnection->TransactionSerial() == FSerial
           && FConnection->InTransaction();
}

// Rolls back when a statement has run since the guard was made or an exception is passing through.
// The exception count is compared with the one at construction, not with zero, so a guard made
// during unwinding can still tell a new exception from the old one.
TQueryTransaction::~TQueryTransaction()
{
    if (!StillOurs())
        return;
    // Dropped at once, nothing run and nothing raised: the older form, whose caller
    // ends the transaction itself.
    if (std::uncaught_exceptions() <= FUncaught && FConnection->StatementCount() == FStatements)
        return;
    try {
        FConnection->Rollback();
    } catch (...) {
        // Already unwinding or the link is gone: the server drops the work anyway.
    }
}

// Does nothing for a guard that joined an outer transaction: the guard that began it decides the
// outcome.
void TQueryTransaction::Commit()
{
    if (!StillOurs())
        return;
    // A commit refused because the link was lost leaves the guard to end the lost
    // transaction when it goes.
    FConnection->Commit();
    FEnded = true;
}

void TQueryTransaction::Rollback()
{
    if (!StillOurs())
        return;
    // Marked before the call, so that a rollback that raises is not tried again by the destructor.
    FEnded = true;
    FConnection->Rollback();
}

TQueryTransaction StartQueryTransaction(TPgQuery &query, bool join)
{
    TPgConnection &c = connectionOf(query);
    // Checked before joining or starting, so no statement is added to work that the server has
    // already dropped.
    if (c.TransactionLost())
        throw EPgError(TPgConnection::TransactionLostMessage(), QStringLiteral("08006"));
    if (c.InTransaction()) {
        if (join)
            return TQueryTransaction(c, false);
        throw Exception(QStringLiteral("SYSERR146: Transaction already started"));
    }
    c.StartTransaction();
    return TQueryTransaction(c, true);
}

// For use while another error is being handled: a failing rollback must not replace the error that
// caused it.
void RollbackQuietly(TPgQuery &query)
{
    try {
        EndQueryTransaction(query, false);
    } catch (...) {
    }
}

void EndQueryTransaction(TPgQuery &query, bool commit)
{
    TPgConnection &c = connectionOf(query);
    if (!c.InTransaction())
        return;
    if (commit)
        c.Commit();
    else
        c.Rollback();
}

void RunSQL(TPgQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.Prepare();
    query.Execute();
}

void RunSQL(TPgQuery &query, const QString &sql, const TSqlParams &params)
{
    query.Close();
    query.SetSQL(sql);
    // Values left from an earlier statement of the same names never travel along.
    for (int i = 0; i < query.ParamCount(); ++i)
        query.Params(i).Clear();
    // A parameter that the SQL names but the list lacks stays cleared. The clearing follows SetSQL
    // because the parameters belong to the new statement.
    for (const auto &[name, value] : params)
        query.ParamByName(name).SetValue(value);
    query.Prepare();
    query.Execute();
}

int SelectInt(TPgQuery &query, const QString &sql, const TSqlParams &params, int whenNone)
{
    RunSQL(query, sql, params);
    // No row and a NULL value give the same answer, so choose a whenNone that cannot be a real
    // value if the difference matters.
    if (!query.Active() || query.Eof() || query.FieldCount() == 0 || query.Fields(0).IsNull())
        return whenNone;
    return query.Fields(0).AsInteger();
}

QList<int> SelectIntList(TPgQuery &query, const QString &sql, const TSqlParams &params)
{
    RunSQL(query, sql, params);
    QList<int> values;
    if (!query.Active() || query.FieldCount() == 0)
        return values;
    for (query.First(); !query.Eof(); query.Next())
        if (!query.Fields(0).IsNull())
            values << query.Fields(0).AsInteger();
    return values;
}

bool RunSQLInTransaction(TPgQuery &query, const QString &sql)
{
    // Stands outside the try, so an already open transaction raises to the caller and is not
    // rolled back here. The returned guard is dropped at once; no statement has run since it was
    // made, so it leaves the new transaction open for the calls below.
    StartQueryTransaction(query, false);
    try {
        RunSQL(query, sql);
        EndQueryTransaction(query, true);
        return true;
    } catch (const EAbort &) {
        // The silent abort: whoever chose it has told the user already.
        RollbackQuietly(query);
        return false;
    } catch (const Exception &e) {
        RollbackQuietly(query);
        showError(e.message());
        return false;
    } catch (...) {
        RollbackQuietly(query);
        throw;
    }
}

TPgQuery *CloneQuery(TPgQuery &query)
{
    // Takes over the connection and the parent; SQL text, parameter values and handlers are not
    // copied.
    return new TPgQuery(query.Connection(), query.parent());
}

void RunSQLInThread(TPgQuery &query, const QString &sql, bool wait)
{
    query.Close();
    query.SetSQL(sql);
    if (wait) {
        query.ExecuteInBackground();
        query.WaitForExecution();
        return;
    }
    // The caller has moved on by the time a statement fails, so the error is shown from the
    // callback instead of raised. EAbort stays silent.
    query.ExecuteInBackground([](std::exception_ptr error) {
        if (!error)
            return;
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            showError(e.message());
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
        }
    });
}

// --- record positions and refresh -------------------------------------------------------

void SaveRecordPosition(TPgQuery &dataSet, int slot)
{
    if (slot < 1 || slot > 3)
        return;
    // A closed or empty dataset stores -1 over any older position, so the later restore does not
    // move.
    gRecordPositions[slot - 1] = dataSet.Active() && !dataSet.IsEmpty() ? dataSet.RecNo() : -1;
}

void RestoreRecordPosition(TPgQuery &dataSet, int slot)
{
    const int position = gRecordPositions[slot == 1 ? 0 : slot == 2 ? 1 : 2];
    // Covers both nothing saved (-1) and the first record, where a freshly run query already
    // stands.
    if (position < 2)
        return;
    // Copied out of the inner block so that it fires once, after the guard has put the handler
    // back and switched the controls on.
    TDataSetNotifyEvent handler;
    {
        ScrollHandlerOff off(dataSet);
        handler = off.saved();
        // The walk goes forward and counts places, not keys: after rows are added or removed,
        // another record may stand at the position. With fewer rows than before it ends at Eof.
        while (dataSet.RecNo() != position && !dataSet.Eof())
            dataSet.Next();
    }
    if (handler)
        handler(dataSet);
}

namespace {

// Runs the statement with the query's open and scroll handlers held back, back on the
// record remembered in the slot, then fires them once.
void RefreshQueryWith(TPgQuery &query, int slot, const std::function<void()> &run)
{
    // Slot 0 asks for a plain run: no position is kept and the handlers fire as usual.
    if (slot == 0) {
        run();
        return;
    }
    SaveRecordPosition(query, slot);
    const TDataSetNotifyEvent afterOpen = query.AfterOpen;
    const TDataSetNotifyEvent afterScroll = query.AfterScroll;
    query.AfterOpen = nullptr;
    query.AfterScroll = nullptr;
    try {
        run();
        // AfterScroll is already empty here, so the restore finds no handler to fire and the
        // single call is left to the end of this function.
        RestoreRecordPosition(query, slot);
    } catch (...) {
        query.AfterOpen = afterOpen;
        query.AfterScroll = afterScroll;
        throw;
    }
    query.AfterOpen = afterOpen;
    query.AfterScroll = afterScroll;
    if (afterOpen)
        afterOpen(query);
    // Skipped at Eof, after an empty result or a walk past the last row, because the handler would
    // have no current record.
    if (afterScroll && !query.Eof())
        afterScroll(query);
}

} // namespace

void RefreshQuery(TPgQuery &query, const QString &sql, int slot)
{
    RefreshQueryWith(query, slot, [&] { RunSQL(query, sql); });
}

void RefreshQuery(TPgQuery &query, const QString &sql, const TSqlParams &params, int slot)
{
    RefreshQueryWith(query, slot, [&] { RunSQL(query, sql, params); });
}

int CountRecords(TPgQuery &dataSet)
{
    // Visits each row, so the cost grows with the result; without the guard the scroll handler
    // would run for every step.
    ScrollHandlerOff off(dataSet);
    const TBookmark here = dataSet.GetBookmark();
    int count = 0;
    dataSet.First();
    while (!dataSet.Eof()) {
        ++count;
        dataSet.Next();
    }
    if (dataSet.BookmarkValid(here))
        dataSet.GotoBookmark(here);
    return count;
}

int CountQueryRows(TPgQuery &query, const QString &sql)
{
    // Counting over the query as a whole: literals, sub-selects and ORDER BY stay intact.
    QString inner = sql.trimmed();
    // A semicolon inside the brackets below would be a syntax error; the loop also takes off
    // several, as in "select 1; ;".
    while (inner.endsWith(u';'))
        inner = inner.chopped(1).trimmed();
    // The line break before the closing bracket keeps a trailing -- comment in the statement from
    // swallowing it.
    RunSQL(query, QStringLiteral("select count(*) from (\n") + inner + QStringLiteral("\n) q"));
    return query.Fields(0).AsInteger();
}

// --- sequences ---------------------------------------------------------------------------

int GetNextSequenceValue(TPgQuery &query, const QString &sequenceName)
{
    RunSQL(query, QStringLiteral("SELECT nextval(") + TPgConnection::QuoteLiteral(sequenceName.toLower())
                      + QStringLiteral(") "));
    return query.Fields(0).AsInteger();
}

int GetSequenceLastValue(TPgQuery &query, const QString &sequenceName)
{
    // Reads without advancing. On a sequence that has not been used yet this is its start value,
    // which nextval has still to hand out.
    RunSQL(query, QStringLiteral("SELECT last_value FROM ") + sequenceName.toLower());
    return query.Fields(0).AsInteger();
}

int SetSequenceIncrement(TPgQuery &query, const QString &sequenceName, int increment)
{
    // The new step holds for every session that uses the sequence, not just this one: with last
    // value 100 and step 10, the next nextval gives 110.
    RunSQL(query, QStringLiteral("ALTER SEQUENCE ") + sequenceName.toLower() + QStringLiteral(" INCREMENT BY ")
                      + QString::number(increment));
    return GetSequenceLastValue(query, sequenceName);
}

// --- parameter setters -------------------------------------------------------------------

QString OrderByClause(const QString &sort, const QString &fallback)
{
    const QString order = sort.trimmed().isEmpty() ? fallback : sort;
    // The leading blank lets the clause be appended directly to a statement, and the empty result
    // adds nothing when neither order is given.
    return order.trimmed().isEmpty() ? QString() : QStringLiteral(" Order by ") + order;
}

QVariant TextOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Written straight into one string: the import batches pass arrays of thousands.
QString IdArrayText(const QList<int> &ids)
{
    QString out;
    // Two braces and a guess of eight characters per number; longer numbers just make the string
    // grow. An empty list gives {}.
    out.reserve(2 + ids.size() * 8);
    out += u'{';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += u',';
        out += QString::number(ids[i]);
    }
    out += u'}';
    return out;
}

QString IdArrayText(const QStringList &ids)
{
    QList<int> numbers;
    for (const QString &id : ids) {
        bool ok = false;
        const int n = id.trimmed().toInt(&ok);
        // Entries that are not whole numbers within int range are dropped without an error: " 7",
        // "x" and "" give {7}.
        if (ok)
            numbers.append(n);
    }
    return IdArrayText(numbers);
}

QString TextArrayText(const QStringList &values)
{
    // Two braces, then two quotes and a comma per value; escapes may still make it grow.
    qsizetype size = 2;
    for (const QString &v : values)
        size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += u'{';
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString &v = values[i];
        if (i > 0)
            out += u',';
        // Every element is quoted, so commas, braces, empty text and the word NULL stay plain
        // text: a"b and NULL become {"a\"b","NULL"}.
        out += u'"';
        if (!v.contains(u'\\') && !v.contains(u'"')) {
            out += v;
        } else {
            for (const QChar c : v) {
                if (c == u'\\' || c == u'"')
                    out += u'\\';
                out += c;
            }
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

void SetParamString(TPgQuery &query, QAnyStringView name, const QString &value)
{
    TPgParam &p = query.ParamByName(name);
    // The trimmed text is what gets stored, and text of blanks alone becomes null.
    const QString v = value.trimmed();
    if (v.isEmpty())
        p.Clear();
    else
        p.SetAsString(v);
}

void SetParamIntText(TPgQuery &query, QAnyStringView name, const QString &value)
{
    TPgParam &p = query.ParamByName(name);
    if (value.trimmed().isEmpty()) {
        p.Clear();
        return;
    }
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    p.SetAsInteger(v);
}

void SetParamInt(TPgQuery &query, QAnyStringView name, qint64 value)
{
    // Zero stands for no value and becomes null, so use another setter where 0 itself must be
    // stored.
    TPgParam &p = query.ParamByName(name);
    if (value == 0)
        p.Clear();
    else
        p.SetAsInteger(value);
}

void SetParamFloatText(TPgQuery &query, QAnyStringView name, const QString &value)
{
    TPgParam &p = query.ParamByName(name);
    if (value.trimmed().isEmpty()) {
        p.Clear();
        return;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    p.SetAsFloat(v);
}

void SetParamFloat(TPgQuery &query, QAnyStringView name, double value)
{
    TPgParam &p = query.ParamByName(name);
    if (value == 0)
        p.Clear();
    else
        p.SetAsFloat(value);
}

void SetParamBool(TPgQuery &query, QAnyStringView name, bool value, bool nullWhenFalse)
{
    TPgParam &p = query.ParamByName(name);
    if (value)
        p.SetAsInteger(1);
    else if (nullWhenFalse)
        p.Clear();
    else
        p.SetAsInteger(0);
}

void SetParamDate(TPgQuery &query, QAnyStringView name, const QDateTime &value)
{
    TPgParam &p = query.ParamByName(name);
    if (!value.isValid())
        p.Clear();
    else
        p.SetAsDateTime(value);
}

// --- condition builders ------------------------------------------------------------------

QString LikeOrEqualsCondition(const QString &filter)
{
    QString f = filter.trimmed();
    // An empty filter gives an empty text and so no condition, unlike ValueCondition and
    // EqualsOrIsNull, which then ask for null.
    if (f.isEmpty())
        return {};
    if (f.contains(u'*')) {
        // The star is the user's wildcard: AB* becomes like 'AB%'.
        f.replace(u'*', u'%');
        return QStringLiteral("like ") + TPgConnection::QuoteLiteral(f);
    }
    if (f.contains(u'%'))
        return QStringLiteral("like ") + TPgConnection::QuoteLiteral(f);
    return QStringLiteral("= ") + TPgConnection::QuoteLiteral(f);
}

QString ValueCondition(const QString &value, TFieldType kind)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QStringLiteral("is null");
    if (IsIntegerFieldType(kind) || IsFloatFieldType(kind)) {
        // The number goes into the SQL unquoted, so anything else must be refused here. "12 3"
        // fails the form check and 99999999999999999999 the 64-bit check, while 1e20 passes
        // because it is not in whole-number form.
        if (!isNumberText(v) || (isIntegerForm(v) && !IsIntegerValue(v)))
            throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
        return QStringLiteral("= ") + v;
    }
    return QStringLiteral("= ") + TPgConnection::QuoteLiteral(v);
}

QString EqualsOrIsNull(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QStringLiteral("is null");
    return QStringLiteral("= ") + TPgConnection::QuoteLiteral(v);
}

QString QuotedOrNull(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("null");
    // Quotes the value as given, so outer blanks are kept; the condition builders above trim them.
    return TPgConnection::QuoteLiteral(value);
}

bool IsIntegerValue(const QString &text)
{
    bool ok = false;
    // Just the success flag is wanted; a whole number outside 64 bits fails as letters do.
    text.trimmed().toLongLong(&ok);
    return ok;
}
