/*
 * Repairs stock data: order links on movements, pick-ready status, placeholder values, the route
 * archive, surplus deliveries, split lines, unit moves from a file and the adjustment
 * reconciliation. The methods share FQuery, so the row-by-row repairs copy their rows into a list
 * and close the query before they write. Work is committed once at the end, except that
 * HURouteArchiveBegin and RunAdjustmentRecon also commit in between through CommitPoint, and a
 * later rollback does not reach back past that. HURouteArchiveBegin and UpdateHUStockPrints pass
 * failures on to the caller; the other repairs report them and return.
 */
#include "dbadmin/repairs/uStockRepairs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <exception>
#include <thread>

namespace {

constexpr int HuLineReceived = 1060;
// RunAdjustmentRecon compares with >= against this number, so the order of the values matters:
// 1070, 1100 and 1105 count as stock on hand, 1060 does not.
constexpr int HuLineAvailable = 1070;
constexpr int HuLineAllocated = 1100;
constexpr int HuLinePickReady = 1105;
constexpr int HuIdle = 1053;
constexpr int StorageUnit = 1;
constexpr int HuMoveType = 110;
constexpr int DuCountType = 125;
constexpr int ReceiptLineType = 101;
constexpr int ShipmentsReason = 300;
constexpr int CorrectiveReason = 400;

const QStringList RouteColumns{QStringLiteral("ROUTENO"), QStringLiteral("ROUTETYPEID"), QStringLiteral("ROUTEDESC"),
                               QStringLiteral("ROUTECREATEDATE"), QStringLiteral("ROUTECREATEUID")};
// The same five columns as RouteColumns in mixed case, used for STOCKADJUSTMENTS and HUSUBST. The
// spelling also shows in the log lines of DropRouteColumns.
const QStringList RouteColumnsAsSpelt{QStringLiteral("RouteNo"), QStringLiteral("RouteTypeID"),
                                      QStringLiteral("RouteDesc"), QStringLiteral("RouteCreateDate"),
                                      QStringLiteral("RouteCreateUID")};

// The count runs on a connection of its own, so the screen's connection stays free and
// the window keeps painting while a large table is counted.
int CountOnOwnConnection(const TPgConnection &like, const QString &sql)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    int result = 0;
    // Copied before the thread starts, so that the worker never touches the screen's connection
    // object.
    const QString server = like.Server(), database = like.Database(), schema = like.Schema(),
                  user = like.Username(), password = like.Password();
    const int port = like.Port();
    std::thread worker([&] {
        try {
            TPgConnection connection;
            connection.SetServer(server);
            connection.SetDatabase(database);
            connection.SetSchema(schema);
            connection.SetUsername(user);
            connection.SetPassword(password);
            connection.SetPort(port);
            connection.Open();
            TPgQuery query(&connection, nullptr);
            result = SelectInt(query, sql);
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is carried over
            // and thrown again on the calling thread.
            failure = std::current_exception();
        }
        // Set last on both paths: the loop below ends on nothing else, and result and failure must
        // be written by then.
        done = true;
    });
    while (!done) {
        // This handles user input as well, so other code of the screen can run during the count. A
        // caller should have no half-finished work open here; ClearPlaceholder starts its
        // transaction after the count for that matter.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // A std::thread must be joined before it is destroyed, so this comes before the rethrow.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// One HULINE row as MoveOneUnit reads it. The order line stays a QVariant so that a null reaches
// the movement as null.
struct TMoveLine
{
    int lineID, itemID, qty, status;
    QVariant orderLineID;
};

} // namespace

TCStockRepairs::TCStockRepairs(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
    // CountInThread is a replaceable function. This default captures the object itself, so a copy
    // of the object would still count through the first one. The connection is looked up at each
    // call, not when the object is made.
    CountInThread = [this](const QString &sql) {
        if (!FQuery.Connection())
            throw Exception(QStringLiteral("No connection"));
        return CountOnOwnConnection(*FQuery.Connection(), sql);
    };
}

// Makes the work so far permanent and opens the next transaction at once, so the statements that
// follow can still be rolled back as a group. Row locks taken before this point are released.
void TCStockRepairs::CommitPoint()
{
    EndQueryTransaction(FQuery, true);
    StartQueryTransaction(FQuery, false);
}

// The statement must return the order and the order line as its first two columns, without
// duplicates. Two rows are enough to decide: none gives false, one gives true, two give false with
// multiple set. The two ids are meaningful only on true, because an ambiguous result leaves the
// second row's values in them.
bool TCStockRepairs::SinglePair(const QString &sql, const TSqlParams &params, QVariant &orderID,
                                QVariant &orderLineID, bool &multiple)
{
    RunSQL(FQuery, sql, params);
    int pairs = 0;
    for (; !FQuery.Eof() && pairs < 2; FQuery.Next(), ++pairs) {
        orderID = FQuery.Fields(0).AsVariant();
        orderLineID = FQuery.Fields(1).AsVariant();
    }
    FQuery.Close();
    multiple = pairs > 1;
    return pairs == 1;
}

// Gives count movements the order and order line of the one order that handled the same item on
// the same unit. Returns the number of movements updated, or -1 after a failure. It can be run
// again: movements that received an order line no longer match the first select.
int TCStockRepairs::UpdateDUCounts()
{
    RunStarts();
    // With a minimum of 0, a maximum of 0 makes a QProgressBar show a busy indicator until the
    // number of rows is known.
    Progress(0, 0);
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        Step(QStringLiteral("Getting movement records with no orderlineid value..."));
        RunSQL(FQuery,
               QStringLiteral("Select TRANID, TOHUID, ITEMID From MOVEMENTS Where TRANTYPEID = :T "
                              "And ORDERLINEID Is Null Order By TRANID"),
               {{QStringLiteral("T"), DuCountType}});
        struct TCountRow
        {
            // The unit and item stay QVariants to keep nulls. A null equals nothing in SQL, so
            // such a row ends up as "No data found".
            int tranID;
            QVariant huID, itemID;
        };
        QList<TCountRow> rows;
        for (; !FQuery.Eof(); FQuery.Next())
            rows.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsVariant(), FQuery.Fields(2).AsVariant()});
        FQuery.Close();
        int updated = 0;
        int position = 0;
        for (const TCountRow &row : rows) {
            const TSqlParams unit{{QStringLiteral("HU"), row.huID}, {QStringLiteral("ITEM"), row.itemID}};
            QVariant orderID, orderLineID;
            bool multiple = false;
            bool found = SinglePair(QStringLiteral("Select Distinct ORDERID, ORDERLINEID From MOVEMENTS "
                                                   "Where TRANTYPEID In (120, 121, 126) And TOHUID = :HU "
                                                   "And ITEMID = :ITEM And ORDERID Is Not Null"),
                                    unit, orderID, orderLineID, multiple);
            if (multiple)
                Log(QStringLiteral("Multiple picking/packing records for HUID=") + row.huID.toString());
            // Also reached when the movements named several orders, since STOCKDESPATCHED may
            // still settle on one.
            if (!found) {
                found = SinglePair(QStringLiteral("Select Distinct ORDERID, ORDERLINEID From STOCKDESPATCHED "
                                                  "Where HUID = :HU And ITEMID = :ITEM And ORDERID Is Not Null"),
                                   unit, orderID, orderLineID, multiple);
                if (multiple)
                    Log(QStringLiteral("Multiple StockDespatched records for HUID=") + row.huID.toString());
            }
            // An ambiguous unit gets this line as well, after its "Multiple ..." line, because
            // neither source gave exactly one pair.
            if (!found) {
                Log(QStringLiteral("No data found for HUID=") + row.huID.toString() + QStringLiteral(" ITEMID=") +
                    row.itemID.toString());
            } else {
                RunSQL(FQuery, QStringLiteral("Update MOVEMENTS Set ORDERID = :O, ORDERLINEID = :OL Where TRANID = :ID"),
                       {{QStringLiteral("O"), orderID}, {QStringLiteral("OL"), orderLineID},
                        {QStringLiteral("ID"), row.tranID}});
                ++updated;
                if (updated % 1000 == 0)
                    Step(QStringLiteral("Updated ") + RepairCount(updated) + QStringLiteral(" row(s)"));
            }
            Progress(++position, int(rows.size()));
            // The limit counts updated movements, not those read. Leaving the loop goes on to the
            // commit below, so the next run picks up the movements that still have no order line.
            if (updated >= MaxCountRows) {
                Log(QStringLiteral("Updated ") + RepairCount(MaxCountRows) +
                    QStringLiteral(" records, quiting function to commit data. Please run the function again."));
                break;
            }
        }
        Step(QStringLiteral("DONE - Updated ") + RepairCount(updated) + QStringLiteral(" row(s)"));
        Log(QStringLiteral("DONE"));
        transaction.Commit();
        return updated;
    } catch (const std::exception &e) {
        // Rolled back before the message is shown, so that no row locks are held while it is open.
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
        return -1;
    }
}

