/*
 * Reads, saves and deletes order types, which orders refer to by ORDERTYPEID. Because that id
 * stays the same, Save can change the visible code even when orders use the type. Delete counts
 * the orders first and refuses if there are some. The count runs on the same query as the delete
 * and so within its transaction.
 */
#include "setup/codes/uOrderTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCOrderTypes::TCOrderTypes(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCOrderTypes::ListSQL()
{
    return QStringLiteral("Select ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC, xmin::text as ROW_VERSION From ORDERTYPES "
                          "Order by ORDERTYPENO");
}

int TCOrderTypes::OrdersOfType(int orderTypeID)
{
    return SelectInt(FQuery, QStringLiteral("Select Count(*) From ORDERHEADER Where ORDERTYPEID = :ORDERTYPEID"),
                     {{QStringLiteral("ORDERTYPEID"), orderTypeID}});
}

int TCOrderTypes::Save(int orderTypeID, const QString &code, const QString &description, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Compares the row with what the user had loaded and locks it until the transaction ends. For
    // an add, id 0 is looked up.
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("ORDERTYPES")) + QStringLiteral(", ORDERTYPENO, ORDERTYPEDESC From ORDERTYPES Where ORDERTYPEID = :ID For Update"),
        {{QStringLiteral("ID"), orderTypeID}});
    // The trimmed values are both checked and stored, so a code of spaces is refused and " A " is
    // saved as "A".
    const QString typeNo = code.trimmed();
    const QString typeDesc = description.trimmed();
    if (typeNo.isEmpty())
        throw Exception(QStringLiteral("Please enter a code"));
    if (typeDesc.isEmpty())
        throw Exception(QStringLiteral("Please enter a description"));
    int id = orderTypeID;
    // Zero marks a new type. Its id comes from a sequence rather than from the highest id in the
    // table, and is returned so that the caller knows the new row.
    if (id == 0) {
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERTYPEID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC, TRANUID) "
                              "Values (:ORDERTYPEID, :ORDERTYPENO, :ORDERTYPEDESC, :TRANUID)"),
               {{QStringLiteral("ORDERTYPEID"), id},
                {QStringLiteral("ORDERTYPENO"), typeNo},
                {QStringLiteral("ORDERTYPEDESC"), typeDesc},
                {QStringLiteral("TRANUID"), FCore.User().FUID}});
    } else {
        // TRANDATE and TRANUID are renewed with each change, so they tell who saved last and when.
        RunSQL(FQuery,
               QStringLiteral("Update ORDERTYPES Set ORDERTYPENO = :ORDERTYPENO, ORDERTYPEDESC = :ORDERTYPEDESC, "
                              "TRANDATE = now(), TRANUID = :TRANUID Where ORDERTYPEID = :ORDERTYPEID"),
               {{QStringLiteral("ORDERTYPENO"), typeNo},
                {QStringLiteral("ORDERTYPEDESC"), typeDesc},
                {QStringLiteral("TRANUID"), FCore.User().FUID},
                {QStringLiteral("ORDERTYPEID"), id}});
    }
    transaction.Commit();
    return id;
}

void TCOrderTypes::Delete(int orderTypeID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // One order is enough to refuse; the exception skips both the delete and the commit.
    if (OrdersOfType(orderTypeID) > 0)
        throw Exception(QStringLiteral("This order type cannot be deleted - It is in use by order(s)."));
    RunSQL(FQuery, QStringLiteral("Delete From ORDERTYPES Where ORDERTYPEID = :ORDERTYPEID"),
           {{QStringLiteral("ORDERTYPEID"), orderTypeID}});
    transaction.Commit();
}
