/*
 * Builds the search and comparison statements of a stocktake and moves bins and single HUs into
 * and out of it. The searches only return SQL text with its parameters; the session methods run
 * theirs on one shared query and commit nothing, so the caller must hold a transaction around
 * them, as RunStocktakeRows does for each row. AddBin and AddHU check the stock under row locks,
 * open a session and mark the stock, and CloseStocktakeSession takes those marks back. The bin's
 * row ties this together: its STKID, STATUSID and STKISPARTIAL name the current session and the
 * kind of count, and LockSession tests them before a session is changed.
 */
#include "inventory/stocktake/uStocktake.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

using namespace stocktake;

namespace stocktake_detail {

QString Quoted(const QString &huNo)
{
    return QStringLiteral("HU '") + huNo + QStringLiteral("'");
}

// The texts of the numbers filters take; raises the conversion refusal for any other.
double NumberOf(const QString &text)
{
    // Without the flag a failed conversion would pass as 0 and silently filter on zero. Empty text
    // fails too, so callers skip blank values before they get here.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text.trimmed() + QStringLiteral("' is not a valid number"));
    return value;
}

// The item and product conditions both tabs share, on aliases i, pm and cu.
void AddItemConditions(QStringList &where, TSqlParams &params, const TStocktakeItemFilter &f)
{
    // The value is bound as a parameter, but column and name are pasted into the SQL, so they must
    // stay literals from this code. A blank value adds neither condition nor parameter, which
    // keeps the two lists in step.
    auto equal = [&](const QString &column, const QString &name, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        where << column + QStringLiteral(" = :") + name;
        params.append({name, value.trimmed()});
    };
    if (!f.CustomerID.isEmpty()) {
        where << QStringLiteral("i.CUSTOMERID = :CUSTOMERID::int");
        params.append({QStringLiteral("CUSTOMERID"), f.CustomerID.toInt()});
    }
    // The helper's text is appended directly to the column name, so it brings its own operator and
    // value; that is why no parameter is added here.
    if (!f.DepartmentNo.trimmed().isEmpty())
        where << QStringLiteral("pm.DEPARTMENTNO") + LikeOrEqualsCondition(f.DepartmentNo.trimmed());
    equal(QStringLiteral("i.ITEMATT1"), QStringLiteral("ITEMATT1"), f.ItemAtt1);
    equal(QStringLiteral("i.ITEMATT2"), QStringLiteral("ITEMATT2"), f.ItemAtt2);
    equal(QStringLiteral("pm.STYLENO"), QStringLiteral("STYLENO"), f.StyleNo);
    equal(QStringLiteral("pm.COLOURDESC"), QStringLiteral("COLOURDESC"), f.Colour);
    equal(QStringLiteral("pm.SIZEDESC"), QStringLiteral("SIZEDESC"), f.Size);
    equal(QStringLiteral("pm.SKUNO"), QStringLiteral("SKUNO"), f.SKU);
    // The array counts from 0 and the columns from 1: n = 0 reads ItemAttValue[0] and filters on
    // ITEMATTVALUE1, n = 2 ends at ITEMATTVALUE3.
    for (int n = 0; n < 3; ++n) {
        const QString &value = f.ItemAttValue[size_t(n)];
        if (value.trimmed().isEmpty())
            continue;
        const QString name = QStringLiteral("ITEMATTVALUE%1").arg(n + 1);
        where << QStringLiteral("i.") + name + QStringLiteral(" = :") + name + QStringLiteral("::float8");
        // Text that is not a number throws here, after the condition was added, so the half-built
        // statement is abandoned with the exception.
        params.append({name, NumberOf(value)});
    }
}

// The client condition: one client, or any of the user's (and with orNone no client).
void AddClientCondition(QStringList &where, TSqlParams &params, const QString &clientID,
                        const QStringList &userClientIDs, bool orNone)
{
    // The null test matters for statements that reach CUSTOMERS by a left join: a row without a
    // customer has a null CLIENTID, which the any() test alone would drop.
    if (clientID.isEmpty()) {
        where << (orNone ? QStringLiteral("(cu.CLIENTID = any(:CLIENTS::int[]) or cu.CLIENTID is null)")
                         : QStringLiteral("cu.CLIENTID = any(:CLIENTS::int[])"));
        params.append({QStringLiteral("CLIENTS"), IdArrayText(userClientIDs)});
    } else {
        where << QStringLiteral("cu.CLIENTID = :CLIENTID::int");
        params.append({QStringLiteral("CLIENTID"), clientID.toInt()});
    }
}

QString WhereClause(const QStringList &where)
{
    // No conditions give an empty string, so the caller can append the result to its FROM part
    // without a test.
    return where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
}

// The HUs in stocktake (alias h) that the session STK holds: every one of the bin in a
// whole-bin count; in a count of single HUs the HU its session was made for and those its
// snapshots name, but never the HU another open session of the bin was made for. A
// session from before sessions named their HU holds what no other session claims.
#define HELD_BY_SESSION(STK)                                                                                          \
    "(not exists (select 1 from BINS pb where pb.BINID = h.BINID and pb.STKISPARTIAL = 1)"                             \
    " or (not exists (select 1 from BINSTKSESSION o where o.BINID = h.BINID and o.CLOSEDATE is null"                  \
    " and o.STKID <> " STK " and o.HUID = h.HUID)"                                                                    \
    " and (exists (select 1 from BINS_SS y join HUHEADER_SS x on x.SSID = y.SSID where y.STKID = " STK                \
    " and x.HUID = h.HUID)"                                                                                           \
    " or exists (select 1 from BINSTKSESSION k where k.STKID = " STK " and (k.HUID = h.HUID or (k.HUID is null"       \
    " and not exists (select 1 from BINS_SS y join HUHEADER_SS x on x.SSID = y.SSID where y.STKID = k.STKID)))))))"
// The macro argument is pasted as SQL text at each use of STK, so a subselect works as well as a
// parameter. This form finds the session through the snapshot, which spares the pairing a separate
// STKID parameter. The surrounding statement must use the alias h for HUHEADER.
#define HELD_BY_SNAPSHOT_SESSION HELD_BY_SESSION("(select ss.STKID from BINS_SS ss where ss.SSID = :SSID::int)")

// One side of the pairing: the HU rows with their lines, a line's match key telling a
// pair by line id ("i") from the n-th line of its HU and item ("n").
const char *const PairingBody =
    "with SS as ("
    " select h.HUID, h.HUNO, h.PALLETNO, h.BINID, h.HUEXPIRYDATE, l.HULINEID, l.ITEMID, l.UNITQTY"
    " from HUHEADER_SS h left join HULINE_SS l on l.SSID = h.SSID and l.HUID = h.HUID"
    " where h.SSID = :SSID::int),"
    " LV as ("
    " select h.HUID, h.HUNO, h.PALLETNO, h.BINID, h.ROUTEID, h.HUEXPIRYDATE, l.HULINEID, l.ITEMID, l.UNITQTY"
    " from HUHEADER h left join HULINE l on l.HUID = h.HUID"
    " where h.BINID = :BINID::int and h.STATUSID = 1054 and "
    HELD_BY_SNAPSHOT_SESSION "),"
    " BYID as ("
    " select s.HULINEID from SS s join LV v on v.HULINEID = s.HULINEID and v.BINID = s.BINID and v.HUID = s.HUID"
    " and v.ITEMID = s.ITEMID),"
    " SK as ("
    " select s.*, case when s.HULINEID in (select HULINEID from BYID) then 'i' || s.HULINEID"
    " else 'n' || row_number() over (partition by s.BINID, s.HUID, s.ITEMID,"
    " s.HULINEID in (select HULINEID from BYID) order by s.HULINEID) end as MATCHKEY from SS s),"
    " LK as ("
    " select v.*, case when v.HULINEID in (select HULINEID from BYID) then 'i' || v.HULINEID"
    " else 'n' || row_number() over (partition by v.BINID, v.HUID, v.ITEMID,"
    " v.HULINEID in (select HULINEID from BYID) order by v.HULINEID) end as MATCHKEY from LV v)"
    " select s.HUID as S_HUID, s.HUNO as S_HUNO, s.PALLETNO as S_PALLETNO, s.HULINEID as S_HULINEID,"
    " sb.BINNO as S_BINNO, s.ITEMID as S_ITEMID, s.UNITQTY as S_UNITQTY, sb.AREAID as S_AREAID,"
    " sa.BUILDINGID as S_BUILDINGID, s.HUEXPIRYDATE as S_HUEXPIRYDATE,"
    " sa.AREANO || ' - ' || sa.AREADESC as S_AREA, sp.STYLENO as S_STYLENO, sp.STYLEDESC as S_STYLEDESC,"
    " sp.SKUNO as S_SKUNO,"
    " v.HUID as L_HUID, v.HUNO as L_HUNO, v.PALLETNO as L_PALLETNO, v.HULINEID as L_HULINEID,"
    " lb.BINNO as L_BINNO, v.ITEMID as L_ITEMID, v.UNITQTY as L_UNITQTY, lb.AREAID as L_AREAID,"
    " la.BUILDINGID as L_BUILDINGID, v.ROUTEID as L_ROUTEID, v.HUEXPIRYDATE as L_HUEXPIRYDATE,"
    " la.AREANO || ' - ' || la.AREADESC as L_AREA, lp.STYLENO as L_STYLENO, lp.STYLEDESC as L_STYLEDESC,"
    " lp.SKUNO as L_SKUNO,"
    " abs(coalesce(v.UNITQTY, 0) - coalesce(s.UNITQTY, 0)) as DRIFT,"
    " (s.UNITQTY is distinct from v.UNITQTY) as DIFFERS"
    " from SK s full outer join LK v on v.BINID = s.BINID and v.HUID = s.HUID and v.ITEMID = s.ITEMID"
    " and v.MATCHKEY = s.MATCHKEY"
    " left join BINS sb on sb.BINID = s.BINID left join AREAS sa on sa.AREAID = sb.AREAID"
    " left join ITEMS si on si.ITEMID = s.ITEMID left join PRODUCTMASTER sp on sp.PRODUCTID = si.PRODUCTID"
    " left join BINS lb on lb.BINID = v.BINID left join AREAS la on la.AREAID = lb.AREAID"
    " left join ITEMS li on li.ITEMID = v.ITEMID left join PRODUCTMASTER lp on lp.PRODUCTID = li.PRODUCTID";

} // namespace stocktake_detail

