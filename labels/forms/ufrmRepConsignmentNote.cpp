/*
 * Draws and fills a one-page carrier's note with two copies of the same shipment. Registration
 * stores a builder that places fixed texts and empty named fields; a print run looks up the newest
 * order of the given number, refuses it unless it is closed and despatched, and fills those fields
 * by name. A second query object then reads the order's DUs and afterwards their box sizes, which
 * are matched in memory to give parcels, mass and volume. Field names are the only link between
 * the builder and the run, so both must change together. Output comes last, so a refused order
 * prints nothing.
 */
#include "labels/forms/ufrmRepConsignmentNote.h"

#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/report/reportformat.h"

#include <QSet>

#include <memory>
#include <vector>

namespace {

// The shipper's and carrier's own details are site data; the layout carries
// placeholders until a site puts its own in.
const char *const kShipperName = "Shipper Name";
// The line breaks are part of the value: with the name in front, the "From" blocks show five
// lines.
const char *const kShipperAddress = "Shipper Street\nShipper Suburb\nShipper City\n0000";
const char *const kShipperContact = "Shipper Contact";
const char *const kShipperPhone = "000 000 0000";
const char *const kAccountNumber = "000000";
const char *const kAccountName = "Shipper Account";
const char *const kOriginCode = "ORIG";

QString L(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The layout must be registered before PrintConsignmentNote asks for it by the same name; the
// form's constructor sees to that.
void RegisterConsignmentNoteLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxConsignmentNote"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        // Both copies lie in this single band and are placed by fixed coordinates. An item added
        // at the bottom must still end within its height of 277.
        auto b = page.PageHeader(277).Name(QStringLiteral("PageHeader1"));
        // Places a text in 8 point. A null name leaves the item unnamed, which suits fixed
        // captions that the run does not fill. The element is returned so that a caller can
        // override the font or add a frame.
        const auto text = [&b](double x, double y, double w, double h, const QString &t, const char *name = nullptr,
                               bool bold = false) {
            auto e = b.Text(x, y, w, h, t);
            if (name)
                e.Name(L(name));
            e.Font(8, bold);
            return e;
        };
        // An empty text with a name, to be filled by SetText during the run.
        const auto field = [&](double x, double y, double w, double h, const char *name, bool bold = false) {
            return text(x, y, w, h, QString(), name, bold);
        };

        // Consignee copy.
        text(0, 0, 70, 7, QStringLiteral("DISPATCH NOTE"), nullptr, true).Font(14, true);
        text(0, 7, 70, 5, QStringLiteral("CONSIGNEE COPY"), nullptr, true).Font(10, true);
        field(0, 12, 70, 6, "mmConOrderNo", true).Font(12, true);
        b.Image(150, 0, 40, 15, ReportLogo()).Name(QStringLiteral("picConLogo"));
        field(75, 2, 70, 5, "mmConDespatchDate");
        b.Box(0, 20, 62, 32).Name(QStringLiteral("shpConFrom"));
        text(1, 21, 60, 4, QStringLiteral("From:"), nullptr, true);
        text(1, 25, 60, 26, L(kShipperName) + u'\n' + L(kShipperAddress), "mmConFromAddress");
        b.Box(64, 20, 62, 32).Name(QStringLiteral("shpConTo"));
        text(65, 21, 60, 4, QStringLiteral("To:"), nullptr, true);
        field(65, 25, 60, 26, "mmConToAddress");
        b.Box(128, 20, 62, 32).Name(QStringLiteral("shpConTracking"));
        text(129, 21, 60, 4, QStringLiteral("Tracking Numbers:"), nullptr, true);
        field(129, 25, 60, 26, "mmConTrackingNumbers");
        text(1, 53, 18, 4, QStringLiteral("Contact:"));
        text(19, 53, 43, 4, L(kShipperContact));
        text(1, 57, 18, 4, QStringLiteral("Phone:"));
        text(19, 57, 43, 4, L(kShipperPhone));
        text(65, 53, 18, 4, QStringLiteral("Contact:"));
        field(83, 53, 43, 4, "mmConContact");
        text(65, 57, 18, 4, QStringLiteral("Phone:"));
        field(83, 57, 43, 4, "mmConTelephone");
        text(1, 63, 30, 4, QStringLiteral("Account Number:"));
        text(31, 63, 40, 4, L(kAccountNumber));
        text(1, 67, 30, 4, QStringLiteral("Account Name:"));
        text(31, 67, 40, 4, L(kAccountName));
        text(1, 71, 30, 4, QStringLiteral("Account Holder:"));
        text(31, 71, 40, 4, QStringLiteral("SHIPPER"));
        text(75, 63, 53, 4, QStringLiteral("Sender's References:"));
        field(75, 67, 53, 8, "mmConReference");
        field(1, 77, 125, 5, "mmConPackageDetails", true);
        const char *const titles[] = {"Parcels", "Description", "Contents", "Mass (kg)", "Dimensions (cm)"};
        // These follow the order of the titles, not the sense of their names: mmConDimCode stands
        // under "Description" and mmConDimDesc under "Dimensions (cm)".
        const char *const dims[] = {"mmConDimParcels", "mmConDimCode", "mmConDimContents", "mmConDimMass",
                                    "mmConDimDesc"};
        // Each left edge is the previous one plus its width plus a gap of 1: 1 + 16 + 1 = 18, 18 +
        // 26 + 1 = 45. The last column ends at 126, short of the box that starts at 130.
        const double lefts[] = {1, 18, 45, 68, 92};
        const double widths[] = {16, 26, 22, 23, 34};
        for (int i = 0; i < 5; ++i) {
            text(lefts[i], 83, widths[i], 4, L(titles[i]), nullptr, true).Frame(rfBottom);
            // The run writes one line per box size into these five fields, so they may need more
            // than the height given here.
            field(lefts[i], 88, widths[i], 30, dims[i]).Stretch();
        }
        b.Box(130, 63, 60, 50).Name(QStringLiteral("shpConRight"));
        const char *const right[][2] = {{"Customs Value:", "see invoice"},
                                        {"Value for Carriage:", ""},
                                        {"Analysis Code:", ""},
                                        {"Origin Code:", kOriginCode}};
        // Rows are 5 apart from 64, so the fourth lies at 79 and the two separate rows below
        // continue at 84 and 89. An empty value leaves the caption alone.
        for (int i = 0; i < 4; ++i) {
            text(131, 64 + 5 * i, 30, 4, L(right[i][0]));
            if (*right[i][1])
                text(161, 64 + 5 * i, 28, 4, L(right[i][1]));
        }
        text(131, 84, 30, 4, QStringLiteral("Destination Code:"));
        field(161, 84, 28, 4, "mmConDestinationCode");
        text(131, 89, 30, 4, QStringLiteral("Service:"));
        field(161, 89, 28, 4, "mmConService");
        text(0, 120, 190, 4,
             QStringLiteral(
                 "Sender remains liable for the charges if not settled by the nominated party within 30 days."))
            .Font(7);
        text(0, 124, 190, 4,
             QStringLiteral(
                 "This shipment is accepted by Halvex subject to he conditions of carriage as agreed and acknowledged "
                 "on the credit application"))
            .Font(7);
        b.Line(0, 135, 190, 135, 0.3);

        // Proof-of-delivery copy.
        text(0, 140, 70, 7, QStringLiteral("DELIVERY NOTE"), nullptr, true).Font(14, true);
        text(0, 147, 70, 5, QStringLiteral("P.O.D. COPY"), nullptr, true).Font(10, true);
        // The barcode takes its content from the engine variable ORDERNO, not from SetText, so the
        // run must set that variable before Output.
        b.Barcode(75, 139, 70, 12, TBarcodeType::Code128A, QStringLiteral("[ORDERNO]"))
            .Name(QStringLiteral("bcPodOrderNo"));
        b.Image(150, 139, 40, 15, ReportLogo()).Name(QStringLiteral("picPodLogo"));
        field(75, 152, 70, 4, "mmPodDespatchDate");
        text(0, 157, 40, 4, QStringLiteral("SHIPMENT DETAILS"), nullptr, true);
        field(40, 157, 60, 4, "mmPodReference1");
        text(0, 162, 15, 4, QStringLiteral("From:"), nullptr, true);
        text(15, 162, 50, 16, L(kShipperName) + u'\n' + L(kShipperAddress));
        text(0, 187, 15, 4, QStringLiteral("Contact:"));
        text(15, 187, 50, 4, L(kShipperContact));
        text(0, 191, 15, 4, QStringLiteral("Phone:"));
        text(15, 191, 50, 4, L(kShipperPhone));
        text(66, 162, 10, 4, QStringLiteral("To:"), nullptr, true);
        field(76, 162, 56, 24, "mmPodToAddress");
        text(66, 187, 15, 4, QStringLiteral("Contact:"));
        field(81, 187, 51, 4, "mmPodContact");
        text(66, 191, 15, 4, QStringLiteral("Phone:"));
        field(81, 191, 51, 4, "mmPodTelephone");
        b.Box(134, 158, 56, 30).Name(QStringLiteral("shpPodSticker"));
        text(135, 170, 54, 4, QStringLiteral("Place The Tracking Sticker(s) Here")).Center();
        text(0, 197, 25, 4, QStringLiteral("Origin Code:"));
        text(25, 197, 30, 4, L(kOriginCode));
        text(60, 197, 30, 4, QStringLiteral("Destination Code:"));
        field(90, 197, 30, 4, "mmPodDestinationCode");
        text(125, 197, 15, 4, QStringLiteral("Service:"));
        field(140, 197, 50, 4, "mmPodService");
        b.Box(0, 203, 95, 38).Name(QStringLiteral("shpPodReceived"));
        text(1, 204, 93, 4, QStringLiteral("Received by Consignee:"), nullptr, true);
        const char *const received[] = {"Print Name:", "Signature:", "Date:", "Time:"};
        for (int i = 0; i < 4; ++i)
            text(1, 210 + 7 * i, 25, 4, L(received[i]));
        b.Box(97, 203, 93, 38).Name(QStringLiteral("shpPodStamp"));
        text(98, 204, 91, 4, QStringLiteral("Company Stamp or Endorsements:"), nullptr, true);
        const char *const lines[][2] = {
            {"Insurance Value:", "R 0.00"}, {"Analysis Code:", ""},           {"Contents:", ""},
            {"POD Required:", "YES"},       {"Account No.:", kAccountNumber}, {"Account Holder:", "SHIPPER"},
            {"Account Name:", kAccountName}};
        // Seven rows at a step of 4.5: the last starts at 244 + 27 = 271 and ends at 275, inside
        // the band. One more row would end at 279.5 and pass its edge.
        for (int i = 0; i < 7; ++i) {
            text(0, 244 + 4.5 * i, 30, 4, L(lines[i][0]));
            if (*lines[i][1])
                text(30, 244 + 4.5 * i, 60, 4, L(lines[i][1]));
        }
        const char *const totals[][2] = {{"No. of Parcels:", "mmPodParcels"},
                                         {"Total Mass:", "mmPodTotalMass"},
                                         {"Total Volume:", "mmPodTotalVolume"},
                                         {"References:", "mmPodReference2"},
                                         {"First Tracking Number:", "mmPodFirstTrackingNumber"}};
        // The same start and step as the block on the left, so the rows of both blocks line up.
        // The second entry here is a field name, not a text to print.
        for (int i = 0; i < 5; ++i) {
            text(97, 244 + 4.5 * i, 40, 4, L(totals[i][0]));
            field(137, 244 + 4.5 * i, 53, 4, totals[i][1]);
        }
    });
}

