/*
 * Brings one product record into PRODUCTMASTER and offers helpers that add missing department,
 * product type and storage type rows. The caller fills the record through Product(); the write
 * methods look for a matching row, insert the record when there is none, and otherwise note the
 * row's key and, on request, update the columns that differ. The write methods do not call the
 * helpers, so the caller runs them first and puts the id from GetStorageTypeID into the record.
 * The statements share the caller's query, so a result is read and closed before the next one
 * runs.
 */
#include "imports/processors/uIP_ProductMaster.h"

#include "core/util/uStrings.h"
#include "imports/engine/uImportError.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"

using namespace importvalues;

namespace {
// The columns' own widths where they are narrower than the format's 15: a cut value must fit.
constexpr int DepartmentNoWidth = 10; // DEPARTMENTS and PRODUCTMASTER
constexpr int TypeNoWidth = 10;       // PRODUCTTYPES and PRODUCTMASTER
constexpr int GroupNoWidth = 10;
constexpr int StorageTypeCodeWidth = 10;
} // namespace

TIP_ProductMaster::TIP_ProductMaster(TCore &core, TPgQuery &query) : TIP_Base(core, query) {}

// Checks and inserts in one statement, ignoring case: with "abc" stored, "ABC" adds no row and the
// stored description stays. The same width cuts the number for PRODUCTMASTER, so one of twelve
// characters ends up as the same ten in both tables.
void TIP_ProductMaster::EnsureDepartment(const QString &departmentNo, const QString &description)
{
    if (departmentNo.trimmed().isEmpty())
        throw EImportError(QStringLiteral("Department number cannot be blank."));
    // A number longer than the column is known by its cut form, so a second import of it
    // finds the row the first made.
    RunSQL(Query(),
           QStringLiteral("insert into DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC, CREATEUID) select :CUT, :DESCR, 0 "
                          "where not exists (select 1 from DEPARTMENTS where upper(DEPARTMENTNO) = upper(:NO))"),
           {{QStringLiteral("CUT"), TruncateTo(departmentNo, DepartmentNoWidth)},
            {QStringLiteral("DESCR"), description.isEmpty() ? departmentNo : description},
            {QStringLiteral("NO"), TruncateTo(departmentNo, DepartmentNoWidth)}});
}

// Works like EnsureDepartment, but a blank number is no error: a product may have no type, and
// Optional() then stores NULL in its TYPENO.
void TIP_ProductMaster::EnsureProductType(const QString &typeNo, const QString &description)
{
    if (typeNo.trimmed().isEmpty())
        return;
    RunSQL(Query(),
           QStringLiteral("insert into PRODUCTTYPES (TYPENO, TYPEDESC, CREATEUID) select :CUT, :DESCR, 0 "
                          "where not exists (select 1 from PRODUCTTYPES where upper(TYPENO) = upper(:NO))"),
           {{QStringLiteral("CUT"), TruncateTo(typeNo, TypeNoWidth)},
            {QStringLiteral("DESCR"), description.isEmpty() ? typeNo : TruncateTo(description, 30)},
            {QStringLiteral("NO"), TruncateTo(typeNo, TypeNoWidth)}});
}

// Finds the storage type by its cut code, ignoring case, or creates it. When several rows share a
// code the lowest id is taken, so repeated imports settle on the same row. The 0 for a blank code
// becomes NULL in the product through IntOrNull.
int TIP_ProductMaster::GetStorageTypeID(const QString &code, const QString &description)
{
    if (code.trimmed().isEmpty())
        return 0;
    RunSQL(Query(),
           QStringLiteral("select STORAGETYPEID, STORAGETYPEDESC from STORAGETYPES where upper(STORAGETYPECODE) = "
                          "upper(:CODE) order by STORAGETYPEID limit 1"),
           {{QStringLiteral("CODE"), TruncateTo(code, StorageTypeCodeWidth)}});
    if (Query().Eof()) {
        Query().Close();
        // The id is drawn before the insert because the caller needs it back.
        const int id = GetNextSequenceValue(Query2(), QStringLiteral("GEN_STORAGETYPEID"));
        Query2().Close();
        // The code is stored in capitals, "pal" as "PAL", and also serves as description when none
        // is given.
        RunSQL(Query(),
               QStringLiteral("insert into STORAGETYPES (STORAGETYPEID, STORAGETYPECODE, STORAGETYPEDESC, TRANUID) "
                              "values (:ID, :CODE, :DESCR, 0)"),
               {{QStringLiteral("ID"), id},
                {QStringLiteral("CODE"), TruncateTo(code, StorageTypeCodeWidth).toUpper()},
                {QStringLiteral("DESCR"), description.isEmpty() ? code : TruncateTo(description, 30)}});
        return id;
    }
    // Both fields are copied out before the close because the update below reuses this query. The
    // comparison ignores case: a stored "Pallet" is left alone when the file says "PALLET".
    const int id = Query().Fields(0).AsInteger();
    const QString stored = Query().Fields(1).AsString();
    Query().Close();
    // An empty description blanks the stored one, as the file asks.
    if (stored.toUpper() != description.toUpper())
        RunSQL(Query(), QStringLiteral("update STORAGETYPES set STORAGETYPEDESC = :DESCR where STORAGETYPEID = :ID"),
               {{QStringLiteral("DESCR"), Kept(description, 30)}, {QStringLiteral("ID"), id}});
    return id;
}

