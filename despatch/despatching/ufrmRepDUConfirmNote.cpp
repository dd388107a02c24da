/*
 * Prints the despatch note for one DU number. Building the form registers a general page layout
 * and three client ones, which refer to their data only through text such as
 * [frxOrderHeader.ORDERNO], so the data set names, those expressions and the selected columns must
 * agree. A print run loads the stock lines first, takes the order ID from them, loads that order,
 * lets the order's client decide the layout and hands both data sets to the report engine. The
 * queries and data sets are members that each run empties and refills.
 */
#include "despatch/despatching/ufrmRepDUConfirmNote.h"

#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLineEdit>

namespace {

const double kWidth = 277; // A4 landscape inside 10 mm side margins

// Builds a placeholder for an order field: "ORDERNO" becomes [frxOrderHeader.ORDERNO]. The prefix
// must match the name the constructor gives FOrderHeader, and the compiler can't check either that
// or the field.
QString H(const char *field)
{
    return QStringLiteral("[frxOrderHeader.%1]").arg(QLatin1String(field));
}

QString S(const char *field)
{
    return QStringLiteral("[frxConfirmedStock.%1]").arg(QLatin1String(field));
}

// The detail columns both kinds of layout share: left, width, caption, field.
struct TColumn {
    double left, width;
    const char *caption, *field;
    bool centred;
};

// Puts each caption and its value at the same left and width, so heading and data stay aligned.
// The array arrives as a bare pointer, so count must equal its real length.
void AddColumns(TDataBandBuilder &data, const TColumn *columns, int count)
{
    auto header = data.Header(7);
    for (int i = 0; i < count; ++i) {
        const TColumn &c = columns[i];
        auto title = header.Text(c.left, 0, c.width, 6, QLatin1String(c.caption)).Bold().Frame(rfAll);
        // Rows get side frames only, which join into continuous vertical rules because the value
        // is as tall as the 5 mm band both callers create. The line at the top of their footers
        // closes the grid.
        auto value = data.Band().Text(c.left, 0, c.width, 5, S(c.field)).Frame(rfLeft | rfRight);
        value.Name(QStringLiteral("mm") + QLatin1String(c.field));
        if (c.centred) {
            title.Center();
            value.Center();
        }
    }
}

// The client layouts: logo, "Ship To:" block, order box on the right.
void ClientLayout(TReportLayoutRegistry &registry, const QString &name, double logoLeft, double logoWidth,
                  const char *duCaption)
{
    // The builder copies what it captures, so it doesn't depend on this call's arguments staying
    // alive. For duCaption only the pointer is copied, so pass a string literal or something else
    // that outlives the registry.
    registry.Register(name, [=](TReportLayout &layout) {
        auto page = AddA4Page(layout, true).Margins(10, 4, 10, 4);
        auto head = page.PageHeader(62).Name(QStringLiteral("PageHeader1"));
        head.Image(logoLeft, 0, logoWidth, 16, ReportLogo()).Name(QStringLiteral("picLogo"));
        head.Text(0, 18, kWidth, 8, QStringLiteral("DESPATCH NOTE")).Name(QStringLiteral("mmTitle")).Font(14, true).Center();
        head.Text(0, 27, 60, 5, QStringLiteral("Ship To:")).Bold();
        const char *lines[] = {"DESTNO", "DESTNAME1", "DESTNAME2", "DESTADDRESS1", "DESTADDRESS2", "DESTCITY",
                               "DESTPOSTALCODE"};
        // Seven lines at a 4 mm pitch: the last starts at 32 + 4 * 6 = 56 and ends at 60, inside
        // the 62 mm header. Another address line needs a taller header and a new loop bound.
        for (int i = 0; i < 7; ++i)
            head.Text(0, 32 + 4 * i, 120, 4, QStringLiteral(" ") + H(lines[i])).Name(QStringLiteral("mmShip%1").arg(i + 1));
        head.Text(170, 28, 107, 5, QStringLiteral("Delivery Note # ") + H("ORDERNO")).Name(QStringLiteral("mmOrderNo")).Bold().Center();
        head.Text(170, 34, 107, 5, QStringLiteral("Customer Ref: ") + H("DESTREF")).Name(QStringLiteral("mmDestRef")).Bold().Center();
        head.Text(170, 40, 107, 5, QStringLiteral("Despatch date: ") + H("DESPATCHDATE"))
            .Name(QStringLiteral("mmDespatchDate"))
            .Bold()
            .Center();
        head.Text(170, 50, 107, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        auto data = page.MasterData(QStringLiteral("frxConfirmedStock"), 5);
        // Each left is the previous left plus width, and the last column ends at 247 + 30 = 277,
        // which is kWidth. Widening one column means moving those after it, and the footer total
        // too if Qty moves.
        const TColumn columns[] = {{0, 20, "Ctn", "HUCOUNT", true},
                                   {20, 50, duCaption, "HUNO", false},
                                   {70, 50, " Style Number", "STYLENO", false},
                                   {120, 127, " Style Description", "STYLEDESC", false},
                                   {247, 30, "Qty", "UNITQTY", true}};
        AddColumns(data, columns, 5);
        auto foot = data.Footer(8);
        foot.Line(0, 0, kWidth, 0);
        foot.Text(200, 1, 47, 5, QStringLiteral("Total:")).Bold().Right();
        foot.Text(247, 1, 30, 5, QStringLiteral("[SUM(frxConfirmedStock.UNITQTY)]")).Name(QStringLiteral("mmTotal")).Bold().Center();
        page.PageFooter(8).Text(0, 1, kWidth, 5, H("NOTE1")).Name(QStringLiteral("mmNote1"));
    });
}

} // namespace

void RegisterDUConfirmNoteLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxDUConfirmNote"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout, true).Margins(10, 4, 10, 4);
        auto head = page.PageHeader(52).Name(QStringLiteral("PageHeader1"));
        head.Image(0, 0, 12, 12, ReportLogo()).Name(QStringLiteral("picIcon"));
        head.Text(15, 2, 120, 9, QStringLiteral("DESPATCH NOTE")).Name(QStringLiteral("mmTitle")).Font(16, true);
        head.Text(0, 15, 20, 5, QStringLiteral("Ship to:")).Bold();
        const char *top[] = {"DESTNO", "DESTNAME1", "DESTNAME2"};
        for (int i = 0; i < 3; ++i)
            head.Text(20, 15 + 4 * i, 120, 4, H(top[i])).Name(QStringLiteral("mmShip%1").arg(i + 1));
        // The address is one text with fixed spaces between its fields, so it may wrap where the
        // client layouts give each field its own line.
        head.Text(20, 29, 120, 4,
                  H("DESTADDRESS1") + QStringLiteral(" ") + H("DESTADDRESS2") + QStringLiteral(" ") + H("DESTCITY")
                      + QStringLiteral(" ") + H("DESTPOSTALCODE") + QStringLiteral(" ") + H("DESTCOUNTRYCODE"))
            .Name(QStringLiteral("mmShipAddress"))
            .Wrap(true);
        const std::pair<const char *, QString> boxes[] = {{"Delivery Note #", H("ORDERNO")},
                                                          {"Despatch date", H("DESPATCHDATE")},
                                                          {"Customer Ref: ", H("DESTREF")}};
        // Caption and value share an edge at 190 + 35 = 225, and the value ends at 277. Tops fall
        // at 2, 10 and 18, leaving 1 mm between the 7 mm boxes.
        for (int i = 0; i < 3; ++i) {
            head.Text(190, 2 + 8 * i, 35, 7, QLatin1String(boxes[i].first)).Frame(rfAll);
            auto value = head.Text(225, 2 + 8 * i, 52, 7, boxes[i].second).Frame(rfAll);
            value.Name(QStringLiteral("mmBox%1").arg(i + 1));
            if (i == 0)
                value.Bold();
            // The date stands alone in its value box, so the format applies to nothing else. This
            // test and the bold one go by position, so reordering boxes means changing them too.
            if (i == 1)
                value.Format(QStringLiteral("dd/mm/yyyy"));
        }
        head.Text(190, 44, 87, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        auto data = page.MasterData(QStringLiteral("frxConfirmedStock"), 5);
        // The data has no size quantities: " Size / Qty" and "Qty" print the unit quantity.
        const TColumn columns[] = {{0, 20, "Ctn", "HUCOUNT", true},
                                   {20, 45, "DU number", "HUNO", false},
                                   {65, 45, " Style Number", "STYLENO", false},
                                   {110, 107, " Style Description", "STYLEDESC", false},
                                   {217, 30, " Size / Qty", "UNITQTY", true},
                                   {247, 30, "Qty", "UNITQTY", true}};
        AddColumns(data, columns, 6);
        auto foot = data.Footer(8);
        foot.Line(0, 0, kWidth, 0);
        foot.Text(200, 1, 47, 5, QStringLiteral("Total:")).Bold().Right();
        // The sum runs over the data set's rows, not the printed columns, so showing UNITQTY in
        // two columns doesn't double it.
        foot.Text(247, 1, 30, 5, QStringLiteral("[SUM(frxConfirmedStock.UNITQTY)]")).Name(QStringLiteral("mmTotal")).Bold().Center();
        page.PageFooter(8).Text(0, 1, kWidth, 5, H("NOTE1")).Name(QStringLiteral("mmNote1"));
    });
    // The three logos differ in width but share a centre: 108 + 60 / 2, 118 + 40 / 2 and 98 + 80 /
    // 2 all give 138, about the middle of the 277 mm width.
    ClientLayout(registry, QStringLiteral("frxDUConfQ7R"), 108, 60, "DU number");
    ClientLayout(registry, QStringLiteral("frxDUConfTalmi"), 118, 40, "DU Number");
    ClientLayout(registry, QStringLiteral("frxDUConfBlenmar"), 98, 80, "DU number");
}

