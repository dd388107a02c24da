/*
 * Prints order confirmations for the confirmed units of one order or of a bin. The dialog's
 * choices are read once into a selection, which SelectedOrders turns into order numbers and
 * PrintOrderConfirmation applies again to each order. The queries are built by Confirmed around
 * one common statement, so they filter alike, and Bind supplies its four parameters. For order
 * type MS the ordered products go into the SKU table, otherwise into the kit table with their
 * components below.
 */
#include "labels/forms/ufrmRepOrderConfirmation.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QWidget>

namespace {

// Confirmed handling-unit lines of orders, with the selection as bound values (s) so
// nothing the dialog holds becomes SQL text.
const char *const kConfirmed =
    "WITH s AS (SELECT CAST(:BUILDINGID AS integer) AS BUILDINGID, CAST(:AREAID AS integer) AS AREAID, "
    "CAST(:BINID AS integer) AS BINID, CAST(:ORDERNO AS varchar) AS ORDERNO) "
    "%1 FROM s "
    "JOIN HULINE hl ON hl.STATUSID = 1320 "
    "JOIN HUHEADER h ON h.HUID = hl.HUID "
    "JOIN BINS b ON b.BINID = h.BINID "
    "JOIN AREAS a ON a.AREAID = b.AREAID "
    "JOIN ORDERLINE ol ON ol.ORDERLINEID = hl.ORDERLINEID "
    "JOIN ORDERHEADER oh ON oh.ORDERID = ol.ORDERID "
    "%2"
    "WHERE (s.BUILDINGID = 0 OR a.BUILDINGID = s.BUILDINGID) AND (s.AREAID = 0 OR b.AREAID = s.AREAID) "
    "AND (s.BINID = 0 OR h.BINID = s.BINID) AND (s.ORDERNO = '' OR oh.ORDERNO = s.ORDERNO) %3";

// Fills the SELECT list, further joins and the end of the statement. joins needs a trailing space,
// since WHERE follows directly; rest starts with AND or GROUP BY. A filter of 0, or an empty order
// number, switches its condition off: building 3 alone gives its lines in any area and bin.
QString Confirmed(const char *select, const char *joins, const char *rest)
{
    return QString::fromLatin1(kConfirmed).arg(QLatin1String(select), QLatin1String(joins), QLatin1String(rest));
}

// Takes the order number apart from the selection: while a bin's orders are printed, orderNo
// changes from call to call and s keeps the bin. s.orderNo is not read here.
void Bind(TPgQuery &q, const QString &orderNo, const TOrderConfirmationSelection &s)
{
    q.ParamByName("BUILDINGID").SetAsInteger(s.buildingId);
    q.ParamByName("AREAID").SetAsInteger(s.areaId);
    q.ParamByName("BINID").SetAsInteger(s.binId);
    q.ParamByName("ORDERNO").SetAsString(orderNo);
}

} // namespace

