/*
 * Prints despatch notes, one order from the dialog or the pending orders in a batch.
 * PrintDespatchNote finds the layout of the order's client, opens the header query by order
 * number, takes ORDERID from its first row and runs the detail query that belongs to the layout
 * name. Layouts and SQL are tied by text only: bracketed fields name a dataset and a column, so
 * both sides must change together. The batch reuses one form and marks an order after its note
 * printed.
 */
#include "labels/forms/ufrmRepDespatchNote.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "labels/forms/uDespatchNoteStatus.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

const char *const kHexil = "frxDespatchNoteHexil";
const char *const kWUL = "frxDespatchNoteWUL";

// Compares the whole name and ignores case, so a layout name in another case still reaches its own
// query.
bool Is(const QString &name, const char *layout)
{
    return name.compare(QLatin1String(layout), Qt::CaseInsensitive) == 0;
}

bool IsOneOf(const QString &name, std::initializer_list<const char *> layouts)
{
    for (const char *l : layouts)
        if (Is(name, l))
            return true;
    return false;
}

// The order's despatched rows with their item and product; o carries the ORDERID
// parameter once for the whole statement.
const char *const kFrom = "FROM o "
                          "JOIN STOCKDESPATCHED sd ON sd.ORDERID = o.ORDERID "
                          "JOIN ITEMS i ON i.ITEMID = sd.ITEMID "
                          "JOIN PRODUCTMASTER p ON p.PRODUCTID = i.PRODUCTID ";
// Must open any statement that uses kFrom, kHUCount, kMass or kTotalCube, since they read
// o.ORDERID. A grouped statement with one of the three subselects also needs o.ORDERID in GROUP
// BY, or PostgreSQL rejects the outer column.
const char *const kOrder = "WITH o AS (SELECT CAST(:ORDERID AS integer) AS ORDERID) ";
// Counts the units of the whole order, so each detail row carries the same figure however it is
// grouped.
const char *const kHUCount =
    "(SELECT count(DISTINCT x.HUID) FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID) AS HUCOUNT";
// Weight and cube totals count each despatch unit once, however many rows it has; units
// of equal weight or size each count.
const char *const kMass = "(SELECT sum(u.WEIGHT) FROM (SELECT max(x.WEIGHT) AS WEIGHT FROM STOCKDESPATCHED x "
                          "WHERE x.ORDERID = o.ORDERID GROUP BY x.HUID) u) AS MASS";
// Has no alias, as callers name it DIMCUBE or TOTALCUBE. A unit with three rows of 0.5 and another
// with two rows of 0.5 give 1.0, not 2.5. The inner join drops units without a dimension.
const char *const kTotalCube = "(SELECT sum(u.DIMCUBE) FROM (SELECT max(dm.DIMCUBE) AS DIMCUBE FROM STOCKDESPATCHED x "
                               "JOIN DIMENSIONS dm ON dm.DIMENSIONID = x.DIMENSIONID "
                               "WHERE x.ORDERID = o.ORDERID GROUP BY x.HUID) u)";

// Joins the parts with nothing between them: the parts have to bring their own spaces and commas,
// or two SQL words run together.
QString Sql(std::initializer_list<const char *> parts)
{
    QString s;
    for (const char *p : parts)
        s += QString::fromLatin1(p);
    return s;
}

} // namespace