// Turns allocated lines into pick-ready ones when their unit already stands in an area its task is
// aimed at. Returns the number of units, not lines, or -1 after a failure.
int TCStockRepairs::UpdatePickReady()
{
    Progress(0, 0);
    RunStarts();
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        Step(QStringLiteral("Getting ALLOCATED stock..."));
        // "Of l" is required: PostgreSQL refuses to lock the optional side of an outer join. The
        // lock keeps other sessions from changing the lines between this read and the updates.
        RunSQL(FQuery,
               QStringLiteral("Select l.HULINEID, l.UNITQTY, l.ORDERLINEID, b.AREAID, coalesce(t.TARGETAREAIDLIST, ''), "
                              "coalesce(t.EXPEDITEAREAID, 0) From HULINE l Join HUHEADER h On h.HUID = l.HUID "
                              "Left Join BINS b On b.BINID = h.BINID Left Join TASKS t On t.TASKID = l.TASKID "
                              "Where l.STATUSID = :ALLOCATED Order By l.HULINEID For Update Of l"),
               {{QStringLiteral("ALLOCATED"), HuLineAllocated}});
        struct TAllocated
        {
            int lineID, qty;
            QVariant orderLineID;
            QString areaID;
            QStringList targets;
        };
        QList<TAllocated> lines;
        for (; !FQuery.Eof(); FQuery.Next()) {
            QStringList targets;
            // A list of "12, 15" with expedite area 20 becomes 12, 15 and 20. Whole entries are
            // compared later, so area 1 does not match 12.
            for (const QString &part : FQuery.Fields(4).AsString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                targets << part.trimmed();
            const int expedite = FQuery.Fields(5).AsInteger();
            if (expedite > 0 && !targets.contains(QString::number(expedite)))
                targets << QString::number(expedite);
            lines.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsVariant(),
                          FQuery.Fields(3).IsNull() ? QString() : FQuery.Fields(3).AsString(), targets});
        }
        FQuery.Close();
        Step(QStringLiteral("Updating ALLOCATED stock..."));
        int total = 0;
        int position = 0;
        for (const TAllocated &line : lines) {
            // A unit without a known area is passed over, and so is a line without a task, whose
            // target list is empty.
            if (!line.areaID.isEmpty() && line.targets.contains(line.areaID)) {
                RunSQL(FQuery, QStringLiteral("Update HULINE Set STATUSID = :READY Where HULINEID = :ID"),
                       {{QStringLiteral("READY"), HuLinePickReady}, {QStringLiteral("ID"), line.lineID}});
                // Moves the units between two counters and leaves their sum alone: 5 units turn
                // QTYAL 8 and QTYPR 2 into 3 and 7. A line without an order line changes no row
                // here but still counts in the total.
                RunSQL(FQuery,
                       QStringLiteral("Update ORDERLINE Set QTYPR = QTYPR + :Q, QTYAL = QTYAL - :Q "
                                      "Where ORDERLINEID = :OL"),
                       {{QStringLiteral("Q"), line.qty}, {QStringLiteral("OL"), line.orderLineID}});
                total += line.qty;
                Step(QStringLiteral("Updating ALLOCATED stock (") + RepairCount(total) +
                     QStringLiteral(" units updated)..."));
            }
            Progress(++position, int(lines.size()));
        }
        Step(QStringLiteral("DONE"));
        Log(QStringLiteral("DONE - Updated ") + RepairCount(total) + QStringLiteral(" units"));
        transaction.Commit();
        return total;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
        return -1;
    }
}

