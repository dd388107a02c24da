/*
 * Builds the SQL behind the stocktake screens and makes the few writes that go with them. The
 * static methods touch no database: they return a statement with its named parameters, for the
 * caller to run. The other database methods run at once on the query object the class was given. A
 * session is a BINSTKSESSION row, its snapshots are the BINS_SS rows with the same STKID, and the
 * session's CLOSESSID names the active one. Each write goes through the bin's session lock first,
 * then tests, then updates.
 */
#include "inventory/stocktake/uStocktakeProgress.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLocale>

namespace stocktake_progress_detail {

// Returns an SQL expression, not a name. A null part is read as empty, trim drops the blank left
// beside it, and nullif turns a wholly empty name into null: 'Ann' with a null surname becomes
// 'Ann ' and then 'Ann'. A left join that found no user therefore gives null. The alias is pasted
// into the text, so pass only fixed aliases.
QString UserName(const char *alias)
{
    const QString a = QLatin1String(alias);
    return QStringLiteral("nullif(trim(coalesce(") + a + QStringLiteral(".USERNAME, '') || ' ' || coalesce(") + a
           + QStringLiteral(".USERSURNAME, '')), '')");
}

// The snapshot columns both tabs show, with the active mark under the given name.
QString SnapshotColumns(const QString &activeName)
{
    // With CLOSESSID null the comparison is null, and "is true" folds that to false, so the mark
    // is never null. The text ends inside its where clause: callers may append further conditions
    // or an order by, and must bind BINID and STKID.
    return QStringLiteral("select (ss.SSID = s.CLOSESSID) is true as ") + activeName
           + QStringLiteral(", ss.SSID, ss.BINNO, ss.BINID, ss.STKID, ") + UserName("u")
           + QStringLiteral(" as SSUSER, st.STATUSDESC, coalesce(ss.HUCOUNT, 0) as HUCOUNT,"
                            " coalesce(ss.TOTALUNITQTY, 0) as TOTALUNITQTY, coalesce(ss.ABSDRIFT, 0) as ABSDRIFT,"
                            " s.CLOSESSID, ss.CREATEDATE, ss.CLOSEDATE"
                            " from BINS_SS ss left join BINSTKSESSION s on s.STKID = ss.STKID"
                            " left join SYSUSERS u on u.UID = ss.CREATEUID"
                            " left join STATUS st on st.STATUSID = ss.SSSTATUSID"
                            " where ss.BINID = :BINID::int and ss.STKID = :STKID::int");
}

} // namespace stocktake_progress_detail

namespace spd = stocktake_progress_detail;