namespace sd = stocktake_detail;

// Looks at the same fields that AddItemConditions turns into conditions; a new field has to be
// added in both places, or a filled filter would be reported as blank.
bool TStocktakeItemFilter::Blank() const
{
    bool values = false;
    for (const QString &v : ItemAttValue)
        values = values || !v.trimmed().isEmpty();
    return CustomerID.isEmpty() && ItemAtt1.trimmed().isEmpty() && ItemAtt2.trimmed().isEmpty()
           && StyleNo.trimmed().isEmpty() && Colour.trimmed().isEmpty() && Size.trimmed().isEmpty()
           && SKU.trimmed().isEmpty() && !values && DepartmentNo.isEmpty();
}

// Building, transaction, readiness and count conditions are not considered: a filter with only a
// building chosen still counts as unnarrowed.
bool TStocktakeBinFilter::Unnarrowed() const
{
    return AreaID.isEmpty() && BinNos.isEmpty() && AllClients && Item.Blank();
}

// The statement that receives these conditions must use the aliases a for AREAS and b for BINS. An
// empty id leaves its level open, so both empty add nothing.
void AddLocationConditions(QStringList &where, TSqlParams &params, const QString &buildingID, const QString &areaID)
{
    if (!buildingID.isEmpty()) {
        where << QStringLiteral("a.BUILDINGID = :BUILDINGID::int");
        params.append({QStringLiteral("BUILDINGID"), buildingID.toInt()});
    }
    if (!areaID.isEmpty()) {
        where << QStringLiteral("b.AREAID = :AREAID::int");
        params.append({QStringLiteral("AREAID"), areaID.toInt()});
    }
}

