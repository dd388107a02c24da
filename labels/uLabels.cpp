/*
 * Builds stock labels as lists of bracketed placeholders with their values and hands them to a
 * TCLabelPrinting job, which prints them with a template of a fixed type such as PALLET or SKU.
 * The printing methods share one path: InTransaction opens or joins a transaction, a clone of
 * FQuery reads the rows, an empty result is raised as an Exception, and the lists are added to the
 * job before its print call. An exception leaves the work before the commit, so these methods
 * commit nothing after a failure part-way through.
 */
#include "labels/uLabels.h"

#include "core/db/uDatabasePG.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDate>
#include <QLocale>

#include <memory>

namespace {

QString PrintDate()
{
    // The slashes are literal text in a Qt format string, so the date looks the same under any
    // system locale.
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString Text(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString();
}

} // namespace

TCLabels::TCLabels(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCLabels::Summarise(QString &summary, const QString &value)
{
    // An empty summary means that no value has been kept yet. The values A, A, B give A, A, Mix,
    // and Mix then stays, because a further value differs from it and the summary is no longer
    // empty. The caller starts with an empty string and passes the same one for each row.
    if (value != summary)
        summary = summary.isEmpty() ? value : QStringLiteral("Mix");
}

bool TCLabels::InTransaction(const std::function<void()> &work)
{
    // Joins an open transaction and leaves it to the caller; one started here is rolled
    // back by the guard when the work fails.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    work();
    transaction.Commit();
    // There is no false result: a failure leaves by exception, so callers learn of it by catching
    // and not from the return value.
    return true;
}

bool TCLabels::PrintPalletSummaryLabel(const QString &palletNo)
{
    return InTransaction([&] {
        // The rows are read on a clone because FQuery itself goes to the printing job below.
        std::unique_ptr<TPgQuery> q(CloneQuery(FQuery));
        q->SetSQL(QStringLiteral("select h.HUID, d.DELIVERYID, a.ASNNO from HUHEADER h "
                                 "left join DELIVERYHEADER d on d.DELIVERYID = h.DELIVERYID "
                                 "left join ASNHEADER a on a.ASNID = d.ASNID "
                                 "where h.PALLETNO = :PALLETNO order by h.HUID"));
        q->ParamByName("PALLETNO").SetAsString(palletNo);
        q->Execute();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Pallet ") + palletNo + QStringLiteral(" does not exist"));
        // count is the number of rows read, and the delivery and ASN are printed just for a count
        // of 1. With 3 HUs the label shows multi, multi and 3, also when the three came on the
        // same delivery.
        const int count = q->RecordCount();
        auto data = std::make_unique<TCDataStringList>();
        data->Add(QStringLiteral("[palletno]"), palletNo);
        data->Add(QStringLiteral("[deliveryid]"), count == 1 ? Text(*q, "DELIVERYID") : QStringLiteral("multi"));
        data->Add(QStringLiteral("[asnno]"), count == 1 ? Text(*q, "ASNNO") : QStringLiteral("multi"));
        data->Add(QStringLiteral("[hucount]"), QString::number(count));
        data->Add(QStringLiteral("[printdate]"), PrintDate());
        TCLabelPrinting job(FCore, FQuery);
        job.AddLabel(std::move(data));
        job.PrintWithDefaultTemplate(QStringLiteral("PALLET"));
    });
}

// Collects one list per HU of the pallet, in HUID order, and prints them through a single job, so
// 12 HUs give 12 lists and one print call.
bool TCLabels::PrintPalletHULabels(const QString &palletNo)
{
    return InTransaction([&] {
        std::unique_ptr<TPgQuery> q(CloneQuery(FQuery));
        // The colour of the line entered first, so that a reprint reads the same.
        q->SetSQL(QStringLiteral("select h.HUID, h.HUNO, h.NOTE1, h.NOTE2, h.NOTE3, "
                                 "(select p.COLOURCODE from HULINE l "
                                 " join ITEMS i on i.ITEMID = l.ITEMID "
                                 " join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                 " where l.HUID = h.HUID order by l.HULINEID limit 1) as COLOURCODE "
                                 "from HUHEADER h where h.PALLETNO = :PALLETNO order by h.HUID"));
        q->ParamByName("PALLETNO").SetAsString(palletNo);
        q->Execute();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Pallet ") + palletNo + QStringLiteral(" does not exist."));
        TCLabelPrinting job(FCore, FQuery);
        // Read once before the loop, so that the labels of one pallet carry the same date even
        // when the run passes midnight.
        const QString today = PrintDate();
        for (; !q->Eof(); q->Next()) {
            auto data = std::make_unique<TCDataStringList>();
            data->Add(QStringLiteral("[huno]"), Text(*q, "HUNO"));
            data->Add(QStringLiteral("[palletno]"), palletNo);
            data->Add(QStringLiteral("[printdate]"), today);
            data->Add(QStringLiteral("[note1]"), Text(*q, "NOTE1"));
            data->Add(QStringLiteral("[note2]"), Text(*q, "NOTE2"));
            data->Add(QStringLiteral("[note3]"), Text(*q, "NOTE3"));
            data->Add(QStringLiteral("[colourcode]"), Text(*q, "COLOURCODE"));
            job.AddLabel(std::move(data));
        }
        job.PrintWithDefaultTemplate(QStringLiteral("PALLET HU"));
    });
}

// Prints one label for a shipment that is found through its stock adjustments. A shipment without
// adjustments, or with a STATUSID other than 1550, gives no row and is refused with the same
// message as an unknown one.
bool TCLabels::PrintShipmentLabel(int shipmentID)
{
    return InTransaction([&] {
        std::unique_ptr<TPgQuery> q(CloneQuery(FQuery));
        // Several adjustments can belong to the shipment. The one with the lowest TRANID is taken,
        // which settles whose order type is printed and lets a reprint pick the same row.
        q->SetSQL(QStringLiteral("select s.SHIPMENTDESC, t.ORDERTYPEDESC, s.SHIPMENTREF, s.SHIPMENTREF2, "
                                 "s.SHIPMENTREF3 from STOCKADJUSTMENTS a "
                                 "join SHIPMENTS s on s.SHIPMENTID = a.SHIPMENTID and s.STATUSID = 1550 "
                                 "join ORDERHEADER o on o.ORDERID = a.ORDERID "
                                 "join ORDERTYPES t on t.ORDERTYPEID = o.ORDERTYPEID "
                                 "where a.SHIPMENTID = :SHIPMENTID order by a.TRANID limit 1"));
        q->ParamByName("SHIPMENTID").SetAsInteger(shipmentID);
        q->Execute();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("SYSERR969: Shipment not found."));
        auto data = std::make_unique<TCDataStringList>();
        data->Add(QStringLiteral("[shipmentdesc]"), Text(*q, "SHIPMENTDESC"));
        data->Add(QStringLiteral("[ordertypedesc]"), Text(*q, "ORDERTYPEDESC"));
        data->Add(QStringLiteral("[shipmentref1]"), Text(*q, "SHIPMENTREF"));
        data->Add(QStringLiteral("[shipmentref2]"), Text(*q, "SHIPMENTREF2"));
        data->Add(QStringLiteral("[shipmentref3]"), Text(*q, "SHIPMENTREF3"));
        TCLabelPrinting job(FCore, FQuery);
        job.AddLabel(std::move(data));
        job.PrintWithDefaultTemplate(QStringLiteral("SHIPMENT"));
    });
}