// Lays out three tables below each other, one per dataset. The heading of the second and third
// table sits in the footer of the table above it.
void RegisterOrderConfirmationLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxOrderConfirmation"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        auto t = page.ReportTitle(52).Name(QStringLiteral("ReportTitle1"));
        t.Image(0, 0, 45, 20, ReportLogo()).Name(QStringLiteral("picLogo"));
        t.Text(50, 2, 90, 9, QStringLiteral("ORDER CONFIRMATION"))
            .Name(QStringLiteral("mmTitle"))
            .Font(16, true)
            .Center();
        t.Text(140, 0, 50, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
        t.Text(140, 8, 22, 6, QStringLiteral("Depart Bin:")).Bold();
        t.Text(162, 8, 28, 6, QStringLiteral("[frxConfirmed.BINNO]")).Name(QStringLiteral("mmBinNo")).Font(11, true);
        // The rows are 5 apart from 22 on: the last starts at 47 and ends at 52, the height of the
        // title band. The loop's 6 has to follow the number of entries.
        const char *const rows[][3] = {
            {"Reference 1:", "DESTREF", "mmDestRef"}, {"Reference 2:", "DESTREF2", "mmDestRef2"},
            {"Name 1:", "DESTNAME1", "mmDestName1"},  {"Address 1:", "DESTADDRESS1", "mmDestAddress1"},
            {"City:", "DESTCITY", "mmDestCity"},      {"Postal Code:", "DESTPOSTALCODE", "mmDestPostalCode"}};
        for (int i = 0; i < 6; ++i) {
            t.Text(0, 22 + 5 * i, 28, 5, QLatin1String(rows[i][0]));
            t.Text(28, 22 + 5 * i, 120, 5, QStringLiteral("[frxConfirmed.%1]").arg(QLatin1String(rows[i][1])))
                .Name(QLatin1String(rows[i][2]));
        }

        auto boxes = page.MasterData(QStringLiteral("frxConfirmed"), 5);
        struct Col {
            const char *title, *field, *name;
            double left, width;
            bool right;
        };
        // The columns join up and end at 165 + 25 = 190. field has to be a column of the query
        // behind frxConfirmed.
        const Col cols[] = {{" SLOC", "DESTNO", "mmSloc", 0, 20, false},
                            {" Order Number", "ORDERNO", "mmOrderNo", 20, 30, false},
                            {" Box Number", "HUNO", "mmHUNo", 50, 35, false},
                            {" Box Type", "DIMENSIONCODE", "mmBoxType", 85, 20, false},
                            {" (l)", "DIMLENGTH", "mmLength", 105, 15, true},
                            {"(w)", "DIMWIDTH", "mmWidth", 120, 15, true},
                            {"(h)", "DIMHEIGHT", "mmHeight", 135, 15, true},
                            {"(m3)", "DIMCUBE", "mmCube", 150, 15, true},
                            {" Weight", "HUWEIGHT", "mmWeight", 165, 25, true}};
        auto bh = boxes.Header(6);
        for (const Col &c : cols) {
            auto e = bh.Text(c.left, 0, c.width, 5, QLatin1String(c.title)).Bold().Frame(rfBottom);
            auto v =
                boxes.Band()
                    .Text(c.left, 0, c.width, 5,
                          QStringLiteral("[frxConfirmed.%1]").arg(QLatin1String(c.field)) +
                              (QLatin1String(c.field) == QLatin1String("HUWEIGHT") ? QStringLiteral(" kg") : QString()))
                    .Name(QLatin1String(c.name));
            if (c.right) {
                e.Right();
                v.Right();
            }
        }
        auto bf = boxes.Footer(14);
        bf.Text(0, 1, 15, 5, QStringLiteral("Boxes: ")).Bold();
        bf.Text(15, 1, 30, 5, QStringLiteral("[frxConfirmed.HUCOUNT]")).Name(QStringLiteral("mmBoxes")).Bold();
        bf.Text(0, 8, 60, 5, QStringLiteral("Kit Data")).Name(QStringLiteral("lblKit")).Font(11, true);

        auto kits = page.MasterData(QStringLiteral("frxKitDetails"), 5);
        auto kh = kits.Header(6);
        kh.Text(0, 0, 40, 5, QStringLiteral("Kit Nr")).Bold().Frame(rfBottom);
        kh.Text(40, 0, 120, 5, QStringLiteral(" Kit Description")).Bold().Frame(rfBottom);
        kh.Text(160, 0, 30, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        kits.Band().Text(0, 0, 40, 5, QStringLiteral("[frxKitDetails.SKUNO]")).Name(QStringLiteral("mmKitSku"));
        kits.Band().Text(40, 0, 120, 5, QStringLiteral("[frxKitDetails.STYLEDESC]")).Name(QStringLiteral("mmKitDesc"));
        kits.Band()
            .Text(160, 0, 30, 5, QStringLiteral("[frxKitDetails.UNITQTY]"))
            .Name(QStringLiteral("mmKitQty"))
            .Right();
        auto kf = kits.Footer(14);
        kf.Text(120, 1, 40, 5, QStringLiteral("Total")).Bold().Right();
        kf.Text(160, 1, 30, 5, QStringLiteral("[SUM(frxKitDetails.UNITQTY)]"))
            .Name(QStringLiteral("mmKitTotal"))
            .Bold()
            .Right();
        // PrintOrderConfirmation shows or hides this heading by its name, so a rename has to be
        // made there too.
        kf.Text(0, 8, 60, 5, QStringLiteral("SKU Level Data")).Name(QStringLiteral("lblBOM")).Font(11, true);

        auto skus = page.MasterData(QStringLiteral("frxKitBomDetails"), 5);
        auto sh = skus.Header(6);
        sh.Text(0, 0, 40, 5, QStringLiteral("SKU Nr")).Bold().Frame(rfBottom);
        sh.Text(160, 0, 30, 5, QStringLiteral("Qty")).Bold().Right().Frame(rfBottom);
        skus.Band().Text(0, 0, 40, 5, QStringLiteral("[frxKitBomDetails.SKUNO]")).Name(QStringLiteral("mmSku"));
        skus.Band()
            .Text(160, 0, 30, 5, QStringLiteral("[frxKitBomDetails.UNITQTY]"))
            .Name(QStringLiteral("mmSkuQty"))
            .Right();
        auto sf = skus.Footer(7);
        sf.Text(120, 1, 40, 5, QStringLiteral("Total")).Bold().Right();
        sf.Text(160, 1, 30, 5, QStringLiteral("[SUM(frxKitBomDetails.UNITQTY)]"))
            .Name(QStringLiteral("mmSkuTotal"))
            .Bold()
            .Right();

        page.ReportSummary(20)
            .Text(0, 12, 80, 5, QStringLiteral("Signature of recipient"))
            .Name(QStringLiteral("mmSignature"))
            .Frame(rfTop);
    });
}

