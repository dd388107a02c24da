/*
 * Lists the units moved in under one adjustment reason during a period, a row per model, batch and
 * HU, with a total at the end. The code supplies the statements, the message texts and the page
 * drawing, and hands them to RunPeriod of the base class, which carries out the run. One drawing
 * routine serves both layouts. A run started from the screen and a direct call both go through
 * PrintStockTransfers.
 */
#include "labels/forms/ufrmRepStockTransfers.h"

namespace {

// p carries the period and the building once for the statement.
const char *const kStockTransfersParams =
    "WITH p AS (SELECT CAST(:FROMDATE AS timestamp) AS FROMDATE, CAST(:UPTODATE AS timestamp) AS UPTODATE, "
    "CAST(:BUILDINGID AS integer) AS BUILDINGID) ";

// Follows the adjustment with the lowest TRANID, from the start date on and in the chosen
// building, to its client. The LEFT JOINs keep that adjustment even when it leads to no client, so
// the answer is then one row holding NULL, not the client of a later adjustment. No row comes back
// only when no adjustment fits.
const char *const kStockTransfersChoice =
    "SELECT c.STOCKTRANSFERS_COMPONENTNAME FROM p "
    "JOIN STOCKADJUSTMENTS sa ON sa.TRANDATE >= p.FROMDATE AND (p.BUILDINGID = 0 OR sa.BUILDINGID = p.BUILDINGID) "
    "LEFT JOIN ITEMS i ON i.ITEMID = sa.ITEMID "
    "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = i.CUSTOMERID "
    "LEFT JOIN CLIENTS c ON c.CLIENTID = cu.CLIENTID "
    "ORDER BY sa.TRANID LIMIT 1";

// Movements with the same model, batch and HU are added into one row that shows the earliest of
// their dates. Two movements of 5 and 7 units on one HU print as 12. Rows where a note or the HU
// is NULL are grouped together as well, since GROUP BY treats NULLs as equal. The UPTODATE moment
// itself is excluded.
const char *const kStockTransfersData =
    "SELECT sa.NOTE3 AS MODEL, sa.NOTE2 AS BATCHNO, sa.HUNO, sum(sa.UNITQTY) AS UNITQTY, "
    "min(sa.TRANDATE) AS TRANDATE FROM p "
    "JOIN STOCKADJUSTMENTS sa ON sa.REASONID = 120 AND sa.UNITQTY > 0 "
    "AND sa.TRANDATE >= p.FROMDATE AND sa.TRANDATE < p.UPTODATE "
    "AND (p.BUILDINGID = 0 OR sa.BUILDINGID = p.BUILDINGID) "
    "GROUP BY sa.NOTE3, sa.NOTE2, sa.HUNO "
    "ORDER BY min(sa.TRANDATE), sa.HUNO, sa.NOTE3, sa.NOTE2";

// Registers the same page under the given name; the logo argument changes only the name of the
// picture object.
void AddStockTransfersLayout(TReportLayoutRegistry &registry, const char *name, const char *logo)
{
    // The lambda keeps the bare pointer, not a copy of the text, so logo must outlive the registry
    // entry. Both callers pass string literals, which last as long as the program.
    registry.Register(QLatin1String(name), [logo](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto h = page.PageHeader(34).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 45, 20, ReportLogo()).Name(QLatin1String(logo));
        h.Text(50, 2, 90, 9, QStringLiteral("STOCK TRANSFERS")).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
        h.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        h.Text(140, 5, 50, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        h.Text(0, 22, 20, 5, QStringLiteral("Building:"));
        // building, from and to carry no data set prefix: they are values of the run, not columns
        // of the statement.
        h.Text(20, 22, 100, 5, QStringLiteral("[building]")).Name(QStringLiteral("mmBuilding"));
        h.Text(0, 27, 20, 5, QStringLiteral("From:"));
        h.Text(20, 27, 25, 5, QStringLiteral("[from]")).Name(QStringLiteral("mmFrom")).Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(45, 27, 8, 5, QStringLiteral("to"));
        h.Text(53, 27, 25, 5, QStringLiteral("[to]")).Name(QStringLiteral("mmTo")).Format(QStringLiteral("dd/mm/yyyy"));
        auto c = page.ColumnHeader(7);
        c.Text(0, 1, 50, 5, QStringLiteral(" Model")).Bold().Frame(rfBottom);
        c.Text(50, 1, 40, 5, QStringLiteral(" Batch")).Bold().Frame(rfBottom);
        c.Text(90, 1, 40, 5, QStringLiteral(" HU")).Bold().Frame(rfBottom);
        c.Text(130, 1, 35, 5, QStringLiteral(" Transferred")).Bold().Frame(rfBottom);
        c.Text(165, 1, 25, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        // The name has to equal the dataSetName given in PrintStockTransfers, or the cells and the
        // total below would refer to a data set the run does not have.
        auto d = page.MasterData(QStringLiteral("frxdtStockTransfers"), 5);
        d.Band().Text(0, 0, 50, 5, QStringLiteral("[frxdtStockTransfers.MODEL]")).Name(QStringLiteral("mmModel"));
        d.Band().Text(50, 0, 40, 5, QStringLiteral("[frxdtStockTransfers.BATCHNO]")).Name(QStringLiteral("mmBatch"));
        d.Band().Text(90, 0, 40, 5, QStringLiteral("[frxdtStockTransfers.HUNO]")).Name(QStringLiteral("mmHUNo"));
        d.Band()
            .Text(130, 0, 35, 5, QStringLiteral("[frxdtStockTransfers.TRANDATE]"))
            .Name(QStringLiteral("mmTranDate"))
            .Format(QStringLiteral("dd/mm/yyyy hh:nn"));
        d.Band()
            .Text(165, 0, 25, 5, QStringLiteral("[frxdtStockTransfers.UNITQTY]"))
            .Name(QStringLiteral("mmQty"))
            .Right();
        auto f = d.Footer(7);
        f.Text(130, 1, 35, 5, QStringLiteral("Total:")).Bold().Right();
        // Stands in the footer of the data band, so it adds up the rows of the whole list; it
        // shares its left edge and width with the Qty column.
        f.Text(165, 1, 25, 5, QStringLiteral("[SUM(frxdtStockTransfers.UNITQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold()
            .Right();
    });
}

} // namespace

void RegisterStockTransfersLayouts(TReportLayoutRegistry &registry)
{
    // The HL layout differs only by the client's logo (a placeholder picture here).
    AddStockTransfersLayout(registry, "frxStockTransfers", "picLogo");
    AddStockTransfersLayout(registry, "frxStockTransfers_HL", "picLogoHL");
}

// The layouts are registered before the screen's run is connected. The callback only passes the
// screen's values on, so both ways of starting the report share the same statements and messages.
TfrmRepStockTransfers::TfrmRepStockTransfers(QWidget *owner, TPgConnection *connection)
    : TfrmPeriodReport(QStringLiteral("Report -> Stock Transfers"), TDocument::StockTransfers, owner, connection)
{
    setObjectName(QStringLiteral("frmRepStockTransfers"));
    RegisterStockTransfersLayouts(Layouts());
    RunFromScreen([this](const QDate &from, const QDate &to, int buildingID, const QString &buildingText,
                         bool preview) { return PrintStockTransfers(from, to, buildingID, buildingText, preview); });
}

// buildingID does the filtering, with 0 switching the building test off in both statements;
// buildingText plays no part in them.
bool TfrmRepStockTransfers::PrintStockTransfers(const QDate &from, const QDate &to, int buildingID,
                                                const QString &buildingText, bool preview)
{
    TQueries q;
    // Both statements get the same opening block and so declare the same three parameters,
    // although the choice statement makes no use of UPTODATE. The block ends in a blank, which
    // keeps it apart from the SELECT that follows.
    q.choice = QLatin1String(kStockTransfersParams) + QLatin1String(kStockTransfersChoice);
    q.data = QLatin1String(kStockTransfersParams) + QLatin1String(kStockTransfersData);
    q.notFound = QStringLiteral("No stock transfers found.");
    q.endBeforeStart = QStringLiteral("Your end date cannot be earlier than your start date.");
    q.dataSetName = QStringLiteral("frxdtStockTransfers");
    return RunPeriod(q, {from, to}, buildingID, buildingText, preview);
}
