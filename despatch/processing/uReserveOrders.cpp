/*
 * Reserves the free order lines behind a list row for an allocation task, either by selecting and
 * updating them from here or through one database procedure. Both ways take the task id from the
 * caller, send the row's restriction as the same JSON text and refuse when nothing was reserved.
 * The usual order is NewTaskID, then a reserve call per row, then CreateWaveOrder if a wave is
 * wanted, all with the same id.
 */
#include "despatch/processing/uReserveOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "despatch/uRefusal.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The same static predicates as alloc_reservelines (a key left out does not restrict);
// the row's values come bound as :R.
const QString kReserveFree = QStringLiteral(
    "(ol.TASKID is null or ol.ALLOCTIMEOUT is null or ol.ALLOCTIMEOUT <= localtimestamp)");
// Each key has three cases. Left out, "->" gives SQL null and the test passes. Present as JSON
// null, "->" is not SQL null but "->>" is, so only lines with a null column match. With a value
// the column must equal it: {"styleno":null} finds lines without a style, {"clientid":"7"} those
// of client 7.
const QString kRowMatches = QStringLiteral(
    " and (:R::jsonb -> 'clientid' is null or cs.CLIENTID is not distinct from (:R::jsonb->>'clientid')::integer)"
    " and (:R::jsonb -> 'customerid' is null or ol.CUSTOMERID is not distinct from (:R::jsonb->>'customerid')::integer)"
    " and (:R::jsonb -> 'itematt1' is null or ol.ITEMATT1 is not distinct from :R::jsonb->>'itematt1')"
    " and (:R::jsonb -> 'itematt2' is null or ol.ITEMATT2 is not distinct from :R::jsonb->>'itematt2')"
    " and (:R::jsonb -> 'departmentno' is null or pr.DEPARTMENTNO is not distinct from :R::jsonb->>'departmentno')"
    " and (:R::jsonb -> 'typeno' is null or pr.TYPENO is not distinct from :R::jsonb->>'typeno')"
    " and (:R::jsonb -> 'styleno' is null or pr.STYLENO is not distinct from :R::jsonb->>'styleno')"
    " and (:R::jsonb -> 'colourdesc' is null or pr.COLOURDESC is not distinct from :R::jsonb->>'colourdesc')"
    " and (:R::jsonb -> 'sizedesc' is null or pr.SIZEDESC is not distinct from :R::jsonb->>'sizedesc')"
    " and (:R::jsonb -> 'skuno' is null or pr.SKUNO is not distinct from :R::jsonb->>'skuno')");

const QString kNoLines = QStringLiteral("No lines to reserve");

} // namespace

TCReserveOrders::TCReserveOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QStringList &TCReserveOrders::RestrictionFields()
{
    static const QStringList fields{"clientid", "customerid", "itematt1", "itematt2", "departmentno",
                                    "typeno",   "styleno",    "colourdesc", "sizedesc", "skuno"};
    return fields;
}

QString TCReserveOrders::RestrictionJson(const TReserveRow &row)
{
    QJsonObject object;
    for (const auto &[field, value] : row.Restriction) {
        // Fields outside the list are skipped silently, so a row may carry values that do not
        // restrict.
        if (!RestrictionFields().contains(field))
            continue;
        // Values are written as strings, ids too; the SQL casts them back to integer. A null must
        // stay a JSON null, because leaving the key out would mean "no restriction".
        object.insert(field, value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString()));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int TCReserveOrders::NewTaskID()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_TASKID"));
}

// Reads the matching ids first and then updates them by id in batches. The count comes from the
// updates, not from the select, as lines may be taken in between.
int TCReserveOrders::ReserveClient(int taskID, const TReserveRow &row)
{
    const QList<int> ids = SelectIntList(
        FQuery,
        QStringLiteral("select ol.ORDERLINEID from ORDERLINE ol left join CUSTOMERS cs on cs.CUSTOMERID = ol.CUSTOMERID"
                       " left join PRODUCTMASTER pr on pr.PRODUCTID = ol.PRODUCTID"
                       " where ol.ORDERID = :ORDERID and ol.QTYNW > 0 and ")
            + kReserveFree + kRowMatches + QStringLiteral(" order by ol.ORDERLINEID"),
        {{QStringLiteral("ORDERID"), row.OrderID}, {QStringLiteral("R"), RestrictionJson(row)}});
    if (ids.isEmpty())
        Refuse(kNoLines);
    int reserved = 0;
    QList<int> batch;
    // The update repeats the free test, so a line another task has leased since the select is
    // skipped and not counted. An expired lease counts as free again.
    auto send = [&] {
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE ol set TASKID = :TASKID, ALLOCTIMEOUT = localtimestamp + interval '5 minutes',"
                              " TASKQTYAL = 0, TASKQTYPR = 0, TASKQTYPD = 0, TASKFULLHU = 0, TASKFULLQTY = 0"
                              " where ol.ORDERLINEID = any(:IDS::int[]) and ")
                   + kReserveFree,
               {{QStringLiteral("TASKID"), taskID}, {QStringLiteral("IDS"), IdArrayText(batch)}});
        reserved += FQuery.RowsAffected();
        batch.clear();
    };
    for (int id : ids) {
        batch.append(id);
        // The test runs after the append, so a full batch holds 1,001 ids: 2,500 lines go out as
        // 1,001, 1,001 and 498, the last one after the loop.
        if (batch.size() > BatchLimit)
            send();
    }
    if (!batch.isEmpty())
        send();
    // Every line went to another workstation between the select and the update.
    if (reserved == 0)
        Refuse(kNoLines);
    return reserved;
}

int TCReserveOrders::ReserveServer(int taskID, const TReserveRow &row)
{
    RunSQL(FQuery, QStringLiteral("call alloc_reservelines(:TASKID, :ORDERID, :R::jsonb, null)"),
           {{QStringLiteral("TASKID"), taskID},
            {QStringLiteral("ORDERID"), row.OrderID},
            {QStringLiteral("R"), RestrictionJson(row)}});
    // The procedure's count comes back as the first field of a result row; no row counts as
    // nothing reserved.
    const int reserved = FQuery.Eof() ? 0 : FQuery.Fields(0).AsInteger();
    FQuery.Close();
    if (reserved <= 0)
        Refuse(kNoLines);
    return reserved;
}

void TCReserveOrders::CreateWaveOrder(int taskID)
{
    // Checked first, so that a missing order type gives a clear message before the function is
    // called.
    if (SelectInt(FQuery, QStringLiteral("select count(*) from ORDERTYPES where ORDERTYPENO = 'WAV'")) == 0)
        Refuse(QStringLiteral("Ordertype \"WAV\" does not exist - please create one first"));
    // The select is run for what the function does; its rows are not read.
    RunSQL(FQuery, QStringLiteral("select * from SP_CREATEWAVEORDER(:TaskID)"), {{QStringLiteral("TaskID"), taskID}});
    FQuery.Close();
}