// Sets up queries and layouts, then the panel with the combos, each of which narrows the next. The
// building list is filled in showEvent, not here.
TfrmRepOrderConfirmation::TfrmRepOrderConfirmation(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Order Confirmation"), {QStringLiteral("Order")}, owner),
      TDocumentForm(TDocument::OrderConfirmation, connection ? connection : &dmMain->dbMain()),
      FConfirmed(QStringLiteral("frxConfirmed")), FKitDetails(QStringLiteral("frxKitDetails")),
      FKitBomDetails(QStringLiteral("frxKitBomDetails"))
{
    setObjectName(QStringLiteral("frmRepOrderConfirmation"));
    KeyEdit()->setObjectName(QStringLiteral("edtOrderNo"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FdtConfirmed = new TPgQuery(db, this);
    FdtKitDetails = new TPgQuery(db, this);
    FdtKitBomDetails = new TPgQuery(db, this);
    RegisterOrderConfirmationLayouts(Layouts());
    SetPreviewParent(this);

    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    FBuildings = new TJHComboBox(panel);
    FBuildings->setObjectName(QStringLiteral("cmbBuildings"));
    FAreas = new TJHComboBox(panel);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    FBins = new TJHComboBox(panel);
    FBins->setObjectName(QStringLiteral("cmbBins"));
    form->addRow(QStringLiteral("Building"), FBuildings);
    form->addRow(QStringLiteral("Area"), FAreas);
    form->addRow(QStringLiteral("Bin"), FBins);
    AddPanel(panel);

    // A new building makes the old areas and bins stale. The bins are emptied until an area is
    // chosen, else a bin of the former building could stay selected and contradict the building
    // filter.
    connect(FBuildings, &TJHComboBox::changed, this, [this] {
        if (FLoading)
            return;
        FBins->Clear();
        gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true);
        UpdateButtons();
    });
    connect(FAreas, &TJHComboBox::changed, this, [this] {
        if (FLoading)
            return;
        gCore->FillBinsOfAreaCombo(FBins, FAreas, false, false);
        if (FBins->Count() != 1)
            FBins->setCurrentIndex(-1); // a bin is chosen by the user, not by the list
        UpdateButtons();
    });
    connect(FBins, &TJHComboBox::changed, this, &TfrmRepOrderConfirmation::UpdateButtons);
    // Connected as well because Qt also emits currentIndexChanged when code moves the index, as
    // the area handler does with -1.
    connect(FBins, &QComboBox::currentIndexChanged, this, &TfrmRepOrderConfirmation::UpdateButtons);
    // An order number or a bin is enough; building and area alone are not. RunOrders tests the
    // same rule again.
    CanRun = [this] { return !Key().isEmpty() || FBins->ActualInt() > 0; };
    OnRun = [this](bool preview) { return RunOrders(preview); };
    UpdateButtons();
}

TfrmRepOrderConfirmation::~TfrmRepOrderConfirmation() = default;

void TfrmRepOrderConfirmation::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    for (TPgQuery *q : {FdtConfirmed, FdtKitDetails, FdtKitBomDetails})
        q->SetConnection(connection);
}

void TfrmRepOrderConfirmation::showEvent(QShowEvent *event)
{
    if (!FFilled) {
        FFilled = true;
        gCore->FillBuildings(FBuildings, true);
        if (FBuildings->count() > 0) {
            // The index may already be 0 after filling, and then Qt emits no change; Change() is
            // called so that the area list follows the first building.
            FBuildings->setCurrentIndex(0);
            FBuildings->Change();
        }
    }
    TfrmDocumentDialog::showEvent(event);
}

TOrderConfirmationSelection TfrmRepOrderConfirmation::Selection()
{
    TOrderConfirmationSelection s;
    s.buildingId = FBuildings->ActualInt();
    s.areaId = FAreas->ActualInt();
    s.binId = FBins->ActualInt();
    s.orderNo = Key();
    return s;
}

// DISTINCT, since an order has a row for each confirmed line. The order status is checked only
// here, not in the printing queries. The numbers are read into a list and the query closed before
// anything prints.
QStringList TfrmRepOrderConfirmation::SelectedOrders(const TOrderConfirmationSelection &selection)
{
    TPgQuery &q = qryRead();
    q.Close();
    q.SetSQL(Confirmed("SELECT DISTINCT oh.ORDERNO", "", "AND oh.STATUSID = 1410 ORDER BY oh.ORDERNO"));
    Bind(q, selection.orderNo, selection);
    q.Open();
    QStringList orders;
    for (q.First(); !q.Eof(); q.Next())
        orders << q.Fields(0).AsString();
    q.Close();
    return orders;
}

// A typed order number goes through the search too, so an order without matching confirmed lines
// ends in the "No data found." message. false means that no printing was started, true that the
// loop ran through.
bool TfrmRepOrderConfirmation::RunOrders(bool preview)
{
    TOrderConfirmationSelection s = Selection();
    if (s.binId <= 0 && s.orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("You have to select a bin or specify an order."));
        return false;
    }
    QStringList orders;
    // SelectedOrders runs outside RunEntry, so its errors have to be caught here.
    try {
        orders = SelectedOrders(s);
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    if (orders.isEmpty()) {
        ShowInformation(QStringLiteral("No data found."));
        return false;
    }
    if (orders.size() > 1 && !Confirm(QStringLiteral("Print %1 orders?").arg(orders.size())))
        return false;
    // A failing order has been shown; the others still print.
    for (const QString &no : orders)
        PrintOrderConfirmation(no, s, preview);
    return true;
}

// The report's queries all pass here with the same four parameters. The query is closed before new
// text is set, as the form uses it again for the next order.
void TfrmRepOrderConfirmation::Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql,
                                    const QString &orderNo, const TOrderConfirmationSelection &selection)
{
    query.Close();
    query.SetSQL(sql);
    Bind(query, orderNo, selection);
    query.Open();
    dataSet.Fill(query);
    query.Close();
}