// Counts first and opens a transaction only when there is something to change. A failure is logged
// and not passed on, so FixRouteIDNullPallet still gets to its second call. The count uses another
// connection by default and therefore sees committed rows alone.
void TCStockRepairs::ClearPlaceholder(const QString &countSql, const QString &updateSql, const QString &checking,
                                      const QString &none, const QString &updating, const QString &updated)
{
    try {
        Step(checking);
        if (CountInThread(countSql) == 0) {
            Log(none);
            return;
        }
        Step(updating);
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery, updateSql);
        // Taken while the update is still the query's latest statement.
        const int rows = FQuery.RowsAffected();
        transaction.Commit();
        Log(updated + RepairCount(rows) + QStringLiteral(" record(s) updated"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
    }
}

void TCStockRepairs::FixRouteIDNullPallet()
{
    ClearPlaceholder(QStringLiteral("Select count(*) From MOVEMENTS Where ROUTEID = -1"),
                     QStringLiteral("Update MOVEMENTS Set ROUTEID = Null Where ROUTEID = -1"),
                     QStringLiteral("Checking for \"-1\" RouteID(s) in the movements table..."),
                     QStringLiteral("No \"-1\" RouteID(s) found in the movements table - update already applied"),
                     QStringLiteral("Updating RouteID to NULL where RouteID = -1"),
                     QStringLiteral("Updated Movements, RouteID = null Where RouteID = -1, "));
    // Looks for the four-letter text 'NULL', which is a real value to SQL, and replaces it with a
    // true null. It has its own transaction, apart from the route repair above.
    ClearPlaceholder(QStringLiteral("Select count(*) From MOVEMENTS Where TOPALLETNO = 'NULL'"),
                     QStringLiteral("Update MOVEMENTS Set TOPALLETNO = Null Where TOPALLETNO = 'NULL'"),
                     QStringLiteral("Checking for \"NULL\" ToPalletNo(s) in the movements table..."),
                     QStringLiteral("No \"NULL\" ToPalletNo(s) found in the movements table - update already applied"),
                     QStringLiteral("Updating \"NULL\" ToPalletNo to null"),
                     QStringLiteral("Updated Movements, ToPalletNo = null Where ToPalletNo = \"NULL\", "));
}

// sourceSql lists one row per route still missing from the archive, first row of each
// route first: ROUTEID, ROUTENO, ROUTETYPEID, ROUTEDESC, ROUTECREATEDATE, ROUTECREATEUID
// and the building and completion columns named; huColumn is the unit's expression over s.
void TCStockRepairs::CopyRoutesToArchive(const QString &sourceSql, const QString &huColumn,
                                         const QString &buildingColumn, const QString &dateColumn)
{
    // Distinct On keeps the first row of each route, which is the one with the lowest TRANID, and
    // requires the ordering to begin with ROUTEID. Not Exists leaves routes alone that are already
    // archived, so an earlier source wins over a later one. The creation date falls back to the
    // transaction date and then to now(). The four texts are filled in by one arg call, so a
    // percent sign inside one of them is not replaced again.
    RunSQL(FQuery,
           QStringLiteral("Insert Into HUROUTEARCHIVE (ROUTEID, ROUTENO, ROUTETYPEID, ROUTEDESC, CREATEDATE, CREATEUID, "
                          "HUID, BUILDINGID, EXPHU, COMPLETEDATE) "
                          "Select Distinct On (s.ROUTEID) s.ROUTEID, s.ROUTENO, coalesce(s.ROUTETYPEID, 0), s.ROUTEDESC, "
                          "coalesce(s.ROUTECREATEDATE, s.%2, now()), coalesce(s.ROUTECREATEUID, 0), coalesce(%3, 0), "
                          "coalesce(s.%4, 0), 0, s.%2 From (%1) s "
                          "Where Not Exists (Select 1 From HUROUTEARCHIVE a Where a.ROUTEID = s.ROUTEID) "
                          "Order By s.ROUTEID, s.TRANID")
               .arg(sourceSql, dateColumn, huColumn, buildingColumn));
}

// Needs an open transaction and leaves a new one open. The first CommitPoint also commits whatever
// the caller did before, which for MOVEMENTS is the copy of its routes. If a later column fails,
// the columns dropped before it stay dropped.
void TCStockRepairs::DropRouteColumns(const QString &table, const QStringList &columns)
{
    for (const QString &column : columns) {
        DropColumn(FQuery, table, column);
        CommitPoint();
        Log(table + QLatin1Char('.') + column + QStringLiteral(" field dropped"));
    }
}

// Works out a route's destination from the form of its description. A dash anywhere, or a length
// of two, means an area named by the first two characters; otherwise eight characters are a bin
// number and seven a unit number. "12-05" is thus looked up as area "12", and "1234567" as a unit.
// A description that matches no row leaves the route unchanged.
void TCStockRepairs::FillRouteDestinations()
{
    const QString desc = QStringLiteral("coalesce(r.ROUTEDESC, '')");
    // The test for a missing area applies to the two-character form alone; a description with a
    // dash replaces an area already stored.
    const QString areaForm = QStringLiteral("(position('-' In %1) > 0 Or (length(%1) = 2 And r.AREAID Is Null))").arg(desc);
    const QString binForm = QStringLiteral("(length(%1) = 8 And r.BINID Is Null)").arg(desc);
    RunSQL(FQuery, QStringLiteral("Update HUROUTEARCHIVE r Set AREAID = a.AREAID From AREAS a "
                                  "Where a.AREANO = substr(%1, 1, 2) And %2")
                       .arg(desc, areaForm));
    // An eight-character description with a dash, such as "AB-12345", belongs to the area form and
    // is kept out here.
    RunSQL(FQuery, QStringLiteral("Update HUROUTEARCHIVE r Set AREAID = b.AREAID, BINID = b.BINID From BINS b "
                                  "Where b.BINNO = %1 And Not %2 And %3")
                       .arg(desc, areaForm, binForm));
    // The outer join lets a unit without a matching bin still give the target unit; the area is
    // then set to null.
    RunSQL(FQuery, QStringLiteral("Update HUROUTEARCHIVE r Set AREAID = b.AREAID, BINID = h.BINID, TARGETHUID = h.HUID "
                                  "From HUHEADER h Left Join BINS b On b.BINID = h.BINID "
                                  "Where h.HUNO = %1 And Not %2 And Not %3 And length(%1) = 7 And r.TARGETHUID Is Null")
                       .arg(desc, areaForm, binForm));
}

// Catches nothing, as the other guarded upgrades: a failure ends it with the server's
// message, and what was committed before stays.
void TCStockRepairs::HURouteArchiveBegin()
{
    // Stops before any change as soon as one of the three tables has lost its ROUTENO, since the
    // copies below read that column from each of them.
    for (const char *table : {"MOVEMENTS", "STOCKADJUSTMENTS", "HUSUBST"})
        if (!ColumnExists(FQuery, QLatin1String(table), QStringLiteral("ROUTENO"))) {
            Log(QLatin1String(table) + QStringLiteral(".ROUTENO does not exist anymore - Update already applied"));
            return;
        }
    StartQueryTransaction(FQuery, false);
    try {
        const QString copying = QStringLiteral("Copying routes from MOVEMENTS to HUROUTEARCHIVE table...");
        Log(copying);
        Step(copying);
        const int moves = SelectInt(FQuery, QStringLiteral("Select count(*) From MOVEMENTS Where ROUTEID Is Not Null"));
        Progress(0, moves);
        // MOVEMENTS comes first, so its version of a route is the one kept when other tables hold
        // the same route. The copy has to precede the drop, which removes the columns it reads.
        CopyRoutesToArchive(QStringLiteral("Select * From MOVEMENTS Where ROUTEID Is Not Null"),
                            QStringLiteral("s.FROMHUID"), QStringLiteral("TOBUILDINGID"), QStringLiteral("TRANDATE"));
        Progress(moves, moves);
        Log(QStringLiteral("Removing old route fields from MOVEMENTS..."));
        DropRouteColumns(QStringLiteral("MOVEMENTS"), RouteColumns);

        Log(QStringLiteral("Copying routes from HUROUTE to HUROUTEARCHIVE table..."));
        // Adds the routes that no movement mentioned. These bring their own area, bin, target and
        // task, and get no completion date from this statement. A BINID of 0 is stored as null.
        RunSQL(FQuery, QStringLiteral("Insert Into HUROUTEARCHIVE (ROUTEID, ROUTENO, ROUTETYPEID, ROUTEDESC, CREATEDATE, "
                                      "CREATEUID, HUID, BUILDINGID, AREAID, BINID, TARGETHUID, TASKID, EXPHU, EXPAREAID) "
                                      "Select r.ROUTEID, r.ROUTENO, r.ROUTETYPEID, r.ROUTEDESC, r.CREATEDATE, r.CREATEUID, "
                                      "r.HUID, r.BUILDINGID, r.AREAID, NullIf(r.BINID, 0), r.TARGETHUID, r.TASKID, r.EXPHU, "
                                      "r.EXPAREAID From HUROUTE r Where Not Exists "
                                      "(Select 1 From HUROUTEARCHIVE a Where a.ROUTEID = r.ROUTEID)"));
        CommitPoint();

        Log(QStringLiteral("Copying routes from STOCKADJUSTMENTS to HUROUTEARCHIVE table..."));
        CopyRoutesToArchive(QStringLiteral("Select * From STOCKADJUSTMENTS Where ROUTEID Is Not Null"),
                            QStringLiteral("s.HUID"), QStringLiteral("BUILDINGID"), QStringLiteral("TRANDATE"));
        // Secures the copied routes before the first of their source columns is dropped.
        CommitPoint();
        Log(QStringLiteral("Removing old route fields from STOCKADJUSTMENTS"));
        DropRouteColumns(QStringLiteral("STOCKADJUSTMENTS"), RouteColumnsAsSpelt);

        Step(QStringLiteral("Copying routes from HUSUBST to HUROUTEARCHIVE table..."));
        // Substitutions of some versions name no unit: their routes are archived without one.
        const bool substHasUnit = ColumnExists(FQuery, QStringLiteral("HUSUBST"), QStringLiteral("FROMHUID"));
        // Without a unit column the expression becomes coalesce(Null, 0), so HUID is stored as 0.
        CopyRoutesToArchive(QStringLiteral("Select * From HUSUBST Where ROUTEID Is Not Null"),
                            substHasUnit ? QStringLiteral("s.FROMHUID") : QStringLiteral("Null"),
                            QStringLiteral("FROMBUILDINGID"), QStringLiteral("TRANDATE"));
        CommitPoint();
        Log(QStringLiteral("Removing old route fields from HUSUBST"));
        DropRouteColumns(QStringLiteral("HUSUBST"), RouteColumnsAsSpelt);

        const QString reverse = QStringLiteral("Reverse engineering the Route Dest information");
        Log(reverse);
        Step(reverse + QStringLiteral("..."));
        const int archived = SelectInt(FQuery, QStringLiteral("Select count(*) From HUROUTEARCHIVE"));
        Progress(0, archived);
        // Runs after all the copies because it goes over the whole archive, whichever table a
        // route came from.
        FillRouteDestinations();
        Progress(archived, archived);
        EndQueryTransaction(FQuery, true);
        Log(QStringLiteral("--Done--"));
    } catch (...) {
        // Undoes the work since the last CommitPoint. Copies and drops committed earlier remain.
        RollbackQuietly(FQuery);
        throw;
    }
}

// Takes received stock of the given deliveries out again: for each received line with exactly one
// receipt it lowers the intake, then deletes the delivery line, the unit's line and, once empty,
// the unit. Everything is done first and logged, and the user then decides on the whole run.
void TCStockRepairs::FixMultiDeliveryHUs(const QList<int> &deliveryIDs)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // The lines and their units are locked, but not the items and products, which are joined
        // as optional and cannot be. The locks last until the final question is answered.
        RunSQL(FQuery,
               QStringLiteral("Select h.HUNO, h.HUID, h.DELIVERYID, l.HULINEID, l.ITEMID, coalesce(p.SKUNO, ''), l.UNITQTY "
                              "From HULINE l Join HUHEADER h On h.HUID = l.HUID "
                              "Left Join ITEMS i On i.ITEMID = l.ITEMID Left Join PRODUCTMASTER p On p.PRODUCTID = i.PRODUCTID "
                              "Where l.STATUSID = :RECEIVED And h.DELIVERYID = Any(Cast(:IDS As int[])) "
                              "Order By h.HUNO, l.ITEMID, l.HULINEID For Update Of l, h"),
               {{QStringLiteral("RECEIVED"), HuLineReceived}, {QStringLiteral("IDS"), IdArrayText(deliveryIDs)}});
        struct TReceivedLine
        {
            QString huNo;
            int huID, deliveryID, lineID, itemID;
            QString sku;
            int qty;
        };
        QList<TReceivedLine> lines;
        for (; !FQuery.Eof(); FQuery.Next())
            lines.append({FQuery.Fields(0).AsString(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsInteger(),
                          FQuery.Fields(3).AsInteger(), FQuery.Fields(4).AsInteger(), FQuery.Fields(5).AsString(),
                          FQuery.Fields(6).AsInteger()});
        FQuery.Close();
        int position = 0;
        for (const TReceivedLine &line : lines) {
            Progress(++position, int(lines.size()));
            RunSQL(FQuery,
                   QStringLiteral("Select DELIVERYLINEID, DELIVERYID, RECEIVEDQTY, TRANDATE From DELIVERYLINE "
                                  "Where HUID = :HU And ITEMID = :ITEM And TRANTYPEID = :RECEIPT For Update"),
                   {{QStringLiteral("HU"), line.huID},
                    {QStringLiteral("ITEM"), line.itemID},
                    {QStringLiteral("RECEIPT"), ReceiptLineType}});
            // Without exactly one receipt it is unclear what to take back, so the line stays as it
            // is. This also happens to a second line of the same item on one unit, because the
            // first has already deleted their shared delivery line.
            if (FQuery.RecordCount() != 1) {
                FQuery.Close();
                continue;
            }
            const int deliveryLineID = FQuery.Fields(0).AsInteger();
            // The delivery named on the receipt can differ from the one on the unit's header. The
            // intake is lowered for the receipt's delivery, and the log line shows both.
            const int lineDelivery = FQuery.Fields(1).AsInteger();
            QString text = QStringList{line.huNo,
                                       QString::number(line.huID),
                                       QString::number(line.deliveryID),
                                       QString::number(line.itemID),
                                       line.sku,
                                       QString::number(line.qty),
                                       QString::number(lineDelivery),
                                       FQuery.Fields(2).AsString(),
                                       FQuery.Fields(3).AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))}
                               .join(QLatin1Char(','));
            FQuery.Close();
            RunSQL(FQuery,
                   QStringLiteral("Update INTAKELINE Set RECEIVEDQTY = RECEIVEDQTY - :Q Where DELIVERYID = :D "
                                  "And ITEMID = :ITEM"),
                   {{QStringLiteral("Q"), line.qty}, {QStringLiteral("D"), lineDelivery}, {QStringLiteral("ITEM"), line.itemID}});
            // No matching intake line is accepted. More than one would take the quantity off
            // twice, so the exception undoes the whole run.
            if (FQuery.RowsAffected() > 1)
                throw Exception(QStringLiteral("oops1"));
            RunSQL(FQuery, QStringLiteral("Delete From DELIVERYLINE Where DELIVERYLINEID = :ID"),
                   {{QStringLiteral("ID"), deliveryLineID}});
            if (FQuery.RowsAffected() > 1)
                throw Exception(QStringLiteral("oops2"));
            text += QStringLiteral(" - DeliveryLineID ") + QString::number(deliveryLineID) + QStringLiteral(" deleted");
            // Locked above as received; a line that is not is left to whoever changed it.
            RunSQL(FQuery, QStringLiteral("Delete From HULINE Where HULINEID = :ID And STATUSID = :RECEIVED"),
                   {{QStringLiteral("ID"), line.lineID}, {QStringLiteral("RECEIVED"), HuLineReceived}});
            if (FQuery.RowsAffected() != 1)
                throw Exception(QStringLiteral("HULINEID ") + QString::number(line.lineID) + QStringLiteral(" is no longer received"));
            text += QStringLiteral(" - HULINEID ") + QString::number(line.lineID) + QStringLiteral(" deleted");
            // Lines of another item or status keep the unit alive; its header goes with the last
            // line.
            if (SelectInt(FQuery, QStringLiteral("Select count(*) From HULINE Where HUID = :HU"),
                          {{QStringLiteral("HU"), line.huID}}) == 0) {
                RunSQL(FQuery, QStringLiteral("Delete From HUHEADER Where HUID = :HU"), {{QStringLiteral("HU"), line.huID}});
                text += QStringLiteral("\nHU Removed");
            }
            Log(text);
        }
        CommitIfConfirmed(transaction);
        Log(QStringLiteral("Deliveries shrunk"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
    }
}

