/*
 * Reads and changes the component lines of one kit, stored in PRODUCTBOMS as pairs of parent and
 * child product IDs. UnitQuantity turns typed text into a number, and the writing methods take
 * that number. Each write opens a transaction on FQuery, runs its statements, closes the query and
 * commits last, so an exception on the way leaves before Commit.
 */
#include "setup/products/uProductBOM.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCProductBOM::TCProductBOM(TPgQuery &query, int kitID) : FQuery(query), FKitID(kitID) {}

QString TCProductBOM::ComponentsSQL()
{
    // The left join keeps a line whose product is not in PRODUCTMASTER, with its product columns
    // null. xmin is PostgreSQL's ID of the transaction that wrote the row, so it differs after
    // another transaction updates the line.
    return QStringLiteral("Select b.PRODUCTBOMID, b.CHILDPID, p.PRODUCTID, p.STYLENO, p.STYLEDESC, p.SKUNO, b.UNITQTY, "
                          "b.xmin::text as ROW_VERSION From PRODUCTBOMS b Left Join PRODUCTMASTER p on p.PRODUCTID = b.CHILDPID "
                          "Where b.PARENTPID = :PARENTPID Order by b.PRODUCTBOMID");
}

// Returns an empty string when the child may be added. The last check walks down from the child:
// if A contains B and B contains this kit, adding A finds B, then the kit, and is refused.
QString TCProductBOM::ComponentRefusal(int childID)
{
    const TSqlParams key = {{QStringLiteral("KIT"), FKitID}, {QStringLiteral("CHILD"), childID}};
    if (SelectInt(FQuery,
                  QStringLiteral("Select Count(*) From PRODUCTBOMS Where PARENTPID = :KIT And CHILDPID = :CHILD"),
                  key) > 0)
        return QStringLiteral("The selected product already exists as a component in this BOM");
    // Needs its own test, because the walk below starts with the child's components and not with
    // the child itself.
    if (childID == FKitID)
        return QStringLiteral("A kit can not be a component of itself.");
    // Union (not Union All) ends the walk even over a bill that loops already.
    if (SelectInt(FQuery,
                  QStringLiteral("With Recursive below (PID) As ("
                                 "Select CHILDPID From PRODUCTBOMS Where PARENTPID = :CHILD "
                                 "Union Select b.CHILDPID From PRODUCTBOMS b Join below on b.PARENTPID = below.PID) "
                                 "Select Count(*) From below Where PID = :KIT"),
                  key) > 0)
        return QStringLiteral(
            "The selected product contains this kit in its own BOM and can not be a component of it.");
    return QString();
}

int TCProductBOM::UnitQuantity(const QString &text, QString &refusal)
{
    bool ok = false;
    // " 12 " gives 12; an empty text, "2.5" or a number too large for int fails here, while "-3"
    // parses and is refused by the range test.
    const int qty = text.trimmed().toInt(&ok);
    if (!ok) {
        refusal = QStringLiteral("Invalid unit quantity");
        return 0;
    }
    if (qty < 1) {
        refusal = QStringLiteral("The unit quantity must be 1 or more.");
        return 0;
    }
    refusal.clear();
    return qty;
}

void TCProductBOM::AddComponent(int childID, int unitQty)
{
    // Started before the checks so that they and the insert belong to one transaction.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const QString refusal = ComponentRefusal(childID);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // Repeated here for callers that did not get the number from UnitQuantity.
    if (unitQty < 1)
        throw Exception(QStringLiteral("The unit quantity must be 1 or more."));
    RunSQL(FQuery, QStringLiteral("Insert Into PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY) Values (:KIT, :CHILD, :QTY)"),
           {{QStringLiteral("KIT"), FKitID}, {QStringLiteral("CHILD"), childID}, {QStringLiteral("QTY"), unitQty}});
    FQuery.Close();
    transaction.Commit();
}

void TCProductBOM::SetUnitQuantity(int productBOMID, int unitQty, const TLoadedRows &loaded)
{
    if (unitQty < 1)
        throw Exception(QStringLiteral("The unit quantity must be 1 or more."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update locks the line until the transaction ends, so no other session can change it
    // between this check and the update.
    CheckUnchanged(FQuery, loaded, QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("PRODUCTBOMS")) + QStringLiteral(", UNITQTY From PRODUCTBOMS Where PRODUCTBOMID = :ID For Update"),
                   {{QStringLiteral("ID"), productBOMID}});
    RunSQL(FQuery, QStringLiteral("Update PRODUCTBOMS Set UNITQTY = :QTY, UPLOADDATE = now() Where PRODUCTBOMID = :ID"),
           {{QStringLiteral("QTY"), unitQty}, {QStringLiteral("ID"), productBOMID}});
    FQuery.Close();
    transaction.Commit();
}

void TCProductBOM::DeleteComponent(int productBOMID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // An ID that matches no line makes this statement delete nothing.
    RunSQL(FQuery, QStringLiteral("Delete From PRODUCTBOMS Where PRODUCTBOMID = :ID"),
           {{QStringLiteral("ID"), productBOMID}});
    FQuery.Close();
    transaction.Commit();
}
