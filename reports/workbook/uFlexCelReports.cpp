/*
 * Builds the shared frame of workbook reports and one complete report, the product master extract.
 * A report starts with StartReport, which resets the row, column and record counters, writes its
 * rows through the inherited writer, and closes with EndReport, which boxes, fits and finishes the
 * workbook. CurrentRow, ColumnCount, TotalRows and SheetLastRows carry the state between these
 * steps, so the order matters. Criteria helpers turn chosen codes into described text and throw on
 * an unknown one, while the daily sums run a fixed query narrowed by a TReportFilter. RunGuarded
 * and the extract turn exceptions into a false result with the text in LastError.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <algorithm>

// Keeps an SQL condition together with the value for its placeholder, and returns the filter so
// calls can be chained. For example, Add("P.STYLENO = :STYLE", "STYLE", "100") adds one condition
// and one named value. The name is given without the colon and must match the placeholder in the
// condition.
TReportFilter &TReportFilter::Add(const QString &condition, const QString &name, const QVariant &value)
{
    conditions.append(condition);
    values.emplace_back(name, value);
    return *this;
}

// Collects the codes of the ticked items, in list order; nothing ticked gives an empty list.
QStringList CheckedItemsToSQLList(const TCheckListBox &checkList)
{
    QStringList codes;
    for (int i = 0; i < checkList.Count(); ++i) {
        if (!checkList.Checked(i))
            continue;
        const QString text = checkList.Text(i);
        const int dash = int(text.indexOf(u'-'));
        // The code is the part before the first dash: "12 - Shoes" gives "12". An item without a
        // dash is taken whole, and a code must not itself contain a dash.
        codes.append((dash < 0 ? text : text.left(dash)).trimmed());
    }
    return codes;
}

// Codes 12 and 15 become '12','15'; an empty list gives an empty string.
QString QuotedCodes(const QStringList &codes)
{
    QStringList quoted;
    for (const QString &c : codes)
        quoted.append(u'\'' + c + u'\'');
    return quoted.join(u',');
}

TFlexCelReportBase::TFlexCelReportBase(TPgConnection &connection) : Connection(connection) {}

// Each call makes a separate query on the report's connection, owned by the caller and gone when
// its pointer goes out of scope. A failure is rethrown with the method's name in front, so the
// message shows where it arose.
std::unique_ptr<TPgQuery> TFlexCelReportBase::SetupQuery()
{
    try {
        return std::make_unique<TPgQuery>(&Connection, nullptr);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TFlexCelReports.SetupQuery: ") + ExceptionText(e));
    }
}

// For single-sheet reports: it asks PageSetup for one sheet, then moves one row beyond where
// WriteTitle leaves CurrentRow. StartReport must have set the counters first.
void TFlexCelReportBase::BeginReport(const QString &title)
{
    LogLine(QStringLiteral("Preparing report, please wait..."));
    PageSetup(title, 1);
    WriteTitle(title);
    ++CurrentRow;
}

void TFlexCelReportBase::StartReport(int columns)
{
    CurrentRow = 1;
    ColumnCount = columns;
    TotalRows = 0;
}

void TFlexCelReportBase::StartReport(int columns, const QString &title)
{
    StartReport(columns);
    BeginReport(title);
}

// Needs ColumnCount, CurrentRow and TotalRows as the report left them. An empty SheetLastRows
// means a single-sheet report; otherwise it holds the last used row of each sheet.
void TFlexCelReportBase::EndReport(bool drawBox, bool autoFit)
{
    LogLine(QStringLiteral("Finalising report..."));
    if (drawBox) {
        if (SheetLastRows.isEmpty()) {
            DrawBox(1, 1, ColumnCount, CurrentRow, true);
        } else {
            // On multi-sheet reports the box starts at row 2, below the headings, and a sheet
            // whose last row is still 0 gets none.
            for (int i = 1; i <= Xls().SheetCount() && i <= SheetLastRows.size(); ++i) {
                Xls().SetActiveSheet(i);
                if (SheetLastRows[i - 1] >= 1)
                    DrawBox(1, 2, ColumnCount, SheetLastRows[i - 1], false);
            }
        }
    }
    if (autoFit)
        AutoFitColumns(ColumnCount, !SheetLastRows.isEmpty());
    StopTimer();
    FinishWorkbook();
    // The elapsed time counts from StartTime, in seconds with one decimal; a report that never set
    // StartTime shows 0.
    LogLine(QStringLiteral("Exported ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" rows in ")
            + FormatThousands(StartTime.isValid() ? StartTime.msecsTo(QDateTime::currentDateTime()) / 1000.0 : 0.0, 1)
            + QStringLiteral(" second(s)"));
    LastError.clear();
    // Cleared only after the box and the column fitting have read it, so that the next report on
    // this writer starts out as single-sheet.
    SheetLastRows.clear();
}

// Looks up descriptions for the codes given and skips the empty ones, so three empty arguments
// give an empty string. Department 12 described as Shoes gives "Department: Shoes (12)|" and a
// line break. The one query serves both lookups, hence the Close between them.
QString TFlexCelReportBase::DepartmentStyleCriteria(const QString &departmentNo, const QString &styleNo,
                                                    const QString &priority)
{
    QStringList lines;
    auto q = SetupQuery();
    if (!departmentNo.isEmpty()) {
        q->SetSQL(QStringLiteral("select DEPARTMENTDESC from DEPARTMENTS where DEPARTMENTNO = :NO"));
        q->ParamByName("NO").SetAsString(departmentNo);
        q->Open();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Invalid department number (%1)").arg(departmentNo));
        lines.append(QStringLiteral("Department: ") + q->Fields(0).AsString().trimmed() + QStringLiteral(" (")
                     + departmentNo + QStringLiteral(")|"));
        q->Close();
    }
    if (!styleNo.isEmpty()) {
        // Several products can share a style number; the one with the lowest PRODUCTID supplies
        // the description.
        q->SetSQL(QStringLiteral("select STYLEDESC from PRODUCTMASTER where STYLENO = :NO order by PRODUCTID limit 1"));
        q->ParamByName("NO").SetAsString(styleNo);
        q->Open();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Invalid style number (%1)").arg(styleNo));
        lines.append(QStringLiteral("Style: ") + q->Fields(0).AsString().trimmed() + QStringLiteral(" (") + styleNo
                     + QStringLiteral(")|"));
        q->Close();
    }
    if (!priority.isEmpty())
        lines.append(QStringLiteral("Priority: ") + priority);
    QString text;
    for (const QString &l : lines)
        text += l + u'\n';
    return text;
}

QString TFlexCelReportBase::ClientCriteria(const QString &clientNo)
{
    if (clientNo.isEmpty())
        return QString();
    auto q = SetupQuery();
    q->SetSQL(QStringLiteral("select CLIENTNAME from CLIENTS where CLIENTNO = :NO"));
    q->ParamByName("NO").SetAsString(clientNo);
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Invalid client number (%1)").arg(clientNo));
    return QStringLiteral("Client: ") + q->Fields(0).AsString().trimmed() + QStringLiteral(" (") + clientNo
           + QStringLiteral(")|\n");
}

// An id of 0 stands for no restriction and gives "[all]" without touching the database; any other
// id must exist or the report stops with an exception.
QString TFlexCelReportBase::buildingDescription(int id)
{
    if (id == 0)
        return QStringLiteral("[all]");
    auto q = SetupQuery();
    q->SetSQL(QStringLiteral("select BUILDINGDESC from BUILDINGS where BUILDINGID = :ID"));
    q->ParamByName("ID").SetAsInteger(id);
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Invalid building id (%1)").arg(id));
    return q->Fields(0).AsString().trimmed();
}

QString TFlexCelReportBase::areaDescription(int id)
{
    if (id == 0)
        return QStringLiteral("[all]");
    auto q = SetupQuery();
    q->SetSQL(QStringLiteral("select AREADESC from AREAS where AREAID = :ID"));
    q->ParamByName("ID").SetAsInteger(id);
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Invalid area id (%1)").arg(id));
    return q->Fields(0).AsString().trimmed();
}

// Gives four lines, the two "from" values before the two "to" values, whereas LocationCriteria
// puts its pair on one line without a break.
QString TFlexCelReportBase::LocationRangeCriteria(int buildingFromID, int buildingToID, int areaFromID, int areaToID)
{
    return QStringLiteral("Building From: ") + buildingDescription(buildingFromID) + QStringLiteral("|\n")
           + QStringLiteral("Area From: ") + areaDescription(areaFromID) + QStringLiteral("|\n")
           + QStringLiteral("Building To: ") + buildingDescription(buildingToID) + QStringLiteral("|\n")
           + QStringLiteral("Area To: ") + areaDescription(areaToID) + QStringLiteral("|\n");
}

QString TFlexCelReportBase::LocationCriteria(int buildingID, int areaID)
{
    return QStringLiteral("Building: ") + buildingDescription(buildingID) + QStringLiteral("|") + QStringLiteral("Area: ")
           + areaDescription(areaID) + QStringLiteral("|");
}

QString TFlexCelReportBase::ProductTypeCriteria(const QStringList &types)
{
    if (types.isEmpty())
        return QStringLiteral("Product Types: [all]|");
    auto q = SetupQuery();
    // The whole list is bound as one array parameter, so the SQL stays the same for any number of
    // types. Descriptions come out in TYPENO order, not in the order of the list.
    q->SetSQL(QStringLiteral("select TYPEDESC from PRODUCTTYPES where TYPENO = any(:TYPES::varchar[]) order by TYPENO"));
    q->ParamByName("TYPES").SetAsString(TextArrayText(types));
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Invalid product types (%1)").arg(QuotedCodes(types)));
    QStringList descriptions;
    for (; !q->Eof(); q->Next())
        descriptions.append(q->Fields(0).AsString());
    return QStringLiteral("Product Types: ") + descriptions.join(QStringLiteral(", "));
}

// The label goes in column 1 and sums start at column 3, so column 2 stays without a total; the
// shading covers the row from column 1.
void TFlexCelReportBase::WriteTotalsRow(int row, int firstDataRow)
{
    totals(row, firstDataRow, 1, 3, 1);
}

// Puts the label just left of the first total: with firstTotalColumn 4 it is in column 3, and sums
// and shading start at column 4.
void TFlexCelReportBase::WriteTotalsRowFrom(int row, int firstDataRow, int firstTotalColumn)
{
    totals(row, firstDataRow, std::max(1, firstTotalColumn - 1), firstTotalColumn, firstTotalColumn);
}

void TFlexCelReportBase::totals(int row, int firstDataRow, int labelColumn, int firstTotalColumn, int shadeFrom)
{
    TotalsRow = row;
    Xls().SetCellText(row, labelColumn, QStringLiteral("Total"));
    for (int c = firstTotalColumn; c <= ColumnCount; ++c) {
        if (row - 1 < firstDataRow) {
            // No data rows: a range from here upwards would take in the totals row itself.
            Xls().SetCellNumber(row, c, 0);
        } else {
            const QString l = ColumnLetters(c);
            // Function 9 is a sum that leaves out rows hidden by a filter and other SUBTOTAL
            // cells. With row 11 and firstDataRow 5, column 2 gets =SUBTOTAL(9,B5:B10).
            Xls().SetCellFormula(row, c, QStringLiteral("=SUBTOTAL(9,%1%2:%1%3)").arg(l).arg(firstDataRow).arg(row - 1));
        }
        Xls().SetCellFormatHandle(row, c, FmtInteger);
    }
    // 4 is the top edge; it is set in the shared field, as ShadeRange has no border argument.
    BorderFlags = 4;
    if (shadeFrom <= ColumnCount)
        ShadeRange(8, 0x000000, 2, row, row, shadeFrom, ColumnCount, platform::HAlignCentre, true);
}

// The SQL must already have a where clause and use :DAYSTART and :DAYEND, since filter conditions
// are appended with "and". A query passed in is closed and reused, losing any result it held; with
// null a temporary one is made.
qint64 TFlexCelReportBase::dailySum(const QString &sql, const QDate &day, const TReportFilter &filter,
                                    TPgQuery *query)
{
    QString text = sql;
    // The brackets keep an "or" inside one condition from loosening the others.
    for (const QString &c : filter.conditions)
        text += QStringLiteral(" and (") + c + u')';
    std::unique_ptr<TPgQuery> own;
    TPgQuery *q = query;
    if (!q) {
        own = SetupQuery();
        q = own.get();
    }
    q->Close();
    q->SetSQL(text);
    q->ParamByName("DAYSTART").SetAsDateTime(QDateTime(day, QTime(0, 0)));
    // The end is midnight of the next day and is excluded by the callers' "<", so the last moments
    // of the day count and nothing is counted on two days.
    q->ParamByName("DAYEND").SetAsDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    for (const auto &[name, value] : filter.values)
        q->ParamByName(name).SetValue(value);
    q->Open();
    // No check for an empty result is needed: a sum without grouping returns one row, and coalesce
    // makes it 0 when nothing matched.
    const qint64 sum = q->Fields(0).AsLargeInt();
    q->Close();
    return sum;
}

// Filter conditions may use the aliases SD, I, P and O. The left joins keep despatches with no
// matching item, product or order, unless a condition on those tables drops them.
qint64 TFlexCelReportBase::DespatchedUnitsOnDay(const QDate &day, const TReportFilter &filter, TPgQuery *query)
{
    return dailySum(QStringLiteral("select coalesce(sum(SD.UNITQTY), 0)::bigint from STOCKDESPATCHED SD "
                                   "left join ITEMS I on I.ITEMID = SD.ITEMID "
                                   "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                   "left join ORDERHEADER O on O.ORDERID = SD.ORDERID "
                                   "where SD.TRANDATE >= :DAYSTART and SD.TRANDATE < :DAYEND"),
                    day, filter, query);
}

// Counts by the order's creation date. Filters can use O, L and P here, but not SD or I, so a
// filter shared with DespatchedUnitsOnDay must keep to O and P.
qint64 TFlexCelReportBase::OrderedUnitsOnDay(const QDate &day, const TReportFilter &filter, TPgQuery *query)
{
    return dailySum(QStringLiteral("select coalesce(sum(L.QTYORDERED), 0)::bigint from ORDERHEADER O "
                                   "join ORDERLINE L on L.ORDERID = O.ORDERID "
                                   "left join PRODUCTMASTER P on P.PRODUCTID = L.PRODUCTID "
                                   "where O.CREATEDATE >= :DAYSTART and O.CREATEDATE < :DAYEND"),
                    day, filter, query);
}

// Runs a report body and closes the query if it throws, so the caller can use it again. LastError
// is written only on failure.
bool TFlexCelReports::RunGuarded(TPgQuery &query, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// --- product master extract -----------------------------------------------------------------

bool TFlexCelReports::ReportProductMasterExtract(TPgQuery &query)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(7);
        Status(QStringLiteral("Getting record count..."));
        // Shared by the count and the data query so both see the same joins. A product with
        // several barcodes gives one row for each, and one without a barcode still gives a row.
        const QString from = QStringLiteral(" from PRODUCTMASTER P left join PRODUCTTYPES T on T.TYPENO = P.TYPENO "
                                            "left join PRODUCTBARCODES B on B.PRODUCTID = P.PRODUCTID");
        query.Close();
        query.SetSQL(QStringLiteral("select count(*)") + from);
        query.Open();
        const int total = query.Fields(0).AsInteger();
        query.Close();
        InitProgress(total, 0, 0, 1, true);

        // One heading row on each sheet.
        const int perSheet = std::max(1, RecordsPerSheet() - 1);
        // Rounds up: 9 records at 4 per sheet give (9 + 3) / 4 = 3 sheets. No records still give
        // one sheet.
        const int sheets = std::max(1, (total + perSheet - 1) / perSheet);
        if (!PageSetup(QStringLiteral("PM"), sheets))
            throw Exception(LastError);
        // One entry per sheet, 0 until that sheet is filled. Being non-empty, it also makes
        // EndReport fit the columns of all sheets.
        SheetLastRows = QList<int>(sheets, 0);

        Status(QStringLiteral("Getting data..."));
        query.SetSQL(QStringLiteral("select P.DEPARTMENTNO, T.TYPENO, T.TYPEDESC, P.STYLENO, P.STYLEDESC, P.SKUNO, "
                                    "B.BARCODEVALUE")
                     + from + QStringLiteral(" order by P.PRODUCTID, B.PRODUCTBARCODEID"));
        query.Open();
        if (query.IsEmpty())
            throw Exception(QStringLiteral("No data found."));

        static const char *const headings[] = {"Department", "Type No", "Type Description", "Style No",
                                               "Style Description", "SKU", "Barcode"};
        // Headings go on all sheets beforehand, so the data loop only has to switch sheets; sheet
        // 1 is made active again afterwards.
        for (int s = 1; s <= sheets; ++s) {
            Xls().SetActiveSheet(s);
            for (int c = 1; c <= 7; ++c)
                WriteText(1, c, QLatin1String(headings[c - 1]));
            FormatHeaderCells(1, 1, 7, 1, 36, true, 8, false, true, true);
        }
        CurrentRow = 2;
        Xls().SetActiveSheet(1);
        int sheet = 1;
        const QString of = QStringLiteral(" of ") + FormatThousands(qint64(total)) + QStringLiteral(" records...");
        while (!query.Eof() && !Cancelled) {
            // Data fills rows 2 to perSheet + 1. With perSheet 4 those are rows 2 to 5, so
            // reaching row 6 with a record still to write moves on to the next sheet.
            if (CurrentRow == perSheet + 2) {
                SheetLastRows[sheet - 1] = perSheet + 1;
                Xls().SetActiveSheet(++sheet);
                CurrentRow = 2;
            }
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + of);
            for (int c = 0; c < 7; ++c)
                WriteText(CurrentRow, c + 1, query.Fields(c).AsString());
            ++CurrentRow;
            ++TotalRows;
            query.Next();
            StepProgress();
        }
        // CurrentRow is already one past the last record. After a cancel, the rows written so far
        // are still boxed and finished, and sheets not reached keep 0 and are skipped.
        SheetLastRows[sheet - 1] = CurrentRow - 1;
        for (int s = 1; s <= sheets; ++s) {
            if (SheetLastRows[s - 1] < 1)
                continue;
            Xls().SetActiveSheet(s);
            DrawBox(1, 2, 7, SheetLastRows[s - 1], false);
        }
        query.Close();
        // The boxes are already drawn above, so EndReport is told not to draw them again.
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
