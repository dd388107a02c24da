/*
 * Turns an order's lines at status 1105 into picking or packing work through SQL on the query it
 * is given, and prints labels for the DUs. The caller owns the transaction: nothing here commits,
 * and a refusal leaves as an exception, so the caller has to roll back. Picking locks the lines,
 * lets Cartonise plan the DUs in memory and then writes that plan; the label printing reads the
 * written rows back and so has to come after it. One query object serves the statements in turn,
 * which is why rows needed later are first copied into lists.
 */
#include "despatch/picking/uCreatePicking.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "despatch/picking/uCartonise.h"
#include "labels/uLabelPrinting.h"
#include "despatch/uRefusal.h"
#include "platform/db/pgquery.h"

#include <stdexcept>

namespace {

// Ends inside the where clause, so further conditions can be appended with a leading "and".
const QString kOrderLines = QStringLiteral(
    " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID where ol.ORDERID = :ORDERID");

} // namespace

TCCreatePicking::TCCreatePicking(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Reads three sums in one row and refuses on the first that is above zero, so an order failing
// several checks reports just the earliest in the list. It changes no data and takes no row locks;
// the create methods select and lock their lines themselves.
void TCCreatePicking::Validate(int orderID)
{
    // A sum over no rows is null in SQL; coalesce makes it 0, so an order without matching lines
    // passes.
    RunSQL(FQuery,
           QStringLiteral("select coalesce(sum(hl.UNITQTY) filter (where h.STATUSID <> 1053), 0) as TRANSIT,"
                          " coalesce(sum(hl.UNITQTY) filter (where h.ROUTEID is not null), 0) as ROUTED,"
                          " coalesce(sum(hl.UNITQTY) filter (where hl.STATUSID <> 1105), 0) as NOTTARGET"
                          " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " join HUHEADER h on h.HUID = hl.HUID"
                          " where ol.ORDERID = :ORDERID and hl.STATUSID in (1100, 1105)"),
           {{QStringLiteral("ORDERID"), orderID}});
    const std::pair<const char *, const char *> checks[] = {{"TRANSIT", "Stock still in transit: "},
                                                            {"ROUTED", "Stock contains routes: "},
                                                            {"NOTTARGET", "Stock not in target: "}};
    for (const auto &[field, text] : checks)
        if (const qint64 n = FQuery.FieldByName(field).AsLargeInt(); n > 0)
            Refuse(QLatin1String(text) + FormatThousands(n) + QStringLiteral(" unit(s)"));
}

// Moves the order's lines from status 1105 to 1111 and the same number of units from QTYPR to
// QTYPA. No DU is made and no cube is needed on this path.
void TCCreatePicking::CreatePackingForOrder(int orderID)
{
    // The pick-ready lines locked first, and the order lines moved by what was locked: a
    // second workstation waits here and then finds none left.
    RunSQL(FQuery, QStringLiteral("select hl.HULINEID, hl.ORDERLINEID, hl.UNITQTY") + kOrderLines
                       + QStringLiteral(" and hl.STATUSID = 1105 order by hl.HULINEID for update of hl"),
           {{QStringLiteral("ORDERID"), orderID}});
    QList<int> huLines, orderLines, quantities;
    for (; !FQuery.Eof(); FQuery.Next()) {
        huLines.append(FQuery.FieldByName("HULINEID").AsInteger());
        const int orderLine = FQuery.FieldByName("ORDERLINEID").AsInteger();
        const qsizetype at = orderLines.indexOf(orderLine);
        if (at < 0) {
            orderLines.append(orderLine);
            quantities.append(FQuery.FieldByName("UNITQTY").AsInteger());
        } else {
            quantities[at] += FQuery.FieldByName("UNITQTY").AsInteger();
        }
    }
    FQuery.Close();
    // Finding nothing is not an error here: the order is left as it is.
    if (huLines.isEmpty())
        return;
    RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = 1111 where HULINEID = any(:IDS::int[])"),
           {{QStringLiteral("IDS"), IdArrayText(huLines)}});
    // The two arrays are unnested side by side and pair up by position. Each order line may occur
    // once only, because an UPDATE with FROM applies a single joined row to a target row and would
    // drop the quantities of the others.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE ol set QTYPR = ol.QTYPR - s.QTY, QTYPA = ol.QTYPA + s.QTY from"
                                  " (select unnest(:LINES::int[]) as ORDERLINEID, unnest(:QTYS::int[]) as QTY) s"
                                  " where ol.ORDERLINEID = s.ORDERLINEID"),
           {{QStringLiteral("LINES"), IdArrayText(orderLines)}, {QStringLiteral("QTYS"), IdArrayText(quantities)}});
}

