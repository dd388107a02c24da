/*
 * Builds three stock take workbooks: first and last counts per bin, activity figures per month,
 * and live stock set beside the snapshot that closed a bin's session. The reports follow one
 * course: StartReport and a criteria block, queries limited by building and area, rows written at
 * CurrentRow, then EndReport. CurrentRow, TotalRows and Cancelled are shared between the loops and
 * the helper lambdas, so the order in which rows are written matters. The queries are passed in by
 * the caller and are closed again on success and on failure. A caught exception becomes a false
 * result with its text in LastError, while a cancel ends the loops early and still finishes the
 * workbook.
 */
#include "reports/workbook/uFlexCelReports.h"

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

// Fills both %1 places with the alias of the table being read, which must have a BINID column. The
// result ends inside a where clause, so the SQL before it must not have one of its own, and
// further conditions are appended with " and ...".
QString Selection(const char *alias)
{
    return QString::fromLatin1(kSelection).arg(QLatin1String(alias));
}

// Must run after SetSQL with text that includes Selection or the same two parameters. An id of 0
// switches its condition off, so 0 for both takes the bins of all buildings and areas.
void Bind(TPgQuery &q, int buildingID, int areaID)
{
    q.ParamByName("BUILDINGID").SetAsInteger(buildingID);
    q.ParamByName("AREAID").SetAsInteger(areaID);
}

