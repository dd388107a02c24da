#include "imports/formats/uReimportGuard.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

void TReimportGuard::Open(TPgQuery &query, int logFileID, const QString &lockKind)
{
    FLogFileID = logFileID;
    RunSQL(query, QStringLiteral("select FILETYPEID, coalesce(FILENAME, '') from LOGFILES where LOGFILEID = :ID"),
           {{QStringLiteral("ID"), logFileID}});
    FFileTypeID = query.Fields(0).AsInteger();
    FFileName = query.Fields(1).AsString();
    query.Close();
    if (FFileName.isEmpty()) {
        // A file without a name has no identity to be recognised by.
        FBookedBefore = false;
        return;
    }
    // Files of one identity are imported one at a time, so that two workstations cannot
    // both book the same lines.
    RunSQL(query, QStringLiteral("select pg_advisory_xact_lock(hashtext(:KIND), hashtext(:FT || '/' || :FN))"),
           {{QStringLiteral("KIND"), lockKind}, {QStringLiteral("FT"), QString::number(FFileTypeID)},
            {QStringLiteral("FN"), FFileName}});
    query.Close();
    // Without any booked line of that identity no batch needs a look-up.
    FBookedBefore = SelectInt(query,
                              QStringLiteral("select count(*) from (select 1 from LOGFILES f join LOGDETAIL d on "
                                             "d.LOGFILEID = f.LOGFILEID where f.FILETYPEID = :FT and f.FILENAME = :FN and "
                                             "d.STATUSID = 1011 and d.RESULTMESSAGE is null limit 1) b"),
                              {{QStringLiteral("FT"), FFileTypeID}, {QStringLiteral("FN"), FFileName}})
                    > 0;
}

QHash<int, int> TReimportGuard::Booked(TPgQuery &query, const QList<int> &lineNos, const QStringList &inputs) const
{
    if (!FBookedBefore || lineNos.isEmpty())
        return {};
    RunSQL(query,
           QStringLiteral("select u.n, min(f.LOGFILEID) from unnest(:NOS::int[], :LINES::text[]) with ordinality as u(no, "
                          "line, n) join LOGFILES f on f.FILETYPEID = :FT and f.FILENAME = :FN join LOGDETAIL d on "
                          "d.LOGFILEID = f.LOGFILEID and d.LINENO = u.no and d.INPUTLINE = u.line and d.STATUSID = 1011 "
                          "and d.RESULTMESSAGE is null group by u.n"),
           {{QStringLiteral("NOS"), IdArrayText(lineNos)},
            {QStringLiteral("LINES"), TextArrayText(inputs)},
            {QStringLiteral("FT"), FFileTypeID},
            {QStringLiteral("FN"), FFileName}});
    QHash<int, int> booked;
    for (; !query.Eof(); query.Next())
        booked.insert(query.Fields(0).AsInteger() - 1, query.Fields(1).AsInteger());
    query.Close();
    return booked;
}

void TReimportGuard::MarkBooked(TPgQuery &query, const QList<TLogLine> &lines,
                                const QList<std::pair<int, int>> &indexAndBooking, QList<int> &correct) const
{
    QList<int> ids;
    QStringList data;
    for (const auto &[index, booking] : indexAndBooking) {
        const TLogLine &line = lines.at(index);
        // A rerun of the file that booked the line: the line stays its booking.
        if (booking == FLogFileID) {
            correct << line.LogDetailID;
            continue;
        }
        ids << line.LogDetailID;
        data << QStringLiteral("LOGFILEID=%1 LINENO=%2").arg(booking).arg(line.LineNo);
    }
    if (ids.isEmpty())
        return;
    RunSQL(query,
           QStringLiteral("update LOGDETAIL d set STATUSID = 1011, RESULTMESSAGE = 'Already imported', RESULTDATA = u.data "
                          "from unnest(:IDS::int[], :DATA::text[]) as u(id, data) where d.LOGDETAILID = u.id"),
           {{QStringLiteral("IDS"), IdArrayText(ids)}, {QStringLiteral("DATA"), TextArrayText(data)}});
}