TCStocktakeProgress::TCStocktakeProgress(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Each condition is added next to the parameter it names, so the text and the bound values stay in
// step whatever the filter combines. The count and the drift are looked up under the same
// coalesced STKID that the row shows, so a filter agrees with the COUNTED column beside it.
TStocktakeStatement TCStocktakeProgress::ProcessBins(const TProcessBinsFilter &f)
{
    TStocktakeStatement s;
    // This condition is there under any filter, so the where clause below is never left empty.
    QStringList where{QStringLiteral("(b.STATUSID = 1710 or b.STKISPARTIAL = 1)")};
    AddLocationConditions(where, s.Params, f.BuildingID, f.AreaID);
    // A bin counted by single HUs is listed once for each of its open sessions.
    const QString counted = QStringLiteral("(select count(*) from BINS_SS c where c.STKID = coalesce(s.STKID, b.STKID))");
    // The cases overlap: with AtLeast 2, a session of three snapshots passes CountedAtLeast but
    // not CountedOnce, which wants exactly one. A bin with no STKID on either side matches no
    // snapshot, counts 0 and falls under NotCounted.
    switch (f.Count) {
    case TProcessBinsFilter::NotCounted:
        where << counted + QStringLiteral(" = 0");
        break;
    case TProcessBinsFilter::InProgress:
        where << QStringLiteral("exists (select 1 from BINS_SS c where c.STKID = coalesce(s.STKID, b.STKID)"
                                " and c.SSSTATUSID = 1810)");
        break;
    case TProcessBinsFilter::CountedOnce:
        where << counted + QStringLiteral(" = 1");
        break;
    case TProcessBinsFilter::CountedAtLeast:
        where << counted + QStringLiteral(" >= :ATLEAST::int");
        // Bound in this case alone, because no other case puts ATLEAST into the text.
        s.Params.append({QStringLiteral("ATLEAST"), f.AtLeast});
        break;
    case TProcessBinsFilter::ShowAll:
        break;
    }
    // Sums over all snapshots of the session, not just the active one: drifts of 0 and 3 give 3,
    // so the bin is listed under filter 2. Nulls and a session without snapshots come out as 0 and
    // so pass filter 1.
    const QString drift =
        QStringLiteral("(select coalesce(sum(coalesce(c.ABSDRIFT, 0)), 0) from BINS_SS c"
                       " where c.STKID = coalesce(s.STKID, b.STKID))");
    // A value other than 1 or 2 leaves the drift unfiltered.
    if (f.Drift == 1)
        where << drift + QStringLiteral(" = 0");
    else if (f.Drift == 2)
        where << drift + QStringLiteral(" > 0");
    // An ordinary bin joins the session named on its own row; a partial bin also joins its
    // sessions that have no close date. The left join keeps a bin without a session, and the
    // coalesce then falls back to the STKID on the bin. AREAS is joined inner, so a bin needs a
    // matching area to be listed.
    s.SQL = QStringLiteral("select b.BINID, coalesce(s.STKID, b.STKID) as STKID, b.STKISPARTIAL, bu.BUILDINGDESC, a.AREADESC, b.BINNO,"
                           " m.STKMETHODDESC, ")
            + counted + QStringLiteral(" as COUNTED, ") + spd::UserName("u")
            + QStringLiteral(" as ASSIGNEDTO, s.CREATEDATE, ") + spd::UserName("cu")
            + QStringLiteral(" as CREATEDBY, s.STKMETHODID as SESSIONMETHODID"
                             " from BINS b join AREAS a on a.AREAID = b.AREAID"
                             " left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID"
                             " left join BINSTKSESSION s on s.BINID = b.BINID and (s.STKID = b.STKID"
                             " or (b.STKISPARTIAL = 1 and s.CLOSEDATE is null))"
                             " left join STOCKTAKEMETHOD m on m.STKMETHODID = b.STKMETHODID"
                             " left join SYSUSERS u on u.UID = b.STKUID left join SYSUSERS cu on cu.UID = s.CREATEUID"
                             " where ")
            + where.join(QStringLiteral(" and ")) + OrderByClause(f.Sort, QStringLiteral("BINNO"));
    return s;
}

TStocktakeStatement TCStocktakeProgress::Snapshots(int binID, int stkID)
{
    // The order is fixed here, while LookupSnapshots shows the same columns in the caller's order
    // and names the mark APPLIED.
    return {spd::SnapshotColumns(QStringLiteral("ACTIVE")) + QStringLiteral(" order by ss.SSID"),
            {{QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}}};
}

TStocktakeStatement TCStocktakeProgress::SnapshotLines(int ssID)
{
    // Lines are joined on SSID and HUID together, since one HU can be in several snapshots and
    // HUID alone would mix their lines. An HU without lines in this snapshot gives no row; a line
    // whose item or product is missing still does.
    return {QStringLiteral("select h.HUID, h.HUNO, h.PALLETNO, pm.STYLENO, pm.STYLEDESC, i.ITEMATT1, i.ITEMATT2,"
                           " i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, pm.SKUNO, st.STATUSDESC, l.UNITQTY,"
                           " l.HULINEID from HUHEADER_SS h join HULINE_SS l on l.SSID = h.SSID and l.HUID = h.HUID"
                           " left join ITEMS i on i.ITEMID = l.ITEMID"
                           " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                           " left join STATUS st on st.STATUSID = l.STATUSID"
                           " where h.SSID = :SSID::int order by h.HUNO, l.HULINEID"),
            {{QStringLiteral("SSID"), ssID}}};
}

TStocktakeStatistics TCStocktakeProgress::Statistics()
{
    (void)FCore;
    // One statement reads all four figures, so they describe the same moment. They overlap: a bin
    // with one session of a single snapshot and another of three adds one to ONCE and one to
    // TWICE, which means two or more. Nothing here limits the figures to open sessions.
    RunSQL(FQuery,
           QStringLiteral(
               "select (select count(distinct BINID) from BINS_SS where SSSTATUSID = 1810) as INPROGRESS,"
               " (select count(distinct BINID) from BINS_SS where STKID in"
               " (select STKID from BINS_SS group by STKID having count(*) = 1)) as ONCE,"
               " (select count(distinct BINID) from BINS_SS where STKID in"
               " (select STKID from BINS_SS group by STKID having count(*) >= 2)) as TWICE,"
               " (select count(distinct BINID) from BINS_SS where SSSTATUSID = 1820) as COMPLETED"));
    TStocktakeStatistics s;
    // A select without a from clause gives exactly one row, so the fields are read without an Eof
    // test.
    s.InProgress = FQuery.FieldByName("INPROGRESS").AsInteger();
    s.CountedOnce = FQuery.FieldByName("ONCE").AsInteger();
    s.CountedTwice = FQuery.FieldByName("TWICE").AsInteger();
    s.Completed = FQuery.FieldByName("COMPLETED").AsInteger();
    FQuery.Close();
    return s;
}

QString TCStocktakeProgress::Thousands(int value)
{
    // The locale is fixed so that the separator does not follow the workstation: 12345 gives
    // 12,345 everywhere.
    QLocale english(QLocale::English);
    return english.toString(value);
}

bool TCStocktakeProgress::NewestSnapshotIsWIP(int binID)
{
    // Only the highest SSID decides: with snapshot 11 in WIP and a later 12 that is not, the
    // answer is false.
    return SelectInt(FQuery,
                     QStringLiteral("select SSSTATUSID from BINS_SS where BINID = :BINID::int order by SSID desc limit 1"),
                     {{QStringLiteral("BINID"), binID}}, 0)
           == stocktake::SnapshotWIP;
}

void TCStocktakeProgress::AssignUser(int binID, int stkID, int uid)
{
    // The lock must come before the WIP test, so that the status is read behind it and not from a
    // moment before another station's change.
    TCStocktake(FCore, FQuery).LockSession(binID, stkID);
    if (NewestSnapshotIsWIP(binID))
        throw Exception(QStringLiteral("Bin has an active snapshot in WIP status - cannot assign user."));
    // The user is kept on the bin row, so the sessions of a partially counted bin share one
    // assignment; stkID serves only the check made with the lock.
    RunSQL(FQuery, QStringLiteral("update BINS set STKUID = :UID::int where BINID = :BINID::int"),
           {{QStringLiteral("UID"), uid}, {QStringLiteral("BINID"), binID}});
}

void TCStocktakeProgress::ChangeMethod(int binID, int stkID, int methodID)
{
    TCStocktake(FCore, FQuery).LockSession(binID, stkID);
    if (NewestSnapshotIsWIP(binID))
        throw Exception(QStringLiteral("Bin has an active snapshot in WIP status - cannot change method."));
    // Changes the method on the bin alone. The session's own STKMETHODID, which ProcessBins
    // returns as SESSIONMETHODID, is left as it was.
    RunSQL(FQuery, QStringLiteral("update BINS set STKMETHODID = :METHOD::int where BINID = :BINID::int"),
           {{QStringLiteral("METHOD"), methodID}, {QStringLiteral("BINID"), binID}});
}

void TCStocktakeProgress::SetActiveSnapshot(int ssID, int binID, int stkID)
{
    // Behind the bin's lock, as a release reads which snapshot it applies.
    TCStocktake(FCore, FQuery).LockSession(binID, stkID);
    // All three ids must match one snapshot, so one taken for another bin or session cannot become
    // the active one.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from BINS_SS where SSID = :SSID::int and BINID = :BINID::int"
                                 " and STKID = :STKID::int"),
                  {{QStringLiteral("SSID"), ssID}, {QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}})
        == 0)
        throw Exception(stocktake::ChangedMessage);
    // ReleasePass reads CLOSESSID to learn which snapshot it applies to the stock.
    RunSQL(FQuery,
           QStringLiteral("update BINSTKSESSION set CLOSESSID = :SSID::int where BINID = :BINID::int"
                          " and STKID = :STKID::int"),
           {{QStringLiteral("SSID"), ssID}, {QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}});
}

