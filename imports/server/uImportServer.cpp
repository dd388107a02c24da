/*
 * Builds the queries for the import log and changes the status of logged files. Status changes to
 * a single file are conditional updates: the expected old status is part of the where clause, and
 * the number of rows changed tells whether the file was still in that state. Writes go through
 * InOwnTransaction, while FileLines only reads, on the same query object. SaveLinesToFile is
 * independent of the database and writes the lines it is given.
 */
#include "imports/server/uImportServer.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

bool TCImportServer::IsServerSideType(const QString &processType)
{
    // The comparison ignores surrounding blanks but not case: " AP_File " matches, "ap_file" does
    // not.
    static const QStringList serverSide = {QStringLiteral("AP_File"), QStringLiteral("AP_Line"),
                                           QStringLiteral("XML_Line"), QStringLiteral("XML_File")};
    return serverSide.contains(processType.trimmed());
}

QString TCImportServer::FileHeadersSQL(bool rejectsOnly)
{
    // Left joins keep a log row whose type, status or user is missing, such as a file nobody has
    // accepted yet. SYSUSERS is joined twice because the accepting and the rerunning user can
    // differ.
    QString sql = QStringLiteral(
        "select l.LOGFILEID, l.FILETYPEID, f.FILETYPEDESC, f.PROCESSTYPE, l.CREATEDATE, l.LINECOUNT, l.ACCEPTDATE, "
        "ua.USERNAME || ' ' || ua.USERSURNAME as ACCEPTUSER, l.RERUNDATE, "
        "ur.USERNAME || ' ' || ur.USERSURNAME as RERUNUSER, l.FILENAME, l.FOLDER, "
        "l.LASTERROR, l.LASTERRORDATA, l.STATUSID, s.STATUSDESC "
        "from LOGFILES l "
        "left join FILETYPEHEADER f on f.FILETYPEID = l.FILETYPEID "
        "left join SYSUSERS ua on ua.UID = l.ACCEPTUID "
        "left join SYSUSERS ur on ur.UID = l.RERUNUID "
        "left join STATUS s on s.STATUSID = l.STATUSID "
        "where l.CREATEDATE >= :FROMDATE and l.CREATEDATE < :TODATE");
    if (rejectsOnly)
        sql += QStringLiteral(" and l.STATUSID in (1012, 1010)");
    return sql + QStringLiteral(" order by l.LOGFILEID");
}

TSqlParams TCImportServer::FileHeadersParams(const QDateTime &from, const QDate &to)
{
    // The upper bound is midnight after the chosen day and is compared with "less than". A To date
    // of 5 March gives 6 March 00:00, so a file logged on 5 March at 23:59:59 is still listed.
    return {{QStringLiteral("FROMDATE"), from}, {QStringLiteral("TODATE"), QDateTime(to.addDays(1), QTime(0, 0))}};
}

QString TCImportServer::FileDetailSQL(const QString &lineFilter)
{
    QString sql = QStringLiteral(
        "select d.LOGDETAILID, d.LOGFILEID, d.LINENO, d.INPUTLINE, d.RESULTMESSAGE, d.RESULTDATA, d.STATUSID, "
        "s.STATUSDESC from LOGDETAIL d left join STATUS s on s.STATUSID = d.STATUSID where d.LOGFILEID = :LOGFILEID");
    // A filter text that matches none of these, such as "[all]", adds no condition and gives every
    // line of the file.
    if (lineFilter == QLatin1String("Rejected"))
        sql += QStringLiteral(" and d.STATUSID in (1012, 1010)");
    else if (lineFilter == QLatin1String("Accepted"))
        sql += QStringLiteral(" and d.STATUSID = 1013");
    else if (lineFilter == QLatin1String("Correct"))
        sql += QStringLiteral(" and d.STATUSID = 1011");
    return sql + QStringLiteral(" order by d.LINENO");
}

// One statement serves both cases. With queue false the status is kept and not checked; with queue
// true the row changes only from 1010 or 1012 to 1014.
void TCImportServer::StampRerun(int logFileID, bool queue)
{
    InOwnTransaction(FQuery, [&] {
        RunSQL(FQuery,
               QStringLiteral("update LOGFILES set RERUNDATE = now(), RERUNUID = :UID, "
                              "STATUSID = case when :QUEUE then 1014 else STATUSID end where LOGFILEID = :LOGFILEID "
                              "and (not :QUEUE or STATUSID in (1010, 1012))"),
               {{QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("QUEUE"), queue},
                {QStringLiteral("LOGFILEID"), logFileID}});
        if (queue && FQuery.RowsAffected() != 1)
            throw Exception(FileChangedText.arg(logFileID));
    });
}

// Moves the file only if it is still at the expected status. If two workstations accept the same
// file, the first moves it from 1012 to 1013, the second finds no row at 1012 and raises.
void TCImportServer::SetStatus(int logFileID, int from, int to, bool stampAccept)
{
    InOwnTransaction(FQuery, [&] {
        TSqlParams params = {{QStringLiteral("TOSTATUS"), to},
                             {QStringLiteral("LOGFILEID"), logFileID},
                             {QStringLiteral("FROMSTATUS"), from}};
        // Bound only when the statement below contains :UID, so the parameters and the text stay
        // in step.
        if (stampAccept)
            params.append({QStringLiteral("UID"), FCore.User().FUID});
        RunSQL(FQuery,
               QStringLiteral("update LOGFILES set STATUSID = :TOSTATUS")
                   + (stampAccept ? QStringLiteral(", ACCEPTDATE = now(), ACCEPTUID = :UID") : QString())
                   + QStringLiteral(" where LOGFILEID = :LOGFILEID and STATUSID = :FROMSTATUS"),
               params);
        if (FQuery.RowsAffected() != 1)
            throw Exception(FileChangedText.arg(logFileID));
    });
}

void TCImportServer::AcceptFile(int logFileID)
{
    SetStatus(logFileID, 1012, 1013, true);
}

void TCImportServer::RejectFile(int logFileID)
{
    // No accept stamp is written here, and the one from the earlier acceptance is left as it was.
    SetStatus(logFileID, 1013, 1012, false);
}

int TCImportServer::AcceptAllFiles()
{
    int count = 0;
    InOwnTransaction(FQuery, [&] {
        RunSQL(FQuery,
               QStringLiteral("update LOGFILES set STATUSID = 1013, ACCEPTDATE = now(), ACCEPTUID = :UID "
                              "where STATUSID = 1012"),
               {{QStringLiteral("UID"), FCore.User().FUID}});
        // Zero is a valid answer here, unlike in SetStatus, since there may be nothing to accept.
        count = FQuery.RowsAffected();
    });
    return count;
}

QStringList TCImportServer::FileLines(int logFileID)
{
    QStringList lines;
    RunSQL(FQuery, QStringLiteral("select INPUTLINE from LOGDETAIL where LOGFILEID = :LOGFILEID order by LINENO"),
           {{QStringLiteral("LOGFILEID"), logFileID}});
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        lines << FQuery.Fields(0).AsString();
    // The lines are copied by now, so the shared query can be released for the next statement.
    FQuery.Close();
    return lines;
}

void SaveLinesToFile(const QString &path, const QStringList &lines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure on
    // the way leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Unable to write the file '%1': %2").arg(path, file.errorString()));
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
    // The stream buffers its text, which must reach the file before commit.
    out.flush();
    // Also fails if an earlier write failed, so the loop needs no check of its own.
    if (!file.commit())
        throw Exception(QStringLiteral("Unable to write the file '%1': %2").arg(path, file.errorString()));
}
