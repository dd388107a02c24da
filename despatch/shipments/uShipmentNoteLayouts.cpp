// The shipment-note layouts of the clients.
#include "despatch/shipments/ufrmRepShipmentNote.h"

#include "platform/report/reportengine.h"
#include "platform/report/reportlayout.h"

#include <initializer_list>

namespace {

// Gives the placeholder of a header field: "BINNO" becomes "[frxShipmentHeader.BINNO]". Being
// plain text, it can be joined with other words in one element, as the delivery sentence of the
// Druvo note does.
QString ShipmentField(const char *field)
{
    return QStringLiteral("[frxShipmentHeader.%1]").arg(QLatin1String(field));
}
// The same for the dataset that the main list of each note runs on. A field from another dataset
// has to be written out in full, as the kit lists do.
QString StockField(const char *field)
{
    return QStringLiteral("[frxStockShipped.%1]").arg(QLatin1String(field));
}

// One column of a list: its caption over the value of a template, placed at left.
struct TNoteColumn {
    // Measured from the left edge of the band. The column lists here run without gaps, so each
    // left is the left and width of the column before: 25 + 15 puts the third column of the KT
    // note at 40. Widening one column means moving those after it.
    double left, width;
    const char *caption;
    QString value;
    const char *name;
};

// The column titles in the data band's header and the values in its rows; wide lists
// take a smaller font.
void AddNoteColumns(TDataBandBuilder &data, std::initializer_list<TNoteColumn> columns, double titleHeight = 6,
                    double pointSize = 10)
{
    // The titles go into a header belonging to this data band, so a page with several lists gets
    // titles for each of them.
    auto header = data.Header(titleHeight);
    // The caption is one unit lower than its band, which keeps the line under it inside: a title
    // height of 6 gives a caption of 5, and 10 gives 9.
    for (const TNoteColumn &c : columns) {
        header.Text(c.left, 0, c.width, titleHeight - 1, QLatin1String(c.caption))
            .Font(pointSize, true)
            .Frame(rfBottom);
        // Values are 5 high whatever the title height, so the data band must be at least 5 high.
        // The element name is how a layout finds the value again, for instance to give it a date
        // format.
        data.Band().Text(c.left, 0, c.width, 5, c.value).Name(QLatin1String(c.name)).Font(pointSize);
    }
}

// A caption and, beside it, a value element.
void AddNoteField(TBandBuilder &band, double left, double top, double captionWidth, double valueWidth,
                  const char *caption, const QString &value, const char *name)
{
    // The value starts where the caption ends: left 110 with a caption of 25 puts it at 135, and a
    // width of 55 takes it to 190. Only the value gets a name, so the caption cannot be found by
    // one.
    band.Text(left, top, captionWidth, 5, QLatin1String(caption));
    band.Text(left + captionWidth, top, valueWidth, 5, value).Name(QLatin1String(name)).Bold();
}

// Sign-off lines, one under the other.
void AddNoteSignOff(TBandBuilder &band, double left, double top, double width,
                    std::initializer_list<const char *> captions)
{
    // Each line is 5 high with a gap of 2, so a top of 26 gives lines at 26, 33 and 40. The band
    // must have room for the last one; nothing here checks it.
    double y = top;
    for (const char *caption : captions) {
        band.Text(left, y, width, 5, QLatin1String(caption)).Frame(rfBottom);
        y += 7;
    }
}

// The plain note and those built on it: the DU figure as the number of rows (" DU(s)")
// rather than the shipment's DU count, and the KT columns of what was shipped.
void AddPlainNote(TReportLayoutRegistry &registry, const char *name, bool duRows, bool productColumns)
{
    // The two flags are captured by value, so the builder stays valid after this function returns,
    // however long the registry keeps it.
    registry.Register(QLatin1String(name), [=](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto h = page.PageHeader(36).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 40, 16, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(45, 2, 100, 9, QStringLiteral("SHIPMENT NOTE")).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
        h.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        h.Text(140, 5, 50, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        AddNoteField(h, 0, 20, 25, 80, "Shipment", ShipmentField("SHIPMENTDESC"), "mmShipmentDesc");
        AddNoteField(h, 0, 26, 25, 80, "Ship date", ShipmentField("SHIPPEDDATE"), "mmShipDate");
        // AddNoteField returns nothing, so the date format is set by finding the element again.
        // The result is used without a check, so the name here must be exactly the one given
        // above.
        h.Get().Find(QStringLiteral("mmShipDate"))->displayFormat = QStringLiteral("dd/mm/yyyy");
        AddNoteField(h, 110, 20, 25, 55, "Depart bin:", ShipmentField("BINNO"), "mmBinNo");
        AddNoteField(h, 110, 26, 25, 55, "Reference:", ShipmentField("SHIPMENTREF"), "mmReference");
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        // The footer's COUNT refers to the band by this name; renaming one without the other would
        // break the row count.
        d.Band().Name(QStringLiteral("MasterData1"));
        // Nine columns have to share the 190 width that five fill otherwise, hence 8 points
        // instead of the default 10. Both sets end at 190: 174 + 16 here and 155 + 35 in the
        // other.
        if (productColumns)
            AddNoteColumns(d,
                           {{0, 25, "DU number", StockField("HUNO"), "mmHUNo"},
                            {25, 15, " Dimension", StockField("DIMENSIONCODE"), "mmDimension"},
                            {40, 22, " Order number", StockField("ORDERNO"), "mmOrderNo"},
                            {62, 30, " Customer", StockField("CUSTOMERDESC"), "mmCustomer"},
                            {92, 25, " SKU", StockField("SKUNO"), "mmSku"},
                            {117, 30, " Style", StockField("STYLEDESC"), "mmStyle"},
                            {147, 15, " Colour", StockField("COLOURDESC"), "mmColour"},
                            {162, 12, "Qty", StockField("UNITQTY"), "mmQty"},
                            {174, 16, " Weight", StockField("HUWEIGHT") + QStringLiteral(" kg"), "mmWeight"}},
                           6, 8);
        else
            AddNoteColumns(d, {{0, 45, "DU number", StockField("HUNO"), "mmHUNo"},
                               {45, 35, " Dimension", StockField("DIMENSIONCODE"), "mmDimension"},
                               {80, 50, " Order number", StockField("ORDERNO"), "mmOrderNo"},
                               {130, 25, "Qty", StockField("UNITQTY"), "mmQty"},
                               {155, 35, " Weight", StockField("HUWEIGHT") + QStringLiteral(" kg"), "mmWeight"}});
        auto f = d.Footer(26);
        f.Line(0, 0, 190, 0);
        // COUNT follows the rows printed: 12 rows read "12 DU(s)", however many DUs they belong
        // to. HUCOUNT is instead read from the dataset and printed without a unit.
        f.Text(0, 1, 45, 5, duRows ? QStringLiteral("[COUNT(MasterData1)] DU(s)") : StockField("HUCOUNT"))
            .Name(QStringLiteral("mmHUCount"))
            .Bold();
        f.Text(95, 1, 33, 5, QStringLiteral("Total:")).Bold().Right();
        // The left edge repeats that of the Qty column, 162 or 130, as the weight total repeats
        // that of the Weight column. If a column moves, its total has to move with it.
        f.Text(productColumns ? 162 : 130, 1, 12, 5, QStringLiteral("[SUM(frxStockShipped.UNITQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold();
        // A DU of several product rows has its weight on each: the total counts it once.
        f.Text(productColumns ? 174 : 155, 1, 30, 5, StockField("TOTALWEIGHT") + QStringLiteral(" kg"))
            .Name(QStringLiteral("mmTotalWeight"))
            .Bold();
        f.Text(0, 19, 70, 5, QStringLiteral("Authorised Signature")).Frame(rfTop);
    });
}

// The per-order notes of PRX and RVN; only PRX has the references and the summary.
void AddOrderNote(TReportLayoutRegistry &registry, const char *name, bool prx)
{
    // One builder serves both notes, and the flag decides the header height, the last column title
    // and whether the references and the summary exist.
    registry.Register(QLatin1String(name), [=](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        // The three references start at 36, 41 and 46 and end at 51, which needs the height of 52.
        // Without them the last element is the barcode, which ends at 33, so 36 is enough.
        auto h = page.PageHeader(prx ? 52 : 36).Name(QStringLiteral("PageHeader1"));
        h.Image(140, 0, 50, 18, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(0, 0, 80, 9, QStringLiteral("Shipment Note")).Name(QStringLiteral("mmTitle")).Font(16, true);
        h.Text(0, 10, 80, 5, ShipmentField("SHIPPEDDATE"))
            .Name(QStringLiteral("mmShipDate"))
            .Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(0, 16, 80, 6, ShipmentField("SHIPMENTDESC")).Name(QStringLiteral("mmShipmentDesc")).Font(12, true);
        // Carries the same description that is printed above it, so scanning the note gives the
        // shipment by its name.
        h.Barcode(0, 23, 80, 10, TBarcodeType::Code39, ShipmentField("SHIPMENTDESC"))
            .Name(QStringLiteral("bcShipmentDesc"));
        if (prx) {
            AddNoteField(h, 0, 36, 25, 80, "Reference 1:", ShipmentField("SHIPMENTREF"), "mmReference1");
            AddNoteField(h, 0, 41, 25, 80, "Reference 2:", ShipmentField("SHIPMENTREF2"), "mmReference2");
            AddNoteField(h, 0, 46, 25, 80, "Reference 3:", ShipmentField("SHIPMENTREF3"), "mmReference3");
        }
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        d.Band().Name(QStringLiteral("MasterData1"));
        // The title of the last column differs between the two notes, but its value is DESTNAME in
        // both.
        AddNoteColumns(d, {{0, 50, "Order Number", StockField("ORDERNO"), "mmOrderNo"},
                           {50, 20, "DUs", StockField("HUCOUNT"), "mmHUCount"},
                           {70, 120, prx ? "Store Name" : "Destination Name", StockField("DESTNAME"), "mmDestName"}});
        auto f = d.Footer(12);
        f.Line(0, 0, 190, 0);
        // The order total is the number of rows, so it is right as long as the dataset gives one
        // row for each order. Rows with 2, 3 and 1 DUs print 3 orders and, through the SUM below,
        // 6 DUs.
        AddNoteField(f, 0, 1, 30, 30, "Total Orders:", QStringLiteral("[COUNT(MasterData1)]"), "mmTotalOrders");
        AddNoteField(f, 0, 6, 30, 30, "Total DUs:", QStringLiteral("[SUM(frxStockShipped.HUCOUNT)]"), "mmTotalDUs");
        if (prx) {
            // Printed at the foot of the last page.
            auto s = page.ReportSummary(24).Name(QStringLiteral("ReportSummary1")).AlignToBottom();
            // The lines fall at 2 and 9 and end at 14, which leaves the date at 16 clear of them
            // in the summary of 24.
            AddNoteSignOff(s, 0, 2, 90, {"Name:", "Signature:"});
            AddNoteField(s, 0, 16, 15, 75, "Date:", QStringLiteral("[DATE] [TIME]"), "mmSignDate");
        }
        page.PageFooter(7)
            .Text(0, 1, 190, 5, QStringLiteral("Printed from Zarn5 on [DATE] at [TIME]"))
            .Name(QStringLiteral("mmPrintedFrom"));
    });
}

void AddSkelnNote(TReportLayoutRegistry &registry)
{
    // A manifest for handing over to a courier: a row for each waybill with its pieces, then
    // sign-off lines for three parties.
    registry.Register(QStringLiteral("frxShipmentNoteSkeln"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto h = page.PageHeader(40).Name(QStringLiteral("PageHeader1"));
        h.Text(0, 0, 190, 9, QStringLiteral("HANDOVER MANIFEST"))
            .Name(QStringLiteral("mmTitle"))
            .Font(16, true)
            .Center();
        // The courier is read from the stock rows, unlike the date and the description beside it,
        // which come from the shipment header.
        AddNoteField(h, 0, 12, 20, 80, "Courier:", StockField("COURIERDESC"), "mmCourier");
        AddNoteField(h, 0, 18, 20, 80, "Date:", ShipmentField("SHIPPEDDATE"), "mmShipDate");
        h.Get().Find(QStringLiteral("mmShipDate"))->displayFormat = QStringLiteral("dd/mm/yyyy");
        h.Text(110, 12, 80, 6, ShipmentField("SHIPMENTDESC")).Name(QStringLiteral("mmShipmentDesc")).Font(12, true);
        h.Barcode(110, 19, 80, 10, TBarcodeType::Code39, ShipmentField("SHIPMENTDESC"))
            .Name(QStringLiteral("bcShipmentDesc"));
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        d.Band().Name(QStringLiteral("MasterData1"));
        // The waybill number is the order number, and the pieces are the HUCOUNT of the row.
        AddNoteColumns(d, {{0, 70, " Waybill No", StockField("ORDERNO"), "mmOrderNo"},
                           {70, 50, "No of Pieces / Ctns", StockField("HUCOUNT"), "mmHUCount"},
                           {120, 70, " Service Level ", StockField("SERVICELEVELDESC"), "mmServiceLevel"}});
        auto f = d.Footer(70);
        f.Line(0, 0, 190, 0);
        // Both totals are fields the dataset delivers, not sums over the printed rows as in the
        // per-order notes. The dataset for this layout therefore has to supply TOTALORDERS and
        // TOTALHUS.
        AddNoteField(f, 0, 2, 50, 30, "TOTAL WAYBILLS:", StockField("TOTALORDERS"), "mmTotalWaybills");
        AddNoteField(f, 0, 8, 50, 30, "TOTAL PIECES / CNTS:", StockField("TOTALHUS"), "mmTotalPieces");
        f.Text(0, 18, 190, 6, QStringLiteral("FOR VOQ USE ONLY")).Font(11, true);
        // The two blocks share the top of 26 and list the parties in the same order, so each name
        // stands beside its signature at 26, 33 and 40. A party added to one block has to be added
        // to the other.
        AddNoteSignOff(f, 0, 26, 90, {"VOQ NAME:", "SECURITY NAME:", "COURIER NAME:"});
        AddNoteSignOff(f, 100, 26, 90, {"VOQ SIGN:", "SECURITY SIGN:", "COURIER SIGN:"});
    });
}

void AddDruvoNote(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxShipmentNoteDruvo"), [](TReportLayout &layout) {
        // Laid out across the page: the width of 277 used below is the 297 of a landscape A4 sheet
        // less 10 at either side.
        auto page = AddA4Page(layout, true).Margins(10, 6, 10, 6);
        auto h = page.PageHeader(58).Name(QStringLiteral("PageHeader1"));
        h.Text(0, 0, 277, 9, QStringLiteral("Delivery Schedule"))
            .Name(QStringLiteral("mmTitle"))
            .Font(16, true)
            .Center();
        // Captions with a line beneath, to be filled in by hand. The loop bound is written out as
        // 5, so it has to follow when a caption is added; the last line falls at 11 + 24 = 35 and
        // ends at 40, above the sentence at 44.
        const char *trip[] = {"Time Out:", "Km's Out:", "Time In:", "Km's In:", "Total Km's Travelled:"};
        for (int i = 0; i < 5; ++i)
            h.Text(0, 11 + 6 * i, 70, 5, QLatin1String(trip[i])).Frame(rfBottom);
        h.Text(90, 11, 80, 5, ShipmentField("BINNO")).Name(QStringLiteral("mmBinNo")).Bold();
        h.Text(90, 17, 80, 5, QStringLiteral("Date:   [DATE]")).Name(QStringLiteral("mmDate"));
        const char *crew[] = {"Area:", "Driver:", "Vehicle Reg No:"};
        // Starts at 23 because the bin and the date take 11 and 17, which keeps this block in step
        // with the trip lines to its left.
        for (int i = 0; i < 3; ++i)
            h.Text(90, 23 + 6 * i, 80, 5, QLatin1String(crew[i])).Frame(rfBottom);
        AddNoteField(h, 190, 11, 25, 62, "Reference 1:", ShipmentField("SHIPMENTREF"), "mmReference1");
        AddNoteField(h, 190, 17, 25, 62, "Reference 2:", ShipmentField("SHIPMENTREF2"), "mmReference2");
        h.Text(190, 24, 87, 14,
               QStringLiteral("Shortages must be recorded on this schedule at delivery. Goods are to be examined "
                              "within 15 minutes of delivery; later claims are not accepted."))
            .Name(QStringLiteral("mmClientNote"))
            .Font(8);
        // The format is meant for the date inside the sentence; the words around it are fixed
        // text.
        h.Text(0, 44, 277, 5, QStringLiteral("All parcels delivered for the ") + ShipmentField("SHIPPEDDATE"))
            .Name(QStringLiteral("mmDelivered"))
            .Format(QStringLiteral("dd/mm/yyyy"));
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 6);
        d.Band().Name(QStringLiteral("MasterData1"));
        // Given as the value of the columns that have a title but no data, which leaves their
        // cells blank for writing in.
        const QString none;
        // Sixteen columns fill the 277 exactly, the last being 260 + 17, so a wider column has to
        // take its room from another. The title height of 10 instead of 6 gives the captions of
        // these narrow columns more room.
        AddNoteColumns(d,
                       {{0, 9, " No. ", StockField("LINENO"), "mmLineNo"},
                        {9, 20, " Invoice No", StockField("ORDERNO"), "mmOrderNo"},
                        {29, 20, " Date of Invoice", StockField("DESPATCHDATE"), "mmDespatchDate"},
                        {49, 12, " No Pkgs", StockField("HUCOUNT"), "mmHUCount"},
                        {61, 30, " Customer", StockField("DESTNAME1"), "mmCustomer"},
                        {91, 37, " Address",
                         StockField("DESTADDRESS1") + QStringLiteral(" ") + StockField("DESTADDRESS2"), "mmAddress"},
                        {128, 10, " KG", StockField("WEIGHT"), "mmWeight"},
                        {138, 12, " P/G/S", none, "mmPGS"},
                        {150, 14, " Sector", none, "mmSector"},
                        {164, 20, " Name", none, "mmName"},
                        {184, 18, " Sign", none, "mmSign"},
                        {202, 14, " Time In", none, "mmTimeIn"},
                        {216, 14, " Time Out", none, "mmTimeOut"},
                        {230, 15, " Checked", none, "mmChecked"},
                        {245, 15, " Not Checked", none, "mmNotChecked"},
                        {260, 17, " Comments", none, "mmComments"}},
                       10, 8);
        // The value elements sit on the data band and the titles on its header, so the search has
        // to go through the band. The name is the one given in the column list.
        d.Band().Get().Find(QStringLiteral("mmDespatchDate"))->displayFormat = QStringLiteral("dd/mm/yyyy");
        auto f = d.Footer(26);
        f.Line(0, 0, 277, 0);
        f.Text(0, 2, 40, 5, QStringLiteral("All POD's received:")).Bold();
        f.Text(40, 2, 15, 5, QStringLiteral("Yes")).Frame(rfAll).Center();
        f.Text(58, 2, 15, 5, QStringLiteral("No")).Frame(rfAll).Center();
        AddNoteSignOff(f, 0, 9, 130, {"Comments:", "Signed by:"});
        // A top of 16 sets the date on the same level as "Signed by:", the second line of the
        // block at its left, which falls at 9 + 7.
        AddNoteSignOff(f, 140, 16, 80, {"Date:"});
    });
}

void AddWULNote(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxShipmentNoteWUL"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        // The shipment details sit in the report title rather than a page header, so they are
        // printed once at the start and following pages begin with the lists.
        auto t = page.ReportTitle(92).Name(QStringLiteral("ReportTitle1"));
        t.Image(0, 0, 60, 24, ReportLogo()).Name(QStringLiteral("picLogo"));
        t.Text(70, 0, 120, 8, QStringLiteral("SHIPMENT NOTE")).Name(QStringLiteral("mmTitle")).Font(14, true);
        t.Text(70, 9, 120, 6, ShipmentField("SHIPMENTDESC")).Name(QStringLiteral("mmShipmentDesc")).Font(12, true);
        t.Barcode(70, 16, 80, 14, TBarcodeType::Code39, ShipmentField("SHIPMENTDESC"))
            .Name(QStringLiteral("bcShipmentDesc"))
            .ShowText();
        t.Text(140, 32, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        // Each entry is a caption with its value and element name, and the order here is the order
        // printed. Eleven rows of 5 from 32 end at 87; the band of 92 has room for one more before
        // its height must grow.
        const std::pair<const char *, std::pair<QString, const char *>> rows[] = {
            {"Depart Bin:", {ShipmentField("BINNO"), "mmBinNo"}},
            {"Shipment Date", {ShipmentField("SHIPPEDDATE"), "mmShipDate"}},
            {"Goods Issue Number:", {ShipmentField("SHIPMENTREF"), "mmShipmentRef"}},
            {"Inbound Delivery Number:", {ShipmentField("SHIPMENTREF2"), "mmShipmentRef2"}},
            {"Invoice Number:", {ShipmentField("SHIPMENTREF3"), "mmShipmentRef3"}},
            {"Customer Number:", {StockField("DESTNO"), "mmDestNo"}},
            {"Customer Name:", {StockField("DESTNAME1"), "mmDestName1"}},
            {"Address:",
             {StockField("DESTADDRESS1") + QStringLiteral(" ") + StockField("DESTADDRESS2"), "mmDestAddress"}},
            {"City:", {StockField("DESTCITY") + QStringLiteral(" ") + StockField("DESTPOSTALCODE"), "mmDestCity"}},
            {"Contact Person:", {StockField("DESTCONTACT"), "mmDestContact"}},
            {"Campaign Name:", {StockField("DESTREF"), "mmDestRef"}}};
        double y = 32;
        // The rows are placed by counting y on, so an entry can be added or moved in the table
        // without touching any position.
        for (const auto &[caption, value] : rows) {
            AddNoteField(t, 0, y, 45, 90, caption, value.first, value.second);
            y += 5;
        }
        // The date row is built like the others and gets its format afterwards, found by the name
        // it has in the table.
        t.Get().Find(QStringLiteral("mmShipDate"))->displayFormat = QStringLiteral("dd/mm/yyyy");

        // Three lists follow one another on this page, each a data band on its own dataset: the
        // boxes, the kits and the SKUs. They print in the order they are added.
        auto boxes = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        boxes.Band().Name(QStringLiteral("MasterData1"));
        AddNoteColumns(boxes, {{0, 30, " Order Number", StockField("ORDERNO"), "mmOrderNo"},
                               {30, 20, " SLOC", StockField("DESTNO"), "mmSloc"},
                               {50, 35, " Box Number", StockField("HUNO"), "mmHUNo"},
                               {85, 20, " Box Type", StockField("DIMENSIONCODE"), "mmBoxType"},
                               {105, 15, " (l)", StockField("DIMLENGTH"), "mmLength"},
                               {120, 15, "(w)", StockField("DIMWIDTH"), "mmWidth"},
                               {135, 15, "(h)", StockField("DIMHEIGHT"), "mmHeight"},
                               {150, 15, "(m3)", StockField("DIMCUBE"), "mmCube"},
                               {165, 25, " Weight", StockField("HUWEIGHT") + QStringLiteral(" kg"), "mmWeight"}});
        auto bf = boxes.Footer(14);
        AddNoteField(bf, 0, 1, 15, 30, "Boxes: ", StockField("HUCOUNT"), "mmBoxes");
        // The heading of the kit list stands in the footer of the box list, directly above the kit
        // titles. Removing this footer would take the next list's heading with it.
        bf.Text(0, 8, 60, 5, QStringLiteral("Kit Data")).Name(QStringLiteral("lblKit")).Font(11, true);

        auto kits = page.MasterData(QStringLiteral("frxKitDetailsWUL"), 5);
        // The fields are written out because StockField would point them at the stock dataset, not
        // at the kits this band runs on.
        AddNoteColumns(kits,
                       {{0, 30, "Qty", QStringLiteral("[frxKitDetailsWUL.UNITQTY]"), "mmKitQty"},
                        {30, 40, "Kit Nr", QStringLiteral("[frxKitDetailsWUL.SKUNO]"), "mmKitSku"},
                        {70, 120, " Kit Description", QStringLiteral("[frxKitDetailsWUL.STYLEDESC]"), "mmKitDesc"}});
        auto kf = kits.Footer(14);
        AddNoteField(kf, 0, 1, 15, 30, "Total", QStringLiteral("[SUM(frxKitDetailsWUL.UNITQTY)]"), "mmKitTotal");
        // Again the heading of the list that follows, here the SKUs, placed below this list's own
        // total.
        kf.Text(0, 8, 60, 5, QStringLiteral("SKU Level Data")).Name(QStringLiteral("lblBOM")).Font(11, true);

        auto skus = page.MasterData(QStringLiteral("frxKitBomDetailsWUL"), 5);
        AddNoteColumns(skus, {{0, 40, "SKU Nr", QStringLiteral("[frxKitBomDetailsWUL.SKUNO]"), "mmSku"},
                              {40, 30, "Qty", QStringLiteral("[frxKitBomDetailsWUL.UNITQTY]"), "mmSkuQty"}});
        // The last list has no successor to announce, so its footer needs only the 7 for the
        // total.
        auto sf = skus.Footer(7);
        AddNoteField(sf, 0, 1, 15, 30, "Total", QStringLiteral("[SUM(frxKitBomDetailsWUL.UNITQTY)]"), "mmSkuTotal");

        auto s = page.ReportSummary(52).Name(QStringLiteral("ReportSummary1"));
        // The value is created empty; its name is the handle through which a text can be put in.
        AddNoteField(s, 0, 2, 35, 60, "Final shipment:", QString(), "lblFinalShipment");
        s.Text(0, 10, 80, 5, QStringLiteral("Recipient Sign Off")).Font(11, true);
        // Five lines from 17 fall at 17, 24, 31, 38 and 45 and end at 50, just inside the summary
        // of 52.
        AddNoteSignOff(s, 0, 17, 90, {"Print Name", "Signature", "Date", "Time", "Qty Parcels Received"});
    });
}

void AddVorlaNote(TReportLayoutRegistry &registry)
{
    // Builds two pages in one layout: the first lists the shipped rows with pallet and DU, the
    // second totals by SKU from a dataset of its own and takes the recipient's signature.
    registry.Register(QStringLiteral("frxShipmentNoteVorla"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout).Name(QStringLiteral("Page1"));
        auto h = page.PageHeader(44).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 40, 16, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(45, 2, 100, 9, QStringLiteral("SHIPMENT NOTE")).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
        h.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        AddNoteField(h, 0, 18, 25, 70, "Shipment", ShipmentField("SHIPMENTDESC"), "mmShipmentDesc");
        AddNoteField(h, 0, 24, 25, 70, "Ship Date:", ShipmentField("SHIPPEDDATE"), "mmShipDate");
        h.Get().Find(QStringLiteral("mmShipDate"))->displayFormat = QStringLiteral("dd/mm/yyyy");
        // Shows the bin's description, where the other notes with a depart bin print its number.
        AddNoteField(h, 0, 30, 25, 70, "Depart bin:", ShipmentField("BINDESC"), "mmBinDesc");
        AddNoteField(h, 100, 18, 25, 65, "Reference 1:", ShipmentField("SHIPMENTREF"), "mmReference1");
        AddNoteField(h, 100, 24, 25, 65, "Reference 2:", ShipmentField("SHIPMENTREF2"), "mmReference2");
        AddNoteField(h, 100, 30, 25, 65, "Reference 3:", ShipmentField("SHIPMENTREF3"), "mmReference3");
        auto d = page.MasterData(QStringLiteral("frxStockShipped"), 5);
        d.Band().Name(QStringLiteral("MasterData1"));
        AddNoteColumns(d, {{0, 40, "Pallet Number", StockField("PALLETNO"), "mmPalletNo"},
                           {40, 45, "DU Number", StockField("HUNO"), "mmHUNo"},
                           {85, 50, "SKU", StockField("SKUNO"), "mmSku"},
                           {135, 20, "Qty", StockField("UNITQTY"), "mmQty"},
                           {155, 35, "Weight ", StockField("HUWEIGHT") + QStringLiteral(" kg"), "mmWeight"}});
        auto f = d.Footer(20);
        f.Line(0, 0, 190, 0);
        f.Text(0, 1, 60, 5, QStringLiteral("Shipped items detail")).Bold();
        f.Text(100, 1, 33, 5, QStringLiteral("Total:")).Bold().Right();
        // The quantity is summed over the printed rows, but the weight beside it is the dataset's
        // TOTALWEIGHT. Adding up HUWEIGHT would count a DU of 8 kg standing on two rows as 16.
        f.Text(135, 1, 20, 5, QStringLiteral("[SUM(frxStockShipped.UNITQTY)]")).Name(QStringLiteral("mmTotal")).Bold();
        f.Text(155, 1, 35, 5, StockField("TOTALWEIGHT") + QStringLiteral(" kg"))
            .Name(QStringLiteral("mmTotalWeight"))
            .Bold();
        // The DU figure is the number of rows in the band named MasterData1 above, while the
        // pallet figure below it is read from the dataset, since one pallet can stand on many
        // rows.
        f.Text(135, 7, 55, 5, QStringLiteral("[COUNT(MasterData1)] DU(s)")).Name(QStringLiteral("mmDUCount")).Bold();
        f.Text(135, 13, 55, 5, StockField("PALLETCOUNT") + QStringLiteral(" Pallet(s)"))
            .Name(QStringLiteral("mmPalletCount"))
            .Bold();

        // The second page: what was shipped of each SKU, and the recipient's sign-off.
        auto summary = AddA4Page(layout).Name(QStringLiteral("Page2"));
        auto sh = summary.PageHeader(14).Name(QStringLiteral("PageHeader2"));
        sh.Text(0, 2, 190, 8, QStringLiteral("SHIPMENT NOTE ") + ShipmentField("SHIPMENTDESC")).Font(12, true);
        // Runs on the summary dataset, whose quantity field is called QTY and not UNITQTY as in
        // the stock rows.
        auto skus = summary.MasterData(QStringLiteral("frxDetailSummary"), 5);
        AddNoteColumns(skus, {{0, 60, "SKU", QStringLiteral("[frxDetailSummary.SKUNO]"), "mmSummarySku"},
                              {60, 30, "Qty", QStringLiteral("[frxDetailSummary.QTY]"), "mmSummaryQty"}});
        auto sign = summary.ReportSummary(30).Name(QStringLiteral("ReportSummary1"));
        AddNoteSignOff(sign, 0, 4, 90, {"Recipient Name:", "Date:"});
        // The frame is on top, so the recipient signs above the caption; the lines at the left
        // have theirs beneath. The top of 11 matches the "Date:" line, at 4 + 7.
        sign.Text(100, 11, 90, 5, QStringLiteral("Signature of Recipient")).Frame(rfTop);
    });
}

} // namespace

// The names are the keys under which the registry holds the layouts, so a renamed one is no longer
// found by code asking for the old name. Notes that differ little share a builder and are told
// apart by its flags.
void RegisterShipmentNoteLayouts(TReportLayoutRegistry &registry)
{
    // With both flags false this is the five-column note with the dataset's DU count. The Dorvex
    // and Olvana names below register the same content, so a change to the plain note reaches them
    // too.
    AddPlainNote(registry, "frxShipmentNote", false, false);
    // The trailing underscores are part of the name and keep this variant of the plain note apart
    // from the two-page layout that AddVorlaNote registers.
    AddPlainNote(registry, "frxShipmentNoteVorla__", true, false);
    // The one registration with the product columns; it counts rows for its DU figure as well.
    AddPlainNote(registry, "frxShipmentNoteKT", true, true);
    AddPlainNote(registry, "frxShipmentNoteDorvex", false, false);
    AddPlainNote(registry, "frxShipmentNoteOlvana", false, false);
    AddOrderNote(registry, "frxShipmentNotePRX", true);
    AddOrderNote(registry, "frxShipmentNoteRVN", false);
    AddSkelnNote(registry);
    AddDruvoNote(registry);
    AddWULNote(registry);
    AddVorlaNote(registry);
}