// A null connection falls back to the main database, for the document base and both queries alike.
// The dialog's run callback reads the key when it runs, not here, and prints to "Default".
TfrmRepDUConfirmNote::TfrmRepDUConfirmNote(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> DU Confirmation Note"), {QStringLiteral("DU")}, owner),
      TDocumentForm(TDocument::DUConfirmNote, connection ? connection : &dmMain->dbMain()),
      FConfirmedStock(QStringLiteral("frxConfirmedStock")), FOrderHeader(QStringLiteral("frxOrderHeader"))
{
    setObjectName(QStringLiteral("frmRepDUConfirmNote"));
    KeyEdit()->setObjectName(QStringLiteral("edtHUNo"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FdtConfirmedStock = new TPgQuery(db, this);
    FdtConfirmedStock->setObjectName(QStringLiteral("dtConfirmedStock"));
    FdtOrderHeader = new TPgQuery(db, this);
    FdtOrderHeader->setObjectName(QStringLiteral("dtOrderHeader"));
    RegisterDUConfirmNoteLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return PrintDUConfirmNote(Key(), preview, QStringLiteral("Default")); };
}

TfrmRepDUConfirmNote::~TfrmRepDUConfirmNote() = default;

// The base and both queries have to move together, or one note could mix data from two databases.
// The pointer is passed on as it is, without the constructor's fallback for null.
void TfrmRepDUConfirmNote::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    FdtConfirmedStock->SetConnection(connection);
    FdtOrderHeader->SetConnection(connection);
}

bool TfrmRepDUConfirmNote::PrintDUConfirmNote(const QString &duNo, bool preview, const QString &printerName)
{
    return RunEntry([&] {
        const QString no = duNo.trimmed();
        // Both sets are emptied before any query runs, so a run that fails part way can't leave
        // the previous DU's rows behind.
        FConfirmedStock.Clear();
        FOrderHeader.Clear();
        TPgQuery &stock = *FdtConfirmedStock;
        stock.Close();
        stock.SetSQL(QStringLiteral(
            "SELECT count(*) AS HUCOUNT, h.HUID, h.HUNO, hl.UNITQTY, p.STYLENO, p.STYLEDESC, ol.ORDERID, p.SKUNO "
            "FROM HUHEADER h JOIN HULINE hl ON hl.HUID = h.HUID "
            "JOIN ORDERLINE ol ON ol.ORDERLINEID = hl.ORDERLINEID "
            "JOIN ITEMS i ON i.ITEMID = hl.ITEMID JOIN PRODUCTMASTER p ON p.PRODUCTID = i.PRODUCTID "
            "WHERE h.HUNO = :HUNO AND hl.STATUSID = :STATUSID "
            "GROUP BY h.HUID, h.HUNO, hl.UNITQTY, p.STYLENO, p.STYLEDESC, ol.ORDERID, p.SKUNO "
            "ORDER BY p.STYLENO, p.SKUNO, hl.UNITQTY"));
        stock.ParamByName("HUNO").SetAsString(no);
        // Only lines with status 1320 are read. A DU that exists but has no such line gives no
        // rows, just like an unknown number.
        stock.ParamByName("STATUSID").SetAsInteger(1320);
        stock.Open();
        FConfirmedStock.Fill(stock);
        stock.Close();
        // The first row in the sort order decides which order heads the note. With no rows the ID
        // stays null, which equals no ORDERID in SQL, so the header comes back empty and the run
        // ends in the "Order does not exist" exception below.
        const QVariant orderID = FConfirmedStock.IsEmpty() ? QVariant() : FConfirmedStock.Value(0, QStringLiteral("ORDERID"));
        TPgQuery &header = *FdtOrderHeader;
        header.Close();
        // A field used by a layout must be selected here. The left join keeps an order whose type
        // has no ORDERTYPES row, which an inner join would turn into a missing order.
        header.SetSQL(QStringLiteral(
            "SELECT oh.ORDERID, oh.CLIENTID, oh.ORDERNO, oh.DESPATCHDATE, oh.DESTNO, oh.DESTNAME1, oh.DESTNAME2, "
            "oh.SEQUENCENO, oh.DESTADDRESS1, oh.DESTADDRESS2, oh.DESTCITY, oh.DESTPOSTALCODE, oh.DESTCOUNTRYCODE, "
            "oh.DESTREF, oh.DESTREF2, oh.NOTE1, oh.SALESORG, oh.VASTEXT, ot.ORDERTYPEDESC FROM ORDERHEADER oh "
            "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID WHERE oh.ORDERID = :ORDERID"));
        header.ParamByName("ORDERID").SetValue(orderID);
        header.Open();
        FOrderHeader.Fill(header);
        header.Close();
        if (FOrderHeader.IsEmpty())
            throw Exception(QStringLiteral("Order does not exist"));
        // This has to follow the header load, because the client ID that selects the layout comes
        // from the order row.
        const auto layout = ChooseLayout(
            QStringLiteral("SELECT c.DUCONFIRMNOTE_COMPONENTNAME FROM CLIENTS c WHERE c.CLIENTID = :CLIENTID"),
            [&](TPgQuery &q) { q.ParamByName("CLIENTID").SetValue(FOrderHeader.Value(0, QStringLiteral("CLIENTID"))); },
            QStringLiteral("Order does not exist"));
        TReportEngine engine(*layout);
        engine.AddDataSet(&FOrderHeader);
        engine.AddDataSet(&FConfirmedStock);
        Output(engine, preview, printerName, no);
    });
}