// ConditionSQL looks a column up here after turning it to capitals, so an entry in small letters
// would never match. An accepted name goes into the statement as text, which makes this list the
// limit on what can get there.
const QStringList &TIP_ProductMaster::MatchColumns()
{
    static const QStringList columns{
        QStringLiteral("PRODUCTID"),      QStringLiteral("GROUPNO"),        QStringLiteral("DEPARTMENTNO"),
        QStringLiteral("TYPENO"),         QStringLiteral("STYLENO"),        QStringLiteral("STYLEDESC"),
        QStringLiteral("COLOURCODE"),     QStringLiteral("COLOURDESC"),     QStringLiteral("SIZECODE"),
        QStringLiteral("SIZEDESC"),       QStringLiteral("SIZESORT"),       QStringLiteral("SKUNO"),
        QStringLiteral("PACKQTY"),        QStringLiteral("COSTPRICE"),      QStringLiteral("SELLPRICE"),
        QStringLiteral("PRODUCTWEIGHT"),  QStringLiteral("PRODUCTCUBE"),    QStringLiteral("STORAGETYPEID"),
        QStringLiteral("COUNTRYCODE"),    QStringLiteral("TECHINDEX"),      QStringLiteral("CREATEUID"),
        QStringLiteral("SEASONCODE"),     QStringLiteral("TIMEPERIOD"),     QStringLiteral("CONTROLLERCODE"),
        QStringLiteral("CONTROLLERNAME"), QStringLiteral("GRADE"),          QStringLiteral("SUPPLIERTYPE"),
        QStringLiteral("SUPPLIERNAME"),   QStringLiteral("SUPPLIERCITY"),   QStringLiteral("SERIALCONTROLLED"),
    };
    return columns;
}

void TIP_ProductMaster::WriteProduct(bool update)
{
    WriteProductWhere({{QStringLiteral("SKUNO"), FProduct.SKUNo}}, update);
}

