/*
 * Prints or previews a shipment note by picking a report layout for the shipment, running the SQL
 * that layout needs and handing the rows to the report engine. Both the dialog's run button and
 * PrintShipmentNote end in ShowReport, which reads the copy count and calls ShowShipmentNote once
 * per copy. That method clears the data sets, chooses the layout, fills header and details and
 * passes on to Produce. The five data sets are members reused by each run, so clearing must come
 * before filling. The free function at the end does the same without showing the form and returns
 * the failure text.
 */
#include "despatch/shipments/ufrmRepShipmentNote.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "despatch/shipments/uRepShipmentNote.h"
#include "labels/forms/ufrmRepOrderShipmentNote.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLineEdit>
#include <QShowEvent>

namespace {

// The shipment's stock adjustments with what they moved; p carries the parameter once.
QString ShipmentStock(const QString &select, const QString &rest)
{
    // Subselects in the select list refer to p.SHIPMENTID, so grouped callers must list it in
    // GROUP BY. The archive and dimension joins are left joins, so adjustments without an archived
    // DU still count. Passing both texts to one arg call fills them in a single pass, leaving any
    // percent sign inside them alone.
    return QStringLiteral("WITH p AS (SELECT CAST(:SHIPMENTID AS integer) AS SHIPMENTID) %1 FROM p "
                          "JOIN STOCKADJUSTMENTS sa ON sa.SHIPMENTID = p.SHIPMENTID "
                          "JOIN ORDERHEADER oh ON oh.ORDERID = sa.ORDERID "
                          "JOIN ITEMS i ON i.ITEMID = sa.ITEMID "
                          "JOIN PRODUCTMASTER pm ON pm.PRODUCTID = i.PRODUCTID "
                          "LEFT JOIN HUARCHIVE ha ON ha.HUID = sa.HUID "
                          "LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = ha.DIMENSIONID %2")
        .arg(select, rest);
}

// The shipment's DUs and pallets, and (counting each DU once) their weight.
const char *const kShipmentCounts =
    "(SELECT count(DISTINCT x.HUID) FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = p.SHIPMENTID) AS HUCOUNT, "
    "(SELECT count(DISTINCT x.PALLETNO) FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = p.SHIPMENTID) AS PALLETCOUNT, "
    "(SELECT sum(xa.HUWEIGHT) FROM HUARCHIVE xa WHERE xa.HUID IN (SELECT x.HUID FROM STOCKADJUSTMENTS x "
    "WHERE x.SHIPMENTID = p.SHIPMENTID)) AS TOTALWEIGHT";
// The order's DUs on this shipment.
const char *const kOrderDUs = "(SELECT count(DISTINCT x.HUID) FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = "
                              "p.SHIPMENTID AND x.ORDERID = oh.ORDERID) AS HUCOUNT";

// The default grouping: the DU's number first, then these.
const char *const kDefaultGroup =
    "d.DIMENSIONCODE, ha.HUWEIGHT, oh.ORDERNO, cu.CUSTOMERDESC, pm.SKUNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, "
    "i.ITEMATT1, sa.NOTE1, sa.NOTE2, sa.NOTE3, sa.PALLETNO, ser.SERIALNUMBER";
// Left joins keep lines that have no customer or serial number. The closing blank matters because
// GROUP BY is appended directly.
const char *const kDefaultJoins =
    "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = i.CUSTOMERID "
    "LEFT JOIN ITEMSERIALS ser ON ser.HUID = sa.HUID AND ser.ITEMID = sa.ITEMID AND ser.ORDERLINEID = sa.ORDERLINEID ";

// The default detail query; the Vorla one adds its columns and takes the quantity
// without its sign.
QString DefaultDetail(bool vorla)
{
    // The same list goes into both the select and the GROUP BY, so a column added here stays valid
    // in both places.
    const QString group =
        QLatin1String(kDefaultGroup) +
        (vorla ? QStringLiteral(", oh.DESTNO, d.DIMLENGTH, d.DIMWIDTH, d.DIMHEIGHT, d.DIMCUBE") : QString());
    // Grouping by sa.HUID keeps two DUs apart even if they carry the same number. The 1 in ORDER
    // BY is the first output column, the DU number taken from the archive or else from the
    // adjustment. For the sign, movements of -3 and -2 sum to -5, which the Vorla variant returns
    // as 5.
    return ShipmentStock(
        QStringLiteral("SELECT coalesce(ha.HUNO, sa.HUNO) AS HUNO, %1, %2 AS UNITQTY, %3")
            .arg(group, vorla ? QStringLiteral("abs(sum(sa.UNITQTY))") : QStringLiteral("sum(sa.UNITQTY)"),
                 QLatin1String(kShipmentCounts)),
        QLatin1String(kDefaultJoins) +
            QStringLiteral("GROUP BY p.SHIPMENTID, sa.HUID, ha.HUNO, sa.HUNO, %1 ORDER BY sa.PALLETNO, %2 "
                           "oh.ORDERNO, 1, pm.SKUNO")
                .arg(group, vorla ? QStringLiteral("oh.DESTNO,") : QString()));
}

// The detail query of a layout other than the Vorla one.
QString DetailQuery(const QString &layout)
{
    // Layout names compare without regard to case, and a name that matches none of the branches
    // gets the default query.
    const auto is = [&](const char *name) { return layout.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // One row per DU and order, with the quantity summed over all its items.
    if (is("frxShipmentNoteOlvana"))
        return ShipmentStock(
            (QStringLiteral("SELECT coalesce(ha.HUNO, sa.HUNO) AS HUNO, d.DIMENSIONCODE, "
                            "ha.HUWEIGHT, oh.ORDERNO, sum(sa.UNITQTY) AS UNITQTY, %1")
                 .arg(QLatin1String(kShipmentCounts))),
            "GROUP BY p.SHIPMENTID, sa.HUID, ha.HUNO, sa.HUNO, d.DIMENSIONCODE, ha.HUWEIGHT, oh.ORDERNO "
            "ORDER BY oh.ORDERNO, 1");
    // One row per order. PostgreSQL accepts the ungrouped SHIPMENTS columns because the grouping
    // includes s.SHIPMENTID, which it must know as the primary key; dropping it from GROUP BY
    // breaks the query.
    if (is("frxShipmentNotePRX") || is("frxShipmentNoteRVN"))
        return ShipmentStock(
            (QStringLiteral(
                 "SELECT oh.ORDERNO, trim(coalesce(oh.DESTNAME1, '') || ' ' || coalesce(oh.DESTNAME2, '')) "
                 "AS DESTNAME, %1, s.SHIPPEDDATE, s.SHIPMENTREF AS REFERENCE1, s.SHIPMENTREF2 AS REFERENCE2, "
                 "s.SHIPMENTREF3 AS REFERENCE3, s.SHIPMENTDESC")
                 .arg(QLatin1String(kOrderDUs))),
            "JOIN SHIPMENTS s ON s.SHIPMENTID = p.SHIPMENTID "
            "GROUP BY p.SHIPMENTID, oh.ORDERID, oh.ORDERNO, oh.DESTNAME1, oh.DESTNAME2, s.SHIPMENTID ORDER BY 1, 2");
    // HUCOUNT belongs to the row's order, while TOTALORDERS and TOTALHUS cover the whole shipment
    // and repeat on each row. Orders with 2 and 3 separate DUs give HUCOUNT 2 and 3, with
    // TOTALORDERS 2 and TOTALHUS 5 on both rows.
    if (is("frxShipmentNoteSkeln"))
        return ShipmentStock(
            (QStringLiteral("SELECT oh.ORDERNO, (SELECT count(DISTINCT x.ORDERID) FROM STOCKADJUSTMENTS x "
                            "WHERE x.SHIPMENTID = p.SHIPMENTID) AS TOTALORDERS, %1, "
                            "(SELECT count(DISTINCT x.HUID) FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = "
                            "p.SHIPMENTID) AS TOTALHUS, s.SHIPPEDDATE, c.COURIERDESC, sl.SERVICELEVELDESC, "
                            "s.SHIPMENTDESC")
                 .arg(QLatin1String(kOrderDUs))),
            "JOIN SHIPMENTS s ON s.SHIPMENTID = p.SHIPMENTID LEFT JOIN COURIERS c ON c.COURIERID = s.COURIERID "
            "LEFT JOIN SERVICELEVELS sl ON sl.SERVICELEVELID = oh.SERVICELEVELID "
            "GROUP BY p.SHIPMENTID, oh.ORDERID, oh.ORDERNO, s.SHIPMENTID, c.COURIERDESC, sl.SERVICELEVELDESC "
            "ORDER BY 1");
    // One row per order and distinct weight, so DUs of equal weight share a row while HUCOUNT
    // still counts the whole order. DUs weighing 4, 4 and 6 give two rows, both with HUCOUNT 3.
    // LINENO is numbered after the grouping, in the same order as the output.
    if (is("frxShipmentNoteDruvo"))
        return ShipmentStock((QStringLiteral("SELECT oh.ORDERNO, oh.DESPATCHDATE, oh.DESTNAME1, oh.DESTADDRESS1, "
                                             "oh.DESTADDRESS2, %1, ha.HUWEIGHT AS WEIGHT, oh.DESTREF, oh.DESTCONTACT, "
                                             "row_number() OVER (ORDER BY oh.ORDERNO, ha.HUWEIGHT) AS LINENO")
                                  .arg(QLatin1String(kOrderDUs))),
                             "GROUP BY p.SHIPMENTID, oh.ORDERID, ha.HUWEIGHT ORDER BY oh.ORDERNO, ha.HUWEIGHT");
    // One row per DU and order. The 8 in ORDER BY is the position of HUNO, so inserting a column
    // before it changes the sorting. FillWULSections reads ORDERTYPENO from the first row of this
    // result.
    if (is("frxShipmentNoteWUL"))
        return ShipmentStock(
            (QStringLiteral("SELECT oh.ORDERNO, oh.DESTNO, oh.DESTADDRESS1, oh.DESTADDRESS2, oh.DESTNAME1, "
                            "oh.DESTPOSTALCODE, oh.DESTCITY, coalesce(ha.HUNO, sa.HUNO) AS HUNO, "
                            "d.DIMENSIONCODE, d.DIMLENGTH, d.DIMWIDTH, d.DIMHEIGHT, d.DIMCUBE, %1, "
                            "ha.HUWEIGHT, ot.ORDERTYPENO, oh.DESTREF, oh.DESTCONTACT")
                 .arg(QLatin1String(kOrderDUs))),
            "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID "
            "GROUP BY p.SHIPMENTID, oh.ORDERID, sa.HUID, ha.HUNO, sa.HUNO, d.DIMENSIONID, ha.HUWEIGHT, ot.ORDERTYPENO "
            "ORDER BY oh.ORDERNO, 8");
    return DefaultDetail(false);
}

bool IsLayout(const TReportLayout &layout, const char *name)
{
    return layout.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// Surrounding blanks are accepted, so " 2 " gives 2, while an empty text or "2.5" throws. Zero and
// negative numbers pass, and ShowReport's loop then runs no copies.
int ShipmentNoteCopyCount(const QString &setting)
{
    bool ok = false;
    const int n = setting.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("System setting SHIPMENTNOTE_COPIES must be a whole number."));
    return n;
}

TfrmRepShipmentNote::TfrmRepShipmentNote(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Shipment Note"), {QStringLiteral("Shipment")}, owner),
      TDocumentForm(TDocument::ShipmentNote, connection ? connection : &dmMain->dbMain()),
      FHeader(QStringLiteral("frxShipmentHeader")), FShipped(QStringLiteral("frxStockShipped")),
      FKitDetails(QStringLiteral("frxKitDetailsWUL")), FKitBomDetails(QStringLiteral("frxKitBomDetailsWUL")),
      FDetailSummary(QStringLiteral("frxDetailSummary"))
{
    setObjectName(QStringLiteral("frmRepShipmentNote"));
    edtShipmentDesc()->setObjectName(QStringLiteral("edtShipmentDesc"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    const char *names[] = {"dtShipmentHeader", "dtStockShipped", "dtKitDetailsWUL", "dtKitBomDetailsWUL",
                           "dtDetailSummary"};
    // Pointers to the member pointers let one loop create and name all five queries. The order
    // must match names, and the loop's 5 must match the length of both arrays.
    TPgQuery **queries[] = {&FdtShipmentHeader, &FdtStockShipped, &FdtKitDetailsWUL, &FdtKitBomDetailsWUL,
                            &FdtDetailSummary};
    for (int i = 0; i < 5; ++i) {
        *queries[i] = new TPgQuery(db, this);
        (*queries[i])->setObjectName(QLatin1String(names[i]));
    }
    RegisterShipmentNoteLayouts(Layouts());
    SetShowErrors(true);
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return ShowReport(preview); };
}

TfrmRepShipmentNote::~TfrmRepShipmentNote() = default;

// The base class does not know the five queries created here, so each has to be moved as well;
// otherwise header and details would be read over the old connection.
void TfrmRepShipmentNote::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    for (TPgQuery *q : {FdtShipmentHeader, FdtStockShipped, FdtKitDetailsWUL, FdtKitBomDetailsWUL, FdtDetailSummary})
        q->SetConnection(connection);
}

void TfrmRepShipmentNote::showEvent(QShowEvent *event)
{
    // Only the first show presets the key and height. Showing the form again keeps what the user
    // has typed.
    if (!FShownOnce) {
        FShownOnce = true;
        TfrmDocumentDialog::SetInitialKey(ShipmentDesc);
        resize(width(), 140);
    }
    TfrmDocumentDialog::showEvent(event);
}

bool TfrmRepShipmentNote::ShowReport(bool preview)
{
    int copies = 0;
    // The setting is read inside RunEntry so that an invalid copy count is handled like any other
    // report failure and ends the run before the first copy. The query is closed once the number
    // has been taken out.
    if (!RunEntry([&] {
            copies = ShipmentNoteCopyCount(gCore->GetSystemKey(qryRead(), QStringLiteral("SHIPMENTNOTE_COPIES")));
            qryRead().Close();
        }))
        return false;
    bool ok = false;
    // Each copy is a full run that chooses the layout and queries the data again. With a count of
    // zero or less nothing is produced and the result is false.
    for (int i = 0; i < copies; ++i)
        ok = ShowShipmentNote(edtShipmentDesc()->text(), preview);
    return ok;
}

// Goes through the edit field because ShowReport takes the description from there, both for the
// dialog and for calls from code.
bool TfrmRepShipmentNote::PrintShipmentNote(const QString &shipmentDesc)
{
    edtShipmentDesc()->setText(shipmentDesc.toUpper());
    return ShowReport(false);
}

void TfrmRepShipmentNote::Produce(TReportLayout &layout, bool preview)
{
    TReportEngine engine(layout);
    // All five sets are registered whatever the layout. Those it does not use are empty, since
    // ShowShipmentNote cleared them. The engine receives pointers to members, which outlive it.
    for (const TReportDataSet *ds : {&FHeader, &FShipped, &FKitDetails, &FKitBomDetails, &FDetailSummary})
        engine.AddDataSet(ds);
    // The preview proposes the plain file name, whatever the shipment.
    Output(engine, preview, QStringLiteral("Default"), QString());
}

bool TfrmRepShipmentNote::ShowShipmentNote(const QString &shipmentDesc, bool preview)
{
    return RunEntry([&] {
        const QString desc = shipmentDesc.trimmed();
        // Not every layout fills every set, so rows left from an earlier shipment would otherwise
        // reach this report.
        for (TReportDataSet *ds : {&FHeader, &FShipped, &FKitDetails, &FKitBomDetails, &FDetailSummary})
            ds->Clear();
        // The client of the shipment's first stock adjustment names the layout.
        const auto layout = ChooseLayout(
            ShipmentNoteLayoutSQL(), [&](TPgQuery &q) { q.ParamByName("SHIPMENTDESC").SetAsString(desc); },
            QStringLiteral("Shipment does not exist."));
        // This layout has its own header and summary queries, so the common path below is skipped.
        // The return leaves only the lambda.
        if (IsLayout(*layout, "frxShipmentNoteVorla")) {
            ShowShipmentNoteVorla(*layout, desc, preview);
            return;
        }
        // If several shipments share the description, the one with the highest key is taken. The
        // left join keeps a shipment that has no bin.
        FillDataSet(*FdtShipmentHeader, FHeader,
                    QStringLiteral("SELECT s.*, b.BINNO FROM SHIPMENTS s LEFT JOIN BINS b ON b.BINID = s.BINID "
                                   "WHERE s.SHIPMENTDESC = :SHIPMENTDESC ORDER BY s.SHIPMENTID DESC LIMIT 1"),
                    "SHIPMENTDESC", desc);
        if (FHeader.IsEmpty())
            throw Exception(QStringLiteral("Shipment does not exist."));
        const QVariant shipmentID = FHeader.Value(0, QStringLiteral("SHIPMENTID"));
        // From here on the rows are fetched by the key found in the header, so details and header
        // belong to the same shipment even when descriptions repeat.
        FillDataSet(*FdtStockShipped, FShipped, DetailQuery(layout->Name()), "SHIPMENTID", shipmentID);
        // Must follow the fill of FShipped, whose first row decides which sections are built.
        if (IsLayout(*layout, "frxShipmentNoteWUL"))
            FillWULSections(*layout, shipmentID);
        Produce(*layout, preview);
    });
}

void TfrmRepShipmentNote::ShowShipmentNoteVorla(TReportLayout &layout, const QString &shipmentDesc, bool preview)
{
    // Joining the adjustments repeats the shipment for each of them; DISTINCT reduces that to one
    // row per different address and route. A shipment going to two addresses therefore has two
    // header rows. Because these are inner joins, a shipment without adjustments has no header and
    // is reported as not existing.
    FillDataSet(
        *FdtShipmentHeader, FHeader,
        QStringLiteral("SELECT DISTINCT s.*, b.BINNO, b.BINDESC, oh.DESTNAME1, oh.DESTADDRESS1, oh.DESTADDRESS2, "
                       "oh.DESTCITY, c.COURIERDESC, r.ROUTEDESC FROM SHIPMENTS s "
                       "JOIN STOCKADJUSTMENTS sa ON sa.SHIPMENTID = s.SHIPMENTID "
                       "JOIN ORDERHEADER oh ON oh.ORDERID = sa.ORDERID "
                       "LEFT JOIN CLIENTS cl ON cl.CLIENTID = oh.CLIENTID "
                       "LEFT JOIN COURIERS c ON c.COURIERID = s.COURIERID "
                       "LEFT JOIN HUROUTE r ON r.ROUTEID = sa.ROUTEID "
                       "LEFT JOIN BINS b ON b.BINID = s.BINID "
                       "WHERE s.SHIPMENTDESC = :SHIPMENTDESC ORDER BY s.SHIPMENTID DESC, oh.DESTNAME1"),
        "SHIPMENTDESC", shipmentDesc);
    if (FHeader.IsEmpty())
        throw Exception(QStringLiteral("Shipment does not exist."));
    const QVariant shipmentID = FHeader.Value(0, QStringLiteral("SHIPMENTID"));
    const QString detail = DefaultDetail(true);
    FillDataSet(*FdtStockShipped, FShipped, detail, "SHIPMENTID", shipmentID);
    // Wraps the detail query as a subselect, so its totals rest on the same rows as the detail
    // section and it takes the same parameter. TOTALPARCELS counts detail rows: an SKU on two rows
    // with 5 and 3 gives QTY 8 and TOTALPARCELS 2.
    FillDataSet(*FdtDetailSummary, FDetailSummary,
                QStringLiteral("SELECT v.SKUNO, sum(v.UNITQTY) AS QTY, count(*) AS TOTALPARCELS FROM (%1) v "
                               "GROUP BY v.SKUNO ORDER BY v.SKUNO")
                    .arg(detail),
                "SHIPMENTID", shipmentID);
    Produce(layout, preview);
}

// Fills the two product sections in one of two ways, depending on the order type, and needs
// FShipped to be filled already. It also sets texts and visibility on the layout, so it has to run
// before Produce.
void TfrmRepShipmentNote::FillWULSections(TReportLayout &layout, const QVariant &shipmentID)
{
    const QString perProduct =
        ShipmentStock(QStringLiteral("SELECT pm.SKUNO, pm.STYLEDESC, abs(sum(sa.UNITQTY)) AS UNITQTY"),
                      QStringLiteral("GROUP BY pm.SKUNO, pm.STYLEDESC ORDER BY pm.SKUNO, pm.STYLEDESC"));
    // The type of the first detail row, which is the lowest order number, stands for the whole
    // shipment. Without detail rows the shipment is treated as not MS.
    const bool ms =
        !FShipped.IsEmpty() && FShipped.Value(0, QStringLiteral("ORDERTYPENO")).toString() == QLatin1String("MS");
    if (ms) {
        // For MS the product totals move to the second section, and the first gets a single row
        // with no texts and quantity 0 in place of real lines.
        FKitDetails.Fill({QStringLiteral("SKUNO"), QStringLiteral("STYLEDESC"), QStringLiteral("UNITQTY")},
                         {{QVariant(), QVariant(), 0}});
        FillDataSet(*FdtKitBomDetailsWUL, FKitBomDetails, perProduct, "SHIPMENTID", shipmentID);
        layout.SetVisible(QStringLiteral("lblBOM"), true);
    } else {
        FillDataSet(*FdtKitDetailsWUL, FKitDetails, perProduct, "SHIPMENTID", shipmentID);
        // Breaks the shipped products down into their components: 2 of a component per parent and
        // a movement of -3 parents give 6. IS DISTINCT FROM keeps orders that have no order type,
        // which a plain comparison with null would drop.
        FillDataSet(*FdtKitBomDetailsWUL, FKitBomDetails,
                    ShipmentStock("SELECT c.SKUNO, c.STYLEDESC, abs(sum(pb.UNITQTY * sa.UNITQTY)) AS UNITQTY",
                                  "JOIN PRODUCTBOMS pb ON pb.PARENTPID = i.PRODUCTID "
                                  "JOIN PRODUCTMASTER c ON c.PRODUCTID = pb.CHILDPID "
                                  "LEFT JOIN ORDERTYPES ot ON ot.ORDERTYPEID = oh.ORDERTYPEID "
                                  "WHERE ot.ORDERTYPENO IS DISTINCT FROM 'MS' "
                                  "GROUP BY c.SKUNO, c.STYLEDESC ORDER BY c.SKUNO, c.STYLEDESC"),
                    "SHIPMENTID", shipmentID);
        // The heading shows only when at least one shipped product has components.
        layout.SetVisible(QStringLiteral("lblBOM"), !FKitBomDetails.IsEmpty());
    }

    layout.SetText(QStringLiteral("lblFinalShipment"), WULFinalShipmentText(qryRead(), shipmentID));
}

// Uses the form as a worker without showing it, on the connection of the core passed in.
// Exceptions are caught here and become the reason, so a caller only has to look at the result and
// the error text.
bool PrintShipmentNote(TCore &core, int shipmentID, QString *error)
{
    TfrmRepShipmentNote form(nullptr, core.Query().Connection());
    // Failures are to be handed back to the caller, so the form must not show them itself; their
    // text is read from ErrorText afterwards.
    form.SetShowErrors(false);
    bool ok = false;
    QString reason;
    try {
        TPgQuery &q = form.qryRead();
        q.Close();
        q.SetSQL(QStringLiteral("SELECT SHIPMENTDESC FROM SHIPMENTS WHERE SHIPMENTID = :SHIPMENTID"));
        q.ParamByName("SHIPMENTID").SetAsInteger(shipmentID);
        q.Open();
        const bool found = !q.IsEmpty();
        const QString desc = found ? q.Fields(0).AsString() : QString();
        // Both values are copied out before closing because ShowReport reads the copy setting
        // through this same query.
        q.Close();
        if (!found)
            reason = QStringLiteral("Shipment does not exist.");
        else if (!(ok = form.PrintShipmentNote(desc)))
            reason = form.ErrorText();
    } catch (const std::exception &e) {
        reason = ExceptionText(e);
    }
    // Written on success too, as an empty text, so a message from an earlier call does not linger.
    // Callers that don't want it pass null.
    if (error)
        *error = reason;
    return ok;
}