// Works in three stages: check the cubes, plan the DUs in memory, then write DUs, lines and order
// line quantities. Units are moved or split but their total stays the same, so QTYPR falls by
// exactly what QTYPI gains.
void TCCreatePicking::CreatePickingForOrder(int orderID)
{
    const TSqlParams order{{QStringLiteral("ORDERID"), orderID}};
    // Grouping by product counts a product once however many lines hold it. A null cube counts as
    // zero. This has to come before the planning, where a zero cube fits nowhere and would be
    // reported as a DU that is too small.
    RunSQL(FQuery, QStringLiteral("select count(*) as PRODUCTS, count(*) filter (where coalesce(CUBE, 0) = 0) as NOCUBE"
                                  " from (select i.PRODUCTID, max(pr.PRODUCTCUBE) as CUBE from HULINE hl"
                                  " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join ITEMS i on i.ITEMID = hl.ITEMID"
                                  " join PRODUCTMASTER pr on pr.PRODUCTID = i.PRODUCTID"
                                  " where ol.ORDERID = :ORDERID and hl.STATUSID = 1105 group by i.PRODUCTID) p"),
           order);
    if (const qint64 missing = FQuery.FieldByName("NOCUBE").AsLargeInt(); missing > 0)
        Refuse(FormatThousands(missing) + QStringLiteral(" of ") + FormatThousands(FQuery.FieldByName("PRODUCTS").AsLargeInt())
             + QStringLiteral(" product(s) does not have a valid product cube"));

    // The sort decides which lines share a DU, as Cartonise fills the DUs in this order. The left
    // join keeps lines whose header has no bin. The lock names hl because PostgreSQL refuses to
    // lock the nullable side of an outer join, and the other tables need no lock here.
    RunSQL(FQuery, QStringLiteral("select hl.HULINEID, hl.UNITQTY, hl.ORDERLINEID, pr.PRODUCTCUBE, h.BINID, pr.STYLENO,"
                                  " pr.SIZEDESC from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                  " join HUHEADER h on h.HUID = hl.HUID left join BINS b on b.BINID = h.BINID"
                                  " join ITEMS i on i.ITEMID = hl.ITEMID join PRODUCTMASTER pr on pr.PRODUCTID = i.PRODUCTID"
                                  " where ol.ORDERID = :ORDERID and hl.STATUSID = 1105"
                                  " order by b.BINPRIORITY, b.BINNO, hl.HULINEID for update of hl"),
           order);
    QList<TCartonLine> lines;
    // Runs parallel to lines: orderLines[i] is the order line of lines[i].
    QList<int> orderLines;
    for (; !FQuery.Eof(); FQuery.Next()) {
        lines.append({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("UNITQTY").AsInteger(),
                      FQuery.FieldByName("PRODUCTCUBE").AsFloat(), FQuery.FieldByName("BINID").AsInteger(),
                      FQuery.FieldByName("STYLENO").AsString().trimmed(), FQuery.FieldByName("SIZEDESC").AsString().trimmed()});
        orderLines.append(FQuery.FieldByName("ORDERLINEID").AsInteger());
    }
    const QList<TCartonBox> boxes = ReadBoxes();
    const TCartonPlan plan = Cartonise(lines, boxes);
    // Refused before the first DU is inserted, so a plan that fails halfway is not written in
    // part.
    if (!plan.Error.isEmpty())
        Refuse(plan.Error);

    // Keeps the order of plan.DUs, so that a placement's DU index finds the database id in this
    // list.
    QList<int> duIDs;
    for (const TCartonDU &du : plan.DUs)
        duIDs.append(InsertDU(boxes[du.Box].DimensionID, du.BinID));
    // Splits one by one; whole lines and the order lines each in one statement.
    QList<int> wholeLines, wholeDUs;
    for (const TCartonPlacement &p : plan.Placements) {
        if (!p.Split) {
            wholeLines.append(lines[p.Line].LineID);
            wholeDUs.append(duIDs[p.DU]);
            continue;
        }
        // A split copies the line into a new row with the placed units and takes them off the
        // original, which keeps its id for the rest. A line of 10 split by 4 becomes a new row of
        // 4 in this DU and the old row of 6, which goes into a later one.
        const TSqlParams params{{QStringLiteral("HULINEID"), lines[p.Line].LineID},
                                {QStringLiteral("DUID"), duIDs[p.DU]},
                                {QStringLiteral("QTY"), p.Qty}};
        RunSQL(FQuery, QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, ORDERLINEID, TASKID, CREATEDATE,"
                                      " CREATEUID, UNITQTY, DUID, STATUSID) select nextval('gen_hulineid'), HUID,"
                                      " ITEMID, ORDERLINEID, TASKID, CREATEDATE, CREATEUID, :QTY, :DUID, 1110"
                                      " from HULINE where HULINEID = :HULINEID"),
               params);
        RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :QTY where HULINEID = :HULINEID"),
               {{QStringLiteral("HULINEID"), lines[p.Line].LineID}, {QStringLiteral("QTY"), p.Qty}});
    }
    // The last placement of a line is not a split, so a line appears here once. Its UNITQTY is not
    // touched, because the splits before have already reduced it to what is left.
    if (!wholeLines.isEmpty())
        RunSQL(FQuery, QStringLiteral("update HULINE hl set STATUSID = 1110, DUID = s.DUID from (select"
                                      " unnest(:LINES::int[]) as HULINEID, unnest(:DUS::int[]) as DUID) s"
                                      " where hl.HULINEID = s.HULINEID"),
               {{QStringLiteral("LINES"), IdArrayText(wholeLines)}, {QStringLiteral("DUS"), IdArrayText(wholeDUs)}});
    // Sums the quantities as they were read, before any split, because the split-off rows belong
    // to the same order line and all the units move to picking.
    QList<int> orderLineIDs, quantities;
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype at = orderLineIDs.indexOf(orderLines[i]);
        if (at < 0) {
            orderLineIDs.append(orderLines[i]);
            quantities.append(lines[i].Qty);
        } else {
            quantities[at] += lines[i].Qty;
        }
    }
    if (!orderLineIDs.isEmpty())
        RunSQL(FQuery, QStringLiteral("update ORDERLINE ol set QTYPR = ol.QTYPR - s.QTY, QTYPI = ol.QTYPI + s.QTY from"
                                      " (select unnest(:LINES::int[]) as ORDERLINEID, unnest(:QTYS::int[]) as QTY) s"
                                      " where ol.ORDERLINEID = s.ORDERLINEID"),
               {{QStringLiteral("LINES"), IdArrayText(orderLineIDs)}, {QStringLiteral("QTYS"), IdArrayText(quantities)}});
}

