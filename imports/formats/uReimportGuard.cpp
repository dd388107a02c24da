#include "imports/formats/uReimportGuard.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

namespace reimport {

int EqualImportedFile(TPgQuery &query, int logFileID)
{
    const TSqlParams id{{QStringLiteral("ID"), logFileID}};
    // Files of one content are judged one at a time: the second waits until the first has
    // committed its records together with its lines' 1011.
    RunSQL(query,
           QStringLiteral("select pg_advisory_xact_lock(hashtext('LOGFILECONTENT'), hashtext(f.FILETYPEID::text || '/' "
                          "|| coalesce((select d.INPUTLINE from LOGDETAIL d where d.LOGFILEID = f.LOGFILEID order by "
                          "d.LINENO limit 1), ''))) from LOGFILES f where f.LOGFILEID = :ID"),
           id);
    query.Close();
    // Imported whole: every line 1011, set in the transaction that booked its records. The
    // first line (the header) and the number of lines sort out nearly every other file of
    // the type; only a file left after that is compared line by line.
    RunSQL(query,
           // Each test a probe of one file's lines through the (LOGFILEID, LINENO) index, so
           // that no join reads every line of the log.
           QStringLiteral("select f.LOGFILEID, (select count(*) from LOGDETAIL where LOGFILEID = :ID) from LOGFILES me "
                          "cross join lateral (select d.LINENO, d.INPUTLINE from LOGDETAIL d where d.LOGFILEID = :ID "
                          "order by d.LINENO limit 1) first join LOGFILES f on f.FILETYPEID = me.FILETYPEID cross join "
                          "lateral (select 1 from LOGDETAIL d where d.LOGFILEID = f.LOGFILEID and d.LINENO = first.LINENO "
                          "and d.INPUTLINE = first.INPUTLINE limit 1) same where me.LOGFILEID = :ID and (select 1 from "
                          "LOGDETAIL d where d.LOGFILEID = f.LOGFILEID and d.STATUSID <> 1011 order by d.LINENO limit 1) is null "
                          "order by f.LOGFILEID <> :ID, f.LOGFILEID"),
           id);
    QList<int> candidates;
    qint64 lines = 0;
    for (; !query.Eof(); query.Next()) {
        candidates << query.Fields(0).AsInteger();
        lines = query.Fields(1).AsInteger();
    }
    query.Close();
    for (const int candidate : std::as_const(candidates)) {
        if (candidate == logFileID)
            return candidate;
        const TSqlParams both{{QStringLiteral("ID"), logFileID}, {QStringLiteral("OTHER"), candidate}};
        if (SelectInt(query, QStringLiteral("select count(*) from LOGDETAIL where LOGFILEID = :OTHER"),
                      {{QStringLiteral("OTHER"), candidate}})
            != lines)
            continue;
        if (SelectInt(query,
                      QStringLiteral("select count(*) from LOGDETAIL a join LOGDETAIL b on b.LOGFILEID = :OTHER and "
                                     "b.LINENO = a.LINENO and b.INPUTLINE = a.INPUTLINE where a.LOGFILEID = :ID"),
                      both)
            == lines)
            return candidate;
    }
    return 0;
}

QHash<int, int> BookedOrderInputs(TPgQuery &query, const QList<TOrderInput> &inputs)
{
    QHash<int, int> booked;
    if (inputs.isEmpty())
        return booked;
    QList<int> details, orders, lineNos;
    QStringList texts;
    for (const TOrderInput &i : inputs) {
        details << i.LogDetailID;
        orders << i.OrderID;
        lineNos << i.LineNo;
        texts << i.InputLine;
    }
    RunSQL(query,
           QStringLiteral(
               "select u.n, b.LINENO, coalesce((select d.STATUSID = 1011 and d.RESULTMESSAGE is null from LOGDETAIL d "
               "where d.LOGDETAILID = u.detail), false) from unnest(:DETAILS::int[], :ORDERS::int[], :NOS::int[], "
               ":LINES::text[]) with ordinality as u(detail, ord, no, line, n) cross join lateral (select l.LINENO from "
               "ORDERLINE l where l.ORDERID = u.ord and ((l.LINENO = u.no and l.INPUTLINE = u.line) or exists (select 1 "
               "from ORDERLINEDETAIL h where h.ORDERLINEID = l.ORDERLINEID and h.LINENO = u.no and h.INPUTLINE = u.line)) "
               "order by l.ORDERLINEID limit 1) b"),
           {{QStringLiteral("DETAILS"), IdArrayText(details)},
            {QStringLiteral("ORDERS"), IdArrayText(orders)},
            {QStringLiteral("NOS"), IdArrayText(lineNos)},
            {QStringLiteral("LINES"), TextArrayText(texts)}});
    for (; !query.Eof(); query.Next())
        booked.insert(query.Fields(0).AsInteger() - 1,
                      query.Fields(2).AsBoolean() ? -1 : query.Fields(1).AsInteger());
    query.Close();
    return booked;
}

void MarkAlreadyImported(TPgQuery &query, const QList<int> &logDetailIDs, const QStringList &data)
{
    if (logDetailIDs.isEmpty())
        return;
    RunSQL(query,
           QStringLiteral("update LOGDETAIL d set STATUSID = 1011, RESULTMESSAGE = 'Already imported', RESULTDATA = u.data "
                          "from unnest(:IDS::int[], :DATA::text[]) as u(id, data) where d.LOGDETAILID = u.id"),
           {{QStringLiteral("IDS"), IdArrayText(logDetailIDs)}, {QStringLiteral("DATA"), TextArrayText(data)}});
}

} // namespace reimport
