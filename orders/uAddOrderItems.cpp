#include "orders/uAddOrderItems.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

TCAddOrderItems::TCAddOrderItems(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCAddOrderItems::ProductListSQL(const TProductFilter &filter, TSqlParams &params)
{
    QString sql = QStringLiteral(
        "select a.PRODUCTID, a.GROUPNO, a.DEPARTMENTNO, b.DEPARTMENTDESC, a.TYPENO, c.TYPEDESC, a.STYLENO, "
        "a.STYLEDESC, a.COLOURDESC, a.SIZEDESC, a.SKUNO from PRODUCTMASTER a "
        "left join DEPARTMENTS b on b.DEPARTMENTNO = a.DEPARTMENTNO "
        "left join PRODUCTTYPES c on c.TYPENO = a.TYPENO");
    QStringList where;
    params.clear();
    auto add = [&](const char *column, const QString &name, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        where << QStringLiteral("a.%1 = :%2").arg(QLatin1String(column), name);
        params.append({name, value.trimmed()});
    };
    if (filter.DepartmentNo.trimmed() != QLatin1String("0"))
        add("DEPARTMENTNO", QStringLiteral("DEPNO"), filter.DepartmentNo);
    add("TYPENO", QStringLiteral("TYPENO"), filter.TypeNo);
    add("STYLENO", QStringLiteral("STYLENO"), filter.StyleNo);
    add("COLOURDESC", QStringLiteral("COLOURDESC"), filter.ColourDesc);
    add("SIZEDESC", QStringLiteral("SIZEDESC"), filter.SizeDesc);
    add("SKUNO", QStringLiteral("SKUNO"), filter.SKUNo);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return sql;
}

bool TCAddOrderItems::KnownMode(const QString &mode)
{
    return mode == QLatin1String("CREATEPO") || mode == QLatin1String("EDITPO");
}

void TCAddOrderItems::Write(const TAddItemsRequest &request)
{
    if (!KnownMode(request.Mode))
        return;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (int productID : request.ProductIDs) {
        const int itemID = FCore.FindOrCreateItem(FQuery, productID, request.CustomerID, request.ItemAtt1,
                                                  request.ItemAtt2, QString(), QString(), QString(),
                                                  request.ItemAttValue1, request.ItemAttValue2, request.ItemAttValue3);
        if (request.Mode == QLatin1String("CREATEPO"))
            AddToCapture(request.TargetID, itemID, request.Quantity);
        else
            AddToPO(request.TargetID, itemID, request.Quantity);
        QCoreApplication::processEvents();
    }
    transaction.Commit();
}

void TCAddOrderItems::AddToCapture(int sessionID, int itemID, int quantity)
{
    const TSqlParams params{{QStringLiteral("SESSIONID"), sessionID},
                            {QStringLiteral("ITEMID"), itemID},
                            {QStringLiteral("QTY"), quantity}};
    RunSQL(FQuery,
           QStringLiteral("update TMP_INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY "
                          "where SESSIONID = :SESSIONID and ITEMID = :ITEMID"),
           params);
    if (FQuery.RowsAffected() == 0)
        RunSQL(FQuery,
               QStringLiteral("insert into TMP_INTAKELINE (SESSIONID, ITEMID, ORDEREDQTY) "
                              "values (:SESSIONID, :ITEMID, :QTY)"),
               params);
}

void TCAddOrderItems::AddToPO(int poID, int itemID, int quantity)
{
    TSqlParams params{{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}, {QStringLiteral("QTY"), quantity}};
    RunSQL(FQuery,
           QStringLiteral("update INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY "
                          "where POID = :POID and ITEMID = :ITEMID"),
           params);
    if (FQuery.RowsAffected() != 0)
        return;
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    RunSQL(FQuery,
               QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                              "CREATEDATE, CREATEUID, STATUSID) values (:POID, :ITEMID, :QTY, 0, 0, 0, now(), :UID, "
                              "1030)"),
               params);
}
