/*
 * Builds the select texts for the interface-file and e-mail lists and makes the manual changes to
 * those rows. The two static SQL functions only return text and append the values it needs to the
 * caller's params; the caller runs them. The other methods work through the one FQuery, so each
 * use replaces the result of the one before. Both writes go through InOwnTransaction, and an
 * exception thrown inside its lambda ends the work before later statements run.
 */
#include "imports/integration/uIntegration.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QStringList>

namespace {

// Gives an empty text for no conditions, so the select stays valid without a dangling "where".
QString Where(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

// Midnight after the given day, meant for a "<" test: a To of 5 March becomes 6 March 00:00, so
// every time on 5 March still counts.
QDateTime DayAfter(const QDate &to)
{
    return QDateTime(to.addDays(1), QTime(0, 0));
}

} // namespace

// Each value is appended beside the condition that names it, so the placeholders in the text and
// the entries in params stay in step.
QString TCIntegration::FilesSQL(const TIntFileFilter &filter, const QString &orderBy, TSqlParams &params)
{
    QStringList where;
    if (!filter.Direction.trimmed().isEmpty()) {
        where << QStringLiteral("t.DIRECTION = :DIRECTION");
        params.append({QStringLiteral("DIRECTION"), filter.Direction.trimmed()});
    }
    // One appended value serves all three placeholders, as they share the name :STATUSID.
    if (filter.StatusID != 0) {
        where << QStringLiteral("(f.STATUSID = :STATUSID or f.STATUSID_2 = :STATUSID or f.STATUSID_3 = :STATUSID)");
        params.append({QStringLiteral("STATUSID"), filter.StatusID});
    }
    // Both sides are upper-cased, so case does not matter; strpos looks for plain text, so % and _
    // in a name are ordinary characters.
    if (!filter.FileName.trimmed().isEmpty()) {
        where << QStringLiteral("strpos(upper(f.FILENAME), :FILENAME) > 0");
        params.append({QStringLiteral("FILENAME"), filter.FileName.trimmed().toUpper()});
    }
    if (!filter.Contents.trimmed().isEmpty()) {
        where << QStringLiteral("strpos(upper(f.FILEDATA), :CONTENTS) > 0");
        params.append({QStringLiteral("CONTENTS"), filter.Contents.trimmed().toUpper()});
    }
    if (!filter.AllDates) {
        // A column name cannot be bound as a parameter, so it is put into the text, picked from
        // two fixed literals.
        const QString column = filter.ByModifyDate ? QStringLiteral("f.MODIFYDATE") : QStringLiteral("f.UPLOADDATE");
        where << column + QStringLiteral(" >= :FROMDATE and ") + column + QStringLiteral(" < :TODATE");
        // From keeps its time of day while To is a whole day: 5 March 14:30 to 5 March finds 14:30
        // until midnight.
        params.append({QStringLiteral("FROMDATE"), filter.From});
        params.append({QStringLiteral("TODATE"), DayAfter(filter.To)});
    }
    // The left joins keep a file whose type or status has no matching row. With a Direction
    // filter, a file without a type drops out, because its t.DIRECTION is null.
    return QStringLiteral(
               "select f.INTFILEID, f.FILETYPEID, t.FILETYPEDESC, t.DIRECTION, f.FILENAME, f.FILESIZEBYTES, f.UPLOADDATE, "
               "f.MODIFYDATE, f.STATUSID, s1.STATUSDESC, f.STATUSID_2, s2.STATUSDESC as STATUSDESC_2, f.STATUSID_3, "
               "s3.STATUSDESC as STATUSDESC_3, f.QUEUEDELAY, f.RETRYCOUNT, f.ERRORMESSAGE, f.ERRORDATA, f.ERRORMESSAGE_2, "
               "f.ERRORDATA_2, f.EXPORTID from INTFILES f "
               "left join FILETYPES t on t.FILETYPEID = f.FILETYPEID "
               "left join STATUS s1 on s1.STATUSID = f.STATUSID "
               "left join STATUS s2 on s2.STATUSID = f.STATUSID_2 "
               "left join STATUS s3 on s3.STATUSID = f.STATUSID_3")
           + Where(where) + OrderByClause(orderBy, QStringLiteral("f.INTFILEID"));
}

// Works like FilesSQL, but dates are tested on POSTEDDATE, which ResendEmails sets to now; a
// resent e-mail therefore moves to today's range.
QString TCIntegration::EmailsSQL(const TEmailFilter &filter, const QString &orderBy, TSqlParams &params)
{
    QStringList where;
    if (filter.StatusID != 0) {
        where << QStringLiteral("e.STATUSID = :STATUSID");
        params.append({QStringLiteral("STATUSID"), filter.StatusID});
    }
    if (!filter.AllDates) {
        where << QStringLiteral("e.POSTEDDATE >= :FROMDATE and e.POSTEDDATE < :TODATE");
        params.append({QStringLiteral("FROMDATE"), filter.From});
        params.append({QStringLiteral("TODATE"), DayAfter(filter.To)});
    }
    return QStringLiteral("select e.EMAILID, e.POSTEDDATE, e.STATUSID, s.STATUSDESC, e.EMAIL_FROM, e.EMAIL_TO, "
                          "e.EMAIL_SUBJECT, e.FILENAME, e.FILESIZEBYTES, e.ERRORMESSAGE, e.ERRORDATA, e.EXPORTID "
                          "from SMTPEMAILS e left join STATUS s on s.STATUSID = e.STATUSID")
           + Where(where) + OrderByClause(orderBy, QStringLiteral("e.POSTEDDATE"));
}

QString TCIntegration::ErrorLines(int intFileID)
{
    QString text;
    RunSQL(FQuery,
           QStringLiteral("select NODEINFO, ERRORMSG from INTFILEERRORS where INTFILEID = :INTFILEID order by ERRORMSGID"),
           {{QStringLiteral("INTFILEID"), intFileID}});
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        text += FQuery.Fields(0).AsString() + QStringLiteral(" | ") + FQuery.Fields(1).AsString() + QLatin1Char('\n');
    FQuery.Close();
    return text;
}

// Checks the column and the status before the transaction opens, so a wrong argument throws
// without touching a row.
int TCIntegration::SetIntFileStatus(const QList<int> &intFileIDs, int newStatus, const QString &statusColumn)
{
    static const QStringList columns = {QStringLiteral("STATUSID"), QStringLiteral("STATUSID_2"),
                                        QStringLiteral("STATUSID_3")};
    // The column name becomes part of the SQL text, so only the three listed names may pass;
    // upper-casing lets the form's "statusid_2" match.
    const QString column = statusColumn.trimmed().toUpper();
    if (!columns.contains(column))
        throw Exception(QStringLiteral("Invalid status column: ") + statusColumn);
    int from = 0;
    QString description;
    // Accepting and queueing both start from 1012, rejecting from 1013. A track at 1014 is the
    // start of none of these moves and stays as it is.
    switch (newStatus) {
    case 1013: from = 1012; description = QStringLiteral("Accepted"); break;
    case 1012: from = 1013; description = QStringLiteral("Rejected"); break;
    case 1014: from = 1012; description = QStringLiteral("Queued"); break;
    default: throw Exception(QStringLiteral("Invalid integration file status: %1").arg(newStatus));
    }
    int moved = 0;
    // The required status is tested on the stored row inside the update, so a file the
    // outside processor moved since the list was read is skipped, not overwritten.
    InOwnTransaction(FQuery, [&] {
        // The update hands the ids it really changed to the insert, so history rows and moves
        // cannot differ. For ids 7, 8 and 9 with 8 at 1014, a move to 1014 changes 7 and 9 and
        // writes two history rows.
        RunSQL(FQuery,
               QStringLiteral("with MOVED as (update INTFILES set ") + column + QStringLiteral(" = :NEWSTATUS "
               "where INTFILEID = any(cast(:IDS as integer[])) and ") + column + QStringLiteral(" = :FROMSTATUS "
               "returning INTFILEID) "
               "insert into INTFILEHISTORY (INTFILEID, TRANDATE, TRANUID, TRANDESC) "
               "select INTFILEID, now(), :UID, :TRANDESC from MOVED"),
               {{QStringLiteral("NEWSTATUS"), newStatus},
                {QStringLiteral("IDS"), IdArrayText(intFileIDs)},
                {QStringLiteral("FROMSTATUS"), from},
                {QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("TRANDESC"), description}});
        moved = FQuery.RowsAffected();
    });
    return moved;
}

// Takes the e-mails whatever their present status; ids that are not in the table are simply not
// counted.
int TCIntegration::ResendEmails(const QList<int> &emailIDs)
{
    int sent = 0;
    InOwnTransaction(FQuery, [&] {
        // Looked up by group and description, not by a fixed number; min settles on the lowest id
        // if several match, and 0 is taken as no such status.
        const int pending = SelectInt(FQuery,
                                      QStringLiteral("select min(STATUSID) from STATUS where upper(STATUSGROUP) = 'EMAIL' "
                                                     "and STATUSDESC = 'Pending'"));
        if (pending == 0)
            throw Exception(QStringLiteral("The e-mail status \"Pending\" does not exist."));
        // The old error texts are cleared along with the status change, so the list does not show
        // an earlier failure beside a pending e-mail.
        RunSQL(FQuery,
               QStringLiteral("update SMTPEMAILS set STATUSID = :STATUSID, POSTEDDATE = now(), ERRORMESSAGE = null, "
                              "ERRORDATA = null, EXPORTID = -1 where EMAILID = any(cast(:IDS as integer[]))"),
               {{QStringLiteral("STATUSID"), pending}, {QStringLiteral("IDS"), IdArrayText(emailIDs)}});
        sent = FQuery.RowsAffected();
    });
    return sent;
}