// Returns the statement of the first branch that matches the name. The GROUP BY of a branch
// decides what makes a line; a plain column added to a grouped SELECT has to go into GROUP BY too.
QString DespatchNoteDetailSQL(const QString &name)
{
    // These layouts share one database function. The base layout below reads HUCOUNT, HUNO,
    // STYLENO, STYLEDESC, SIZEQTY1 to SIZEQTY4 and LINEQTY from its result.
    if (IsOneOf(name, {"frxDespatchNote", "frxDespatchNoteOlvana", "frxDNQ7R", "frxDNQ7RTalmi", "frxDNQ7RBlenmar",
                       "frxDespatchNoteSkeln__", "frxDespatchNoteSkeln", "frxDespatchNote2Skeln",
                       "frxDNCastivonDespatchNote", "frxDNDorvex"}))
        return QStringLiteral("SELECT * FROM SP_DESPATCHNOTEDETAIL(CAST(:ORDERID AS integer))");
    // A product spread over several units gives one line, but two selling prices give two.
    // row_number runs after the grouping and sorts like the final ORDER BY, so LINENO counts 1, 2,
    // 3 down the page.
    if (Is(name, "frxDespatchNoteRVN"))
        return Sql({kOrder,
                    "SELECT sum(sd.UNITQTY) AS UNITQTY, p.SKUNO, p.STYLEDESC, p.SELLPRICE, "
                    "row_number() OVER (ORDER BY p.SKUNO, p.STYLEDESC, p.SELLPRICE) AS LINENO ",
                    kFrom, "GROUP BY p.SKUNO, p.STYLEDESC, p.SELLPRICE ORDER BY p.SKUNO, p.STYLEDESC, p.SELLPRICE"});
    if (Is(name, "frxDespatchNotePRX"))
        return Sql({kOrder, "SELECT sd.HUNO, sum(sd.UNITQTY) AS UNITQTY ", kFrom, "GROUP BY sd.HUNO ORDER BY sd.HUNO"});
    // ORDERNR is the order number with every 'SO' removed: SO1234 becomes 1234. MASS, HUCOUNT and
    // DIMCUBE are totals of the order repeated on each line, while WEIGHT is the row's own and
    // also splits lines, being grouped.
    if (IsOneOf(name, {"SkelnDespatchNotePortrait", "VOQDespatchNotePortrait", "frxDespatchNoteKPLW",
                       "frxDespatchNoteDRAV", "frxDespatchNoteYSEN", "frxDespatchNoteKRYL", "frxDespatchNoteBRANTIK"}))
        return Sql(
            {kOrder,
             "SELECT replace(oh.ORDERNO, 'SO', '') AS ORDERNR, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, sd.WEIGHT, ",
             kMass, ", sum(sd.UNITQTY) AS UNITQTY, ", kHUCount, ", ", kTotalCube, " AS DIMCUBE ", kFrom,
             "JOIN ORDERHEADER oh ON oh.ORDERID = o.ORDERID "
             "GROUP BY o.ORDERID, oh.ORDERNO, sd.HUNO, p.STYLENO, p.STYLEDESC, sd.WEIGHT, p.SKUNO "
             "ORDER BY sd.HUNO, p.STYLENO, p.SKUNO"});
    if (Is(name, "frxDespatchNoteVorla"))
        return Sql(
            {kOrder, "SELECT sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, sum(sd.UNITQTY) AS UNITQTY, ", kHUCount, " ",
             kFrom,
             "GROUP BY o.ORDERID, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC ORDER BY sd.HUNO, p.STYLENO, p.SKUNO"});
    // Item attributes are grouped as well: one product in one unit with two ITEMATT1 values gives
    // two lines. SIZESORT puts the sizes in order before the SKU does.
    if (Is(name, "frxDespatchNoteDruvo"))
        return Sql({kOrder,
                    "SELECT sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, p.SIZEDESC, i.ITEMATT1, i.ITEMATT2, "
                    "sum(sd.UNITQTY) AS UNITQTY, ",
                    kHUCount, " ", kFrom,
                    "GROUP BY o.ORDERID, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, p.SIZEDESC, i.ITEMATT1, "
                    "i.ITEMATT2 "
                    "ORDER BY sd.HUNO, p.STYLENO, p.SIZESORT, p.SKUNO"});
    // The same lines without the item attributes, so items that differ only in those are summed
    // together.
    if (IsOneOf(name, {"frxDespatchNoteMiravel", "frxDespatchNoteTrevask"}))
        return Sql({kOrder, "SELECT sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, p.SIZEDESC, ", kHUCount,
                    ", sum(sd.UNITQTY) AS UNITQTY ", kFrom,
                    "GROUP BY o.ORDERID, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, p.SIZEDESC "
                    "ORDER BY sd.HUNO, p.STYLENO, p.SIZESORT, p.SKUNO"});
    // Lines follow the order lines, so one packed in several units is summed into a single line.
    // The left join keeps despatched rows without an order line; their LINENO is null, which
    // PostgreSQL sorts last.
    if (Is(name, kHexil))
        return Sql({kOrder,
                    "SELECT p.SKUNO, p.STYLENO, p.TYPENO, p.PRODUCTLENGTH, p.COLOURCODE, p.SIZECODE, sum(sd.UNITQTY) "
                    "AS UNITQTY, ",
                    kHUCount, ", ol.LINENO ", kFrom,
                    "LEFT JOIN ORDERLINE ol ON ol.ORDERLINEID = sd.ORDERLINEID "
                    "GROUP BY o.ORDERID, p.PRODUCTID, p.SKUNO, p.STYLENO, p.TYPENO, p.PRODUCTLENGTH, p.COLOURCODE, "
                    "p.SIZECODE, "
                    "ol.ORDERLINEID, ol.LINENO ORDER BY ol.LINENO, p.SKUNO"});
    if (Is(name, kWUL))
        return Sql({kOrder, "SELECT p.SKUNO, p.STYLEDESC, sum(sd.UNITQTY) AS UNITQTY ", kFrom,
                    "GROUP BY p.SKUNO, p.STYLEDESC ORDER BY p.SKUNO, p.STYLEDESC"});
    // RANK is one more than the number of the order's units with a higher HUID: HUIDs 10, 11 and
    // 15 get 3, 2 and 1, so the highest prints first. DIMCUBE is the unit's own cube, TOTALCUBE
    // the order's. HUCOUNT counts distinct HUNO here, not HUID as kHUCount does.
    if (IsOneOf(name, {"frxDNFyrsten", "frxFyrstenJVQ"}))
        return Sql(
            {kOrder,
             "SELECT sd.TRANDATE, sd.WEIGHT, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, p.SIZEDESC, "
             "p.PRODUCTCUBE, i.ITEMATT1, i.ITEMATT2, sum(sd.UNITQTY) AS UNITQTY, "
             "1 + (SELECT count(DISTINCT x.HUID) FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID AND x.HUID > "
             "sd.HUID) AS RANK, ",
             kMass, ", ", kTotalCube,
             " AS TOTALCUBE, dm.DIMCUBE, "
             "(SELECT count(DISTINCT x.HUNO) FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID) AS HUCOUNT, "
             "(SELECT sum(xp.COSTPRICE * x.UNITQTY) FROM STOCKDESPATCHED x JOIN ITEMS xi ON xi.ITEMID = x.ITEMID "
             "JOIN PRODUCTMASTER xp ON xp.PRODUCTID = xi.PRODUCTID WHERE x.ORDERID = o.ORDERID) AS TOTALCOST ",
             kFrom,
             "LEFT JOIN DIMENSIONS dm ON dm.DIMENSIONID = sd.DIMENSIONID "
             "GROUP BY o.ORDERID, sd.TRANDATE, sd.WEIGHT, sd.HUID, sd.HUNO, p.SKUNO, p.STYLENO, p.STYLEDESC, "
             "p.SIZESORT, "
             "p.SIZEDESC, p.PRODUCTCUBE, i.ITEMATT1, i.ITEMATT2, dm.DIMENSIONID, dm.DIMCUBE "
             "ORDER BY RANK, sd.HUNO, p.STYLENO, p.SIZESORT"});
    // PrintDespatchNote turns the empty text into an error, so a registered layout without a
    // branch above does not print.
    return QString();
}

