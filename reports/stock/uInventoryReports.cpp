/*
 * Builds two spreadsheet reports on stock, a reconciliation of a period's stock journal beside
 * today's stock and an ageing of stock by product, and turns a user's selection into what they
 * need. InventoryConditions yields SQL conditions with their values; the reports append the
 * conditions to their own where clause and bind the values after each change of statement. Both
 * first count with the same joins and conditions they then read with, so that the progress has its
 * total. The caller's query is closed on success and on failure; a failure is reported through
 * LastError and a false result.
 */
#include "reports/stock/uInventoryReports.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

#include <functional>

// True when neither a customer nor one of the six listed texts narrows the selection; blanks count
// as empty. DepartmentNo is not consulted, so a department alone still gives true.
bool TInventorySelection::AllCustomers() const
{
    for (const QString *t : {&ItemAtt1, &ItemAtt2, &StyleNo, &ColourDesc, &SizeDesc, &SKUNo})
        if (!t->trimmed().isEmpty())
            return false;
    return CustomerID == 0;
}

TReportFilter InventoryConditions(const TInventorySelection &s, bool withProduct)
{
    TReportFilter f;
    if (s.ClientID != 0)
        f.Add(QStringLiteral("C.CLIENTID = :CLIENTID"), QStringLiteral("CLIENTID"), s.ClientID);
    else
        f.Add(QStringLiteral("C.CLIENTID = any(:USERCLIENTS::integer[])"), QStringLiteral("USERCLIENTS"),
              IdArrayText(s.UserClientIDs));
    if (s.CustomerID != 0)
        f.Add(QStringLiteral("I.CUSTOMERID = :CUSTOMERID"), QStringLiteral("CUSTOMERID"), s.CustomerID);
    if (!withProduct)
        return f;
    // The entries refer to the strings in s without copying them, which holds because s outlives
    // this call. Column and parameter name stand side by side; the name must match the one in its
    // condition or the value is bound to nothing.
    const struct
    {
        const QString &value;
        const char *condition;
        const char *name;
    } texts[] = {{s.ItemAtt1, "I.ITEMATT1 = :ITEMATT1", "ITEMATT1"},
                 {s.ItemAtt2, "I.ITEMATT2 = :ITEMATT2", "ITEMATT2"},
                 {s.DepartmentNo, "P.DEPARTMENTNO = :DEPARTMENTNO", "DEPARTMENTNO"},
                 {s.StyleNo, "P.STYLENO = :STYLENO", "STYLENO"},
                 {s.ColourDesc, "P.COLOURDESC = :COLOURDESC", "COLOURDESC"},
                 {s.SizeDesc, "P.SIZEDESC = :SIZEDESC", "SIZEDESC"},
                 {s.SKUNo, "P.SKUNO = :SKUNO", "SKUNO"}};
    // A blank text adds no condition at all. The others are compared for equality after trimming,
    // not as patterns.
    for (const auto &t : texts)
        if (!t.value.trimmed().isEmpty())
            f.Add(QLatin1String(t.condition), QLatin1String(t.name), t.value.trimmed());
    return f;
}

// Each line is a label, a colon and a value, the form that ReportInventoryReconciliation splits
// into two cells. Client, customer and department appear even when blank; the optional lines are
// dropped, so an empty StyleNo leaves no "Style" row.
QStringList InventoryReconCriteria(const TInventorySelection &s)
{
    QStringList lines{QStringLiteral("Client:") + s.ClientText.trimmed(),
                      s.CustomerWord + QStringLiteral(":") + s.CustomerText.trimmed()};
    auto optional = [&lines](const char *label, const QString &value) {
        if (!value.trimmed().isEmpty())
            lines.append(QLatin1String(label) + value.trimmed());
    };
    optional("Item Att 1:", s.ItemAtt1);
    optional("Item Att 2:", s.ItemAtt2);
    lines.append(QStringLiteral("Department:") + s.DepartmentText.trimmed());
    optional("Style:", s.StyleNo);
    optional("Colour:", s.ColourDesc);
    optional("Size:", s.SizeDesc);
    optional("SKU:", s.SKUNo);
    return lines;
}