// The dialog base supplies the key edit and buttons, the document base the connection, queries and
// layouts. Without a connection of its own the form needs dmMain to exist already.
TfrmRepConsignmentNote::TfrmRepConsignmentNote(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Consignment Note"), {QStringLiteral("Order")}, owner),
      TDocumentForm(TDocument::ConsignmentNote, connection ? connection : &dmMain->dbMain())
{
    setObjectName(QStringLiteral("frmRepConsignmentNote"));
    RegisterConsignmentNoteLayouts(Layouts());
    SetPreviewParent(this);
    // Key() comes trimmed from the dialog. The returned success closes the dialog; a false result
    // leaves it open for another order number.
    OnRun = [this](bool preview) { return PrintConsignmentNote(Key(), preview); };
}

TfrmRepConsignmentNote::~TfrmRepConsignmentNote() = default;

namespace {

// One grouped row of the order's despatched stock. dimensionId stays an invalid QVariant when the
// row has no box size, which keeps "none" apart from every real id.
struct TDU {
    QString huNo;
    QString trackingNo;
    double weight = 0;
    QVariant dimensionId;
};

// One line of the dimensions table on the note. The sizes come from the database, while count and
// mass start at zero and are added up from the matching units. known is false just for the line
// that gathers units without a box size.
struct TBox {
    QString code;
    double length = 0, width = 0, height = 0;
    bool known = false;
    int count = 0;
    double mass = 0;
};

QString Upper(const QString &s)
{
    return s.toUpper().trimmed();
}

} // namespace

// Works in the order check, read, compute, print. The header fields are taken while the first
// query is open, then the DUs give the totals, then the box sizes give the table. Every refusal is
// thrown inside the RunEntry callback and so leaves it before Output.
bool TfrmRepConsignmentNote::PrintConsignmentNote(const QString &orderNo, bool preview)
{
    return RunEntry([&] {
        const QString no = orderNo.trimmed();
        TPgQuery &q = qryRead();
        q.Close();
        // An order number may occur on several headers; the highest ORDERID wins. The left join
        // keeps an order that has no service level, whose service field is then filled with an
        // empty text.
        q.SetSQL(QStringLiteral("SELECT oh.ORDERID, oh.DESPATCHDATE, oh.STATUSID, oh.DESTNAME1, oh.DESTNAME2, "
                                "oh.DESTADDRESS1, oh.DESTADDRESS2, "
                                "oh.DESTCITY, oh.DESTPOSTALCODE, oh.DESTCOUNTRYCODE, oh.DESTCONTACT, oh.DESTTELEPHONE, "
                                "oh.DESTHUB, oh.DESTREF, "
                                "sl.SERVICELEVELCODE FROM ORDERHEADER oh LEFT JOIN SERVICELEVELS sl ON "
                                "sl.SERVICELEVELID = oh.SERVICELEVELID "
                                "WHERE oh.ORDERNO = :ORDERNO ORDER BY oh.ORDERID DESC LIMIT 1"));
        q.ParamByName("ORDERNO").SetAsString(no);
        q.Open();
        if (q.IsEmpty())
            throw Exception(QStringLiteral("Order does not exist"));
        // A null status is refused like any status other than 1450. The despatch date is tested
        // separately below, because the status alone does not prove that the date is filled in.
        if (q.FieldByName("STATUSID").IsNull() || q.FieldByName("STATUSID").AsInteger() != 1450)
            throw Exception(
                QStringLiteral("This order is still in an OPEN status.  The consignment note can only be printed "
                               "for orders that have been despatched and is in a closed status"));
        if (q.FieldByName("DESPATCHDATE").IsNull())
            throw Exception(QStringLiteral("This order has not been despatched yet?"));

        std::unique_ptr<TReportLayout> layout = Layouts().Create(QStringLiteral("frxConsignmentNote"));
        TReportLayout &l = *layout;
        // Kept as a plain number because the later queries need it after this one is closed.
        const int orderId = q.FieldByName("ORDERID").AsInteger();
        const QString despatched =
            QStringLiteral("Dispatched on ") +
            FormatReportDateTime(QStringLiteral("dd mmmm yyyy"), q.FieldByName("DESPATCHDATE").AsDateTime());
        QStringList address;
        for (const char *f : {"DESTNAME1", "DESTNAME2", "DESTADDRESS1", "DESTADDRESS2", "DESTCITY", "DESTPOSTALCODE",
                              "DESTCOUNTRYCODE"}) {
            const QString v = Upper(q.FieldByName(f).AsString());
            // Blank parts are skipped so that the address has no gaps: with DESTNAME2 and
            // DESTADDRESS2 empty, the seven fields give five lines.
            if (!v.isEmpty())
                address << v;
        }
        // The trim covers an order without a customer reference: " 1001" becomes "1001", while
        // "ab1" with order 1001 gives "AB1 1001".
        const QString reference = (q.FieldByName("DESTREF").AsString().toUpper() + u' ' + no).trimmed();
        l.SetText(QStringLiteral("mmConOrderNo"), orderNo);
        // Both copies show the same six values. Their field names differ in the part "Con" or
        // "Pod" alone, so a field renamed on one copy in the builder is no longer reached here.
        for (const char *side : {"Con", "Pod"}) {
            const QString s = L(side);
            l.SetText(QStringLiteral("mm%1DespatchDate").arg(s), despatched);
            l.SetText(QStringLiteral("mm%1ToAddress").arg(s), address.join(u'\n'));
            l.SetText(QStringLiteral("mm%1Contact").arg(s), Upper(q.FieldByName("DESTCONTACT").AsString()));
            l.SetText(QStringLiteral("mm%1Telephone").arg(s), Upper(q.FieldByName("DESTTELEPHONE").AsString()));
            l.SetText(QStringLiteral("mm%1DestinationCode").arg(s), Upper(q.FieldByName("DESTHUB").AsString()));
            l.SetText(QStringLiteral("mm%1Service").arg(s), Upper(q.FieldByName("SERVICELEVELCODE").AsString()));
        }
        // These stay outside the loop because the delivery copy shows the reference twice and the
        // consignee copy once.
        for (const char *f : {"mmConReference", "mmPodReference1", "mmPodReference2"})
            l.SetText(L(f), reference);
        q.Close();

        // The DUs and the box sizes, on a second query of the run.
        TPgQuery dus(q.Connection(), nullptr);
        // The grouping folds stock lines that agree in all five columns into one row. The order by
        // HUNO makes "first incorrect DU" in the messages below the lowest number concerned.
        dus.SetSQL(QStringLiteral(
            "SELECT HUNO, HUID, TRACKINGNO, WEIGHT, DIMENSIONID FROM STOCKDESPATCHED WHERE ORDERID = :ORDERID "
            "GROUP BY HUNO, HUID, TRACKINGNO, WEIGHT, DIMENSIONID ORDER BY HUNO, HUID"));
        dus.ParamByName("ORDERID").SetAsInteger(orderId);
        dus.Open();
        std::vector<TDU> units;
        QStringList tracking;
        double totalMass = 0;
        for (dus.First(); !dus.Eof(); dus.Next()) {
            TDU u;
            u.huNo = dus.FieldByName("HUNO").AsString();
            // A blank tracking number is no more use to the carrier than none.
            if (dus.FieldByName("TRACKINGNO").IsNull() || dus.FieldByName("TRACKINGNO").AsString().trimmed().isEmpty())
                throw Exception(
                    QStringLiteral(
                        "SYSERR763: One or more DU's does not have a valid SUN Tracking Number. First incorrect DU: ") +
                    u.huNo);
            // A null weight is refused because it would otherwise be missing from the total
            // unnoticed. A weight of zero is accepted.
            if (dus.FieldByName("WEIGHT").IsNull())
                throw Exception(
                    QStringLiteral("SYSERR763: One or more DU's does not have a valid weight. First incorrect DU: ") +
                    u.huNo);
            u.trackingNo = dus.FieldByName("TRACKINGNO").AsString();
            u.weight = dus.FieldByName("WEIGHT").AsFloat();
            if (!dus.FieldByName("DIMENSIONID").IsNull())
                u.dimensionId = dus.FieldByName("DIMENSIONID").AsInteger();
            tracking << u.trackingNo;
            // Sums all grouped rows, whether or not they have a box size.
            totalMass += u.weight;
            units.push_back(u);
        }
        dus.Close();
        // value(0) gives an empty string when the order has no DUs, where an index would be out of
        // range. Such an order still goes on, with 0 parcels and 0.00 kg.
        l.SetText(QStringLiteral("mmPodFirstTrackingNumber"), tracking.value(0));
        l.SetText(QStringLiteral("mmConTrackingNumbers"), tracking.join(QStringLiteral(", ")));
        const QString parcels = FormatReportNumber(QStringLiteral("#,##0"), double(units.size()));
        l.SetText(QStringLiteral("mmConPackageDetails"),
                  QStringLiteral("Package Details (Total of ") + parcels + QStringLiteral(" Parcels)"));
        l.SetText(QStringLiteral("mmPodParcels"), parcels);
        l.SetText(QStringLiteral("mmPodTotalMass"),
                  FormatReportNumber(QStringLiteral("0.00"), totalMass) + QStringLiteral(" kg"));

        // Box sizes by id; DUs without one make a line of their own so the parcels add up.
        dus.SetSQL(QStringLiteral(
            "SELECT d.DIMENSIONID, d.DIMENSIONCODE, d.DIMLENGTH, d.DIMWIDTH, d.DIMHEIGHT FROM DIMENSIONS d "
            "WHERE d.DIMENSIONID IN (SELECT s.DIMENSIONID FROM STOCKDESPATCHED s WHERE s.ORDERID = :ORDERID) "
            "ORDER BY d.DIMENSIONID"));
        dus.ParamByName("ORDERID").SetAsInteger(orderId);
        dus.Open();
        std::vector<std::pair<QVariant, TBox>> boxes;
        for (dus.First(); !dus.Eof(); dus.Next()) {
            TBox b;
            b.known = true;
            b.code = dus.FieldByName("DIMENSIONCODE").AsString().trimmed();
            // A size without a code is shown by its id, for example "ID: 12", so that its line can
            // still be told from the others.
            if (b.code.isEmpty())
                b.code = QStringLiteral("ID: ") + dus.FieldByName("DIMENSIONID").AsString();
            b.length = dus.FieldByName("DIMLENGTH").AsFloat();
            b.width = dus.FieldByName("DIMWIDTH").AsFloat();
            b.height = dus.FieldByName("DIMHEIGHT").AsFloat();
            boxes.emplace_back(dus.FieldByName("DIMENSIONID").AsInteger(), b);
        }
        dus.Close();
        // Added after the database rows so that it prints last. Its invalid id is what matches the
        // units without a box size below.
        boxes.emplace_back(QVariant(), TBox{QStringLiteral("-")});
        for (auto &[id, box] : boxes) {
            // The set starts empty for each box, so a pair seen in one box does not block the same
            // pair in another.
            QSet<QString> seen; // distinct DU number and weight pairs
            for (const TDU &u : units) {
                const bool in = id.isValid() ? (u.dimensionId.isValid() && u.dimensionId.toInt() == id.toInt())
                                             : !u.dimensionId.isValid();
                // One DU can come as several rows, for example with two tracking numbers; equal
                // number and weight count once. The separator keeps the parts apart: number 12
                // with weight 3 and number 1 with weight 23 would both read "123". Seventeen
                // digits keep different doubles different.
                if (in && !seen.contains(u.huNo + u'\x1f' + QString::number(u.weight, 'g', 17))) {
                    seen.insert(u.huNo + u'\x1f' + QString::number(u.weight, 'g', 17));
                    ++box.count;
                    box.mass += u.weight;
                }
            }
        }
        // One list per column, joined by line breaks further down. Each printed box must add
        // exactly one entry to all five, or the lines of the columns no longer match.
        QStringList cParcels, cCode, cContents, cMass, cDesc;
        double volume = 0;
        for (const auto &[id, box] : boxes) {
            // The "-" line is left out when all units have a box size.
            if (!box.known && box.count == 0)
                continue;
            cParcels << FormatReportNumber(QStringLiteral("#,##0"), box.count);
            cCode << box.code;
            cContents << QStringLiteral("-----");
            cMass << FormatReportNumber(QStringLiteral("#,##0.00"), box.mass);
            if (box.known) {
                // Sizes are held in millimetres and shown in centimetres: 300, 200 and 100 read
                // "30 x 20 x 10".
                const auto cm = [](double mm) { return FormatReportNumber(QStringLiteral("0"), mm / 10); };
                cDesc << cm(box.length) + QStringLiteral(" x ") + cm(box.width) + QStringLiteral(" x ") +
                             cm(box.height);
                // 1000 cubic millimetres make one cubic centimetre: 300 x 200 x 100 / 1000 is
                // 6000, and two such parcels add 12000. Units without a box size add nothing to
                // the volume.
                volume += box.length * box.width * box.height / 1000 * box.count;
            } else {
                // The empty entry keeps this column level with the other four.
                cDesc << QString();
            }
        }
        l.SetText(QStringLiteral("mmConDimParcels"), cParcels.join(u'\n'));
        l.SetText(QStringLiteral("mmConDimCode"), cCode.join(u'\n'));
        l.SetText(QStringLiteral("mmConDimContents"), cContents.join(u'\n'));
        l.SetText(QStringLiteral("mmConDimMass"), cMass.join(u'\n'));
        l.SetText(QStringLiteral("mmConDimDesc"), cDesc.join(u'\n'));
        l.SetText(QStringLiteral("mmPodTotalVolume"),
                  FormatReportNumber(QStringLiteral("0"), volume) + QStringLiteral(" cm3"));

        TReportEngine engine(l);
        // Feeds the barcode of the delivery copy, with the trimmed number, so that no stray blanks
        // are encoded.
        engine.SetVariable(QStringLiteral("ORDERNO"), no);
        Output(engine, preview, QStringLiteral("Default"), no);
    });
}
