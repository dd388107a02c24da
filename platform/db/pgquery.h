#pragma once
#include "platform/db/pgconnection.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QEventLoop;
class TDataSetFilter;
class TDataSource;
class TPgQuery;

// Field kinds, numbered as the dataset field types that screens pass around as codes
// (1 text, 3 integer, 11 date-time).
enum TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftBoolean = 5,
    ftFloat = 6,
    ftBCD = 8, // numeric
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBlob = 15,
    ftLargeint = 25,
};

bool IsIntegerFieldType(TFieldType t);
bool IsFloatFieldType(TFieldType t);
bool IsDateTimeFieldType(TFieldType t);

// A named parameter (:NAME) of a query. Values travel as text, bound, never spliced
// into the statement, and untyped, so the server reads them as it would a quoted
// literal in their place. Where the statement gives a parameter no type of its own
// (":X is null", "coalesce(:X, :Y)"), cast it (":X::int"). A parameter that was never
// set is sent as NULL.
class TPgParam
{
public:
    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    bool IsNull() const { return m_null; }
    // The value as it is sent (empty when NULL).
    QString AsString() const { return m_null ? QString() : QString::fromUtf8(m_text); }

    void Clear();
    void SetAsString(const QString &v);
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    // An invalid date-time is NULL.
    void SetAsDateTime(const QDateTime &v);
    void SetAsBoolean(bool v);
    // Null or invalid variants are NULL.
    void SetValue(const QVariant &v);

private:
    friend class TPgQuery;
    QString m_name;
    QByteArray m_text;
    TFieldType m_type = ftUnknown;
    bool m_null = true;
};

// A column of the open result; its values are those of the current record. Valid
// until the query is closed or re-run. NULL reads as "", 0, false or an invalid date-time.
class TField
{
public:
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Index() const { return m_col; }
    // The table and column (attribute number) the server took the column from; 0 for
    // both when it is not a plain column of a table (an expression, a literal).
    quint32 TableOid() const;
    int TableColumn() const;

    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    // Also for numeric columns (AsString gives their exact digits).
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QVariant AsVariant() const;

private:
    friend class TPgQuery;
    const char *Raw(int &len) const; // nullptr when NULL or no current record

    const TPgQuery *m_ds = nullptr;
    int m_col = 0;
    TFieldType m_type = ftUnknown;
    quint32 m_oid = 0;
    quint32 m_hash = 0;
    QString m_name;
    QByteArray m_key; // upper-case ASCII name for the look-up; empty when not ASCII
};

// A position in the open result, valid until the query is closed or re-run.
struct TBookmark
{
    quint64 generation = 0;
    int row = -1;
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

using TDataSetNotifyEvent = std::function<void(TPgQuery &dataSet)>;

// A statement on a connection and, when it returned rows, the dataset over its result.
class TPgQuery : public QObject
{
    Q_OBJECT
public:
    explicit TPgQuery(QObject *owner = nullptr);
    TPgQuery(TPgConnection *connection, QObject *owner);
    ~TPgQuery() override;

    TPgConnection *Connection() const { return m_connection; }
    void SetConnection(TPgConnection *connection);

    // Setting a new text rebuilds the parameter list; parameters whose names stay keep
    // their values. Names are found outside string literals, quoted names, comments,
    // dollar-quoted bodies and :: casts, and compared ignoring case.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);

    int ParamCount() const { return int(m_params.size()); }
    TPgParam &Params(int index);
    TPgParam *FindParam(QAnyStringView name);
    // Raises "Parameter 'NAME' not found" for an unknown name.
    TPgParam &ParamByName(QAnyStringView name);

    void Prepare();
    void UnPrepare();
    bool Prepared() const { return m_prepared; }

    // While on, Execute runs a text it has sent before from the plan the server keeps for
    // it on this session, instead of parsing and planning it again: for statements run
    // many times with other values. A changed table re-plans by itself; only a statement
    // whose result columns come from "*" fails after its table gained or lost columns.
    bool ServerPrepared() const { return m_serverPrepared; }
    void SetServerPrepared(bool on) { m_serverPrepared = on; }

    // Runs the statement. One that returns rows leaves the query open on its first
    // record (after-open and after-scroll fire); any other leaves it closed with
    // RowsAffected set. A failure leaves it closed.
    void Execute();
    // Execute unless already open.
    void Open();
    void Close();
    bool Active() const { return m_res != nullptr; }
    int RowsAffected() const { return m_rowsAffected; }

    // Sends the statement and returns at once; the result is taken in while the event
    // loop runs, or as soon as anything else needs the connection. done runs later from
    // the event loop with the failure (null on success), unless WaitForExecution took it.
    // Closing or destroying the query meanwhile waits for the statement to end.
    void ExecuteInBackground(std::function<void(std::exception_ptr)> done = {});
    bool Executing() const { return m_executing; }
    // Processes window events until the background execution ends; raises its failure.
    void WaitForExecution();

    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int index);
    TField *FindField(QAnyStringView name);
    // Raises "Field 'NAME' not found" for an unknown name.
    TField &FieldByName(QAnyStringView name)
    {
        const int col = PredictedColumn(name);
        return col >= 0 ? m_fields[size_t(col)] : FieldByNameLookUp(name);
    }

    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based; 0 when there is no record.
    int RecNo() const { return m_pos + 1; }
    void SetRecNo(int recNo);
    int RecordCount() const { return m_count; }