// Joins common pieces with pieces chosen by hexil. The alias c exists only without hexil, so
// columns of CLIENTS must stay in that branch.
QString DespatchNoteHeaderSQL(bool hexil)
{
    // One row per despatched row (one when nothing was despatched); of several orders
    // with the number the newest, as the layout choice takes it.
    QString s = QStringLiteral(
        "SELECT oh.ORDERID, oh.ORDERNO, oh.DESPATCHDATE, oh.DESTNO, oh.DESTNAME1, oh.DESTNAME2, oh.SEQUENCENO, "
        "oh.DESTADDRESS1, oh.DESTADDRESS2, ");
    if (!hexil)
        s += QStringLiteral("oh.DESTADDRESS3, oh.DESTADDRESS4, ");
    // DOCMANNO with DESTREF2 77 and order SO5 is DEL77SO5, and with a null DESTREF2 it is DELSO5.
    // DESPATCHUSER has no such coalesce and is null when either name is.
    s += QStringLiteral(
        "oh.DESTCITY, oh.DESTPOSTALCODE, oh.DESTCOUNTRYCODE, oh.NOTE1, oh.NOTE2, oh.SHIPFROMDATE, oh.DESTREF, "
        "oh.DESTREF2, "
        "oh.DUEDATE, oh.DESTHUB, oh.REFERENCE1, oh.REFERENCE2, oh.SALESORG, oh.VASTEXT, oh.DESTCONTACT, "
        "oh.DESTTELEPHONE, "
        "sd.TRANUID, sd.TRANDATE, u.USERNAME || ' ' || u.USERSURNAME AS DESPATCHUSER, "
        "(SELECT count(DISTINCT x.HUID) FROM STOCKDESPATCHED x WHERE x.ORDERID = oh.ORDERID) AS HUCOUNT, "
        "ot.ORDERTYPEDESC, sl.SERVICELEVELDESC, 'DEL' || coalesce(oh.DESTREF2, '') || oh.ORDERNO AS DOCMANNO, "
        "co.COURIERNAME, ");
    if (!hexil)
        s += QStringLiteral("co.COURIERDESC, ");
    s += QStringLiteral("l.LOCATIONNAME1, l.ADDRESS1, l.ADDRESS2, l.ADDRESS3, l.ADDRESS4, l.POSTALCODE, l.COUNTRYCODE");
    if (hexil) {
        // Splits one column into two at its first semicolon: A1;B2;C3 gives A1 and B2;C3. Without
        // a semicolon both are null, as the CASE has no ELSE. The names become SQL text, so pass
        // only literals.
        const auto cut = [](const char *column, const char *before, const char *after) {
            const QString c = QStringLiteral("oh.") + QLatin1String(column);
            return QStringLiteral(", CASE WHEN strpos(%1, ';') > 0 THEN split_part(%1, ';', 1) END AS %2"
                                  ", CASE WHEN strpos(%1, ';') > 0 THEN substr(%1, strpos(%1, ';') + 1) END AS %3")
                .arg(c, QLatin1String(before), QLatin1String(after));
        };
        s += cut("NOTE1", "INTERNALORDERNO", "ORDERDATE") + cut("NOTE2", "CUSTOMERORDERNO", "CUSTOMERSHOPID") +
             cut("DESTREF", "INTERNALORDERTYPE", "DISTRIBUTIONCENTRENAME");
    } else {
        s += QStringLiteral(", coalesce(l.LOCATIONNAME2, l.LOCATIONNAME1) AS DELLOCATIONNAME, c.CLIENTDESC, "
                            "c.ADDRESS1 AS CLIENTADDRESS1, c.ADDRESS2 AS CLIENTADDRESS2, c.ADDRESS3 AS CLIENTADDRESS3, "
                            "c.ADDRESS4 AS CLIENTADDRESS4");
    }
    // The lateral subselect returns at most one location, that with the lowest LOCATIONID; a plain
    // join would repeat the despatched rows for each location sharing the DESTNO. With hexil the
    // location type is not checked.
    s += QStringLiteral(" FROM ORDERHEADER oh "
                        "LEFT JOIN STOCKDESPATCHED sd ON sd.ORDERID = oh.ORDERID "
                        "LEFT JOIN SYSUSERS u ON u.UID = sd.TRANUID "
                        "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID "
                        "LEFT JOIN SERVICELEVELS sl ON sl.SERVICELEVELID = oh.SERVICELEVELID "
                        "LEFT JOIN COURIERS co ON co.COURIERID = oh.COURIERID "
                        "LEFT JOIN LATERAL (SELECT * FROM LOCATIONS lx WHERE lx.LOCATIONNO = oh.DESTNO %1"
                        "ORDER BY lx.LOCATIONID LIMIT 1) l ON true ")
             .arg(hexil ? QString() : QStringLiteral("AND lx.LOCATIONTYPEID = 2 "));
    if (!hexil)
        s += QStringLiteral("LEFT JOIN CLIENTS c ON c.CLIENTID = oh.CLIENTID ");
    s += QStringLiteral("WHERE oh.ORDERID = (SELECT max(ox.ORDERID) FROM ORDERHEADER ox WHERE ox.ORDERNO = :ORDERNO) "
                        "ORDER BY sd.TRANID");
    return s;
}

void RegisterDespatchNoteLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxDespatchNote"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout, true);
        auto h = page.PageHeader(62).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
        h.Text(90, 0, 97, 10, QStringLiteral("DESPATCH NOTE")).Name(QStringLiteral("mmTitle")).Font(18, true).Center();
        h.Text(190, 0, 35, 6, QStringLiteral("Delivery Note #")).Font(11, true);
        h.Text(225, 0, 52, 6, QStringLiteral("[frxOrderHeader.ORDERNO]"))
            .Name(QStringLiteral("mmOrderNo"))
            .Font(11, true)
            .Fill(QColor(0xD9, 0xD9, 0xD9))
            .Frame();
        h.Text(190, 8, 35, 5, QStringLiteral("Despatch date"));
        h.Text(225, 8, 52, 5, QStringLiteral("[frxOrderHeader.DESPATCHDATE]"))
            .Name(QStringLiteral("mmDespatchDate"))
            .Format(QStringLiteral("dd/mm/yyyy"));
        h.Text(190, 14, 35, 5, QStringLiteral("Customer Ref: "));
        h.Text(225, 14, 52, 5, QStringLiteral("[frxOrderHeader.DESTREF]")).Name(QStringLiteral("mmCustomerRef"));
        h.Text(190, 20, 87, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        h.Text(0, 24, 20, 5, QStringLiteral("Ship to:")).Bold();
        h.Text(22, 24, 120, 15,
               QStringLiteral("[frxOrderHeader.DESTNO]\n[frxOrderHeader.DESTNAME1]\n[frxOrderHeader.DESTNAME2]"))
            .Name(QStringLiteral("mmShipTo"));
        h.Text(
             22, 39, 120, 22,
             QStringLiteral("[frxOrderHeader.DESTADDRESS1]\n[frxOrderHeader.DESTADDRESS2]\n[frxOrderHeader.DESTCITY]\n"
                            "[frxOrderHeader.DESTPOSTALCODE]\n[frxOrderHeader.DESTCOUNTRYCODE]"))
            .Name(QStringLiteral("mmShipToAddress"));

        auto c = page.ColumnHeader(7);
        struct Col {
            const char *title;
            double left, width;
        };
        // The detail band below repeats these positions as plain numbers, so move a column in
        // both. The columns join up and end at 258 + 19 = 277, the width of the page footer text.
        const Col cols[] = {
            {"Ctn", 0, 14},           {"DU number", 14, 40}, {" Style Number", 54, 40}, {" Style Description", 94, 80},
            {" Size / Qty", 174, 84}, {"Qty", 258, 19}};
        for (const Col &col : cols)
            c.Text(col.left, 1, col.width, 5, QString::fromLatin1(col.title)).Bold().Frame(rfBottom);

        auto d = page.MasterData(QStringLiteral("frxStockDespatched"), 5);
        auto b = d.Band().Name(QStringLiteral("MasterData1")).Stretch();
        b.Text(0, 0, 14, 5, QStringLiteral("[frxStockDespatched.HUCOUNT]")).Name(QStringLiteral("mmHUCount"));
        b.Text(14, 0, 40, 5, QStringLiteral("[frxStockDespatched.HUNO]")).Name(QStringLiteral("mmHUNo"));
        b.Text(54, 0, 40, 5, QStringLiteral("[frxStockDespatched.STYLENO]")).Name(QStringLiteral("mmStyleNo"));
        b.Text(94, 0, 80, 5, QStringLiteral("[frxStockDespatched.STYLEDESC]"))
            .Name(QStringLiteral("mmStyleDesc"))
            .Stretch();
        // Four cells share the Size / Qty heading: they start at 174, 195, 216 and 237 and end at
        // 258, where the quantity begins.
        for (int i = 0; i < 4; ++i)
            b.Text(174 + 21 * i, 0, 21, 5, QStringLiteral("[frxStockDespatched.SIZEQTY%1]").arg(i + 1))
                .Name(QStringLiteral("mmSizeQty%1").arg(i + 1));
        b.Text(258, 0, 19, 5, QStringLiteral("[frxStockDespatched.LINEQTY]")).Name(QStringLiteral("mmLineQty")).Right();
        auto f = d.Footer(8);
        f.Text(220, 1, 38, 6, QStringLiteral("Total:")).Bold().Right();
        f.Text(258, 1, 19, 6, QStringLiteral("[SUM(frxStockDespatched.LINEQTY)]"))
            .Name(QStringLiteral("mmTotal"))
            .Bold()
            .Right()
            .Frame(rfTop);

        page.PageFooter(8).Text(0, 1, 277, 6, QStringLiteral("[frxOrderHeader.NOTE1]")).Name(QStringLiteral("mmNote1"));
    });
    RegisterDespatchNoteClientLayouts(registry);
}