// Takes the matching row with the lowest PRODUCTID. No row inserts the record, a row without
// update only gives its key, and a row with update is compared column by column: if just the price
// differs, 10 stored and 12 in the record, the statement sets SELLPRICE alone.
void TIP_ProductMaster::WriteProductWhere(const TImportConditions &conditions, bool update)
{
    TSqlParams params;
    const QString where = ConditionSQL(conditions, MatchColumns(), params);
    RunSQL(Query(),
           QStringLiteral("select PRODUCTID, DEPARTMENTNO, GROUPNO, TYPENO, STYLENO, STYLEDESC, SIZEDESC, SIZECODE, "
                          "COLOURCODE, COLOURDESC, GRADE, CONTROLLERCODE, CONTROLLERNAME, SUPPLIERTYPE, SUPPLIERNAME, "
                          "SUPPLIERCITY, LOTQTY, LOTDIMENSIONID, SELLPRICE, COSTPRICE, TIMEPERIOD, STORAGETYPEID, "
                          "PACKQTY, SIZESORT from PRODUCTMASTER where ")
               + where + QStringLiteral(" order by PRODUCTID limit 1"),
           params);
    TPgQuery &q = Query();
    // The insert reuses this query, hence the close. It writes the record's values; the conditions
    // play no part in it.
    if (q.Eof()) {
        q.Close();
        InsertProduct();
        return;
    }
    const TCProductMaster &p = FProduct;
    // Set before the update test, so a caller that asked for no update still learns which product
    // exists.
    FProduct.ProductID = q.FieldByName("PRODUCTID").AsInteger();
    if (!update) {
        q.Close();
        return;
    }
    TColumnChanges changes;
    auto set = [&](const char *column, const QVariant &value) { changes.Set(QString::fromLatin1(column), value); };
    auto text = [&](const char *column) { return q.FieldByName(column).AsString(); };
    auto number = [&](const char *column) { return q.FieldByName(column).AsFloat(); };

    // An empty department, style number or style description in the record leaves the stored value
    // in place.
    if (text("DEPARTMENTNO") != p.DepartmentNo && !p.DepartmentNo.isEmpty())
        set("DEPARTMENTNO", Kept(p.DepartmentNo, DepartmentNoWidth));
    // For the optional texts the record wins even when empty: a stored group "A" and an empty
    // GroupNo lead to NULL. A caller that updates must therefore fill these fields, or it clears
    // them.
    if (text("GROUPNO") != p.GroupNo)
        set("GROUPNO", Optional(p.GroupNo, GroupNoWidth));
    if (text("TYPENO") != p.TypeNo)
        set("TYPENO", Optional(p.TypeNo, TypeNoWidth));
    if (text("STYLENO") != p.StyleNo && !p.StyleNo.isEmpty())
        set("STYLENO", Kept(p.StyleNo, 15));
    if (text("STYLEDESC") != p.StyleDesc && !p.StyleDesc.isEmpty())
        set("STYLEDESC", Kept(p.StyleDesc, 50));
    if (text("COLOURCODE") != p.ColourCode)
        set("COLOURCODE", Optional(p.ColourCode, 10));
    if (text("COLOURDESC") != p.ColourDesc)
        set("COLOURDESC", Optional(p.ColourDesc, 30));
    if (text("SIZECODE") != p.SizeCode)
        set("SIZECODE", Optional(p.SizeCode, 10));
    if (text("SIZEDESC") != p.SizeDesc)
        set("SIZEDESC", Optional(p.SizeDesc, 30));
    if (text("SUPPLIERNAME") != p.SupplierName)
        set("SUPPLIERNAME", Optional(p.SupplierName, 60));
    // A price of 0 or below is written as NULL. NumbersDiffer keeps tiny rounding differences from
    // causing an update.
    if (NumbersDiffer(number("COSTPRICE"), p.CostPrice))
        set("COSTPRICE", p.CostPrice > 0 ? QVariant(p.CostPrice) : QVariant());
    // An id of 0, as GetStorageTypeID gives for a blank code, clears the column.
    if (q.FieldByName("STORAGETYPEID").AsInteger() != p.StorageTypeID)
        set("STORAGETYPEID", IntOrNull(p.StorageTypeID));
    if (text("TIMEPERIOD") != p.TimePeriod)
        set("TIMEPERIOD", Optional(p.TimePeriod, 3));
    if (NumbersDiffer(number("PACKQTY"), p.PackQty))
        set("PACKQTY", IntOrNull(p.PackQty));
    if (NumbersDiffer(number("SELLPRICE"), p.SellPrice))
        set("SELLPRICE", p.SellPrice > 0 ? QVariant(p.SellPrice) : QVariant());
    if (q.FieldByName("SIZESORT").AsInteger() != p.SizeSort)
        set("SIZESORT", IntOrNull(p.SizeSort));
    // The comparisons above read from the open row, so it is closed only now, before Apply reuses
    // the query.
    q.Close();
    // Updates by key and not by the conditions, so just the compared row changes even when the
    // conditions fit several.
    changes.Apply(Query(), QStringLiteral("PRODUCTMASTER"), QStringLiteral("PRODUCTID"), FProduct.ProductID);
}

