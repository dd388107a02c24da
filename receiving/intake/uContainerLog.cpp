/*
 * Keeps the log of incoming containers: it builds the SQL for listing them and their purchase
 * orders, adds and edits containers, and links or unlinks orders. The writing methods open a
 * transaction on the shared FQuery, do all their work in it and commit last, so an exception on
 * the way leaves nothing half saved. Before changing or linking an existing container they lock
 * its row, which also proves that it is still active. Links are never deleted, only marked
 * inactive, so the reading SQL filters on ISACTIVE.
 */
#include "receiving/intake/uContainerLog.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/intake/uPOLookup.h"

namespace containerlog_detail {

const QString ContainerGoneText =
    QStringLiteral("A selected container no longer exists. Please show the containers again.");

// An unset time becomes a null value, so saving it clears the column.
QVariant ContainerMilestoneValue(const QDateTime &at)
{
    return at.isValid() ? QVariant(at) : QVariant();
}

} // namespace containerlog_detail

using namespace containerlog_detail;

TCContainerLog::TCContainerLog(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Runs parallel to DateFieldColumns(): the position of a choice is the filter's DateField.
// Position 2, "At Door", selects ATDOORDATE, so an entry has to be added or moved in both lists.
const QStringList &TCContainerLog::DateFieldChoices()
{
    static const QStringList choices{QStringLiteral("Created"),    QStringLiteral("On Site"),
                                     QStringLiteral("At Door"),    QStringLiteral("Start Scan"),
                                     QStringLiteral("End Scan"),   QStringLiteral("Collected"),
                                     QStringLiteral("Modified")};
    return choices;
}

const QStringList &TCContainerLog::DateFieldColumns()
{
    static const QStringList columns{QStringLiteral("CREATEDATE"),    QStringLiteral("ONSITEDATE"),
                                     QStringLiteral("ATDOORDATE"),    QStringLiteral("STARTSCANDATE"),
                                     QStringLiteral("ENDSCANDATE"),   QStringLiteral("COLLECTEDDATE"),
                                     QStringLiteral("MODIFYDATE")};
    return columns;
}

// The order must match TContainerValues::Milestones, since MilestoneParams pairs them by position,
// and there must be at least MilestoneCount entries. The names double as parameter names in the
// insert and update.
const QStringList &TCContainerLog::MilestoneColumns()
{
    static const QStringList columns{QStringLiteral("ONSITEDATE"), QStringLiteral("ATDOORDATE"),
                                     QStringLiteral("STARTSCANDATE"), QStringLiteral("ENDSCANDATE"),
                                     QStringLiteral("COLLECTEDDATE")};
    return columns;
}

// Builds the text and its parameters side by side: a condition is added only when its filter is
// filled in, together with its value. The caller's parameter list is emptied first.
QString TCContainerLog::ContainersSQL(const TContainerFilter &filter, TSqlParams &params)
{
    params.clear();
    // The column comes from the fixed list, never from typed text.
    const QString dateColumn = DateFieldColumns().value(filter.DateField, DateFieldColumns().first());
    // The arg() call binds to the last literal only, the one that holds %1, so the row version
    // expression is not searched for places. That version column is what EditContainers later
    // compares.
    QString sql = QStringLiteral(
        "select c.CONTAINERID, c.CONTAINERNO, c.ONSITEDATE, c.ATDOORDATE, c.STARTSCANDATE, c.ENDSCANDATE, "
        "c.COLLECTEDDATE, c.COMMENT, c.CREATEDATE, c.MODIFYDATE, c.EXPORTID, ") +
                  RowVersionColumn(QStringLiteral("CONTAINERS"), QStringLiteral("c")) +
                  QStringLiteral(", "
        "trim(coalesce(cu.USERNAME, '') || ' ' || coalesce(cu.USERSURNAME, '')) as CREATEDBY, "
        "trim(coalesce(mu.USERNAME, '') || ' ' || coalesce(mu.USERSURNAME, '')) as MODIFIEDBY "
        "from CONTAINERS c left join SYSUSERS cu on cu.UID = c.CREATEUID left join SYSUSERS mu on mu.UID = c.MODIFYUID "
        "where c.ISACTIVE = 1 and c.%1 between :STARTDATE and :ENDDATE")
                      .arg(dateColumn);
    params.append({QStringLiteral("STARTDATE"), QDateTime(filter.StartDate, QTime(0, 0))});
    params.append({QStringLiteral("ENDDATE"), QDateTime(filter.EndDate, QTime(0, 0))});
    const QString user = filter.User.trimmed();
    // The user number must match exactly, while the names match on any part in any case. strpos
    // takes % and _ as plain characters, which LIKE would treat as wildcards.
    if (!user.isEmpty()) {
        sql += QStringLiteral(" and (cu.USERNO = :USERTEXT or strpos(upper(cu.USERNAME), upper(:USERTEXT)) > 0 "
                              "or strpos(upper(cu.USERSURNAME), upper(:USERTEXT)) > 0)");
        params.append({QStringLiteral("USERTEXT"), user});
    }
    const QString containerNo = filter.ContainerNo.trimmed();
    if (!containerNo.isEmpty()) {
        sql += QStringLiteral(" and c.CONTAINERNO = :CONTAINERNO");
        params.append({QStringLiteral("CONTAINERNO"), containerNo});
    }
    const QString poNo = filter.PONo.trimmed();
    // A subquery rather than a join, so a container linked to several orders is still listed once.
    // Links that were removed do not count.
    if (!poNo.isEmpty()) {
        sql += QStringLiteral(" and exists (select 1 from CONTAINERPO cp join POHEADER p on p.POID = cp.POID "
                              "where cp.CONTAINERID = c.CONTAINERID and cp.ISACTIVE = 1 and p.PONO = :PONO)");
        params.append({QStringLiteral("PONO"), poNo});
    }
    return sql + QStringLiteral(" order by c.CONTAINERID");
}

// Lists a container's active links, oldest first, with the link number breaking ties.
// CONTAINERPOID identifies the link and is what UnlinkPOs expects, not the order's POID.
QString TCContainerLog::ContainerPOsSQL()
{
    return QStringLiteral(
        "select cp.CONTAINERPOID, cp.CONTAINERID, cp.POID, p.PONO, cl.CLIENTDESC, l.LOCATIONNAME1, p.REF1, p.REF2, "
        "p.EXPIRYDATE, p.CREATEDATE, p.CLOSEDATE, cp.CREATEDATE as LINKDATE from CONTAINERPO cp "
        "join POHEADER p on p.POID = cp.POID left join CLIENTS cl on cl.CLIENTID = p.CLIENTID "
        "left join LOCATIONS l on l.LOCATIONID = p.LOCATIONID "
        "where cp.CONTAINERID = :CONTAINERID and cp.ISACTIVE = 1 order by cp.CREATEDATE, cp.CONTAINERPOID");
}

// Runs before the transaction starts, so bad input costs no lock. The number is checked only when
// it will be written, and measured trimmed because it is stored trimmed; the comment is measured
// as typed.
void TCContainerLog::CheckValues(const TContainerValues &values, bool checkNumber) const
{
    if (checkNumber && values.ContainerNo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a container number"));
    if (checkNumber && values.ContainerNo.trimmed().size() > 100)
        throw Exception(QStringLiteral("The container number may hold at most 100 characters."));
    if (values.Comment.size() > 1000)
        throw Exception(QStringLiteral("The comment may hold at most 1000 characters."));
}

// The part of the parameters that insert and update have in common. UID is bound once and serves
// as both creating and modifying user in the insert.
TSqlParams TCContainerLog::MilestoneParams(const TContainerValues &values) const
{
    TSqlParams params;
    for (int i = 0; i < TContainerValues::MilestoneCount; ++i)
        params.append({MilestoneColumns()[i], ContainerMilestoneValue(values.Milestones[size_t(i)])});
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    return params;
}

// Must be called inside a transaction, because the row lock lasts only until it ends. The result 0
// stands for no row, which covers both a missing and an inactive container.
void TCContainerLog::LockContainer(int containerID)
{
    if (SelectInt(FQuery,
                  QStringLiteral("select CONTAINERID from CONTAINERS where CONTAINERID = :ID and ISACTIVE = 1 "
                                 "for update"),
                  {{QStringLiteral("ID"), containerID}})
        == 0)
        throw Exception(ContainerGoneText);
}

// The insert adds nothing if an active link exists, and the result tells whether a row was added.
// An inactive link does not block it, so an order linked again gets a new row. Existing containers
// are locked by the callers first, which makes a second session linking to the same one wait.
bool TCContainerLog::LinkOne(int containerID, int poID)
{
    RunSQL(FQuery,
           QStringLiteral("insert into CONTAINERPO (CONTAINERID, POID, CREATEDATE, CREATEUID, ISACTIVE, MODIFYDATE, "
                          "MODIFYUID) select :CONTAINERID, :POID, now(), :UID, 1, now(), :UID "
                          "where not exists (select 1 from CONTAINERPO where CONTAINERID = :CONTAINERID "
                          "and POID = :POID and ISACTIVE = 1)"),
           {{QStringLiteral("CONTAINERID"), containerID},
            {QStringLiteral("POID"), poID},
            {QStringLiteral("UID"), FCore.User().FUID}});
    // Has to be read before FQuery runs another statement.
    return FQuery.RowsAffected() > 0;
}

// Takes one order number per line. Trimming also removes the carriage return of pasted text, and
// blank lines are skipped. A repeated number does no harm, as LinkOne then inserts nothing. An
// unknown number throws, which keeps the caller from committing, so the container's own changes
// are not saved either.
void TCContainerLog::AutoLink(int containerID, const QString &lines)
{
    for (const QString &line : lines.split(u'\n')) {
        const QString poNo = line.trimmed();
        if (poNo.isEmpty())
            continue;
        // The search is limited to the clients in the core's list, so another client's order
        // counts as not found.
        const int poID = FindPOOfClients(FQuery, poNo, FCore.ClientIDList());
        if (poID == 0)
            throw Exception(QStringLiteral("Unable to find PO ") + poNo
                            + QStringLiteral(". Please review your list on POs to link and try again."));
        LinkOne(containerID, poID);
    }
}

int TCContainerLog::AddContainer(const TContainerValues &values)
{
    CheckValues(values, true);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The number is drawn before the insert because the links below need it as well as the row
    // itself.
    const int containerID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_CONTAINERS_ID"));
    TSqlParams params = MilestoneParams(values);
    params.append({QStringLiteral("ID"), containerID});
    params.append({QStringLiteral("CONTAINERNO"), values.ContainerNo.trimmed()});
    params.append({QStringLiteral("COMMENT"), TextOrNull(values.Comment)});
    RunSQL(FQuery,
           QStringLiteral("insert into CONTAINERS (CONTAINERID, CONTAINERNO, ONSITEDATE, ATDOORDATE, STARTSCANDATE, "
                          "ENDSCANDATE, COLLECTEDDATE, COMMENT, CREATEDATE, CREATEUID, MODIFYDATE, MODIFYUID) values "
                          "(:ID, :CONTAINERNO, :ONSITEDATE, :ATDOORDATE, :STARTSCANDATE, :ENDSCANDATE, :COLLECTEDDATE, "
                          ":COMMENT, now(), :UID, now(), :UID)"),
           params);
    AutoLink(containerID, values.AutoLinkPOs);
    transaction.Commit();
    return containerID;
}

// Writes the same values to all the containers given, and either all of them are saved or none.
// The milestones are always written, so an unset one clears the column; number and comment stay
// untouched unless their flag is set. Each entry of loaded belongs to the container at the same
// position.
void TCContainerLog::EditContainers(const QList<int> &containerIDs, const TContainerValues &values, bool setNumber,
                                    bool setComment, const QList<TLoadedRows> &loaded)
{
    CheckValues(values, setNumber);
    QString sql = QStringLiteral("update CONTAINERS set ONSITEDATE = :ONSITEDATE, ATDOORDATE = :ATDOORDATE, "
                                 "STARTSCANDATE = :STARTSCANDATE, ENDSCANDATE = :ENDSCANDATE, "
                                 "COLLECTEDDATE = :COLLECTEDDATE, MODIFYDATE = now(), MODIFYUID = :UID");
    TSqlParams params = MilestoneParams(values);
    if (setNumber) {
        sql += QStringLiteral(", CONTAINERNO = :CONTAINERNO");
        params.append({QStringLiteral("CONTAINERNO"), values.ContainerNo.trimmed()});
    }
    if (setComment) {
        sql += QStringLiteral(", COMMENT = :COMMENT");
        params.append({QStringLiteral("COMMENT"), TextOrNull(values.Comment)});
    }
    sql += QStringLiteral(" where CONTAINERID = :ID");
    // Has to stay the last parameter: the loop puts each container's number into params.last().
    // The 0 is only a placeholder.
    params.append({QStringLiteral("ID"), 0});
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (qsizetype i = 0; i < containerIDs.size(); ++i) {
        const int containerID = containerIDs[i];
        // Locked before the comparison, so that nobody can change the row between the check and
        // the update.
        LockContainer(containerID);
        // A container beyond the end of the list is updated without the comparison, so an empty
        // list turns it off.
        if (i < loaded.size())
            CheckUnchanged(FQuery, loaded[i],
                           QStringLiteral("select ") + RowVersionColumn(QStringLiteral("CONTAINERS")) +
                               QStringLiteral(" from CONTAINERS where CONTAINERID = :ID for update"),
                           {{QStringLiteral("ID"), containerID}});
        params.last().second = containerID;
        RunSQL(FQuery, sql, params);
        AutoLink(containerID, values.AutoLinkPOs);
    }
    transaction.Commit();
}

// Looks the order up once and links it to each container. The result counts new links only: three
// containers of which one already has the order give 2. One container that is gone cancels the
// links to all the others.
int TCContainerLog::LinkPO(const QList<int> &containerIDs, const QString &poNo)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int poID = FindPOOfClients(FQuery, poNo, FCore.ClientIDList());
    if (poID == 0)
        throw Exception(QStringLiteral("Could not find the PO for the PO number entered (") + poNo.trimmed()
                        + QStringLiteral("). Please review your PO number entered and try again."));
    int added = 0;
    for (int containerID : containerIDs) {
        LockContainer(containerID);
        if (LinkOne(containerID, poID))
            ++added;
    }
    transaction.Commit();
    return added;
}

// Switches the links off and records who did it and when. The numbers go in as one array
// parameter, so the statement is the same for any count. Links already inactive are skipped, which
// preserves the user and time of their removal, and numbers that match nothing raise no error.
void TCContainerLog::UnlinkPOs(const QList<int> &containerPOIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery,
           QStringLiteral("update CONTAINERPO set ISACTIVE = 0, MODIFYDATE = now(), MODIFYUID = :UID "
                          "where CONTAINERPOID = any(cast(:IDS as integer[])) and ISACTIVE = 1"),
           {{QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("IDS"), IdArrayText(containerPOIDs)}});
    transaction.Commit();
}
