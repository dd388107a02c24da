/*
 * Prints the shipment note for one order on one shipment, as a preview or on paper, in a layout
 * named by the client's record. The dialog's run callback reads the number of copies and calls the
 * print entry once per copy. That entry picks the layout first, then loads the header row, whose
 * SHIPMENTID drives the later queries, and last hands the layout and four datasets to the report
 * engine. Layout expressions and datasets are tied together only by name, so a field or dataset
 * renamed on one side must be renamed on the other. The datasets are members reused from print to
 * print, so each run has to refill or clear them.
 */
#include "labels/forms/ufrmRepOrderShipmentNote.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLineEdit>
#include <QShowEvent>

namespace {

// The shipment's stock adjustments of the chosen order with what they moved; p carries
// the parameters once for the statement.
const char *const kShipped =
    "WITH p AS (SELECT CAST(:SHIPMENTID AS integer) AS SHIPMENTID, CAST(:ORDERNO AS varchar) AS ORDERNO) "
    "%1 FROM p "
    "JOIN STOCKADJUSTMENTS sa ON sa.SHIPMENTID = p.SHIPMENTID "
    "JOIN ORDERLINE ol ON ol.ORDERLINEID = sa.ORDERLINEID "
    "JOIN ORDERHEADER oh ON oh.ORDERID = ol.ORDERID AND oh.ORDERNO = p.ORDERNO "
    "JOIN ITEMS i ON i.ITEMID = sa.ITEMID "
    "JOIN PRODUCTMASTER pm ON pm.PRODUCTID = i.PRODUCTID "
    "LEFT JOIN HUARCHIVE ha ON ha.HUID = sa.HUID "
    "LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = ha.DIMENSIONID "
    "%2";

// Builds a full statement from the shared joins: the first argument becomes the SELECT list, the
// second the extra joins, GROUP BY and ORDER BY. Both are placed in one arg call, so a percent
// sign inside one fragment is not taken for a place marker of the other. The fragments may use the
// aliases p, sa, ol, oh, i, pm, ha and d.
QString Shipped(const char *select, const char *rest)
{
    return QString::fromLatin1(kShipped).arg(QLatin1String(select), QLatin1String(rest));
}

// These names are the keys the layouts are registered under. The print code also compares the
// chosen name with the third one to decide which columns to query, so the constant has to serve
// both places.
const char *const kBase = "frxShipmentNote";
const char *const kPRX = "frxShipmentNotePRX";
const char *const kShipmentWUL = "frxShipmentNoteWUL";

// Registers the plain shipment note under the given name. It is called for two names, so the two
// layouts start out identical and a change here reaches both. The builder captures nothing and
// therefore cannot differ by name.
void AddBaseLayout(TReportLayoutRegistry &registry, const char *name)
{
    registry.Register(QLatin1String(name), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto h = page.PageHeader(40).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(50, 2, 90, 9, QStringLiteral("SHIPMENT NOTE")).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
        h.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        h.Text(140, 5, 50, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        h.Text(0, 22, 25, 5, QStringLiteral("Confirm No:"));
        h.Text(25, 22, 80, 5, QStringLiteral("[frxShipmentHeader.CONFIRMNO]"))
            .Name(QStringLiteral("mmConfirmNo"))
            .Bold();
        h.Text(0, 27, 25, 5, QStringLiteral("Ship date"));
        h.Text(25, 27, 80, 5, QStringLiteral("[frxShipmentHeader.SHIPPEDDATE]"))
            .Name(QStringLiteral("mmShipDate"))
            .Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(110, 22, 25, 5, QStringLiteral("Depart bin:"));
        h.Text(135, 22, 55, 5, QStringLiteral("[frxShipmentHeader.BINNO]")).Name(QStringLiteral("mmBinNo"));
        h.Text(110, 27, 25, 5, QStringLiteral("Reference:"));
        h.Text(135, 27, 55, 5, QStringLiteral("[frxShipmentHeader.SHIPMENTREF]")).Name(QStringLiteral("mmReference"));
        // The column titles use the same left edges and widths as the detail cells below (0, 45,
        // 80, 110, 160, ending at 190), so a column must be moved in both places.
        auto c = page.ColumnHeader(7);
        c.Text(0, 1, 45, 5, QStringLiteral("DU number")).Bold().Frame(rfBottom);
        c.Text(45, 1, 35, 5, QStringLiteral(" Dimension")).Bold().Frame(rfBottom);
        c.Text(80, 1, 30, 5, QStringLiteral(" Weight")).Bold().Frame(rfBottom);
        c.Text(110, 1, 50, 5, QStringLiteral(" Order number")).Bold().Frame(rfBottom);
        c.Text(160, 1, 30, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        d.Band().Text(0, 0, 45, 5, QStringLiteral("[frxStockShipped.HUNO]")).Name(QStringLiteral("mmHUNo"));
        d.Band()
            .Text(45, 0, 35, 5, QStringLiteral("[frxStockShipped.DIMENSIONCODE]"))
            .Name(QStringLiteral("mmDimension"));
        d.Band().Text(80, 0, 30, 5, QStringLiteral("[frxStockShipped.HUWEIGHT] kg")).Name(QStringLiteral("mmWeight"));
        d.Band().Text(110, 0, 50, 5, QStringLiteral("[frxStockShipped.ORDERNO]")).Name(QStringLiteral("mmOrderNo"));
        d.Band().Text(160, 0, 30, 5, QStringLiteral("[frxStockShipped.UNITQTY]")).Name(QStringLiteral("mmQty")).Right();
        // The count and the weight in the footer are printed as plain fields because the query has
        // already worked them out and repeats them on each row. Only the quantity is summed by the
        // report itself.
        auto f = d.Footer(24);
        f.Text(0, 1, 45, 5, QStringLiteral("[frxStockShipped.HUCOUNT]")).Name(QStringLiteral("mmHUCount")).Bold();
        // A DU of several product rows has its weight on each: the total counts it once.
        f.Text(80, 1, 30, 5, QStringLiteral("[frxStockShipped.TOTALWEIGHT] kg"))
            .Name(QStringLiteral("mmTotalWeight"))
            .Bold();
        f.Text(110, 1, 50, 5, QStringLiteral("Total:")).Bold().Right();
        f.Text(160, 1, 30, 5, QStringLiteral("[SUM(frxStockShipped.UNITQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold()
            .Right();
        f.Text(0, 17, 70, 5, QStringLiteral("Authorised Signature")).Frame(rfTop);
    });
}

} // namespace

// Turns the system setting into a number of copies, giving 1 for whatever is not a whole number of
// at least 1. So " 3 " gives 3, while an empty text, "abc", "0", "-2" or a number too large for an
// int gives 1. The caller's loop therefore runs at least once.
int ShipmentNoteCopies(const QString &setting)
{
    bool ok = false;
    const int n = setting.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

// Finds the layout name by going from the shipment to its adjustment with the lowest TRANID, then
// through item and customer to the client. The LEFT JOINs keep the shipment's row when a link in
// that chain is absent, so the name is null then; no row at all means that no shipment has this
// description. If several shipments share the description, the highest SHIPMENTID wins.
QString ShipmentNoteLayoutSQL()
{
    return QStringLiteral("SELECT c.SHIPMENTNOTE_COMPONENTNAME FROM SHIPMENTS s "
                          "LEFT JOIN LATERAL (SELECT x.ITEMID FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = s.SHIPMENTID "
                          "ORDER BY x.TRANID LIMIT 1) a ON true "
                          "LEFT JOIN ITEMS i ON i.ITEMID = a.ITEMID "
                          "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = i.CUSTOMERID "
                          "LEFT JOIN CLIENTS c ON c.CLIENTID = cu.CLIENTID "
                          "WHERE s.SHIPMENTDESC = :SHIPMENTDESC ORDER BY s.SHIPMENTID DESC LIMIT 1");
}

// Works out the "Final shipment" answer. Two or more distinct orders on the shipment give
// "Multiple orders" at once. Otherwise "Yes" needs both COMPLETE and LAST, and anything else is
// "No". The query passed in is closed first and last, so a result the caller still had open on it
// is lost.
QString WULFinalShipmentText(TPgQuery &query, const QVariant &shipmentId)
{
    TPgQuery &q = query;
    q.Close();
    // COMPLETE compares totals over the whole order, not line by line: 10 ordered against 7 in
    // QTYSD, 2 in QTYCA and 1 in QTYCM is complete. LAST holds when no higher SHIPMENTID has
    // adjustments for the order. With shipments 5 and 8 on a complete order, a reprint for 5 says
    // "No" and the note for 8 says "Yes". Both look at a single order, which is why ORDERS is
    // tested first.
    q.SetSQL(QStringLiteral(
        "WITH p AS (SELECT CAST(:SHIPMENTID AS integer) AS SHIPMENTID), "
        "o AS (SELECT DISTINCT ol.ORDERID FROM p JOIN STOCKADJUSTMENTS sa ON sa.SHIPMENTID = p.SHIPMENTID "
        "JOIN ORDERLINE ol ON ol.ORDERLINEID = sa.ORDERLINEID) "
        "SELECT (SELECT count(*) FROM o) AS ORDERS, "
        "(SELECT sum(l.QTYORDERED) = sum(l.QTYSD) + sum(l.QTYCA) + sum(l.QTYCM) FROM ORDERLINE l "
        "WHERE l.ORDERID = (SELECT ORDERID FROM o LIMIT 1)) AS COMPLETE, "
        "(SELECT max(sa.SHIPMENTID) FROM STOCKADJUSTMENTS sa JOIN ORDERLINE l ON l.ORDERLINEID = "
        "sa.ORDERLINEID "
        "WHERE l.ORDERID = (SELECT ORDERID FROM o LIMIT 1)) = (SELECT SHIPMENTID FROM p) AS LAST"));
    q.ParamByName("SHIPMENTID").SetValue(shipmentId);
    q.Open();
    QString finalText;
    if (q.FieldByName("ORDERS").AsInteger() >= 2)
        finalText = QStringLiteral("Multiple orders");
    else
        finalText = q.FieldByName("COMPLETE").AsBoolean() && q.FieldByName("LAST").AsBoolean()
                        ? QStringLiteral("Yes")
                        : QStringLiteral("No");
    q.Close();
    return finalText;
}

// Fills the registry with the layouts that can be chosen by name. The first two share one builder;
// the third has its own design with boxes, kits and SKU quantities, and needs columns the plain
// query does not select.
void RegisterOrderShipmentNoteLayouts(TReportLayoutRegistry &registry)
{
    AddBaseLayout(registry, kBase);
    AddBaseLayout(registry, kPRX);
    registry.Register(QLatin1String(kShipmentWUL), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto t = page.ReportTitle(88).Name(QStringLiteral("ReportTitle1"));
        t.Image(0, 0, 70, 28, ReportLogo()).Name(QStringLiteral("picLogo"));
        t.Text(75, 0, 115, 8, QStringLiteral("CONFIRMED ORDER SHIPMENT NOTE"))
            .Name(QStringLiteral("mmTitle"))
            .Font(14, true);
        t.Text(75, 9, 25, 5, QStringLiteral("Confirm No:"));
        t.Text(100, 9, 90, 5, QStringLiteral("[frxShipmentHeader.CONFIRMNO]"))
            .Name(QStringLiteral("mmConfirmNo"))
            .Bold();
        t.Barcode(75, 15, 80, 12, TBarcodeType::Code39, QStringLiteral("[frxShipmentHeader.SHIPMENTDESC]"))
            .Name(QStringLiteral("bcShipmentDesc"));
        t.Text(140, 30, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        // Each row holds a label, the expression without its outer brackets, and the name of the
        // text object. The loop adds the brackets, so the address entry contains an inner "] ["
        // and comes out as two expressions, "[frxStockShipped.DESTADDRESS1]
        // [frxStockShipped.DESTADDRESS2]".
        const char *const rows[][3] = {
            {"Shipment Date", "frxShipmentHeader.SHIPPEDDATE", "mmShipDate"},
            {"Depart Bin:", "frxShipmentHeader.BINNO", "mmBinNo"},
            {"Goods Issue Number:", "frxShipmentHeader.SHIPMENTREF", "mmShipmentRef"},
            {"Inbound Delivery Number:", "frxShipmentHeader.SHIPMENTREF2", "mmShipmentRef2"},
            {"Invoice Number:", "frxShipmentHeader.SHIPMENTREF3", "mmShipmentRef3"},
            {"Customer Number:", "frxStockShipped.DESTNO", "mmDestNo"},
            {"Customer Name:", "frxStockShipped.DESTNAME1", "mmDestName1"},
            {"Contact Person:", "frxStockShipped.DESTCONTACT", "mmDestContact"},
            {"Address:", "frxStockShipped.DESTADDRESS1] [frxStockShipped.DESTADDRESS2", "mmDestAddress"},
            {"City:", "frxStockShipped.DESTCITY", "mmDestCity"},
            {"Campaign Name:", "frxStockShipped.DESTREF", "mmDestRef"}};
        // The bound must match the number of rows in the table. Rows are 5 apart from 30 on, so
        // the last one starts at 80 and ends at 85, inside the title's height of 88; more rows
        // need a taller title.
        for (int i = 0; i < 11; ++i) {
            t.Text(0, 30 + 5 * i, 45, 5, QLatin1String(rows[i][0]));
            auto e = t.Text(45, 30 + 5 * i, 95, 5, QStringLiteral("[%1]").arg(QLatin1String(rows[i][1])))
                         .Name(QLatin1String(rows[i][2]));
            // The first row is the shipment date, the one value here that needs a date format.
            // Moving it within the table means changing this test.
            if (i == 0)
                e.Format(QStringLiteral("dd/mm/yyyy"));
        }

        auto boxes = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        struct Col {
            const char *title, *field, *name;
            double left, width;
        };
        // Title, field, object name, left edge and width of each box column. Each left edge is the
        // previous one plus its width (0 + 20 = 20, 20 + 30 = 50) up to 165 + 25 = 190, so
        // widening one column shifts those after it.
        const Col cols[] = {
            {" SLOC", "DESTNO", "mmSloc", 0, 20},        {" Order Number", "ORDERNO", "mmOrderNo", 20, 30},
            {" Box Number", "HUNO", "mmHUNo", 50, 35},   {" Box Type", "DIMENSIONCODE", "mmBoxType", 85, 20},
            {" (l)", "DIMLENGTH", "mmLength", 105, 15},  {"(w)", "DIMWIDTH", "mmWidth", 120, 15},
            {"(h)", "DIMHEIGHT", "mmHeight", 135, 15},   {"(m3)", "DIMCUBE", "mmCube", 150, 15},
            {" Weight", "HUWEIGHT", "mmWeight", 165, 25}};
        auto bh = boxes.Header(6);
        for (const Col &c : cols) {
            bh.Text(c.left, 0, c.width, 5, QLatin1String(c.title)).Bold().Frame(rfBottom);
            // The weight column is recognised by its left edge of 165 and gets " kg" added. If the
            // column moves, this comparison has to move with it or the unit disappears.
            boxes.Band()
                .Text(c.left, 0, c.width, 5,
                      QStringLiteral("[frxStockShipped.%1]").arg(QLatin1String(c.field)) +
                          (c.left == 165 ? QStringLiteral(" kg") : QString()))
                .Name(QLatin1String(c.name));
        }
        auto bf = boxes.Footer(14);
        bf.Text(0, 1, 15, 5, QStringLiteral("Boxes: ")).Bold();
        bf.Text(15, 1, 30, 5, QStringLiteral("[frxStockShipped.HUCOUNT]")).Name(QStringLiteral("mmBoxes")).Bold();
        // The heading of the kit section stands in the footer of the boxes, so it comes after the
        // last box and before the kit columns.
        bf.Text(0, 8, 60, 5, QStringLiteral("Kit Data")).Name(QStringLiteral("lblKit")).Font(11, true);

        auto kits = page.MasterData(QStringLiteral("frxKitDetailsWUL"), 5);
        auto kh = kits.Header(6);
        kh.Text(0, 0, 40, 5, QStringLiteral("Kit Nr")).Bold().Frame(rfBottom);
        kh.Text(40, 0, 120, 5, QStringLiteral(" Kit Description")).Bold().Frame(rfBottom);
        kh.Text(160, 0, 30, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        kits.Band().Text(0, 0, 40, 5, QStringLiteral("[frxKitDetailsWUL.SKUNO]")).Name(QStringLiteral("mmKitSku"));
        kits.Band()
            .Text(40, 0, 120, 5, QStringLiteral("[frxKitDetailsWUL.STYLEDESC]"))
            .Name(QStringLiteral("mmKitDesc"));
        kits.Band()
            .Text(160, 0, 30, 5, QStringLiteral("[frxKitDetailsWUL.UNITQTY]"))
            .Name(QStringLiteral("mmKitQty"))
            .Right();
        auto kf = kits.Footer(14);
        kf.Text(120, 1, 40, 5, QStringLiteral("Total")).Bold().Right();
        kf.Text(160, 1, 30, 5, QStringLiteral("[SUM(frxKitDetailsWUL.UNITQTY)]"))
            .Name(QStringLiteral("mmKitTotal"))
            .Bold()
            .Right();
        // This heading belongs to the SKU section but sits in the kits' footer. It is named so
        // that the print code can show or hide it, depending on whether SKU rows follow.
        kf.Text(0, 8, 60, 5, QStringLiteral("SKU Level Data")).Name(QStringLiteral("lblBOM")).Font(11, true);

        auto skus = page.MasterData(QStringLiteral("frxKitBomDetailsWUL"), 5);
        auto sh = skus.Header(6);
        sh.Text(0, 0, 40, 5, QStringLiteral("SKU Nr")).Bold().Frame(rfBottom);
        sh.Text(160, 0, 30, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        skus.Band().Text(0, 0, 40, 5, QStringLiteral("[frxKitBomDetailsWUL.SKUNO]")).Name(QStringLiteral("mmSku"));
        skus.Band()
            .Text(160, 0, 30, 5, QStringLiteral("[frxKitBomDetailsWUL.UNITQTY]"))
            .Name(QStringLiteral("mmSkuQty"))
            .Right();
        auto sf = skus.Footer(7);
        sf.Text(120, 1, 40, 5, QStringLiteral("Total")).Bold().Right();
        sf.Text(160, 1, 30, 5, QStringLiteral("[SUM(frxKitBomDetailsWUL.UNITQTY)]"))
            .Name(QStringLiteral("mmSkuTotal"))
            .Bold()
            .Right();

        auto s = page.ReportSummary(48);
        s.Text(0, 2, 35, 5, QStringLiteral("Final shipment:")).Bold();
        // Left empty on purpose: the print code looks this object up by name and sets its text
        // before the engine is created.
        s.Text(35, 2, 60, 5, QString()).Name(QStringLiteral("lblFinalShipment")).Bold();
        s.Text(0, 10, 80, 5, QStringLiteral("Recipient Sign Off")).Font(11, true);
        const char *const sign[] = {"Print Name", "Signature", "Date", "Time", "Qty Parcels Received"};
        for (int i = 0; i < 5; ++i)
            s.Text(0, 17 + 6 * i, 45, 5, QLatin1String(sign[i])).Frame(rfBottom);
    });
}

// The order of the key labels fixes the edit indexes: 0 is the order, 1 the shipment. The dataset
// names given here are the prefixes used in the layout expressions, such as
// "[frxStockShipped.HUNO]". Without a connection, both the document base and the report queries
// use the data module's.
TfrmRepOrderShipmentNote::TfrmRepOrderShipmentNote(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Shipment Order Note"),
                         {QStringLiteral("Order"), QStringLiteral("Shipment")}, owner),
      TDocumentForm(TDocument::ShipmentNote, connection ? connection : &dmMain->dbMain()),
      FHeader(QStringLiteral("frxShipmentHeader")), FShipped(QStringLiteral("frxStockShipped")),
      FKitDetails(QStringLiteral("frxKitDetailsWUL")), FKitBomDetails(QStringLiteral("frxKitBomDetailsWUL"))
{
    setObjectName(QStringLiteral("frmRepOrderShipmentNote"));
    KeyEdit(0)->setObjectName(QStringLiteral("edtOrderDesc"));
    KeyEdit(1)->setObjectName(QStringLiteral("edtShipmentDesc"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FdtShipmentHeader = new TPgQuery(db, this);
    FdtStockShipped = new TPgQuery(db, this);
    FdtKitDetailsWUL = new TPgQuery(db, this);
    FdtKitBomDetailsWUL = new TPgQuery(db, this);
    // Layouts have to be registered before the first run, as a print picks one of them by name.
    RegisterOrderShipmentNoteLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return RunCopies(preview); };
}

TfrmRepOrderShipmentNote::~TfrmRepOrderShipmentNote() = default;

// The four report queries were given their connection in the constructor, so each one is moved
// along here. A query left out would go on reading from the old connection while the layout is
// chosen on the new one.
void TfrmRepOrderShipmentNote::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    for (TPgQuery *q : {FdtShipmentHeader, FdtStockShipped, FdtKitDetailsWUL, FdtKitBomDetailsWUL})
        q->SetConnection(connection);
}

void TfrmRepOrderShipmentNote::showEvent(QShowEvent *event)
{
    TfrmDocumentDialog::showEvent(event);
    // The initial shipment is put in on the first showing only, so hiding and showing the form
    // again keeps what the user has typed. The buttons are refreshed after the text is set, so
    // that they reflect it.
    if (!FShownOnce) {
        FShownOnce = true;
        edtShipmentDesc()->setText(InitialShipmentDesc().toUpper());
        UpdateButtons();
    }
}

// Runs the whole print once for each copy, reading the setting anew on every run. If the setting
// cannot be read, the error is shown and nothing is printed. The shared read query is closed
// before the first copy starts.
bool TfrmRepOrderShipmentNote::RunCopies(bool preview)
{
    int copies = 1;
    try {
        copies = ShipmentNoteCopies(gCore->GetSystemKey(qryRead(), QStringLiteral("SHIPMENTNOTE_COPIES")));
        qryRead().Close();
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    bool ok = false;
    for (int i = 0; i < copies; ++i)
        ok = PrintOrderShipmentNote(edtShipmentDesc()->text(), preview);
    return ok;
}

// Runs one statement and loads its rows into a report dataset. The SQL must have both the
// SHIPMENTID and ORDERNO parameters, which statements built by Shipped get from their opening
// part. The query is closed straight after the fill, because the report reads the dataset and not
// the query.
void TfrmRepOrderShipmentNote::Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql,
                                    const QVariant &shipmentId, const QString &orderNo)
{
    query.Close();
    query.SetSQL(sql);
    query.ParamByName("SHIPMENTID").SetValue(shipmentId);
    query.ParamByName("ORDERNO").SetAsString(orderNo);
    query.Open();
    dataSet.Fill(query);
    query.Close();
}

// Takes the order number from the form's edit field; callers that have their own order number use
// the overload with three arguments.
bool TfrmRepOrderShipmentNote::PrintOrderShipmentNote(const QString &shipmentDesc, bool preview)
{
    return PrintOrderShipmentNote(shipmentDesc, edtOrderDesc()->text(), preview);
}

// Does the work inside RunEntry. The steps depend on each other: the layout's name decides which
// columns are queried, and the header gives the shipment id for the remaining queries. Both an
// unknown shipment and one without the order end in the same exception text.
bool TfrmRepOrderShipmentNote::PrintOrderShipmentNote(const QString &shipmentDesc, const QString &orderNo, bool preview)
{
    return RunEntry(
        [&] {
            const QString no = orderNo.trimmed();
            // The client of the shipment's first stock adjustment names the layout, so
            // the choice is the same on every print.
            const auto layout = ChooseLayout(
                ShipmentNoteLayoutSQL(),
                [&](TPgQuery &q) { q.ParamByName("SHIPMENTDESC").SetAsString(shipmentDesc); },
                QStringLiteral("Shipment does not exist."));
            const QString name = layout->Name();

            FdtShipmentHeader->Close();
            // The EXISTS test lets a shipment through only if it has adjustments for the order, so
            // a valid shipment with an order that is not on it gives no header. CONFIRMNO joins
            // the two keys: shipment "S100" and order "4711" give "S100-4711".
            FdtShipmentHeader->SetSQL(QStringLiteral(
                "WITH p AS (SELECT CAST(:SHIPMENTDESC AS varchar) AS SHIPMENTDESC, CAST(:ORDERNO AS varchar) AS "
                "ORDERNO) "
                "SELECT s.*, b.BINNO, s.SHIPMENTDESC || '-' || p.ORDERNO AS CONFIRMNO FROM p "
                "JOIN SHIPMENTS s ON s.SHIPMENTDESC = p.SHIPMENTDESC "
                "LEFT JOIN BINS b ON b.BINID = s.BINID "
                "WHERE EXISTS (SELECT 1 FROM STOCKADJUSTMENTS sa JOIN ORDERLINE ol ON ol.ORDERLINEID = sa.ORDERLINEID "
                "JOIN ORDERHEADER oh ON oh.ORDERID = ol.ORDERID WHERE sa.SHIPMENTID = s.SHIPMENTID AND oh.ORDERNO = "
                "p.ORDERNO) "
                "ORDER BY s.SHIPMENTID DESC LIMIT 1"));
            FdtShipmentHeader->ParamByName("SHIPMENTDESC").SetAsString(shipmentDesc);
            FdtShipmentHeader->ParamByName("ORDERNO").SetAsString(no);
            FdtShipmentHeader->Open();
            FHeader.Fill(*FdtShipmentHeader);
            FdtShipmentHeader->Close();
            if (FHeader.IsEmpty())
                throw Exception(QStringLiteral("Shipment does not exist."));
            // From here on the shipment is identified by its id and no longer by its description,
            // so the rows, kits and final shipment text all belong to the shipment shown in the
            // header.
            const QVariant shipmentId = FHeader.Value(0, QStringLiteral("SHIPMENTID"));
            // The plain layouts do not fill the kit datasets, yet all four datasets go to the
            // engine. Without clearing, kits from an earlier print on the same form would still be
            // in them.
            FKitDetails.Clear();
            FKitBomDetails.Clear();

            // The name is compared without regard to case. Every name other than the third
            // constant gets the plain columns, so a new layout that needs other fields must have
            // its own branch here.
            if (name.compare(QLatin1String(kShipmentWUL), Qt::CaseInsensitive) != 0) {
                // Gives a row per box, product and further grouped details, with the quantities
                // summed. Position 1 in GROUP BY and ORDER BY is the box number, taken from the
                // adjustment when the archive has none, so it must stay the first column.
                // TOTALWEIGHT is a subquery over distinct boxes: a 12 kg box on three product rows
                // counts as 12, where summing the rows would give 36.
                Open(*FdtStockShipped, FShipped,
                     Shipped("SELECT coalesce(ha.HUNO, sa.HUNO) AS HUNO, d.DIMENSIONCODE, ha.HUWEIGHT, oh.ORDERNO, "
                             "cu.CUSTOMERDESC, "
                             "pm.SKUNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, i.ITEMATT1, sa.NOTE1, sa.NOTE2, "
                             "sa.NOTE3, sa.PALLETNO, "
                             "ser.SERIALNUMBER, sum(sa.UNITQTY) AS UNITQTY, "
                             "(SELECT count(DISTINCT x.HUID) FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = "
                             "p.SHIPMENTID) AS HUCOUNT, "
                             "(SELECT sum(xa.HUWEIGHT) FROM HUARCHIVE xa WHERE xa.HUID IN (SELECT x.HUID FROM "
                             "STOCKADJUSTMENTS x JOIN ORDERLINE xl ON xl.ORDERLINEID = x.ORDERLINEID "
                             "JOIN ORDERHEADER xo ON xo.ORDERID = xl.ORDERID WHERE x.SHIPMENTID = p.SHIPMENTID "
                             "AND xo.ORDERNO = p.ORDERNO)) AS TOTALWEIGHT",
                             "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = ol.CUSTOMERID "
                             "LEFT JOIN ITEMSERIALS ser ON ser.HUID = sa.HUID AND ser.ITEMID = sa.ITEMID AND "
                             "ser.ORDERLINEID = sa.ORDERLINEID "
                             "GROUP BY p.SHIPMENTID, p.ORDERNO, sa.HUID, 1, d.DIMENSIONCODE, ha.HUWEIGHT, oh.ORDERNO, "
                             "cu.CUSTOMERDESC, pm.PRODUCTID, "
                             "pm.SKUNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, i.ITEMATT1, sa.NOTE1, sa.NOTE2, "
                             "sa.NOTE3, sa.PALLETNO, "
                             "ser.SERIALNUMBER ORDER BY oh.ORDERNO, 1, pm.SKUNO"),
                     shipmentId, no);
            } else {
                // No product column is selected or grouped, so a box with several products appears
                // once. Position 10 in GROUP BY and ORDER BY is the box number; adding a column
                // before it means changing both numbers. HUCOUNT is limited to the row's order,
                // and the recipient's fields are repeated on each row for the title to read.
                Open(*FdtStockShipped, FShipped,
                     Shipped("SELECT oh.ORDERNO, oh.DESTNO, oh.DESTADDRESS1, oh.DESTADDRESS2, oh.DESTNAME1, "
                             "oh.DESTPOSTALCODE, oh.DESTCITY, "
                             "oh.DESTREF, oh.DESTCONTACT, coalesce(ha.HUNO, sa.HUNO) AS HUNO, d.DIMENSIONCODE, "
                             "d.DIMLENGTH, d.DIMWIDTH, "
                             "d.DIMHEIGHT, d.DIMCUBE, ha.HUWEIGHT, ot.ORDERTYPENO, "
                             "(SELECT count(DISTINCT x.HUID) FROM STOCKADJUSTMENTS x JOIN ORDERLINE xl ON "
                             "xl.ORDERLINEID = x.ORDERLINEID "
                             "WHERE x.SHIPMENTID = p.SHIPMENTID AND xl.ORDERID = oh.ORDERID) AS HUCOUNT",
                             "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID "
                             "GROUP BY p.SHIPMENTID, oh.ORDERID, oh.ORDERNO, oh.DESTNO, oh.DESTADDRESS1, "
                             "oh.DESTADDRESS2, oh.DESTNAME1, "
                             "oh.DESTPOSTALCODE, oh.DESTCITY, oh.DESTREF, oh.DESTCONTACT, sa.HUID, 10, d.DIMENSIONID, "
                             "d.DIMENSIONCODE, "
                             "d.DIMLENGTH, d.DIMWIDTH, d.DIMHEIGHT, d.DIMCUBE, ha.HUWEIGHT, ot.ORDERTYPENO ORDER BY "
                             "oh.ORDERNO, 10"),
                     shipmentId, no);
                // The sign is dropped after summing, so opposite movements still offset each
                // other: -5 and +2 print as 3. The same statement fills either the kit or the SKU
                // section, depending on the order type below.
                const QString kitSql = Shipped("SELECT pm.SKUNO, pm.STYLEDESC, abs(sum(sa.UNITQTY)) AS UNITQTY",
                                               "GROUP BY pm.SKUNO, pm.STYLEDESC ORDER BY pm.SKUNO, pm.STYLEDESC");
                // The first row is enough to read the order type, since the rows are already
                // limited to one order number. With no rows the order is treated as not "MS".
                const bool ms = !FShipped.IsEmpty() &&
                                FShipped.Value(0, QStringLiteral("ORDERTYPENO")).toString() == QLatin1String("MS");
                if (ms) {
                    // For "MS" orders the shipped products are listed directly as SKUs, without a
                    // breakdown. The kit dataset gets one row with no SKU, no description and
                    // quantity 0 instead of staying empty, as the SKU heading stands in the footer
                    // of the kits' band.
                    FKitDetails.Fill({QStringLiteral("SKUNO"), QStringLiteral("STYLEDESC"), QStringLiteral("UNITQTY")},
                                     {{QVariant(), QVariant(), 0}});
                    Open(*FdtKitBomDetailsWUL, FKitBomDetails, kitSql, shipmentId, no);
                    layout->SetVisible(QStringLiteral("lblBOM"), true);
                } else {
                    Open(*FdtKitDetailsWUL, FKitDetails, kitSql, shipmentId, no);
                    // Breaks the shipped kits down into their components: 2 of a component per kit
                    // and a movement of -3 kits give 6. A component used in several kits is added
                    // up to one line. Products without a bill of materials drop out through the
                    // inner join, so the result can be empty, and the heading is then hidden.
                    Open(*FdtKitBomDetailsWUL, FKitBomDetails,
                         Shipped("SELECT c.SKUNO, c.STYLEDESC, abs(sum(pb.UNITQTY * sa.UNITQTY)) AS UNITQTY",
                                 "JOIN PRODUCTBOMS pb ON pb.PARENTPID = i.PRODUCTID "
                                 "JOIN PRODUCTMASTER c ON c.PRODUCTID = pb.CHILDPID "
                                 "GROUP BY c.SKUNO, c.STYLEDESC ORDER BY c.SKUNO, c.STYLEDESC"),
                         shipmentId, no);
                    layout->SetVisible(QStringLiteral("lblBOM"), !FKitBomDetails.IsEmpty());
                }

                // Only this layout has the final shipment line, so the text is worked out in this
                // branch alone.
                layout->SetText(QStringLiteral("lblFinalShipment"), WULFinalShipmentText(qryRead(), shipmentId));
            }

            // The engine is created once the layout's texts and visibility are settled. It is
            // given pointers to the datasets, which are members of the form and so outlive this
            // local engine. Empty datasets are added as well, since all four are passed whichever
            // layout was chosen.
            TReportEngine engine(*layout);
            for (const TReportDataSet *ds : {&FHeader, &FShipped, &FKitDetails, &FKitBomDetails})
                engine.AddDataSet(ds);
            Output(engine, preview, QStringLiteral("Default"), shipmentDesc.trimmed());
        },
        true);
}