// The selection stays in force, so with a bin chosen only that bin's lines of the order appear.
// Both branches below fill the kit and SKU datasets, so no rows of the previous order remain.
bool TfrmRepOrderConfirmation::PrintOrderConfirmation(const QString &orderNo,
                                                      const TOrderConfirmationSelection &selection, bool preview)
{
    return RunEntry(
        [&] {
            const QString no = orderNo.trimmed();
            // Grouping by HUID makes one row of a unit with several confirmed lines. HUCOUNT has
            // its own subselect without bin or status filter, so it counts the units of the whole
            // order. ORDERTYPENO is not printed but decides the branch below. The left joins keep
            // units without a dimension.
            Open(
                *FdtConfirmed, FConfirmed,
                Confirmed(
                    "SELECT oh.ORDERID, oh.ORDERNO, oh.DESTNO, h.HUNO, d.DIMENSIONCODE, d.DIMLENGTH, d.DIMWIDTH, "
                    "d.DIMHEIGHT, "
                    "d.DIMCUBE, h.HUWEIGHT, ot.ORDERTYPENO, b.BINNO, oh.DESTREF, oh.DESTREF2, oh.DESTCITY, "
                    "oh.DESTPOSTALCODE, "
                    "oh.DESTADDRESS1, oh.DESTNAME1, "
                    "(SELECT count(DISTINCT x.HUID) FROM HULINE x JOIN ORDERLINE xl ON xl.ORDERLINEID = x.ORDERLINEID "
                    "WHERE xl.ORDERID = oh.ORDERID) AS HUCOUNT",
                    "LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = h.DIMENSIONID "
                    "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID ",
                    "GROUP BY oh.ORDERID, oh.ORDERNO, oh.DESTNO, h.HUID, h.HUNO, d.DIMENSIONID, d.DIMENSIONCODE, "
                    "d.DIMLENGTH, "
                    "d.DIMWIDTH, d.DIMHEIGHT, d.DIMCUBE, h.HUWEIGHT, ot.ORDERTYPENO, b.BINNO, oh.DESTREF, oh.DESTREF2, "
                    "oh.DESTCITY, oh.DESTPOSTALCODE, oh.DESTADDRESS1, oh.DESTNAME1 ORDER BY oh.ORDERNO, h.HUNO"),
                no, selection);
            // abs works on the sum and not on each line: -3 and -2 print as 5, while 5 and -2
            // print as 3.
            const QString kitSql = Confirmed("SELECT p.SKUNO, p.STYLEDESC, abs(sum(hl.UNITQTY)) AS UNITQTY",
                                             "JOIN PRODUCTMASTER p ON p.PRODUCTID = ol.PRODUCTID ",
                                             "GROUP BY p.SKUNO, p.STYLEDESC ORDER BY p.SKUNO, p.STYLEDESC");
            // Created anew for each order, so the visibility set below does not carry over.
            std::unique_ptr<TReportLayout> layout = Layouts().Create(QStringLiteral("frxOrderConfirmation"));
            // The first row speaks for the order; IsEmpty is tested first because there may be no
            // row 0.
            const bool ms = !FConfirmed.IsEmpty() &&
                            FConfirmed.Value(0, QStringLiteral("ORDERTYPENO")).toString() == QLatin1String("MS");
            if (ms) {
                // One row with empty texts and quantity 0 stands in the kit table, so its total is
                // 0. The footer of that table carries the lblBOM heading for the products that
                // follow.
                FKitDetails.Fill({QStringLiteral("SKUNO"), QStringLiteral("STYLEDESC"), QStringLiteral("UNITQTY")},
                                 {{QVariant(), QVariant(), 0}});
                Open(*FdtKitBomDetails, FKitBomDetails, kitSql, no, selection);
                layout->SetVisible(QStringLiteral("lblBOM"), true);
            } else {
                // The second query multiplies the quantity per kit by the confirmed quantity: 3
                // per kit and 2 kits give 6. A component used in several kits is summed into one
                // line, and the inner join drops products without components.
                Open(*FdtKitDetails, FKitDetails, kitSql, no, selection);
                Open(*FdtKitBomDetails, FKitBomDetails,
                     Confirmed("SELECT c.SKUNO, c.STYLEDESC, abs(sum(pb.UNITQTY * hl.UNITQTY)) AS UNITQTY",
                               "JOIN PRODUCTBOMS pb ON pb.PARENTPID = ol.PRODUCTID "
                               "JOIN PRODUCTMASTER c ON c.PRODUCTID = pb.CHILDPID ",
                               "GROUP BY c.SKUNO, c.STYLEDESC ORDER BY c.SKUNO, c.STYLEDESC"),
                     no, selection);
                // Without components there are no SKU lines, and the heading is hidden.
                layout->SetVisible(QStringLiteral("lblBOM"), !FKitBomDetails.IsEmpty());
            }
            TReportEngine engine(*layout);
            for (const TReportDataSet *ds : {&FConfirmed, &FKitDetails, &FKitBomDetails})
                engine.AddDataSet(ds);
            Output(engine, preview, QStringLiteral("Default"), no);
        },
        true);
}
