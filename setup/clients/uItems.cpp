/*
 * Searches items and products, and toggles, deletes and adds items. The two searches collect
 * conditions with named parameters, then put the statement and its values on the query the caller
 * passes in, leaving it to the caller to open. The changing methods work on the object's own query
 * and treat their whole list as one transaction, so one failing entry keeps the others from being
 * committed.
 */
#include "setup/clients/uItems.h"

#include "core/business/uCore.h"
#include "core/business/uMasterData.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QStringList>

namespace {

// A filter with this text sets no condition, the same as an empty one.
const QString kItemsAll = QStringLiteral("[all]");

// Spaces around the value are ignored, so " [all] " counts as blank. The comparison is
// case-sensitive: "[All]" would be searched for as a value.
bool Blank(const QString &value)
{
    return value.trimmed().isEmpty() || value.trimmed() == kItemsAll;
}

// Conditions with their parameters, added in order.
struct TConditions {
    // The fragments are later joined with And. Values are kept apart from them, in one list per
    // type, so that Bind can use the matching setter.
    QStringList Where;
    QList<std::pair<QString, QString>> Texts;
    QList<std::pair<QString, qint64>> Ints;
    QList<std::pair<QString, double>> Floats;

    // Adds an exact match and no pattern: column b.STYLENO with " S1 " gives "b.STYLENO =
    // :STYLENO" bound to "S1". Column and param become part of the SQL, so they must be fixed
    // names from the code, never user input.
    void Text(const QString &column, const QString &param, const QString &value)
    {
        if (Blank(value))
            return;
        Where << column + QStringLiteral(" = :") + param;
        Texts << std::pair{param, value.trimmed()};
    }
    void Int(const QString &column, const QString &param, const QString &value)
    {
        if (Blank(value))
            return;
        // The key columns are 32-bit: a larger number is refused here, not by the server.
        bool ok = false;
        // toInt clears ok for "12a" and also for "3000000000", which is above 2147483647. Both end
        // in the exception instead of a condition.
        const int v = value.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.trimmed()));
        Where << column + QStringLiteral(" = :") + param;
        Ints << std::pair{param, v};
    }
    void Float(const QString &column, const QString &param, const QString &value)
    {
        if (Blank(value))
            return;
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.trimmed()));
        Where << column + QStringLiteral(" = :") + param;
        Floats << std::pair{param, v};
    }
    // Must run after SetSQL, since the values are set by name on the query that holds the
    // placeholders. The order of the three lists does not matter.
    void Bind(TPgQuery &query) const
    {
        for (const auto &[name, value] : Texts)
            query.ParamByName(name).SetAsString(value);
        for (const auto &[name, value] : Ints)
            query.ParamByName(name).SetAsInteger(value);
        for (const auto &[name, value] : Floats)
            query.ParamByName(name).SetAsFloat(value);
    }
};