    // The in-memory filter (syntax in datasetfilter.h). While Filtered is on and the text
    // is not blank, navigation, RecNo, RecordCount, Locate and bookmarks see only the rows
    // that match, and so do attached data sources; the rows stay as they were fetched and
    // nothing is queried again. Switching it, or changing the text while it is on, moves
    // to the first matching row as a new view (earlier bookmarks lapse) and tells the data
    // sources. A text that cannot be read, or names a field the result lacks, raises and
    // leaves the filter off; a later result that lacks a field switches it off too.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    TBookmark GetBookmark() const { return {m_generation, m_pos}; }
    bool BookmarkValid(const TBookmark &b) const;
    void GotoBookmark(const TBookmark &b);

    // Moves to the first record whose fields (names separated by ";") equal the values.
    bool Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options = 0);
    bool Locate(const QString &keyField, const QVariant &keyValue, TLocateOptions options = 0);

    // Handlers; assign an empty function to detach one.
    TDataSetNotifyEvent BeforeScroll;
    TDataSetNotifyEvent AfterScroll;
    TDataSetNotifyEvent AfterOpen;

    // While disabled, attached data sources hear nothing; enabling again tells them
    // the whole dataset may have changed. Calls nest.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

private:
    friend class TField;
    friend class TDataSource;
    friend class TPgConnection;

    void CheckActive() const;
    void BuildStatement(std::vector<const char *> &values, std::vector<int> &lengths);
    void TakeResult(PgResultPtr r);
    void BuildFields();
    void BackgroundDone(PgResultPtr r, std::exception_ptr error);
    void FinishQuietly();
    void MoveTo(int pos, bool bof, bool eof);
    // The result row of a position in the view.
    int RowAt(int pos) const { return m_filtering && pos >= 0 ? m_visible[size_t(pos)] : pos; }
    void UpdateFilter();
    void FilterRows(TDataSetFilter &filter, std::vector<int> &rows);
    void ShowView(bool filtering, std::vector<int> rows);
    void NotifyDataChanged();
    void NotifyRecordChanged();
    void DropResult();
    int FieldIndex(QAnyStringView name) const;
    TField &FieldByNameLookUp(QAnyStringView name);
    // Screens read the same fields in the same order on every record: the name after the
    // one asked last is checked first, by address and bytes, without a call. Its column,
    // the prediction moved on; -1 when another name was asked.
    int PredictedColumn(QAnyStringView name) const
    {
        if (m_chain.count == 0)
            return -1;
        const TNameChain::Entry &e = m_chain.entries[m_chain.next];
        if (e.data != name.data() || e.bytes != name.size_bytes() || e.encoding != NameEncoding(name))
            return -1;
        quint64 head, tail;
        NameWords(static_cast<const char *>(e.data), e.bytes, head, tail);
        if (head != e.head || tail != e.tail)
            return -1;
        m_chain.next = m_chain.next + 1 == m_chain.count ? 0 : m_chain.next + 1;
        return e.col;
    }
    // Remembers where a name was found, so the name asked after it is predicted next.
    void LearnName(QAnyStringView name, int col) const;
    static int NameEncoding(QAnyStringView v)
    {
        return v.visit([](auto s) {
            using View = decltype(s);
            return std::is_same_v<View, QStringView> ? 2 : std::is_same_v<View, QLatin1String> ? 1 : 0;
        });
    }
    // Every byte of a name of at most 16 bytes, in two words.
    static void NameWords(const char *p, qsizetype n, quint64 &head, quint64 &tail)
    {
        const auto load = [](const char *q, auto zero) {
            decltype(zero) v;
            std::memcpy(&v, q, sizeof v);
            return v;
        };
        if (n >= 8) {
            head = load(p, quint64());
            tail = load(p + n - 8, quint64());
        } else if (n >= 4) {
            head = load(p, quint32()) | quint64(load(p + n - 4, quint32())) << 32;
            tail = 0;
        } else {
            head = n == 0 ? 0 : uchar(p[0]) | uint(uchar(p[n / 2])) << 8 | uint(uchar(p[n - 1])) << 16;
            tail = 0;
        }
    }
    bool Matches(int row, const std::vector<int> &cols, const QVariantList &values,
                 TLocateOptions options);

    QPointer<TPgConnection> m_connection;
    QString m_sql;
    QByteArray m_statement; // UTF-8 text with $n in place of the names
    std::vector<TPgParam> m_params;
    bool m_prepared = false;
    bool m_serverPrepared = false;

    PgResultPtr m_res;
    std::vector<TField> m_fields;
    std::vector<int> m_fieldSlots; // open-addressing index into m_fields, -1 empty
    // The names asked for on this result, in the order asked.
    struct TNameChain
    {
        static constexpr int Capacity = 24;
        struct Entry
        {
            const void *data;
            qsizetype bytes;
            int encoding;
            int col;
            quint64 head, tail;
        };
        int count = 0;
        int next = 0;
        Entry entries[Capacity];
    };
    mutable TNameChain m_chain;
    int m_count = 0; // rows in view
    int m_total = 0; // rows of the result
    int m_pos = -1;  // position in view
    int m_row = -1;  // the result row at m_pos, read by the fields
    bool m_bof = true;
    bool m_eof = true;
    quint64 m_generation = 0;
    int m_rowsAffected = 0;

    bool m_executing = false;
    bool m_discardResult = false;
    std::function<void(std::exception_ptr)> m_done;
    std::exception_ptr m_asyncError;
    QEventLoop *m_waitLoop = nullptr;

    int m_controlsDisabled = 0;
    QList<TDataSource *> m_sources;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<TDataSetFilter> m_filter; // null while off or blank
    bool m_filtering = false;                 // the view is m_visible
    std::vector<int> m_visible;               // result rows that match, in order
};
