/*
 * Builds despatch labels for a DU, an order or a pallet and prints them once for each template
 * chosen for the order in ORDERTEMPLATES. The three print methods run inside InTransaction, find
 * the order with ReadOrder, collect its DUs from the live tables and, where allowed, the archive,
 * and have OrderLabel turn a DU into a list of placeholders. PrintForTemplates then feeds the
 * lists to one TCLabelPrinting job. Failures leave as exceptions, whereas a false result means
 * that no template was chosen.
 */
#include "labels/uOrderLabels.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QSet>

#include <cmath>

namespace {

// When this system key is on, an order without chosen templates is an error in OrderTemplates
// rather than a print of nothing.
const QString kPreventSetting = QStringLiteral("PREVENT_DUCONF_NO_DESP_LABELS");

QString Trimmed(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString().trimmed();
}

// Sequence numbers and counts are padded to three digits: 7 becomes 007.
QString Three(int n)
{
    return PadLeftZeros(QString::number(n), 3);
}

QString DateText(TPgQuery &q, const char *field)
{
    // A null date gives an empty text, so its placeholder is still added, with nothing in it.
    const TField &f = q.FieldByName(field);
    return f.IsNull() ? QString() : f.AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

// The first value seen, or "Mix" once another differs.
void Summarise(QString &summary, const QString &value)
{
    // Blank values ahead of the first filled one are passed over, as the summary is still empty:
    // blank, then A gives A. A blank after A differs from it and gives Mix.
    if (value != summary)
        summary = summary.isEmpty() ? value : QStringLiteral("Mix");
}

// Runs a statement on a new clone of like and hands the open result to the caller, who owns it. As
// results do not share a query, a caller can walk one while running others, as PrintPalletLabels
// does with its orders. bind is called after the SQL is set, because it addresses the parameters
// by their names in that SQL.
std::unique_ptr<TPgQuery> Run(TPgQuery &like, const QString &sql, const std::function<void(TPgQuery &)> &bind)
{
    std::unique_ptr<TPgQuery> q(CloneQuery(like));
    q->SetSQL(sql);
    bind(*q);
    q->Execute();
    return q;
}

// The contents of a live HU (its lines) or of an archived one (its despatch adjustments).
QString ContentsSource(bool live)
{
    // Both forms carry the alias c and offer HUID, ITEMID, UNITQTY and ORDERLINEID, so the
    // statements built around them are the same for live and archived HUs. A further column used
    // through c has to exist in both.
    return live ? QStringLiteral("HULINE c")
                : QStringLiteral("(select HUID, ITEMID, UNITQTY, ORDERLINEID from STOCKADJUSTMENTS "
                                 "where REASONID = 300) c");
}

} // namespace

TCOrderLabels::TCOrderLabels(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Joins fixed text, the SKU, the pack quantity padded to 4 and the order number padded to 10. SKU
// 123456, pack quantity 12 and order 98765 give 15 123456 0012 0000098765 1, written without the
// spaces. The SKU is not padded, so the total length follows it.
QString TCOrderLabels::BuildEANData(const QString &orderNo, const QString &sku, const QString &packQty)
{
    return QStringLiteral("15") + sku + PadLeftZeros(packQty, 4) + PadLeftZeros(orderNo, 10) + QStringLiteral("1");
}

bool TCOrderLabels::InTransaction(const std::function<bool()> &work)
{
    // Joins an open transaction and leaves it to the caller; one started here is rolled
    // back by the guard when the work fails.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // False is no failure here: it says that there was nothing to print, and the transaction is
    // completed all the same.
    const bool result = work();
    transaction.Commit();
    return result;
}

bool TCOrderLabels::HUIsLive(int huID)
{
    auto q = Run(FQuery, QStringLiteral("select count(*) from HUHEADER where HUID = :HUID"),
                 [&](TPgQuery &p) { p.ParamByName("HUID").SetAsInteger(huID); });
    // A count gives one row even when nothing matches, so the field can be read without a test for
    // an empty result.
    return q->Fields(0).AsInteger() == 1;
}

bool TCOrderLabels::HUIsArchived(int huID)
{
    auto q = Run(FQuery, QStringLiteral("select count(*) from HUARCHIVE where HUID = :HUID"),
                 [&](TPgQuery &p) { p.ParamByName("HUID").SetAsInteger(huID); });
    return q->Fields(0).AsInteger() > 0;
}

// Reduces an HU's contents to one value per field. The archive is asked only when the HU is not
// live, so an HU in both is read as live. The left join to ORDERLINE keeps contents without an
// order line, and distinct drops repeated rows, as no quantity is needed here.
THUDetails TCOrderLabels::GetHUDetails(int huID)
{
    const bool live = HUIsLive(huID);
    if (!live && !HUIsArchived(huID))
        throw Exception(QStringLiteral("SYSERR33: Could not locate HU [live or archived]"));
    auto q = Run(FQuery,
                 QStringLiteral("select distinct p.SIZEDESC, p.COLOURDESC, p.PACKQTY, p.SKUNO, p.TECHINDEX, "
                                "p.DEPARTMENTNO, p.STYLEDESC, cl.CLIENTNAME, ol.REF1, i.ITEMATT1, cl.CLIENTNO, "
                                "p.STYLENO from ") +
                     ContentsSource(live) +
                     QStringLiteral(" left join ORDERLINE ol on ol.ORDERLINEID = c.ORDERLINEID "
                                    "join ITEMS i on i.ITEMID = c.ITEMID "
                                    "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                    "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                                    "left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                                    "where c.HUID = :HUID order by p.STYLENO, p.SKUNO, p.SIZEDESC, "
                                    "p.COLOURDESC, ol.REF1, i.ITEMATT1"),
                 [&](TPgQuery &p) { p.ParamByName("HUID").SetAsInteger(huID); });
    if (q->IsEmpty())
        throw Exception(live ? QStringLiteral("SYSERR331: Could not locate HU details in live tables")
                             : QStringLiteral("SYSERR332: Could not locate HU details in archived tables"));
    THUDetails d;
    // The client is taken from the first row in the sort order and is not summarised like the
    // fields in the loop.
    d.ClientName = Trimmed(*q, "CLIENTNAME");
    d.ClientNo = Trimmed(*q, "CLIENTNO");
    for (; !q->Eof(); q->Next()) {
        // Two SKUs give the style rather than "Mix".
        const QString sku = Trimmed(*q, "SKUNO");
        // From the second SKU on, the field takes the STYLENO of the row being read. SKUs 1001 and
        // 1002, both of style ST5, give 1001 and then ST5.
        if (sku != d.SKU)
            d.SKU = d.SKU.isEmpty() ? sku : Trimmed(*q, "STYLENO");
        Summarise(d.StyleDesc, Trimmed(*q, "STYLEDESC"));
        Summarise(d.SizeDesc, Trimmed(*q, "SIZEDESC"));
        Summarise(d.ColourDesc, Trimmed(*q, "COLOURDESC"));
        Summarise(d.PackQty, Trimmed(*q, "PACKQTY"));
        Summarise(d.Ref, Trimmed(*q, "REF1"));
        Summarise(d.TechIndex, Trimmed(*q, "TECHINDEX"));
        Summarise(d.Department, Trimmed(*q, "DEPARTMENTNO"));
        Summarise(d.ItemAtt1, Trimmed(*q, "ITEMATT1"));
    }
    return d;
}

// Adds a numbered set of placeholders for each product group of the HU, then unnumbered ones that
// summarise them. Two groups give [sku_1], [qty_1], [sku_2], [qty_2] and so on, followed by a
// single [styleno], [styledesc], [typeno] and [colourcode]. The pairs are appended, so data may
// already hold others.
void TCOrderLabels::GetHULineDetails(int huID, TCDataStringList &data)
{
    const bool live = HUIsLive(huID);
    if (!live && !HUIsArchived(huID))
        throw Exception(QStringLiteral("SYSERR34: Could not locate HU [live or archived]."));
    // Lines that agree in the grouped columns are summed into one row. abs matters for archived
    // HUs, whose quantities come from stock adjustments and may be negative: -6 and -4 give 10.
    auto q = Run(FQuery,
                 QStringLiteral("select p.SIZEDESC, p.STYLENO, p.STYLEDESC, p.SKUNO, p.TYPENO, p.COLOURCODE, "
                                "p.PRODUCTLENGTH, abs(sum(c.UNITQTY)) as QTY from ") +
                     ContentsSource(live) +
                     QStringLiteral(" join ITEMS i on i.ITEMID = c.ITEMID "
                                    "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                    "where c.HUID = :HUID "
                                    "group by p.SIZEDESC, p.STYLENO, p.STYLEDESC, p.SKUNO, p.TYPENO, p.COLOURCODE, "
                                    "p.PRODUCTLENGTH order by p.STYLENO, p.SKUNO, p.SIZEDESC"),
                 [&](TPgQuery &p) { p.ParamByName("HUID").SetAsInteger(huID); });
    if (q->IsEmpty())
        throw Exception(live ? QStringLiteral("SYSERR341: Could not locate HU detail in live tables.")
                             : QStringLiteral("SYSERR342: Could not locate HU detail in archived tables."));
    QString styleNo, styleDesc, typeNo, colourCode;
    int n = 0;
    for (; !q->Eof(); q->Next()) {
        const QString i = QString::number(++n);
        data.Add(QStringLiteral("[styleno_%1]").arg(i), Trimmed(*q, "STYLENO"));
        data.Add(QStringLiteral("[styledesc_%1]").arg(i), Trimmed(*q, "STYLEDESC"));
        data.Add(QStringLiteral("[typeno_%1]").arg(i), Trimmed(*q, "TYPENO"));
        data.Add(QStringLiteral("[colourcode_%1]").arg(i), Trimmed(*q, "COLOURCODE"));
        // Rounded to a whole number, with halves going away from zero: 74.5 gives 75.
        data.Add(QStringLiteral("[length_%1]").arg(i),
                 QString::number(std::llround(q->FieldByName("PRODUCTLENGTH").AsFloat())));
        data.Add(QStringLiteral("[sku_%1]").arg(i), Trimmed(*q, "SKUNO"));
        data.Add(QStringLiteral("[size_%1]").arg(i), Trimmed(*q, "SIZEDESC"));
        data.Add(QStringLiteral("[qty_%1]").arg(i), Trimmed(*q, "QTY"));
        Summarise(styleNo, Trimmed(*q, "STYLENO"));
        Summarise(styleDesc, Trimmed(*q, "STYLEDESC"));
        Summarise(typeNo, Trimmed(*q, "TYPENO"));
        Summarise(colourCode, Trimmed(*q, "COLOURCODE"));
    }
    data.Add(QStringLiteral("[styleno]"), styleNo);
    data.Add(QStringLiteral("[styledesc]"), styleDesc);
    data.Add(QStringLiteral("[typeno]"), typeNo);
    data.Add(QStringLiteral("[colourcode]"), colourCode);
}

// condition is a column of ORDERHEADER that is put into the SQL as text, so it has to be a fixed
// name from the code; value is bound as a parameter. The left joins keep an order that has no
// courier, service level or type. An unknown order gives an empty result, which the callers test.
std::unique_ptr<TPgQuery> TCOrderLabels::ReadOrder(const QString &condition, const QString &value)
{
    return Run(FQuery,
               QStringLiteral("select o.*, c.COURIERNAME, c.COURIERDESC, s.SERVICELEVELCODE, s.SERVICELEVELDESC, "
                              "t.ORDERTYPEDESC from ORDERHEADER o "
                              "left join COURIERS c on c.COURIERID = o.COURIERID "
                              "left join SERVICELEVELS s on s.SERVICELEVELID = o.SERVICELEVELID "
                              "left join ORDERTYPES t on t.ORDERTYPEID = o.ORDERTYPEID where o.") +
                   condition + QStringLiteral(" = :KEY"),
               [&](TPgQuery &p) { p.ParamByName("KEY").SetAsString(value); });
}

QList<int> TCOrderLabels::OrderTemplates(int orderID, const QString &orderNo)
{
    auto q = Run(FQuery, QStringLiteral("select TEMPLATEID from ORDERTEMPLATES where ORDERID = :ORDERID "
                                        "order by TEMPLATEID"),
                 [&](TPgQuery &p) { p.ParamByName("ORDERID").SetAsInteger(orderID); });
    QList<int> ids;
    for (; !q->Eof(); q->Next())
        ids.append(q->Fields(0).AsInteger());
    // The key is read only when the list is empty. With the key off, the empty list is returned
    // and PrintForTemplates turns it into false.
    if (ids.isEmpty() && FCore.GetSystemKeyBool(FQuery, kPreventSetting))
        throw Exception(QStringLiteral("No despatch labels were selected for order ") + orderNo +
                        QStringLiteral("."));
    return ids;
}

// Adds the order's own fields, with most placeholders made from the column name: DESTCITY becomes
// [destcity]. The kind decides the extras: a DU label has courier, service and despatch date, DU
// and Order labels have the three references, and a Pallet label has neither. A column added to a
// list must be in the select of ReadOrder.
void TCOrderLabels::AddOrderPairs(TPgQuery &order, TLabelKind kind, TCDataStringList &data)
{
    const bool du = kind == TLabelKind::DU;
    for (const char *field : {"ORDERNO", "DESTNO", "DESTNAME1", "DESTNAME2", "DESTADDRESS1", "DESTADDRESS2",
                              "DESTADDRESS3", "DESTADDRESS4", "DESTCITY", "DESTPOSTALCODE", "DESTCOUNTRYCODE",
                              "DESTREF", "DESTREF2", "DESTCONTACT", "DESTTELEPHONE", "DESTHUB", "DESTTOWNCODE",
                              "VASTEXT", "SERVICELEVELCODE"})
        data.Add(QLatin1Char('[') + QString::fromLatin1(field).toLower() + QLatin1Char(']'), Trimmed(order, field));
    if (du)
        for (const char *field : {"SERVICELEVELDESC", "COURIERNAME", "COURIERDESC", "ORDERTYPEDESC", "SALESORG"})
            data.Add(QLatin1Char('[') + QString::fromLatin1(field).toLower() + QLatin1Char(']'),
                     Trimmed(order, field));
    data.Add(QStringLiteral("[note1]"), GetDelimitedField(order.FieldByName("NOTE1").AsString(), 1, u';').trimmed());
    data.Add(QStringLiteral("[note2]"), GetDelimitedField(order.FieldByName("NOTE2").AsString(), 1, u';').trimmed());
    data.Add(QStringLiteral("[shipfromdate]"), DateText(order, "SHIPFROMDATE"));
    if (du)
        data.Add(QStringLiteral("[despatchdate]"), DateText(order, "DESPATCHDATE"));
    if (kind != TLabelKind::Pallet)
        for (const char *field : {"REFERENCE1", "REFERENCE2", "REFERENCE3"})
            data.Add(QLatin1Char('[') + QString::fromLatin1(field).toLower() + QLatin1Char(']'),
                     Trimmed(order, field));
}

// Adds what belongs to the DU itself and its place in the order. DU 3 of 12 with DESTREF ABC gives
// [seqno] 003, [destref-seqno] ABC-003 and [ducount] 012.
void TCOrderLabels::AddDUPairs(const QString &destRef, const TDU &du, int seqNo, int duCount, TLabelKind kind,
                               TCDataStringList &data)
{
    data.Add(QStringLiteral("[huno]"), du.HUNo);
    data.Add(QStringLiteral("[trackingno]"), du.TrackingNo);
    data.Add(QStringLiteral("[seqno]"), Three(seqNo));
    data.Add(QStringLiteral("[destref-seqno]"), destRef + QStringLiteral("-") + Three(seqNo));
    data.Add(QStringLiteral("[ducount]"), Three(duCount));
    data.Add(QStringLiteral("[duqty]"), du.Qty);
    // The form of the weight depends on the kind: 12.5 becomes 12.50kg on a DU label and 12.5kg|
    // on the others. DimCode is filled by PrintDULabels alone, so its placeholder is added just
    // for that kind.
    if (kind == TLabelKind::DU) {
        data.Add(QStringLiteral("[huweight]"), QString::number(du.Weight, 'f', 2) + QStringLiteral("kg"));
        data.Add(QStringLiteral("[dimcode]"), du.DimCode);
    } else {
        data.Add(QStringLiteral("[huweight]"), QString::number(du.Weight, 'f', 1) + QStringLiteral("kg|"));
    }
}

// Adds the summary from GetHUDetails, in which a field such as the colour reads Mix when it
// differs within the HU, and derives [eandata] and [packtype] from it.
void TCOrderLabels::AddContentsPairs(const QString &orderNo, int huID, TCDataStringList &data)
{
    const THUDetails d = GetHUDetails(huID);
    data.Add(QStringLiteral("[skuno]"), d.SKU);
    data.Add(QStringLiteral("[techindex]"), d.TechIndex);
    data.Add(QStringLiteral("[clientname]"), d.ClientName);
    data.Add(QStringLiteral("[clientno]"), d.ClientNo);
    data.Add(QStringLiteral("[sizedesc]"), d.SizeDesc);
    data.Add(QStringLiteral("[colourdesc]"), d.ColourDesc);
    data.Add(QStringLiteral("[packqty]"), d.PackQty);
    data.Add(QStringLiteral("[refno]"), d.Ref);
    data.Add(QStringLiteral("[depno]"), d.Department);
    data.Add(QStringLiteral("[itematt1]"), d.ItemAtt1);
    data.Add(QStringLiteral("[eandata]"), BuildEANData(orderNo.trimmed(), d.SKU, d.PackQty));
    // The size alone decides: one size in different colours is still Solid.
    data.Add(QStringLiteral("[packtype]"),
             d.SizeDesc == QLatin1String("Mix") ? QStringLiteral("Assorted") : QStringLiteral("Solid"));
    // Taken once, so that both placeholders show the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    data.Add(QStringLiteral("[printdate]"), now.toString(QStringLiteral("dd/MM/yyyy")));
    data.Add(QStringLiteral("[printdatetime]"), now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

// Puts the whole list for one DU together. No placeholder is added by two of the helpers, so the
// order of the calls settles the sequence of the pairs and not their values. GetHULineDetails
// comes before AddContentsPairs for all kinds, so an HU that is neither live nor archived is
// raised with its message, SYSERR34.
std::unique_ptr<TCDataStringList> TCOrderLabels::OrderLabel(TPgQuery &order, const TDU &du, int seqNo, int duCount,
                                                            TLabelKind kind)
{
    auto data = std::make_unique<TCDataStringList>();
    if (kind == TLabelKind::DU) {
        AddOrderPairs(order, kind, *data);
        AddDUPairs(Trimmed(order, "DESTREF"), du, seqNo, duCount, kind, *data);
        GetHULineDetails(du.HUID, *data);
    } else {
        GetHULineDetails(du.HUID, *data);
        AddOrderPairs(order, kind, *data);
        AddDUPairs(Trimmed(order, "DESTREF"), du, seqNo, duCount, kind, *data);
    }
    AddContentsPairs(order.FieldByName("ORDERNO").AsString(), du.HUID, *data);
    return data;
}

// Prints the labels once for each template through one job, and returns false when there is no
// template. addLabels is called anew for each template because AddLabel takes over the lists it is
// given.
bool TCOrderLabels::PrintForTemplates(const QList<int> &templates,
                                      const std::function<void(TCLabelPrinting &job)> &addLabels)
{
    if (templates.isEmpty())
        return false;
    TCLabelPrinting job(FCore, FQuery);
    job.SpoolUID = SpoolUID;
    for (int templateID : templates) {
        // A template starts from an empty list, so 3 DUs give it 3 labels and not those of the
        // template before as well.
        job.Labels().clear();
        addLabels(job);
        job.PrintWithTemplateID(templateID);
    }
    return true;
}

// Prints the label of one DU. The DU is looked up among the live HUs first and, when allowArchived
// is set, in the archive; then come its order, its place among the order's DUs and the templates.
// The checks made here run before anything is handed to the printing job.
bool TCOrderLabels::PrintDULabels(const QString &duNo, bool allowArchived, bool allowUnconfirmed)
{
    return InTransaction([&] {
        // distinct with ORDERID in the select gives a row for each order in the DU, which the
        // RecordCount test below relies on. The left joins let a DU without lines be found as
        // well.
        auto du = Run(FQuery,
                      QStringLiteral("select distinct h.HUID, h.CONFIRMDATE, h.HUWEIGHT, h.TRACKINGNO, ol.ORDERID, "
                                     "d.DIMENSIONCODE from HUHEADER h "
                                     "left join HULINE l on l.HUID = h.HUID "
                                     "left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                     "left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID "
                                     "where h.HUNO = :HUNO order by h.HUID, ol.ORDERID"),
                      [&](TPgQuery &p) { p.ParamByName("HUNO").SetAsString(duNo); });
        if (!du->IsEmpty()) {
            if (du->FieldByName("CONFIRMDATE").IsNull() && !allowUnconfirmed)
                throw Exception(QStringLiteral("This DU has not yet been confirmed."));
        } else {
            if (!allowArchived)
                throw Exception(QStringLiteral("SYSERR53: DU does not exist."));
            du = Run(FQuery,
                     QStringLiteral("select distinct h.HUID, h.HUWEIGHT, h.TRACKINGNO, ol.ORDERID, d.DIMENSIONCODE "
                                    "from HUARCHIVE h "
                                    "left join STOCKADJUSTMENTS a on a.HUID = h.HUID and a.REASONID = 300 "
                                    "left join ORDERLINE ol on ol.ORDERLINEID = a.ORDERLINEID "
                                    "left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID "
                                    "where h.HUNO = :HUNO order by h.HUID, ol.ORDERID"),
                     [&](TPgQuery &p) { p.ParamByName("HUNO").SetAsString(duNo); });
            if (du->IsEmpty())
                throw Exception(QStringLiteral("SYSERR54: DU does not exist"));
        }
        TDU d;
        d.HUID = du->FieldByName("HUID").AsInteger();
        d.HUNo = duNo;
        d.Weight = du->FieldByName("HUWEIGHT").AsFloat();
        d.TrackingNo = du->FieldByName("TRACKINGNO").AsString();
        d.DimCode = du->FieldByName("DIMENSIONCODE").AsString();
        const QString orderID = du->FieldByName("ORDERID").AsString();
        // A DU with lines of orders 10 and 11 comes back as two rows and is refused, since a label
        // describes a single order.
        if (du->RecordCount() > 1)
            throw Exception(QStringLiteral("Cannot print a despatch label for a DU containing multiple orders."));

        auto order = ReadOrder(QStringLiteral("ORDERID"), orderID);
        if (order->IsEmpty())
            throw Exception(QStringLiteral("SYSERR53: Order does not exist"));

        // The DU's place among the order's DUs, archived ones too when allowed.
        QString listSQL = QStringLiteral("select h.HUNO, sum(l.UNITQTY) as QTY from HUHEADER h "
                                         "join HULINE l on l.HUID = h.HUID "
                                         "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                         "where ol.ORDERID = :ORDERID and h.HUTYPEID = 4 group by h.HUID, h.HUNO");
        if (allowArchived)
            listSQL += QStringLiteral(" union select h.HUNO, abs(sum(a.UNITQTY)) from HUARCHIVE h "
                                      "join STOCKADJUSTMENTS a on a.HUID = h.HUID and a.REASONID = 300 "
                                      "join ORDERLINE ol on ol.ORDERLINEID = a.ORDERLINEID "
                                      "where ol.ORDERID = :ORDERID group by h.HUID, h.HUNO");
        auto list = Run(FQuery, QStringLiteral("select distinct HUNO, QTY from (") + listSQL +
                                    QStringLiteral(") d order by HUNO, QTY"),
                        [&](TPgQuery &p) { p.ParamByName("ORDERID").SetAsString(orderID); });
        // n ends as the DU count, and seqNo is the position of the first row with this number.
        // With A1, A2 and A3 in the list, A2 gets 002 and a count of 003. When the number is not
        // in the list, seqNo and the quantity stay 0.
        int seqNo = 0, n = 0;
        d.Qty = QStringLiteral("0");
        for (; !list->Eof(); list->Next()) {
            ++n;
            if (seqNo == 0 && list->FieldByName("HUNO").AsString() == duNo) {
                seqNo = n;
                d.Qty = list->FieldByName("QTY").AsString();
            }
        }
        const int orderKey = order->FieldByName("ORDERID").AsInteger();
        const QList<int> templates = OrderTemplates(orderKey, Trimmed(*order, "ORDERNO"));
        // The label is built once and copied for each template, as AddLabel takes ownership. It is
        // null just when there are no templates, and PrintForTemplates then returns before calling
        // the lambda that dereferences it.
        auto label = templates.isEmpty() ? nullptr : OrderLabel(*order, d, seqNo, n, TLabelKind::DU);
        return PrintForTemplates(templates, [&](TCLabelPrinting &job) {
            auto copy = std::make_unique<TCDataStringList>(*label);
            job.AddLabel(std::move(copy));
        });
    });
}

// Prints labels for the DUs of an order. They are collected before the first label is built,
// because a label carries the total: 2 live DUs and 1 archived one give 001 to 003, each with a
// count of 003.
bool TCOrderLabels::PrintOrderLabels(const QString &orderNo)
{
    return InTransaction([&] {
        auto order = ReadOrder(QStringLiteral("ORDERNO"), orderNo);
        if (order->IsEmpty())
            throw Exception(QStringLiteral("SYSERR53: Order does not exist"));
        const int orderID = order->FieldByName("ORDERID").AsInteger();
        QList<TDU> dus;
        // The live DUs come first and the archived ones follow, each part sorted by HUNO, and the
        // numbering runs on from one to the other.
        for (bool live : {true, false}) {
            const QString sql =
                live ? QStringLiteral("select h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO, sum(l.UNITQTY) as QTY "
                                      "from HUHEADER h join HULINE l on l.HUID = h.HUID ")
                     : QStringLiteral("select h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO, abs(sum(l.UNITQTY)) as QTY "
                                      "from HUARCHIVE h join STOCKADJUSTMENTS l on l.HUID = h.HUID "
                                      "and l.REASONID = 300 ");
            auto q = Run(FQuery,
                         sql + QStringLiteral("join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                              "where ol.ORDERID = :ORDERID "
                                              "group by h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO "
                                              "order by h.HUNO, h.HUID"),
                         [&](TPgQuery &p) { p.ParamByName("ORDERID").SetAsInteger(orderID); });
            for (; !q->Eof(); q->Next()) {
                TDU d;
                d.HUID = q->FieldByName("HUID").AsInteger();
                d.HUNo = q->FieldByName("HUNO").AsString();
                d.Weight = q->FieldByName("HUWEIGHT").AsFloat();
                d.TrackingNo = q->FieldByName("TRACKINGNO").AsString();
                d.Qty = q->FieldByName("QTY").AsString();
                dus.append(d);
            }
        }
        const QList<int> templates = OrderTemplates(orderID, Trimmed(*order, "ORDERNO"));
        return PrintForTemplates(templates, [&](TCLabelPrinting &job) {
            for (int k = 0; k < dus.size(); ++k)
                job.AddLabel(OrderLabel(*order, dus[k], k + 1, int(dus.size()), TLabelKind::Order));
        });
    });
}

// Prints labels for the DUs of a pallet, order by order, each order with its own templates and
// numbering. The orders are found through live HU lines, so the pallet needs at least one live HU
// with an order line. The orders share one transaction, so when it was started here a failure at a
// later order also undoes the earlier ones.
bool TCOrderLabels::PrintPalletLabels(const QString &palletNo)
{
    return InTransaction([&] {
        // Lines without an order line belong to no order and are left out.
        auto orders = Run(FQuery,
                          QStringLiteral("select distinct ol.ORDERID from HUHEADER h "
                                         "join HULINE l on l.HUID = h.HUID "
                                         "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                         "where h.PALLETNO = :PALLETNO order by ol.ORDERID"),
                          [&](TPgQuery &p) { p.ParamByName("PALLETNO").SetAsString(palletNo); });
        if (orders->IsEmpty())
            throw Exception(QStringLiteral("SYSERROR54: Pallet does not exist"));
        // Shared by all orders of the pallet. The query below gives separate rows per SKUNO and
        // ITEMATT1, and an HU can hold lines of several orders, so a number may come up again; it
        // is labelled once, where it first appears.
        QSet<QString> taken;
        bool printed = false;
        for (; !orders->Eof(); orders->Next()) {
            const QString orderID = orders->Fields(0).AsString();
            auto order = ReadOrder(QStringLiteral("ORDERID"), orderID);
            if (order->IsEmpty())
                throw Exception(QStringLiteral("SYSERR53: Order does not exist"));
            QList<TDU> dus;
            // Archived DUs of the same pallet and order join the list after the live ones. The
            // sort puts DUs with the same SKU next to each other, and the numbering follows it.
            for (bool live : {true, false}) {
                const QString sql =
                    live ? QStringLiteral("select h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO, p.SKUNO, i.ITEMATT1, "
                                          "sum(l.UNITQTY) as QTY from HUHEADER h join HULINE l on l.HUID = h.HUID ")
                         : QStringLiteral("select h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO, p.SKUNO, i.ITEMATT1, "
                                          "abs(sum(l.UNITQTY)) as QTY from HUARCHIVE h join STOCKADJUSTMENTS l "
                                          "on l.HUID = h.HUID and l.REASONID = 300 ");
                auto q = Run(FQuery,
                             sql + QStringLiteral("join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                                  "join ITEMS i on i.ITEMID = l.ITEMID "
                                                  "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                                  "where h.PALLETNO = :PALLETNO and ol.ORDERID = :ORDERID "
                                                  "group by h.HUID, h.HUNO, h.HUWEIGHT, h.TRACKINGNO, p.SKUNO, "
                                                  "i.ITEMATT1 order by p.SKUNO, i.ITEMATT1, h.HUNO, h.HUID"),
                             [&](TPgQuery &p) {
                                 p.ParamByName("PALLETNO").SetAsString(palletNo);
                                 p.ParamByName("ORDERID").SetAsString(orderID);
                             });
                for (; !q->Eof(); q->Next()) {
                    const QString huNo = q->FieldByName("HUNO").AsString();
                    if (taken.contains(huNo))
                        continue;
                    taken.insert(huNo);
                    TDU d;
                    d.HUID = q->FieldByName("HUID").AsInteger();
                    d.HUNo = huNo;
                    d.Weight = q->FieldByName("HUWEIGHT").AsFloat();
                    d.TrackingNo = q->FieldByName("TRACKINGNO").AsString();
                    d.Qty = q->FieldByName("QTY").AsString();
                    dus.append(d);
                }
            }
            const QList<int> templates =
                OrderTemplates(order->FieldByName("ORDERID").AsInteger(), Trimmed(*order, "ORDERNO"));
            if (PrintForTemplates(templates, [&](TCLabelPrinting &job) {
                    // The total is the number of DUs kept for this order, so the numbering begins
                    // at 001 again with the next one.
                    for (int k = 0; k < dus.size(); ++k)
                        job.AddLabel(OrderLabel(*order, dus[k], k + 1, int(dus.size()), TLabelKind::Pallet));
                }))
                printed = true;
        }
        // True when at least one of the orders had templates, even if others had none.
        return printed;
    });
}