void TCStockRepairs::FixDecantRelease()
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // This only finds candidates, as PostgreSQL does not allow For Update together with Group
        // By. The lines are read again under a lock below, and the quantities that are merged come
        // from that second read.
        RunSQL(FQuery,
               QStringLiteral("Select l.HUID, h.HUNO, l.ITEMID, count(*), sum(l.UNITQTY) From HULINE l "
                              "Join HUHEADER h On h.HUID = l.HUID Where l.STATUSID = :AVAILABLE "
                              "Group By l.HUID, h.HUNO, l.ITEMID Having count(*) > 1 Order By h.HUNO, l.ITEMID"),
               {{QStringLiteral("AVAILABLE"), HuLineAvailable}});
        struct TSplitPair
        {
            int huID;
            QString huNo;
            int itemID, lines;
            qint64 total;
        };
        QList<TSplitPair> pairs;
        for (; !FQuery.Eof(); FQuery.Next())
            pairs.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString(), FQuery.Fields(2).AsInteger(),
                          FQuery.Fields(3).AsInteger(), FQuery.Fields(4).AsLargeInt()});
        FQuery.Close();
        for (const TSplitPair &pair : pairs) {
            Log(QStringLiteral("HU ") + pair.huNo + QStringLiteral(" contains ") + QString::number(pair.lines) +
                QStringLiteral(" available lines of item ") + QString::number(pair.itemID) +
                QStringLiteral(" totalling ") + QString::number(pair.total) + QStringLiteral(" units"));
            RunSQL(FQuery,
                   QStringLiteral("Select HULINEID, UNITQTY From HULINE Where HUID = :HU And ITEMID = :ITEM "
                                  "And STATUSID = :AVAILABLE Order By HULINEID For Update"),
                   {{QStringLiteral("HU"), pair.huID},
                    {QStringLiteral("ITEM"), pair.itemID},
                    {QStringLiteral("AVAILABLE"), HuLineAvailable}});
            QList<std::pair<int, int>> lines;
            for (; !FQuery.Eof(); FQuery.Next())
                lines.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger()});
            FQuery.Close();
            // Another session may have changed the lines since the grouping. With a single line
            // left, the loop below does nothing.
            if (lines.isEmpty())
                continue;
            const int first = lines.first().first;
            Log(QStringLiteral("  FirstHULineID=") + QString::number(first) + QStringLiteral(" UnitQty=") +
                QString::number(lines.first().second));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                Log(QStringLiteral("   SecondaryHULineID=") + QString::number(lines[i].first) +
                    QStringLiteral(" UnitQty=") + QString::number(lines[i].second));
                // Adding and deleting belong to one transaction, so the unit's quantity of the
                // item never appears doubled or short to others.
                RunSQL(FQuery, QStringLiteral("Update HULINE Set UNITQTY = UNITQTY + :Q Where HULINEID = :ID"),
                       {{QStringLiteral("Q"), lines[i].second}, {QStringLiteral("ID"), first}});
                RunSQL(FQuery, QStringLiteral("Delete From HULINE Where HULINEID = :ID"),
                       {{QStringLiteral("ID"), lines[i].first}});
            }
        }
        transaction.Commit();
        Log(QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
    }
}

