/*
 * Produces two workbooks: the work done by each user in a time window, and the handling units that
 * no movement of the chosen types left in a period. The user report gathers the user ids first,
 * then runs three statements per user and adds the results into a list indexed by sheet column.
 * The listing reads the processed units into a set, walks all units at the location, keeps those
 * not in the set and spreads them over as many sheets as they need. Both stop early once Cancelled
 * is set and turn an exception into false plus LastError.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QSet>

#include <map>

namespace userperformance_detail {

// Where a movement type's figures go: its units column, its units-touched column (the
// "To HUs" one where there are two) and, for types that split one unit into others, the
// column of the source units.
struct TMovementColumns
{
    int Units;
    int HUs;
    // 0 for types without a source column; 114, 121, 126 and 170 have one.
    int FromHUs;
};

// Built on the first call and shared afterwards. The numbers are sheet columns and must agree with
// the captions: type 114 puts its units in 17, its source units in 18 and its target units in 19.
const std::map<int, TMovementColumns> &MovementColumns()
{
    static const std::map<int, TMovementColumns> columns{
        {110, {11, 12, 0}}, {111, {13, 14, 0}},  {112, {15, 16, 0}},  {114, {17, 19, 18}},
        {113, {20, 21, 0}}, {117, {22, 23, 0}},  {170, {24, 26, 25}}, {120, {27, 28, 0}},
        {121, {29, 31, 30}}, {116, {32, 33, 0}}, {127, {34, 35, 0}},  {125, {36, 37, 0}},
        {126, {38, 40, 39}}, {130, {41, 42, 0}}, {140, {43, 44, 0}},  {118, {45, 46, 0}}};
    return columns;
}

// Names single cells because unit and HU columns alternate and no range would fit. Columns 3, 5
// and 7 in row 8 give =SUM(C8,E8,G8).
QString SumOf(const QList<int> &columns, int row)
{
    QStringList cells;
    for (int c : columns)
        cells << TFlexCel::ColumnLetters(c) + QString::number(row);
    return QStringLiteral("=SUM(") + cells.join(u',') + u')';
}

QString DayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace userperformance_detail

namespace upd = userperformance_detail;

// Start and end are exact times and both belong to the window, unlike the whole days of the other
// reports. An empty userID means every user with activity. query1 reads the users and the
// receiving lines, query2 the movements.
bool TFlexCelReports::ReportUserPerformance(TPgQuery &query1, TPgQuery &query2, const QString &userID,
                                            const QDateTime &start, const QDateTime &end)
{
    try {
        StartReport(48);
        Status(QStringLiteral("Getting distinct users with active data..."));
        // UID is bound only if the text contains it, because the user condition is left out when
        // all users are wanted.
        auto window = [&](TPgQuery &q, const QString &sql) {
            q.Close();
            q.SetSQL(sql);
            q.ParamByName("PSTART").SetAsDateTime(start);
            q.ParamByName("PEND").SetAsDateTime(end);
            if (q.FindParam("UID"))
                q.ParamByName("UID").SetAsString(userID);
            q.Open();
        };
        // The id is bound as text, so the statement casts it before comparing it with the numeric
        // column.
        const QString userFilter = userID.isEmpty() ? QString() : QStringLiteral(" and TRANUID = :UID::integer");
        QList<int> users;
        QSet<int> seen;
        // A user can appear in both tables but gets one row. Those with receiving lines come
        // first, by id, then those found in the movements only: 3 and 7 from the first table and 5
        // and 7 from the second give 3, 7, 5.
        for (const char *table : {"DELIVERYLINE", "MOVEMENTS"}) {
            window(query1, QStringLiteral("select distinct TRANUID from %1 where TRANDATE >= :PSTART and TRANDATE <= :PEND "
                                          "and TRANUID is not null and TRANUID <> 0%2 order by 1")
                               .arg(QLatin1String(table), userFilter));
            for (; !query1.Eof(); query1.Next()) {
                const int uid = query1.Fields(0).AsInteger();
                if (!seen.contains(uid)) {
                    seen.insert(uid);
                    users.append(uid);
                }
            }
            query1.Close();
        }
        // Raised before BeginReport, and reported to the caller as a failure with this text.
        if (users.isEmpty())
            throw Exception(QStringLiteral("No data found for selection!"));

        BeginReport(QStringLiteral("User Performance"));
        QStringList criteria{QStringLiteral("From: ") + upd::DayText(start.date()) + QStringLiteral(" to ")
                             + upd::DayText(end.date())};
        if (userID.isEmpty())
            criteria << QStringLiteral("Users: ") + QString::number(users.size());
        WriteCriteriaBlock(criteria, 1);

        // Caption c stands in column c + 1. The same column numbers are used in MovementColumns,
        // in the switch on receiving types and in the two lists for the totals, so inserting a
        // caption means shifting all of them.
        static const QStringList captions{
            " User", " Name", " HU Create Units", " HU Create HUs", " HU Confirm Units", " HU Confirm HUs",
            " HU Stage Units", " HU Stage HUs", " HU Stacked Units", " HU Stacked HUs", " HU Move Units",
            " HU Move HUs", " Pallet Move Units", " Pallet Move HUs", " HU Count Units", " HU Count HUs",
            " HU Split Units", " HU Split From HUs", " HU Split To HUs", " HU Combine Units", " HU Combine HUs",
            " HU Cons Units", " HU Cons HUs", " Decanting Units", " Decanting From HUs", " Decanting To HUs",
            " Picked Units", " Picked HUs", " Packed Units", " Packed From HUs", " Packed To HUs", " DU Cons Units",
            " DU Cons HUs", " DU Seal Units", " DU Seal HUs", " DU Count Units", " DU Count HUs", " DU Split Units",
            " DU Split From HUs", " DU Split To HUs", " DU Confirm Units", " DU Confirm HUs", " DU Ship Units",
            " DU Ship HUs", " PU Flushed Units", " PU Flushed HUs", " Total Units ", " Total HUs "};
        const int heading = CurrentRow;
        for (int c = 0; c < ColumnCount; ++c)
            WriteText(heading, c + 1, captions.at(c));
        BorderFlags = 15;
        ShadeRange(8, 0x000000, 36, heading, heading, 1, ColumnCount, platform::HAlignCentre, true);
        // The three colour bands end at columns 10, 31 and 46, the same edges the separators use
        // further down.
        FormatHeaderCells(3, heading, 10, heading, 35, true, 8, true, true, true);
        FormatHeaderCells(11, heading, 31, heading, 36, true, 8, true, true, true);
        FormatHeaderCells(32, heading, 46, heading, 40, true, 8, true, true, true);
        RotateRange(heading, heading, 3, 48, 90, -1, true);

        StartTime = QDateTime::currentDateTime();
        InitProgress(int(users.size()), 0, 0, 1, true);
        ++CurrentRow;
        BorderFlags = 0;
        const int firstDataRow = CurrentRow;
        // Together the two lists hold each column from 3 to 46 once. The HU list includes source
        // and target columns, so splitting one unit into two adds 3 to "Total HUs".
        static const QList<int> unitColumns{3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24, 27, 29, 32, 34, 36, 38, 41, 43, 45};
        static const QList<int> huColumns{4,  6,  8,  10, 12, 14, 16, 18, 19, 21, 23, 25,
                                          26, 28, 30, 31, 33, 35, 37, 39, 40, 42, 44, 46};
        for (int i = 0; i < users.size() && !Cancelled; ++i) {
            Status(QStringLiteral("Getting user performance for ") + QString::number(i + 1) + QStringLiteral(" of ")
                   + FormatThousands(qint64(users.size())) + QStringLiteral(" users..."));
            // 47 elements let the sheet column serve as the index directly; 0 to 2 stay unused.
            QList<qint64> f(47, 0); // by column, 3 to 46
            for (int c = 3; c <= 46; ++c)
                WriteInteger(CurrentRow, c, 0, 15);
            QString userNo, name;
            bool found = false;
            const int uid = users.at(i);
            // The first row from any of the three statements supplies the name and later ones are
            // ignored. It also marks the user as found, even when the join met no SYSUSERS entry
            // and the name parts are empty.
            auto takeUser = [&](TPgQuery &q) {
                if (found)
                    return;
                found = true;
                userNo = q.FieldByName("USERNO").AsString().trimmed();
                name = q.FieldByName("USERNAME").AsString().trimmed() + u' '
                    + q.FieldByName("USERSURNAME").AsString().trimmed();
            };
            const QString user = QString::number(uid);
            query1.Close();
            // Grouping by HUID gives one row per type and unit, so adding 1 in the switch counts
            // units while the sums cover all their lines.
            query1.SetSQL(QStringLiteral(
                "select DL.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, "
                "coalesce(sum(DL.RECEIVEDQTY), 0)::bigint as RECEIVED, coalesce(sum(DL.STACKEDQTY), 0)::bigint as STACKED, "
                "coalesce(sum(DL.STAGEDQTY), 0)::bigint as STAGED from DELIVERYLINE DL "
                "left join ITEMS I on I.ITEMID = DL.ITEMID left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                "left join SYSUSERS U on U.UID = DL.TRANUID "
                "where DL.TRANUID = :USERID and DL.TRANDATE >= :PSTART and DL.TRANDATE <= :PEND "
                "group by DL.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, DL.HUID"));
            query1.ParamByName("USERID").SetAsInteger(uid);
            query1.ParamByName("PSTART").SetAsDateTime(start);
            query1.ParamByName("PEND").SetAsDateTime(end);
            query1.Open();
            for (; !query1.Eof() && !Cancelled; query1.Next()) {
                takeUser(query1);
                const qint64 received = query1.FieldByName("RECEIVED").AsLargeInt(),
                             stacked = query1.FieldByName("STACKED").AsLargeInt(),
                             staged = query1.FieldByName("STAGED").AsLargeInt();
                switch (query1.Fields(0).AsInteger()) {
                case 101: f[3] += received; f[4] += 1; break;
                case 102: f[5] += received; f[6] += 1; break;
                case 103: f[9] += stacked; f[10] += 1; break;
                // One step that both stacks and stages, so the unit counts in both HU columns.
                case 104: f[9] += stacked; f[7] += staged; f[10] += 1; f[8] += 1; break;
                // Corrections alter the quantities but count no units: -4 received lowers both the
                // created and the confirmed units by 4 and leaves the HU columns alone.
                case 109: f[3] += received; f[5] += received; f[9] += stacked; f[7] += staged; break;
                default: break;
                }
            }
            query1.Close();
            for (int c = 3; c <= 10; ++c)
                WriteInteger(CurrentRow, c, f[c], 15);

            // Shared by both movement statements. It ends within the where clause and with a
            // blank, so a further "and" or the group by can follow directly.
            const QString movements = QStringLiteral(
                "from MOVEMENTS M left join ITEMS I on I.ITEMID = M.ITEMID "
                "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID left join SYSUSERS U on U.UID = M.TRANUID "
                "where M.TRANUID = :USERID and M.TRANDATE >= :PSTART and M.TRANDATE <= :PEND ");
            auto openMovements = [&](const QString &sql) {
                query2.Close();
                query2.SetSQL(sql);
                query2.ParamByName("USERID").SetAsInteger(uid);
                query2.ParamByName("PSTART").SetAsDateTime(start);
                query2.ParamByName("PEND").SetAsDateTime(end);
                query2.Open();
            };
            // With TRANID in the grouping, two movements with different ids onto one unit count as
            // two in the HU column.
            openMovements(QStringLiteral("select M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, "
                                         "coalesce(sum(M.TRANQTY), 0)::bigint as QTY ")
                          + movements
                          + QStringLiteral("group by M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, M.TOHUNO, M.TRANID"));
            for (; !query2.Eof() && !Cancelled; query2.Next()) {
                // Called before the type is looked up, so a user whose movements are all of types
                // without a column still gets a row, filled with zeros.
                takeUser(query2);
                const auto it = upd::MovementColumns().find(query2.Fields(0).AsInteger());
                if (it == upd::MovementColumns().end())
                    continue;
                f[it->second.Units] += query2.FieldByName("QTY").AsLargeInt();
                f[it->second.HUs] += 1;
            }
            // The list must name only types that have a FromHUs column: at() throws for an unknown
            // type, and a 0 there would count into the unused first element. Each row is one
            // source unit, so three movements out of the same unit add 1.
            openMovements(QStringLiteral("select M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME ") + movements
                          + QStringLiteral("and M.TRANTYPEID in (126, 170, 121, 114) "
                                           "group by M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, M.FROMHUNO"));
            for (; !query2.Eof() && !Cancelled; query2.Next()) {
                takeUser(query2);
                f[upd::MovementColumns().at(query2.Fields(0).AsInteger()).FromHUs] += 1;
            }
            query2.Close();
            // Columns 3 to 10 were written after the receiving lines; these are the rest, so every
            // zero set at the start of the row has been replaced.
            for (int c = 11; c <= 46; ++c)
                WriteInteger(CurrentRow, c, f[c], 15);

            // The row is kept only if some statement returned a row. Otherwise CurrentRow stays
            // where it is, and the next user or the totals row overwrites the zeros.
            if (found) {
                WriteText(CurrentRow, 1, userNo, platform::HAlignCentre);
                WriteText(CurrentRow, 2, name);
                Xls().SetCellFormula(CurrentRow, 47, upd::SumOf(unitColumns, CurrentRow));
                Xls().SetCellFormatHandle(CurrentRow, 47, FmtInteger);
                Xls().SetCellFormula(CurrentRow, 48, upd::SumOf(huColumns, CurrentRow));
                Xls().SetCellFormatHandle(CurrentRow, 48, FmtInteger);
                ++CurrentRow;
                ++TotalRows;
            }
            StepProgress();
            QCoreApplication::processEvents();
        }
        // CurrentRow already stands on the free row below the last user, so it isn't raised first.
        WriteTotalsRow(CurrentRow, firstDataRow);
        SeparatorColumns = {2, 10, 31, 46};
        DrawSeparators(firstDataRow, CurrentRow);
        Xls().AutoFitColumn(1, 1.1);
        Xls().AutoFitColumn(2, 1.1);
        // The captions here are turned by 90 degrees, so the columns get a fixed width instead of
        // one fitted to their text.
        for (int c = 3; c <= 47; ++c)
            Xls().SetColumnWidth(c, 2000);
        Xls().SetColumnWidth(48, 2200);
        ShadeEvenRows(firstDataRow, CurrentRow, 1, 48, 34);
        EndReport(true, false);
        return true;
    } catch (const std::exception &e) {
        // Either query may have been open when the exception came.
        query1.Close();
        query2.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// A unit is judged by two places: where its bin is now decides whether it is considered, and where
// a movement started decides whether it counts as processed. 0 for the building or area means any.
bool TFlexCelReports::ReportHUsNotProcessed(TPgQuery &query, int buildingID, const QDate &fromDate,
                                            const QDate &toDate, int areaID, const QList<int> &types)
{
    try {
        StartReport(7);
        StartTime = QDateTime::currentDateTime();
        static const QStringList typeNames{QStringLiteral("HU Count, "), QStringLiteral("HU Move, "),
                                           QStringLiteral("Picked, "), QStringLiteral("Packed, "),
                                           QStringLiteral("DU Count")};
        QString typeText;
        QList<int> ticked;
        // The position in types selects the name and the value is the type id; 0 means not ticked.
        // Entries beyond the five names are ignored.
        for (int i = 0; i < types.size() && i < typeNames.size(); ++i)
            if (types.at(i) != 0) {
                typeText += typeNames.at(i);
                ticked << types.at(i);
            }
        // The last name has no comma, so the ending is tested first. Ticks at positions 1 and 3
        // give "HU Move, Packed, ", which is cut to "HU Move, Packed".
        if (typeText.endsWith(QLatin1String(", ")))
            typeText.chop(2);
        const QStringList criteria{QStringLiteral("From: ") + upd::DayText(fromDate) + QStringLiteral(" to ")
                                       + upd::DayText(toDate),
                                   LocationCriteria(buildingID, areaID),
                                   QStringLiteral("Transaction Types: ") + typeText};

        // The processed set, read once: units some movement of a ticked type came from.
        query.Close();
        // The "= 0 or" form keeps one statement text for any choice of location. Rows without a
        // source unit are left out, since they can't mark one as processed.
        query.SetSQL(QStringLiteral("select distinct M.FROMHUID from MOVEMENTS M "
                                    "where M.TRANDATE >= :PSTART and M.TRANDATE < :PEND "
                                    "and M.TRANTYPEID = any(:TYPES::integer[]) and M.FROMHUID is not null "
                                    "and (:BUILDINGID::integer = 0 or M.FROMBUILDINGID = :BUILDINGID::integer) "
                                    "and (:AREAID::integer = 0 or M.FROMAREAID = :AREAID::integer)"));
        query.ParamByName("PSTART").SetAsDateTime(QDateTime(fromDate, QTime(0, 0)));
        query.ParamByName("PEND").SetAsDateTime(QDateTime(toDate.addDays(1), QTime(0, 0)));
        query.ParamByName("TYPES").SetAsString(IdArrayText(ticked));
        query.ParamByName("BUILDINGID").SetAsInteger(buildingID);
        query.ParamByName("AREAID").SetAsInteger(areaID);
        query.Open();
        QSet<int> processed;
        // Stopping here leaves the set incomplete, and units missing from it would wrongly be
        // listed as not processed. The listing loop therefore tests the same flag before its first
        // row.
        for (; !query.Eof() && !Cancelled; query.Next()) {
            processed.insert(query.Fields(0).AsInteger());
            QCoreApplication::processEvents();
        }
        query.Close();

        Status(QStringLiteral("Getting HU details..."));
        // Used for both the count and the listing, so the two see the same units. The inner joins
        // leave out units without a bin, area or building.
        const QString units = QStringLiteral(
            "from HUHEADER H join BINS B on B.BINID = H.BINID join AREAS A on A.AREAID = B.AREAID "
            "join BUILDINGS BD on BD.BUILDINGID = A.BUILDINGID "
            "where (:BUILDINGID::integer = 0 or A.BUILDINGID = :BUILDINGID::integer) "
            "and (:AREAID::integer = 0 or A.AREAID = :AREAID::integer)");
        query.SetSQL(QStringLiteral("select count(*) ") + units);
        query.ParamByName("BUILDINGID").SetAsInteger(buildingID);
        query.ParamByName("AREAID").SetAsInteger(areaID);
        query.Open();
        // Counts all units at the location, processed ones included, so it is the upper limit of
        // what can be listed. The question below may thus appear although the final list fits on
        // one sheet.
        const int count = query.Fields(0).AsInteger();
        query.Close();
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        InitProgress(count, 0, 0, 1, true);
        const int limit = RecordsPerSheet();
        // Answering no returns true: the user's choice isn't a failure, and LastError is left as
        // it was. The query is already closed at this point.
        if (count > limit
            && !Confirm(QStringLiteral("A spreadsheet can only hold %1 rows on a sheet. This selection contains %2 "
                                       "records.")
                            .arg(FormatThousands(qint64(limit)), FormatThousands(qint64(count)))
                        + QStringLiteral("\n\nDo you want to continue?")))
            return true;

        // Rows are held in memory because the number of sheets must be known before the first one
        // is written.
        struct TUnitRow
        {
            QStringList Texts;
            qint64 Qty;
            QDateTime LastCount;
        };
        QList<TUnitRow> listed;
        // The quantity comes from a subselect, so a unit with several lines stays one row, and a
        // unit without lines gets 0.
        query.SetSQL(QStringLiteral("select H.HUID, H.HUNO, H.PALLETNO, H.LASTCOUNTDATE, B.BINNO, BD.BUILDINGNO, "
                                    "BD.BUILDINGDESC, A.AREANO, A.AREADESC, "
                                    "(select coalesce(sum(L.UNITQTY), 0)::bigint from HULINE L where L.HUID = H.HUID) as QTY ")
                     + units + QStringLiteral(" order by BD.BUILDINGNO, A.AREANO, B.BINNO, H.HUNO, H.PALLETNO"));
        query.ParamByName("BUILDINGID").SetAsInteger(buildingID);
        query.ParamByName("AREAID").SetAsInteger(areaID);
        query.Open();
        Status(QStringLiteral("Comparing existing HU's with moved HU's..."));
        // A stop during the processed-set read skips the listing: headings only.
        for (; !query.Eof() && !Cancelled; query.Next()) {
            if (!processed.contains(query.FieldByName("HUID").AsInteger()))
                listed.append({{query.FieldByName("BUILDINGNO").AsString() + QStringLiteral(" - ")
                                    + query.FieldByName("BUILDINGDESC").AsString(),
                                query.FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                                    + query.FieldByName("AREADESC").AsString(),
                                query.FieldByName("BINNO").AsString(), query.FieldByName("PALLETNO").AsString(),
                                query.FieldByName("HUNO").AsString()},
                               query.FieldByName("QTY").AsLargeInt(),
                               query.FieldByName("LASTCOUNTDATE").AsDateTime()});
            // Steps for skipped units too, because the progress bar was set up with the count of
            // all units.
            StepProgress();
            QCoreApplication::processEvents();
        }
        query.Close();

        // Sheets only as the listed units need them.
        const int sheets = std::max(1, int((listed.size() + limit - 1) / limit));
        // The sheet count is rounded up: with a limit of 1000, 2001 units give (2001 + 999) / 1000
        // = 3. An empty list gives 0, which is raised to 1 so that the headings have a sheet.
        if (!PageSetup(QStringLiteral("HU's Not Processed"), sheets))
            throw Exception(LastError);
        // Entry n - 1 belongs to sheet n and is filled when that sheet is left, the last one after
        // the loop.
        SheetLastRows = QList<int>(sheets, 0);
        WriteTitle(QStringLiteral("HU's Not Processed"));
        ++CurrentRow;
        WriteCriteriaBlock(criteria, 1);
        auto captionRow = [this] {
            static const QStringList captions{"Building", "Area", "Bin", "Pallet", "HU", "Qty", "Last Count"};
            for (int c = 0; c < captions.size(); ++c)
                WriteText(CurrentRow, c + 1, captions.at(c));
            BorderFlags = 15;
            ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, true);
            BorderFlags = 0;
        };
        captionRow();
        // onSheet counts units only, so the title, criteria and caption rows don't use up the
        // limit.
        int sheet = 1, onSheet = 0;
        for (const TUnitRow &u : listed) {
            // Tested before a unit is written, so a new sheet is opened only if there is a unit
            // for it. Exactly limit units stay on one sheet, which agrees with the number prepared
            // above. Later sheets begin with the captions on row 1, without title or criteria.
            if (onSheet == limit) {
                SheetLastRows[sheet - 1] = CurrentRow;
                Xls().SetActiveSheet(++sheet);
                CurrentRow = 1;
                onSheet = 0;
                captionRow();
            }
            ++CurrentRow;
            for (int c = 0; c < u.Texts.size(); ++c)
                WriteText(CurrentRow, c + 1, u.Texts.at(c));
            WriteInteger(CurrentRow, 6, u.Qty);
            // A unit without a valid count date gets an empty cell.
            WriteText(CurrentRow, 7,
                      u.LastCount.isValid() ? u.LastCount.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString());
            ++onSheet;
            ++TotalRows;
        }
        SheetLastRows[sheet - 1] = CurrentRow;
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