// The dataset names are the ones the layouts use in brackets, such as [frxOrderHeader.ORDERNO].
// With a null connection dmMain has to exist already.
TfrmRepDespatchNote::TfrmRepDespatchNote(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Despatch Note"), {QStringLiteral("Order")}, owner),
      TDocumentForm(TDocument::DespatchNote, connection ? connection : &dmMain->dbMain()),
      FOrderHeader(QStringLiteral("frxOrderHeader")), FStockDespatched(QStringLiteral("frxStockDespatched")),
      FSerials(QStringLiteral("frxDBSerials")), FDUDetailsWUL(QStringLiteral("frxDUDetailsWUL")),
      FBOMDetailsWUL(QStringLiteral("frxBOMDetailsWUL"))
{
    setObjectName(QStringLiteral("frmRepDespatchNote"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FdtOrderHeader = new TPgQuery(db, this);
    FdtStockDespatched = new TPgQuery(db, this);
    FdtSerials = new TPgQuery(db, this);
    FdtDUDetailsWUL = new TPgQuery(db, this);
    FdtBOMDetailsWUL = new TPgQuery(db, this);
    RegisterDespatchNoteLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return PrintDespatchNote(Key(), preview, QStringLiteral("Default")); };
}

TfrmRepDespatchNote::~TfrmRepDespatchNote() = default;

// A query added to the form belongs in this list too, or it goes on using the old connection.
void TfrmRepDespatchNote::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    for (TPgQuery *q : {FdtOrderHeader, FdtStockDespatched, FdtSerials, FdtDUDetailsWUL, FdtBOMDetailsWUL})
        q->SetConnection(connection);
}

// Read back from the query, so a call that fails before opening its detail leaves the previous
// text here.
QString TfrmRepDespatchNote::DetailSQL() const
{
    return FdtStockDespatched->SQL();
}

void TfrmRepDespatchNote::Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const char *param,
                               const QVariant &value)
{
    FillDataSet(query, dataSet, sql, param, value);
}

