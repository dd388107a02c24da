/*
 * Builds two spreadsheet reports on warehouse bins, one on their last movements in and out and one
 * on their present contents, for a chosen building and area. Both put their SQL together around
 * one shared from/where text, bind the selection, write criteria and captions, then walk the
 * result with CurrentRow as the write position. The query belongs to the caller and is closed on
 * the normal and the failing way out; a failure leaves its text in LastError and returns false. A
 * stop through Cancelled is no failure: the rows written so far are finished off and true is
 * returned.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QLocale>

namespace binreports_detail {

// The bins of the building and area: B the bin, A its area.
const char *const kBinsOfSelection =
    " from BINS B join AREAS A on A.AREAID = B.AREAID "
    "where (:BUILDINGID::integer = 0 or A.BUILDINGID = :BUILDINGID::integer) "
    "and (:AREAID::integer = 0 or B.AREAID = :AREAID::integer)";

// An id of 0 lifts its limit, so building 3 with area 0 takes the bins of every area in building
// 3. The statement must already be set and contain kBinsOfSelection, which names both parameters.
void BindSelection(TPgQuery &q, int buildingID, int areaID)
{
    q.ParamByName("BUILDINGID").SetAsInteger(buildingID);
    q.ParamByName("AREAID").SetAsInteger(areaID);
}

// The last movement into or out of each bin, read for all bins in one statement.
QString LastMovement(const char *side, const char *binColumn)
{
    // MI with TOBINID finds the latest arrival, MO with FROMBINID the latest departure. The limit
    // of 1 keeps the result at one row per bin, and the left join on true keeps a bin without
    // movements, with nulls in that side's fields. The text brings in the HUCOUNTONLY parameter,
    // which the caller has to bind.
    return QStringLiteral(" left join lateral (select M.TRANDATE, T.TRANSACTIONTYPEDESC, U.USERNAME, U.USERSURNAME "
                          "from MOVEMENTS M left join TRANSACTIONTYPES T on T.TRANSACTIONTYPEID = M.TRANTYPEID "
                          "left join SYSUSERS U on U.UID = M.TRANUID where M.%2 = B.BINID "
                          "and (:HUCOUNTONLY::integer = 0 or M.TRANTYPEID = 112) "
                          "order by M.TRANDATE desc limit 1) %1 on true")
        .arg(QLatin1String(side), QLatin1String(binColumn));
}

} // namespace binreports_detail

namespace brd = binreports_detail;

// One statement brings both sides of every bin, so no query runs inside the loop. An invalid now
// stands for the current time; the same instant is printed in the criteria and used for the Days
// columns. A selection without bins is not an error here and leaves the headings alone.
bool TFlexCelReports::ReportBinAge(TPgQuery &query, int buildingID, int areaID, bool huCountOnly, const QDateTime &now)
{
    try {
        const QDateTime runTime = now.isValid() ? now : QDateTime::currentDateTime();
        StartReport(9, QStringLiteral("Bin Age Report"));
        WriteCriteriaBlock({QStringLiteral("Date: ") + runTime.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                            LocationCriteria(buildingID, areaID),
                            huCountOnly ? QStringLiteral("Check: HU Count Movements Only") : QString()},
                           1);
        // The captions take two rows, so their first row is kept: Bin is merged down both, In
        // spans columns 2 to 5 and Out columns 6 to 9.
        const int top = CurrentRow;
        WriteMergedCell(top, 1, top + 1, 1, true, QStringLiteral("Bin"), platform::VAlignCentre, 36, FmtBoldText, false);
        WriteMergedCell(top, 2, top, 5, true, QStringLiteral("In"), platform::VAlignCentre, 37, FmtBoldText, false);
        WriteMergedCell(top, 6, top, 9, true, QStringLiteral("Out"), platform::VAlignCentre, 37, FmtBoldText, false);
        static const QStringList sub{"TranType", "User", "Date", "Days"};
        // The four sub-captions are written twice: i = 1 puts User in column 3 for In, i = 5 puts
        // it in column 7 for Out.
        for (int i = 0; i < 8; ++i)
            WriteText(top + 1, i + 2, sub.at(i % 4));
        ShadeRange(8, 0x000000, 36, top + 1, top + 1, 2, 9, platform::HAlignCentre, true);
        CurrentRow = top + 2;

        Status(QStringLiteral("Getting bin activity..."));
        query.Close();
        // The movement joins must stand before the where clause, so the single " where " of the
        // shared text is replaced by the joins followed by " where " again. The where clauses
        // inside the inserted joins are not searched again.
        query.SetSQL(QStringLiteral("select B.BINID, B.BINNO, MI.TRANDATE as INDATE, MI.TRANSACTIONTYPEDESC as INTYPE, "
                                    "MI.USERNAME as INUSER, MI.USERSURNAME as INSURNAME, MO.TRANDATE as OUTDATE, "
                                    "MO.TRANSACTIONTYPEDESC as OUTTYPE, MO.USERNAME as OUTUSER, "
                                    "MO.USERSURNAME as OUTSURNAME")
                     + QString::fromLatin1(brd::kBinsOfSelection).replace(
                         QStringLiteral(" where "), brd::LastMovement("MI", "TOBINID") + brd::LastMovement("MO", "FROMBINID")
                                                        + QStringLiteral(" where "))
                     + QStringLiteral(" order by A.AREANO, B.BINNO"));
        brd::BindSelection(query, buildingID, areaID);
        // Both movement joins use this name, so the limit to one movement type holds for In and
        // Out alike.
        query.ParamByName("HUCOUNTONLY").SetAsInteger(huCountOnly ? 1 : 0);
        query.Open();
        const int count = query.RecordCount();
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting bin activity for ") + FormatThousands(qint64(count)) + QStringLiteral(" bins..."));
        const int firstDataRow = CurrentRow;
        const QLocale regional = QLocale::system();
        // Fills the four cells of one side, starting at col. A null date means that the bin has no
        // movement on that side, and its cells stay blank.
        auto side = [&](int col, const char *date, const char *type, const char *user, const char *surname) {
            const TField &when = query.FieldByName(date);
            if (when.IsNull())
                return;
            WriteText(CurrentRow, col, query.FieldByName(type).AsString().trimmed());
            WriteText(CurrentRow, col + 1,
                      (query.FieldByName(user).AsString().trimmed() + u' ' + query.FieldByName(surname).AsString().trimmed())
                          .trimmed());
            WriteText(CurrentRow, col + 2, regional.toString(when.AsDateTime(), QLocale::ShortFormat));
            // Days is a fraction, not a count of calendar days: a movement 36 hours old is 129600
            // seconds, which gives 1.5.
            Xls().SetCellNumber(CurrentRow, col + 3, double(when.AsDateTime().secsTo(runTime)) / 86400.0);
            Xls().SetCellFormatHandle(CurrentRow, col + 3, FmtDecimal1);
        };
        for (; !query.Eof() && !Cancelled; query.Next()) {
            // A bin without movement on either side gets no row and CurrentRow stays put, but it
            // still counts in TotalRows and in the progress.
            if (!query.FieldByName("INDATE").IsNull() || !query.FieldByName("OUTDATE").IsNull()) {
                WriteText(CurrentRow, 1, query.FieldByName("BINNO").AsString().trimmed());
                side(2, "INDATE", "INTYPE", "INUSER", "INSURNAME");
                side(6, "OUTDATE", "OUTTYPE", "OUTUSER", "OUTSURNAME");
                ++CurrentRow;
            }
            ++TotalRows;
            StepProgress();
            // Runs pending window events, which gives Cancelled a chance to change between rows.
            // Code reached from here must not touch query while the loop is reading it.
            QCoreApplication::processEvents();
        }
        query.Close();
        SeparatorColumns = {1, 5};
        if (CurrentRow > firstDataRow)
            DrawSeparators(firstDataRow, CurrentRow - 1);
        // After the loop CurrentRow is the next free row; stepping back makes it the last used one
        // before the report is ended.
        --CurrentRow;
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Lists the bins in one boxed block per area, each closed by a totals row. The filters work on the
// rows as they are read, not in the SQL, so count covers the whole selection and the totals can
// show how many bins were kept out of it.
bool TFlexCelReports::ReportBinStatus(TPgQuery &query, int buildingID, int areaID, bool emptyOnly, bool excludeReserved)
{
    try {
        StartReport(10, QStringLiteral("Bin Status"));
        WriteCriteriaBlock({QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                            LocationCriteria(buildingID, areaID),
                            emptyOnly && excludeReserved ? QStringLiteral("Check: Empty and Exclude Reserved Bins")
                                : emptyOnly            ? QStringLiteral("Check: Empty Bins Only")
                                                       : QString()},
                           1);
        query.Close();
        // The extra joins go in before the shared where clause, as in ReportBinAge, and are left
        // joins so that a bin without dimensions is still listed. SOH, HUS and ROUTED are
        // subqueries because joining those tables directly would multiply the rows of a bin.
        // AREAID in the sort keeps areas that share a number from interleaving, which would break
        // their blocks apart.
        query.SetSQL(
            QStringLiteral("select B.BINID, B.BINNO, A.AREAID, A.AREANO, A.AREADESC, BD.BUILDINGNO, BD.BUILDINGDESC, "
                           "D.DIMENSIONDESC, D.DIMLENGTH, D.DIMWIDTH, D.DIMHEIGHT, "
                           "(select sum(L.UNITQTY) from HUHEADER H join HULINE L on L.HUID = H.HUID "
                           "where H.BINID = B.BINID)::bigint as SOH, "
                           "(select count(*) from HUHEADER H where H.BINID = B.BINID) as HUS, "
                           "(select count(*) from HUROUTE R where R.BINID = B.BINID) as ROUTED")
            + QString::fromLatin1(brd::kBinsOfSelection)
                  .replace(QStringLiteral(" where "),
                           QStringLiteral(" left join BUILDINGS BD on BD.BUILDINGID = A.BUILDINGID "
                                          "left join DIMENSIONS D on D.DIMENSIONID = B.BINDIMID where "))
            + QStringLiteral(" order by A.AREANO, A.AREAID, B.BINNO"));
        brd::BindSelection(query, buildingID, areaID);
        query.Open();
        const int count = query.RecordCount();
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting bin status..."));
        // Only a selection without any bin ends here; bins that are all filtered out later still
        // give a report.
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));

        static const QStringList captions{"Building", "Area",   "Bin",     "Dimension", "Length",
                                          "Width",    "Height", "SOH Qty", "HU Count",  "Routed HUs"};
        auto captionRow = [&] {
            for (int c = 0; c < captions.size(); ++c)
                WriteText(CurrentRow, c + 1, captions.at(c));
            FormatHeaderCells(1, CurrentRow, 10, CurrentRow, 36, true, 8, false, true, true);
            ++CurrentRow;
        };
        bool open = false;
        int groupFirst = 0, groupBins = 0;
        qint64 groupSoh = 0, groupHus = 0;
        QString groupArea;
        // Writes the totals below the block and moves past them. The first figure is the block's
        // bins, the second the bins of the whole selection before filtering, such as "12 of 340".
        // The check on groupFirst skips the detail box when the block has no rows.
        auto closeGroup = [&] {
            if (CurrentRow > groupFirst)
                DrawBox(1, groupFirst, 10, CurrentRow - 1, false);
            WriteMergedCell(CurrentRow, 1, CurrentRow, 2, true, QStringLiteral("Totals"), platform::VAlignBottom, 36,
                            FmtBoldText, false);
            WriteText(CurrentRow, 3, FormatThousands(qint64(groupBins)) + QStringLiteral(" of ")
                                         + FormatThousands(qint64(count)));
            WriteInteger(CurrentRow, 8, groupSoh);
            WriteInteger(CurrentRow, 9, groupHus);
            ShadeRange(8, 0x000000, 2, CurrentRow, CurrentRow, 3, 10, platform::HAlignCentre, true);
            DrawBox(3, CurrentRow, 10, CurrentRow, false);
            SeparatorColumns = {2, 3, 7, 8};
            DrawSeparators(CurrentRow, CurrentRow);
            ++CurrentRow;
        };
        // The counters restart here, so the previous block must have been closed first. groupFirst
        // is taken after the captions, which keeps them out of the detail box.
        auto openGroup = [&](const QString &title) {
            WriteMergedCell(CurrentRow, 1, CurrentRow, 10, true, title, platform::VAlignCentre, 37, FmtBoldText, false);
            ++CurrentRow;
            captionRow();
            groupFirst = CurrentRow;
            groupBins = 0;
            groupSoh = groupHus = 0;
            open = true;
        };
        for (; !query.Eof() && !Cancelled; query.Next()) {
            const qint64 soh = query.FieldByName("SOH").AsLargeInt(), hus = query.FieldByName("HUS").AsLargeInt(),
                         routed = query.FieldByName("ROUTED").AsLargeInt();
            // Progress moves before the filter, because it was set up for all bins read and not
            // just the listed ones.
            StepProgress();
            QCoreApplication::processEvents();
            // Empty is judged by quantity, not by HU count: a bin whose HUs add up to 0 units
            // passes. Reserved means at least one HU route to the bin.
            if ((emptyOnly && soh > 0) || (excludeReserved && routed > 0))
                continue;
            const QString area = query.FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                + query.FieldByName("AREADESC").AsString();
            const QString building = query.FieldByName("BUILDINGNO").AsString() + QStringLiteral(" - ")
                + query.FieldByName("BUILDINGDESC").AsString();
            // Rows arrive sorted by area, so a change of the area text ends a block. One blank row
            // is left between blocks.
            if (!open || area != groupArea) {
                if (open) {
                    closeGroup();
                    ++CurrentRow;
                }
                openGroup(query.FieldByName("BUILDINGDESC").AsString().trimmed() + QStringLiteral(" - ")
                          + query.FieldByName("AREADESC").AsString().trimmed());
                groupArea = area;
            }
            WriteText(CurrentRow, 1, building);
            WriteText(CurrentRow, 2, area);
            WriteText(CurrentRow, 3, query.FieldByName("BINNO").AsString());
            WriteText(CurrentRow, 4, query.FieldByName("DIMENSIONDESC").AsString());
            const char *dims[] = {"DIMLENGTH", "DIMWIDTH", "DIMHEIGHT"};
            for (int i = 0; i < 3; ++i) {
                const TField &f = query.FieldByName(dims[i]);
                // An unknown measure stays blank instead of showing as 0.00.
                if (f.IsNull())
                    WriteText(CurrentRow, 5 + i, QString());
                else
                    WriteNumber(CurrentRow, 5 + i, f.AsFloat(), FmtDecimal2);
            }
            // Zeros are left blank in the bin rows, while the totals row shows its zeros. Routed
            // HUs have no total.
            const qint64 figures[] = {soh, hus, routed};
            for (int i = 0; i < 3; ++i)
                if (figures[i] != 0)
                    WriteInteger(CurrentRow, 8 + i, figures[i]);
            ++groupBins;
            groupSoh += soh;
            groupHus += hus;
            ++TotalRows;
            ++CurrentRow;
        }
        query.Close();
        // Also reached when the run is stopped before the first listed bin.
        if (!open) {
            // The filters left no bin: the headings and the selection's totals of zeros.
            captionRow();
            groupFirst = CurrentRow;
        }
        closeGroup();
        // closeGroup leaves CurrentRow on the free row after the totals.
        --CurrentRow;
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
