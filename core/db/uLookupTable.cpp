/*
 * Keeps one constant definition for each kind of look-up list and turns it into SQL, item texts,
 * keys and filled lists. LookupDef finds the definition through an index built on first use,
 * LookupStatement puts conditions and a tail around its select and order, and LookupText and
 * LookupKey read the current row of an open query. FillLookupStrings joins these steps for a plain
 * list: it runs a finished statement and adds one entry per row. The column names in a definition
 * must therefore match what its select returns. The only shared state is the constant table and
 * its index, so a new look-up needs an enum value and a row here, and a new text form needs a case
 * in LookupText.
 */
#include "core/db/uLookupTable.h"

#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <array>

namespace {

using F = TTextForm;
using R = TSelectRule;
// Names for the bare bools in the rows below, where true and false could not be told apart: Trim
// and Raw fill trimKey, Clear and Keep fill clearFirst. The compiler accepts either pair in either
// place, so the position in the row decides.
constexpr bool Trim = true;
constexpr bool Raw = false;
constexpr bool Clear = true;
constexpr bool Keep = false;
// A null pointer, not an empty text. FillLookupStrings tests keyField against it to decide whether
// entries get an object, so a missing key column has to be written as No and not as "".
constexpr const char *No = nullptr;

// Ties a definition to its enum value. DefIndex places each row by this value, so the rows may
// stand in another order than the enum without harm.
struct Row
{
    TLookup lookup;
    // Holds only pointers to string literals, which live as long as the program, so nothing here
    // is owned or freed.
    TLookupDef def;
};

// The selects named here serve several look-ups that differ in key, special entries or rule. This
// one names its table a, and its order does the same, so conditions for Areas and AreaChecks can
// use that alias too.
const char *const AreasSelect = "Select a.AreaID, a.AreaNo, a.AreaDesc From Areas a";
// Read by three look-ups with different keys: Locations takes LOCATIONID, LocationsByNo takes
// LOCATIONNO and LocationChecks has none. Dropping a column here breaks whichever of them reads
// it.
const char *const LocationsSelect = "Select LocationID, LocationNo, LocationName1 From Locations";
// The code and the three measures are read under fixed names by the Dimension form in LookupText,
// not through field1 and field2, so they have to stay in this select.
const char *const DimensionsSelect = "Select DimensionID, DimensionCode, DimLength, DimWidth, DimHeight From Dimensions";
const char *const CouriersSelect = "Select CourierID, CourierName From Couriers";
const char *const CheckMethodsSelect = "Select CheckMethodID, CheckMethodDesc From CheckingMethods";
// Already has its own Where, so it is used without conditions: LookupStatement would add a second
// Where and the server would reject the statement. The same holds for the StatusSubGroups select,
// which ends in a Group by.
const char *const OrderModeSelect = "Select StatusID, StatusDesc From Status Where StatusID in (1480, 1490)";
const char *const TemplatesSelect = "Select TemplateID, TemplateDesc From LabelTemplates";
const char *const CategoriesSelect = "Select CategoryID, CategoryDesc From ReasonCategories";

// Statement, order, text form and fields, key and whether it is trimmed, keys of
// "[all]" and "[none]", drop-down rows (0 = left as it is), selection rule, emptied first.
// The allocation-type target areas take the allocation type as %1.
const Row Rows[] = {
    {TLookup::UserClients, {nullptr, "", F::Field, No, No, No, Raw, "0", No, 20, R::AllOrSingle, Clear}},
    {TLookup::Customers,
     {"Select a.CustomerID, a.CustomerNo, a.CustomerDesc From Customers a join Clients b on a.ClientID = b.ClientID",
      "Order by a.CustomerNo", F::Field, "CUSTOMERDESC", No, "CUSTOMERID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::AllCustomers,
     {"Select CustomerID, CustomerNo, CustomerDesc From Customers", "Order by CustomerNo", F::Field, "CUSTOMERDESC",
      No, "CUSTOMERID", Raw, "", No, 0, R::SingleOnly, Clear}},
    {TLookup::Buildings,
     {"Select BuildingID, BuildingNo, BuildingDesc From Buildings", "Order by BuildingNo", F::NoDescTrimmed,
      "BUILDINGNO", "BUILDINGDESC", "BUILDINGID", Raw, "0", No, 20, R::AllOrSingle, Clear}},
    {TLookup::Areas,
     {AreasSelect, "Order by a.AreaNo", F::NoDescTrimmed, "AREANO", "AREADESC", "AREAID", Raw, "0", "0", 20,
      R::AllOrSingle, Clear}},
    {TLookup::Departments,
     {"Select DepartmentNo, DepartmentDesc From Departments", "Order by DepartmentNo", F::NoDesc, "DEPARTMENTNO",
      "DEPARTMENTDESC", "DEPARTMENTNO", Raw, "0", "0", 20, R::AllOrSingle, Clear}},
    {TLookup::AccountTypes,
     {"Select AccountTypeID, AccountTypeNo, AccountTypeDesc From AccountTypes", "Order by AccountTypeNo", F::NoDesc,
      "ACCOUNTTYPENO", "ACCOUNTTYPEDESC", "ACCOUNTTYPEID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::StatusSubGroups,
     {"Select StatusSubGroup From Status Where StatusSubGroup is not null Group by StatusSubGroup",
      "Order by min(StatusID)", F::Field, "STATUSSUBGROUP", No, No, Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::Statuses,
     {"Select StatusID, StatusDesc From Status", "Order by SortIndex", F::Field, "STATUSDESC", No, "STATUSID", Raw,
      "0", No, 20, R::AllOnly, Clear}},
    {TLookup::Locations,
     {LocationsSelect, "Order by LocationNo", F::NoDesc, "LOCATIONNO", "LOCATIONNAME1", "LOCATIONID", Raw, "0", No,
      20, R::AllOnly, Clear}},
    {TLookup::LocationsByNo,
     {LocationsSelect, "Order by LocationNo", F::NoDesc, "LOCATIONNO", "LOCATIONNAME1", "LOCATIONNO", Raw, "0", "0",
      10, R::AllOrSingle, Clear}},
    {TLookup::LocationTypes,
     {"Select LocationTypeID, LocationTypeDesc From LocationTypes", "Order by LocationTypeDesc", F::Field,
      "LOCATIONTYPEDESC", No, "LOCATIONTYPEID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::ClientsByNo,
     {"Select ClientNo, ClientName From Clients", "Order by ClientNo", F::NoDesc, "CLIENTNO", "CLIENTNAME",
      "CLIENTNO", Raw, "0", "0", 10, R::AllOrSingle, Clear}},
    {TLookup::Dimensions,
     {DimensionsSelect, "Order by DimensionCode", F::Dimension, No, No, "DIMENSIONID", Raw, "0", "0", 20,
      R::AllOnly, Clear}},
    {TLookup::DimensionByID,
     {DimensionsSelect, "", F::Dimension, No, No, "DIMENSIONID", Raw, No, No, 20, R::Always, Clear}},
    {TLookup::OrderTypes,
     {"Select OrderTypeID, OrderTypeDesc From OrderTypes", "Order by OrderTypeDesc", F::Field, "ORDERTYPEDESC", No,
      "ORDERTYPEID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::TransferTypes,
     {"Select distinct TransferType From TransferHeader", "Order by TransferType", F::Field, "TRANSFERTYPE", No,
      "TRANSFERTYPE", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::Bins,
     {"Select BinID, BinNo, BinDesc From Bins", "Order by BinNo", F::Bin, "BINNO", "BINDESC", "BINID", Raw, "0",
      "0", 20, R::AllOrSingle, Clear}},
    {TLookup::BinsOfAreaType,
     {"Select c.BinID, c.BinNo, c.BinDesc From AreaTypes a left join Areas b on a.AreaTypeID = b.AreaTypeID "
      "left join Bins c on b.AreaID = c.AreaID",
      "Order by c.BinNo", F::Bin, "BINNO", "BINDESC", "BINID", Raw, "0", "0", 20, R::AllOrSingle, Clear}},
    {TLookup::AutoRoutes,
     {"Select AutoRouteID, AutoRouteNo From AutoRoute", "Order by AutoRouteID", F::Trimmed, "AUTOROUTENO", No,
      "AUTOROUTEID", Raw, "0", "0", 20, R::AllOrSingle, Clear}},
    {TLookup::AreaTypes,
     {"Select AreaTypeID, AreaTypeDesc From AreaTypes", "Order by AreaTypeID", F::Trimmed, "AREATYPEDESC", No,
      "AREATYPEID", Raw, "0", "0", 20, R::AllOrSingle, Clear}},
    {TLookup::TransactionTypes,
     {"Select TransactionTypeID, TransactionTypeDesc From TransactionTypes", "Order by TransactionTypeDesc",
      F::Trimmed, "TRANSACTIONTYPEDESC", No, "TRANSACTIONTYPEID", Raw, "0", "0", 20, R::AllOrSingle, Clear}},
    {TLookup::Reasons,
     {"Select ReasonID, ReasonDesc From Reasons", "Order by Visible, ReasonID", F::Field, "REASONDESC", No,
      "REASONID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::RouteTypes,
     {"Select RouteTypeID, RouteTypeDesc From RouteTypes", "Order by RouteTypeID", F::Field, "ROUTETYPEDESC", No,
      "ROUTETYPEID", Raw, "0", No, 20, R::AllOnly, Clear}},
    {TLookup::Users,
     {"Select UID, UserNo, UserName, UserSurname From SysUsers", "Order by UserName", F::User, No, No, "UID", Raw,
      "0", No, 20, R::AllOrSingle, Clear}},
    {TLookup::OrderPriorities,
     {"Select distinct Priority From OrderHeader", "", F::Trimmed, "PRIORITY", No, No, Raw, "0", No, 20,
      R::AllOrSingle, Clear}},
    {TLookup::OpenOrderPriorities,
     {"Select distinct Priority From OrderHeader", "Order by Priority", F::Field, "PRIORITY", No, "PRIORITY", Raw,
      "0", No, 20, R::AllOrSingle, Clear}},
    {TLookup::AccessLevels,
     {"Select AccessLevelID, AccessLevelName, AccessLevelRank From AccessLevels", "Order by AccessLevelRank",
      F::Field, "ACCESSLEVELNAME", No, "ACCESSLEVELID", Raw, "0", No, 20, R::AllOrSingle, Clear}},
    {TLookup::Couriers,
     {CouriersSelect, "Order by CourierName", F::Trimmed, "COURIERNAME", No, "COURIERID", Trim, No, "", 0,
      R::SingleOnly, Clear}},
    {TLookup::CouriersWithAll,
     {CouriersSelect, "Order by CourierName", F::Trimmed, "COURIERNAME", No, "COURIERID", Trim, "", No, 0,
      R::SingleOnly, Clear}},
    {TLookup::RegionNames,
     {"Select distinct RegionName, RegionDesc From CourierRegions", "Order by RegionName", F::NoDesc, "REGIONNAME",
      "REGIONDESC", "REGIONNAME", Raw, No, "0", 20, R::NoneOrSingle, Clear}},
    {TLookup::AllocTypeTargetAreas,
     {"Select a.AreaID, a.AreaNo, a.AreaDesc, b.AllocateTypeID From Areas a left join AllocateTypes_TargetAreas b "
      "on b.AreaID = a.AreaID and b.AllocateTypeID = %1",
      "Order by a.AreaNo", F::NoDescTrimmed, "AREANO", "AREADESC", "AREAID", Trim, No, No, 0, R::FirstIntoEmpty,
      Keep}},
    {TLookup::StockTakeMethods,
     {"Select StkMethodID, StkMethodDesc From StockTakeMethod", "", F::Trimmed, "STKMETHODDESC", No, "STKMETHODID",
      Trim, "0", No, 0, R::SingleOnly, Clear}},
    {TLookup::CheckingMethods,
     {CheckMethodsSelect, "", F::Trimmed, "CHECKMETHODDESC", No, "CHECKMETHODID", Trim, "-1", No, 0, R::SingleOnly,
      Clear}},
    {TLookup::OrderModeStatuses,
     {OrderModeSelect, "Order by StatusID", F::Trimmed, "STATUSDESC", No, "STATUSID", Trim, No, "-1", 0,
      R::SingleOnly, Clear}},
    {TLookup::ServiceLevels,
     {"Select ServiceLevelID, ServiceLevelCode, ServiceLevelDesc From ServiceLevels", "", F::NoDescTrimmed,
      "SERVICELEVELCODE", "SERVICELEVELDESC", "SERVICELEVELID", Trim, "", No, 0, R::SingleOnly, Clear}},
    {TLookup::StorageTypes,
     {"Select StorageTypeID, StorageTypeCode, StorageTypeDesc From StorageTypes", "Order by StorageTypeCode",
      F::CodeDescTight, "STORAGETYPECODE", "STORAGETYPEDESC", "STORAGETYPEID", Trim, No, "", 0, R::SingleOnly,
      Clear}},
    {TLookup::LabelPrinters,
     {"Select PrinterCode, PrinterName From LabelPrinters", "Order by PrinterCode", F::NoDesc, "PRINTERCODE",
      "PRINTERNAME", "PRINTERCODE", Raw, No, No, 0, R::Never, Clear}},
    {TLookup::ReportPrinters,
     {"Select PrinterCode, PrinterDesc From ReportPrinters", "Order by PrinterCode", F::NoDesc, "PRINTERCODE",
      "PRINTERDESC", "PRINTERCODE", Raw, No, No, 0, R::Never, Clear}},
    {TLookup::LabelTemplates,
     {TemplatesSelect, "Order by TemplateDesc", F::Field, "TEMPLATEDESC", No, "TEMPLATEID", Raw, No, "-1", 0,
      R::Never, Clear}},
    {TLookup::POReceiveModes, {nullptr, "", F::Field, No, No, No, Raw, No, No, 0, R::Never, Clear}},

    {TLookup::AreaChecks,
     {AreasSelect, "Order by a.AreaNo", F::NoDescTrimmed, "AREANO", "AREADESC", "AREAID", Raw, No, No, 0, R::Never,
      Clear}},
    {TLookup::LocationChecks,
     {LocationsSelect, "Order by LocationNo", F::NoDesc, "LOCATIONNO", "LOCATIONNAME1", No, Raw, No, No, 0,
      R::Never, Clear}},
    {TLookup::ProductTypeChecks,
     {"Select * From ProductTypes", "Order by TypeNo", F::NoDesc, "TYPENO", "TYPEDESC", No, Raw, No, No, 0, R::Never,
      Keep}},
    {TLookup::LabelTemplateChecks,
     {TemplatesSelect, "Order by TemplateDesc", F::Field, "TEMPLATEDESC", No, "TEMPLATEID", Raw, No, No, 0, R::Never,
      Keep}},
    {TLookup::ReasonCategoryChecks,
     {CategoriesSelect, "Order by CategoryDesc", F::Field, "CATEGORYDESC", No, "CATEGORYID", Raw, No, No, 0,
      R::Never, Keep}},

    {TLookup::CourierNameList,
     {CouriersSelect, "Order by CourierName", F::Trimmed, "COURIERNAME", No, No, Raw, No, No, 0, R::Never, Clear}},
    {TLookup::CourierRegionList,
     {"Select CourierRegionID, RegionName, RegionDesc From CourierRegions", "Order by RegionName", F::NoDescTrimmed,
      "REGIONNAME", "REGIONDESC", "COURIERREGIONID", Raw, No, No, 0, R::Never, Clear}},
    {TLookup::CourierRegionServiceLevelList,
     {"Select a.CourierRegionSLID, b.RegionName, b.RegionDesc From Courier_Region_ServiceLevels a "
      "left join CourierRegions b on a.ToRegionID = b.CourierRegionID",
      "Order by b.RegionName", F::NoDescTrimmed, "REGIONNAME", "REGIONDESC", "COURIERREGIONSLID", Raw, No, No, 0,
      R::Never, Clear}},
    {TLookup::CheckingMethodList,
     {CheckMethodsSelect, "", F::Trimmed, "CHECKMETHODDESC", No, No, Raw, No, No, 0, R::Never, Clear}},
    {TLookup::OrderModeStatusList,
     {OrderModeSelect, "Order by StatusID", F::Trimmed, "STATUSDESC", No, No, Raw, No, No, 0, R::Never, Clear}},
    {TLookup::LocationTemplateList,
     {"Select TemplateID From LocationTemplates", "", F::Field, "TEMPLATEID", No, No, Raw, No, No, 0, R::Never,
      Clear}},
    {TLookup::CourierTemplateList,
     {"Select TemplateID From CourierTemplates", "", F::Field, "TEMPLATEID", No, No, Raw, No, No, 0, R::Never,
      Clear}},
    {TLookup::ReasonCategoryList,
     {CategoriesSelect, "Order by CategoryDesc", F::Field, "CATEGORYDESC", No, "CATEGORYID", Raw, No, No, 0,
      R::Never, Keep}},
};

// Count_ stands last in the enum, so its number equals the number of look-ups before it. A new
// look-up has to go in front of it.
constexpr int LookupCount = int(TLookup::Count_);
// Compares numbers only. With one look-up entered twice and another left out the count still fits,
// and the gap shows up as a null entry that LookupDef reports when it is asked for.
static_assert(std::size(Rows) == LookupCount, "every look-up has one row");

// Gives the definitions by enum value, so that finding one needs no search through the rows.
const std::array<const TLookupDef *, LookupCount> &DefIndex()
{
    // A local static is filled once, on the first call, and C++ makes other threads wait until
    // that is done. The pointers lead into Rows, which is never changed or moved, so they stay
    // valid.
    static const auto index = [] {
        // The braces set every pointer to null first. A look-up without a row keeps that null,
        // which is what LookupDef tests.
        std::array<const TLookupDef *, LookupCount> a{};
        for (const Row &row : Rows)
            a[int(row.lookup)] = &row.def;
        return a;
    }();
    return index;
}

// Reads a column of the current row as text, so the query has to be open and standing on a row.
QString FieldText(TPgQuery &query, const char *field)
{
    return query.FieldByName(QLatin1String(field)).AsString();
}

} // namespace

void TStringList::Add(const QString &text, const QVariant &object)
{
    // Text and object go into two lists that share one index, so each text needs its object even
    // when that is an invalid QVariant. Without it Objects(i) would answer for another entry.
    FStrings.append(text);
    FObjects.append(object);
}

void TStringList::Clear()
{
    // Both lists are emptied together for the same reason: an object left behind would shift the
    // keys of every entry added later.
    FStrings.clear();
    FObjects.clear();
}

// The reference points into the constant table, so a caller may keep it for as long as the program
// runs.
const TLookupDef &LookupDef(TLookup lookup)
{
    // at() checks the range, so a number outside the enum, Count_ included, throws
    // std::out_of_range instead of reading past the array.
    const TLookupDef *def = DefIndex().at(int(lookup));
    if (!def)
        throw Exception(QStringLiteral("Look-up %1 has no definition").arg(int(lookup)));
    return *def;
}

// For Areas with the conditions "a.AreaID > 5" and "a.AreaNo < 'M'" and the tail "LIMIT 11" the
// result is "Select a.AreaID, a.AreaNo, a.AreaDesc From Areas a Where a.AreaID > 5 and a.AreaNo <
// 'M' Order by a.AreaNo LIMIT 11". Conditions go in as they are: values must already be quoted,
// and a condition with "or" needs its own brackets, since "and" binds tighter. The %1 of
// AllocTypeTargetAreas is left for the caller to fill.
QString LookupStatement(const TLookupDef &def, const QStringList &conditions, const QString &tail)
{
    // QLatin1String takes a null pointer as empty text, so a definition without a select adds
    // nothing but the space here.
    QString sql = QLatin1String(def.select) + u' ';
    if (!conditions.isEmpty())
        sql += QStringLiteral("Where ") + conditions.join(QStringLiteral(" and ")) + u' ';
    sql += QLatin1String(def.order);
    if (!tail.isEmpty())
        sql += u' ' + tail;
    // Each part brings its own space, so one is left over at the end when order and tail are
    // empty.
    return sql.trimmed();
}

// Builds the text from the query's current row and does not move it, so LookupKey can read the
// same row before or after.
QString LookupText(const TLookupDef &def, TPgQuery &query)
{
    switch (def.form) {
    case TTextForm::Field: return FieldText(query, def.field1);
    case TTextForm::Trimmed: return FieldText(query, def.field1).trimmed();
    // Nothing is trimmed and the separator is added even when the description is empty, so "A1"
    // without one shows as "A1 - ". Only the Bin form leaves the separator out.
    case TTextForm::NoDesc: return FieldText(query, def.field1) + QStringLiteral(" - ") + FieldText(query, def.field2);
    case TTextForm::NoDescTrimmed:
        return FieldText(query, def.field1).trimmed() + QStringLiteral(" - ") + FieldText(query, def.field2).trimmed();
    case TTextForm::CodeDescTight:
        return FieldText(query, def.field1).trimmed() + u'-' + FieldText(query, def.field2).trimmed();
    // Trimmed before the test, so a description of blanks counts as none: "A1" with "  " gives
    // "A1", with "Rack" it gives "A1 - Rack".
    case TTextForm::Bin: {
        const QString no = FieldText(query, def.field1).trimmed();
        const QString desc = FieldText(query, def.field2).trimmed();
        return desc.isEmpty() ? no : no + QStringLiteral(" - ") + desc;
    }
    // Reads fixed columns, which is why its definitions leave both fields null. Code BOX with 40,
    // 30 and 20 becomes "BOX - 40x30x20".
    case TTextForm::Dimension:
        return FieldText(query, "DIMENSIONCODE") + QStringLiteral(" - ") + FieldText(query, "DIMLENGTH") + u'x'
               + FieldText(query, "DIMWIDTH") + u'x' + FieldText(query, "DIMHEIGHT");
    // Also reads fixed columns. The parts are trimmed one by one and not the whole, so an empty
    // USERNAME leaves the space in front of the surname.
    case TTextForm::User:
        return FieldText(query, "USERNAME").trimmed() + u' ' + FieldText(query, "USERSURNAME").trimmed()
               + QStringLiteral(" [") + FieldText(query, "USERNO").trimmed() + u']';
    }
    // Reached only by a value outside the enum. The switch has no default, so that compilers can
    // warn when a new form is not handled.
    return QString();
}

// Gives the key as text, so it also serves keys that are not numbers. It needs a definition with a
// keyField.
QString LookupKey(const TLookupDef &def, TPgQuery &query)
{
    const QString key = FieldText(query, def.keyField);
    return def.trimKey ? key.trimmed() : key;
}

// Takes the finished statement instead of building it, so the caller can add conditions or fill a
// placeholder first. The statement must still return the columns the definition names.
void FillLookupStrings(TStringList &list, const TLookupDef &def, TPgQuery &query, const QString &sql,
                       const QString &firstEntry)
{
    // A definition marked Keep adds behind what the list already holds, so filling such a list
    // twice doubles its rows unless the caller clears it.
    if (def.clearFirst)
        list.Clear();
    // Added after the clearing, or it would be lost, and before the rows, so it leads them. It
    // gets no object, and Objects() returns an invalid QVariant for it.
    if (!firstEntry.isEmpty())
        list.Add(firstEntry);
    RunSQL(query, sql);
    while (!query.Eof()) {
        // The object is the key as an integer, read without regard to trimKey. A look-up whose key
        // column holds other text needs LookupKey instead.
        list.Add(LookupText(def, query),
                 def.keyField ? QVariant(query.FieldByName(QLatin1String(def.keyField)).AsInteger()) : QVariant());
        // Without this step the loop would add the first row forever.
        query.Next();
    }
    // The rows are gone for the caller afterwards. The query can be used for its next statement,
    // but no field can be read from this one.
    query.Close();
}