// The order of steps matters: the layout name decides the header and detail SQL, and the header
// supplies the ORDERID for the later queries. Output comes last, so an error while loading prints
// nothing.
bool TfrmRepDespatchNote::PrintDespatchNote(const QString &orderNo, bool preview, const QString &printerName)
{
    return RunEntry([&] {
        const QString no = orderNo.trimmed();
        // Takes the highest ORDERID for the number, as the header query does with max(); both have
        // to agree. The left join still gives a row, with a null name, for an order without a
        // client.
        const auto layout = ChooseLayout(
            QStringLiteral("SELECT c.DESPATCHNOTE_COMPONENTNAME FROM ORDERHEADER oh "
                           "LEFT JOIN CLIENTS c ON c.CLIENTID = oh.CLIENTID "
                           "WHERE oh.ORDERNO = :ORDERNO ORDER BY oh.ORDERID DESC LIMIT 1"),
            [&](TPgQuery &q) { q.ParamByName("ORDERNO").SetAsString(no); }, QStringLiteral("Order does not exist"));
        const QString name = layout->Name();
        // Serials and the WUL datasets are filled only for some layouts, yet all five go to the
        // engine; without clearing, a reused form would hand over rows of an earlier order.
        for (TReportDataSet *ds : {&FOrderHeader, &FStockDespatched, &FSerials, &FDUDetailsWUL, &FBOMDetailsWUL})
            ds->Clear();
        Open(*FdtOrderHeader, FOrderHeader, DespatchNoteHeaderSQL(Is(name, kHexil)), "ORDERNO", no);
        if (FOrderHeader.IsEmpty())
            throw Exception(QStringLiteral("Order does not exist"));
        const QVariant orderId = FOrderHeader.Value(0, QStringLiteral("ORDERID"));

        // Set on every call: a form reused for orders of other clients runs each one's own.
        const QString detail = DespatchNoteDetailSQL(name);
        if (detail.isEmpty())
            throw Exception(QStringLiteral("No detail query for the despatch note layout ") + name);
        Open(*FdtStockDespatched, FStockDespatched, detail, "ORDERID", orderId);

        if (IsOneOf(name, {"SkelnDespatchNotePortrait", "VOQDespatchNotePortrait"})) {
            Open(*FdtSerials, FSerials,
                 QStringLiteral("SELECT s.SERIALNUMBER, p.SKUNO FROM ITEMSERIALS s "
                                "JOIN ORDERLINE ol ON ol.ORDERLINEID = s.ORDERLINEID "
                                "JOIN PRODUCTMASTER p ON p.PRODUCTID = ol.PRODUCTID "
                                "WHERE ol.ORDERID = :ORDERID ORDER BY p.SKUNO, s.SERIALNUMBER"),
                 "ORDERID", orderId);
            // Both layouts need a page of this name; it is hidden when the order has no serials.
            layout->Page(QStringLiteral("SerialsPage")).visible = !FSerials.IsEmpty();
        } else if (Is(name, kWUL)) {
            // The first query splits the layout's product totals by unit. The second lists a kit's
            // components with the quantity per kit from PRODUCTBOMS, not multiplied by the
            // despatched quantity.
            Open(
                *FdtDUDetailsWUL, FDUDetailsWUL,
                Sql({kOrder, "SELECT sd.HUNO, p.SKUNO, p.STYLEDESC, sum(sd.UNITQTY) AS UNITQTY, ", kHUCount, " ", kFrom,
                     "GROUP BY o.ORDERID, sd.HUNO, p.SKUNO, p.STYLEDESC ORDER BY sd.HUNO, p.STYLEDESC, p.SKUNO"}),
                "ORDERID", orderId);
            // An item without components gives one row with empty component fields.
            Open(
                *FdtBOMDetailsWUL, FBOMDetailsWUL,
                QStringLiteral("SELECT DISTINCT cp.SKUNO, cp.STYLEDESC, b.UNITQTY, p.SKUNO AS KITSKU "
                               "FROM (SELECT DISTINCT sd.ITEMID FROM STOCKDESPATCHED sd WHERE sd.ORDERID = :ORDERID) d "
                               "JOIN ITEMS i ON i.ITEMID = d.ITEMID "
                               "JOIN PRODUCTMASTER p ON p.PRODUCTID = i.PRODUCTID "
                               "LEFT JOIN PRODUCTBOMS b ON b.PARENTPID = p.PRODUCTID "
                               "LEFT JOIN PRODUCTMASTER cp ON cp.PRODUCTID = b.CHILDPID "
                               "ORDER BY KITSKU, cp.STYLEDESC, cp.SKUNO"),
                "ORDERID", orderId);
        }

        TReportEngine engine(*layout);
        for (const TReportDataSet *ds : {&FOrderHeader, &FStockDespatched, &FSerials, &FDUDetailsWUL, &FBOMDetailsWUL})
            engine.AddDataSet(ds);
        Output(engine, preview, printerName, no);
    });
}