TCStocktake::TCStocktake(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCStocktake::PairingSQL(bool onlyDifferences)
{
    return QLatin1String(sd::PairingBody)
           + (onlyDifferences ? QStringLiteral(" where s.UNITQTY is distinct from v.UNITQTY") : QString());
}

// The bin must be the one the snapshot was taken of. Rows pair only on equal BINID, so another bin
// would show each line on one side alone.
TStocktakeStatement TCStocktake::Pairing(int ssID, int binID, bool onlyDifferences)
{
    return {PairingSQL(onlyDifferences), {{QStringLiteral("SSID"), ssID}, {QStringLiteral("BINID"), binID}}};
}

// Starts from bins in status 1700 and lets each filled filter field add a condition together with
// its parameter. Nothing is run here; the caller gets the text and parameters as one statement.
TStocktakeStatement TCStocktake::BinSearch(const TStocktakeBinFilter &f, const QStringList &userClientIDs)
{
    TStocktakeStatement s;
    QStringList where;
    where << QStringLiteral("b.STATUSID = 1700");
    AddLocationConditions(where, s.Params, f.BuildingID, f.AreaID);
    // Blank entries are dropped first. If nothing else is left, there is no bin condition at all,
    // rather than one that matches no bin.
    QStringList bins;
    for (const QString &b : f.BinNos)
        if (!b.trimmed().isEmpty())
            bins << b.trimmed();
    if (!bins.isEmpty()) {
        where << QStringLiteral("b.BINNO = any(:BINNOS::varchar[])");
        s.Params.append({QStringLiteral("BINNOS"), TextArrayText(bins)});
    }
    // Bins without stock have no client and stay listed under all clients.
    sd::AddClientCondition(where, s.Params, f.AllClients ? QString() : f.ClientID, userClientIDs, true);
    sd::AddItemConditions(where, s.Params, f.Item);
    // The journals are tested per bin rather than joined, so the quantities are not
    // counted once per movement; bins without stock have no transactions to show.
    if (f.TransactionFilter >= 1 && f.TransactionFilter <= 4) {
        s.Params.append({QStringLiteral("TRANFROM"), QDateTime(f.From, QTime(0, 0))});
        // The upper bound is midnight after the last day and is compared with <, so the whole last
        // day is included: from the 3rd to the 5th means from the 3rd at 00:00 up to, but not
        // including, the 6th at 00:00.
        s.Params.append({QStringLiteral("TRANTO"), QDateTime(f.To.addDays(1), QTime(0, 0))});
        // Stays empty for filter 1, which accepts movements of any type, and for filter 4, which
        // reads STOCKADJUSTMENTS instead.
        QString types;
        if (f.TransactionFilter == 2)
            types = QStringLiteral(" and m.TRANTYPEID in (120, 121)");
        else if (f.TransactionFilter == 3)
            types = QStringLiteral(" and m.TRANTYPEID in (113, 114)");
        where << QStringLiteral("l.HULINEID is not null");
        // An adjustment belongs to one bin, while a movement counts for the bin it left as well as
        // the one it reached.
        if (f.TransactionFilter == 4)
            where << QStringLiteral("exists (select 1 from STOCKADJUSTMENTS m where m.BINID = b.BINID"
                                    " and m.TRANDATE >= :TRANFROM and m.TRANDATE < :TRANTO)");
        else
            where << QStringLiteral("exists (select 1 from MOVEMENTS m where (m.FROMBINID = b.BINID or m.TOBINID = "
                                    "b.BINID) and m.TRANDATE >= :TRANFROM and m.TRANDATE < :TRANTO")
                         + types + QStringLiteral(")");
    }
    // Narrows the list by conditions that AddBin tests again under its locks, since stock can
    // change between the search and the start of the count. The left join to the lines lets an HU
    // without lines still exclude its bin through its route.
    if (f.ReadyOnly) {
        where << QStringLiteral(
            "not exists (select 1 from HUHEADER h2 left join HULINE l2 on l2.HUID = h2.HUID where h2.BINID = b.BINID"
            " and (l2.STATUSID <> :AVAILABLE::int or h2.ROUTEID is not null))"
            " and not exists (select 1 from HUROUTE r where r.BINID = b.BINID)");
        s.Params.append({QStringLiteral("AVAILABLE"), kAvailable});
    }
    // Counts the bin's snapshots closed since the given day and keeps the bin while there are
    // fewer than TIMES: with 2, bins with none or one stay. Open snapshots have a null CLOSEDATE
    // and fail the comparison, although the COUNTED column includes them.
    if (f.NotCounted) {
        where << QStringLiteral("(select count(*) from BINS_SS c where c.BINID = b.BINID and c.CLOSEDATE >= :SINCE)"
                                " < :TIMES::int");
        s.Params.append({QStringLiteral("SINCE"), QDateTime(f.NotCountedSince, QTime(0, 0))});
        s.Params.append({QStringLiteral("TIMES"), f.NotCountedTimes});
    }
    // The left joins keep bins without stock, and coalesce shows them with 0 instead of null. A
    // condition on an item or product column still removes them, because their values are null.
    // The snapshot figures come from subselects, so several snapshots of a bin do not multiply the
    // sum.
    s.SQL = QStringLiteral(
                "select b.BINID, b.BINNO, a.AREADESC, bu.BUILDINGDESC, coalesce(sum(l.UNITQTY), 0) as UNITQTY,"
                " (select count(*) from BINS_SS c where c.BINID = b.BINID) as COUNTED,"
                " (select max(c.CLOSEDATE) from BINS_SS c where c.BINID = b.BINID) as LASTCOUNT"
                " from BINS b join AREAS a on a.AREAID = b.AREAID"
                " left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID"
                " left join HUHEADER h on h.BINID = b.BINID left join HULINE l on l.HUID = h.HUID"
                " left join ITEMS i on i.ITEMID = l.ITEMID left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID")
            + sd::WhereClause(where)
            + QStringLiteral(" group by b.BINID, b.BINNO, a.AREADESC, bu.BUILDINGDESC")
            + OrderByClause(f.Sort, QStringLiteral("BINNO"));
    return s;
}

// Movements picks one of two statements: 0 searches the HUs where they stand, any other value
// searches the moves that took them from a bin. Both return the same columns in the same order, so
// one grid can show either; keep them aligned when adding a column.
TStocktakeStatement TCStocktake::HUSearch(const TStocktakeHUFilter &f, const QStringList &userClientIDs)
{
    TStocktakeStatement s;
    QStringList where;
    // No null client is allowed for here, as both statements use inner joins down to CUSTOMERS and
    // cannot return a row without one.
    sd::AddClientCondition(where, s.Params, f.ClientID, userClientIDs, false);
    sd::AddItemConditions(where, s.Params, f.Item);
    const QString counts =
        QStringLiteral("(select max(c.ENDDATE) from HUHEADER_SS c where c.HUID = h.HUID) as LASTCOUNT,"
                       " (select count(*) from HUHEADER_SS c where c.HUID = h.HUID) as COUNTED");
    // Added once for both statements, which use the same parameter name on different columns. It
    // is left out when no HU is given, because then neither text mentions it.
    if (f.HUID > 0)
        s.Params.append({QStringLiteral("HUID"), f.HUID});
    // HUs already in stocktake, status 1054, are left out of this statement only; the search by
    // movements does not test the status.
    if (f.Movements == 0) {
        where << QStringLiteral("h.STATUSID <> 1054");
        if (f.HUID > 0)
            where << QStringLiteral("h.HUID = :HUID::int");
        // QTY adds up just the lines that pass the filters: an HU with 5 of one SKU and 3 of
        // another shows 5 when filtered on the first. The inner join to HULINE leaves out HUs
        // without lines.
        s.SQL = QStringLiteral("select h.HUNO, h.BINID, bu.BUILDINGDESC, a.AREADESC, b.BINNO,"
                               " sum(l.UNITQTY) as QTY, ")
                + counts
                + QStringLiteral(", h.HUID from HUHEADER h left join BINS b on b.BINID = h.BINID"
                                 " left join AREAS a on a.AREAID = b.AREAID"
                                 " left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID"
                                 " join HULINE l on l.HUID = h.HUID join ITEMS i on i.ITEMID = l.ITEMID"
                                 " join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                                 " join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID")
                + sd::WhereClause(where)
                + QStringLiteral(" group by h.HUID, h.HUNO, h.BINID, bu.BUILDINGDESC, a.AREADESC, b.BINNO");
    } else {
        // Either the moves before FirstDay or those from FirstDay to the end of today. TOMORROW is
        // bound only in the second case, where the text uses it.
        if (f.OlderOnly) {
            where << QStringLiteral("m.TRANDATE < :FIRSTDAY");
        } else {
            where << QStringLiteral("m.TRANDATE >= :FIRSTDAY and m.TRANDATE < :TOMORROW");
            s.Params.append({QStringLiteral("TOMORROW"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))});
        }
        s.Params.append({QStringLiteral("FIRSTDAY"), QDateTime(f.FirstDay, QTime(0, 0))});
        if (f.Movements == 2)
            where << QStringLiteral("m.TRANTYPEID in (120, 121)");
        else if (f.Movements == 3)
            where << QStringLiteral("m.TRANTYPEID in (113, 114)");
        if (f.HUID > 0)
            where << QStringLiteral("m.FROMHUID = :HUID::int");
        // QTY is a subselect because joining the lines would count them once per movement; it
        // therefore covers the whole HU, whatever the item filter says. Grouping by TOBINID folds
        // repeated moves to one bin into a single row, while an HU moved to two bins appears
        // twice.
        s.SQL = QStringLiteral("select h.HUNO, m.TOBINID as BINID, bu.BUILDINGDESC, a.AREADESC, b.BINNO,"
                               " (select sum(q.UNITQTY) from HULINE q where q.HUID = h.HUID) as QTY, ")
                + counts
                + QStringLiteral(", h.HUID from MOVEMENTS m join HUHEADER h on h.HUID = m.FROMHUID"
                                 " left join BINS b on b.BINID = m.TOBINID left join AREAS a on a.AREAID = m.TOAREAID"
                                 " left join BUILDINGS bu on bu.BUILDINGID = m.TOBUILDINGID"
                                 " join ITEMS i on i.ITEMID = m.ITEMID"
                                 " join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                                 " join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID")
                + sd::WhereClause(where)
                + QStringLiteral(" group by h.HUID, h.HUNO, m.TOBINID, bu.BUILDINGDESC, a.AREADESC, b.BINNO");
    }
    // Appended after either branch, so the sort may only use column names that both statements
    // have; HUNO is the fallback.
    s.SQL += OrderByClause(f.Sort, QStringLiteral("HUNO"));
    return s;
}

int TCStocktake::HUIDOfNo(const QString &huNo)
{
    // Should several HUs carry the number, the lowest HUID is taken, so the answer is the same
    // each time. The default 0 stands for no match and leads to the refusal below.
    const int id = SelectInt(FQuery, QStringLiteral("select HUID from HUHEADER where HUNO = :HUNO order by HUID limit 1"),
                             {{QStringLiteral("HUNO"), huNo.trimmed()}}, 0);
    if (id <= 0)
        throw Exception(sd::Quoted(huNo.trimmed()) + QStringLiteral(" does not exist."));
    return id;
}

// Puts a whole bin into stocktake and returns the id of the new session. All refusals come before
// the first write. Rows are locked from the bin to its HUs to their lines, the latter two in id
// order, so two calls that overlap wait for each other instead of deadlocking.
int TCStocktake::AddBin(int binID, int methodID)
{
    // The bin, its HUs and their lines stay locked until the caller commits, so a
    // handheld's move between the checks and the writes cannot slip through.
    const TSqlParams bin{{QStringLiteral("BINID"), binID}};
    // A bin that does not exist yields the default 0 and is refused with the same message as an
    // inactive one.
    if (SelectInt(FQuery, QStringLiteral("select STATUSID from BINS where BINID = :BINID::int for update"), bin, 0)
        != BinActive)
        throw Exception(QStringLiteral("Bin is not in active status."));
    // The rows themselves are not read; the statement is run for its locks, and the result is
    // closed so that the query is free for the next one.
    RunSQL(FQuery, QStringLiteral("select HUID from HUHEADER where BINID = :BINID::int order by HUID for update"), bin);
    FQuery.Close();
    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID from HULINE l join HUHEADER h on h.HUID = l.HUID"
                          " where h.BINID = :BINID::int order by l.HULINEID for update of l"),
           bin);
    FQuery.Close();
    // A line with a null status is refused as well: "is distinct from" treats null as different,
    // whereas <> would give null and let the line pass uncounted.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from HULINE l join HUHEADER h on h.HUID = l.HUID"
                                 " where h.BINID = :BINID::int and l.STATUSID is distinct from :AVAILABLE::int"),
                  {{QStringLiteral("BINID"), binID}, {QStringLiteral("AVAILABLE"), kAvailable}})
        > 0)
        throw Exception(QStringLiteral("Bin contents is not in available status."));
    // Routes are tested from both ends: here for HUs about to leave the bin, and next for routes
    // that would bring something into it.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from HUHEADER where BINID = :BINID::int and ROUTEID is not null"), bin)
        > 0)
        throw Exception(QStringLiteral("One or more HUs in this bin has active routes assigned to them."));
    if (SelectInt(FQuery, QStringLiteral("select count(*) from HUROUTE where BINID = :BINID::int"), bin) > 0)
        throw Exception(QStringLiteral("Bin is the destination for active route(s)."));
    // The sum over no lines is null, for which the default -1 stands. That tells a bin without
    // lines from one whose lines add up to 0; only the first is stored as empty.
    const int units = SelectInt(FQuery,
                                QStringLiteral("select sum(l.UNITQTY) from HULINE l join HUHEADER h on h.HUID = l.HUID"
                                               " where h.BINID = :BINID::int"),
                                bin, -1);
    const bool empty = units < 0;
    // AddBin and AddHU draw from the same sequence, so a session id is unique across both kinds of
    // count, and CloseStocktakeSession can take the highest one as the newest.
    const int stkID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_STKID"));
    RunSQL(FQuery,
           QStringLiteral("insert into BINSTKSESSION (STKID, BINID, STKMETHODID, CREATEUID, ISBINEMPTY, UNITCOUNT)"
                          " values (:STKID::int, :BINID::int, :METHOD::int, :UID::int, :EMPTY::int, :UNITS::int)"),
           {{QStringLiteral("STKID"), stkID},
            {QStringLiteral("BINID"), binID},
            {QStringLiteral("METHOD"), methodID},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("EMPTY"), empty ? 1 : 0},
            {QStringLiteral("UNITS"), empty ? 0 : units}});
    // STKISPARTIAL = 0 marks the whole-bin count: it makes every HU in stocktake in this bin
    // belong to the session and makes LockSession insist on this STKID and status.
    RunSQL(FQuery,
           QStringLiteral("update BINS set STATUSID = 1710, STKMETHODID = :METHOD::int, STKID = :STKID::int,"
                          " STKISPARTIAL = 0 where BINID = :BINID::int"),
           {{QStringLiteral("METHOD"), methodID}, {QStringLiteral("STKID"), stkID}, {QStringLiteral("BINID"), binID}});
    RunSQL(FQuery,
           QStringLiteral("update HULINE set STATUSID = :INSTOCKTAKE::int where HUID in (select HUID from HUHEADER"
                          " where BINID = :BINID::int)"),
           {{QStringLiteral("INSTOCKTAKE"), LineInStocktake}, {QStringLiteral("BINID"), binID}});
    RunSQL(FQuery, QStringLiteral("update HUHEADER set STATUSID = 1054 where BINID = :BINID::int"), bin);
    return stkID;
}

