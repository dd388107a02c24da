/*
 * Writes one block per handling unit that has a stock adjustment with reason 202 in the date
 * range: the adjustments on top, the movements of types 119, 120 and 121 into that unit below. The
 * caller's query first reads the list of units into memory; a second query then serves both detail
 * statements of each unit in turn. Both statements call their main table X and select the same
 * people and product columns, so one set of small cell writers fills both halves. CurrentRow moves
 * down through the blocks and stands on the next free row after each half.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

namespace packaccuracy_detail {

// The user, the authorising user and the product columns both blocks show.
const char *const kPeople =
    "coalesce(U.USERNAME || ' ' || U.USERSURNAME, '') as USERNAME, "
    "coalesce(S.USERNAME || ' ' || S.USERSURNAME, '') as SUPERVISOR, "
    "P.STYLENO, P.STYLEDESC, P.SIZEDESC, P.SKUNO, I.ITEMATT1, I.ITEMATT2";
// Expects the main table under the alias X, with TRANUID, SUID, ITEMID and ORDERID. The leading
// blank lets it follow the alias directly. The left joins keep rows that have no authorising user
// or order.
const char *const kPeopleJoins =
    " left join SYSUSERS U on U.UID = X.TRANUID left join SYSUSERS S on S.UID = X.SUID "
    "left join ITEMS I on I.ITEMID = X.ITEMID left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
    "left join ORDERHEADER O on O.ORDERID = X.ORDERID";

// Caption i goes to column i + 3, so the fourteen fill columns 3 to 16. "Qty" has index 10 and is
// column 13, where both row loops write the quantity. The movement captions keep the same
// positions.
const QStringList kAdjustmentCaptions{"Date", "Reason",    "Username",  "Supervisor", "Style", "Style Description",
                                      "Size", "SKU",       "Item Att1", "Item Att2",  "Qty",   "Bin",
                                      "Area", "Order"};
const QStringList kMovementCaptions{"Date", "Tran Type", "Username",  "Supervisor", "Style",   "Style Description",
                                    "Size", "SKU",       "Item Att1", "Item Att2",  "Qty",     "From Bin",
                                    "From HU", "Order"};

QString Text(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString().trimmed();
}

} // namespace packaccuracy_detail

namespace pad = packaccuracy_detail;

// The date range only picks the units. The detail statements select by HUID without dates, so a
// unit adjusted once within the range shows all its reason 202 adjustments and all its listed
// movements, whatever their date.
bool TFlexCelReports::ReportPackAccuracy(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        StartReport(16, QStringLiteral("Pack Accuracy"));
        StartTime = QDateTime::currentDateTime();
        WriteCriteriaBlock({QStringLiteral("From: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                            + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy"))},
                           1);

        Status(QStringLiteral("Getting distinct DU's for the selected date range..."));
        query.Close();
        // The distinct gives a unit with five adjustments a single block. The end bound is the
        // midnight after toDate, so that whole day is included.
        query.SetSQL(QStringLiteral("select distinct HUID, HUNO from STOCKADJUSTMENTS where REASONID = 202 "
                                    "and TRANDATE >= :PSTART and TRANDATE < :PEND order by HUNO, HUID"));
        query.ParamByName("PSTART").SetAsDateTime(QDateTime(fromDate, QTime(0, 0)));
        query.ParamByName("PEND").SetAsDateTime(QDateTime(toDate.addDays(1), QTime(0, 0)));
        query.Open();
        if (query.IsEmpty())
            throw Exception(QStringLiteral("No data found for selection!"));
        // Read completely before any block is written: the progress bar needs the number of units.
        QList<std::pair<qint64, QString>> units;
        for (; !query.Eof(); query.Next())
            units.append({query.Fields(0).AsLargeInt(), query.Fields(1).AsString().trimmed()});
        query.Close();
        InitProgress(int(units.size()), 0, 0, 1, true);

        // The writers below capture this query by reference and read from whichever of the two
        // statements is open, at its current row.
        auto lines = SetupQuery();
        // Borders are switched on for the caption row alone and off again, so the detail rows
        // don't inherit them.
        const auto captionsRow = [this](int row, const QStringList &captions) {
            for (int c = 0; c < captions.size(); ++c)
                WriteText(row, c + 3, captions.at(c));
            BorderFlags = 15;
            ShadeRange(8, 0x000000, 36, row, row, 3, ColumnCount, platform::HAlignGeneral, true);
            BorderFlags = 0;
        };
        const auto titleRow = [this](int row, const QString &title) {
            BorderFlags = 0;
            WriteMergedCell(row, 3, row, ColumnCount, true, title, platform::VAlignBottom, 37, FmtBoldText, false);
            ShadeRange(11, 0x000000, 37, row, row, 3, ColumnCount, platform::HAlignCentre, true);
        };
        // The order follows the captions from "Username" in column 5 to "Item Att2" in column 12;
        // both statements must supply all eight names.
        const auto productCells = [this, &lines](int row) {
            const char *fields[] = {"USERNAME", "SUPERVISOR", "STYLENO", "STYLEDESC", "SIZEDESC",
                                    "SKUNO",    "ITEMATT1",   "ITEMATT2"};
            for (int i = 0; i < 8; ++i)
                WriteText(row, 5 + i, pad::Text(*lines, fields[i]));
        };
        // A missing date leaves the cell empty. Without an AM/PM mark, hh counts the hours from 00
        // to 23.
        const auto dateCell = [this, &lines](int row) {
            const TField &f = lines->FieldByName("TRANDATE");
            WriteText(row, 3, f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        };

        for (const auto &[huID, huNo] : units) {
            // A stop takes effect between units; the blocks already written are kept and the
            // report is still closed properly by EndReport.
            if (Cancelled)
                break;
            ++CurrentRow; // the empty row before each block
            // Remembered because both boxes of the unit are drawn from this row.
            const int blockTop = CurrentRow;
            BorderFlags = 0;
            WriteMergedCell(CurrentRow, 1, CurrentRow, 2, false, QString(), platform::VAlignBottom, -1, FmtText, false);
            titleRow(CurrentRow, QStringLiteral("DU Count Adjustments"));
            ++CurrentRow;
            // The two merged cells cover the caption row and the first detail row, so a block
            // needs at least one row below its captions.
            WriteMergedCell(CurrentRow, 1, CurrentRow + 1, 1, false, QStringLiteral("HU No"), platform::VAlignBottom, 36,
                            FmtBoldText, false);
            WriteMergedCell(CurrentRow, 2, CurrentRow + 1, 2, false, huNo, platform::VAlignBottom, 35, FmtText, false);
            captionsRow(CurrentRow, pad::kAdjustmentCaptions);
            ++CurrentRow;

            Status(QStringLiteral("Getting adjustment details for DU ") + huNo + QStringLiteral("..."));
            lines->Close();
            lines->SetSQL(QStringLiteral("select X.TRANDATE, ") + QLatin1String(pad::kPeople)
                          + QStringLiteral(", X.UNITQTY, B.BINNO, AR.AREADESC, O.ORDERNO from STOCKADJUSTMENTS X")
                          + QLatin1String(pad::kPeopleJoins)
                          + QStringLiteral(" left join BINS B on B.BINID = X.BINID left join AREAS AR on AR.AREAID = X.AREAID "
                                           "where X.REASONID = 202 and X.HUID = :HUID order by X.TRANDATE, X.TRANID"));
            lines->ParamByName("HUID").SetAsInteger(huID);
            lines->Open();
            // The row number moves with the record, so afterwards it is one below the last
            // adjustment.
            for (; !lines->Eof(); lines->Next(), ++CurrentRow) {
                dateCell(CurrentRow);
                WriteText(CurrentRow, 4, QStringLiteral("DU Count"));
                productCells(CurrentRow);
                WriteInteger(CurrentRow, 13, lines->FieldByName("UNITQTY").AsLargeInt());
                WriteText(CurrentRow, 14, pad::Text(*lines, "BINNO"));
                WriteText(CurrentRow, 15, pad::Text(*lines, "AREADESC"));
                WriteText(CurrentRow, 16, pad::Text(*lines, "ORDERNO"));
            }
            lines->Close();
            // Below the captions' pair of rows even when a unit had one correction only.
            CurrentRow = std::max(CurrentRow, blockTop + 3);
            // With the title on row 10, the captions are on 11 and the first adjustment on 12.
            // CurrentRow is then at least 13 and the box ends no higher than row 12, the lower
            // edge of the merged HU cells.
            DrawBox(3, blockTop, ColumnCount, CurrentRow - 1, false);
            SeparatorColumns = {2};
            DrawSeparators(blockTop, CurrentRow - 1);

            ++CurrentRow; // the empty row before the movements
            titleRow(CurrentRow, QStringLiteral("Picking/Packing"));
            ++CurrentRow;
            captionsRow(CurrentRow, pad::kMovementCaptions);
            ++CurrentRow;
            // Looks at movements by their target unit, so these rows show what was put into the
            // unit and from where.
            lines->SetSQL(QStringLiteral("select X.TRANDATE, T.TRANSACTIONTYPEDESC, ") + QLatin1String(pad::kPeople)
                          + QStringLiteral(", X.TRANQTY, B.BINNO, X.FROMHUNO, O.ORDERNO from MOVEMENTS X")
                          + QLatin1String(pad::kPeopleJoins)
                          + QStringLiteral(" left join TRANSACTIONTYPES T on T.TRANSACTIONTYPEID = X.TRANTYPEID "
                                           "left join BINS B on B.BINID = X.FROMBINID "
                                           "where X.TOHUID = :HUID and X.TRANTYPEID in (119, 120, 121) "
                                           "order by X.TRANDATE, X.TRANID"));
            lines->ParamByName("HUID").SetAsInteger(huID);
            lines->Open();
            for (; !lines->Eof(); lines->Next(), ++CurrentRow) {
                dateCell(CurrentRow);
                WriteText(CurrentRow, 4, pad::Text(*lines, "TRANSACTIONTYPEDESC"));
                productCells(CurrentRow);
                WriteInteger(CurrentRow, 13, lines->FieldByName("TRANQTY").AsLargeInt());
                WriteText(CurrentRow, 14, pad::Text(*lines, "BINNO"));
                WriteText(CurrentRow, 15, pad::Text(*lines, "FROMHUNO"));
                WriteText(CurrentRow, 16, pad::Text(*lines, "ORDERNO"));
            }
            lines->Close();
            // Starts at blockTop again, so this frame encloses both halves. With no movements it
            // ends on the second caption row.
            DrawBox(3, blockTop, ColumnCount, CurrentRow - 1, false);
            SeparatorColumns = {2};
            DrawSeparators(blockTop, CurrentRow - 1);
            // Counts units, not the rows written for them.
            ++TotalRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        EndReport(false, true);
    });
}
