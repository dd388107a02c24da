/*
 * Builds the product search of the master list and carries out its bulk writes: deleting products,
 * adding and deleting barcodes, and replacing process areas. The search is only prepared, its text
 * and bound values being put on the caller's query. The writing methods share FQuery and follow
 * one path: start a transaction, run the statements, commit last, so that an exception on the way
 * leaves before the commit. A delete refused by a foreign key becomes a sentence for the user,
 * while other database errors pass on as they are.
 */
#include "setup/products/uProductMaster.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLikeCondition.h"
#include "core/util/uFieldChecks.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace productmaster_detail {

// Conditions with their bound values, added in order.
struct TSearchConditions {
    // Joined with And by PrepareSearch; may hold more entries than Params, since a condition such
    // as the one for WithoutItems binds nothing.
    QStringList Where;
    // Bound by name, so each condition needs a placeholder name of its own.
    TSqlParams Params;

    // Adds the condition for one filter text, or nothing when the text gives none.
    // LikeOrEqualsCondition returns the SQL and fills value, so the two are added together or not
    // at all. "AB*" gives a LIKE condition, "AB" an exact match.
    void Pattern(const QString &column, const QString &name, const QString &text)
    {
        QString value;
        const QString condition = LikeOrEqualsCondition(column, name, text, value);
        if (condition.isEmpty())
            return;
        Where << condition;
        Params << std::pair{name, QVariant(value)};
    }
};

// The sentence of a delete the database refused for a foreign key.
[[noreturn]] void RaiseLinkedData(const EPgError &e, const QString &sentence)
{
    throw Exception(sentence +
                    QStringLiteral("\r\n\r\nThis data might might include items, purchase orders, "
                                   "inventory, orders, and movements or adjustments transactions.\r\n\r\n"
                                   "[Foreign key: ") +
                    e.constraintName().left(50) + QStringLiteral("]"));
}

// The names of the search's select list, the only texts a sort may name.
const QStringList &SortableColumns()
{
    // Has to be kept in step with the select list in PrepareSearch, as a column missing here is
    // refused as a sort. The names carry no table alias: PostgreSQL resolves a bare name in ORDER
    // BY against the output columns first, which also lets computed ones such as COMPONENTCOUNT be
    // sorted.
    static const QStringList names = {
        "PRODUCTID",      "GROUPNO",        "DEPARTMENTNO",   "DEPARTMENTDESC", "TYPENO",         "TYPEDESC",
        "STYLENO",        "STYLEDESC",      "COLOURCODE",     "COLOURDESC",     "SIZECODE",       "SIZEDESC",
        "SIZESORT",       "SKUNO",          "REF1",           "REF2",           "PROCESSAREAS",   "COMPONENTCOUNT",
        "PACKQTY",        "COSTPRICE",      "SELLPRICE",      "STORAGETYPECODE", "STORAGETYPEDESC", "PRODUCTWEIGHT",
        "PRODUCTLENGTH",  "PRODUCTWIDTH",   "PRODUCTHEIGHT",  "PRODUCTCUBE",    "LOTQTY",         "DIMENSIONCODE",
        "COUNTRYCODE",    "SEASONCODE",     "TIMEPERIOD",     "TECHINDEX",      "CHILDQTY",       "PARENTQTY",
        "CREATEDATE",     "CONTROLLERCODE", "CONTROLLERNAME", "GRADE",          "SUPPLIERTYPE",   "SUPPLIERNAME",
        "SUPPLIERCITY",   "SERIALCONTROLLED", "WEIGHABLEITEM", "CANEXPIRE",     "BLOCKED",        "SCANNABLE"};
    return names;
}