// Puts one HU into stocktake and returns the id of its own session, so a bin can have several open
// at once. The HU's row is locked by the first read, so its status and route cannot change before
// the writes.
int TCStocktake::AddHU(int huID, const QString &huNo, int binID, int methodID)
{
    const TSqlParams hu{{QStringLiteral("HUID"), huID}};
    RunSQL(FQuery, QStringLiteral("select STATUSID, ROUTEID from HUHEADER where HUID = :HUID::int for update"), hu);
    const QString name = sd::Quoted(huNo);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(name + QStringLiteral(" does not exist."));
    }
    // The values are copied out before Close, because the statements that follow reuse the same
    // query.
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    const bool routed = !FQuery.FieldByName("ROUTEID").IsNull();
    FQuery.Close();
    // Tested ahead of the general status check, which would refuse the HU too but with a less
    // exact message.
    if (status == HUInStocktake)
        throw Exception(name + QStringLiteral(" is already in stocktake."));
    if (status != kIdle)
        throw Exception(name + QStringLiteral(" is not in IDLE status."));
    if (routed)
        throw Exception(name + QStringLiteral(" has active routes assigned."));
    RunSQL(FQuery, QStringLiteral("select HULINEID from HULINE where HUID = :HUID::int order by HULINEID for update"), hu);
    FQuery.Close();
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from HULINE where HUID = :HUID::int"
                                 " and STATUSID is distinct from :AVAILABLE::int"),
                  {{QStringLiteral("HUID"), huID}, {QStringLiteral("AVAILABLE"), kAvailable}})
        > 0)
        throw Exception(name + QStringLiteral(" contains stock that is not in available status."));
    // The bin's row is updated below and is also what LockSession locks, so starting a session and
    // closing another in the same bin take turns.
    RunSQL(FQuery, QStringLiteral("select BINID from BINS where BINID = :BINID::int for update"),
           {{QStringLiteral("BINID"), binID}});
    FQuery.Close();
    const int stkID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_STKID"));
    // HUID is what ties the session to its HU: HELD_BY_SESSION reads it to give this HU to this
    // session and keep it from the bin's other open ones.
    RunSQL(FQuery,
           QStringLiteral("insert into BINSTKSESSION (STKID, BINID, STKMETHODID, CREATEUID, HUID)"
                          " values (:STKID::int, :BINID::int, :METHOD::int, :UID::int, :HUID::int)"),
           {{QStringLiteral("STKID"), stkID},
            {QStringLiteral("BINID"), binID},
            {QStringLiteral("METHOD"), methodID},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("HUID"), huID}});
    // The bin's own STATUSID is left as it was, since only one HU is being counted. STKID now
    // names this session; earlier ones stay open in BINSTKSESSION and are found there.
    RunSQL(FQuery,
           QStringLiteral("update BINS set STKMETHODID = :METHOD::int, STKID = :STKID::int, STKISPARTIAL = 1"
                          " where BINID = :BINID::int"),
           {{QStringLiteral("METHOD"), methodID}, {QStringLiteral("STKID"), stkID}, {QStringLiteral("BINID"), binID}});
    RunSQL(FQuery, QStringLiteral("update HUHEADER set STATUSID = 1054 where HUID = :HUID::int"), hu);
    RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = :INSTOCKTAKE::int where HUID = :HUID::int"),
           {{QStringLiteral("INSTOCKTAKE"), LineInStocktake}, {QStringLiteral("HUID"), huID}});
    return stkID;
}