QDate TCStocktakeProgress::LookupSince(int entry, const QDate &today)
{
    // Entries other than 1 to 4 give a null date, which Lookup takes as no limit.
    switch (entry) {
    case 1:
        return today;
    // Qt counts Monday 1 to Sunday 7, so the remainder makes Sunday 0 and the step back runs from
    // 1 to 7 days. Wednesday goes back 3 + 1 = 4 days, Sunday 1, and Saturday 6 + 1 = 7, to the
    // Saturday a week earlier.
    case 2:
        // Day of the week counted Sunday 1 to Saturday 7: the window opens on the Saturday before.
        return today.addDays(-(today.dayOfWeek() % 7 + 1));
    case 3:
        // Qt shortens to the month's last day where needed: one month before 31 March is 28 or 29
        // February.
        return today.addMonths(-1);
    case 4:
        return today.addMonths(-2);
    default:
        return QDate();
    }
}

TStocktakeStatement TCStocktakeProgress::Lookup(const QString &binNo, const QDate &since, const QString &sort)
{
    TStocktakeStatement s;
    QStringList where;
    // An entry of blanks only counts as no filter.
    if (!binNo.trimmed().isEmpty()) {
        where << QStringLiteral("b.BINNO = :BINNO");
        s.Params.append({QStringLiteral("BINNO"), binNo});
    }
    // Midnight as the lower bound takes in the whole of the first day.
    if (since.isValid()) {
        where << QStringLiteral("s.CREATEDATE >= :SINCE");
        s.Params.append({QStringLiteral("SINCE"), QDateTime(since, QTime(0, 0))});
    }
    // Method and assigned user are kept on the bin, not on the session, so they describe the bin
    // as it is now. For a closed session the case has no else branch and gives null, instead of
    // showing a later count's values.
    s.SQL = QStringLiteral("select s.STKID, s.BINID, bu.BUILDINGDESC, a.AREADESC, b.BINNO,"
                           " case when s.CLOSEDATE is null then m.STKMETHODDESC end as STKMETHODDESC,"
                           " case when s.CLOSEDATE is null then ")
            + spd::UserName("u")
            + QStringLiteral(" end as ASSIGNEDTO, (select count(*) from BINS_SS c where c.BINID = s.BINID"
                             " and c.STKID = s.STKID) as COUNTED, s.CREATEDATE, ")
            + spd::UserName("cu") + QStringLiteral(" as CREATEDBY, s.CLOSEDATE, ") + spd::UserName("cl")
            + QStringLiteral(" as CLOSEDBY from BINSTKSESSION s join BINS b on b.BINID = s.BINID"
                             " left join AREAS a on a.AREAID = b.AREAID"
                             " left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID"
                             " left join STOCKTAKEMETHOD m on m.STKMETHODID = b.STKMETHODID"
                             " left join SYSUSERS u on u.UID = b.STKUID left join SYSUSERS cu on cu.UID = s.CREATEUID"
                             " left join SYSUSERS cl on cl.UID = s.CLOSEUID")
            + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and ")))
            + OrderByClause(sort, QStringLiteral("CREATEDATE DESC"));
    return s;
}