// Checks the unit and the bin, then writes one movement a line and puts the unit in the
// bin; raises the refusal before anything is written.
void TCStockRepairs::MoveOneUnit(const QString &huNo, const QString &binNo)
{
    // The inner join on AREAS means that a bin without an area counts as not found, because the
    // movement needs area and building too.
    RunSQL(FQuery,
           QStringLiteral("Select b.BINID, b.AREAID, a.BUILDINGID From BINS b Join AREAS a On a.AREAID = b.AREAID "
                          "Where b.BINNO = :NO"),
           {{QStringLiteral("NO"), binNo}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Could not find to Bin ") + binNo);
    const QVariant toBin = FQuery.Fields(0).AsVariant(), toArea = FQuery.Fields(1).AsVariant(),
                   toBuilding = FQuery.Fields(2).AsVariant();
    FQuery.Close();

    // The lock makes another session wait before it changes the same unit, so the status and route
    // checked here still hold at the update.
    RunSQL(FQuery,
           QStringLiteral("Select h.HUID, h.HUTYPEID, h.ROUTEID, h.STATUSID From HUHEADER h Where h.HUNO = :NO "
                          "For Update Of h"),
           {{QStringLiteral("NO"), huNo}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Could not find HU ") + huNo);
    const int huID = FQuery.Fields(0).AsInteger();
    const int typeID = FQuery.Fields(1).AsInteger();
    // Kept now because the header loses it below, while the movement and the deletion from HUROUTE
    // still need it.
    const QVariant routeID = FQuery.Fields(2).AsVariant();
    const int statusID = FQuery.Fields(3).AsInteger();
    FQuery.Close();
    TCMovements movements(FCore, FQuery);
    // Read before the header changes, so that it gives the old place for the From side of the
    // movements.
    const THUPlace from = movements.Place(huID);
    if (typeID != StorageUnit)
        throw Exception(QStringLiteral("HU exists, but is not a storage unit"));
    if (statusID != HuIdle)
        throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" is not in an IDLE status"));

    RunSQL(FQuery,
           QStringLiteral("Select HULINEID, ITEMID, UNITQTY, STATUSID, ORDERLINEID From HULINE Where HUID = :HU "
                          "Order By HULINEID For Update"),
           {{QStringLiteral("HU"), huID}});
    QList<TMoveLine> lines;
    for (; !FQuery.Eof(); FQuery.Next())
        lines.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsInteger(),
                      FQuery.Fields(3).AsInteger(), FQuery.Fields(4).AsVariant()});
    FQuery.Close();
    if (lines.isEmpty())
        throw Exception(QStringLiteral("HU ") + huNo +
                        QStringLiteral(" contains no data.  Please contact your systems administrator"));
    // One line in another status refuses the whole unit. The quantity in the message is that of
    // the first such line, not a total.
    for (const TMoveLine &line : lines)
        if (line.status != HuLineAvailable)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" contains ") + RepairCount(line.qty) +
                            QStringLiteral(" unit(s) not in AVAILABLE status"));

    // The unit and pallet are the same on both sides; the building, area and bin are what changes.
    // A unit with three lines gets three movements.
    for (const TMoveLine &line : lines)
        movements.Write({.TranUID = 0,
                         .TranTypeID = HuMoveType,
                         .HULineID = line.lineID,
                         .TranQty = line.qty,
                         .ItemID = line.itemID,
                         .From = {from.BuildingID, from.AreaID, from.BinID, TextOrNull(from.PalletNo), huID, huNo},
                         .To = {toBuilding, toArea, toBin, TextOrNull(from.PalletNo), huID, huNo},
                         .RouteID = routeID,
                         .OrderLineID = line.orderLineID,
                         .Note1 = TextOrNull(from.Note1),
                         .Note2 = TextOrNull(from.Note2),
                         .Note3 = TextOrNull(from.Note3)});
    // The header gives up its route before the HUROUTE row is deleted, so it does not point to a
    // route that is gone.
    RunSQL(FQuery, QStringLiteral("Update HUHEADER Set BINID = :BIN, ROUTEID = Null Where HUID = :HU"),
           {{QStringLiteral("BIN"), toBin}, {QStringLiteral("HU"), huID}});
    if (!routeID.isNull())
        RunSQL(FQuery, QStringLiteral("Delete From HUROUTE Where ROUTEID = :ROUTE"), {{QStringLiteral("ROUTE"), routeID}});
}

