/*
 * Supplies the queries, texts and layout of one period report and leaves the running to its base
 * class. The screen's dates and building, or a direct call, go to PrintDeliveryBatchGRN, which
 * packs everything into TQueries for RunPeriod. The names used in the queries, the layout and that
 * structure must agree, since they are joined by text alone.
 */
#include "labels/forms/ufrmRepDeliveryBatchGRN.h"

namespace {

// Put in front of both queries, so they take the same three parameters. The one row of p lets a
// query use a value several times while it is bound once, and the casts fix the types. Building 0
// switches the building filter off.
const char *const kBatchGRNParams =
    "WITH p AS (SELECT CAST(:FROMDATE AS timestamp) AS FROMDATE, CAST(:UPTODATE AS timestamp) AS UPTODATE, "
    "CAST(:BUILDINGID AS integer) AS BUILDINGID) ";

// The matching row with the lowest TRANID decides the layout for the whole report, even if later
// rows belong to other clients.
const char *const kBatchGRNChoice =
    "SELECT c.DELBATCHGRN_COMPONENTNAME FROM p "
    "JOIN STOCKADJUSTMENTS sa ON sa.REASONID = 100 AND (p.BUILDINGID = 0 OR sa.BUILDINGID = p.BUILDINGID) "
    "JOIN DELIVERYHEADER dh ON dh.DELIVERYID = sa.DELIVERYID AND dh.ACCEPTDATE >= p.FROMDATE "
    "LEFT JOIN POHEADER po ON po.POID = dh.POID "
    "LEFT JOIN CLIENTS c ON c.CLIENTID = po.CLIENTID "
    "ORDER BY sa.TRANID LIMIT 1";

// The upper bound is exclusive: for 1 to 3 March, End() is midnight of 4 March, so a delivery
// accepted late on the 3rd still counts. Grouping without totals merges identical rows into one.
// The aliases MODEL, BATCHNO and CASENO are the field names the layout reads.
const char *const kBatchGRNData =
    "SELECT sa.NOTE3 AS MODEL, sa.NOTE2 AS BATCHNO, sa.NOTE1 AS CASENO, dh.ACCEPTDATE, asn.ASNNO, po.PONO FROM p "
    "JOIN STOCKADJUSTMENTS sa ON sa.REASONID = 100 AND (p.BUILDINGID = 0 OR sa.BUILDINGID = p.BUILDINGID) "
    "JOIN DELIVERYHEADER dh ON dh.DELIVERYID = sa.DELIVERYID "
    "AND dh.ACCEPTDATE >= p.FROMDATE AND dh.ACCEPTDATE < p.UPTODATE "
    "LEFT JOIN ASNHEADER asn ON asn.ASNID = dh.ASNID "
    "LEFT JOIN POHEADER po ON po.POID = dh.POID "
    "GROUP BY sa.NOTE3, sa.NOTE2, sa.NOTE1, dh.ACCEPTDATE, asn.ASNNO, po.PONO "
    "ORDER BY dh.ACCEPTDATE, po.PONO, asn.ASNNO, sa.NOTE3, sa.NOTE2, sa.NOTE1";

} // namespace

void RegisterDeliveryBatchGRNLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxDeliveryBatchGRN"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto h = page.PageHeader(34).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(50, 2, 90, 9, QStringLiteral("DELIVERY - BATCH GRN"))
            .Name(QStringLiteral("mmTitle"))
            .Font(16, true)
            .Center();
        h.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        h.Text(140, 5, 50, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        h.Text(0, 22, 20, 5, QStringLiteral("Building:"));
        h.Text(20, 22, 100, 5, QStringLiteral("[building]")).Name(QStringLiteral("mmBuilding"));
        h.Text(0, 27, 20, 5, QStringLiteral("From:"));
        h.Text(20, 27, 25, 5, QStringLiteral("[from]")).Name(QStringLiteral("mmFrom")).Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(45, 27, 8, 5, QStringLiteral("to"));
        h.Text(53, 27, 25, 5, QStringLiteral("[to]")).Name(QStringLiteral("mmTo")).Format(QStringLiteral("dd/mm/yyyy"));
        struct Col {
            const char *title, *field, *name;
            double left, width;
        };
        // Each column starts where the previous one ends, and the widths add up to 190.
        const Col cols[] = {{" Model", "MODEL", "mmModel", 0, 35},        {" Batch", "BATCHNO", "mmBatch", 35, 30},
                            {" Case", "CASENO", "mmCase", 65, 30},         {" Received", "ACCEPTDATE", "mmReceived", 95, 30},
                            {" ASN", "ASNNO", "mmASNNo", 125, 35},         {" PO", "PONO", "mmPONo", 160, 30}};
        auto c = page.ColumnHeader(7);
        // This name must equal dataSetName in PrintDeliveryBatchGRN, as must the prefix of the
        // fields below.
        auto d = page.MasterData(QStringLiteral("frxdtBatchGRN"), 5);
        for (const Col &col : cols) {
            c.Text(col.left, 1, col.width, 5, QLatin1String(col.title)).Bold().Frame(rfBottom);
            auto e = d.Band()
                         .Text(col.left, 0, col.width, 5,
                               QStringLiteral("[frxdtBatchGRN.%1]").arg(QLatin1String(col.field)))
                         .Name(QLatin1String(col.name));
            // The column is recognised by its left edge, so moving "Received" means changing this
            // number too, or its dates lose their format.
            if (col.left == 95)
                e.Format(QStringLiteral("dd/mm/yyyy"));
        }
        d.Footer(5);
    });
}

TfrmRepDeliveryBatchGRN::TfrmRepDeliveryBatchGRN(QWidget *owner, TPgConnection *connection)
    : TfrmPeriodReport(QStringLiteral("Report -> Delivery Batch GRN"), TDocument::DeliveryBatchGRN, owner, connection)
{
    setObjectName(QStringLiteral("frmRepDeliveryBatchGRN"));
    // The layout has to be known before a run can look it up by the name from the client's row.
    RegisterDeliveryBatchGRNLayouts(Layouts());
    RunFromScreen([this](const QDate &from, const QDate &to, int buildingID, const QString &buildingText,
                         bool preview) { return PrintDeliveryBatchGRN(from, to, buildingID, buildingText, preview); });
}

bool TfrmRepDeliveryBatchGRN::PrintDeliveryBatchGRN(const QDate &from, const QDate &to, int buildingID,
                                                    const QString &buildingText, bool preview)
{
    TQueries q;
    q.choice = QLatin1String(kBatchGRNParams) + QLatin1String(kBatchGRNChoice);
    q.data = QLatin1String(kBatchGRNParams) + QLatin1String(kBatchGRNData);
    q.notFound = QStringLiteral("No batch GRNs found.");
    q.endBeforeStart = QStringLiteral("Your end date cannot be earlier than your start date.");
    q.dataSetName = QStringLiteral("frxdtBatchGRN");
    // The first row's ASNNO goes into the PDF name, so the data query must keep returning that
    // column.
    q.pdfKeyField = QStringLiteral("ASNNO");
    return RunPeriod(q, {from, to}, buildingID, buildingText, preview);
}