// Locks the bin's row until the caller's transaction ends and throws unless the session is still
// open. Returns true for a count of single HUs. Example: with sessions 41 and 42 open and the bin
// at 42, session 41 is accepted in a partial count, but refused in a whole-bin count, where the
// bin must name the session itself.
bool TCStocktake::LockSession(int binID, int stkID)
{
    RunSQL(FQuery,
           QStringLiteral("select STATUSID, STKID, STKISPARTIAL from BINS where BINID = :BINID::int for update"),
           {{QStringLiteral("BINID"), binID}});
    // A missing bin leaves all values at 0 or false, so it ends in the same refusal as a session
    // that has been closed.
    const bool found = !FQuery.Eof();
    const int status = found ? FQuery.FieldByName("STATUSID").AsInteger() : 0;
    const int current = found ? FQuery.FieldByName("STKID").AsInteger() : 0;
    const bool partial = found && FQuery.FieldByName("STKISPARTIAL").AsInteger() == 1;
    FQuery.Close();
    // A bin counted by single HUs has a session for each; any of them still open is
    // the bin's.
    const bool open = found && stkID > 0
                      && (partial ? OpenPartialSession(binID, stkID) : current == stkID && status == BinInStocktake);
    if (!open)
        throw Exception(ChangedMessage);
    return partial;
}