// An invalid date and time gives an empty text, so a missing moment leaves its cell blank.
QString Moment(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace stocktakereports_detail

namespace skd = stocktakereports_detail;

// Writes one row per bin from the snapshots that were created at or after start and closed by end;
// a snapshot still open is left out. The rows arrive sorted by bin and creation time, and the loop
// folds each run of one bin into its first and last count. After a cancel, the bin gathered so far
// is still written and the result is true.
bool TFlexCelReports::ReportStockTakeHistory(TPgQuery &query, int buildingID, int areaID, const QDateTime &start,
                                             const QDateTime &end)
{
    try {
        StartReport(12, QStringLiteral("Stock Take History"));
        WriteCriteriaBlock({QStringLiteral("Date: ") + skd::Moment(QDateTime::currentDateTime()),
                            QStringLiteral("From: ") + skd::Moment(start) + QStringLiteral(" to ") + skd::Moment(end),
                            LocationCriteria(buildingID, areaID)},
                           1);
        StartTime = QDateTime::currentDateTime();
        Status(QStringLiteral("Getting record count..."));
        query.Close();
        // The left joins keep a snapshot that has no method, user or session. SNAPSHOTS counts all
        // the bin's snapshots whatever their date, so a bin with two counts in the period can show
        // 9. The loop below depends on the order by: without BINID first, a bin would be split
        // over several rows, and without CREATEDATE the first and last counts would be arbitrary.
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
        // An empty result leaves by exception here, before any headings are written.
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));

        // The heading takes two rows: group captions in the first, and in the second the captions
        // of the columns beneath them.
        const int top = CurrentRow;
        static const QStringList first{"Bin", "Area", "Method", "Snapshots", "Opening Count"};
        for (int c = 0; c < first.size(); ++c)
            WriteText(top, c + 1, first.at(c));
        WriteMergedCell(top, 6, top, 8, true, QStringLiteral("First Count"), platform::VAlignCentre, 36, FmtBoldText, false);
        WriteMergedCell(top, 9, top, 11, true, QStringLiteral("Last Count"), platform::VAlignCentre, 36, FmtBoldText, false);
        WriteText(top, 12, QStringLiteral("Diff"));
        Xls().MergeCells(top + 1, 1, top + 1, 4);
        static const QStringList second{"Date", "User", "Qty", "Date", "User", "Qty", "Qty"};
        // The second row starts at column 6, so its seven captions fill columns 6 to 12 and the
        // last "Qty" stands under "Diff".
        for (int c = 0; c < second.size(); ++c)
            WriteText(top + 1, c + 6, second.at(c));
        FormatHeaderCells(1, top, 12, top + 1, 36, true, 8, true, true, true);
        CurrentRow = top + 2;
        const int firstDataRow = CurrentRow;

        // One snapshot reduced to what a row shows. The member order matters, because the loop
        // fills it from a braced list.
        struct TCount
        {
            QDateTime When;
            QString User;
            qint64 Qty = 0;
        };
        // The bin being gathered; it is written only once a row of another bin, or the end of the
        // data, shows that it is complete.
        struct TBin
        {
            int ID = 0;
            QString BinNo, Area, Method;
            qint64 Snapshots = 0, Opening = 0;
            TCount First, Last;
        } bin;
        bool any = false;
        // Writes the gathered bin at CurrentRow and moves on one row, so it must be called exactly
        // once per bin, before bin is reset.
        auto writeBin = [&] {
            WriteText(CurrentRow, 1, bin.BinNo.trimmed());
            WriteText(CurrentRow, 2, bin.Area.trimmed());
            WriteText(CurrentRow, 3, bin.Method);
            WriteInteger(CurrentRow, 4, bin.Snapshots, 15);
            WriteInteger(CurrentRow, 5, bin.Opening, 15);
            WriteText(CurrentRow, 6, skd::Moment(bin.First.When));
            WriteText(CurrentRow, 7, bin.First.User);
            WriteInteger(CurrentRow, 8, bin.First.Qty, 15);
            // With a single snapshot in the period, First and Last are the same count and columns
            // 9 to 12 stay blank. The test compares creation times, not quantities, so a recount
            // with an unchanged quantity still shows, with a difference of 0.
            if (bin.Last.When != bin.First.When) {
                WriteText(CurrentRow, 9, skd::Moment(bin.Last.When));
                WriteText(CurrentRow, 10, bin.Last.User);
                WriteInteger(CurrentRow, 11, bin.Last.Qty, 15);
                // Last minus first: counts of 40 and then 37 give -3, so a negative figure means
                // the bin held fewer units at the last count.
                const qint64 diff = bin.Last.Qty - bin.First.Qty;
                WriteInteger(CurrentRow, 12, diff, 15);
                if (diff != 0) {
                    // Starts from the cell's effective format, so the number format just written
                    // is kept and only the font colour changes.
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
            // A change of id ends the previous bin. The any flag keeps the first record from
            // writing an empty bin, since nothing has been gathered yet.
            if (!any || id != bin.ID) {
                if (any)
                    writeBin();
                bin = TBin();
                bin.ID = id;
                bin.First = snapshot;
                any = true;
            }
            // Overwritten by each record, so at the end of the run it holds the newest snapshot.
            // The method, area text and opening count below are replaced in the same way and so
            // come from that newest snapshot too.
            bin.Last = snapshot;
            bin.BinNo = query.FieldByName("BINNO").AsString();
            bin.Area = query.FieldByName("AREANO").AsString().trimmed() + QStringLiteral(" - ")
                + query.FieldByName("AREADESC").AsString().trimmed();
            bin.Method = query.FieldByName("STKMETHODDESC").AsString();
            bin.Snapshots = query.FieldByName("SNAPSHOTS").AsLargeInt();
            bin.Opening = query.FieldByName("UNITCOUNT").AsLargeInt();
            StepProgress();
            // Lets pending events be handled between records, so that the loop condition can
            // notice a cancel.
            QCoreApplication::processEvents();
        }
        query.Close();
        // The loop writes a bin only when the next one begins, so the last bin has to be written
        // here.
        if (any)
            writeBin();
        // CurrentRow is one past the last bin here, hence the -1; the decrement that follows puts
        // it on the last written row for EndReport.
        DrawBox(1, firstDataRow, 12, CurrentRow - 1, false);
        --CurrentRow;
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Writes a summary at the top and a block for each calendar month touched by the period, both
// dates included. The summary needs totals that are known only after the months are done, so its
// row is reserved first and filled last.
bool TFlexCelReports::ReportStocktakeActivity(TPgQuery &query, int buildingID, const QDate &fromDate,
                                              const QDate &toDate, int areaID)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(7, QStringLiteral("Stocktake Activity"));
        WriteCriteriaBlock({QStringLiteral("From: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                                + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy")),
                            LocationCriteria(buildingID, areaID)},
                           1);
        // Counts calendar months touched, not full months: 20/11/2023 to 05/02/2024 gives 1 * 12 +
        // 2 - 11 + 1 = 4, for November to February. A reversed range can come out negative, which
        // the next line raises to 0.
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
        // Writes to the row it is given and leaves CurrentRow alone, which lets it serve both the
        // monthly rows and the reserved summary row. The zero tests prevent division by zero. For
        // 200 bins, 50 counted and 60 snapshots it shows 1.20 counts per bin, 25.00 percent and
        // 150 not counted.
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
        // Keeps this row for the summary figures and moves past it; the next step leaves a blank
        // row before the breakdown.
        const int summaryRow = CurrentRow++;
        ++CurrentRow;
        title(QStringLiteral("Monthly Breakdown"), 37);

        // Runs a query that yields one number. It relies on the SQL being an aggregate without
        // group by, which returns one row even when nothing matches. The one query object is
        // reused for all figures, so it is closed before and after each run.
        auto scalar = [&](const QString &sql, const QDateTime &from, const QDateTime &to) {
            query.Close();
            query.SetSQL(sql);
            skd::Bind(query, buildingID, areaID);
            // The count of all bins has no period in its SQL, so the dates are bound only where
            // the parameters exist.
            if (query.FindParam("PSTART")) {
                query.ParamByName("PSTART").SetAsDateTime(from);
                query.ParamByName("PEND").SetAsDateTime(to);
            }
            query.Open();
            const qint64 v = query.Fields(0).AsLargeInt();
            query.Close();
            return v;
        };
        // Distinct, so a bin counted three times in a span adds 1 here and 3 to the snapshots. The
        // start is included and the end excluded, so a count at midnight on the first of a month
        // falls in that month alone.
        const QString counted = QStringLiteral("select count(distinct S.BINID) from BINS_SS S") + skd::Selection("S")
            + QStringLiteral(" and S.CREATEDATE >= :PSTART and S.CREATEDATE < :PEND");
        const QString snapshots = QStringLiteral("select count(*) from BINS_SS S") + skd::Selection("S")
            + QStringLiteral(" and S.CREATEDATE >= :PSTART and S.CREATEDATE < :PEND");
        // The sum over no sessions is null in SQL, which coalesce turns into 0. The period is
        // tested on the session's creation date here, not on the snapshot's.
        const QString empties = QStringLiteral("select coalesce(sum(K.ISBINEMPTY), 0) from BINSTKSESSION K")
            + skd::Selection("K") + QStringLiteral(" and K.CREATEDATE >= :PSTART and K.CREATEDATE < :PEND");
        // Read once and used for every month, so percentages are against the bins that exist when
        // the report runs. BINS needs the alias X because Selection already joins BINS as B.
        const qint64 totalBins =
            scalar(QStringLiteral("select count(*) from BINS X") + skd::Selection("X"), {}, {});
        // Midnight after the last day, so that counts made during toDate are included by the "less
        // than" test.
        const QDateTime periodEnd(toDate.addDays(1), QTime(0, 0));
        qint64 allSnapshots = 0, allEmpty = 0;
        const QLocale language = QLocale::system();
        QDateTime spanStart(fromDate, QTime(0, 0));
        while (spanStart < periodEnd && !Cancelled) {
            // Going by the first of the month makes each later span start on a first, even if
            // fromDate is the 31st. For 20/01 to 10/02 the spans are 20/01 up to 01/02, and 01/02
            // up to 11/02, the second cut off by periodEnd.
            const QDate monthStart(spanStart.date().year(), spanStart.date().month(), 1);
            const QDateTime spanEnd = std::min(QDateTime(monthStart.addMonths(1), QTime(0, 0)), periodEnd);
            Status(QStringLiteral("Exporting ") + spanStart.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("..."));
            title(language.standaloneMonthName(spanStart.date().month(), QLocale::LongFormat), 35);
            captionRow();
            const qint64 bins = scalar(counted, spanStart, spanEnd);
            const qint64 counts = scalar(snapshots, spanStart, spanEnd);
            const qint64 empty = scalar(empties, spanStart, spanEnd);
            // A month without counted bins keeps its title and captions, but has no figures and
            // adds nothing to the totals.
            if (bins > 0) {
                figuresRow(CurrentRow, totalBins, bins, counts, empty);
                allSnapshots += counts;
                allEmpty += empty;
            }
            // Moves past the figures row, or past the row left blank in its place.
            ++CurrentRow;
            StepProgress();
            QCoreApplication::processEvents();
            spanStart = QDateTime(monthStart.addMonths(1), QTime(0, 0));
        }
        // A bin counted in two months counts once for the period.
        const qint64 countedOnce = scalar(counted, QDateTime(fromDate, QTime(0, 0)), periodEnd);
        // Snapshots can be added up over the months because each falls in exactly one span,
        // whereas distinct bins need a query over the whole period. A bin counted once in January
        // and once in February gives 1 bin and 2 snapshots, an average of 2.00.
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

// Compares, per handling line, what a bin holds now with what its closing snapshot recorded. The
// two queries must be separate objects, because lineQuery is opened again for each bin while
// binQuery is still being walked. With groupByBin each bin gets its own headings and totals;
// otherwise all bins share one block.
bool TFlexCelReports::ReportStockTakeComparison(TPgQuery &binQuery, TPgQuery &lineQuery, const QDate &fromDate,
                                                const QDate &toDate, int buildingID, int areaID, const QString &binNo,
                                                bool differencesOnly, bool groupByBin)
{
    try {
        StartReport(15, QStringLiteral("Stock Take Comparison"));
        // The C locale gives English day and month names whatever the user's language settings.
        Xls().SetCellText(1, 1, QStringLiteral("Stock Take Comparison - ")
                                    + QLocale::c().toString(QDateTime::currentDateTime(),
                                                            QStringLiteral("dddd, d MMMM yyyy hh:mm:ss")));
        // Trimmed once, so that the criteria line and the bound condition use the same text.
        const QString bin = binNo.trimmed();
        WriteCriteriaBlock({QStringLiteral("Date range: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                                + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy")),
                            LocationCriteria(buildingID, areaID),
                            QStringLiteral("Bin: ") + (bin.isEmpty() ? QStringLiteral("[none]") : bin),
                            QStringLiteral("Differences only: ") + (differencesOnly ? QStringLiteral("yes") : QStringLiteral("no"))},
                           1);
        StartTime = QDateTime::currentDateTime();
        Status(QStringLiteral("Getting record count..."));
        binQuery.Close();
        // The inner joins leave out a bin whose current session has no closing snapshot. The
        // period is tested on the session's creation date, not the snapshot's. Ordering by bin
        // keeps records of one bin together, which the grouping below needs.
        binQuery.SetSQL(QStringLiteral("select B.BINID, B.BINNO, A.AREANO, A.AREADESC, K.CLOSESSID from BINS B "
                                       "join AREAS A on A.AREAID = B.AREAID join BINSTKSESSION K on K.STKID = B.STKID "
                                       "join BINS_SS S on S.SSID = K.CLOSESSID "
                                       "where (:BUILDINGID::integer = 0 or A.BUILDINGID = :BUILDINGID::integer) "
                                       "and (:AREAID::integer = 0 or B.AREAID = :AREAID::integer) "
                                       "and (B.STATUSID = 1710 or B.STKISPARTIAL = 1) "
                                       "and K.CREATEDATE >= :PSTART and K.CREATEDATE < :PEND "
                                       "and (:BINNO::varchar = '' or B.BINNO = :BINNO::varchar) "
                                       "order by S.BINID, S.CREATEDATE"));
        skd::Bind(binQuery, buildingID, areaID);
        binQuery.ParamByName("PSTART").SetAsDateTime(QDateTime(fromDate, QTime(0, 0)));
        binQuery.ParamByName("PEND").SetAsDateTime(QDateTime(toDate.addDays(1), QTime(0, 0)));
        binQuery.ParamByName("BINNO").SetAsString(bin);
        binQuery.Open();
        const int count = binQuery.RecordCount();
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting data..."));
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));

        int groupFirst = 0;
        qint64 liveSum = 0, countedSum = 0, driftSum = 0;
        // Writes two heading rows, live stock in columns 1 to 7 and the snapshot in 9 to 15, with
        // the drift between them in column 8. It also sets groupFirst to the row after them, so it
        // must run before any line is written and before closeGroup.
        auto headings = [&] {
            WriteMergedCell(CurrentRow, 1, CurrentRow, 7, true, QStringLiteral("Live"), platform::VAlignCentre, 36,
                            FmtBoldText, false);
            WriteMergedCell(CurrentRow, 9, CurrentRow, 15, true, QStringLiteral("Snapshot"), platform::VAlignCentre, 36,
                            FmtBoldText, false);
            ++CurrentRow;
            static const QStringList captions{"HU", "Bin", "Area", "Style", "Style Description", "SKU", "Qty", "Drift",
                                              "Qty", "HU", "Bin", "Area", "Style", "Style Description", "SKU"};
            for (int c = 0; c < captions.size(); ++c)
                WriteText(CurrentRow, c + 1, captions.at(c));
            FormatHeaderCells(1, CurrentRow - 1, 15, CurrentRow, 36, true, 8, true, true, true);
            ++CurrentRow;
            groupFirst = CurrentRow;
        };
        auto red = [this](int row, int col) {
            platform::CellFormat f = Xls().Format(Xls().EffectiveFormatHandle(row, col));
            f.fontColour = 3;
            Xls().SetCellFormatHandle(row, col, Xls().AddFormat(f));
        };
        // Ends a block: boxes its lines, writes the totals below and clears the sums for the next
        // block. A block can be without lines, for example when only differences are wanted and
        // there are none; then there is no box and the totals are 0.
        auto closeGroup = [&] {
            if (CurrentRow > groupFirst)
                DrawBox(1, groupFirst, 15, CurrentRow - 1, false);
            WriteText(CurrentRow, 6, QStringLiteral("Total:"));
            WriteInteger(CurrentRow, 7, liveSum);
            WriteInteger(CurrentRow, 8, driftSum);
            WriteInteger(CurrentRow, 9, countedSum);
            // Set for the shading of the totals row and returned to 0, so that the borders do not
            // carry over to later calls.
            BorderFlags = 15;
            ShadeRange(8, 0x000000, 2, CurrentRow, CurrentRow, 6, 9, platform::HAlignCentre, true);
            BorderFlags = 0;
            if (driftSum == 0)
                red(CurrentRow, 8);
            ++CurrentRow;
            liveSum = countedSum = driftSum = 0;
        };
        headings();
        // Per unit and item on both sides, so two lines of one item cannot multiply the other side.
        const QString lines = QStringLiteral(
            "with L as (select H.HUID, H.HUNO, L.ITEMID, sum(L.UNITQTY)::bigint as QTY from HUHEADER H "
            "join HULINE L on L.HUID = H.HUID where H.BINID = :BINID and H.STATUSID = 1054 group by H.HUID, H.HUNO, L.ITEMID), "
            "S as (select H.HUID, H.HUNO, L.ITEMID, sum(L.UNITQTY)::bigint as QTY from HUHEADER_SS H "
            "join HULINE_SS L on L.SSID = H.SSID and L.HUID = H.HUID where H.SSID = :SSID group by H.HUID, H.HUNO, L.ITEMID) "
            "select L.HUNO as LHUNO, L.QTY as LQTY, PL.STYLENO as LSTYLE, PL.STYLEDESC as LSTYLEDESC, PL.SKUNO as LSKU, "
            "S.HUNO as SHUNO, S.QTY as SQTY, PS.STYLENO as SSTYLE, PS.STYLEDESC as SSTYLEDESC, PS.SKUNO as SSKU "
            "from L full outer join S on S.HUID = L.HUID and S.ITEMID is not distinct from L.ITEMID "
            "left join ITEMS IL on IL.ITEMID = L.ITEMID left join PRODUCTMASTER PL on PL.PRODUCTID = IL.PRODUCTID "
            "left join ITEMS ISS on ISS.ITEMID = S.ITEMID left join PRODUCTMASTER PS on PS.PRODUCTID = ISS.PRODUCTID "
            "where (:DIFFONLY::integer = 0 or L.QTY is distinct from S.QTY) order by coalesce(L.HUNO, S.HUNO)");
        int previousBin = 0;
        bool first = true;
        for (; !binQuery.Eof() && !Cancelled; binQuery.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(count)) + QStringLiteral(" record(s)..."));
            const int binID = binQuery.FieldByName("BINID").AsInteger();
            // The old block must be closed before new headings are written, because headings moves
            // groupFirst and closeGroup still needs the old value. The first flag stops totals
            // from being written ahead of the first bin.
            if (groupByBin && !first && binID != previousBin) {
                closeGroup();
                ++CurrentRow;
                headings();
            }
            first = false;
            previousBin = binID;
            const QString binText = binQuery.FieldByName("BINNO").AsString().trimmed();
            const QString areaText = binQuery.FieldByName("AREANO").AsString().trimmed() + QStringLiteral(" - ")
                + binQuery.FieldByName("AREADESC").AsString().trimmed();
            lineQuery.Close();
            // The full outer join keeps an item found on one side only, leaving the other side
            // null. The live side is limited to units now in this bin, so a unit moved elsewhere
            // since the count appears on the snapshot side alone. "Is distinct from" treats null
            // against 5 as a difference, so such lines survive the differences filter, while 10
            // against 10 is dropped.
            lineQuery.SetSQL(lines);
            lineQuery.ParamByName("BINID").SetAsInteger(binID);
            lineQuery.ParamByName("SSID").SetAsInteger(binQuery.FieldByName("CLOSESSID").AsInteger());
            lineQuery.ParamByName("DIFFONLY").SetAsInteger(differencesOnly ? 1 : 0);
            lineQuery.Open();
            for (; !lineQuery.Eof() && !Cancelled; lineQuery.Next()) {
                // A null unit number is how a side missing from the outer join is recognised; its
                // text columns are then left blank.
                const bool live = !lineQuery.FieldByName("LHUNO").IsNull();
                const bool counted = !lineQuery.FieldByName("SHUNO").IsNull();
                const qint64 liveQty = lineQuery.FieldByName("LQTY").AsLargeInt();
                const qint64 countedQty = lineQuery.FieldByName("SQTY").AsLargeInt();
                // Taken as an absolute value so that gains and losses do not cancel out. Lines of
                // 10 live against 7 counted and 4 against 7 total 14 on both sides, yet the drift
                // adds up to 6.
                const qint64 drift = std::abs(liveQty - countedQty);
                if (live) {
                    const QStringList texts{lineQuery.FieldByName("LHUNO").AsString(), binText, areaText,
                                            lineQuery.FieldByName("LSTYLE").AsString(),
                                            lineQuery.FieldByName("LSTYLEDESC").AsString(),
                                            lineQuery.FieldByName("LSKU").AsString()};
                    for (int c = 0; c < texts.size(); ++c)
                        WriteText(CurrentRow, c + 1, texts.at(c).trimmed());
                }
                WriteInteger(CurrentRow, 7, liveQty);
                WriteInteger(CurrentRow, 8, drift);
                if (drift == 0)
                    red(CurrentRow, 8);
                WriteInteger(CurrentRow, 9, countedQty);
                if (counted) {
                    // The bin and area texts come from binQuery on both sides, since the line
                    // query returns neither.
                    const QStringList texts{lineQuery.FieldByName("SHUNO").AsString(), binText, areaText,
                                            lineQuery.FieldByName("SSTYLE").AsString(),
                                            lineQuery.FieldByName("SSTYLEDESC").AsString(),
                                            lineQuery.FieldByName("SSKU").AsString()};
                    for (int c = 0; c < texts.size(); ++c)
                        WriteText(CurrentRow, c + 10, texts.at(c).trimmed());
                }
                liveSum += liveQty;
                countedSum += countedQty;
                driftSum += drift;
                ++TotalRows;
                ++CurrentRow;
            }
            lineQuery.Close();
            StepProgress();
            QCoreApplication::processEvents();
        }
        binQuery.Close();
        // The loop closes a block only when another bin follows, so the last one is closed here.
        // Without grouping this is the report's only totals row.
        closeGroup();
        --CurrentRow;
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        // A failure can come while either query is open, so both are closed before returning.
        binQuery.Close();
        lineQuery.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