// Turns 3 and 7 into "3,7". An empty list would give "In ()", which PostgreSQL rejects, so the
// caller has to rule that out first.
QString IDList(const QList<int> &ids)
{
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

TCItems::TCItems(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCItems::PrepareSearch(const TItemFilter &filter, TPgQuery &list) const
{
    // Only whole numbers reach the IN list.
    QList<int> clients;
    // Entries that are not whole numbers are dropped without an error: "3, x,,7" leaves 3 and 7.
    for (const QString &id : FCore.User().FClientIDs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = id.trimmed().toInt(&ok);
        if (ok)
            clients << v;
    }
    if (clients.isEmpty())
        throw Exception(QStringLiteral("Could not find any clients"));

    TConditions c;
    // Number filters can throw while the conditions are collected. That happens before list is
    // closed below, so a mistyped number leaves the caller's present result alone.
    c.Int(QStringLiteral("a.PRODUCTID"), QStringLiteral("PRODUCTID"), filter.ProductID);
    c.Text(QStringLiteral("b.GROUPNO"), QStringLiteral("GROUPNO"), filter.Group);
    c.Text(QStringLiteral("b.DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), filter.DepartmentNo);
    c.Text(QStringLiteral("b.TYPENO"), QStringLiteral("TYPENO"), filter.Type);
    c.Text(QStringLiteral("b.STYLENO"), QStringLiteral("STYLENO"), filter.Style);
    c.Text(QStringLiteral("b.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.Colour);
    c.Text(QStringLiteral("b.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.Size);
    c.Text(QStringLiteral("b.SKUNO"), QStringLiteral("SKUNO"), filter.SKU);
    c.Int(QStringLiteral("a.ITEMID"), QStringLiteral("ITEMID"), filter.ItemID);
    // The array counts from 0 and the columns from 1: Att[0] is matched against a.ITEMATT1.
    for (int i = 0; i < 5; ++i)
        c.Text(QStringLiteral("a.ITEMATT%1").arg(i + 1), QStringLiteral("ITEMATT%1").arg(i + 1), filter.Att[i]);
    for (int i = 0; i < 3; ++i)
        c.Float(QStringLiteral("a.ITEMATTVALUE%1").arg(i + 1), QStringLiteral("ITEMATTVALUE%1").arg(i + 1),
                filter.AttValue[i]);
    // The chosen client comes on top of the user's own list below, not in its place. With a list
    // of 3 and 7, choosing 5 finds nothing.
    if (filter.ClientID > 0) {
        c.Where << QStringLiteral("f.CLIENTID = :CLIENTID");
        c.Ints << std::pair{QStringLiteral("CLIENTID"), qint64(filter.ClientID)};
    }
    // Added in every search, so Where is never empty and the statement can end in a fixed "Where".
    // It also drops items without a customer or client, because a NULL CLIENTID from the left
    // joins is not in the list.
    c.Where << QStringLiteral("f.CLIENTID In (%1)").arg(IDList(clients));
    if (filter.CustomerID > 0) {
        c.Where << QStringLiteral("a.CUSTOMERID = :CUSTOMERID");
        c.Ints << std::pair{QStringLiteral("CUSTOMERID"), qint64(filter.CustomerID)};
    }
    if (filter.StatusID > 0) {
        c.Where << QStringLiteral("a.STATUSID = :STATUSID");
        c.Ints << std::pair{QStringLiteral("STATUSID"), qint64(filter.StatusID)};
    }
    list.Close();
    list.SetSQL(QStringLiteral(
                    "Select a.ITEMID, f.CLIENTDESC, e.CUSTOMERDESC, a.PRODUCTID, b.GROUPNO, d.DEPARTMENTDESC, b.TYPENO, "
                    "c.TYPEDESC, b.STYLENO, b.STYLEDESC, b.COLOURCODE, b.COLOURDESC, b.SIZECODE, b.SIZEDESC, b.SKUNO, "
                    "a.ITEMATT1, a.ITEMATT2, a.ITEMATT3, a.ITEMATT4, a.ITEMATT5, a.ITEMATTVALUE1, a.ITEMATTVALUE2, "
                    "a.ITEMATTVALUE3, a.STATUSID, g.STATUSDESC "
                    "From ITEMS a Left Join PRODUCTMASTER b on b.PRODUCTID = a.PRODUCTID "
                    "Left Join PRODUCTTYPES c on c.TYPENO = b.TYPENO "
                    "Left Join DEPARTMENTS d on d.DEPARTMENTNO = b.DEPARTMENTNO "
                    "Left Join CUSTOMERS e on e.CUSTOMERID = a.CUSTOMERID "
                    "Left Join CLIENTS f on f.CLIENTID = e.CLIENTID "
                    "Left Join STATUS g on g.STATUSID = a.STATUSID Where ") +
                c.Where.join(QStringLiteral(" And ")));
    c.Bind(list);
}

void TCItems::PrepareProductSearch(const TItemProductFilter &filter, TPgQuery &list)
{
    TConditions c;
    c.Text(QStringLiteral("a.GROUPNO"), QStringLiteral("GROUPNO"), filter.Group);
    c.Text(QStringLiteral("a.DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), filter.DepartmentNo);
    c.Text(QStringLiteral("a.TYPENO"), QStringLiteral("TYPENO"), filter.Type);
    c.Text(QStringLiteral("a.STYLENO"), QStringLiteral("STYLENO"), filter.Style);
    c.Text(QStringLiteral("a.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.Colour);
    c.Text(QStringLiteral("a.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.Size);
    c.Text(QStringLiteral("a.SKUNO"), QStringLiteral("SKUNO"), filter.SKU);
    // An item of any customer is enough to leave the product out.
    if (filter.WithoutItem)
        c.Where << QStringLiteral("Not Exists (Select 1 From ITEMS i Where i.PRODUCTID = a.PRODUCTID)");
    list.Close();
    // Here all filters may be blank, so the word Where is added only when there is a condition.
    // Without one, the whole product master is listed.
    list.SetSQL(QStringLiteral("Select a.PRODUCTID, a.GROUPNO, a.DEPARTMENTNO, d.DEPARTMENTDESC, a.TYPENO, t.TYPEDESC, "
                               "a.STYLENO, a.STYLEDESC, a.COLOURDESC, a.SIZEDESC, a.SKUNO From PRODUCTMASTER a "
                               "Left Join DEPARTMENTS d on d.DEPARTMENTNO = a.DEPARTMENTNO "
                               "Left Join PRODUCTTYPES t on t.TYPENO = a.TYPENO") +
                (c.Where.isEmpty() ? QString() : QStringLiteral(" Where ") + c.Where.join(QStringLiteral(" And "))));
    c.Bind(list);
}

// Each pair is an item id and the status the user saw. A shown 1003 becomes 1004, and anything
// else becomes 1003.
void TCItems::ToggleStatus(const QList<std::pair<int, int>> &shownItems)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const auto &[id, shown] : shownItems) {
        // The update applies only while the stored status is still the shown one. A shown 0 is
        // bound as NULL, and "is not distinct from" matches NULL with NULL, which "=" would not.
        RunSQL(FQuery,
               QStringLiteral("Update ITEMS Set STATUSID = :STATUSID Where ITEMID = :ITEMID "
                              "And STATUSID is not distinct from :SHOWN"),
               {{QStringLiteral("STATUSID"), shown == 1003 ? 1004 : 1003},
                {QStringLiteral("ITEMID"), id},
                {QStringLiteral("SHOWN"), shown > 0 ? QVariant(shown) : QVariant()}});
        // This select asks for the item without its status, so it still finds an item whose status
        // has moved on, but not a deleted one.
        CheckSetOne(FQuery, QStringLiteral("Select 1 From ITEMS Where ITEMID = :ITEMID"),
                    {{QStringLiteral("ITEMID"), id}});
    }
    transaction.Commit();
}

void TCItems::Delete(const QList<int> &itemIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        for (int id : itemIDs)
            RunSQL(FQuery, QStringLiteral("Delete From ITEMS Where ITEMID = :ITEMID"), {{QStringLiteral("ITEMID"), id}});
    } catch (const EPgError &e) {
        // 23503 is PostgreSQL's code for a foreign key violation. Other errors are passed on
        // unchanged.
        if (e.sqlState() != QLatin1String("23503"))
            throw;
        // After the error PostgreSQL refuses further commands in this transaction until it is
        // rolled back. Deletes already done go with it: if 5 succeeds and 6 is still referenced, 5
        // stays as well.
        transaction.Rollback();
        throw Exception(QStringLiteral("You can not delete this item, because there are other data linked to it "
                                       "already.\r\n\r\nThis data might might include purchase orders, inventory, "
                                       "orders, and movements or adjustments transactions.\r\n\r\n[Foreign key: ") +
                        e.constraintName().left(50) + QStringLiteral("]"));
    }
    transaction.Commit();
}

// Creates one item per product, all with the same customer and attributes.
void TCItems::AddItems(const QList<int> &productIDs, int customerID, const std::array<QString, 5> &att,
                       const std::array<QString, 3> &attValue)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Works on the same query object as the transaction started above.
    TCMasterData master(FCore, FQuery);
    for (int productID : productIDs) {
        TItemKey key;
        key.ProductID = productID;
        key.CustomerID = customerID;
        for (int i = 0; i < 5; ++i)
            key.Att[i] = att[i].trimmed();
        for (int i = 0; i < 3; ++i)
            key.AttValue[i] = attValue[i].trimmed();
        int itemID = -1;
        // Looking first makes an existing item an error; FindOrCreateItem alone would not report
        // it here. The exception also keeps items added earlier in the loop from being committed.
        if (master.FindItem(key, itemID))
            throw Exception(QStringLiteral("Item already exists"));
        master.FindOrCreateItem(key);
    }
    transaction.Commit();
}
