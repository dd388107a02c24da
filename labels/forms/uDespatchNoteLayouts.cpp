/*
 * Builds the page layouts of the despatch notes and registers each one under its report name. A
 * builder function adds a page and its bands, then fills them with texts, boxes, barcodes and
 * bracketed field references that name a dataset and a column. Related notes share one builder,
 * steered by an options struct, an enum or a client key, and the small helpers draw the blocks
 * that recur. RegisterDespatchNoteClientLayouts wraps each builder so that, once it has run, bands
 * that hold a growing element are set to grow as well. Positions are fixed numbers within a band,
 * so a moved element must still fit its band's height and the page width.
 */
#include "labels/forms/uDespatchNoteClientData.h"
#include "labels/forms/ufrmRepDespatchNote.h"

#include "platform/report/reportengine.h"

#include <functional>

// The client layouts of the despatch note. Shared blocks are helpers, so each layout
// states only what it does differently.

namespace {

// Reads the bytes as Latin-1, one character each. A label with characters beyond that set would
// come out garbled if the source is saved as UTF-8, so such a text needs QStringLiteral instead.
QString S(const char *s)
{
    return QString::fromLatin1(s);
}
// Builds a reference to an order header column: H("ORDERNO") gives [frxOrderHeader.ORDERNO]. It is
// plain text, so several references can be joined with line breaks or spaces in one element. A
// misspelt column name is not noticed here.
QString H(const char *field)
{
    return QStringLiteral("[frxOrderHeader.%1]").arg(QLatin1String(field));
}
// The same for the despatched stock dataset, which feeds the main data band of the layouts. Some
// layouts also use it in headers and footers, for values such as ORDERNR or HUCOUNT.
QString D(const char *field)
{
    return QStringLiteral("[frxStockDespatched.%1]").arg(QLatin1String(field));
}

// The widths the layouts are laid out to. Column sets end on them: the landscape Qty column is 258
// + 19 = 277, the portrait style description of BookingNote 80 + 110 = 190.
const double kLandscape = 277, kPortrait = 190;

// One table column, giving both its heading and its data element, so that the two share left edge,
// width and alignment. It is filled by position in the column lists, so a new member belongs at
// the end.
struct TCol {
    const char *title;
    double left, width;
    // Together with the name this decides what Columns adds: a field or a name gives a data
    // element, neither gives a heading alone.
    QString field; // the data band's text
    const char *name = nullptr;
    bool right = false;
};

// Adds one heading and at most one data element per column. The builders come in by value but
// write to the caller's bands, which is why callers go on using theirs afterwards. Elements are
// appended in list order, and SizeNote and RVN rely on that when they pick the description by its
// index. The top offset moves the headings alone; the data stays at 0.
void Columns(TBandBuilder header, TBandBuilder data, const std::vector<TCol> &cols, double top = 1)
{
    for (const TCol &c : cols) {
        auto t = header.Text(c.left, top, c.width, 5, S(c.title)).Bold().Frame(rfBottom);
        if (c.right)
            t.Right();
        // Size / Qty in SizeNote has neither field nor name and stops here, since its data
        // elements are added separately. PRICE in RVN has an empty field but a name, so it still
        // gets an empty element that can be found by that name.
        if (c.field.isEmpty() && !c.name)
            continue; // a heading over columns placed apart
        auto d = data.Text(c.left, 0, c.width, 5, c.field);
        if (c.name)
            d.Name(QLatin1String(c.name));
        if (c.right)
            d.Right();
    }
}

// "Ship to:" with the destination, as the base layout has it.
void ShipTo(TBandBuilder h, double x, double y)
{
    // The whole block reaches from y to y + 37 and from x to x + 142. Called at 0, 24 it ends at
    // 61, inside a header of 62, and leaves the right side from 142 on free for references.
    h.Text(x, y, 20, 5, QStringLiteral("Ship to:")).Bold();
    h.Text(x + 22, y, 120, 15, H("DESTNO") + u'\n' + H("DESTNAME1") + u'\n' + H("DESTNAME2"))
        .Name(QStringLiteral("mmShipTo"))
        .Stretch();
    // Starts right below the 15 units of the name element. Both elements may stretch, so a long
    // name or address is not cut at the design height.
    h.Text(x + 22, y + 15, 120, 22,
           H("DESTADDRESS1") + u'\n' + H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' + H("DESTPOSTALCODE") + u'\n' +
               H("DESTCOUNTRYCODE"))
        .Name(QStringLiteral("mmShipToAddress"))
        .Stretch();
}

// A label and its value in one line. A long value wraps and its band grows with it
// (what stands below moves down), so nothing is cut off.
TElementBuilder Field(TBandBuilder b, double x, double y, double labelW, double valueW, const char *label,
                      const QString &value, const char *name, bool bold = false)
{
    // Label and value are separate elements at the same height, the value starting where the
    // label's width ends. A label that is wider than labelW wraps in its own column instead of
    // running into the value.
    b.Text(x, y, labelW, 5, S(label)).Bold(bold).Stretch();
    auto v = b.Text(x + labelW, y, valueW, 5, value).Bold(bold).Stretch();
    if (name)
        v.Name(QLatin1String(name));
    // Hands back the value element, not the label, so that a caller can chain a format: the date
    // fields do this.
    return v;
}

const char *const kDeclaration =
    "I, the undersigned confirm that I am duly authorized to accept delivery of the goods referred to above and "
    "confirm that I have checked the items listed on the Delivery Note and hereby accept them in good condition.";
const char *const kNoQueries = "NO QUERIES WILL BE ACCEPTED AFTER THE 48 HOUR PERIOD";

// Returns the height used.
double Declaration(TBandBuilder b, double y, double width)
{
    // The text is 10 high and 11 is returned, which leaves 1 unit before the next block. The
    // result is the design height; growth of a long text at print time is not in it.
    b.Text(0, y, width, 10, S(kDeclaration)).Name(QStringLiteral("mmDeclaration")).Stretch();
    return 11;
}

double Notice48(TBandBuilder b, double y, double width)
{
    // Two lines of 5, then 1 unit of space, hence 11. The first line comes from the client texts,
    // the second is the fixed constant above.
    b.Text(0, y, width, 5, DespatchNoteClientText("Skeln.Notice")).Name(QStringLiteral("mmNotice"));
    b.Text(0, y + 5, width, 5, S(kNoQueries)).Name(QStringLiteral("mmNoQueries")).Bold();
    return 11;
}

// The sign-off labels, each followed by its box, laid out within the printable width:
// one row on a landscape page, two on a portrait one. Returns the height used.
double SignOff(TBandBuilder b, double y, double width)
{
    // The order here is the print order. The box numbers are relative weights, not widths: they
    // are divided by the sum of their own row, so changing one resizes the other boxes of that row
    // too.
    const struct {
        const char *label, *name;
        double box; // share of the free width
    } fields[] = {{"Authorised By: (Print Name)", "mmAuthorisedBy", 3},
                  {"Signature:", "mmSignature", 3},
                  {"Date:", "mmSignDate", 2},
                  {"Time:", "mmSignTime", 1.5}};
    // The labels are drawn bold, so they have to be measured bold; measured in the plain font they
    // could come out too narrow for their text.
    TReportFont bold;
    bold.bold = true;
    // Width 277 gives four fields in one row, 190 gives two rows of two. The value must divide 4
    // evenly, since the inner loops run to (row + 1) * perRow: with 3, the second row would read
    // past the last field.
    const int perRow = width < 250 ? 2 : 4;
    const double gap = 4;
    for (int row = 0; row * perRow < 4; ++row) {
        // First pass over the row: add up the label widths, each with 2 units of air, and the box
        // weights. The boxes can be sized only when both sums are known.
        double labels = 0, shares = 0;
        for (int i = row * perRow; i < (row + 1) * perRow; ++i) {
            labels += ReportTextWidth(bold, S(fields[i].label)) + 2;
            shares += fields[i].box;
        }
        // What is left for the boxes after labels and gaps. If the four landscape labels took 100,
        // it would be 277 - 100 - 12 = 165.
        const double free = width - labels - gap * (perRow - 1);
        double x = 0;
        for (int i = row * perRow; i < (row + 1) * perRow; ++i) {
            const double w = ReportTextWidth(bold, S(fields[i].label)) + 2;
            b.Text(x, y + 7 * row, w, 6, S(fields[i].label)).Name(QLatin1String(fields[i].name)).Bold();
            // With 165 free and weights of 3 + 3 + 2 + 1.5 = 9.5, the signature box gets 165 * 3 /
            // 9.5, about 52, and the time box about 26. The row then ends exactly at the given
            // width.
            const double box = free * fields[i].box / shares;
            b.Box(x + w, y + 7 * row, box, 6);
            x += w + box + gap;
        }
    }
    // Rows are 7 apart. The integer division gives 7 for the single landscape row and 14 for two
    // portrait rows.
    return 7.0 * (4 / perRow);
}

// ---- size-column notes -------------------------------------------------------------

struct TSizeNote {
    // Serves both as the registered report name and as the key for the logo. It points to a string
    // literal, so copies of the struct can keep the pointer.
    const char *name;
    // Read only when olvana is false, because the Olvana heading has no title of its own. The
    // members are filled by position in the registration table, so their order must not change
    // without it.
    bool title = true;
    bool olvana = false;
    bool q7r = false;
    int skeln = 0; // 1: the closing block in the page footer from page 2, 2: once in the summary
    bool castivon = false;
};

// Builds the landscape notes that differ by the flags in TSizeNote. The page header comes first,
// then the column list, the data band with its totals and finally the closing block. The branches
// assume the combinations in the registration table: the q7r header, for one, ignores the offset
// that olvana sets.
void SizeNote(TReportLayout &layout, const TSizeNote &o)
{
    auto page = AddA4Page(layout, true);
    // ShipTo ends at 24 + 37 = 61, which fits 62. With Olvana it starts 8 lower and ends at 69, so
    // the header needs the larger height.
    auto h = page.PageHeader(o.olvana ? 72 : 62).Name(QStringLiteral("PageHeader1"));
    double top = 0;
    if (o.olvana) {
        h.Text(0, 0, 120, 6, DespatchNoteClientText("Olvana.Name")).Name(QStringLiteral("mmCompany")).Bold();
        h.Text(0, 6, 120, 10, DespatchNoteClientText("Olvana.Address")).Name(QStringLiteral("mmCompanyAddress"));
        const char *labels[] = {"Tel.No.", "Fax No.", "VAT.No", "Tax.No"};
        const char *keys[] = {"Olvana.Tel", "Olvana.Fax", "Olvana.VAT", "Olvana.Tax"};
        // Four pairs side by side, each 16 for the label and 29 for the value, so 45 apart. The
        // last one ends at 180, before the right-hand block at 190. The two arrays are matched by
        // index and must stay in the same order.
        for (int i = 0; i < 4; ++i) {
            h.Text(0 + 45 * i, 16, 16, 5, S(labels[i]));
            h.Text(16 + 45 * i, 16, 29, 5, DespatchNoteClientText(keys[i]));
        }
        h.Text(190, 0, 87, 6, DespatchNoteClientText("Olvana.Name")).Name(QStringLiteral("mmClientName")).Bold();
        // The client name fills 0 to 6 at the right, where the order number stands otherwise. The
        // offset pushes the order number, the references and ShipTo below it.
        top = 8;
    } else {
        h.Image(0, 0, 45, 20, DespatchNoteClientLogo(o.name)).Name(QStringLiteral("picLogo"));
        if (o.title)
            h.Text(90, 0, 97, 10, QStringLiteral("DESPATCH NOTE"))
                .Name(QStringLiteral("mmTitle"))
                .Font(18, true)
                .Center();
    }
    if (o.q7r) {
        Field(h, 190, 0, 35, 52, "Delivery Note # ", H("ORDERNO"), "mmOrderNo", true);
        Field(h, 190, 6, 35, 52, "Customer Ref: ", H("DESTREF"), "mmCustomerRef", true);
        Field(h, 190, 12, 35, 52, "Despatch date: ", H("DESPATCHDATE"), "mmDespatchDate", true)
            .Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(0, 24, 20, 5, QStringLiteral("Ship To:")).Bold();
        // One element holds name and address here, without the country code, in place of the two
        // that ShipTo draws. It ends at 24 + 36 = 60 within the header of 62.
        h.Text(22, 24, 120, 36,
               H("DESTNO") + u'\n' + H("DESTNAME1") + u'\n' + H("DESTNAME2") + u'\n' + H("DESTADDRESS1") + u'\n' +
                   H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' + H("DESTPOSTALCODE"))
            .Name(QStringLiteral("mmShipTo"));
    } else {
        h.Text(190, top, 35, 6, QStringLiteral("Delivery Note #")).Font(11, true);
        h.Text(225, top, 52, 6, H("ORDERNO")).Name(QStringLiteral("mmOrderNo")).Font(11, true).Frame();
        // The flag is a number used as a condition, so both Skeln variants, 1 and 2, get the label
        // with the colon.
        h.Text(190, top + 8, 35, 5, o.skeln ? QStringLiteral("Despatch date:") : QStringLiteral("Despatch date"));
        h.Text(225, top + 8, 52, 5, H("DESPATCHDATE"))
            .Name(QStringLiteral("mmDespatchDate"))
            .Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(190, top + 14, 35, 5, QStringLiteral("Customer Ref: "));
        // Two references share the space of one: 26 + 26 = 52. The element named mmCustomerRef
        // takes the invoice number from the stock dataset here, while DESTREF moves to mmDestRef.
        if (o.castivon) {
            h.Text(225, top + 14, 26, 5, D("INVOICENO")).Name(QStringLiteral("mmCustomerRef"));
            h.Text(251, top + 14, 26, 5, H("DESTREF")).Name(QStringLiteral("mmDestRef"));
        } else {
            h.Text(225, top + 14, 52, 5, H("DESTREF")).Name(QStringLiteral("mmCustomerRef"));
        }
        if (o.skeln)
            Field(h, 190, top + 20, 35, 52, "Booking Reference:", H("DESTREF2"), "mmBookingRef");
        ShipTo(h, 0, 24 + top);
    }

    // How many of the 20 wide size columns are printed. Four fill 164 to 244 exactly; three leave
    // the last 20 empty under a heading that stays 80 wide.
    const int sizes = o.q7r ? 3 : 4;
    std::vector<TCol> cols;
    // No size columns here, so the description can run from 104 to 234. The position of Qty is the
    // same in both lists, because the totals below stand at 258.
    if (o.castivon) {
        cols = {{"Ctn", 0, 14, D("HUCOUNT"), "mmHUCount"},
                {"DU number", 14, 40, D("HUNO"), "mmHUNo"},
                {"Part Number", 54, 50, D("STYLENO"), "mmStyleNo"},
                {" Part Description", 104, 130, D("STYLEDESC"), "mmStyleDesc"},
                {"Qty", 258, 19, D("LINEQTY"), "mmLineQty", true}};
    } else {
        cols = {{"Ctn", 0, 14, D("HUCOUNT"), "mmHUCount"},
                {"DU number", 14, 40, D("HUNO"), "mmHUNo"},
                {o.olvana ? " Article Number" : " Style Number", 54, 40, D("STYLENO"), "mmStyleNo"},
                {o.olvana ? " Article Name" : " Style Description", 94, 70, D("STYLEDESC"), "mmStyleDesc"},
                {" Size / Qty", 164, 80, QString(), nullptr}};
        // Unit fits exactly between the sizes, which end at 164 + 80 = 244, and Qty at 258. Qty is
        // pushed after it so that the list stays in left-to-right order.
        if (o.olvana)
            cols.push_back({"Unit", 244, 14, QStringLiteral("PC"), "mmUnit"});
        cols.push_back({"Qty", 258, 19, D("LINEQTY"), "mmLineQty", true});
    }

    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    auto b = d.Band().Name(QStringLiteral("MasterData1")).Stretch();
    if (o.castivon) {
        // Each DU on its own page with the column header and its total.
        auto g = d.GroupHeader(QStringLiteral("HUNO"), 7, true).Name(QStringLiteral("GroupHeader1"));
        // The headings go into the group header instead of a page column header, so they are
        // repeated with each DU.
        Columns(g, b, cols);
        auto gf = d.GroupFooter(8).Name(QStringLiteral("GroupFooter1"));
        gf.Text(220, 1, 38, 6, QStringLiteral("Total:")).Name(QStringLiteral("mmTotalLabel")).Bold().Right();
        gf.Text(258, 1, 19, 6, QStringLiteral("[SUM(frxStockDespatched.LINEQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold()
            .Right()
            .Frame(rfTop);
    } else {
        Columns(page.ColumnHeader(7), b, cols);
        // Index 3 holds because the band was empty before Columns and the description is the
        // fourth column: Ctn, DU number, style number, description. A column put in before it
        // would make the wrong element grow.
        b.Get().elements[3].stretch = true; // the description grows with its text
        // Adds the elements that the Size / Qty heading stands over. For i = 1 this gives SIZEQTY2
        // at 184, named mmSizeQty2.
        for (int i = 0; i < sizes; ++i)
            b.Text(164 + 20 * i, 0, 20, 5, QStringLiteral("[frxStockDespatched.SIZEQTY%1]").arg(i + 1))
                .Name(QStringLiteral("mmSizeQty%1").arg(i + 1));
        auto f = d.Footer(8);
        f.Text(220, 1, 38, 6, QStringLiteral("Total:")).Name(QStringLiteral("mmTotalLabel")).Bold().Right();
        f.Text(258, 1, 19, 6, QStringLiteral("[SUM(frxStockDespatched.LINEQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold()
            .Right()
            .Frame(rfTop);
    }

    if (o.skeln) {
        // Both variants carry the same content in 48 units; what differs is the band that holds
        // it, and so when it prints.
        auto closing = o.skeln == 1 ? page.PageFooter(48).PrintOnFirstPage(false) : page.ReportSummary(48);
        closing.Name(o.skeln == 1 ? QStringLiteral("PageFooter1") : QStringLiteral("ReportSummary1"));
        closing.Text(0, 1, kLandscape, 5, H("NOTE1")).Name(QStringLiteral("mmNote1"));
        // The heights returned by the helpers stack the blocks: the declaration at 7, the notice
        // at 18, the sign-off at 29 + 2 = 31. Its boxes are 6 high and end at 37, so 48 leaves
        // room.
        double y = 7;
        y += Declaration(closing, y, kLandscape);
        y += Notice48(closing, y, kLandscape);
        SignOff(closing, y + 2, kLandscape);
    } else {
        page.PageFooter(8).Text(0, 1, kLandscape, 6, H("NOTE1")).Name(QStringLiteral("mmNote1"));
    }
}

// ---- DU and SKU notes --------------------------------------------------------------

TBandBuilder DUNoteHeader(TPageBuilder &page, bool logo, const char *deliveryNo, const char *despatchDate)
{
    // Common head of the Vorla, Druvo, Miravel and Trevask notes. The caller passes its own label
    // wording and gets the band back to add references, for which the right column is free from y
    // = 14 down.
    auto h = page.PageHeader(62).Name(QStringLiteral("PageHeader1"));
    if (logo)
        h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
    h.Text(90, 0, 97, 10, QStringLiteral("DESPATCH NOTE")).Name(QStringLiteral("mmTitle")).Font(18, true).Center();
    h.Text(190, 0, 35, 6, S(deliveryNo)).Font(11, true);
    h.Text(225, 0, 52, 6, H("ORDERNO")).Name(QStringLiteral("mmOrderNo")).Font(11, true).Frame();
    h.Text(190, 8, 35, 5, S(despatchDate));
    h.Text(225, 8, 52, 5, H("DESPATCHDATE"))
        .Name(QStringLiteral("mmDespatchDate"))
        .Format(QStringLiteral("dd/mm/yyyy"));
    ShipTo(h, 0, 24);
    return h;
}

void DUNoteTotal(TDataBandBuilder &d)
{
    // Sums UNITQTY, the column these notes print as Qty, whereas SizeNote prints and sums LINEQTY.
    // Left edge and width match the Qty column, so the total stands under its figures.
    auto f = d.Footer(8);
    f.Text(220, 1, 38, 6, QStringLiteral("Total:")).Bold().Right();
    f.Text(258, 1, 19, 6, QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]"))
        .Name(QStringLiteral("mmTotal"))
        .Bold()
        .Right()
        .Frame(rfTop);
}

// Column set shared by Miravel and Trevask, who differ only in the first heading. The widths add
// up to the full 277, so widening one column means narrowing another.
std::vector<TCol> SKUCols(const char *du)
{
    return {{du, 0, 45, D("HUNO"), "mmHUNo"},
            {" Style Number", 45, 40, D("STYLENO"), "mmStyleNo"},
            {" Style Description", 85, 90, D("STYLEDESC"), "mmStyleDesc"},
            {" SKU", 175, 40, D("SKUNO"), "mmSKUNo"},
            {" Size", 215, 43, D("SIZEDESC"), "mmSizeDesc"},
            {"Qty", 258, 19, D("UNITQTY"), "mmQty", true}};
}

void Vorla(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    // The header comes back with ShipTo already in place, so the references below go to the right
    // of it, from 190 on.
    auto h = DUNoteHeader(page, true, "Delivery Note #", "Despatch date");
    h.Image(140, 0, 45, 20, DespatchNoteClientLogo("Vorla.Second")).Name(QStringLiteral("picLogo2"));
    // The same columns carry other meanings from client to client. DESTREF is the invoice
    // reference here and the customer reference in Druvo, so the label belongs to the layout and
    // not to the column.
    Field(h, 190, 14, 35, 52, "Invoice Ref: ", H("DESTREF"), "mmInvoiceRef");
    Field(h, 190, 20, 35, 52, "Customer Ref: ", H("DESTREF2"), "mmCustomerRef");
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    Columns(page.ColumnHeader(7), d.Band(),
            {{"Ctn", 0, 14, D("HUCOUNT"), "mmHUCount"},
             {"DU number", 14, 40, D("HUNO"), "mmHUNo"},
             {" Style Number", 54, 40, D("STYLENO"), "mmStyleNo"},
             {" SKU Number", 94, 40, D("SKUNO"), "mmSKUNo"},
             {"Style Description", 134, 124, D("STYLEDESC"), "mmStyleDesc"},
             {"Qty", 258, 19, D("UNITQTY"), "mmQty", true}});
    DUNoteTotal(d);
    page.PageFooter(8).Text(0, 1, kLandscape, 6, H("NOTE1")).Name(QStringLiteral("mmNote1"));
}

void Druvo(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    auto h = DUNoteHeader(page, false, " Delivery Note #", " Despatch date:");
    // The references use the two free rows under the despatch date. They are 6 apart and each is 5
    // high, so both end well inside the header of 62.
    Field(h, 190, 14, 35, 52, "COA:", H("VASTEXT"), "mmCOA");
    Field(h, 190, 20, 35, 52, " Customer Ref: ", H("DESTREF"), "mmCustomerRef");
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    // Batch and expiry come from the general attributes ITEMATT1 and ITEMATT2, so the headings
    // hold only as long as the data fills them that way. The eight columns use the width up to
    // 277.
    Columns(page.ColumnHeader(7), d.Band(),
            {{" DU", 0, 40, D("HUNO"), "mmHUNo"},
             {" Style", 40, 35, D("STYLENO"), "mmStyleNo"},
             {" Style Description", 75, 70, D("STYLEDESC"), "mmStyleDesc"},
             {" Size", 145, 25, D("SIZEDESC"), "mmSizeDesc"},
             {" SKU", 170, 35, D("SKUNO"), "mmSKUNo"},
             {" Batch", 205, 25, D("ITEMATT1"), "mmBatch"},
             {" Expiry", 230, 28, D("ITEMATT2"), "mmExpiry"},
             {"Qty", 258, 19, D("UNITQTY"), "mmQty", true}});
    DUNoteTotal(d);
    // Gets hold of the footer band that DUNoteTotal has just made, to add the DU count at its
    // left. This has to stay after that call, as the pointer is dereferenced without a check.
    auto f = d.Get().footer.get();
    TBandBuilder fb(*f);
    fb.Text(0, 1, 25, 6, QStringLiteral("Total DUs")).Bold();
    // HUCOUNT is printed as it stands in the record; it is not summed like the quantity.
    fb.Text(25, 1, 20, 6, D("HUCOUNT")).Name(QStringLiteral("mmTotalDUs")).Bold();
    page.PageFooter(8).Text(0, 1, kLandscape, 6, H("NOTE1")).Name(QStringLiteral("mmNote1"));
}

void Miravel(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    auto h = DUNoteHeader(page, true, "Delivery Note #", "Despatch date");
    h.Text(190, 14, 87, 5, QStringLiteral("Invoice not included")).Name(QStringLiteral("mmNoInvoice")).Bold();
    // Starts at 150 because ShipTo reaches to 142 at this height. The contact text ends at 34, and
    // telephone and e-mail follow below it at 35 and 41.
    h.Text(150, 24, 127, 10, DespatchNoteClientText("Miravel.Contact")).Name(QStringLiteral("mmContact"));
    Field(h, 150, 35, 25, 60, "Telephone:", DespatchNoteClientText("Miravel.Telephone"), "mmTelephone");
    Field(h, 150, 41, 25, 60, "Email:", DespatchNoteClientText("Miravel.Email"), "mmEmail");
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    Columns(page.ColumnHeader(7), d.Band(), SKUCols(" DU number"));
    DUNoteTotal(d);
    // The footer shows the page count where the related notes print NOTE1, so a note text in the
    // order does not appear on this layout.
    page.PageFooter(8)
        .Text(0, 1, kLandscape, 6, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
        .Name(QStringLiteral("mmPage"))
        .Right();
}

void Trevask(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    auto h = DUNoteHeader(page, true, "Delivery Note #", "Despatch date");
    // NOTE2 is shown as a reference in the header, while NOTE1 is printed in the page footer.
    Field(h, 190, 14, 35, 52, "Other Ref: ", H("NOTE2"), "mmOtherRef");
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    Columns(page.ColumnHeader(7), d.Band(), SKUCols("DU number"));
    DUNoteTotal(d);
    page.PageFooter(8).Text(0, 1, kLandscape, 6, H("NOTE1")).Name(QStringLiteral("mmNote1"));
}

// ---- delivery notes with the booking block -----------------------------------------

enum class TBooking { Operator, VOQ, Skeln };

// The box row of references under the header.
void BoxRow(TBandBuilder h, double y, const char *second, const QString &a, const QString &b, const QString &c,
            double width)
{
    // Three equal boxes, about 63 wide each on a portrait page and 92 on a landscape one. Title
    // and value are 5 + 6 high, so the row takes 11 units and callers must leave that much in
    // their header.
    const double w = width / 3;
    const char *titles[] = {"YOUR REF.", second, "SHIPPED VIA CODE"};
    const QString values[] = {a, b, c};
    const char *names[] = {"mmYourRef", "mmDeliveryDate", "mmShippedVia"};
    for (int i = 0; i < 3; ++i) {
        h.Text(w * i, y, w, 5, S(titles[i])).Bold().Center().Frame();
        auto v = h.Text(w * i, y + 5, w, 6, values[i]).Name(QLatin1String(names[i])).Center().Frame();
        // The middle value is taken to be the date whatever its title says, so callers must pass
        // the date as b.
        if (i == 1)
            v.Format(QStringLiteral("dd/mm/yyyy"));
    }
}

TBandBuilder SerialsHeader(TPageBuilder &s, bool skeln)
{
    // The larger height makes room for the Skeln address, which ends at 22 + 15 = 37. Without it
    // the logo, ending at 20, is the lowest element.
    auto h = s.PageHeader(skeln ? 42 : 28).Name(QStringLiteral("SerialsHeader"));
    h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picSerialsLogo"));
    Field(h, 100, 0, 35, 55, "Delivery Note No", D("ORDERNR"), "mmSerialsOrderNr", true);
    h.Barcode(100, 7, 80, 12, TBarcodeType::Code39, D("ORDERNR")).Name(QStringLiteral("bcSerialsOrderNr"));
    if (skeln) {
        h.Text(100, 20, 90, 5, QStringLiteral("[PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmSerialsPageNo"))
            .Right();
        h.Text(0, 22, 90, 15, DespatchNoteClientText("Skeln.Address")).Name(QStringLiteral("mmSerialsAddress"));
    }
    return h;
}

// Portrait note in three kinds. Operator prints the operator's address, a courier account and a
// short summary. VOQ and Skeln add the contact line, the declaration, a page footer and a second
// page for serial numbers. The client key picks the logo and, for Operator, the account text as
// well.
void BookingNote(TReportLayout &l, TBooking kind, const char *client)
{
    auto page = AddA4Page(l);
    // The reference row starts at 96 or 102 and is 11 high, so it ends at 107 or 113 and leaves 5
    // units in either header.
    auto h = page.PageHeader(kind == TBooking::Operator ? 112 : 118).Name(QStringLiteral("PageHeader1"));
    h.Image(0, 0, 45, 20, DespatchNoteClientLogo(client)).Name(QStringLiteral("picLogo"));
    // The number is ORDERNR from the stock dataset, not ORDERNO from the order header that most
    // other layouts print. The text and the barcode below must keep using the same field.
    Field(h, 100, 0, 35, 55, "Delivery Note No", D("ORDERNR"), "mmOrderNr", true);
    h.Barcode(100, 7, 80, 12, TBarcodeType::Code39, D("ORDERNR")).Name(QStringLiteral("bcOrderNr"));
    if (kind == TBooking::Operator)
        h.Text(0, 22, 90, 15, DespatchNoteClientText("Operator.Address")).Name(QStringLiteral("mmOperator"));
    else if (kind == TBooking::Skeln)
        h.Text(0, 22, 90, 15, DespatchNoteClientText("Skeln.Address")).Name(QStringLiteral("mmClientAddress"));
    Field(h, 100, 22, 35, 55, "No. of Pieces:", D("HUCOUNT"), "mmPieces");
    h.Text(0, 40, 30, 5, QStringLiteral("Delivery To:")).Bold();
    QString to = H("DESTNO") + u'\n' + H("DESTNAME1") + u'\n' + H("DESTNAME2") + u'\n' + H("DESTADDRESS1") + u'\n' +
                 H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' + H("DESTPOSTALCODE") + u'\n' + H("DESTCOUNTRYCODE");
    // Adds a blank line and one with contact and telephone. Brackets in the text are round, since
    // square ones mark fields.
    if (kind != TBooking::Operator)
        to += QStringLiteral("\n\n") + H("DESTCONTACT") + QStringLiteral(" (") + H("DESTTELEPHONE") + u')';
    // Eight lines of 5 make 40. The contact adds two lines, hence 50 for the other kinds; this is
    // also why their reference row starts 6 lower.
    h.Text(0, 45, 90, kind == TBooking::Operator ? 40 : 50, to).Name(QStringLiteral("mmDeliveryTo"));
    Field(h, 100, 28, 35, 55, "Weight:", D("MASS"), "mmWeight");
    // The key is the client code plus .Account. The temporary QByteArray lives until the whole
    // statement ends, so the pointer stays valid during the lookup. A code without an entry in the
    // texts prints an empty account.
    if (kind == TBooking::Operator)
        Field(h, 100, 34, 35, 55,
              "CIT Account Nr:", DespatchNoteClientText((QByteArray(client) + ".Account").constData()), "mmAccount");
    else
        Field(h, 100, 34, 35, 55, "Service:", H("SERVICELEVELDESC"), "mmService");
    h.Text(100, 40, 30, 6, QStringLiteral("Received By:"));
    h.Box(130, 40, 60, 6);
    h.Text(100, 47, 30, 6, QStringLiteral("Date:"));
    h.Box(130, 47, 60, 6);
    Field(h, 100, 55, 35, 55, "Booking Reference:", H("DESTREF2"), "mmBookingRef");
    Field(h, 100, 61, 35, 55, "Door Number:", H("DESTHUB"), "mmDoor");
    // The value elements are kept so that the operator's notes can set a date and time format on
    // both. The other kinds print the two references without a format.
    auto bd = Field(h, 100, 67, 35, 55, "Booking Date:", H("REFERENCE1"), "mmBookingDate");
    auto bt = Field(h, 100, 73, 35, 55, "Booking Time:", H("REFERENCE2"), "mmBookingTime");
    if (kind == TBooking::Operator) {
        bd.Format(QStringLiteral(" mmmm dd, yyyy, hh:mm am/pm"));
        bt.Format(QStringLiteral(" mmmm dd, yyyy, hh:mm am/pm"));
    }
    const double row = kind == TBooking::Operator ? 96 : 102;
    // The third box shows the service level for Operator, whose header has the account in the
    // Service row. The other kinds already print the service there, so their box takes the courier
    // name.
    if (kind == TBooking::Operator)
        BoxRow(h, row, "DELIVERY DATE", H("DESTREF"), H("DESPATCHDATE"), H("SERVICELEVELDESC"), kPortrait);
    else
        BoxRow(h, row, "ORDER PROCESSED DATE", H("DESTREF"), H("DESPATCHDATE"), H("COURIERNAME"), kPortrait);

    // SUPPLIED takes the top 5 units and the column headings follow from 5 to 10, which is why
    // Columns gets a top of 5.
    auto c = page.ColumnHeader(11);
    c.Text(0, 0, 30, 5, QStringLiteral("SUPPLIED")).Bold();
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    Columns(c, d.Band(),
            {{"QUANTITY", 0, 30, D("UNITQTY"), "mmQty"},
             {"PRODUCT CODE", 30, 50, D("STYLENO"), "mmStyleNo"},
             {"STYLE DESCRIPTION", 80, 110, D("STYLEDESC"), "mmStyleDesc"}},
            5);
    auto f = d.Footer(8);
    f.Text(0, 1, 45, 6, QStringLiteral("Total Unit Quantity:")).Bold();
    f.Text(45, 1, 30, 6, QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]")).Name(QStringLiteral("mmTotal")).Bold();

    // The height of 10 is provisional; it is replaced once the blocks are placed, because their
    // number depends on the kind.
    auto s = page.ReportSummary(10).Name(QStringLiteral("ReportSummary1"));
    double y = 1;
    if (kind != TBooking::Operator)
        y += Declaration(s, y, kPortrait);
    if (kind == TBooking::Skeln)
        y += Notice48(s, y, kPortrait);
    // Sets the real height while adding the sign-off, which takes 14 on a portrait page. Operator
    // has y = 1 and gets 1 + 1 + 14 + 1 = 17, VOQ has 12 and gets 28, Skeln has 23 and gets 39. A
    // new block must add its height to y before this line.
    s.Get().height = y + 1 + SignOff(s, y + 1, kPortrait) + 1;

    if (kind != TBooking::Operator) {
        page.PageFooter(8)
            .Text(0, 1, kPortrait, 6, QStringLiteral("[PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmPage"))
            .Right();
        // A second page in the same layout, with its own header, data band and footer. It reads
        // frxDBSerials, so that dataset is needed for the VOQ and Skeln kinds only.
        auto sp = AddA4Page(l).Name(QStringLiteral("SerialsPage"));
        SerialsHeader(sp, kind == TBooking::Skeln);
        auto sc = sp.ColumnHeader(7);
        sc.Text(0, 1, kPortrait, 5, QStringLiteral("ITEMS WITH SERIAL NUMBERS")).Bold();
        auto sd = sp.MasterData(QStringLiteral("frxDBSerials"), 5);
        // The headings sit in the data band's own header because the page's column header is taken
        // by the caption. They start at 0 here, in a band of 6.
        TBandBuilder sc2 = sd.Header(6);
        Columns(sc2, sd.Band(),
                {{"PRODUCT CODE", 0, 80, QStringLiteral("[frxDBSerials.SKUNO]"), "mmSerialSKU"},
                 {"SERIAL NUMBER", 80, 110, QStringLiteral("[frxDBSerials.SERIALNUMBER]"), "mmSerial"}},
                0);
        sp.PageFooter(8)
            .Text(0, 1, kPortrait, 6, QStringLiteral("[PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmSerialsPage"))
            .Right();
    }
}

// Landscape relative of the Skeln booking note. It takes the order number and the DU count from
// the order header, has no barcode, and shows SERIALCONTROLLED as a column instead of adding a
// serials page.
void TwoSkeln(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    auto h = page.PageHeader(80).Name(QStringLiteral("PageHeader1"));
    h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
    h.Text(50, 0, 80, 15, DespatchNoteClientText("Skeln.Address")).Name(QStringLiteral("mmClientAddress"));
    Field(h, 150, 0, 35, 60, "Delivery Note No", H("ORDERNO"), "mmOrderNo", true);
    Field(h, 150, 7, 35, 60, "No. of Pieces:", H("HUCOUNT"), "mmPieces");
    // Weight and dimensions have no field behind them; they are printed as empty boxes to be
    // filled in by hand.
    h.Text(150, 13, 35, 6, QStringLiteral("Weight:"));
    h.Box(185, 13, 40, 6);
    h.Text(150, 20, 35, 6, QStringLiteral("L x W x H:"));
    h.Box(185, 20, 40, 6);
    Field(h, 150, 27, 35, 60, "Service:", H("SERVICELEVELDESC"), "mmService");
    h.Text(0, 22, 30, 5, QStringLiteral("Delivery To:")).Bold();
    // Eight lines of 5 fill the 40 units and end at 67, just above the reference row at 68. That
    // row ends at 79 in a header of 80, so nothing can be added here without moving it.
    h.Text(0, 27, 120, 40,
           H("DESTNO") + u'\n' + H("DESTNAME1") + u'\n' + H("DESTNAME2") + u'\n' + H("DESTADDRESS1") + u'\n' +
               H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' + H("DESTPOSTALCODE") + u'\n' + H("DESTCOUNTRYCODE"))
        .Name(QStringLiteral("mmDeliveryTo"));
    BoxRow(h, 68, "DELIVERY DATE", H("DESTREF"), H("DESPATCHDATE"), H("SERVICELEVELDESC"), kLandscape);
    auto c = page.ColumnHeader(11);
    c.Text(0, 0, 30, 5, QStringLiteral("SUPPLIED")).Bold();
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    Columns(c, d.Band(),
            {{"QUANTITY", 0, 30, D("LINEQTY"), "mmQty"},
             {"PRODUCT CODE", 30, 60, D("STYLENO"), "mmStyleNo"},
             {"STYLE DESCRIPTION", 90, 130, D("STYLEDESC"), "mmStyleDesc"},
             {"SERIAL NUMBER", 220, 57, D("SERIALCONTROLLED"), "mmSerial"}},
            5);
    auto s = page.ReportSummary(32).Name(QStringLiteral("ReportSummary1"));
    double y = 1;
    y += Declaration(s, y, kLandscape);
    y += Notice48(s, y, kLandscape);
    // Two blocks of 11 bring y to 23, and the single landscape sign-off row takes 7: 23 + 1 + 7 +
    // 1 = 32. That equals the height given above, and the sum keeps it right if a block changes.
    s.Get().height = y + 1 + SignOff(s, y + 1, kLandscape) + 1;
}

// ---- own formats -------------------------------------------------------------------

void PRX(TReportLayout &l)
{
    auto page = AddA4Page(l);
    auto h = page.PageHeader(78).Name(QStringLiteral("PageHeader1"));
    h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
    h.Text(60, 0, 70, 10, QStringLiteral("Despatch Note")).Name(QStringLiteral("mmTitle")).Font(18, true).Center();
    Field(h, 130, 0, 30, 30, "Order Number:", H("ORDERNO"), "mmOrderNo", true);
    h.Text(0, 24, 30, 5, QStringLiteral("Delivery To:")).Bold();
    // The empty lines set the address off from the name and the country code from the address. The
    // element ends at 74, inside the header of 78.
    h.Text(30, 24, 100, 50,
           H("DESTNO") + u'\n' + H("DESTNAME1") + u' ' + H("DESTNAME2") + QStringLiteral("\n\n") + H("DESTADDRESS1") +
               u'\n' + H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' + H("DESTPOSTALCODE") +
               QStringLiteral("\n\n") + H("DESTCOUNTRYCODE"))
        .Name(QStringLiteral("mmDeliveryTo"));
    Field(h, 130, 24, 30, 30, "Total DUs:", H("HUCOUNT"), "mmTotalDUs");
    Field(h, 130, 30, 30, 30, "Despatched By:", H("DESPATCHUSER"), "mmDespatchUser");
    // Prints TRANDATE, not the DESPATCHDATE that the other notes show as their date.
    Field(h, 130, 36, 30, 30, "Date:", H("TRANDATE"), "mmTranDate").Format(QStringLiteral("dd/mm/yyyy"));
    // The band is 14 high because of the barcode, which runs from 1 to 13. The texts beside it
    // need only 5.
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 14);
    auto c = page.ColumnHeader(7);
    c.Text(0, 1, 60, 5, QStringLiteral("DU Number")).Bold().Frame(rfBottom);
    c.Text(60, 1, 90, 5, QStringLiteral("DU Barcode")).Bold().Frame(rfBottom);
    c.Text(150, 1, 40, 5, QStringLiteral("Unit QTY")).Bold().Right().Frame(rfBottom);
    d.Band().Text(0, 1, 60, 5, D("HUNO")).Name(QStringLiteral("mmHUNo"));
    // The same HUNO as the text at its left, so the printed number can be read when the barcode
    // cannot be scanned.
    d.Band().Barcode(60, 1, 80, 12, TBarcodeType::Code39, D("HUNO")).Name(QStringLiteral("bcHUNo"));
    d.Band().Text(150, 1, 40, 5, D("UNITQTY")).Name(QStringLiteral("mmQty")).Right();
    auto f = d.Footer(8);
    f.Text(100, 1, 50, 6, QStringLiteral("Total Unit Quantity:")).Bold().Right();
    f.Text(150, 1, 40, 6, QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]"))
        .Name(QStringLiteral("mmTotal"))
        .Bold()
        .Right();
    // The report layer puts a bottom-aligned summary at the foot of the last page.
    auto s = page.ReportSummary(30).Name(QStringLiteral("ReportSummary1")).AlignToBottom();
    s.Text(0, 1, 30, 6, QStringLiteral("Name:")).Name(QStringLiteral("mmName")).Bold();
    s.Box(30, 1, 70, 6);
    s.Text(0, 8, 30, 6, QStringLiteral("Signature:")).Name(QStringLiteral("mmSignature")).Bold();
    s.Box(30, 8, 70, 6);
    s.Text(0, 15, 30, 6, QStringLiteral("Date:")).Name(QStringLiteral("mmSignDate")).Bold();
    // The date next to the signature is filled in from the clock at printing, with the time beside
    // it, so there is no box to write in.
    s.Text(30, 15, 22, 6, QStringLiteral("[DATE]"))
        .Name(QStringLiteral("mmPrintDate"))
        .Format(QStringLiteral("dd/mm/yyyy"));
    s.Text(52, 15, 20, 6, QStringLiteral("[TIME]")).Name(QStringLiteral("mmPrintTime")).Format(QStringLiteral("hh:nn"));
    s.Text(0, 22, 30, 6, QStringLiteral("Company Stamp:")).Name(QStringLiteral("mmStamp")).Bold();
    // Ends at 22 + 8 = 30, the full height of the summary. Another line would need a higher band.
    s.Box(30, 22, 70, 8);
    auto pf = page.PageFooter(14);
    pf.Image(0, 0, 30, 12, DespatchNoteClientLogo("PRX.Footer")).Name(QStringLiteral("picFooter"));
    pf.Text(35, 4, 155, 5, DespatchNoteClientText("PRX.System")).Name(QStringLiteral("mmSystem"));
}

void RVN(TReportLayout &l)
{
    auto page = AddA4Page(l);
    auto h = page.PageHeader(60).Name(QStringLiteral("PageHeader1"));
    h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
    h.Text(130, 0, 60, 8, DespatchNoteClientText("RVN.Title")).Name(QStringLiteral("mmTitle")).Font(14, true).Right();
    // Puts the order number under the client's name and first address line. The full client
    // address is printed separately as the source warehouse below.
    h.Text(50, 0, 75, 15, H("CLIENTDESC") + u'\n' + H("CLIENTADDRESS1") + u'\n' + H("ORDERNO"))
        .Name(QStringLiteral("mmClient"));
    h.Text(0, 24, 60, 5, QStringLiteral("Source Warehouse")).Bold();
    h.Text(0, 29, 60, 25,
           H("CLIENTDESC") + u'\n' + H("CLIENTADDRESS1") + u'\n' + H("CLIENTADDRESS2") + u'\n' + H("CLIENTADDRESS3") +
               u'\n' + H("CLIENTADDRESS4"))
        .Name(QStringLiteral("mmSource"));
    h.Text(62, 24, 60, 5, QStringLiteral("Delivery Warehouse")).Bold();
    h.Text(62, 29, 60, 25,
           H("DELLOCATIONNAME") + u'\n' + H("DESTADDRESS1") + u'\n' + H("DESTADDRESS2") + u'\n' + H("DESTADDRESS3") +
               u'\n' + H("DESTADDRESS4"))
        .Name(QStringLiteral("mmDelivery"));
    // Label, column and element name of each reference stay together in one row. The loop below
    // formats the second row as a date by its index, so the Date entry has to keep that place.
    const struct {
        const char *label, *field, *name;
    } refs[] = {{"Invoice No", "DESTREF", "mmInvoiceNo"}, {"Date", "DESPATCHDATE", "mmDate"},
                {"Order No", "ORDERNO", "mmRefOrderNo"},  {"Customer Order No", "DESTREF2", "mmCustomerOrderNo"},
                {"Delivery", "NOTE1", "mmDeliveryNote"},  {"Courier", "COURIERDESC", "mmCourier"}};
    // The labels' column is as wide as its longest label; the values take the rest.
    double labelW = 0;
    // Measured in the default font, since Field draws these labels without bold. The extra 2 units
    // keep the label off its value.
    for (const auto &ref : refs)
        labelW = std::max(labelW, ReportTextWidth(TReportFont(), S(ref.label)) + 2);
    // The block starts at 124 and has 190 - 124 = 66 units. If the longest label came to 32, the
    // values would get 34, so the right edge stays at 190 whatever the labels are. The sixth row
    // ends at 59 in a header of 60.
    for (int i = 0; i < 6; ++i) {
        auto v = Field(h, 124, 24 + 6 * i, labelW, kPortrait - 124 - labelW, refs[i].label, H(refs[i].field),
                       refs[i].name);
        if (i == 1)
            v.Format(QStringLiteral("dd/mm/yyyy"));
    }
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    // The name is more than a label here: the item count in the page footer refers to MasterData1,
    // so the two must be changed together.
    auto b = d.Band().Name(QStringLiteral("MasterData1")).Stretch();
    // PRICE and TOTAL have no field, but because they are named they still get elements, which
    // print empty.
    Columns(page.ColumnHeader(7), b,
            {{"NO", 0, 12, D("LINENO"), "mmLineNo"},
             {"STOCK CODE", 12, 35, D("SKUNO"), "mmSKUNo"},
             {"REPLACEMENT PART SUITABLE FOR :", 47, 83, D("STYLEDESC"), "mmStyleDesc"},
             {"QTY", 130, 20, D("UNITQTY"), "mmQty", true},
             {"PRICE", 150, 20, QString(), "mmPrice", true},
             {"TOTAL", 170, 20, QString(), "mmLineTotal", true}});
    // The third column, the description, is the one that may wrap. A column added before it would
    // shift the index.
    b.Get().elements[2].stretch = true;

    // Holds the forms filled in by hand, which reach down to 92 + 6 = 98. The band does not grow
    // with its content, so added lines have to fit into the 100.
    auto f = page.PageFooter(100).Name(QStringLiteral("PageFooter1"));
    f.Text(0, 0, kPortrait, 5,
           QStringLiteral("These product(s) are not manufactured by or under license from the original vehicle "
                          "manufacturer."))
        .Name(QStringLiteral("mmDisclaimer"));
    f.Text(0, 6, 95, 5, QStringLiteral("STOCK RELEASE AUTHORIZATION")).Bold();
    const char *who[] = {"Checker", "Dispatcher", "Driver"};
    // Three rows from 11 to 28, just above the totals at 30. The cells add up to 22 + 25 + 25 + 23
    // = 95 and stay clear of the payment block at 100.
    for (int i = 0; i < 3; ++i) {
        const double y = 11 + 6 * i;
        f.Text(0, y, 22, 5, S(who[i]));
        f.Text(22, y, 25, 5, QStringLiteral("Name")).Frame(rfBottom);
        f.Text(47, y, 25, 5, QStringLiteral("Signature")).Frame(rfBottom);
        f.Text(72, y, 23, 5, QStringLiteral("dd/mm/yyyy")).Frame(rfBottom);
    }
    f.Text(0, 30, 25, 5, QStringLiteral("Total Items")).Bold();
    f.Text(25, 30, 20, 5, QStringLiteral("[COUNT(MasterData1)]")).Name(QStringLiteral("mmTotalItems"));
    f.Text(50, 30, 25, 5, QStringLiteral("Total Qty's")).Bold();
    f.Text(75, 30, 20, 5, QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]")).Name(QStringLiteral("mmTotalQty"));
    f.Text(100, 6, 90, 5, QStringLiteral("PAYMENT DETAILS")).Bold();
    const char *pay[] = {"Payment Amt", "Cash", "EFT", "Change Given", "Dr/Cr Card", "On Account"};
    // Fills a grid of two columns, row by row: i = 3 goes to the right column of the second row,
    // at 145 and 16. The last row ends at 26, and the signature cells follow at 27.
    for (int i = 0; i < 6; ++i)
        f.Text(100 + 45 * (i % 2), 11 + 5 * (i / 2), 45, 5, S(pay[i])).Frame();
    f.Text(100, 27, 45, 5, QStringLiteral("Cashier")).Frame();
    f.Text(145, 27, 45, 5, QStringLiteral("Driver")).Frame();
    f.Text(0, 37, kPortrait, 14, DespatchNoteClientText("RVN.Terms")).Name(QStringLiteral("mmTerms"));
    // The content is joined from fixed characters, the DESTREF field and the page counters, so it
    // differs from page to page. Code 128 set A has no lower-case letters, so DESTREF must not
    // contain them.
    f.Barcode(0, 52, 120, 14, TBarcodeType::Code128A,
              QStringLiteral("*") + H("DESTREF") + QStringLiteral("0007[PAGE#:2][TOTALPAGES#:2]*"))
        .Name(QStringLiteral("bcPage"))
        .ShowText();
    f.Text(0, 84, kPortrait, 6, QStringLiteral("Signed at: ____________ on this ____ day of ______________ 20__"))
        .Name(QStringLiteral("mmSignedAt"));
    f.Text(0, 92, kPortrait, 6, QStringLiteral("Customer Name: ____________ Customer Signature: ____________"))
        .Name(QStringLiteral("mmCustomer"));
}

void Hexil(TReportLayout &l)
{
    auto page = AddA4Page(l, true);
    // The addresses and general data go into the report title, apart from the order references,
    // which stand in the page header below.
    auto t = page.ReportTitle(50).Name(QStringLiteral("ReportTitle1"));
    t.Barcode(0, 0, 80, 12, TBarcodeType::Code39, H("ORDERNO")).Name(QStringLiteral("bcOrderNo")).ShowText();
    Field(t, 100, 0, 35, 60, "Company :", H("LOCATIONNAME1"), "mmCompany");
    Field(t, 200, 0, 35, 42, "Print Date :", QStringLiteral("[DATE]"), "mmPrintDate")
        .Format(QStringLiteral("dd/mm/yyyy"));
    Field(t, 100, 6, 35, 60, "Customer number :", H("DESTNO"), "mmCustomerNo");
    Field(t, 200, 6, 35, 42, "Order Type :", H("INTERNALORDERTYPE"), "mmOrderType");
    // The two address blocks have six lines each and end at 15 + 32 = 47 of 50. The invoice
    // address is built from the location columns, the shipping address from the destination
    // columns.
    t.Text(0, 15, 35, 5, QStringLiteral("Invoice address :")).Bold();
    t.Text(35, 15, 100, 32,
           H("LOCATIONNAME1") + u'\n' + H("ADDRESS1") + u'\n' + H("ADDRESS2") + u'\n' + H("ADDRESS3") + u'\n' +
               H("POSTALCODE") + u'\n' + H("COUNTRYCODE"))
        .Name(QStringLiteral("mmInvoiceAddress"));
    t.Text(140, 15, 35, 5, QStringLiteral("Shipping address :")).Bold();
    t.Text(175, 15, 100, 32,
           H("DESTNAME2") + u'\n' + H("DESTADDRESS1") + u'\n' + H("DESTADDRESS2") + u'\n' + H("DESTCITY") + u'\n' +
               H("DESTPOSTALCODE") + u'\n' + H("DESTCOUNTRYCODE"))
        .Name(QStringLiteral("mmShippingAddress"));
    auto h = page.PageHeader(32).Name(QStringLiteral("PageHeader1"));
    // One struct type for both lists, which the loop reads side by side. Both need five entries,
    // and a missing column is allowed in the right list only.
    const struct {
        const char *label, *field, *name;
    } left[] = {{"Packing List Number :", "ORDERNO", "mmPackingListNo"},
                {"Order Number :", "INTERNALORDERNO", "mmInternalOrderNo"},
                {"Distribution center :", "DISTRIBUTIONCENTRENAME", "mmDistributionCentre"},
                {"Order Date :", "ORDERDATE", "mmOrderDate"},
                {"Transporter :", "COURIERNAME", "mmTransporter"}},
      right[] = {{"Ordernumber client :", "CUSTOMERORDERNO", "mmCustomerOrderNo"},
                 {"First Delivery Date :", "SHIPFROMDATE", "mmFirstDelivery"},
                 {"Store Code Client :", "CUSTOMERSHOPID", "mmStoreCode"},
                 {"IBS :", nullptr, "mmIBS"},
                 {"Department Code :", "DESTREF2", "mmDepartment"}};
    for (int i = 0; i < 5; ++i) {
        Field(h, 0, 1 + 6 * i, 45, 90, left[i].label, H(left[i].field), left[i].name);
        // IBS has no column, so its value is left empty. Passing the null on to H would give a
        // reference without a column name.
        auto v = Field(h, 140, 1 + 6 * i, 45, 90, right[i].label, right[i].field ? H(right[i].field) : QString(),
                       right[i].name);
        // Only the right-hand value of the second row, the first delivery date, gets the date
        // format. Moving that entry to another row means changing this test.
        if (i == 1)
            v.Format(QStringLiteral("dd/mm/yyyy"));
    }
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    // Length and size share one element with a space between them: 34 and 32 would print as 34 32.
    // Order Line Text is named but has no field, so its column prints empty.
    Columns(page.ColumnHeader(7), d.Band(),
            {{"No.", 0, 15, D("LINENO"), "mmLineNo"},
             {"Style", 15, 45, D("STYLENO"), "mmStyleNo"},
             {"Fabric", 60, 35, D("TYPENO"), "mmFabric"},
             {"Colour", 95, 30, D("COLOURCODE"), "mmColour"},
             {"Lng / Waist", 125, 35, D("PRODUCTLENGTH") + u' ' + D("SIZECODE"), "mmLengthWaist"},
             {"Units", 160, 20, D("UNITQTY"), "mmQty", true},
             {"Order Line Text", 185, 92, QString(), "mmLineText"}});
    auto f = d.Footer(20);
    Field(f, 100, 1, 35, 25, "Total Units :", QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]"), "mmTotal", true);
    // Taken from the order header and not counted from the lines, unlike the unit total above it.
    Field(f, 100, 7, 35, 25, "Total Cartons :", H("HUCOUNT"), "mmTotalCartons", true);
    f.Text(0, 13, kLandscape, 5,
           QStringLiteral("Any complaints should be made within 8 days of delivery. Goods must be returned with "
                          "copy of packinglist."))
        .Name(QStringLiteral("mmComplaints"));
    page.PageFooter(8)
        .Text(0, 1, kLandscape, 6, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
        .Name(QStringLiteral("mmPage"))
        .Right();
}

// Prints three lists one after the other on one page layout: the stock lines, the box contents and
// the BOM lines. Each reads its own dataset, and the order in which the data bands are added is
// the order of the sections.
void WUL(TReportLayout &l)
{
    auto page = AddA4Page(l);
    auto h = page.PageHeader(60).Name(QStringLiteral("PageHeader1"));
    h.Image(0, 0, 70, 30, ReportLogo()).Name(QStringLiteral("picLogo"));
    Field(h, 110, 0, 30, 50, "Delivery Note", H("ORDERNO"), "mmOrderNo", true);
    h.Text(110, 6, 80, 8, QStringLiteral("DESPATCH NOTE")).Name(QStringLiteral("mmTitle")).Font(14, true);
    Field(h, 110, 15, 30, 50, "Despatch Date", H("DESPATCHDATE"), "mmDespatchDate")
        .Format(QStringLiteral("dd/mm/yyyy"));
    h.Text(110, 21, 80, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage"));
    Field(h, 0, 32, 30, 80, "Ship to:", H("DESTNO") + u' ' + H("DESTNAME1"), "mmShipTo");
    Field(h, 0, 38, 30, 80, "Address Line 1:", H("DESTADDRESS1"), "mmAddress1");
    Field(h, 0, 44, 30, 80, "Address Line 2:", H("DESTADDRESS2"), "mmAddress2");
    Field(h, 0, 50, 30, 80, "Address Line 3:", H("DESTCITY"), "mmAddress3");
    // Caption of the first list. It stands in the page header since no data band comes before it
    // that could carry it.
    h.Text(110, 50, 80, 6, QStringLiteral("KIT/SKU Data")).Name(QStringLiteral("mmKitCaption")).Bold();

    auto d1 = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    // The headings go into the data band's own header, not a page column header, because the three
    // lists have different headings.
    Columns(d1.Header(7), d1.Band(),
            {{"KIT/SKU Nr", 0, 45, D("SKUNO"), "mmSKUNo"},
             {" KIT/SKU Description", 45, 115, D("STYLEDESC"), "mmStyleDesc"},
             {"Qty", 160, 30, D("UNITQTY"), "mmQty", true}});
    // The footer of one list carries the caption of the next. If the lists are reordered or one is
    // removed, the captions have to move with them.
    d1.Footer(9).Text(0, 2, 80, 6, QStringLiteral("Box Data")).Name(QStringLiteral("mmBoxCaption")).Bold();

    auto d2 = page.MasterData(QStringLiteral("frxDUDetailsWUL"), 5);
    Columns(d2.Header(7), d2.Band(),
            {{"DU Nr", 0, 45, QStringLiteral("[frxDUDetailsWUL.HUNO]"), "mmDUHUNo"},
             {"SKU Nr", 45, 45, QStringLiteral("[frxDUDetailsWUL.SKUNO]"), "mmDUSKUNo"},
             {" SKU Description", 90, 70, QStringLiteral("[frxDUDetailsWUL.STYLEDESC]"), "mmDUStyleDesc"},
             {"Qty", 160, 30, QStringLiteral("[frxDUDetailsWUL.UNITQTY]"), "mmDUQty", true}});
    // Holds the box count of this list and, from 8 to 14, the caption of the BOM list that
    // follows.
    auto f2 = d2.Footer(15);
    Field(f2, 0, 1, 20, 40, "Boxes: ", QStringLiteral("[frxDUDetailsWUL.HUCOUNT]"), "mmBoxes", true);
    f2.Text(0, 8, 80, 6, QStringLiteral("BOM Data")).Name(QStringLiteral("mmBOMCaption")).Bold();

    auto d3 = page.MasterData(QStringLiteral("frxBOMDetailsWUL"), 5);
    Columns(d3.Header(7), d3.Band(),
            {{"Kit Nr", 0, 45, QStringLiteral("[frxBOMDetailsWUL.KITSKU]"), "mmKitSKU"},
             {"SKU Nr", 45, 45, QStringLiteral("[frxBOMDetailsWUL.SKUNO]"), "mmBOMSKUNo"},
             {" SKU Description", 90, 70, QStringLiteral("[frxBOMDetailsWUL.STYLEDESC]"), "mmBOMStyleDesc"},
             {"Qty", 160, 30, QStringLiteral("[frxBOMDetailsWUL.UNITQTY]"), "mmBOMQty", true}});
}

// Serves two registered notes. The client key chooses the logo alone; the company address is the
// same text for both.
void Fyrsten(TReportLayout &l, const char *client)
{
    auto page = AddA4Page(l);
    auto h = page.PageHeader(88).Name(QStringLiteral("PageHeader1"));
    h.Barcode(0, 0, 70, 12, TBarcodeType::Code39, H("DOCMANNO")).Name(QStringLiteral("bcDocManNo"));
    h.Text(75, 0, 50, 8, QStringLiteral("DELIVERY NOTE")).Name(QStringLiteral("mmTitle")).Font(14, true).Center();
    h.Barcode(130, 0, 60, 12, TBarcodeType::Code39, H("ORDERNO")).Name(QStringLiteral("bcOrderNo"));
    h.Image(0, 14, 45, 20, DespatchNoteClientLogo(client)).Name(QStringLiteral("picLogo"));
    Field(h, 130, 14, 25, 35, "ORDER No:", H("ORDERNO"), "mmOrderNo", true);
    Field(h, 130, 20, 25, 35, "DATE:", D("TRANDATE"), "mmDate").Format(QStringLiteral("dd/mm/yyyy"));
    h.Text(50, 14, 75, 20, DespatchNoteClientText("Fyrsten.Address")).Name(QStringLiteral("mmCompany"));
    // The warehouses come from DESTREF and DESTREF2, which other layouts print as customer,
    // invoice or booking references.
    Field(h, 0, 38, 30, 60, "SOURCE WH:", H("DESTREF"), "mmSourceWH");
    Field(h, 0, 44, 30, 60, "TARGET WH:", H("DESTREF2"), "mmTargetWH");
    h.Text(0, 51, 100, 5, H("DESTNO")).Name(QStringLiteral("mmDestNo")).Bold();
    h.Text(0, 56, 100, 30,
           H("DESTNAME1") + u'\n' + H("DESTNAME2") + u'\n' + H("DESTADDRESS1") + u'\n' + H("DESTADDRESS2") + u'\n' +
               H("REFERENCE1"))
        .Name(QStringLiteral("mmDestination"));
    auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
    // The seven widths add up to 190. MASS, VOLUME and QTY at 135, 153 and 173 are repeated in the
    // page footer, so a moved column needs its total moved too.
    Columns(page.ColumnHeader(7), d.Band(),
            {{"CART No", 0, 16, D("RANK"), "mmRank"},
             {"DU No", 16, 32, D("HUNO"), "mmHUNo"},
             {" STOCK CODE", 48, 32, D("SKUNO"), "mmSKUNo"},
             {"DESCRIPTION", 80, 55, D("STYLEDESC"), "mmStyleDesc"},
             {"MASS", 135, 18, D("WEIGHT"), "mmMass", true},
             {"VOLUME", 153, 20, D("DIMCUBE"), "mmVolume", true},
             {"QTY", 173, 17, D("UNITQTY"), "mmQty", true}});
    // The DU count, mass, volume and value are read as finished figures from the data; the
    // quantity is the only total summed by the report.
    auto f = page.PageFooter(36).Name(QStringLiteral("PageFooter1"));
    f.Text(0, 1, 25, 5, QStringLiteral("TOTALS :")).Bold();
    f.Text(25, 1, 16, 5, D("HUCOUNT")).Name(QStringLiteral("mmTotalDUs"));
    f.Text(48, 1, 30, 5, QStringLiteral("TOTAL PCS")).Bold();
    f.Text(135, 1, 18, 5, D("MASS")).Name(QStringLiteral("mmTotalMass")).Right();
    // A DU of several lines has its box cube on each: the total counts it once.
    f.Text(153, 1, 20, 5, D("TOTALCUBE"))
        .Name(QStringLiteral("mmTotalVolume"))
        .Right();
    f.Text(173, 1, 17, 5, QStringLiteral("[SUM(frxStockDespatched.UNITQTY)]"))
        .Name(QStringLiteral("mmTotalQty"))
        .Right();
    // Two equal signature blocks, DESPATCHED at 0 and RECEIVED at 95. Each is 90 wide at most, so
    // the second ends at 185 of 190.
    for (int i = 0; i < 2; ++i) {
        const double x = 95.0 * i;
        f.Text(x, 8, 90, 5, i ? QStringLiteral("RECEIVED") : QStringLiteral("DESPATCHED")).Bold();
        f.Text(x, 14, 25, 5, QStringLiteral("SIGNATURE:"));
        f.Box(x + 25, 14, 60, 5);
        f.Text(x, 20, 25, 5, QStringLiteral("DATE:"));
        f.Box(x + 25, 20, 60, 5);
    }
    f.Text(0, 28, 30, 5, QStringLiteral("SCALE MASS:"));
    f.Box(30, 28, 40, 5);
    // The label and value are set to stretch, but page footers are left out when bands are made to
    // grow, so a very long value does not enlarge this band.
    Field(f, 95, 28, 35, 40, "TOTAL VALUE:", D("TOTALCOST"), "mmTotalValue", true).Format(QStringLiteral("%2.2f"));
}

// A band holding a growing field grows with it; the page footer keeps its place at the
// foot of the page.
void GrowBandsWithTheirFields(TReportLayout &l)
{
    // Runs over the finished layout, so builders can mark elements as growing without caring about
    // the band. It only ever switches growth on; a band that was set to stretch by its builder
    // stays so.
    l.ForEachBand([](TReportBand &b) {
        if (b.kind == TBandKind::PageFooter)
            return;
        for (const TReportElement &e : b.elements)
            if (e.stretch)
                b.stretch = true;
    });
}

// Registers the layouts through GrowBandsWithTheirFields.
class TClientLayouts
{
public:
    // Keeps a reference to the registry and no copy, so the registry must live at least as long as
    // this helper.
    explicit TClientLayouts(TReportLayoutRegistry &r) : m_r(r) {}
    void Register(const QString &name, std::function<void(TReportLayout &)> build)
    {
        // The builder is moved into the registered function, which does not refer to this object.
        // The layouts therefore stay usable after the local helper in the registration function is
        // gone. The build must come first, since growth is derived from the elements it adds.
        m_r.Register(name, [build = std::move(build)](TReportLayout &l) {
            build(l);
            GrowBandsWithTheirFields(l);
        });
    }

private:
    TReportLayoutRegistry &m_r;
};

} // namespace

// Hands the registry one builder per report name. Callers find a layout by that exact name,
// including odd ones such as the trailing underscores of the first Skeln note.
void RegisterDespatchNoteClientLayouts(TReportLayoutRegistry &registry)
{
    TClientLayouts r(registry);
    // Values are positional: title, olvana, q7r, skeln, castivon. The Skeln row ending in 2 thus
    // has its closing block in the summary, and omitted values keep their defaults.
    const TSizeNote sizeNotes[] = {
        {"frxDNDorvex"},
        {"frxDespatchNoteOlvana", false, true},
        {"frxDNQ7R", true, false, true},
        {"frxDNQ7RTalmi", true, false, true},
        {"frxDNQ7RBlenmar", true, false, true},
        {"frxDespatchNoteSkeln__", true, false, false, 1},
        {"frxDespatchNoteSkeln", true, false, false, 2},
        {"frxDNCastivonDespatchNote", true, false, false, 0, true},
    };
    // Each function captures its own copy of the entry, because the array is local and is gone
    // when the function is called later.
    for (const TSizeNote &n : sizeNotes)
        r.Register(QLatin1String(n.name), [n](TReportLayout &l) { SizeNote(l, n); });
    r.Register(QStringLiteral("frxDespatchNoteVorla"), Vorla);
    r.Register(QStringLiteral("frxDespatchNoteDruvo"), Druvo);
    r.Register(QStringLiteral("frxDespatchNoteMiravel"), Miravel);
    r.Register(QStringLiteral("frxDespatchNoteTrevask"), Trevask);
    // The code completes the report name and is also the key for logo and account, so KPLW gives
    // frxDespatchNoteKPLW and KPLW.Account. A new client here needs an account text as well.
    // Capturing the bare pointer works because string literals last for the whole run.
    for (const char *c : {"KPLW", "YSEN", "BRANTIK", "DRAV", "KRYL"})
        r.Register(QStringLiteral("frxDespatchNote") + QLatin1String(c),
                   [c](TReportLayout &l) { BookingNote(l, TBooking::Operator, c); });
    // VOQ and Skeln use the same builder with their own kind, so a change to BookingNote touches
    // these two and the five operator notes.
    r.Register(QStringLiteral("VOQDespatchNotePortrait"),
               [](TReportLayout &l) { BookingNote(l, TBooking::VOQ, "VOQ"); });
    r.Register(QStringLiteral("SkelnDespatchNotePortrait"),
               [](TReportLayout &l) { BookingNote(l, TBooking::Skeln, "Skeln"); });
    r.Register(QStringLiteral("frxDespatchNote2Skeln"), TwoSkeln);
    r.Register(QStringLiteral("frxDespatchNotePRX"), PRX);
    r.Register(QStringLiteral("frxDespatchNoteRVN"), RVN);
    r.Register(QStringLiteral("frxDespatchNoteHexil"), Hexil);
    r.Register(QStringLiteral("frxDespatchNoteWUL"), WUL);
    // The two names share one layout and differ in the logo key they pass.
    r.Register(QStringLiteral("frxDNFyrsten"), [](TReportLayout &l) { Fyrsten(l, "Fyrsten"); });
    r.Register(QStringLiteral("frxFyrstenJVQ"), [](TReportLayout &l) { Fyrsten(l, "FyrstenJVQ"); });
}