// Returns 1 to 5. The tests run from the highest bound down, so the bounds must not decrease from
// r1 to r4. With 30, 60, 90 and 120 an age of 45.5 fails the first three tests, passes the one on
// r1 and gives 2. A negative age, from a date after the run time, falls into 1.
int StockAgeBucket(double ageDays, int r1, int r2, int r3, int r4)
{
    if (ageDays > r4)
        return 5;
    if (ageDays > r3)
        return 4;
    if (ageDays > r2)
        return 3;
    if (ageDays > r1)
        return 2;
    return 1;
}

namespace inventoryreports_detail {

// A null date becomes an empty cell text, not a formatted default date.
QString Stamp(const TField &f)
{
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString Text(const TField &f)
{
    return f.AsString().trimmed();
}

// The end is midnight after the last day and is compared with "<", so a period to 31/03 binds
// 01/04 00:00 and takes in the whole of 31/03. dated has to agree with the statement: without
// DAYSTART and DAYEND in it, pass false, and the two dates are then ignored.
void Bind(TPgQuery &q, const TReportFilter &filter, const QDate &from, const QDate &to, bool dated)
{
    if (dated) {
        q.ParamByName("DAYSTART").SetAsDateTime(QDateTime(from, QTime(0, 0)));
        q.ParamByName("DAYEND").SetAsDateTime(QDateTime(to.addDays(1), QTime(0, 0)));
    }
    for (const auto &[name, value] : filter.values)
        q.ParamByName(name).SetValue(value);
}

// base must already hold a where clause, since conditions are only added with "and". "where true"
// and a customer condition give "where true and (I.CUSTOMERID = :CUSTOMERID)". The brackets keep a
// condition that contains "or" in one piece.
QString Where(const QString &base, const TReportFilter &filter)
{
    QString text = base;
    for (const QString &c : filter.conditions)
        text += QStringLiteral(" and (") + c + u')';
    return text;
}

// One pass of the reconciliation: its statements and how a row shows in the detail.
struct TPass
{
    QString Title;
    QString Name; // of the status texts: "intake", "adjustment"
    QString Plural; // "intake", "adjustments"
    // Starts with " from " and ends in a space, because Where is joined on directly.
    QString From; // joins
    QString Where;
    QString Select;
    QString OrderBy;
    // False for a statement without the DAYSTART and DAYEND parameters.
    bool Dated = true;
    QStringList Captions;
    std::function<QStringList(TPgQuery &)> Texts; // every column but Qty, in caption order (Qty empty)
    // The cell here is written as a number from UNITQTY, in place of the empty text at that
    // position.
    int QtyColumn = 0; // 1-based
};

} // namespace inventoryreports_detail

namespace ird = inventoryreports_detail;

// The summary stands at the top but is only known at the end, so its rows are set aside first,
// four passes read the data, and the totals are then written back by row number. Details go below
// the summary when showDetail is set; the totals come out the same without them. Finding no data
// is not an error and gives zeros.
bool TFlexCelReports::ReportInventoryReconciliation(TPgQuery &query, const QDate &fromDate, const QDate &toDate,
                                                    const QStringList &criteria, const TReportFilter &conditions,
                                                    bool showDetail)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(15, QStringLiteral("Inventory Reconciliation"));