// Returns 0 with a boxCube of 0 when there is no active box. When no box holds the volume the
// largest is used, so boxCube can be smaller than volume and the caller has to compare the two.
int TCCreatePicking::CreateDU(int binID, double volume, double &boxCube)
{
    const QList<TCartonBox> boxes = ReadBoxes();
    const int box = ChooseBox(boxes, volume);
    boxCube = box < 0 ? 0 : boxes[box].Cube;
    return box < 0 ? 0 : InsertDU(boxes[box].DimensionID, binID);
}

// Boxes without a cube are left out. ChooseBox keeps the first of equal cubes, so the second sort
// key makes the lowest DIMENSIONID win a tie and the choice the same on each run.
QList<TCartonBox> TCCreatePicking::ReadBoxes()
{
    RunSQL(FQuery, QStringLiteral("select DIMENSIONID, DIMCUBE from DIMENSIONS where DIMTYPEDU = 1 and ACTIVEIND = 1"
                                  " and DIMCUBE is not null order by DIMCUBE, DIMENSIONID"));
    QList<TCartonBox> boxes;
    for (; !FQuery.Eof(); FQuery.Next())
        boxes.append({FQuery.FieldByName("DIMENSIONID").AsInteger(), FQuery.FieldByName("DIMCUBE").AsFloat()});
    return boxes;
}

int TCCreatePicking::InsertDU(int dimensionID, int binID)
{
    // The id is drawn before the insert because the DU number is built from it: 123 gives W000123.
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_DUID"));
    // A binID of 0 stands for no bin and is stored as null. The cast gives that parameter its type
    // even when it carries no value.
    RunSQL(FQuery, QStringLiteral("insert into DUHEADER (DUID, DUNO, DIMENSIONID, BINID, CREATEUID) values"
                                  " (:DUID, :DUNO, :DIMENSIONID, :BINID::int, :UID)"),
           {{QStringLiteral("DUID"), id}, {QStringLiteral("DUNO"), DUNumber(id)},
            {QStringLiteral("DIMENSIONID"), dimensionID},
            {QStringLiteral("BINID"), binID ? QVariant(binID) : QVariant()}, {QStringLiteral("UID"), FCore.User().FUID}});
    return id;
}

