/*
 * Ends an allocation task: books its figures into the order lines' stage columns, or gives its
 * work up and releases the lines. Commit books first, then marks the task, then may compare the
 * linked stock with the new columns, and ends the transaction only when they agree. On
 * Inconsistent the transaction stays open, and a following Close rolls it back. After a successful
 * Commit, Close finds no open transaction and just releases the lines. The free functions work on
 * plain values and build the countdown caption and the export text.
 */
#include "orders/allocation/uAllocationCommit.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"

const QString TCAllocationCommit::InconsistentText = QStringLiteral(
    "An error occured while attempting to commit the allocation.\r\nIt seems that more units were allocated than "
    "the order is aware of.\r\n\r\nThis allocation will be rolled back and you will need to re-allocate your "
    "selection");

// The same arithmetic as the first update in Commit, on plain values, so a change to one belongs
// in both. With QtyNW 10 and task figures 4, 3 and 2, QtyNW falls to 1; with figures adding up to
// 12 it stops at 0 while the other columns still grow by the full 12.
TStageBooking BookTask(const TStageBooking &line, int taskAL, int taskPR, int taskPD)
{
    TStageBooking b = line;
    b.QtyNW = std::max(0, line.QtyNW - (taskAL + taskPR + taskPD));
    b.QtyAL += taskAL;
    b.QtyPR += taskPR;
    b.QtyPD += taskPD;
    return b;
}

bool StagesAgree(const QList<TStageCheckRow> &rows)
{
    // The first group that differs settles the answer; an empty list agrees.
    for (const TStageCheckRow &r : rows) {
        int column = 0;
        switch (r.StatusID) {
        case kAllocated: column = r.QtyAL; break;
        case kPickReady: column = r.QtyPR; break;
        case kPicking: column = r.QtyPI; break;
        case kPacking: column = r.QtyPA; break;
        case kPacked: column = r.QtyPD; break;
        default: continue;
        }
        if (r.Units != column)
            return false;
    }
    return true;
}

QString RollbackCaption(int secondsLeft)
{
    return QStringLiteral("Rollback (%1:%2)").arg(secondsLeft / 60).arg(secondsLeft % 60);
}

QString CsvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: 5" pipe becomes "5"" pipe".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString ExportHeader(bool withDetail, const QString &customerWord)
{
    QString header = QStringLiteral("Order,Priority,Created,DueDate,Destination,Ordered,Allocated,PickReady,Packed,"
                                    "FullHU,FullQty,Fill%");
    if (withDetail)
        header += u',' + CsvField(customerWord)
                  + QStringLiteral(",ItemAtt1,ItemAtt2,Style,Style description,Colour,Size,SKU");
    return header;
}

QString ExportLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << CsvField(f);
    return quoted.join(u',');
}

QString ExportDetailLine(const TExportDetail &l)
{
    // A line with nothing ordered gets 0 instead of a division by zero; 3 of 4 units give 75.
    const double fill = l.QtyNW > 0 ? double(l.TaskAL + l.TaskPR + l.TaskPD) / double(l.QtyNW) * 100.0 : 0.0;
    // The five commas skip Order to Destination, so QtyNW lands under Ordered. The order of the
    // fields must follow ExportHeader's detail columns.
    return QStringLiteral(",,,,,")
           + ExportLine({QString::number(l.QtyNW), QString::number(l.TaskAL), QString::number(l.TaskPR),
                         QString::number(l.TaskPD), QString::number(l.TaskFullHU), QString::number(l.TaskFullQty),
                         QString::number(fill, 'g', 17), l.Customer, l.ItemAtt1, l.ItemAtt2, l.StyleNo, l.StyleDesc,
                         l.ColourDesc, l.SizeDesc, l.SKUNo});
}

TCAllocationCommit::TCAllocationCommit(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID)
    : FCore(core), FQuery(query), FType(type), FTaskID(taskID)
{
}

void TCAllocationCommit::MarkTask(int statusID)
{
    // The task stands in three tables that must show the same status. clock_timestamp() gives the
    // moment of the statement, where now() would give the start of a transaction that may have
    // been open for long.
    for (const char *table : {"TASKS", "TASKS_SUMMARY", "TASKS_SUMMARYLINE"})
        RunSQL(FQuery,
               QStringLiteral("update %1 set STATUSID = :STATUS, COMPLETEDATE = clock_timestamp() "
                              "where TASKID = :TASKID")
                   .arg(QLatin1String(table)),
               {{"STATUS", statusID}, {"TASKID", FTaskID}});
}

TCommitOutcome TCAllocationCommit::Commit()
{
    const TSqlParams task{{"TASKID", FTaskID}};
    // The right-hand sides see the row as it was before the update, so QTYNW and the stage columns
    // use the same task figures. Without coalesce one null figure would make the whole sum null.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set QTYNW = greatest(QTYNW - (coalesce(TASKQTYAL, 0) + "
                          "coalesce(TASKQTYPR, 0) + coalesce(TASKQTYPD, 0)), 0), "
                          "QTYAL = QTYAL + coalesce(TASKQTYAL, 0), QTYPR = QTYPR + coalesce(TASKQTYPR, 0), "
                          "QTYPD = QTYPD + coalesce(TASKQTYPD, 0), TASKQTYAL = null, TASKQTYPR = null "
                          "where TASKID = :TASKID"),
           task);
    if (FType.PartialHUFirst)
        RunSQL(FQuery,
               QStringLiteral("update HULINE set TASKID = null where TASKID = :TASKID and STATUSID not in (1100, 1105)"),
               task);
    MarkTask(kTaskCommitted);
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOCATE_SANITY"))) {
        // Runs after the booking in the same transaction, so it sees the new columns. The fields
        // are read by position: select list, TStageCheckRow members and the append below must keep
        // one order.
        RunSQL(FQuery,
               QStringLiteral("select ol.ORDERLINEID, hl.STATUSID, sum(hl.UNITQTY) as UNITS, ol.QTYAL, ol.QTYPR, "
                              "ol.QTYPI, ol.QTYPA, ol.QTYPD from ORDERLINE ol join HULINE hl on hl.ORDERLINEID = "
                              "ol.ORDERLINEID where ol.TASKID = :TASKID and hl.STATUSID is not null "
                              "group by ol.ORDERLINEID, hl.STATUSID, ol.QTYAL, ol.QTYPR, ol.QTYPI, ol.QTYPA, ol.QTYPD"),
               task);
        QList<TStageCheckRow> rows;
        for (; !FQuery.Eof(); FQuery.Next())
            rows.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsInteger(),
                         FQuery.Fields(3).AsInteger(), FQuery.Fields(4).AsInteger(), FQuery.Fields(5).AsInteger(),
                         FQuery.Fields(6).AsInteger(), FQuery.Fields(7).AsInteger()});
        FQuery.Close();
        if (!StagesAgree(rows))
            return TCommitOutcome::Inconsistent;
    }
    EndQueryTransaction(FQuery, true);
    return TCommitOutcome::Committed;
}

void TCAllocationCommit::Close()
{
    const TSqlParams task{{"TASKID", FTaskID}};
    TPgConnection *connection = FQuery.Connection();
    if (connection && connection->InTransaction()) {
        // The rollback comes before the mark, which would otherwise be undone with the rest. After
        // a commit this block is skipped and the committed status stays.
        RollbackQuietly(FQuery);
        MarkTask(kTaskCompleted);
    }
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set LASTTASKID = TASKID, TASKID = null, ALLOCTIMEOUT = null "
                          "where TASKID = :TASKID"),
           task);
}