TStocktakeStatement TCStocktakeProgress::LiveHUs(int binID, const QString &sort)
{
    // An HU without lines stays in the list with a null QTY. A plain column added to the select
    // must also go into the group by.
    return {QStringLiteral("select h.HUID, h.HUNO, h.PALLETNO, st.STATUSDESC, sum(l.UNITQTY) as QTY from HUHEADER h"
                           " left join HULINE l on l.HUID = h.HUID left join STATUS st on st.STATUSID = h.STATUSID"
                           " where h.BINID = :BINID::int group by h.HUID, h.HUNO, h.PALLETNO, st.STATUSDESC")
                + OrderByClause(sort, QStringLiteral("HUNO")),
            {{QStringLiteral("BINID"), binID}}};
}

TStocktakeStatement TCStocktakeProgress::LookupSnapshots(int binID, int stkID, const QString &sort)
{
    return {spd::SnapshotColumns(QStringLiteral("APPLIED")) + OrderByClause(sort, QStringLiteral("SSID")),
            {{QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}}};
}

TStocktakeStatement TCStocktakeProgress::Adjustments(int huID, int binID, bool binBased, const QString &sort)
{
    TStocktakeStatement s;
    s.SQL = QStringLiteral("select sa.TRANID, sa.TRANDATE, r.REASONDESC, sa.UNITQTY, ") + spd::UserName("u")
            + QStringLiteral(" as TRANUSER, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, pm.DEPARTMENTNO,"
                             " pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, sa.DELIVERYID,"
                             " po.PONO, i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3"
                             " from STOCKADJUSTMENTS sa left join REASONS r on r.REASONID = sa.REASONID"
                             " left join SYSUSERS u on u.UID = sa.TRANUID left join ITEMS i on i.ITEMID = sa.ITEMID"
                             " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                             " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
                             " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
                             " left join DELIVERYHEADER d on d.DELIVERYID = sa.DELIVERYID"
                             " left join POHEADER po on po.POID = d.POID where ")
            + (binBased ? QStringLiteral("sa.BINID = :ID::int") : QStringLiteral("sa.HUID = :ID::int"))
            + OrderByClause(sort, QStringLiteral("TRANDATE"));
    // Must follow the same choice as the condition above, as both forms use the placeholder ID:
    // with huID 40 and binID 7, binBased binds 7 and otherwise 40.
    s.Params.append({QStringLiteral("ID"), binBased ? binID : huID});
    return s;
}