// The bin is tested along with the session, so an id that belongs to another bin does not pass.
bool TCStocktake::OpenPartialSession(int binID, int stkID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from BINSTKSESSION where STKID = :STKID::int"
                                    " and BINID = :BINID::int and CLOSEDATE is null"),
                     {{QStringLiteral("STKID"), stkID}, {QStringLiteral("BINID"), binID}})
           > 0;
}

// Example: a partial bin has session 41 for one HU and session 42 for another, both open. The
// count for 41 is 1, because the second HU is claimed by 42. In a whole-bin count all HUs in
// stocktake in the bin are counted.
int TCStocktake::HeldHUCount(int binID, int stkID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from HUHEADER h where h.BINID = :BINID::int and h.STATUSID = 1054"
                                    " and " HELD_BY_SESSION(":STKID::int")),
                     {{QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}});
}

// The lock comes first, so a session that someone else has just closed is refused before its stock
// is touched.
void TCStocktake::CancelStocktake(int binID, int stkID)
{
    LockSession(binID, stkID);
    CloseStocktakeSession(binID, true, stkID);
}

// Releases the stock of a session, closes it and then settles the bin; with cancel its snapshots
// are deleted too. It does not check the session itself, so the caller should have passed
// LockSession, as CancelStocktake does.
void TCStocktake::CloseStocktakeSession(int binID, bool cancel, int stkID)
{
    const TSqlParams bin{{QStringLiteral("BINID"), binID}};
    // The snapshots must go while the session is open, because DeleteBinSnapshot calls
    // LockSession, which refuses a closed one.
    if (cancel) {
        // The ids are read into a list before the loop, since each deletion runs on the same query
        // and would replace an open result.
        const QList<int> snapshots =
            SelectIntList(FQuery,
                          QStringLiteral("select SSID from BINS_SS where BINID = :BINID::int and STKID = :STKID::int"
                                         " order by SSID"),
                          {{QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}});
        for (int ssID : snapshots)
            DeleteBinSnapshot(ssID, stkID);
    }
    // Only the HUs this session holds: another session of single HUs in the bin keeps its own.
    const TSqlParams held{{QStringLiteral("BINID"), binID}, {QStringLiteral("STKID"), stkID}};
    // The lines are released before their HUs: this statement finds them through HUs with status
    // 1054, and after the next update there would be none left. Only lines marked as in stocktake
    // are changed; any other status stays.
    RunSQL(FQuery,
           QStringLiteral("update HULINE set STATUSID = :AVAILABLE::int where STATUSID = :INSTOCKTAKE::int and HUID in"
                          " (select h.HUID"
                          " from HUHEADER h where h.BINID = :BINID::int and h.STATUSID = 1054 and "
                          HELD_BY_SESSION(":STKID::int") ")"),
           held + TSqlParams{{QStringLiteral("AVAILABLE"), kAvailable}, {QStringLiteral("INSTOCKTAKE"), LineInStocktake}});
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER h set STATUSID = :IDLE::int, HUCOUNTID = null"
                          " where h.BINID = :BINID::int and h.STATUSID = 1054 and " HELD_BY_SESSION(":STKID::int")),
           held + TSqlParams{{QStringLiteral("IDLE"), kIdle}});
    // Closed before the search for other sessions, which takes only those without a CLOSEDATE and
    // so cannot return this one.
    RunSQL(FQuery,
           QStringLiteral("update BINSTKSESSION set CLOSEDATE = localtimestamp, CLOSEUID = :UID::int"
                          " where STKID = :STKID::int"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("STKID"), stkID}});
    // A bin with other open sessions of single HUs stays in its count, at the newest of them.
    RunSQL(FQuery,
           QStringLiteral("select s.STKID, s.STKMETHODID, b.STKID as CURRENT from BINS b join BINSTKSESSION s"
                          " on s.BINID = b.BINID and s.CLOSEDATE is null"
                          " where b.BINID = :BINID::int and b.STKISPARTIAL = 1 order by s.STKID desc limit 1"),
           bin);
    // A whole-bin count yields no row here because of the STKISPARTIAL condition, and goes
    // straight to the reset of the bin at the end.
    const bool others = !FQuery.Eof();
    const int newest = others ? FQuery.FieldByName("STKID").AsInteger() : 0;
    const int newestMethod = others ? FQuery.FieldByName("STKMETHODID").AsInteger() : 0;
    const bool wasCurrent = others && FQuery.FieldByName("CURRENT").AsInteger() == stkID;
    FQuery.Close();
    if (others) {
        // The bin is moved only if it named the session just closed. With 41, 42 and 43 open and
        // the bin at 43, closing 43 moves it to 42, while closing 41 leaves it at 43.
        if (wasCurrent)
            RunSQL(FQuery,
                   QStringLiteral("update BINS set STKID = :STKID::int, STKMETHODID = :METHOD::int"
                                  " where BINID = :BINID::int"),
                   {{QStringLiteral("STKID"), newest},
                    {QStringLiteral("METHOD"), newestMethod},
                    {QStringLiteral("BINID"), binID}});
        // Leaving here keeps STKISPARTIAL at 1, which LockSession needs to accept the sessions
        // that remain.
        return;
    }
    // With no session left, the bin loses its count fields and returns to status 1700, the one
    // BinSearch lists.
    RunSQL(FQuery,
           QStringLiteral("update BINS set STKMETHODID = null, STKUID = null, STKID = null, STKISPARTIAL = 0,"
                          " STATUSID = 1700 where BINID = :BINID::int"),
           bin);
}