// Writes the whole record, including columns an update does not touch, such as PRODUCTWEIGHT,
// COUNTRYCODE and SERIALCONTROLLED. The key comes from the sequence within the statement.
void TIP_ProductMaster::InsertProduct()
{
    const TCProductMaster &p = FProduct;
    // Texts passed through Kept() are stored as empty text when empty, those through Optional() as
    // NULL. Zero sizes, quantities, prices and measures become NULL too, while CREATEUID and
    // SERIALCONTROLLED are sent as they are, 0 included.
    RunSQL(Query(),
           QStringLiteral(
               "insert into PRODUCTMASTER (PRODUCTID, GROUPNO, DEPARTMENTNO, TYPENO, STYLENO, STYLEDESC, COLOURCODE, "
               "COLOURDESC, SIZECODE, SIZEDESC, SIZESORT, SKUNO, PACKQTY, COSTPRICE, SELLPRICE, PRODUCTWEIGHT, "
               "PRODUCTCUBE, STORAGETYPEID, COUNTRYCODE, TECHINDEX, CREATEUID, SEASONCODE, TIMEPERIOD, CONTROLLERCODE, "
               "CONTROLLERNAME, GRADE, SUPPLIERTYPE, SUPPLIERNAME, SUPPLIERCITY, SERIALCONTROLLED) values "
               "(nextval('gen_productid'), :GROUPNO, :DEPARTMENTNO, :TYPENO, :STYLENO, :STYLEDESC, :COLOURCODE, "
               ":COLOURDESC, :SIZECODE, :SIZEDESC, :SIZESORT, :SKUNO, :PACKQTY, :COSTPRICE, :SELLPRICE, :PRODUCTWEIGHT, "
               ":PRODUCTCUBE, :STORAGETYPEID, :COUNTRYCODE, :TECHINDEX, :CREATEUID, :SEASONCODE, :TIMEPERIOD, "
               ":CONTROLLERCODE, :CONTROLLERNAME, :GRADE, :SUPPLIERTYPE, :SUPPLIERNAME, :SUPPLIERCITY, "
               ":SERIALCONTROLLED)"),
           {{QStringLiteral("GROUPNO"), Optional(p.GroupNo, GroupNoWidth)},
            {QStringLiteral("DEPARTMENTNO"), Kept(p.DepartmentNo, DepartmentNoWidth)},
            {QStringLiteral("TYPENO"), Optional(p.TypeNo, TypeNoWidth)},
            {QStringLiteral("STYLENO"), Kept(p.StyleNo, 15)},
            {QStringLiteral("STYLEDESC"), Kept(p.StyleDesc, 50)},
            {QStringLiteral("COLOURCODE"), Optional(p.ColourCode, 10)},
            {QStringLiteral("COLOURDESC"), Optional(p.ColourDesc, 30)},
            {QStringLiteral("SIZECODE"), Optional(p.SizeCode, 10)},
            {QStringLiteral("SIZEDESC"), Optional(p.SizeDesc, 30)},
            {QStringLiteral("SIZESORT"), IntOrNull(p.SizeSort)},
            {QStringLiteral("SKUNO"), Kept(p.SKUNo, 30)},
            {QStringLiteral("PACKQTY"), IntOrNull(p.PackQty)},
            {QStringLiteral("COSTPRICE"), FloatOrNull(p.CostPrice)},
            {QStringLiteral("SELLPRICE"), FloatOrNull(p.SellPrice)},
            {QStringLiteral("PRODUCTWEIGHT"), FloatOrNull(p.ProductWeight)},
            {QStringLiteral("PRODUCTCUBE"), FloatOrNull(p.ProductCube)},
            {QStringLiteral("STORAGETYPEID"), IntOrNull(p.StorageTypeID)},
            {QStringLiteral("COUNTRYCODE"), Optional(p.CountryCode, 10)},
            {QStringLiteral("TECHINDEX"), Optional(p.TechIndex, 3)},
            {QStringLiteral("CREATEUID"), p.CreateUID},
            {QStringLiteral("SEASONCODE"), Optional(p.SeasonCode, 10)},
            {QStringLiteral("TIMEPERIOD"), Optional(p.TimePeriod, 3)},
            {QStringLiteral("CONTROLLERCODE"), Optional(p.ControllerCode, 10)},
            {QStringLiteral("CONTROLLERNAME"), Optional(p.ControllerName, 30)},
            {QStringLiteral("GRADE"), Optional(p.Grade, 10)},
            {QStringLiteral("SUPPLIERTYPE"), Optional(p.SupplierType, 10)},
            {QStringLiteral("SUPPLIERNAME"), Optional(p.SupplierName, 60)},
            {QStringLiteral("SUPPLIERCITY"), Optional(p.SupplierCity, 10)},
            {QStringLiteral("SERIALCONTROLLED"), p.SerialControlled}});
}