// Keeps the order of the rows; no rows give an empty list.
TCDataStringLists TCCreatePicking::DULabels(const QList<TDULabelRow> &rows)
{
    TCDataStringLists labels;
    for (const TDULabelRow &r : rows) {
        auto label = std::make_unique<TCDataStringList>();
        label->Add(QStringLiteral("[duno]"), r.DUNo.trimmed());
        label->Add(QStringLiteral("[dimcode]"), r.DimCode.trimmed());
        label->Add(QStringLiteral("[orderno]"), r.OrderNo.trimmed());
        label->Add(QStringLiteral("[priority]"), r.Priority.trimmed());
        label->Add(QStringLiteral("[binno]"), r.BinNo.trimmed());
        labels.push_back(std::move(label));
    }
    return labels;
}

// Counts the DUs per box code, in order of first appearance, and spreads the codes over labels of
// six. Eight codes give two labels, with six and two codes. The rows must belong to one order, as
// order number and priority are taken from the first.
TCDataStringLists TCCreatePicking::SummaryLabels(const QList<TDULabelRow> &rows)
{
    QStringList codes;
    QList<int> counts;
    for (const TDULabelRow &r : rows) {
        const QString code = r.DimCode.trimmed();
        const qsizetype at = codes.indexOf(code);
        if (at < 0) {
            codes.append(code);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    TCDataStringLists labels;
    for (qsizetype start = 0; start < codes.size(); start += 6) {
        auto label = std::make_unique<TCDataStringList>();
        label->Add(QStringLiteral("[orderno]"), rows.first().OrderNo.trimmed());
        label->Add(QStringLiteral("[priority]"), rows.first().Priority.trimmed());
        // Slot numbers start again at 1 on each label: the eighth code has start 6 and k 1 and
        // becomes [dimcode_2]. Slots beyond the last code are not added.
        for (qsizetype k = 0; k < 6 && start + k < codes.size(); ++k) {
            label->Add(QStringLiteral("[dimcode_%1]").arg(k + 1), codes[start + k]);
            label->Add(QStringLiteral("[dimqty_%1]").arg(k + 1), QString::number(counts[start + k]));
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

void TCCreatePicking::PrintDUSummaryLabels(int orderID)
{
    // A DU holding several lines joins to several rows, which distinct folds into one label. The
    // left joins keep a DU that has no box or bin. Lines are chosen by status 1110, which the
    // picking step sets.
    RunSQL(FQuery, QStringLiteral("select distinct du.DUNO, d.DIMENSIONCODE, oh.ORDERNO, oh.PRIORITY, b.BINNO from HULINE hl"
                                  " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                  " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID join DUHEADER du on du.DUID = hl.DUID"
                                  " left join DIMENSIONS d on d.DIMENSIONID = du.DIMENSIONID"
                                  " left join BINS b on b.BINID = du.BINID"
                                  " where ol.ORDERID = :ORDERID and hl.STATUSID = 1110 order by du.DUNO"),
           {{QStringLiteral("ORDERID"), orderID}});
    QList<TDULabelRow> rows;
    for (; !FQuery.Eof(); FQuery.Next())
        rows.append({FQuery.FieldByName("DUNO").AsString(), FQuery.FieldByName("DIMENSIONCODE").AsString(),
                     FQuery.FieldByName("ORDERNO").AsString(), FQuery.FieldByName("PRIORITY").AsString(),
                     FQuery.FieldByName("BINNO").AsString()});
    if (rows.isEmpty())
        return;
    TCLabelPrinting job(FCore, FQuery);
    for (auto &label : DULabels(rows))
        job.AddLabel(std::move(label));
    job.PrintWithDefaultTemplate(QStringLiteral("DU"));
    // Without this the DU labels would still be in the job and would go out again with the summary
    // template.
    job.Labels().clear();
    for (auto &label : SummaryLabels(rows))
        job.AddLabel(std::move(label));
    job.PrintWithDefaultTemplate(QStringLiteral("DU SUMMARY"));
}