// Deletes one snapshot of an open session. The bin is looked up from the session, so the caller
// needs only the two ids; the session must still be open or nothing is deleted.
void TCStocktake::DeleteBinSnapshot(int ssID, int stkID)
{
    // Behind the bin's lock a release applying this snapshot has ended before it goes; any
    // open session of a bin counted by single HUs may lose one.
    const int binID = SelectInt(FQuery, QStringLiteral("select BINID from BINSTKSESSION where STKID = :STKID::int"),
                                {{QStringLiteral("STKID"), stkID}}, 0);
    if (binID <= 0)
        throw Exception(ChangedMessage);
    // When called from a cancel, the same transaction already holds this lock, so asking again
    // does not wait.
    LockSession(binID, stkID);
    const TSqlParams ss{{QStringLiteral("SSID"), ssID}};
    // The order runs from the lines over the HUs to the bin's snapshot row, so no detail row is
    // left behind without its header.
    RunSQL(FQuery, QStringLiteral("delete from HULINE_SS where SSID = :SSID::int"), ss);
    RunSQL(FQuery, QStringLiteral("delete from HUHEADER_SS where SSID = :SSID::int"), ss);
    RunSQL(FQuery, QStringLiteral("delete from BINS_SS where SSID = :SSID::int"), ss);
    // Clears the session's reference to the deleted snapshot; if CLOSESSID names a different one,
    // it is kept.
    RunSQL(FQuery,
           QStringLiteral("update BINSTKSESSION set CLOSESSID = null where STKID = :STKID::int and CLOSESSID = "
                          ":SSID::int"),
           {{QStringLiteral("STKID"), stkID}, {QStringLiteral("SSID"), ssID}});
}