// Prints the listed orders by ascending ORDERID and goes on after one that fails. Exceptions from
// the listing or the marking are not caught here but leave the function.
TDespatchNoteRunResult PrintPendingDespatchNotes(TPgConnection &connection, const QString &printerName)
{
    TDespatchNoteRunResult result;
    TPgQuery q(&connection, nullptr);
    q.SetSQL(QStringLiteral("SELECT ORDERID, ORDERNO FROM ORDERHEADER WHERE DESPNOTEPRNSTATUS = 1 ORDER BY ORDERID"));
    q.Open();
    // Read to the end and closed before printing, because MarkDespatchNotePrinted gets the same
    // query. Orders that reach status 1 during the run wait for the next one.
    std::vector<std::pair<int, QString>> orders;
    for (q.First(); !q.Eof(); q.Next())
        orders.emplace_back(q.Fields(0).AsInteger(), q.Fields(1).AsString());
    q.Close();

    // The run collects its failures and reports them once, so no box stops it.
    TfrmRepDespatchNote form(nullptr, &connection);
    form.SetShowErrors(false);
    for (const auto &[id, no] : orders) {
        // Marking follows each print, so a run that breaks off leaves the remaining orders pending
        // and the marked ones done.
        if (form.PrintDespatchNote(no, false, printerName)) {
            MarkDespatchNotePrinted(q, id);
            ++result.printed;
        } else {
            // ErrorText has to be read before the next order is printed through the same form.
            result.failures << no + QStringLiteral(": ") + form.ErrorText();
        }
    }
    return result;
}

// Turns an exception that ends the run into a failure entry, so the user gets a message in that
// case too.
TDespatchNoteRunResult RunDespatchNotePrinting(TPgConnection &connection, const QString &printerName)
{
    TDespatchNoteRunResult r;
    try {
        r = PrintPendingDespatchNotes(connection, printerName);
    } catch (const std::exception &e) {
        r.failures << ExceptionText(e);
    }
    // A run without failures shows no box. The reasons are appended after arg() has run, so a %1
    // inside an error text stays as it is.
    if (!r.failures.isEmpty())
        MessageDlg(QStringLiteral("%1 despatch note(s) printed, %2 failed:\n").arg(r.printed).arg(r.failures.size()) +
                       r.failures.join(u'\n'),
                   TMsgDlgType::mtWarning, TMsgDlgButtons::mbOK);
    return r;
}
