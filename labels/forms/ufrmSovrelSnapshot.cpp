/*
 * Prints the orders with confirmed DUs still waiting to be shipped, longest wait first, each with
 * a colour for its waiting time and the lines of its HUs below. A run first reads the colour bands
 * of all couriers into memory, then sets up FMain with calculated columns that use them, fills it,
 * and finally reads the detail lines for the orders FMain holds. That order matters, because the
 * colour is worked out from the bands and the detail query needs the order numbers. FDetail is
 * tied to FMain by OrderNo.
 */
#include "labels/forms/ufrmSovrelSnapshot.h"

#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHash>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

namespace {

// Serves as the colour of a row no band gives one to, and as the value the row filter compares
// with. It has to stay out of the keys in SovrelColourName, or the filter would no longer
// recognise it.
const char *const kSovrelNotShown = "NOT SHOWN";

// Per order, DU status and courier: the DUs confirmed and not yet shipped, with the
// order's DU counts. A NULL limit keeps every row.
const char *const kSovrelMain =
    "WITH du AS (SELECT h.HUID, hl.STATUSID AS DUSTATUSID, oh.ORDERID, oh.ORDERNO, oh.COURIERID, "
    "st.STATUSDESC AS ORDERSTATUS, c.COURIERNAME, min(h.CONFIRMDATE) AS CONFIRMDATE "
    "FROM HUHEADER h JOIN HUTYPES t ON t.HUTYPEID = h.HUTYPEID AND t.HUTYPENO = 'DU' "
    "JOIN HULINE hl ON hl.HUID = h.HUID "
    "JOIN ORDERLINE ol ON ol.ORDERLINEID = hl.ORDERLINEID "
    "JOIN ORDERHEADER oh ON oh.ORDERID = ol.ORDERID "
    "LEFT JOIN STATUS st ON st.STATUSID = oh.STATUSID "
    "LEFT JOIN COURIERS c ON c.COURIERID = oh.COURIERID "
    "GROUP BY h.HUID, hl.STATUSID, oh.ORDERID, oh.ORDERNO, oh.COURIERID, st.STATUSDESC, c.COURIERNAME), "
    "tot AS (SELECT ol.ORDERID, count(DISTINCT hl.HUID) AS TOTALDUS, "
    "count(DISTINCT hl.HUID) FILTER (WHERE hl.STATUSID = (SELECT s.STATUSID FROM STATUS s "
    "WHERE s.STATUSGROUP = 'Inventory' AND s.STATUSDESC = 'Confirmed' ORDER BY s.STATUSID LIMIT 1)) AS PROCESSED "
    "FROM HULINE hl JOIN ORDERLINE ol ON ol.ORDERLINEID = hl.ORDERLINEID "
    "JOIN HUHEADER h ON h.HUID = hl.HUID JOIN HUTYPES t ON t.HUTYPEID = h.HUTYPEID AND t.HUTYPENO = 'DU' "
    "GROUP BY ol.ORDERID) "
    "SELECT du.ORDERNO AS OrderNo, du.ORDERSTATUS AS OrderStatus, min(du.CONFIRMDATE) AS FirstConfirmTime, "
    "max(floor(extract(epoch FROM (localtimestamp - du.CONFIRMDATE))))::bigint AS MaxTimeDiff, "
    "du.COURIERID AS CourierID, du.COURIERNAME AS CourierName, tot.TOTALDUS AS TotalDUsForOrder, "
    "tot.PROCESSED AS TotalDUsProcessedForOrder "
    "FROM du JOIN tot ON tot.ORDERID = du.ORDERID "
    "WHERE du.CONFIRMDATE IS NOT NULL AND du.DUSTATUSID < (SELECT s.STATUSID FROM STATUS s "
    "WHERE s.STATUSGROUP = 'Inventory' AND s.STATUSDESC = 'Shipped' ORDER BY s.STATUSID LIMIT 1) "
    "GROUP BY du.ORDERID, du.ORDERNO, du.ORDERSTATUS, du.DUSTATUSID, du.COURIERID, du.COURIERNAME, tot.TOTALDUS, "
    "tot.PROCESSED "
    "ORDER BY 4 DESC, 3, 1 LIMIT CAST(:ROWLIMIT AS integer)";

// Takes the orders as one array, so a single query serves the whole report. It does not filter on
// status or HU type, so an order's detail can show more than the waiting DUs that brought it into
// the main list.
const char *const kSovrelDetail =
    "SELECT oh.ORDERNO AS OrderNo, h.HUNO, pm.SKUNO, oh.DESTNAME1, st.STATUSDESC, hl.UNITQTY "
    "FROM ORDERHEADER oh JOIN ORDERLINE ol ON ol.ORDERID = oh.ORDERID "
    "JOIN HULINE hl ON hl.ORDERLINEID = ol.ORDERLINEID "
    "JOIN HUHEADER h ON h.HUID = hl.HUID "
    "LEFT JOIN ITEMS i ON i.ITEMID = hl.ITEMID "
    "LEFT JOIN PRODUCTMASTER pm ON pm.PRODUCTID = i.PRODUCTID "
    "LEFT JOIN STATUS st ON st.STATUSID = hl.STATUSID "
    "WHERE oh.ORDERNO = ANY(CAST(:ORDERNOS AS varchar[])) "
    "ORDER BY oh.ORDERNO, h.HUNO, pm.SKUNO, hl.HULINEID";

// The lookup is case-sensitive and expects six upper-case digits without a prefix. A code that is
// not in the table comes back unchanged, which is also how NOT SHOWN gets through.
QString SovrelColourName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("FFFFFF"), QStringLiteral("WHITE")},       {QStringLiteral("7F7F7F"), QStringLiteral("DARK GREY")},
        {QStringLiteral("00FF00"), QStringLiteral("LIME")},        {QStringLiteral("009F00"), QStringLiteral("GREEN")},
        {QStringLiteral("003F00"), QStringLiteral("DARK GREEN")},  {QStringLiteral("FFFF00"), QStringLiteral("YELLOW")},
        {QStringLiteral("9F0000"), QStringLiteral("PALE RED")},    {QStringLiteral("9F9F00"), QStringLiteral("OLIVE")},
        {QStringLiteral("3F3F00"), QStringLiteral("DARK YELLOW")}, {QStringLiteral("FF9F00"), QStringLiteral("ORANGE")},
        {QStringLiteral("9F3F00"), QStringLiteral("PALE ORANGE")}, {QStringLiteral("3F0F00"), QStringLiteral("DARK ORANGE")},
        {QStringLiteral("FF0000"), QStringLiteral("RED")},         {QStringLiteral("3F0000"), QStringLiteral("DARK RED")},
    };
    return names.value(code, code);
}

} // namespace