// Moves the units of a file with a unit number and a bin number on each line. True means
// committed, which includes the case where some units were refused and the user accepted that. A
// failure outside a single move, such as a file that cannot be opened, ends with a rollback and
// false.
bool TCStockRepairs::MoveHUList(const QString &fileName)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw Exception(QStringLiteral("Cannot open file ") + fileName);
        QStringList lines;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            // Blank lines are left out here so that the progress maximum matches the moves tried.
            // There is no heading test: every other line is taken as a move.
            if (!line.trimmed().isEmpty())
                lines << line;
        }
        Progress(0, int(lines.size()));
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        TPgConnection &connection = *FQuery.Connection();
        bool allPassed = true;
        int position = 0;
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char(','));
            // A refused unit leaves nothing behind, also after a failed statement.
            connection.Savepoint(QStringLiteral("MOVEHU"));
            try {
                // value() gives an empty text for a missing field, so a line without a comma
                // reaches the bin lookup instead of reading out of range.
                MoveOneUnit(fields.value(0).trimmed(), fields.value(1).trimmed());
                // Releasing drops the mark but keeps the move as part of the surrounding
                // transaction, and frees the name for the next line.
                connection.ReleaseSavepoint(QStringLiteral("MOVEHU"));
            } catch (const std::exception &e) {
                // Needed before the next line: PostgreSQL rejects further statements after an
                // error until it is rolled back to a savepoint. The moves of earlier lines are
                // kept.
                connection.RollbackToSavepoint(QStringLiteral("MOVEHU"));
                Log(ExceptionText(e));
                allPassed = false;
            }
            Progress(++position, int(lines.size()));
        }
        if (allPassed) {
            transaction.Commit();
            Log(QStringLiteral("DONE - Commited"));
            return true;
        }
        // The answer covers the successful moves as a group: they are committed together or given
        // up together.
        if (Confirm(QStringLiteral("Errors/Warnings occurred. Commit anyway?"))) {
            transaction.Commit();
            Log(QStringLiteral("DONE - Committed (anyway)"));
            return true;
        }
        transaction.Rollback();
        Log(QStringLiteral("DONE - Rolled back"));
        return false;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
        return false;
    }
}

