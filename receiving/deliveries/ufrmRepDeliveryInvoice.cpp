/*
 * Prints one delivery as an invoice or goods received note, in a layout picked by the client of
 * the delivery's purchase order. Layouts are registered when the form is constructed, as builders
 * that place text with field references such as [frxDeliveryLines.SKUNO]. A print run parses the
 * delivery number, chooses the layout, fills the header and line data sets and hands both to the
 * report engine. The layout's name also selects the line query, so a layout's columns and the SQL
 * in linesSql have to be changed together. The data set names given in the constructor must stay
 * equal to those in the field references.
 */
#include "receiving/deliveries/ufrmRepDeliveryInvoice.h"

#include "core/business/uDictionary.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/deliveries/ufrmDeliveries.h"

#include <QDateTime>
#include <QLineEdit>
#include <QShowEvent>

#include <vector>

namespace delivery_invoice_detail {

// These names serve twice: each layout is registered under one, and linesSql compares the chosen
// layout's name with them to pick its columns. Renaming one also affects the lookup, which takes
// the name from the client's DELIVERYINVOICE_COMPONENTNAME.
const char *const kBase = "frxDeliveryInvoice";
const char *const kVorla = "frxDeliveryInvoiceVorla";
const char *const kWUL = "frxDeliveryInvoiceWUL";
const char *const kNewSTD = "frxDeliveryInvoiceNewSTD";
const char *const kPRX = "frxDeliveryInvoicePRX";
const char *const kWemba = "frxDeliveryInvoiceWemba";

// The lines of the delivery's journal per item; corrections and rejections are rows of
// the journal too, so the sums are net. %1 adds columns, %2 adds their grouping.
const char *const kLines =
    "SELECT pm.STYLENO, pm.STYLEDESC, pm.SKUNO, pm.SIZEDESC, pm.COLOURDESC, %3cu.CUSTOMERDESC, i.ITEMATT1, "
    "%4%1sum(dl.RECEIVEDQTY) AS RECEIVEDQTY, sum(dl.STAGEDQTY) AS STAGEDQTY, "
    "sum(dl.STAGEDQTY) - sum(dl.RECEIVEDQTY) AS VARQTY%5 "
    "FROM DELIVERYLINE dl "
    "LEFT JOIN INTAKELINE il ON il.INTAKELINEID = dl.INTAKELINEID "
    "JOIN ITEMS i ON i.ITEMID = dl.ITEMID "
    "JOIN PRODUCTMASTER pm ON pm.PRODUCTID = i.PRODUCTID "
    "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = i.CUSTOMERID "
    "LEFT JOIN CLIENTS c ON c.CLIENTID = cu.CLIENTID "
    "%6"
    "WHERE dl.DELIVERYID = :DELIVERYID "
    "GROUP BY pm.STYLENO, pm.STYLEDESC, pm.SKUNO, pm.SIZEDESC, pm.COLOURDESC, %7cu.CUSTOMERDESC, i.ITEMATT1%2";

// Fills the seven places of kLines for one layout. Whatever is selected without a sum must also go
// into the grouping, so %1 pairs with %2 and %3 with %7, while the ordered quantity in %4 is
// grouped through %2. Base, Vorla and NewSTD have no branch and share the last return.
QString linesSql(const QString &layout)
{
    // Case is ignored here, so a layout name that differs from the constant only in capitals still
    // gets its own query rather than the shared one.
    const auto is = [&layout](const char *name) {
        return layout.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const QString sql = QString::fromLatin1(kLines);
    const QString ordered = QStringLiteral("il.ORDEREDQTY, ");
    // Staged less ordered: 100 ordered and 96 staged give -4. The ordered quantity is not summed,
    // so it has to be in the grouping. A journal row without an intake line has no ordered
    // quantity, and its variance is null.
    const QString advised = QStringLiteral(", sum(dl.STAGEDQTY) - il.ORDEREDQTY AS VARIANCE");
    // The only query without the ordered quantity, so an item's rows are not split by it. PRICE is
    // the cost price times the net staged quantity: 2.50 with 40 staged gives 100.00.
    if (is(kWUL))
        return sql.arg(QStringLiteral("pm.COSTPRICE, "), QStringLiteral(", pm.COSTPRICE"), QString(), QString(),
                       QStringLiteral(", pm.COSTPRICE * sum(dl.STAGEDQTY) AS PRICE"), QString(), QString());
    // COSTPRICE comes from the historical cost row that the intake line points to, not from the
    // product. The extra join is a left join, so lines without such a row stay on the note with a
    // null cost.
    if (is(kPRX))
        return sql.arg(
            QStringLiteral("pm.SUPPLIERNAME, hc.AVERAGECOSTPRICE AS COSTPRICE, "),
            QStringLiteral(", il.ORDEREDQTY, pm.SUPPLIERNAME, hc.AVERAGECOSTPRICE"), QStringLiteral("c.CLIENTNAME, "),
            ordered, advised,
            QStringLiteral("LEFT JOIN HISTORICALCOSTPRICES hc ON hc.HISTORICALCOSTID = il.HISTORICALCOSTID "),
            QStringLiteral("c.CLIENTNAME, "));
    // Adds the intake line's REF1 under the name ALTSKUNO, which the Wemba layout prints as its
    // Alt SKU column. Items that differ only in REF1 become separate lines.
    if (is(kWemba))
        return sql.arg(QStringLiteral("il.REF1 AS ALTSKUNO, "), QStringLiteral(", il.ORDEREDQTY, il.REF1"),
                       QStringLiteral("c.CLIENTNAME, "), ordered, advised, QString(), QStringLiteral("c.CLIENTNAME, "));
    // With several arguments, arg() replaces the places in one pass by number, not by their
    // position in the text. An empty argument removes its place.
    return sql.arg(QString(), QStringLiteral(", il.ORDEREDQTY"), QStringLiteral("c.CLIENTNAME, "), ordered, advised,
                   QString(), QStringLiteral("c.CLIENTNAME, "));
}

// One column of the line table: the same entry yields the heading, the detail cell and, if total
// is set, the sum in the footer. Widths are in millimetres and add up from the left edge, so
// together they should not exceed printableWidth().
struct TInvoiceColumn {
    const char *title;
    const char *field;
    double width;
    // Right-aligns heading and cell only. It adds no sum; that takes total as well.
    bool number = false;
    bool total = false;
    // Null prints the value without a format of its own. Otherwise addInvoice applies it to the
    // cell and to its total alike.
    const char *format = nullptr;
};

// A caption and the frxDeliveryHeader column printed beside it. The same column may appear twice
// with different formats, as the arrival date and time do.
struct TInvoiceField {
    const char *caption;
    const char *field;
    const char *format = nullptr;
};

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// The header's caption and value pairs in two columns of rows.
void addFields(TBandBuilder &b, double top, double left, const std::vector<TInvoiceField> &fields,
               double captionWidth = 28, double valueWidth = 62)
{
    double y = top;
    // Rows are 4.5 mm apart, so seven fields from 28 mm down end at 59.5 mm. The value's name is
    // built from the caption without blanks and colons, "PO Number:" giving mmHdrPONumber, so two
    // fields of one layout should not share a caption.
    for (const TInvoiceField &f : fields) {
        b.Text(left, y, captionWidth, 4.5, L(f.caption)).Font(9, true);
        auto v =
            b.Text(left + captionWidth, y, valueWidth, 4.5, QStringLiteral("[frxDeliveryHeader.%1]").arg(L(f.field)))
                .Name(QStringLiteral("mmHdr") + L(f.caption).remove(u' ').remove(u':'))
                .Font(9);
        if (f.format)
            v.Format(L(f.format));
        y += 4.5;
    }
}

// A4 width in millimetres less the 4 mm margin on either side that the layouts set: 202 upright,
// 289 landscape. Changing the margins means changing the 8 here too.
double printableWidth(bool landscape)
{
    return (landscape ? 297 : 210) - 8;
}

// Page header, the line columns with their totals, and the signature.
void addInvoice(TReportLayoutRegistry &registry, const char *name, const QString &title, bool landscape,
                const std::vector<TInvoiceField> &left, const std::vector<TInvoiceField> &right,
                std::vector<TInvoiceColumn> columns, bool secondLogo, bool stretchLines)
{
    // The builder captures by copy because the vectors passed in are gone once registration
    // returns. The column and field texts are bare pointers, which works because they point to
    // string literals.
    registry.Register(L(name), [=](TReportLayout &layout) {
        auto page = AddA4Page(layout, landscape);
        page.Margins(4, 4, 4, 4);
        const double w = printableWidth(landscape);
        // The longer of the two field columns sets the header's height. Fields start at 28 mm and
        // the band is 30 mm plus the rows, which leaves 2 mm below the last one: eight rows make
        // 66 mm.
        const double rows = double(std::max(left.size(), right.size()));
        auto h = page.PageHeader(30 + rows * 4.5).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 40, 18, ReportLogo()).Name(QStringLiteral("picLogo"));
        // Placed from 12 to 26 mm, between the page and print date texts that end at 10 mm and the
        // fields that start at 28 mm.
        if (secondLogo)
            h.Image(w - 40, 12, 40, 14, ReportLogo()).Name(QStringLiteral("picLogo2"));
        // The title runs from 45 mm to w - 55, exactly where the page number box begins, so the
        // two cannot overlap at either page width.
        h.Text(45, 2, w - 100, 9, title).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
        h.Text(w - 55, 0, 55, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmPage"))
            .Right();
        h.Text(w - 55, 5, 55, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        addFields(h, 28, 0, left);
        addFields(h, 28, w / 2, right);

        // The name must equal that of the FLines data set, which PrintDeliveryInvoice adds to the
        // engine. The cells and sums below refer to it as well.
        auto d = page.MasterData(QStringLiteral("frxDeliveryLines"), 5);
        // The band and its cells take the same flag, as a cell that grows with its text needs a
        // band that grows with it.
        d.Band().Name(QStringLiteral("MasterData1")).Stretch(stretchLines);
        auto ch = d.Header(6).Name(QStringLiteral("Header1")).ReprintOnNewPage();
        // The 24 mm hold the totals at 1 mm and the signature at 17 mm, which leaves a gap to sign
        // in above its top line.
        auto f = d.Footer(24).Name(QStringLiteral("Footer1"));
        double x = 0;
        bool first = true;
        for (const TInvoiceColumn &c : columns) {
            auto t = ch.Text(x, 0, c.width, 5, L(c.title)).Font(8, true).Frame(rfBottom);
            auto v = d.Band()
                         .Text(x, 0, c.width, 5, QStringLiteral("[frxDeliveryLines.%1]").arg(L(c.field)))
                         .Name(QStringLiteral("mm") + L(c.field))
                         .Font(8)
                         .Stretch(stretchLines);
            if (c.number) {
                t.Right();
                v.Right();
            }
            if (c.format)
                v.Format(L(c.format));
            if (c.total) {
                auto s = f.Text(x, 1, c.width, 5, QStringLiteral("[SUM(frxDeliveryLines.%1)]").arg(L(c.field)))
                             .Name(QStringLiteral("mmTotal") + L(c.field))
                             .Font(8, true)
                             .Right()
                             .Frame(rfTop);
                if (c.format)
                    s.Format(L(c.format));
                // The label is written once, in the 20 mm left of the first totalled column. That
                // space is free because no column before it has a total; in advisedColumns() the
                // label covers 137 to 157 mm. A totalled first column would push it off the page.
                if (first) {
                    f.Text(x - 20, 1, 20, 5, QStringLiteral("Total:")).Font(8, true).Right();
                    first = false;
                }
            }
            // Advances for every column, totalled or not, so that heading, cell and sum share one
            // left edge.
            x += c.width;
        }
        f.Text(0, 17, 70, 5, QStringLiteral("Authorised Signature")).Name(QStringLiteral("mmSignature")).Frame(rfTop);
    });
}

// Header fields from the order and the delivery that the layouts built by addInvoice start from.
// Their order matters: the NewSTD layout inserts its arrival time by position. In the formats mm
// is the month and nn the minutes.
std::vector<TInvoiceField> baseLeft()
{
    return {{"Delivery", "DELIVERYID"},
            {"Arrival date:", "ARRIVALDATE", "dd/mm/yyyy"},
            {"PO Number:", "PONO"},
            {"Delivery date:", "ACCEPTDATE", "dd/mm/yyyy"},
            {"References 1:", "REF1"},
            {"2:", "REF2"},
            {"3:", "REF3"}};
}

// The supplier's fields come from the LOCATIONS row of the delivery's purchase order, so they
// depend on the delivery having an order.
std::vector<TInvoiceField> baseRight()
{
    return {{"Supplier:", "LOCATIONNAME1"}, {"Postal code:", "POSTALCODE"}, {"Address 1:", "ADDRESS1"},
            {"Address 2:", "ADDRESS2"},     {"Address 3:", "ADDRESS3"},     {"Country code:", "COUNTRYCODE"},
            {"Telephone:", "TELEPHONE"}};
}

// Used by Vorla and NewSTD. Received prints STAGEDQTY here, the quantity VARIANCE is worked out
// from, so the figures of a row agree: 100 advised, 96 received, -4 variance. The base layout's
// Received column prints RECEIVEDQTY instead.
std::vector<TInvoiceColumn> advisedColumns()
{
    return {{"Client", "CLIENTNAME", 30},
            {"Customer", "CUSTOMERDESC", 35},
            {" SKU", "SKUNO", 35},
            {" Style Description", "STYLEDESC", 57},
            {"Advised", "ORDEREDQTY", 15, true, true},
            {"Received", "STAGEDQTY", 15, true, true},
            {"Variance", "VARIANCE", 15, true, true}};
}

// Built separately from addInvoice because its title, column set, footer and signature block
// differ. A change to the common look in addInvoice has to be repeated here.
void addPRX(TReportLayoutRegistry &registry)
{
    registry.Register(L(kPRX), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        page.Margins(4, 4, 4, 4);
        const double w = printableWidth(false);
        auto h = page.PageHeader(62).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 40, 18, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(45, 2, w - 100, 9, QStringLiteral("Goods Received Note"))
            .Name(QStringLiteral("mmTitle"))
            .Font(16, true)
            .Center();
        h.Text(w - 55, 0, 55, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmPage"))
            .Right();
        h.Text(w - 55, 5, 55, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        addFields(h, 28, 0,
                  {{"PO Number:", "PONO"},
                   {"Delivery", "DELIVERYID"},
                   {"Arrival date:", "ARRIVALDATE", "dd/mm/yyyy hh:nn"},
                   {"Delivery date:", "ACCEPTDATE", "dd/mm/yyyy hh:nn"}});
        addFields(h, 28, w / 2,
                  {{"Supplier:", "LOCATIONNAME1"},
                   {"References 1:", "REF1"},
                   {"2:", "REF2"},
                   {"3:", "REF3"},
                   {"Telephone:", "TELEPHONE"}});
        // The widths add up to the full 202 mm. The position of the total label below relies on
        // the last two being 20 mm each.
        const TInvoiceColumn columns[] = {{"Supplier SKU", "SUPPLIERNAME", 40},
                                          {" SKU", "SKUNO", 40},
                                          {"Description", "STYLEDESC", 82},
                                          {"Advised", "ORDEREDQTY", 20, true, true},
                                          {"Received", "STAGEDQTY", 20, true, true}};
        auto d = page.MasterData(QStringLiteral("frxDeliveryLines"), 5);
        d.Band().Name(QStringLiteral("MasterData1"));
        auto ch = d.Header(6).Name(QStringLiteral("Header1")).ReprintOnNewPage();
        auto f = d.Footer(8).Name(QStringLiteral("Footer1"));
        double x = 0;
        for (const TInvoiceColumn &c : columns) {
            auto t = ch.Text(x, 0, c.width, 5, L(c.title)).Font(8, true).Frame(rfBottom);
            auto v = d.Band()
                         .Text(x, 0, c.width, 5, QStringLiteral("[frxDeliveryLines.%1]").arg(L(c.field)))
                         .Name(QStringLiteral("mm") + L(c.field))
                         .Font(8);
            if (c.number) {
                t.Right();
                v.Right();
                f.Text(x, 1, c.width, 5, QStringLiteral("[SUM(frxDeliveryLines.%1)]").arg(L(c.field)))
                    .Name(QStringLiteral("mmTotal") + L(c.field))
                    .Font(8, true)
                    .Right()
                    .Frame(rfTop);
            }
            x += c.width;
        }
        // After the loop x is the right edge, 202. Going back 60 mm passes the two 20 mm totals
        // and the label's own width, so the label covers 142 to 162 mm, right before the Advised
        // total.
        f.Text(x - 60, 1, 20, 5, QStringLiteral("Total:")).Font(8, true).Right();
        // The signature block sits at the foot of the last page.
        auto s = page.ReportSummary(34).Name(QStringLiteral("ReportSummary1")).AlignToBottom();
        const char *const sign[] = {"Name:", "Signature:", "Date:", "Company Stamp:"};
        // Rows are 8 mm apart and the fourth ends at 31 mm, inside the 34 mm band. The index 2 is
        // the date row, which prints the time of the run; the others get a line to write on.
        // Reordering the captions means changing that index.
        for (int i = 0; i < 4; ++i) {
            s.Text(0, 2 + 8 * i, 35, 5, L(sign[i])).Font(9, true);
            if (i == 2)
                s.Text(35, 2 + 8 * i, 60, 5, QStringLiteral("[NOW]"))
                    .Name(QStringLiteral("mmSignDate"))
                    .Format(QStringLiteral("dd/mm/yyyy hh:nn"));
            else
                s.Line(35, 7 + 8 * i, 120, 7 + 8 * i);
        }
        auto pf = page.PageFooter(12).Name(QStringLiteral("PageFooter1"));
        pf.Image(0, 0, 30, 10, ReportLogo()).Name(QStringLiteral("picFooter"));
        pf.Text(35, 3, w - 35, 5, QStringLiteral("Printed from Zarn5 warehouse management"))
            .Name(QStringLiteral("mmPrintedFrom"))
            .Font(7);
    });
}

} // namespace delivery_invoice_detail

// Adds all six layouts to the registry. A layout may only use line columns that linesSql selects
// for its name, and header columns that the query in PrintDeliveryInvoice returns.
void RegisterDeliveryInvoiceLayouts(TReportLayoutRegistry &registry)
{
    using namespace delivery_invoice_detail;
    const QString title = QStringLiteral("DELIVERY INVOICE");
    // The widths add up to 202 mm, the whole upright page: 166 for the texts and 36 for the three
    // quantities. Widening one column means narrowing another.
    const std::vector<TInvoiceColumn> base = {{"Customer", "CUSTOMERDESC", 30},
                                              {" Att 1", "ITEMATT1", 18},
                                              {" Style", "STYLENO", 22},
                                              {" Style Description", "STYLEDESC", 40},
                                              {" Colour", "COLOURDESC", 18},
                                              {" Size", "SIZEDESC", 14},
                                              {" SKU", "SKUNO", 24},
                                              {"Received", "RECEIVEDQTY", 12, true, true},
                                              {"Staged", "STAGEDQTY", 12, true, true},
                                              {"Var", "VARQTY", 12, true, true}};
    addInvoice(registry, kBase, title, false, baseLeft(), baseRight(), base, false, false);

    // The door makes eight fields on the right against seven on the left, so the header grows by
    // one row to 66 mm.
    std::vector<TInvoiceField> vorlaRight = baseRight();
    vorlaRight.push_back({"Receiving Door:", "BINNO"});
    addInvoice(registry, kVorla, title, false, baseLeft(), vorlaRight, advisedColumns(), true, false);

    // PRICE exists only in the query for this layout. Its format also applies to the sum in the
    // footer.
    addInvoice(registry, kWUL, title, false, baseLeft(), baseRight(),
               {{" Customer", "CUSTOMERDESC", 30},
                {" Style", "STYLENO", 22},
                {" Style Description", "STYLEDESC", 45},
                {" Size", "SIZEDESC", 15},
                {" SKU", "SKUNO", 26},
                {"Received", "RECEIVEDQTY", 14, true, true},
                {"Staged", "STAGEDQTY", 14, true, true},
                {"Var", "VARQTY", 14, true, true},
                {" Tot Price", "PRICE", 22, true, true, "#,##0.00"}},
               false, false);

    std::vector<TInvoiceField> newLeft = baseLeft();
    // Position 2 puts the time directly below the arrival date and above the PO number. Both rows
    // read ARRIVALDATE, one showing the day and the other the time.
    newLeft.insert(newLeft.begin() + 2, {"Arrival time:", "ARRIVALDATE", "hh:nn"});
    std::vector<TInvoiceField> newRight = baseRight();
    newRight.push_back({"Accepted date:", "ACCEPTDATE", "dd/mm/yyyy"});
    newRight.push_back({"Accepted time:", "ACCEPTDATE", "hh:nn"});
    addInvoice(registry, kNewSTD, title, false, newLeft, newRight, advisedColumns(), false, true);

    addPRX(registry);

    std::vector<TInvoiceField> wembaLeft = baseLeft();
    // The header query puts N/A here when the delivery has no ASN, so the field does not stay
    // blank.
    wembaLeft.push_back({"ASN", "ASNNO"});
    // Landscape, because eleven columns need 289 mm.
    addInvoice(registry, kWemba, title, true, wembaLeft, baseRight(),
               {{"Customer", "CUSTOMERDESC", 35},
                {" Att 1", "ITEMATT1", 22},
                {" Style", "STYLENO", 28},
                {" Style Description", "STYLEDESC", 60},
                {" Colour", "COLOURDESC", 24},
                {" Size", "SIZEDESC", 18},
                {" SKU", "SKUNO", 30},
                {" Alt SKU", "ALTSKUNO", 30},
                {"Recd.", "RECEIVEDQTY", 14, true, true},
                {"Staged", "STAGEDQTY", 14, true, true},
                {"Var", "VARQTY", 14, true, true}},
               false, false);
}

TfrmRepDeliveryInvoice::TfrmRepDeliveryInvoice(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Delivery Invoice"), {QStringLiteral("Delivery")}, owner),
      TDocumentForm(TDocument::DeliveryInvoice, connection ? connection : &dmMain->dbMain()),
      FHeader(QStringLiteral("frxDeliveryHeader")), FLines(QStringLiteral("frxDeliveryLines"))
{
    setObjectName(QStringLiteral("frmRepDeliveryInvoice"));
    KeyEdit()->setObjectName(QStringLiteral("edtDeliveryID"));
    // The same fallback as in the base class call above, so that the layout choice and both data
    // queries start on one connection. Without a connection argument the data module must already
    // exist.
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FdtDeliveryHeader = new TPgQuery(db, this);
    FdtDeliveryHeader->setObjectName(QStringLiteral("dtDeliveryHeader"));
    FdtDeliveryLines = new TPgQuery(db, this);
    FdtDeliveryLines->setObjectName(QStringLiteral("dtDeliveryLines"));
    // Must come before the first run, since PrintDeliveryInvoice picks from this form's own
    // registry.
    RegisterDeliveryInvoiceLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return PrintDeliveryInvoice(Key(), preview); };
}

TfrmRepDeliveryInvoice::~TfrmRepDeliveryInvoice() = default;

// The base class and both queries each hold a connection. Switching only the base would leave the
// invoice data coming from the previous one.
void TfrmRepDeliveryInvoice::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    FdtDeliveryHeader->SetConnection(connection);
    FdtDeliveryLines->SetConnection(connection);
}

void TfrmRepDeliveryInvoice::showEvent(QShowEvent *event)
{
    // Both base classes have a SetInitialKey, hence the qualified calls, and each is given the
    // number. This happens before the inherited showEvent so that the key is in place when the
    // dialog sets itself up.
    if (DeliveryID > 0) {
        TDocumentForm::SetInitialKey(QString::number(DeliveryID));
        TfrmDocumentDialog::SetInitialKey(QString::number(DeliveryID));
    }
    TfrmDocumentDialog::showEvent(event);
}

// Adds the page exports to the usual preview options and puts the key into the workbook's file
// name, so delivery 123 gives a name ending in 123.xlsx.
TReportPreviewOptions TfrmRepDeliveryInvoice::PreviewOptionsFor(const QString &key, const TRenderedReport &report) const
{
    TReportPreviewOptions o = PreviewOptions(key);
    AddPageExports(o, report, QStringLiteral("Zarn5DeliveryInvoice.") + key + QStringLiteral(".xlsx"), true);
    return o;
}

// Everything runs inside RunEntry, so an exception thrown at any step ends the print and becomes
// the error box and the false result.
bool TfrmRepDeliveryInvoice::PrintDeliveryInvoice(const QString &deliveryNo, bool preview)
{
    return RunEntry(
        [&] {
            using namespace delivery_invoice_detail;
            const QString no = deliveryNo.trimmed();
            bool isNumber = false;
            const int deliveryId = no.toInt(&isNumber);
            const QString notFound = QStringLiteral("Delivery does not exist.");
            // Empty text, letters and numbers too large for an int all fail the conversion and get
            // the same message as an unknown delivery. Blanks around the number are accepted.
            if (!isNumber)
                throw Exception(notFound);
            // The left joins keep a row for a delivery without an order or client, with a null
            // layout name. That differs from no row at all, which means the delivery does not
            // exist.
            const auto layout = ChooseLayout(
                QStringLiteral("SELECT c.DELIVERYINVOICE_COMPONENTNAME FROM DELIVERYHEADER dh "
                               "LEFT JOIN POHEADER po ON po.POID = dh.POID "
                               "LEFT JOIN CLIENTS c ON c.CLIENTID = po.CLIENTID "
                               "WHERE dh.DELIVERYID = :DELIVERYID LIMIT 1"),
                [&](TPgQuery &q) { q.ParamByName("DELIVERYID").SetAsInteger(deliveryId); }, notFound);

            TReportEngine engine(*layout);
            // A value, never read as a template.
            engine.SetVariable(QStringLiteral("ITEMATT1"),
                               gDictionary ? gDictionary->GetValue(QStringLiteral("ItemAtt1")) : QString());
            engine.SetVariable(QStringLiteral("NOW"), QDateTime::currentDateTime());

            // The delivery's columns come last so that they win over the order's and the
            // supplier's of the same name (the references, the status).
            FdtDeliveryHeader->Close();
            // The bin and ASN numbers are joined by left joins too, so a missing door, ASN, order
            // or supplier does not lose the header row.
            FdtDeliveryHeader->SetSQL(QStringLiteral(
                "SELECT po.*, l.*, dh.*, b.BINNO, coalesce(a.ASNNO, 'N/A') AS ASNNO FROM DELIVERYHEADER dh "
                "LEFT JOIN POHEADER po ON po.POID = dh.POID "
                "LEFT JOIN LOCATIONS l ON l.LOCATIONID = po.LOCATIONID "
                "LEFT JOIN BINS b ON b.BINID = dh.BINID "
                "LEFT JOIN ASNHEADER a ON a.ASNID = dh.ASNID "
                "WHERE dh.DELIVERYID = :DELIVERYID"));
            FdtDeliveryHeader->ParamByName("DELIVERYID").SetAsInteger(deliveryId);
            FdtDeliveryHeader->Open();
            // Fill takes the rows over, which is why the query can be closed before the engine
            // reads the data.
            FHeader.Fill(*FdtDeliveryHeader);
            FdtDeliveryHeader->Close();
            // Checked again because this is a separate query, and the delivery may have gone since
            // the layout was chosen. Having no lines is not an error: the report then goes out
            // with its header alone.
            if (FHeader.IsEmpty())
                throw Exception(notFound);

            // If an earlier run failed between Open and Close, the query is still open, so it is
            // closed before its SQL is replaced.
            FdtDeliveryLines->Close();
            // Rebuilt on each run, as the next delivery may belong to a client with another
            // layout.
            FdtDeliveryLines->SetSQL(linesSql(layout->Name()));
            FdtDeliveryLines->ParamByName("DELIVERYID").SetAsInteger(deliveryId);
            FdtDeliveryLines->Open();
            FLines.Fill(*FdtDeliveryLines);
            FdtDeliveryLines->Close();

            // The engine receives pointers to the form's members, which outlive the local engine.
            // Both sets must be filled before Output.
            engine.AddDataSet(&FHeader);
            engine.AddDataSet(&FLines);
            Output(engine, preview, QStringLiteral("Default"), no);
        },
        true);
}

// DeliveryID has to be set before exec, because showEvent reads it. The result is false however
// the dialog ends.
bool OpenDeliveryInvoice(const TDeliveryActionContext &context)
{
    TfrmRepDeliveryInvoice dialog(context.Owner);
    dialog.DeliveryID = context.DeliveryID;
    dialog.exec();
    return false;
}