// Prints a label for each HU row that carries this number. The outer query reads the HU and the
// inner one its products, whose rows are reduced to one value per placeholder. An HU without
// product rows stops the whole run with an exception.
bool TCLabels::PrintHUProductLabels(const QString &huNo, const QString &templateDesc)
{
    return InTransaction([&] {
        std::unique_ptr<TPgQuery> hus(CloneQuery(FQuery));
        hus->SetSQL(QStringLiteral("select h.HUID, h.CREATEDATE, h.HUWEIGHT, coalesce(r.ROUTEDESC, '') as ROUTEDESC, "
                                   "coalesce((select sum(l.UNITQTY) from HULINE l where l.HUID = h.HUID), 0) as UNITQTY "
                                   "from HUHEADER h left join HUROUTE r on r.ROUTEID = h.ROUTEID "
                                   "where h.HUNO = :HUNO order by h.HUID"));
        hus->ParamByName("HUNO").SetAsString(huNo);
        hus->Execute();
        if (hus->IsEmpty())
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" does not exist."));
        std::unique_ptr<TPgQuery> products(CloneQuery(FQuery));
        // The SQL is set once and run again for each HU with a new HUID. distinct folds lines that
        // agree in all selected columns; the units are not affected, because the first query sums
        // them from the lines themselves.
        products->SetSQL(QStringLiteral(
            "select distinct p.SKUNO, p.GROUPNO, p.DEPARTMENTNO, p.TYPENO, p.STYLENO, p.STYLEDESC, p.PACKQTY, "
            "p.SIZECODE, p.SIZEDESC, p.COSTPRICE, p.COLOURCODE, p.COLOURDESC, i.ITEMATT1, i.ITEMATT2, t.TYPEDESC, "
            "s.STORAGETYPECODE from HULINE l "
            "join ITEMS i on i.ITEMID = l.ITEMID "
            "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
            "left join PRODUCTTYPES t on t.TYPENO = p.TYPENO "
            "left join STORAGETYPES s on s.STORAGETYPEID = p.STORAGETYPEID "
            "where l.HUID = :HUID order by p.SKUNO, p.STYLENO, p.SIZECODE, i.ITEMATT1, i.ITEMATT2"));
        TCLabelPrinting job(FCore, FQuery);
        const QString today = PrintDate();
        QString sku, department, storageType;
        for (; !hus->Eof(); hus->Next()) {
            // The previous HU's result is closed before the parameter changes and the query runs
            // again.
            products->Close();
            products->ParamByName("HUID").SetAsInteger(hus->FieldByName("HUID").AsInteger());
            products->Execute();
            if (products->IsEmpty())
                throw Exception(QStringLiteral("No lines found for HU ") + huNo + QStringLiteral("."));
            QString typeNo, typeDesc, packQty;
            for (; !products->Eof(); products->Next()) {
                Summarise(sku, Text(*products, "SKUNO"));
                Summarise(department, Text(*products, "DEPARTMENTNO"));
                Summarise(storageType, Text(*products, "STORAGETYPECODE"));
                // These three are overwritten on every row and so keep the values of the last
                // product in the sort order, where the three above can turn to Mix.
                typeNo = Text(*products, "TYPENO");
                typeDesc = Text(*products, "TYPEDESC");
                packQty = Text(*products, "PACKQTY");
            }
            auto data = std::make_unique<TCDataStringList>();
            data->Add(QStringLiteral("[huno]"), huNo);
            data->Add(QStringLiteral("[huweight]"),
                      QString::number(hus->FieldByName("HUWEIGHT").AsFloat(), 'f', 2) + QStringLiteral(" kg"));
            // Follows the system's locale, unlike [printdate], which has a fixed format.
            data->Add(QStringLiteral("[hucreated]"),
                      QLocale::system().toString(hus->FieldByName("CREATEDATE").AsDateTime(), QLocale::ShortFormat));
            data->Add(QStringLiteral("[unitqty]"), Text(*hus, "UNITQTY"));
            data->Add(QStringLiteral("[routedesc]"), Text(*hus, "ROUTEDESC"));
            data->Add(QStringLiteral("[skuno]"), sku);
            data->Add(QStringLiteral("[depno]"), department);
            data->Add(QStringLiteral("[stcode]"), storageType);
            data->Add(QStringLiteral("[typeno]"), typeNo);
            data->Add(QStringLiteral("[typedesc]"), typeDesc);
            data->Add(QStringLiteral("[packqty]"), packQty);
            data->Add(QStringLiteral("[printdate]"), today);
            job.AddLabel(std::move(data));
        }
        if (!templateDesc.isEmpty())
            job.PrintWithTemplateDesc(QStringLiteral("HU PRODUCT"), templateDesc);
        else
            job.PrintWithDefaultTemplate(QStringLiteral("HU PRODUCT"));
    });
}