// Compares the sum of each item's adjustments with its stock on hand. With insertCorrections it
// writes adjustments that close the gap, otherwise it logs the differences as comma-separated
// lines. Preparing the shipment signs changes data in both modes.
void TCStockRepairs::RunAdjustmentRecon(bool insertCorrections)
{
    try {
        StartQueryTransaction(FQuery, false);
        const TSqlParams shipments{{QStringLiteral("R"), ShipmentsReason}};
        // Shipments must lower the adjustment sum, so a stored 5 becomes -5. The test for values
        // above zero makes a repeated run harmless, and the change is committed before the
        // comparison starts.
        if (SelectInt(FQuery, QStringLiteral("Select count(*) From STOCKADJUSTMENTS Where REASONID = :R And UNITQTY > 0"),
                      shipments) > 0) {
            RunSQL(FQuery, QStringLiteral("Update STOCKADJUSTMENTS Set UNITQTY = -UNITQTY Where REASONID = :R "
                                          "And UNITQTY > 0"),
                   shipments);
            CommitPoint();
            Log(QStringLiteral("STOCKADJUSTMENTS Reason Shipments set to negative qtys"));
        }
        // The reason has to exist before the corrections use its number. Its commit stands even if
        // the corrections fail later.
        if (insertCorrections &&
            SelectInt(FQuery, QStringLiteral("Select count(*) From REASONS Where REASONID = :R"),
                      {{QStringLiteral("R"), CorrectiveReason}}) == 0) {
            RunSQL(FQuery, QStringLiteral("Insert Into REASONS (REASONID, REASONDESC, VISIBLE, CREATEDATE, CREATEUID) "
                                          "Values (:R, 'Corrective Adjustment', 0, now(), 0)"),
                   {{QStringLiteral("R"), CorrectiveReason}});
            CommitPoint();
            Log(QStringLiteral("REASONS.RID_CORRECTIVEADJUSTMENT reason inserted"));
        }
        if (insertCorrections) {
            Log(QStringLiteral("Inserting corrective adjustments. Please wait..."));
        } else {
            Log(QStringLiteral("Inventory Recon based on adjustments"));
            Log(QStringLiteral("ITEMID,SKUNO,ADJQTY,SOHQTY,DIFF"));
        }
        // Starts from the adjustments, so an item that has stock but no adjustment at all does not
        // appear. An item with adjustments but no stock is compared with 0.
        RunSQL(FQuery,
               QStringLiteral("Select a.ITEMID, coalesce(p.SKUNO, ''), a.ADJ, coalesce(s.SOH, 0) From "
                              "(Select ITEMID, sum(UNITQTY) ADJ From STOCKADJUSTMENTS Where ITEMID Is Not Null "
                              "Group By ITEMID) a "
                              "Left Join (Select ITEMID, sum(UNITQTY) SOH From HULINE Where STATUSID >= :AVAILABLE "
                              "Group By ITEMID) s On s.ITEMID = a.ITEMID "
                              "Left Join ITEMS i On i.ITEMID = a.ITEMID Left Join PRODUCTMASTER p On p.PRODUCTID = i.PRODUCTID "
                              "Where a.ADJ <> coalesce(s.SOH, 0) Order By a.ITEMID"),
               {{QStringLiteral("AVAILABLE"), HuLineAvailable}});
        struct TReconRow
        {
            int itemID;
            QString sku;
            qint64 adjusted, onHand;
        };
        QList<TReconRow> rows;
        for (; !FQuery.Eof(); FQuery.Next())
            rows.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString(), FQuery.Fields(2).AsLargeInt(),
                         FQuery.Fields(3).AsLargeInt()});
        FQuery.Close();
        int inserted = 0;
        for (const TReconRow &row : rows) {
            // The listed difference is adjustments minus stock, the opposite sign of a correction.
            // With adjustments of 10 and stock of 7 the line shows 3, while the correction is -3
            // and brings the sum to 7.
            if (!insertCorrections) {
                Log(QStringList{QString::number(row.itemID), row.sku, QString::number(row.adjusted),
                                QString::number(row.onHand), QString::number(row.adjusted - row.onHand)}
                        .join(QLatin1Char(',')));
                continue;
            }
            TCStockAdjustments(FCore, FQuery)
                .Write({.TranUID = 0, .ReasonID = CorrectiveReason, .ItemID = row.itemID,
                        .UnitQty = row.onHand - row.adjusted, .BuildingID = 0, .AreaID = 0, .BinID = 0,
                        .HUNo = QStringLiteral("Correction"), .HUID = 0, .HULineID = 0});
            ++inserted;
        }
        // Ends the transaction in list mode too, where nothing has been written since the last
        // CommitPoint.
        EndQueryTransaction(FQuery, true);
        Log(insertCorrections ? QStringLiteral("DONE. Inserted ") + QString::number(inserted) +
                                    QStringLiteral(" corrective adjustments")
                              : QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
    }
}

// Catches nothing: a failure ends it with the server's message and rolls it back.
void TCStockRepairs::UpdateHUStockPrints()
{
    Step(QStringLiteral("Updating HUHEADER.STOCKPRINT entries..."));
    // One statement covers every storage unit, so a failure of the server function on one of them
    // leaves all the old values in place.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QStringLiteral("Update HUHEADER Set STOCKPRINT = SP_CALCULATEHUSTOCKPRINT001(HUID) "
                                  "Where HUTYPEID = :STORAGE"),
           {{QStringLiteral("STORAGE"), StorageUnit}});
    transaction.Commit();
    Log(QStringLiteral("Updated all Storage units stock prints"));
}