// Of the bands whose limits enclose the time, the one with the lowest priority number wins, and
// among equals the later one. Say a band of priority 20 has no limits and is FFFFFF, and one of
// priority 10 starts at 3600 and is FF0000: 1000 seconds give WHITE, 4000 seconds give RED.
QString SovrelColour(const std::vector<TSovrelBand> &bands, qint64 seconds)
{
    QString colour = QLatin1String(kSovrelNotShown);
    int best = 9999999;
    for (const TSovrelBand &b : bands) {
        // A NULL limit leaves that side open. Both limits are inclusive: a band ending at 3600
        // still fits 3600 seconds.
        if (!b.maxSec.isNull() && b.maxSec.toLongLong() < seconds)
            continue;
        if (!b.minSec.isNull() && b.minSec.toLongLong() > seconds)
            continue;
        // Only a higher number is passed over, so a band of equal priority replaces the one found
        // before it.
        if (b.priority > best)
            continue;
        best = b.priority;
        // A band without a colour still lowers best but leaves the colour found so far, which is
        // why the order of the bands matters and not just their priorities.
        if (!b.colourRGB.isNull())
            colour = b.colourRGB.toString();
    }
    return SovrelColourName(colour);
}

// Leftover seconds are dropped, not rounded. 93784 seconds are 1 day and 7384 seconds; these hold
// 2 hours and 184 seconds, which is 3 full minutes, so the text is "1.02:03".
QString SovrelPrettyTime(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 hours = (seconds % 86400) / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    return QStringLiteral("%1.%2:%3")
        .arg(days)
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'));
}

void RegisterSovrelSnapshotLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxSovrelSnapshotReport"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout, true);
        page.Margins(10, 10, 10, 10);
        auto t = page.ReportTitle(10).Name(QStringLiteral("ReportTitle1"));
        t.Text(0, 0, 277, 8, QStringLiteral("Zarn Sovrel (Snapshot taken at [DATE] [TIME])"))
            .Name(QStringLiteral("mmTitle"))
            .Font(14, true);
        struct Col {
            const char *title, *field, *name;
            double left, width;
        };
        // Colour and MaxTimeDiffPretty are not columns of the statement; PrintSovrelSnapshot adds
        // them to the data set under these names. The columns join up from 0 to 277.
        const Col cols[] = {
            {"Order No", "OrderNo", "mmOrderNo", 0, 35},
            {"Order Status", "OrderStatus", "mmOrderStatus", 35, 30},
            {"Colour", "Colour", "mmColour", 65, 30},
            {"Total DUs", "TotalDUsForOrder", "mmTotalDUs", 95, 20},
            {"Confirmed DUs", "TotalDUsProcessedForOrder", "mmConfirmedDUs", 115, 25},
            {"First Confirmed DU", "FirstConfirmTime", "mmFirstConfirm", 140, 35},
            {"Elapsed Time (d.HH:mm)", "MaxTimeDiffPretty", "mmElapsed", 175, 40},
            {"Courier", "CourierName", "mmCourier", 215, 62},
        };
        auto h = page.ColumnHeader(7).Name(QStringLiteral("Header1"));
        auto d = page.MasterData(QStringLiteral("frxSovrelSnapshot"), 6);
        for (const Col &c : cols) {
            h.Text(c.left, 1, c.width, 5, QLatin1String(c.title)).Bold().Frame(rfBottom);
            auto e = d.Band()
                         .Text(c.left, 0, c.width, 5,
                               QStringLiteral("[frxSovrelSnapshot.%1]").arg(QLatin1String(c.field)))
                         .Name(QLatin1String(c.name));
            // Picks out First Confirmed DU by its left edge. The exact comparison works because
            // both sides are the same whole number, but moving the column means changing it here
            // too.
            if (c.left == 140)
                e.Format(QStringLiteral("dd.mm.yyyy HH:MM"));
        }
        // The detail band hangs under each master row; which rows it gets is decided by the
        // OrderNo link set in the constructor, not by the layout.
        auto detail = d.Detail(QStringLiteral("frxSovrelSnapshotDetail"), 5);
        auto dh = detail.Header(6).Name(QStringLiteral("GroupHeader1"));
        dh.Text(10, 0, 25, 5, QStringLiteral("(Detail)")).Font(9, false);
        dh.Text(35, 0, 40, 5, QStringLiteral("DU No")).Bold();
        dh.Text(75, 0, 40, 5, QStringLiteral("SKU No")).Bold();
        dh.Text(115, 0, 80, 5, QStringLiteral("Destination")).Bold();
        dh.Text(195, 0, 40, 5, QStringLiteral("Status")).Bold();
        detail.Band().Text(35, 0, 40, 5, QStringLiteral("[frxSovrelSnapshotDetail.HUNO]")).Name(QStringLiteral("mmDUNo"));
        detail.Band().Text(75, 0, 40, 5, QStringLiteral("[frxSovrelSnapshotDetail.SKUNO]")).Name(QStringLiteral("mmSKUNo"));
        detail.Band()
            .Text(115, 0, 80, 5, QStringLiteral("[frxSovrelSnapshotDetail.DESTNAME1]"))
            .Name(QStringLiteral("mmDestination"));
        detail.Band()
            .Text(195, 0, 40, 5, QStringLiteral("[frxSovrelSnapshotDetail.STATUSDESC]"))
            .Name(QStringLiteral("mmStatus"));
        // An empty strip that leaves a small gap between one order's detail and the next order.
        detail.Footer(2).Name(QStringLiteral("GroupFooter1"));
    });
}