        // Criteria: label in A on 36, value in B on 34, each boxed.
        auto criteriaRow = [this](const QString &label, const QString &value) {
            WriteText(CurrentRow, 1, label);
            WriteText(CurrentRow, 2, value);
            FormatHeaderCells(1, CurrentRow, 1, CurrentRow, 36, true, 8, false, true, true);
            FormatHeaderCells(2, CurrentRow, 2, CurrentRow, 34, true, 8, false, true, true);
            ++CurrentRow;
        };
        criteriaRow(QStringLiteral("From"), fromDate.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" to ")
                                                + toDate.toString(QStringLiteral("dd/MM/yyyy")));
        for (const QString &line : criteria) {
            // Only the first colon splits, so a value may contain colons itself. A line without
            // one becomes a label with an empty value.
            const int colon = int(line.indexOf(u':'));
            criteriaRow(colon < 0 ? line : line.left(colon), colon < 0 ? QString() : line.mid(colon + 1).trimmed());
        }
        ++CurrentRow;

        // Summary block: group row, captions, totals (filled at the end).
        const int groupRow = CurrentRow;
        // Columns 1 to 4 hold the movements of the period and 6 to 7 the stock of today; column 5
        // stays empty to part the two blocks.
        WriteMergedCell(groupRow, 1, groupRow, 4, true, QStringLiteral("Adjustments"), platform::VAlignBottom, 37,
                        FmtBoldText, false);
        WriteMergedCell(groupRow, 6, groupRow, 7, true, QStringLiteral("SOH Today"), platform::VAlignBottom, 37,
                        FmtBoldText, false);
        const int captionRow = groupRow + 1;
        const QStringList captions{"Intake", "Adjustments", "Shipped", "Delta Inv", "", "Available", "WIP"};
        for (int c = 0; c < captions.size(); ++c)
            if (!captions.at(c).isEmpty())
                WriteText(captionRow, c + 1, captions.at(c));
        FormatHeaderCells(1, captionRow, 4, captionRow, 36, true, 8, true, true, true);
        FormatHeaderCells(6, captionRow, 7, captionRow, 36, true, 8, true, true, true);
        // Remembered for the end, when CurrentRow has long moved on. With the group row at 10, the
        // captions are in 11, the totals in 12 and CurrentRow becomes 14, so the first detail
        // heading lands in 15.
        const int totalsRow = captionRow + 1;
        CurrentRow = totalsRow + 2;

        // Common joins of the three journal passes. Bin, user and reason are left joined, so a
        // journal line lacking one of them still counts. The text ends in a space because each
        // pass adds its own joins or the where clause.
        const QString journal = QStringLiteral(
            " from STOCKADJUSTMENTS A join ITEMS I on I.ITEMID = A.ITEMID "
            "join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID left join CUSTOMERS C on C.CUSTOMERID = I.CUSTOMERID "
            "left join BINS B on B.BINID = A.BINID left join SYSUSERS U on U.UID = A.TRANUID "
            "left join REASONS R on R.REASONID = A.REASONID ");
        // The three journal passes share this period and differ by reason: 100, 300, and
        // everything else. Each journal line therefore falls into exactly one pass.
        const QString period = QStringLiteral("where A.TRANDATE >= :DAYSTART and A.TRANDATE < :DAYEND");
        auto user = [](TPgQuery &q) {
            return (ird::Text(q.FieldByName("USERNAME")) + u' ' + ird::Text(q.FieldByName("USERSURNAME"))).trimmed();
        };
        // Always six values, in the order of the captions from Style to Item Att2. The size field
        // is a parameter because the stock pass shows SIZECODE and the journal passes SIZEDESC.
        auto product = [](TPgQuery &q, const char *size) {
            return QStringList{ird::Text(q.FieldByName("STYLENO")), ird::Text(q.FieldByName("STYLEDESC")),
                               ird::Text(q.FieldByName(QLatin1String(size))), ird::Text(q.FieldByName("SKUNO")),
                               ird::Text(q.FieldByName("ITEMATT1")), ird::Text(q.FieldByName("ITEMATT2"))};
        };
        // Ends in a comma, so a further field must follow wherever it is used.
        const QString productFields = QStringLiteral("P.STYLENO, P.STYLEDESC, P.SIZEDESC, P.SIZECODE, P.SKUNO, "
                                                     "I.ITEMATT1, I.ITEMATT2, ");

        // A delivery can have several purchase orders or ASNs. Each lateral join takes just the
        // one with the lowest id, because a plain join would repeat the journal line and count its
        // quantity more than once.
        ird::TPass intake{QStringLiteral("Intake"), QStringLiteral("intake data"), QStringLiteral("intake"),
                          journal + QStringLiteral("left join lateral (select x.PONO from POHEADER x where "
                                                   "x.DELIVERYID = A.DELIVERYID order by x.POID limit 1) PO on true "
                                                   "left join lateral (select y.ASNNO from ASNHEADER y where "
                                                   "y.DELIVERYID = A.DELIVERYID order by y.ASNID limit 1) ASN on true "),
                          period + QStringLiteral(" and A.REASONID = 100"),
                          QStringLiteral("A.TRANID, A.DELIVERYID, A.TRANDATE, R.REASONDESC, U.USERNAME, U.USERSURNAME, ")
                              + productFields + QStringLiteral("A.UNITQTY, B.BINNO, A.HUNO, PO.PONO, ASN.ASNNO"),
                          QStringLiteral("A.TRANDATE, A.TRANID"),
                          true,
                          {"Delivery ID", "Date", "Reason", "Username", "Style", "Style Description", "Size", "SKU",
                           "Item Att1", "Item Att2", "Qty", "Bin", "HU", "PO No", "ASN No"},
                          [&](TPgQuery &q) {
                              // Four values here and six from product fill columns 1 to 10, so the
                              // empty text that follows is column 11, the pass's QtyColumn. Adding
                              // or removing a column means changing the captions, these texts and
                              // QtyColumn together.
                              QStringList t{ird::Text(q.FieldByName("DELIVERYID")), ird::Stamp(q.FieldByName("TRANDATE")),
                                            ird::Text(q.FieldByName("REASONDESC")), user(q)};
                              t += product(q, "SIZEDESC");
                              t += {QString(), ird::Text(q.FieldByName("BINNO")), ird::Text(q.FieldByName("HUNO")),
                                    ird::Text(q.FieldByName("PONO")), ird::Text(q.FieldByName("ASNNO"))};
                              return t;
                          },
                          11};
        // The coalesce keeps journal lines without a reason: in SQL a null "not in (100, 300)" is
        // not true, and such lines would be missing from all three passes.
        ird::TPass adjustments{
            QStringLiteral("Adjustments"), QStringLiteral("adjustment data"), QStringLiteral("adjustments"),
            journal + QStringLiteral("left join ORDERLINE OL on OL.ORDERLINEID = A.ORDERLINEID "),
            period + QStringLiteral(" and coalesce(A.REASONID, 0) not in (100, 300)"),
            QStringLiteral("A.TRANID, OL.LINENO, A.TRANDATE, R.REASONDESC, U.USERNAME, U.USERSURNAME, ") + productFields
                + QStringLiteral("A.UNITQTY, B.BINNO, A.HUNO"),
            QStringLiteral("OL.LINENO, A.TRANDATE, A.TRANID"),
            true,
            {"Line No", "Date", "Reason", "Username", "Style", "Style Description", "Size", "SKU", "Item Att1",
             "Item Att2", "Qty", "Bin", "HU"},
            [&](TPgQuery &q) {
                QStringList t{ird::Text(q.FieldByName("LINENO")), ird::Stamp(q.FieldByName("TRANDATE")),
                              ird::Text(q.FieldByName("REASONDESC")), user(q)};
                t += product(q, "SIZEDESC");
                t += {QString(), ird::Text(q.FieldByName("BINNO")), ird::Text(q.FieldByName("HUNO"))};
                return t;
            },
            11};
        // Sorted by shipment first, so that the lines of one shipment stand together. Lines whose
        // shipment or courier is not found still count, thanks to the left joins.
        ird::TPass shipments{
            QStringLiteral("Shipments"), QStringLiteral("shipment data"), QStringLiteral("shipments"),
            journal + QStringLiteral("left join SHIPMENTS S on S.SHIPMENTID = A.SHIPMENTID "
                                     "left join COURIERS CO on CO.COURIERID = S.COURIERID "),
            period + QStringLiteral(" and A.REASONID = 300"),
            QStringLiteral("A.TRANID, S.SHIPMENTDESC, S.CREATEDATE as SHIPMENTCREATED, S.SHIPPEDDATE, U.USERNAME, "
                           "U.USERSURNAME, ")
                + productFields + QStringLiteral("A.UNITQTY, B.BINNO, A.HUNO, CO.COURIERNAME"),
            QStringLiteral("A.SHIPMENTID, B.BINNO, A.HUNO, A.TRANDATE, A.TRANID"),
            true,
            {"Shipment", "Created", "Shipped", "Shipped By", "Style", "Style Description", "Size", "SKU", "Item Att1",
             "Item Att2", "Qty", "Bin", "HU", "Courier"},
            [&](TPgQuery &q) {
                QStringList t{ird::Text(q.FieldByName("SHIPMENTDESC")), ird::Stamp(q.FieldByName("SHIPMENTCREATED")),
                              ird::Stamp(q.FieldByName("SHIPPEDDATE")), user(q)};
                t += product(q, "SIZEDESC");
                t += {QString(), ird::Text(q.FieldByName("BINNO")), ird::Text(q.FieldByName("HUNO")),
                      ird::Text(q.FieldByName("COURIERNAME"))};
                return t;
            },
            11};
        // Reads what is in the HUs now, whatever period was asked for. That is why Dated is false
        // and the where clause is just "where true", which gives the conditions something to
        // follow.
        ird::TPass stock{
            QStringLiteral("Stock On Hand"), QStringLiteral("stock on hand data"), QStringLiteral("stock on hand"),
            QStringLiteral(" from HULINE L join HUHEADER H on H.HUID = L.HUID join ITEMS I on I.ITEMID = L.ITEMID "
                           "join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                           "left join CUSTOMERS C on C.CUSTOMERID = I.CUSTOMERID left join BINS B on B.BINID = H.BINID "
                           "left join AREAS AR on AR.AREAID = B.AREAID "
                           "left join BUILDINGS BU on BU.BUILDINGID = AR.BUILDINGID "
                           "left join STATUS ST on ST.STATUSID = L.STATUSID "),
            QStringLiteral("where true"),
            QStringLiteral("L.HULINEID, BU.BUILDINGNO, BU.BUILDINGDESC, AR.AREANO, AR.AREADESC, B.BINNO, "
                           "H.HUNO as HEADERHUNO, ")
                + productFields + QStringLiteral("L.UNITQTY, L.STATUSID, ST.STATUSDESC"),
            QStringLiteral("BU.BUILDINGNO, AR.AREANO, B.BINNO, H.HUNO, P.STYLENO, L.HULINEID"),
            false,
            {"Building", "Area", "Bin", "HU", "Style", "Style Description", "Size", "SKU", "Item Att1", "Item Att2",
             "Qty", "Status"},
            [&](TPgQuery &q) {
                QStringList t{ird::Text(q.FieldByName("BUILDINGNO")) + QStringLiteral(" - ")
                                  + ird::Text(q.FieldByName("BUILDINGDESC")),
                              ird::Text(q.FieldByName("AREANO")) + QStringLiteral(" - ")
                                  + ird::Text(q.FieldByName("AREADESC")),
                              ird::Text(q.FieldByName("BINNO")), ird::Text(q.FieldByName("HEADERHUNO"))};
                // The only pass to show the size code. Building, area, bin and HU come before it,
                // which puts Qty in column 11 again.
                t += product(q, "SIZECODE");
                t += {QString(), ird::Text(q.FieldByName("STATUSDESC"))};
                return t;
            },
            11};

        qint64 intakeTotal = 0, adjustTotal = 0, shippedTotal = 0, available = 0, wip = 0;
        // Reads one pass, adding each row through add; lists it when asked and it has rows.
        auto runPass = [&](const ird::TPass &pass, bool honourStop, const std::function<void(TPgQuery &)> &add) {
            Status(QStringLiteral("Getting ") + pass.Name + QStringLiteral("..."));
            query.Close();
            // Same joins and conditions as the read below, so the count matches the rows to come.
            // Keep the two statements in step.
            query.SetSQL(QStringLiteral("select count(*)") + ird::Where(pass.From + pass.Where, conditions));
            ird::Bind(query, conditions, fromDate, toDate, pass.Dated);
            query.Open();
            const int count = query.Fields(0).AsInteger();
            query.Close();
            InitProgress(count, 0, 0, 1, true);
            Status(QStringLiteral("Getting ") + pass.Plural + QStringLiteral(" for ") + FormatThousands(qint64(count))
                   + QStringLiteral(" records..."));
            query.SetSQL(QStringLiteral("select ") + pass.Select + ird::Where(pass.From + pass.Where, conditions)
                         + QStringLiteral(" order by ") + pass.OrderBy);
            // Setting new SQL calls for binding again, even though the values are the same as for
            // the count.
            ird::Bind(query, conditions, fromDate, toDate, pass.Dated);
            query.Open();
            const int columns = int(pass.Captions.size());
            // A pass without rows gets no heading, even when details are wanted. The rows still go
            // through add when nothing is listed.
            const bool listed = showDetail && !query.IsEmpty();
            int firstRow = 0;
            if (listed) {
                ++CurrentRow;
                WriteSectionHeading(pass.Title, CurrentRow, 1, columns);
                ++CurrentRow;
                for (int c = 0; c < columns; ++c)
                    WriteText(CurrentRow, c + 1, pass.Captions.at(c));
                FormatHeaderCells(1, CurrentRow, columns, CurrentRow, 36, true, 8, false, true, true);
                firstRow = CurrentRow + 1;
            }
            // Only the stock pass honours a stop. The journal passes always read to their end, so
            // Intake, Adjustments, Shipped and Delta Inv never show part of a period, while
            // Available and WIP may cover just the rows read until then.
            while (!query.Eof() && !(honourStop && Cancelled)) {
                // Works on the current record, so it has to come before query.Next().
                add(query);
                ++TotalRows;
                if (listed) {
                    // Moves first and writes after, so CurrentRow is always the last used row. The
                    // next pass and the closing box below count on that.
                    ++CurrentRow;
                    const QStringList texts = pass.Texts(query);
                    for (int c = 0; c < texts.size(); ++c)
                        if (c + 1 == pass.QtyColumn)
                            WriteInteger(CurrentRow, c + 1, query.FieldByName("UNITQTY").AsLargeInt());
                        else
                            WriteText(CurrentRow, c + 1, texts.at(c));
                }
                query.Next();
                StepProgress();
                QCoreApplication::processEvents();
            }
            query.Close();
            // A stop before the first row leaves CurrentRow on the captions, above firstRow, and
            // there is nothing to box.
            if (listed && CurrentRow >= firstRow)
                DrawBox(1, firstRow, columns, CurrentRow, false);
        };
        // The order of the calls is the order of the sections in the sheet, as each pass goes on
        // from the CurrentRow the last one left.
        runPass(intake, false, [&](TPgQuery &q) { intakeTotal += q.FieldByName("UNITQTY").AsLargeInt(); });
        runPass(adjustments, false, [&](TPgQuery &q) { adjustTotal += q.FieldByName("UNITQTY").AsLargeInt(); });
        runPass(shipments, false, [&](TPgQuery &q) { shippedTotal += q.FieldByName("UNITQTY").AsLargeInt(); });
        // Status 1070 counts as available and every other status as work in progress, so the two
        // figures together make up the stock read.
        runPass(stock, true, [&](TPgQuery &q) {
            (q.FieldByName("STATUSID").AsInteger() == 1070 ? available : wip) += q.FieldByName("UNITQTY").AsLargeInt();
        });

        WriteInteger(totalsRow, 1, intakeTotal);
        WriteInteger(totalsRow, 2, adjustTotal);
        WriteInteger(totalsRow, 3, shippedTotal);
        // A live formula, which follows if a figure is changed in the sheet: for totals row 12 it
        // reads "=A12+B12+C12". Shipped is added like the others, so quantities enter with the
        // sign they have in the journal.
        Xls().SetCellFormula(totalsRow, 4, QStringLiteral("=A%1+B%1+C%1").arg(totalsRow));
        Xls().SetCellFormatHandle(totalsRow, 4, FmtInteger);
        HighlightCells(4, totalsRow, totalsRow, -1, 15, true);
        WriteInteger(totalsRow, 6, available);
        WriteInteger(totalsRow, 7, wip);
        DrawBox(1, totalsRow, 4, totalsRow, false);
        DrawBox(6, totalsRow, 7, totalsRow, true);
        SeparatorColumns = {2, 3, 5, 6};
        DrawSeparators(totalsRow, totalsRow);
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Adds up the stock lines of each product in five age columns. Since the lines arrive sorted by
// the product's six values, one product is held in memory at a time and written when the next
// begins. r1 to r4 are ages in days and must not decrease.
bool TFlexCelReports::ReportStockAge(TPgQuery &query, const TReportFilter &conditions, const QString &clientText,
                                     const QString &customerText, int r1, int r2, int r3, int r4, const QDateTime &now)
{
    try {
        // Ages are measured against this one instant, so a long run does not shift lines between
        // columns. StartTime takes the real clock even when now is given.
        const QDateTime runTime = now.isValid() ? now : QDateTime::currentDateTime();
        StartTime = QDateTime::currentDateTime();
        StartReport(11, QStringLiteral("Stock Age"));
        const QString days = QStringLiteral(" days");
        WriteCriteriaBlock({QStringLiteral("Client: ") + clientText, QStringLiteral("Customer: ") + customerText,
                            QStringLiteral("Range 1: %1").arg(r1) + days, QStringLiteral("Range 2: %1").arg(r2) + days,
                            QStringLiteral("Range 3: %1").arg(r3) + days, QStringLiteral("Range 4: %1").arg(r4) + days,
                            QStringLiteral("Range 5: >= %1").arg(r4) + days},
                           2);

        Status(QStringLiteral("Getting record count..."));
        const QString from = ird::Where(
            QStringLiteral(" from HULINE L join ITEMS I on I.ITEMID = L.ITEMID "
                           "join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                           "left join DEPARTMENTS D on D.DEPARTMENTNO = P.DEPARTMENTNO "
                           "left join CUSTOMERS C on C.CUSTOMERID = I.CUSTOMERID where true"),
            conditions);
        query.Close();
        query.SetSQL(QStringLiteral("select count(*)") + from);
        ird::Bind(query, conditions, {}, {}, false);
        query.Open();
        const int count = query.Fields(0).AsInteger();
        query.Close();
        // Unlike the reconciliation, this report treats an empty selection as an error.
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        InitProgress(count, 0, 0, 1, true);
        // All six product values in the sort, so one product is one run of lines.
        query.SetSQL(QStringLiteral("select trim(coalesce(D.DEPARTMENTDESC, '')) as DEPT, "
                                    "trim(coalesce(P.STYLENO, '')) as STYLENO, trim(coalesce(P.STYLEDESC, '')) as STYLEDESC, "
                                    "trim(coalesce(P.COLOURDESC, '')) as COLOURDESC, "
                                    "trim(coalesce(P.SIZEDESC, '')) as SIZEDESC, trim(coalesce(P.SKUNO, '')) as SKUNO, "
                                    "L.CREATEDATE, L.UNITQTY")
                     + from + QStringLiteral(" order by 1, 2, 3, 4, 5, 6, L.HULINEID"));
        ird::Bind(query, conditions, {}, {}, false);
        query.Open();

        const QStringList captions{"Department", "Style", "Style description", "Colour", "Size", "SKU",
                                   QStringLiteral("< %1").arg(r1), QStringLiteral("< %1").arg(r2),
                                   QStringLiteral("< %1").arg(r3), QStringLiteral("< %1").arg(r4),
                                   QStringLiteral(">= %1").arg(r4)};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        FormatHeaderCells(1, CurrentRow, 11, CurrentRow, 36, true, 9, true, true, true);
        const int firstDataRow = CurrentRow + 1;

        // Empty only until the first line is read; after that it holds the six values of the
        // product being added up.
        QStringList current;
        qint64 buckets[5] = {0, 0, 0, 0, 0};
        // Writes the product in current with its sums, so it must run before either of them is
        // replaced. All five sums are written, zeros included.
        auto writeProduct = [&] {
            ++CurrentRow;
            for (int c = 0; c < 6; ++c)
                WriteText(CurrentRow, c + 1, current.at(c));
            for (int b = 0; b < 5; ++b)
                WriteInteger(CurrentRow, 7 + b, buckets[b]);
            ++TotalRows;
        };
        const QString of = QStringLiteral(" of ") + FormatThousands(qint64(count)) + QStringLiteral(" record(s)...");
        while (!query.Eof() && !Cancelled) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + of);
            // The first six fields are taken by position and must stay the product values in the
            // select. They come trimmed and with nulls turned to empty text, so a null and a blank
            // do not split a product.
            QStringList values;
            for (int c = 0; c < 6; ++c)
                values.append(query.Fields(c).AsString());
            if (values != current) {
                // On the very first line there is no earlier product to write.
                if (!current.isEmpty())
                    writeProduct();
                current = values;
                std::fill(std::begin(buckets), std::end(buckets), 0);
            }
            const QDateTime created = query.FieldByName("CREATEDATE").AsDateTime();
            // A line without a valid creation date counts as age 0. Otherwise the age keeps its
            // fraction: 3931200000 ms are 45.5 days, which with ranges of 30, 60, 90 and 120 is
            // bucket 2, index 1 in buckets and column 8 in the sheet.
            const double age = created.isValid() ? double(created.msecsTo(runTime)) / 86400000.0 : 0.0;
            buckets[StockAgeBucket(age, r1, r2, r3, r4) - 1] += query.FieldByName("UNITQTY").AsLargeInt();
            query.Next();
            StepProgress();
            QCoreApplication::processEvents();
        }
        // The loop writes a product only when the next one starts, so the last one is still
        // waiting here. After a stop it holds just the lines read so far.
        if (!current.isEmpty())
            writeProduct();
        query.Close();
        // writeProduct leaves CurrentRow on the last product, so the totals take the row below.
        // The box then runs from the first product through that totals row.
        ++CurrentRow;
        WriteTotalsRowFrom(CurrentRow, firstDataRow, 7);
        DrawBox(1, firstDataRow, 11, CurrentRow, true);
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