// The continuation's leading full stop is dropped after the two messages compared here. With ".
// Continue?" such a refusal reads as name, message and " Continue?", while other messages get the
// full stop as well.
QString RowRefusalQuestion(const QString &name, const QString &message, const QString &continuation)
{
    const bool own = message == ChangedMessage || message == TPgConnection::LockTimeoutMessage();
    return name + QStringLiteral(": ") + message
           + (own && continuation.startsWith(QLatin1Char('.')) ? continuation.mid(1) : continuation);
}

// Runs work for each row in a transaction of its own and returns how many were committed. A
// refused row does not undo earlier ones: if the third of five is refused and the user answers No,
// the first two stay and the result is 2.
int RunStocktakeRows(TPgQuery &query, const QList<TStocktakeRow> &rows,
                     const std::function<QString(const TStocktakeRow &)> &name, const QString &continuation,
                     const std::function<void(const TStocktakeRow &)> &work, const std::function<bool()> &step)
{
    // Raised only after Commit, so a row whose commit fails is not counted.
    int done = 0;
    bool yesToAll = false;
    for (qsizetype n = 0; n < rows.size(); ++n) {
        // The bar moves on and Stop is looked at between rows.
        if (n > 0 && step && !step())
            break;
        // The step callback is optional and is not called before the first row; when it returns
        // false, the loop ends before this row is started.
        const TStocktakeRow &row = rows[n];
        try {
            TQueryTransaction transaction = StartQueryTransaction(query, false);
            work(row);
            transaction.Commit();
            ++done;
        } catch (const std::exception &e) {
            // The rollback comes before the question, so no row locks are held while the dialog
            // waits for an answer.
            RollbackQuietly(query);
            // After Yes to All later refusals are skipped without a question; the caller can
            // notice them only by comparing the result with the number of rows.
            if (yesToAll)
                continue;
            const TModalResult answer = MessageDlg(RowRefusalQuestion(name(row), ExceptionText(e), continuation),
                                                   TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNoYesToAll);
            // Yes goes on to the next row and asks again at the next refusal. Any answer other
            // than the two kinds of Yes, such as closing the dialog, stops the run.
            if (answer == mrYesToAll)
                yesToAll = true;
            else if (answer != mrYes)
                break;
        }
    }
    return done;
}