// The two radio buttons share a parent, so Qt lets only one of them be checked. As the screen
// starts out, it asks for the top 10 rows with invisible colours included.
TfrmSovrelSnapshot::TfrmSovrelSnapshot(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Sovrel Snapshot"), {}, owner),
      TDocumentForm(TDocument::SovrelSnapshot, connection ? connection : &dmMain->dbMain()),
      FMain(QStringLiteral("frxSovrelSnapshot")), FDetail(QStringLiteral("frxSovrelSnapshotDetail"))
{
    setObjectName(QStringLiteral("frmSovrelSnapshot"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    FAll = new QRadioButton(QStringLiteral("All Records"), panel);
    FAll->setObjectName(QStringLiteral("rbAllRecords"));
    FTop = new QRadioButton(QStringLiteral("Top..."), panel);
    FTop->setObjectName(QStringLiteral("rbTop"));
    FTop->setChecked(true);
    // The field takes any text; ChosenLimit deals with what is not a number.
    FTopCount = new QLineEdit(QStringLiteral("10"), panel);
    FTopCount->setObjectName(QStringLiteral("edtTop"));
    FInvisible = new QCheckBox(QStringLiteral("Show Invisible Colours"), panel);
    FInvisible->setObjectName(QStringLiteral("cbShowInvisible"));
    FInvisible->setChecked(true);
    grid->addWidget(FAll, 0, 0);
    grid->addWidget(FTop, 1, 0);
    grid->addWidget(FTopCount, 1, 1);
    grid->addWidget(FInvisible, 2, 0, 1, 2);
    AddPanel(panel);
    FdtMain = new TPgQuery(db, this);
    FdtDetail = new TPgQuery(db, this);
    // Set once for the life of the form: FDetail is only refilled by a run. FMain is replaced each
    // time, so the link depends on the new one bearing the same name.
    FDetail.SetMaster(QStringLiteral("frxSovrelSnapshot"), QStringLiteral("OrderNo"), QStringLiteral("OrderNo"));
    RegisterSovrelSnapshotLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return RunDialog(preview); };
}

TfrmSovrelSnapshot::~TfrmSovrelSnapshot() = default;

// Both own queries are moved along with the base; otherwise the bands and the orders could come
// from different connections.
void TfrmSovrelSnapshot::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    FdtMain->SetConnection(connection);
    FdtDetail->SetConnection(connection);
}

// -1 stands for no limit. Text that is not a whole number, a blank field included, gives 25, not
// the 10 the field starts with. A typed negative number is returned as it is and also ends up as
// no limit; 0 gives an empty list.
int TfrmSovrelSnapshot::ChosenLimit() const
{
    if (FAll->isChecked())
        return -1;
    bool ok = false;
    const int n = FTopCount->text().trimmed().toInt(&ok);
    return ok ? n : 25;
}

// The choice about invisible colours has to be stored first, because the run reads it from the
// form and not from an argument.
bool TfrmSovrelSnapshot::RunDialog(bool preview)
{
    SetShowInvisible(FInvisible->isChecked());
    return PrintSovrelSnapshot(ChosenLimit(), preview, QStringLiteral("Default"));
}

// The limit counts rows of the main statement, not orders, and is applied by the database before
// the colour filter. With invisible colours off, a top 10 can therefore print fewer than ten rows.
bool TfrmSovrelSnapshot::PrintSovrelSnapshot(int limit, bool preview, const QString &printerName)
{
    return RunEntry([&] {
        // The bands of every courier, read once, in the order the colour rule walks them.
        QHash<int, std::vector<TSovrelBand>> bands;
        TPgQuery &q = qryRead();
        q.Close();
        // Descending priority means that each fitting band replaces the one before it in
        // SovrelColour. Among equal priorities the highest SOVRELID comes last and wins.
        q.SetSQL(QStringLiteral("SELECT COURIERID, MINSEC, MAXSEC, COLOURRGB, PRIORITY FROM SOVREL "
                                "WHERE COURIERID IS NOT NULL ORDER BY COURIERID, PRIORITY DESC, SOVRELID"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TSovrelBand b;
            // NULL is kept as an empty QVariant, because a limit of 0 and a missing limit mean
            // different things to SovrelColour.
            b.minSec = q.FieldByName("MINSEC").IsNull() ? QVariant() : QVariant(q.FieldByName("MINSEC").AsInteger());
            b.maxSec = q.FieldByName("MAXSEC").IsNull() ? QVariant() : QVariant(q.FieldByName("MAXSEC").AsInteger());
            b.colourRGB =
                q.FieldByName("COLOURRGB").IsNull() ? QVariant() : QVariant(q.FieldByName("COLOURRGB").AsString());
            b.priority = q.FieldByName("PRIORITY").AsInteger();
            bands[q.FieldByName("COURIERID").AsInteger()].push_back(b);
        }
        q.Close();

        FMain.Clear();
        // A new data set starts without the calculated columns and the filter of the last run.
        // Otherwise the columns would be added again, and a filter set earlier would still hide
        // rows after the user asked to see them.
        FMain = TReportDataSet(QStringLiteral("frxSovrelSnapshot"));
        // The bands are captured by value: the function stays in FMain, a member that outlives
        // this run's local table.
        FMain.AddCalculatedColumn(QStringLiteral("Colour"), [bands](const TReportRow &row) -> QVariant {
            const QVariant courier = row.Value(QStringLiteral("CourierID"));
            static const std::vector<TSovrelBand> none;
            // A NULL courier must not reach the lookup, where toInt() would turn it into courier
            // 0. It gets the empty band list instead, as does a courier without bands, and so
            // comes out as NOT SHOWN.
            const auto it = courier.isNull() ? bands.constEnd() : bands.constFind(courier.toInt());
            return SovrelColour(it == bands.constEnd() ? none : *it,
                                row.Value(QStringLiteral("MaxTimeDiff")).toLongLong());
        });
        FMain.AddCalculatedColumn(QStringLiteral("MaxTimeDiffPretty"), [](const TReportRow &row) -> QVariant {
            return SovrelPrettyTime(row.Value(QStringLiteral("MaxTimeDiff")).toLongLong());
        });
        // The filter asks for the calculated Colour by name, so that column has to be there
        // already.
        if (!FShowInvisible)
            FMain.SetFilter([](const TReportRow &row) {
                return row.AsString(QStringLiteral("Colour")) != QLatin1String(kSovrelNotShown);
            });

        FdtMain->Close();
        FdtMain->SetSQL(QLatin1String(kSovrelMain));
        // A negative limit is bound as NULL, which PostgreSQL takes as no limit at all.
        FdtMain->ParamByName("ROWLIMIT").SetValue(limit < 0 ? QVariant() : QVariant(limit));
        FdtMain->Open();
        FMain.Fill(*FdtMain);
        FdtMain->Close();

        // The main statement also groups by DU status, so an order can appear in several rows and
        // be listed here more than once. That does no harm: ANY matches a line once however often
        // its order number is in the array.
        QStringList orders;
        for (int r = 0; r < FMain.RowCount(); ++r)
            orders << FMain.Value(r, QStringLiteral("OrderNo")).toString();
        FdtDetail->Close();
        FdtDetail->SetSQL(QLatin1String(kSovrelDetail));
        FdtDetail->ParamByName("ORDERNOS").SetAsString(TextArrayText(orders));
        FdtDetail->Open();
        // Filling replaces the rows only; the engine then pairs them with the orders through the
        // link to FMain, so it is given both data sets.
        FDetail.Fill(*FdtDetail);
        FdtDetail->Close();

        const auto layout = LayoutNamed(QStringLiteral("frxSovrelSnapshotReport"));
        TReportEngine engine(*layout);
        engine.AddDataSet(&FMain);
        engine.AddDataSet(&FDetail);
        Output(engine, preview, printerName, QString());
    });
}
