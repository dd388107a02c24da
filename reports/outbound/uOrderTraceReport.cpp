// The order trace and the order VAS report: everything the warehouse did with one order,
// and the order's value-added-service text for the floor.
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <utility>

namespace ordertrace_detail {

// Trimming matters beyond looks: NoAndDesc tests the result for emptiness and WriteTraceShipments
// compares it to find a new group, so a value of blanks counts as empty.
QString Text(const TField &f)
{
    return f.AsString().trimmed();
}

// A null date gives an empty text, so an order without a CLOSEDATE shows a blank Closed cell.
QString Day(const TField &f)
{
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
}

// In the format MM is the month and mm the minutes, so their case matters: 5 March at 14:07:09
// ends in 14:07:09 and starts with 05/03.
QString Stamp(const TField &f)
{
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// For values already taken out of the query. An invalid QDateTime plays the part of null here,
// which is what StampOrNone produces.
QString Stamp(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

// A row without a user, building or area (despatched stock often has none) gets an
// empty cell, not the joining blank or dash alone.
QString User(TPgQuery &q)
{
    // The trim on the joined text also covers a row with only one of the two names, which gets no
    // stray blank at either end.
    return (Text(q.FieldByName("USERNAME")) + u' ' + Text(q.FieldByName("USERSURNAME"))).trimmed();
}

QString NoAndDesc(TPgQuery &q, const char *no, const char *desc)
{
    const QString number = Text(q.FieldByName(QLatin1String(no))),
                  description = Text(q.FieldByName(QLatin1String(desc)));
    // Number 12 with description Main gives "12 - Main"; the dash is left out when both parts are
    // empty.
    return number.isEmpty() && description.isEmpty() ? QString() : number + QStringLiteral(" - ") + description;
}

// The product columns every block shows: style, description, size, SKU and the two
// item attributes.
QStringList Product(TPgQuery &q, const char *size)
{
    // The size argument names the column to show, SIZEDESC or SIZECODE, and the statement must
    // select kItemFields. Exactly six cells come back: after the four leading cells of a block
    // they fill columns 5 to 10, which puts the quantity in column 11.
    return {Text(q.FieldByName("STYLENO")), Text(q.FieldByName("STYLEDESC")), Text(q.FieldByName(QLatin1String(size))),
            Text(q.FieldByName("SKUNO")), Text(q.FieldByName("ITEMATT1")), Text(q.FieldByName("ITEMATT2"))};
}

// Joins and fields of the item of row X and of the user who booked it.
const QString kItemJoins = QStringLiteral(" left join ITEMS I on I.ITEMID = X.ITEMID "
                                          "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID ");
// Built from kItemJoins when the program starts, and constants in one source file are initialised
// in the order they stand, so kItemJoins must stay above. The joins expect the main table under
// the alias X, with ITEMID and TRANUID.
const QString kProductJoins = kItemJoins + QStringLiteral("left join SYSUSERS U on U.UID = X.TRANUID ");
// Both size columns are selected because Product is told by its caller which one to read.
const QString kItemFields = QStringLiteral("P.STYLENO, P.STYLEDESC, P.SIZEDESC, P.SIZECODE, P.SKUNO, I.ITEMATT1, "
                                           "I.ITEMATT2");
const QString kProductFields = kItemFields + QStringLiteral(", U.USERNAME, U.USERSURNAME");

// Indexed by the sortIndex of the report. Each order ends in date and TRANID, so that rows with
// equal leading keys still come in time order. A further entry also needs the range check in
// MovementsBlock widened.
const char *const kMovementOrders[] = {
    "X.TRANDATE, X.TRANID",
    "OL.LINENO, X.TRANDATE, X.TRANID",
    "U.USERNAME, T.TRANSACTIONTYPEID, X.TRANDATE, X.TRANID",
    "OL.LINENO, T.TRANSACTIONTYPEID, X.TRANDATE, X.TRANID",
};

// One listed block: its heading, column headings and how a row fills its cells. Cells
// are texts but for the quantity column, written as an integer.
struct TBlock
{
    // Not explicit, because the block functions return a braced list that is converted through
    // this constructor. Extra is not among the arguments: it starts empty and TraceStockBlock sets
    // it afterwards.
    TBlock(QString status, QString title, QStringList captions, QString sql,
           std::function<QStringList(TPgQuery &)> cells)
        : Status(std::move(status)), Title(std::move(title)), Captions(std::move(captions)), SQL(std::move(sql)),
          Cells(std::move(cells))
    {
    }
    // Shown by WriteTraceBlock while the block is read. The movements leave it empty because
    // WriteTraceMovements sets its own status text.
    QString Status;
    QString Title;
    QStringList Captions;
    // Must contain the parameter :ORDERID, which OpenForOrder binds, and a column named QTY, which
    // WriteTraceRows reads for the quantity.
    QString SQL;
    // Returns one text for each caption, in the same order, with an empty placeholder at the
    // quantity's position.
    std::function<QStringList(TPgQuery &)> Cells;
    // Counted from 1, so it is index 10 of the cells: four leading cells and the six of Product
    // come before it. A block with a different number of leading cells would get its quantity in
    // the wrong column.
    static constexpr int QtyColumn = 11;
    // Cells past the headed columns, written untrimmed when not null (tracking numbers).
    std::function<void(TPgQuery &, int row)> Extra;
};

// The order the report is about: the lowest ORDERID of the number, so a run repeats.
void OpenOrder(TPgQuery &q, const QString &orderNo, const QString &fields)
{
    // The same query object serves one statement after another, so the previous result is closed
    // before the text changes. The fields argument must use the alias O and end without a comma,
    // since the type and status columns are appended with one.
    q.Close();
    q.SetSQL(QStringLiteral("select ") + fields
             + QStringLiteral(", OT.ORDERTYPEDESC, S.STATUSDESC from ORDERHEADER O "
                              "left join ORDERTYPES OT on OT.ORDERTYPEID = O.ORDERTYPEID "
                              "left join STATUS S on S.STATUSID = O.STATUSID "
                              "where O.ORDERNO = :ORDERNO order by O.ORDERID limit 1"));
    // Only the search uses the trimmed number; the message below and the headings show it as it
    // was passed in.
    q.ParamByName("ORDERNO").SetAsString(orderNo.trimmed());
    q.Open();
    // Throwing here means that callers can read the order's fields straight away, without testing
    // for an empty result.
    if (q.IsEmpty())
        throw Exception(QStringLiteral("Order ") + orderNo + QStringLiteral(" does not exist"));
}

// Opens the statement for the order, bound as :ORDERID.
void OpenForOrder(TPgQuery &q, const QString &sql, int orderID)
{
    // Leaves the query open on its first row, if there is one; the caller reads it and closes it.
    q.Close();
    q.SetSQL(sql);
    q.ParamByName("ORDERID").SetAsInteger(orderID);
    q.Open();
}

// The stage sums of the order's lines, one column per stage.
void OpenStageSums(TPgQuery &q, int orderID)
{
    // These names go into the statement as text and come back as column names, so each field that
    // WriteTraceHeading reads must be listed here.
    static const char *const stages[] = {"QTYORDERED", "QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA",
                                         "QTYPD", "QTYCK", "QTYDP", "QTYSL", "QTYCG", "QTYCD",
                                         "QTYCN", "QTYSD", "QTYCA", "QTYCM"};
    // QTYNW, for example, becomes "coalesce(sum(QTYNW), 0) as QTYNW". A sum over no lines is null,
    // which coalesce turns into 0, and without a group by there is exactly one row, so even an
    // order without lines gives a full set of zeros.
    QStringList sums;
    for (const char *s : stages)
        sums.append(QStringLiteral("coalesce(sum(%1), 0) as %1").arg(QLatin1String(s)));
    q.Close();
    q.SetSQL(QStringLiteral("select ") + sums.join(QStringLiteral(", "))
             + QStringLiteral(" from ORDERLINE where ORDERID = :ORDERID"));
    q.ParamByName("ORDERID").SetAsInteger(orderID);
    q.Open();
}

// The order's movements, without the HU moves when asked.
QString MovementsFrom(bool excludeHUMove)
{
    // Comparing a null TRANTYPEID with 110 gives null, which would drop the row. With coalesce it
    // is compared as 0, so movements without a type stay in the list.
    const QString hu = excludeHUMove ? QStringLiteral(" and coalesce(X.TRANTYPEID, 0) <> 110") : QString();
    // Starts at "from" and ends before any "order by", so that the count and the listing in
    // WriteTraceMovements share it and cover the same rows.
    return QStringLiteral(" from ORDERLINE OL join MOVEMENTS X on X.ORDERLINEID = OL.ORDERLINEID ") + kProductJoins
           + QStringLiteral("left join TRANSACTIONTYPES T on T.TRANSACTIONTYPEID = X.TRANTYPEID "
                            "left join BINS FB on FB.BINID = X.FROMBINID left join BINS TB on TB.BINID = X.TOBINID "
                            "where OL.ORDERID = :ORDERID and X.TRANDATE is not null")
           + hu;
}

TBlock MovementsBlock(const QString &movementFrom, int sortIndex)
{
    // The block has no status text of its own. A sortIndex outside 0 to 3 falls back to the first
    // order, by date, rather than reading past the array.
    return {QString(), QStringLiteral("Movements"),
            {"Line No", "Date", "Tran Type", "Username", "Style", "Style Description", "Size", "SKU", "Item Att1",
             "Item Att2", "Qty", "From Bin", "From HU", "To Bin", "To HU"},
            QStringLiteral("select OL.LINENO, X.TRANDATE, T.TRANSACTIONTYPEDESC, X.TRANQTY as QTY, FB.BINNO as FROMBIN, "
                           "X.FROMHUNO, TB.BINNO as TOBIN, X.TOHUNO, ")
                + kProductFields + movementFrom + QStringLiteral(" order by ")
                + QLatin1String(kMovementOrders[sortIndex >= 0 && sortIndex <= 3 ? sortIndex : 0]),
            [](TPgQuery &q) {
                QStringList t{Text(q.FieldByName("LINENO")), Stamp(q.FieldByName("TRANDATE")),
                              Text(q.FieldByName("TRANSACTIONTYPEDESC")), User(q)};
                t += Product(q, "SIZEDESC");
                // The empty text keeps the place of the quantity. Four leading cells, six product
                // cells, the placeholder and these four make 15, matching the captions above.
                t += {QString(), Text(q.FieldByName("FROMBIN")), Text(q.FieldByName("FROMHUNO")),
                      Text(q.FieldByName("TOBIN")), Text(q.FieldByName("TOHUNO"))};
                return t;
            }};
}

TBlock AdjustmentsBlock()
{
    // Rows with reason 300 are left out because kShipmentsSQL lists exactly those; coalesce keeps
    // the rows without a reason. Rows are picked by the ORDERID of the adjustment itself and the
    // line is left joined, so an adjustment without an order line is still listed, with no line
    // number.
    return {QStringLiteral("Getting adjustments..."), QStringLiteral("Adjustments"),
            {"Line No", "Date", "Reason", "Username", "Style", "Style Description", "Size", "SKU", "Item Att1",
             "Item Att2", "Qty", "Bin", "HU"},
            QStringLiteral("select OL.LINENO, X.TRANDATE, R.REASONDESC, X.UNITQTY as QTY, B.BINNO, X.HUNO, ")
                + kProductFields
                + QStringLiteral(" from STOCKADJUSTMENTS X left join ORDERLINE OL on OL.ORDERLINEID = X.ORDERLINEID "
                                 "left join REASONS R on R.REASONID = X.REASONID left join BINS B on B.BINID = X.BINID ")
                + kProductJoins
                + QStringLiteral("where X.ORDERID = :ORDERID and coalesce(X.REASONID, 0) <> 300 "
                                 "order by OL.LINENO, X.TRANDATE, X.TRANID"),
            [](TPgQuery &q) {
                QStringList t{Text(q.FieldByName("LINENO")), Stamp(q.FieldByName("TRANDATE")),
                              Text(q.FieldByName("REASONDESC")), User(q)};
                t += Product(q, "SIZEDESC");
                t += {QString(), Text(q.FieldByName("BINNO")), Text(q.FieldByName("HUNO"))};
                return t;
            }};
}

// The first cells of the stock blocks: where the stock is or was.
QStringList Located(TPgQuery &q)
{
    // Needs kLocationFields and a HUNO column in the statement. These four cells stand before the
    // product cells and so help put the quantity in column 11.
    QStringList t{NoAndDesc(q, "BUILDINGNO", "BUILDINGDESC"), NoAndDesc(q, "AREANO", "AREADESC"),
                  Text(q.FieldByName("BINNO")), Text(q.FieldByName("HUNO"))};
    return t;
}

// HUNO is not included because its source differs: StockBlock takes it from HUHEADER, the released
// stock blocks from their own row. The text ends in a comma, so another field must follow it.
const QString kLocationFields = QStringLiteral("BU.BUILDINGNO, BU.BUILDINGDESC, AR.AREANO, AR.AREADESC, B.BINNO, ");
// Released stock keeps its own building and area.
const QString kReleasedJoins = QStringLiteral("left join BINS B on B.BINID = X.BINID left join AREAS AR on AR.AREAID = X.AREAID "
                                              "left join BUILDINGS BU on BU.BUILDINGID = X.BUILDINGID ");

TBlock StockBlock()
{
    // Stock on hand is located through its handling row: HULINE leads to HUHEADER, that to its
    // bin, and the bin to area and building. TRACKINGNO is selected but has no caption; only the
    // Extra set by TraceStockBlock reads it. No user is shown, so kItemJoins is enough.
    return {QStringLiteral("Getting stock on hand..."), QStringLiteral("Stock On Hand"),
            {"Building", "Area", "Bin", "HU", "Style", "Style Description", "Size", "SKU", "Item Att1", "Item Att2",
             "Qty", "Status"},
            QStringLiteral("select ") + kLocationFields
                + QStringLiteral("H.HUNO, H.TRACKINGNO, X.UNITQTY as QTY, ST.STATUSDESC, ") + kItemFields
                + QStringLiteral(" from ORDERLINE OL join HULINE X on X.ORDERLINEID = OL.ORDERLINEID "
                                 "left join HUHEADER H on H.HUID = X.HUID left join BINS B on B.BINID = H.BINID "
                                 "left join AREAS AR on AR.AREAID = B.AREAID "
                                 "left join BUILDINGS BU on BU.BUILDINGID = AR.BUILDINGID "
                                 "left join STATUS ST on ST.STATUSID = X.STATUSID ")
                + kItemJoins + QStringLiteral("where OL.ORDERID = :ORDERID order by B.BINNO, X.HULINEID"),
            [](TPgQuery &q) {
                QStringList t = Located(q);
                // This block shows the size code; the other blocks show the size description.
                t += Product(q, "SIZECODE");
                t += {QString(), Text(q.FieldByName("STATUSDESC"))};
                return t;
            }};
}

TBlock CancelledBlock()
{
    // Bin, area and building each come from the ids on the STOCKCANCELLED row, so a row without a
    // bin can still show its building and area.
    return {QStringLiteral("Getting cancelled stock..."), QStringLiteral("Cancelled Stock"),
            {"Building", "Area", "Bin", "HU", "Style", "Style Description", "Size", "SKU", "Item Att1", "Item Att2",
             "Qty", "Status Prior", "User", "Date"},
            QStringLiteral("select ") + kLocationFields
                + QStringLiteral("X.HUNO, X.UNITQTY as QTY, ST.STATUSDESC, X.TRANDATE, ") + kProductFields
                + QStringLiteral(" from STOCKCANCELLED X ") + kReleasedJoins + kProductJoins
                + QStringLiteral("left join STATUS ST on ST.STATUSID = X.STATUSID "
                                 "where X.ORDERID = :ORDERID order by B.BINNO, X.TRANID"),
            [](TPgQuery &q) {
                QStringList t = Located(q);
                t += Product(q, "SIZEDESC");
                const TField &date = q.FieldByName("TRANDATE");
                // The date follows the short format of the system's locale, so unlike the fixed
                // format of Stamp its look depends on the machine.
                t += {QString(), Text(q.FieldByName("STATUSDESC")), User(q),
                      date.IsNull() ? QString()
                                    : QLocale::system().toString(date.AsDateTime(), QLocale::ShortFormat).trimmed()};
                return t;
            }};
}

TBlock DespatchedBlock()
{
    return {QStringLiteral("Getting despatched stock..."), QStringLiteral("Despatched Stock"),
            {"Building", "Area", "Bin", "HU", "Style", "Style Description", "Size", "SKU", "Item Att1", "Item Att2",
             "Qty", "User", "Date"},
            QStringLiteral("select ") + kLocationFields + QStringLiteral("X.HUNO, X.UNITQTY as QTY, X.TRANDATE, ")
                + kProductFields + QStringLiteral(" from STOCKDESPATCHED X ") + kReleasedJoins + kProductJoins
                + QStringLiteral("where X.ORDERID = :ORDERID order by B.BINNO, X.TRANID"),
            [](TPgQuery &q) {
                QStringList t = Located(q);
                t += Product(q, "SIZEDESC");
                // With the placeholder, user and date the row has 13 cells, one for each caption.
                t += {QString(), User(q), Stamp(q.FieldByName("TRANDATE"))};
                return t;
            }};
}

// The order's shipped stock, in shipment groups (those without a shipment first).
const QString kShipmentsSQL =
    QStringLiteral("select S.SHIPMENTDESC, S.CREATEDATE as SHIPMENTCREATED, S.SHIPPEDDATE, CO.COURIERNAME, "
                   "B.BINNO, X.HUNO, X.UNITQTY as QTY, HA.TRACKINGNO, ")
    + kProductFields
    + QStringLiteral(" from STOCKADJUSTMENTS X left join ORDERLINE OL on OL.ORDERLINEID = X.ORDERLINEID "
                     "left join SHIPMENTS S on S.SHIPMENTID = X.SHIPMENTID "
                     "left join COURIERS CO on CO.COURIERID = S.COURIERID "
                     "left join BINS B on B.BINID = X.BINID ")
    + kProductJoins
    + QStringLiteral("left join lateral (select A.TRACKINGNO from HUARCHIVE A where A.HUID = X.HUID "
                     "limit 1) HA on true "
                     "where X.ORDERID = :ORDERID and X.REASONID = 300 "
                     "order by X.SHIPMENTID nulls first, B.BINNO, X.HUNO, X.TRANDATE, X.TRANID");

// Carries a null through the QDateTime parameters of WriteShipmentGroupHeading, where Stamp turns
// it into an empty cell.
QDateTime StampOrNone(const TField &f)
{
    return f.IsNull() ? QDateTime() : f.AsDateTime();
}

} // namespace ordertrace_detail

namespace otd = ordertrace_detail;

// Captions and values take five rows in columns 1 and 2, while the detail headings stand on the
// first of those rows in columns 3 to 11, so details can run alongside the captions. The result is
// the first row free for something else: a group at row 20 fills rows 20 to 24 and returns 26.
int TFlexCelReports::WriteShipmentGroupHeading(int row, const QString &shipment, const QString &user,
                                               const QString &courier, const QDateTime &created,
                                               const QDateTime &shipped)
{
    const QStringList captions{"Shipment", "Created", "Shipped", "Shipped By", "Courier"};
    const QStringList values{shipment, otd::Stamp(created), otd::Stamp(shipped), user, courier};
    for (int i = 0; i < captions.size(); ++i) {
        WriteText(row + i, 1, captions.at(i));
        WriteText(row + i, 2, values.at(i));
    }
    const QStringList headings{"Bin", "HU", "Style", "Style Description", "Size", "SKU", "Item Att1", "Item Att2", "Qty"};
    for (int i = 0; i < headings.size(); ++i)
        WriteText(row, 3 + i, headings.at(i));
    // FormatHeaderCells takes column before row for both corners, as DrawBox does, whereas
    // WriteText takes the row first.
    FormatHeaderCells(1, row, 1, row + 4, 36, true, 8, false, true, true);
    FormatHeaderCells(3, row, 11, row, 36, true, 8, false, true, true);
    FormatHeaderCells(2, row, 2, row + 4, 35, false, 8, false, true, true);
    return row + 6;
}

// query1 serves the order and then every block in turn; query2 is needed only for the stage sums.
// False comes back only after an exception, with the reason in LastError. A Stop still ends the
// report normally with the blocks written so far and returns true.
bool TFlexCelReports::ReportOrderTrace(TPgQuery &query1, TPgQuery &query2, const QString &orderNo,
                                       bool excludeHUMove, bool showTracking, int sortIndex)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(15);
        const int orderID = OpenTracedOrder(query1, query2, orderNo);
        WriteTraceHeading(query1, query2, orderNo, showTracking);
        // Each block after the movements only while no Stop was asked.
        const bool complete = WriteTraceMovements(query1, orderID, excludeHUMove, sortIndex)
                              && WriteTraceBlock(query1, orderID, otd::AdjustmentsBlock())
                              && WriteTraceBlock(query1, orderID, TraceStockBlock(showTracking))
                              && WriteTraceBlock(query1, orderID, otd::CancelledBlock())
                              && WriteTraceBlock(query1, orderID, otd::DespatchedBlock());
        // The shipments come last, so WriteTraceShipments handles a Stop by itself and has no
        // result to pass on.
        if (complete)
            WriteTraceShipments(query1, orderID, showTracking);
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        // The exception may come at any step, with either query still open, so both are closed.
        query1.Close();
        query2.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Returns with both queries open on purpose: WriteTraceHeading reads the order from query1 and the
// sums from query2, so it must run before query1 is used for a block.
int TFlexCelReports::OpenTracedOrder(TPgQuery &query1, TPgQuery &query2, const QString &orderNo)
{
    otd::OpenOrder(query1, orderNo,
                   QStringLiteral("O.ORDERID, O.ORDERNO, O.CREATEDATE, O.PRIORITY, O.CLOSEDATE, O.CLOSEREASON, "
                                  "O.COURIERREF"));
    const int orderID = query1.FieldByName("ORDERID").AsInteger();
    otd::OpenStageSums(query2, orderID);
    return orderID;
}

// Heading block, rows 2 to 8: captions in A, D, F, H and values in B, E, G, I; the order
// from query1, its stage sums from query2 (both closed afterwards).
void TFlexCelReports::WriteTraceHeading(TPgQuery &query1, TPgQuery &query2, const QString &orderNo, bool showTracking)
{
    PageSetup(QStringLiteral("Order trace"), 1);
    Status(QStringLiteral("Preparing report, please wait..."));
    WriteTitle(QStringLiteral("Order Trace"));

    // Listed in the order of captionsA, because the loop below pairs them by index.
    const QString values[7] = {orderNo,
                               otd::Text(query1.FieldByName("ORDERTYPEDESC")),
                               otd::Text(query1.FieldByName("PRIORITY")),
                               otd::Day(query1.FieldByName("CREATEDATE")),
                               otd::Day(query1.FieldByName("CLOSEDATE")),
                               query1.FieldByName("STATUSDESC").AsString().toUpper(),
                               otd::Text(query1.FieldByName("CLOSEREASON"))};
    // The arrays run in parallel, one entry for each of the seven rows. Index 2 fills row 4 with
    // Priority, Allocated from QTYAL and Sealed from QTYSL. Inserting a caption without its field
    // would shift the quantities below it.
    const char *const captionsA[] = {"Order", "Type", "Priority", "Created", "Closed", "Status", "Close Reason"};
    const char *const captionsD[] = {"Ordered", "New", "Allocated", "Pick Ready", "Picking", "Packing", "Packed"};
    const char *const fieldsE[] = {"QTYORDERED", "QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYPD"};
    const char *const captionsF[] = {"Checked", "Despatched", "Sealed", "Consolidating", "Consolidated",
                                     "Confirmed", "Shipped"};
    const char *const fieldsG[] = {"QTYCK", "QTYDP", "QTYSL", "QTYCG", "QTYCD", "QTYCN", "QTYSD"};
    for (int i = 0; i < 7; ++i) {
        const int row = 2 + i;
        WriteText(row, 1, QLatin1String(captionsA[i]));
        Xls().SetCellText(row, 2, values[i]);
        WriteText(row, 4, QLatin1String(captionsD[i]));
        WriteInteger(row, 5, query2.FieldByName(fieldsE[i]).AsLargeInt());
        WriteText(row, 6, QLatin1String(captionsF[i]));
        WriteInteger(row, 7, query2.FieldByName(fieldsG[i]).AsLargeInt());
    }
    // The last two stages don't fit in the seven rows and start a fourth pair of columns, which is
    // why its formatting ends at row 3.
    WriteText(2, 8, QStringLiteral("Cancelled"));
    WriteInteger(2, 9, query2.FieldByName("QTYCA").AsLargeInt());
    WriteText(3, 8, QStringLiteral("Completed"));
    WriteInteger(3, 9, query2.FieldByName("QTYCM").AsLargeInt());
    // The sums are all written, and the blocks that follow use only query1.
    query2.Close();
    for (int col : {1, 4, 6})
        FormatHeaderCells(col, 2, col, 8, 36, true, 8, false, true, true);
    FormatHeaderCells(8, 2, 8, 3, 36, true, 8, false, true, true);
    for (int col : {2, 5, 7})
        FormatHeaderCells(col, 2, col, 8, 35, false, 8, false, true, true);
    FormatHeaderCells(9, 2, 9, 3, 35, false, 8, false, true, true);
    // CurrentRow holds the last row in use. The movements add 2 to it, which leaves one blank row:
    // their title goes on row 10, or on row 11 with the courier reference.
    CurrentRow = 8;
    // The courier reference has no cell of its own in the block: it goes on the row below.
    if (showTracking) {
        CurrentRow = 9;
        WriteText(9, 1, QStringLiteral("Courier Ref"));
        WriteText(9, 2, otd::Text(query1.FieldByName("COURIERREF")));
        FormatHeaderCells(1, 9, 1, 9, 36, true, 8, false, true, true);
        FormatHeaderCells(2, 9, 2, 9, 35, false, 8, false, true, true);
    }
    // Closed only here because the courier reference above is still read from it.
    query1.Close();
}

// Writes the rows of one block under its headings; returns false once Stop was asked.
bool TFlexCelReports::WriteTraceRows(TPgQuery &q, const otd::TBlock &block)
{
    for (; !q.Eof(); q.Next()) {
        // Tested before CurrentRow moves on, so after a Stop it still points at the last written
        // row and the box drawn by the caller fits.
        if (Cancelled)
            return false;
        ++CurrentRow;
        const QStringList cells = block.Cells(q);
        // At the quantity's position the text from Cells is ignored and the number is read from
        // QTY, so that the sheet gets an integer.
        for (int c = 0; c < cells.size(); ++c)
            if (c + 1 == block.QtyColumn)
                WriteInteger(CurrentRow, c + 1, q.FieldByName("QTY").AsLargeInt());
            else
                WriteText(CurrentRow, c + 1, cells.at(c));
        if (block.Extra)
            block.Extra(q, CurrentRow);
        ++TotalRows;
        StepProgress();
        // Lets the window handle its events between rows, so that a Stop can arrive and be seen at
        // the top of the next pass.
        QCoreApplication::processEvents();
    }
    return true;
}

void TFlexCelReports::WriteTraceHeadings(const otd::TBlock &block)
{
    // The captions alone decide the width, so cells written by Extra lie beyond the headings. On
    // return CurrentRow is the caption row, which the callers keep as the top edge of their box.
    const int columns = int(block.Captions.size());
    WriteSectionHeading(block.Title, CurrentRow, 1, columns);
    ++CurrentRow;
    for (int c = 0; c < columns; ++c)
        WriteText(CurrentRow, c + 1, block.Captions.at(c));
    FormatHeaderCells(1, CurrentRow, columns, CurrentRow, 36, true, 8, false, true, true);
}

// Movements, always listed; false once Stop was asked.
bool TFlexCelReports::WriteTraceMovements(TPgQuery &query, int orderID, bool excludeHUMove, int sortIndex)
{
    Status(QStringLiteral("Getting movements..."));
    const QString movementFrom = otd::MovementsFrom(excludeHUMove);
    // Runs the shared from clause once just to count the rows for the progress display, then the
    // query is reopened for the listing.
    otd::OpenForOrder(query, QStringLiteral("select count(*)") + movementFrom, orderID);
    InitProgress(query.Fields(0).AsInteger(), 0, 0, 1, true);
    const otd::TBlock movements = otd::MovementsBlock(movementFrom, sortIndex);
    // With CurrentRow at 8 the title lands on row 10, the captions on row 11 and the first
    // movement on row 12. An order without movements still gets title and captions.
    CurrentRow += 2;
    WriteTraceHeadings(movements);
    const int movementHeadings = CurrentRow;
    otd::OpenForOrder(query, movements.SQL, orderID);
    const bool complete = WriteTraceRows(query, movements);
    query.Close();
    // Drawn after a Stop as well, around the rows written until then. The 15 is the number of
    // captions in MovementsBlock and must change with it.
    DrawBox(1, movementHeadings, 15, CurrentRow, false);
    return complete;
}

// A block listed only when it has rows; false once Stop was asked.
bool TFlexCelReports::WriteTraceBlock(TPgQuery &query, int orderID, const otd::TBlock &block)
{
    // A Stop during the last row of the previous block isn't seen by WriteTraceRows, whose loop
    // has ended by then and returns true, so it is caught here before another statement is run.
    if (Cancelled)
        return false;
    Status(block.Status);
    otd::OpenForOrder(query, block.SQL, orderID);
    // An empty block counts as complete, so the chain in ReportOrderTrace goes on. CurrentRow is
    // untouched and no gap is left in the sheet.
    if (query.IsEmpty()) {
        query.Close();
        return true;
    }
    InitProgress(query.RecordCount(), 0, 0, 1, true);
    CurrentRow += 2;
    WriteTraceHeadings(block);
    const int headingRow = CurrentRow;
    const bool complete = WriteTraceRows(query, block);
    query.Close();
    DrawBox(1, headingRow, int(block.Captions.size()), CurrentRow, false);
    return complete;
}

// Stock on hand, with each unit's tracking number past the headed columns when asked.
otd::TBlock TFlexCelReports::TraceStockBlock(bool showTracking)
{
    otd::TBlock stock = otd::StockBlock();
    // The stock block has 12 captions, so column 13 is the first one past them; the box, as wide
    // as the captions, leaves it outside. The lambda keeps this, so the block must not outlive the
    // report object.
    if (showTracking)
        stock.Extra = [this](TPgQuery &q, int row) {
            if (!q.FieldByName("TRACKINGNO").IsNull())
                WriteText(row, 13, q.FieldByName("TRACKINGNO").AsString());
        };
    return stock;
}

// Shipments, in groups of one shipment description each.
void TFlexCelReports::WriteTraceShipments(TPgQuery &query, int orderID, bool showTracking)
{
    Status(QStringLiteral("Getting shipments..."));
    // The rows come sorted by SHIPMENTID with nulls first, and the loop relies on it: a group is
    // recognised only by its description differing from that of the row before.
    otd::OpenForOrder(query, otd::kShipmentsSQL, orderID);
    if (!query.IsEmpty()) {
        InitProgress(query.RecordCount(), 0, 0, 1, true);
        CurrentRow += 2;
        WriteSectionHeading(QStringLiteral("Shipments"), CurrentRow, 1, 11);
        // If the title is on row 40, next is 41. Two rows without a shipment take 41 and 42, and
        // the first group then starts on 44, after a blank row.
        int next = CurrentRow + 1; // where the next row or group heading goes
        QString group;             // the open group's description
        // groupRow 0 means that no group is open yet. details counts the rows written in the open
        // group, so its last row is groupRow + details.
        int groupRow = 0, details = 0;
        bool loose = false; // rows before the first group were written
        // Boxes the details of the open group and works out where the next one starts. A group
        // must clear its own five caption rows even when it has few details: from row 44, two
        // details give 50, while six details end on row 50 and give 52.
        auto closeGroup = [&] {
            if (groupRow == 0)
                return;
            DrawBox(3, groupRow, 11, groupRow + details, false);
            SeparatorColumns = {2};
            DrawSeparators(groupRow, groupRow + details);
            next = details < 6 ? groupRow + 6 : groupRow + details + 2;
        };
        for (; !query.Eof(); query.Next()) {
            if (Cancelled)
                break;
            const QString desc = otd::Text(query.FieldByName("SHIPMENTDESC"));
            // A first row with an empty description equals the empty start value of group, so it
            // opens no group and is listed loose.
            if (desc != group) {
                closeGroup();
                // Keeps a blank row between the loose rows and the first group; later groups get
                // their distance from closeGroup.
                if (groupRow == 0 && loose)
                    ++next;
                group = desc;
                groupRow = next;
                details = 0;
                // The user shown as the shipper is the one on the first row of the group.
                next = WriteShipmentGroupHeading(groupRow, desc, otd::User(query),
                                                 otd::Text(query.FieldByName("COURIERNAME")),
                                                 otd::StampOrNone(query.FieldByName("SHIPMENTCREATED")),
                                                 otd::StampOrNone(query.FieldByName("SHIPPEDDATE")));
            }
            // Loose rows use up next one by one. In a group the first detail goes on the row
            // directly below the headings, beside the second caption: row 45 for a group at 44.
            const int row = groupRow == 0 ? next++ : groupRow + ++details;
            loose = loose || groupRow == 0;
            WriteTraceShipmentRow(query, row, showTracking);
        }
        // No further row follows to close the last group, so it is done here, also when a Stop
        // ended the loop.
        closeGroup();
    }
    query.Close();
}

void TFlexCelReports::WriteTraceShipmentRow(TPgQuery &query, int row, bool showTracking)
{
    // Bin, HU and the six product cells fill columns 3 to 10, followed by the quantity in 11. The
    // tracking number in 12 lies outside the box of the group.
    QStringList cells{otd::Text(query.FieldByName("BINNO")), otd::Text(query.FieldByName("HUNO"))};
    cells += otd::Product(query, "SIZEDESC");
    for (int c = 0; c < cells.size(); ++c)
        WriteText(row, 3 + c, cells.at(c));
    WriteInteger(row, 11, query.FieldByName("QTY").AsLargeInt());
    if (showTracking && !query.FieldByName("TRACKINGNO").IsNull())
        WriteText(row, 12, query.FieldByName("TRACKINGNO").AsString());
    // The caller chooses the row, so CurrentRow follows it, and max keeps it from ever moving up.
    CurrentRow = std::max(CurrentRow, row);
    ++TotalRows;
    StepProgress();
    QCoreApplication::processEvents();
}

// Uses a single query for the order and its text. As in the order trace, a Stop keeps what has
// been written and returns true, and only an exception gives false.
bool TFlexCelReports::ReportValueAddedServices(TPgQuery &query, const QString &orderNo)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(12, QStringLiteral("Value Added Services"));
        otd::OpenOrder(query, orderNo,
                  QStringLiteral("O.ORDERID, O.ORDERNO, O.CREATEDATE, O.PRIORITY, O.CLOSEDATE, O.VASTEXT"));
        // The instructions are copied out while the query is open, since it is closed before
        // anything is written to the sheet.
        QStringList lines;
        TextToLines(query.FieldByName("VASTEXT").AsString(), lines);
        const QString captions[6] = {QStringLiteral("Order"), QStringLiteral("Type"), QStringLiteral("Priority"),
                                     QStringLiteral("Created         "), QStringLiteral("Closed"),
                                     QStringLiteral("Status")};
        const QString values[6] = {orderNo,
                                   otd::Text(query.FieldByName("ORDERTYPEDESC")),
                                   otd::Text(query.FieldByName("PRIORITY")),
                                   otd::Day(query.FieldByName("CREATEDATE")),
                                   otd::Day(query.FieldByName("CLOSEDATE")),
                                   query.FieldByName("STATUSDESC").AsString().toUpper()};
        query.Close();
        // Captions and values are paired by index and fill rows 2 to 7, the range formatted below.
        for (int i = 0; i < 6; ++i) {
            Xls().SetCellText(2 + i, 1, captions[i]);
            Xls().SetCellText(2 + i, 2, values[i]);
        }
        FormatHeaderCells(1, 2, 1, 7, 36, true, 8, false, true, true);
        FormatHeaderCells(2, 2, 2, 7, 35, false, 8, false, true, true);
        // Row 8 stays blank, the title goes on row 9 and the first instruction on row 10. If there
        // are no lines, the title stands alone.
        CurrentRow = 9;
        WriteSectionHeading(QStringLiteral("VAS Instructions"), CurrentRow, 1, 12);
        for (const QString &line : lines) {
            if (Cancelled)
                break;
            ++CurrentRow;
            // Each line gets one cell merged over columns 1 to 12, the same width as the title, so
            // that long instructions have the whole sheet width.
            WriteMergedCell(CurrentRow, 1, CurrentRow, 12, false, line, platform::VAlignBottom, -1, -1, true);
            ++TotalRows;
            QCoreApplication::processEvents();
        }
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        // The exception may come before the close above, with the order still open.
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