// Prints one label from the product master. Where several products share the SKU, the lowest
// PRODUCTID is used; the left join keeps a product whose TYPENO has no type row.
bool TCLabels::PrintSKULabel(const QString &skuNo)
{
    return InTransaction([&] {
        std::unique_ptr<TPgQuery> q(CloneQuery(FQuery));
        q->SetSQL(QStringLiteral("select p.*, t.TYPEDESC from PRODUCTMASTER p "
                                 "left join PRODUCTTYPES t on t.TYPENO = p.TYPENO "
                                 "where p.SKUNO = :SKUNO order by p.PRODUCTID limit 1"));
        q->ParamByName("SKUNO").SetAsString(skuNo);
        q->Execute();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("SYSERR696: Product not found for SKU ") + skuNo + QStringLiteral("."));
        // Pairs of placeholder and column. A new placeholder needs an entry here, and its column
        // must come from the select: p.* covers PRODUCTMASTER, while TYPEDESC is named separately.
        static const char *const fields[][2] = {
            {"[groupno]", "GROUPNO"},   {"[depno]", "DEPARTMENTNO"},   {"[typeno]", "TYPENO"},
            {"[typedesc]", "TYPEDESC"}, {"[styleno]", "STYLENO"},      {"[styledesc]", "STYLEDESC"},
            {"[skuno]", "SKUNO"},       {"[colourcode]", "COLOURCODE"}, {"[colourdesc]", "COLOURDESC"},
            {"[sizecode]", "SIZECODE"}, {"[sizedesc]", "SIZEDESC"},    {"[sizesort]", "SIZESORT"},
            {"[packqty]", "PACKQTY"},   {"[costprice]", "COSTPRICE"},  {"[sellprice]", "SELLPRICE"},
            {"[productweight]", "PRODUCTWEIGHT"}, {"[productcube]", "PRODUCTCUBE"}, {"[seasoncode]", "SEASONCODE"},
            {"[timeperiod]", "TIMEPERIOD"}, {"[suppliertype]", "SUPPLIERTYPE"}, {"[suppliername]", "SUPPLIERNAME"},
            {"[ref1]", "REF1"},         {"[ref2]", "REF2"},
        };
        auto data = std::make_unique<TCDataStringList>();
        for (const auto &f : fields)
            data->Add(QLatin1String(f[0]), Text(*q, f[1]));
        TCLabelPrinting job(FCore, FQuery);
        job.AddLabel(std::move(data));
        job.PrintWithDefaultTemplate(QStringLiteral("SKU"));
    });
}
