/*
 * Builds two stocktake workbooks for a building, an area and a period. Both write a heading and a
 * criteria block, run their SQL on the query passed in, fill cells through the inherited writers
 * and finish with EndReport; a failure closes the query, leaves its text in LastError and returns
 * false. The history report folds sorted snapshots into a row per bin in one pass. The activity
 * report runs small count queries for each month and fills its summary row last. CurrentRow is the
 * shared write position, so the order of the writing calls is the layout of the sheet.
 */
#include "reports/uFlexCelReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QLocale>

namespace stocktakereports_detail {

// Snapshots and sessions of the building's and area's bins (B the bin, A its area).
const char *const kSelection = " join BINS B on B.BINID = %1.BINID join AREAS A on A.AREAID = B.AREAID "
                               "where (:BUILDINGID::integer = 0 or A.BUILDINGID = :BUILDINGID::integer) "
                               "and (:AREAID::integer = 0 or B.AREAID = :AREAID::integer)";

// The fragment holds joins and the where clause, so a query puts its own joins before it and
// further conditions after it, starting with "and". Selection("S") turns %1.BINID into S.BINID, so
// the alias must belong to a table with a BINID column. A BUILDINGID or AREAID of 0 switches that
// filter off.
QString Selection(const char *alias)
{
    return QString::fromLatin1(kSelection).arg(QLatin1String(alias));
}

// Sets the two parameters the Selection fragment brings in, so it is called after SetSQL and for
// statements containing that fragment.
void Bind(TPgQuery &q, int buildingID, int areaID)
{
    q.ParamByName("BUILDINGID").SetAsInteger(buildingID);
    q.ParamByName("AREAID").SetAsInteger(areaID);
}

// In a Qt format MM is the month and mm the minutes; hh counts 24 hours when no AM/PM mark is
// present, so 14:05 stays 14:05.
QString Moment(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace stocktakereports_detail

namespace skd = stocktakereports_detail;

// Writes a row per bin with its first and last count in the period and the difference. Only closed
// snapshots are taken: created no earlier than the start and closed no later than the end, both
// limits included. Returns false when nothing matches or a step fails. A stop by the user still
// returns true, with the bins read so far on the sheet.
bool TFlexCelReports::ReportStockTakeHistory(TPgQuery &query, int buildingID, int areaID, const QDateTime &start,
                                             const QDateTime &end)
{
    try {
        // Set first, because the criteria block starts at CurrentRow and stretches to ColumnCount.
        CurrentRow = 1;
        ColumnCount = 12;
        TotalRows = 0;
        BeginReport(QStringLiteral("Stock Take History"));
        WriteCriteriaBlock({QStringLiteral("Date: ") + skd::Moment(QDateTime::currentDateTime()),
                            QStringLiteral("From: ") + skd::Moment(start) + QStringLiteral(" to ") + skd::Moment(end),
                            LocationCriteria(buildingID, areaID)},
                           1);
        StartTime = QDateTime::currentDateTime();
        Status(QStringLiteral("Getting record count..."));
        query.Close();
        // The left joins keep a snapshot whose method, user or session is missing. The SNAPSHOTS
        // subquery is not tied to the period and counts all rows of the bin in BINS_SS. The loop
        // below relies on the sort by bin and then date to tell first from last and to notice a
        // new bin.
        query.SetSQL(QStringLiteral("select S.BINID, S.BINNO, S.CREATEDATE, S.TOTALUNITQTY, A.AREANO, A.AREADESC, "
                                    "M.STKMETHODDESC, U.USERNAME, U.USERSURNAME, K.UNITCOUNT, "
                                    "(select count(*) from BINS_SS X where X.BINID = S.BINID) as SNAPSHOTS "
                                    "from BINS_SS S left join STOCKTAKEMETHOD M on M.STKMETHODID = S.STKMETHODID "
                                    "left join SYSUSERS U on U.UID = S.CREATEUID "
                                    "left join BINSTKSESSION K on K.STKID = S.STKID")
                     + skd::Selection("S")
                     + QStringLiteral(" and S.CREATEDATE >= :PSTART and S.CLOSEDATE is not null and S.CLOSEDATE <= :PEND "
                                      "order by S.BINID, S.CREATEDATE"));
        skd::Bind(query, buildingID, areaID);
        query.ParamByName("PSTART").SetAsDateTime(start);
        query.ParamByName("PEND").SetAsDateTime(end);
        query.Open();
        const int count = query.RecordCount();
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting data..."));
        // Thrown inside the try, so an empty result leaves the same way as an error: the query is
        // closed and the message lands in LastError.
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));

        // The header takes two rows. Columns 6 to 8 hold the first count, 9 to 11 the last and 12
        // the difference; the seven captions of the second row therefore start at column 6.
        const int top = CurrentRow;
        static const QStringList first{"Bin", "Area", "Method", "Snapshots", "Opening Count"};
        for (int c = 0; c < first.size(); ++c)
            WriteText(top, c + 1, first.at(c));
        WriteMergedCell(top, 6, top, 8, true, QStringLiteral("First Count"), platform::VAlignCentre, 36, FmtBoldText, false);
        WriteMergedCell(top, 9, top, 11, true, QStringLiteral("Last Count"), platform::VAlignCentre, 36, FmtBoldText, false);
        WriteText(top, 12, QStringLiteral("Diff"));
        Xls().MergeCells(top + 1, 1, top + 1, 4);
        static const QStringList second{"Date", "User", "Qty", "Date", "User", "Qty", "Qty"};
        for (int c = 0; c < second.size(); ++c)
            WriteText(top + 1, c + 6, second.at(c));
        // Comes after the texts and merges because it replaces the whole format of the cells,
        // including the one WriteMergedCell has set.
        FormatHeaderCells(1, top, 12, top + 1, 36, true, 8, true, true, true);
        CurrentRow = top + 2;
        const int firstDataRow = CurrentRow;

        struct TCount
        {
            QDateTime When;
            QString User;
            qint64 Qty = 0;
        };
        // Collects the snapshots of one bin until a record of the next bin turns up.
        struct TBin
        {
            int ID = 0;
            QString BinNo, Area, Method;
            qint64 Snapshots = 0, Opening = 0;
            TCount First, Last;
        } bin;
        // Tells the first record apart from a change of bin, so that no blank bin is written ahead
        // of it.
        bool any = false;
        // Writes the collected bin and moves down a row. Counts of 10, 12 and 9 give a first of
        // 10, a last of 9 and a difference of -1; the 12 does not appear.
        auto writeBin = [&] {
            WriteText(CurrentRow, 1, bin.BinNo.trimmed());
            WriteText(CurrentRow, 2, bin.Area.trimmed());
            WriteText(CurrentRow, 3, bin.Method);
            WriteInteger(CurrentRow, 4, bin.Snapshots, 15);
            WriteInteger(CurrentRow, 5, bin.Opening, 15);
            WriteText(CurrentRow, 6, skd::Moment(bin.First.When));
            WriteText(CurrentRow, 7, bin.First.User);
            WriteInteger(CurrentRow, 8, bin.First.Qty, 15);
            // A single snapshot is both first and last, so the times are equal and columns 9 to 12
            // stay blank instead of showing a difference of zero.
            if (bin.Last.When != bin.First.When) {
                WriteText(CurrentRow, 9, skd::Moment(bin.Last.When));
                WriteText(CurrentRow, 10, bin.Last.User);
                WriteInteger(CurrentRow, 11, bin.Last.Qty, 15);
                const qint64 diff = bin.Last.Qty - bin.First.Qty;
                WriteInteger(CurrentRow, 12, diff, 15);
                if (diff != 0) {
                    // Starts from the format WriteInteger has just given the cell, so the font
                    // colour is the one thing that changes.
                    platform::CellFormat f = Xls().Format(Xls().EffectiveFormatHandle(CurrentRow, 12));
                    f.fontColour = 3;
                    Xls().SetCellFormatHandle(CurrentRow, 12, Xls().AddFormat(f));
                }
            }
            ++CurrentRow;
            ++TotalRows;
        };
        for (; !query.Eof() && !Cancelled; query.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(count)) + QStringLiteral(" record(s)..."));
            const int id = query.FieldByName("BINID").AsInteger();
            const TCount snapshot{query.FieldByName("CREATEDATE").AsDateTime(),
                                  (query.FieldByName("USERNAME").AsString().trimmed() + u' '
                                   + query.FieldByName("USERSURNAME").AsString().trimmed())
                                      .trimmed(),
                                  query.FieldByName("TOTALUNITQTY").AsLargeInt()};
            // A new id means the previous bin is complete, so it is written before being reset.
            // The reset clears its texts and counts, and the current snapshot becomes the first.
            if (!any || id != bin.ID) {
                if (any)
                    writeBin();
                bin = TBin();
                bin.ID = id;
                bin.First = snapshot;
                any = true;
            }
            // Overwritten by each snapshot, so when the bin ends these fields hold the values of
            // its latest one.
            bin.Last = snapshot;
            bin.BinNo = query.FieldByName("BINNO").AsString();
            bin.Area = query.FieldByName("AREANO").AsString().trimmed() + QStringLiteral(" - ")
                + query.FieldByName("AREADESC").AsString().trimmed();
            bin.Method = query.FieldByName("STKMETHODDESC").AsString();
            bin.Snapshots = query.FieldByName("SNAPSHOTS").AsLargeInt();
            bin.Opening = query.FieldByName("UNITCOUNT").AsLargeInt();
            // A bound display passes on a stop during StepProgress, and processing events lets the
            // window react at all; the loop needs both to be stoppable.
            StepProgress();
            QCoreApplication::processEvents();
        }
        query.Close();
        // The loop writes a bin when the next one begins, so the last bin is still pending here,
        // also after a stop.
        if (any)
            writeBin();
        DrawBox(1, firstDataRow, 12, CurrentRow - 1, false);
        // The position stands one below the last bin and goes back onto it before the report is
        // closed off.
        --CurrentRow;
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Writes a summary row for the period and below it a block per calendar month. Both dates are
// whole days and belong to the period.
bool TFlexCelReports::ReportStocktakeActivity(TPgQuery &query, int buildingID, const QDate &fromDate,
                                              const QDate &toDate, int areaID)
{
    try {
        StartTime = QDateTime::currentDateTime();
        CurrentRow = 1;
        ColumnCount = 7;
        BeginReport(QStringLiteral("Stocktake Activity"));
        WriteCriteriaBlock({QStringLiteral("From: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                                + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy")),
                            LocationCriteria(buildingID, areaID)},
                           1);
        // Counts the calendar months touched, not full months: 15/11/2023 to 10/02/2024 gives 12 +
        // 2 - 11 + 1 = 4. An end in an earlier month than the start gives zero or less and is
        // raised to 0.
        const int months = (toDate.year() - fromDate.year()) * 12 + toDate.month() - fromDate.month() + 1;
        TotalRows = std::max(0, months);
        InitProgress(TotalRows, 0, 0, 1, true);
        static const QStringList captions{"Total Bins",  "Sessions (Counted bins)", "Total Snapshots",
                                          "Avg Counts Per Bin", "% Counted",       "Not Counted", "Empty Bins"};
        auto title = [&](const QString &text, int fill) {
            WriteMergedCell(CurrentRow, 1, CurrentRow, 7, true, text, platform::VAlignCentre, fill, FmtBoldText, false);
            ++CurrentRow;
        };
        auto captionRow = [&] {
            for (int c = 0; c < captions.size(); ++c)
                WriteText(CurrentRow, c + 1, captions.at(c));
            FormatHeaderCells(1, CurrentRow, 7, CurrentRow, 36, true, 8, true, true, true);
            ++CurrentRow;
        };
        // With 200 bins, 50 counted and 75 snapshots the row shows 1.50 counts per bin, 25.00
        // percent and 150 not counted. The tests for zero keep the divisions from running with a
        // zero divisor. The row is a parameter because the summary is not written at CurrentRow.
        auto figuresRow = [&](int row, qint64 total, qint64 counted, qint64 snapshots, qint64 empty) {
            WriteInteger(row, 1, total);
            WriteInteger(row, 2, counted);
            WriteInteger(row, 3, snapshots);
            Xls().SetCellNumber(row, 4, counted == 0 ? 0.0 : double(snapshots) / double(counted));
            Xls().SetCellFormatHandle(row, 4, FmtDecimal2);
            Xls().SetCellNumber(row, 5, total == 0 || counted == 0 ? 0.0 : double(counted) / double(total) * 100.0);
            Xls().SetCellFormatHandle(row, 5, FmtDecimal2);
            WriteInteger(row, 6, counted == 0 ? 0 : total - counted);
            WriteInteger(row, 7, empty);
            DrawBox(1, row, 7, row, false);
        };
        title(QStringLiteral("Summary"), 37);
        captionRow();
        // Reserves the summary row and leaves a blank one below it. The figures follow after the
        // monthly loop, when the totals are known.
        const int summaryRow = CurrentRow++;
        ++CurrentRow;
        title(QStringLiteral("Monthly Breakdown"), 37);

        // Runs a statement and returns its single number. Dates are bound only where the SQL has
        // them; the bin total has none, so empty date-times are passed for it. The statements are
        // aggregates without grouping, which return a row even when nothing matches, so the field
        // is read without testing for the end.
        auto scalar = [&](const QString &sql, const QDateTime &from, const QDateTime &to) {
            query.Close();
            query.SetSQL(sql);
            skd::Bind(query, buildingID, areaID);
            if (query.FindParam("PSTART")) {
                query.ParamByName("PSTART").SetAsDateTime(from);
                query.ParamByName("PEND").SetAsDateTime(to);
            }
            query.Open();
            const qint64 v = query.Fields(0).AsLargeInt();
            query.Close();
            return v;
        };
        const QString counted = QStringLiteral("select count(distinct S.BINID) from BINS_SS S") + skd::Selection("S")
            + QStringLiteral(" and S.CREATEDATE >= :PSTART and S.CREATEDATE < :PEND");
        const QString snapshots = QStringLiteral("select count(*) from BINS_SS S") + skd::Selection("S")
            + QStringLiteral(" and S.CREATEDATE >= :PSTART and S.CREATEDATE < :PEND");
        // In SQL a sum over no rows is null; coalesce turns it into 0.
        const QString empties = QStringLiteral("select coalesce(sum(K.ISBINEMPTY), 0) from BINSTKSESSION K")
            + skd::Selection("K") + QStringLiteral(" and K.CREATEDATE >= :PSTART and K.CREATEDATE < :PEND");
        const qint64 totalBins =
            scalar(QStringLiteral("select count(*) from BINS X") + skd::Selection("X"), {}, {});
        // Midnight after the last day serves as an exclusive limit, so the whole last day is
        // included.
        const QDateTime periodEnd(toDate.addDays(1), QTime(0, 0));
        qint64 allSnapshots = 0, allEmpty = 0;
        const QLocale language = QLocale::system();
        QDateTime spanStart(fromDate, QTime(0, 0));
        while (spanStart < periodEnd && !Cancelled) {
            // Each pass covers a calendar month cut to the period. For 15/01 to 10/03 the spans
            // start on 15/01, 01/02 and 01/03 and end before 01/02, 01/03 and 11/03.
            const QDate monthStart(spanStart.date().year(), spanStart.date().month(), 1);
            const QDateTime spanEnd = std::min(QDateTime(monthStart.addMonths(1), QTime(0, 0)), periodEnd);
            Status(QStringLiteral("Exporting ") + spanStart.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("..."));
            title(language.standaloneMonthName(spanStart.date().month(), QLocale::LongFormat), 35);
            captionRow();
            const qint64 bins = scalar(counted, spanStart, spanEnd);
            const qint64 counts = scalar(snapshots, spanStart, spanEnd);
            const qint64 empty = scalar(empties, spanStart, spanEnd);
            // A month without counted bins keeps its title and captions, leaves the figures row
            // blank and adds nothing to the totals.
            if (bins > 0) {
                figuresRow(CurrentRow, totalBins, bins, counts, empty);
                allSnapshots += counts;
                allEmpty += empty;
            }
            ++CurrentRow;
            StepProgress();
            QCoreApplication::processEvents();
            spanStart = QDateTime(monthStart.addMonths(1), QTime(0, 0));
        }
        // A bin counted in two months counts once for the period.
        const qint64 countedOnce = scalar(counted, QDateTime(fromDate, QTime(0, 0)), periodEnd);
        // Snapshots can be added up over the months because each has one creation date; distinct
        // bins cannot, hence the separate query for the whole period.
        figuresRow(summaryRow, totalBins, countedOnce, allSnapshots, allEmpty);
        --CurrentRow;
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