// The sort as ORDER BY terms: each a name of the select list, with ASC or DESC; the
// caller's text is never taken as SQL.
QString CheckedSort(const QString &sort)
{
    QStringList terms;
    // Empty parts are dropped, so an empty sort gives no terms and "SKUNO,,STYLENO" gives two. A
    // part of blanks only is not empty: it yields an empty name and is refused.
    for (const QString &part : sort.split(u',', Qt::SkipEmptyParts)) {
        // Simplifying first collapses runs of spaces, so that "styleno   desc" splits into two
        // words and comes out as "STYLENO DESC"; a third word refuses the sort.
        const QStringList words = part.simplified().split(u' ');
        const QString name = words.value(0).toUpper();
        const QString direction = words.value(1).toUpper();
        if (words.size() > 2 || !SortableColumns().contains(name)
            || (!direction.isEmpty() && direction != QLatin1String("ASC") && direction != QLatin1String("DESC")))
            throw Exception(QStringLiteral("The sort order \"") + part.trimmed()
                            + QStringLiteral("\" is not a column of the product list."));
        terms << (direction.isEmpty() ? name : name + u' ' + direction);
    }
    return terms.join(QStringLiteral(", "));
}

} // namespace productmaster_detail

TCProductMaster::TCProductMaster(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Conditions and sort are built first, and list is touched only after both have passed. A product
// ID out of range or an unknown sort column therefore raises while list still holds its earlier
// statement.
void TCProductMaster::PrepareSearch(const TProductMasterFilter &filter, const QString &sort, TPgQuery &list)
{
    productmaster_detail::TSearchConditions c;
    // A whole number finds the product by its key; any other text compares with its digits.
    const QString id = filter.ProductID.trimmed();
    // A whole number beyond the key's range would reach the server as an error of its own.
    if (IsIntegerValue(id))
        CheckedInt(QStringLiteral("Product ID"), id);
    c.Pattern(IsIntegerValue(id) ? QStringLiteral("a.PRODUCTID") : QStringLiteral("a.PRODUCTID::text"),
              QStringLiteral("PRODUCTID"), id);
    c.Pattern(QStringLiteral("a.GROUPNO"), QStringLiteral("GROUPNO"), filter.Group);
    if (!filter.DepartmentNo.trimmed().isEmpty()) {
        c.Where << QStringLiteral("a.DEPARTMENTNO = :DEPARTMENTNO");
        c.Params << std::pair{QStringLiteral("DEPARTMENTNO"), QVariant(filter.DepartmentNo.trimmed())};
    }
    c.Pattern(QStringLiteral("a.TYPENO"), QStringLiteral("TYPENO"), filter.Type);
    c.Pattern(QStringLiteral("a.STYLENO"), QStringLiteral("STYLENO"), filter.Style);
    c.Pattern(QStringLiteral("a.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.Colour);
    c.Pattern(QStringLiteral("a.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.Size);
    c.Pattern(QStringLiteral("a.SKUNO"), QStringLiteral("SKUNO"), filter.SKU);
    const bool byBarcode = !filter.Barcode.trimmed().isEmpty();
    // Refers to the alias pb, which exists only when the join below is added; byBarcode and this
    // condition both rest on the barcode text not being blank.
    c.Pattern(QStringLiteral("pb.BARCODEVALUE"), QStringLiteral("BARCODEVALUE"), filter.Barcode);
    if (filter.WithoutItems)
        c.Where << QStringLiteral("Not Exists (Select 1 From ITEMS i Where i.PRODUCTID = a.PRODUCTID)");

    // The left joins keep a product that has no matching department, type, dimension or storage
    // type, with NULL in those columns. Areas and components are counted in subqueries, since
    // joining them would multiply the product's row.
    QString sql = QStringLiteral(
        "Select a.PRODUCTID, a.GROUPNO, a.DEPARTMENTNO, d.DEPARTMENTDESC, a.TYPENO, t.TYPEDESC, a.STYLENO, "
        "a.STYLEDESC, a.COLOURCODE, a.COLOURDESC, a.SIZECODE, a.SIZEDESC, a.SIZESORT, a.SKUNO, a.REF1, a.REF2, "
        "(Select Count(*) From PRODUCTAREAS pa Where pa.PRODUCTID = a.PRODUCTID) As PROCESSAREAS, "
        "(Select Count(*) From PRODUCTBOMS pm Where pm.PARENTPID = a.PRODUCTID) As COMPONENTCOUNT, "
        "a.PACKQTY, a.COSTPRICE, a.SELLPRICE, s.STORAGETYPECODE, s.STORAGETYPEDESC, a.PRODUCTWEIGHT, "
        "a.PRODUCTLENGTH, a.PRODUCTWIDTH, a.PRODUCTHEIGHT, a.PRODUCTCUBE, a.LOTQTY, dm.DIMENSIONCODE, "
        "a.COUNTRYCODE, a.SEASONCODE, a.TIMEPERIOD, a.TECHINDEX, a.CHILDQTY, a.PARENTQTY, a.CREATEDATE, "
        "a.CONTROLLERCODE, a.CONTROLLERNAME, a.GRADE, a.SUPPLIERTYPE, a.SUPPLIERNAME, a.SUPPLIERCITY, "
        "a.SERIALCONTROLLED, a.WEIGHABLEITEM, a.CANEXPIRE, a.BLOCKED, a.SCANNABLE "
        "From PRODUCTMASTER a "
        "Left Join DEPARTMENTS d on d.DEPARTMENTNO = a.DEPARTMENTNO "
        "Left Join PRODUCTTYPES t on t.TYPENO = a.TYPENO "
        "Left Join DIMENSIONS dm on dm.DIMENSIONID = a.LOTDIMENSIONID "
        "Left Join STORAGETYPES s on s.STORAGETYPEID = a.STORAGETYPEID");
    // Joined only for a barcode search, as a product with three barcodes would otherwise be listed
    // three times. The condition on pb then drops the products without a barcode, although this is
    // a Left Join.
    if (byBarcode)
        sql += QStringLiteral(" Left Join PRODUCTBARCODES pb on pb.PRODUCTID = a.PRODUCTID");
    if (!c.Where.isEmpty())
        sql += QStringLiteral(" Where ") + c.Where.join(QStringLiteral(" And "));
    sql += OrderByClause(productmaster_detail::CheckedSort(sort));
    list.Close();
    list.SetSQL(sql);
    for (const auto &[name, value] : c.Params)
        list.ParamByName(name).SetValue(value);
}

QString TCProductMaster::BarcodesSQL()
{
    // The Left Join keeps a barcode whose creating user is not found, and concat_ws skips NULL
    // names, so CREATEDBY is then an empty text and not NULL.
    return QStringLiteral("Select b.PRODUCTBARCODEID, b.BARCODEVALUE, b.CREATEDATE, "
                          "concat_ws(' ', u.USERNAME, u.USERSURNAME) As CREATEDBY "
                          "From PRODUCTBARCODES b Left Join SYSUSERS u on u.UID = b.CREATEUID "
                          "Where b.PRODUCTID = :PRODUCTID Order by b.PRODUCTBARCODEID");
}

void TCProductMaster::DeleteProducts(const QList<int> &productIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        // One statement for each id, in one transaction: if the third of five products is refused,
        // the first two deletes are undone as well. An empty list commits without deleting
        // anything.
        for (int id : productIDs)
            RunSQL(FQuery, QStringLiteral("Delete From PRODUCTMASTER Where PRODUCTID = :ID"),
                   {{QStringLiteral("ID"), id}});
    } catch (const EPgError &e) {
        if (!IsForeignKeyViolation(e))
            throw;
        // Rolled back before the sentence is raised, since PostgreSQL accepts no further
        // statements in a transaction once one has failed.
        transaction.Rollback();
        productmaster_detail::RaiseLinkedData(
            e, QStringLiteral("You can not delete this product, because there are other data linked "
                              "to it already."));
    }
    transaction.Commit();
}

void TCProductMaster::AddBarcode(int productID, const QString &value)
{
    // An empty barcode would match nothing that is ever scanned.
    if (value.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a barcode."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Both look-ups take the same bound value. TCProducts::Save checks a SKU against the barcodes
    // in turn, so a code shared by a SKU and a barcode is refused from either side.
    const TSqlParams code = {{QStringLiteral("CODE"), value}};
    if (SelectInt(FQuery, QStringLiteral("Select Count(*) From PRODUCTMASTER Where SKUNO = :CODE"), code) > 0)
        throw Exception(QStringLiteral("Barcode ") + value +
                        QStringLiteral(" already exists as SKU number in the Product Master table."));
    if (SelectInt(FQuery, QStringLiteral("Select Count(*) From PRODUCTBARCODES Where BARCODEVALUE = :CODE"), code) > 0)
        throw Exception(QStringLiteral("Barcode ") + value +
                        QStringLiteral(" already exists in the Product Barcodes table."));
    // Taken only after both checks have passed, so a refused barcode uses up no number.
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_PRODUCTBARCODEID"));
    RunSQL(FQuery,
           QStringLiteral("Insert Into PRODUCTBARCODES (PRODUCTBARCODEID, PRODUCTID, BARCODEVALUE, CREATEUID) "
                          "Values (:ID, :PRODUCTID, :CODE, :UID)"),
           {{QStringLiteral("ID"), id},
            {QStringLiteral("PRODUCTID"), productID},
            {QStringLiteral("CODE"), value},
            {QStringLiteral("UID"), FCore.User().FUID}});
    FQuery.Close();
    transaction.Commit();
}

void TCProductMaster::DeleteBarcodes(const QStringList &values)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        // Deletes by value and not by key; a value without a row deletes nothing and is no error.
        for (const QString &value : values)
            RunSQL(FQuery, QStringLiteral("Delete From PRODUCTBARCODES Where BARCODEVALUE = :CODE"),
                   {{QStringLiteral("CODE"), value}});
    } catch (const EPgError &e) {
        if (!IsForeignKeyViolation(e))
            throw;
        transaction.Rollback();
        productmaster_detail::RaiseLinkedData(
            e, QStringLiteral("You can not delete this barcode, because there are other data linked "
                              "to it already."));
    }
    transaction.Commit();
}

QList<TCArea> TCProductMaster::ProductAreas(int productID)
{
    QList<TCArea> areas;
    RunSQL(FQuery,
           QStringLiteral("Select a.AREAID, a.AREANO, a.AREADESC From PRODUCTAREAS p "
                          "Join AREAS a on a.AREAID = p.AREAID Where p.PRODUCTID = :ID"),
           {{QStringLiteral("ID"), productID}});
    for (; !FQuery.Eof(); FQuery.Next()) {
        TCArea area;
        area.AreaID = FQuery.FieldByName("AREAID").AsInteger();
        area.Text = FQuery.FieldByName("AREANO").AsString().trimmed() + QStringLiteral(" - ") +
                    FQuery.FieldByName("AREADESC").AsString().trimmed();
        // The size before the append is the row's place: 0 for the first, 1 for the next.
        area.SortIndex = int(areas.size());
        areas << area;
    }
    FQuery.Close();
    return areas;
}

// Gives every product in the list the same areas. The old rows are deleted first, so an empty
// areas list comes to the same as RemoveAreas.
void TCProductMaster::SetAreas(const QList<int> &productIDs, const QList<TCArea> &areas)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (int productID : productIDs) {
        RunSQL(FQuery, QStringLiteral("Delete From PRODUCTAREAS Where PRODUCTID = :ID"),
               {{QStringLiteral("ID"), productID}});
        // The stored order is the entry's SortIndex, not its position in the loop, so the caller
        // has to renumber after moving or removing entries.
        for (const TCArea &area : areas)
            RunSQL(FQuery,
                   QStringLiteral("Insert Into PRODUCTAREAS (PRODUCTID, AREAID, SORTINDEX) Values (:ID, :AREA, :SORT)"),
                   {{QStringLiteral("ID"), productID},
                    {QStringLiteral("AREA"), area.AreaID},
                    {QStringLiteral("SORT"), area.SortIndex}});
    }
    FQuery.Close();
    transaction.Commit();
}

void TCProductMaster::RemoveAreas(const QList<int> &productIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (int productID : productIDs)
        RunSQL(FQuery, QStringLiteral("Delete From PRODUCTAREAS Where PRODUCTID = :ID"),
               {{QStringLiteral("ID"), productID}});
    FQuery.Close();
    transaction.Commit();
}
