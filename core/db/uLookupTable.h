#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TPgQuery;

// A plain list of texts, each with an optional object (an integer key where the list
// has one).
class TStringList
{
public:
    int Count() const { return int(FStrings.size()); }
    const QStringList &Strings() const { return FStrings; }
    const QString &Strings(int index) const { return FStrings[index]; }
    // Invalid when the entry has no object.
    QVariant Objects(int index) const { return FObjects[index]; }
    void Add(const QString &text, const QVariant &object = {});
    void Clear();

private:
    QStringList FStrings;
    QList<QVariant> FObjects;
};

// When a filler selects the first item and runs the box's change handler.
enum class TSelectRule {
    AllOrSingle,   // "[all]" added, or exactly one item in the end
    AllOnly,       // "[all]" added
    SingleOnly,    // exactly one item in the end
    Always,
    Never,
    NoneOrSingle,  // "[none]" added, or exactly one item in the end
    FirstIntoEmpty // the box was empty before and rows were added; the box is not emptied
};

// How a row becomes an item's text.
enum class TTextForm {
    Field,          // field1
    Trimmed,        // trimmed field1
    NoDesc,         // field1 " - " field2
    NoDescTrimmed,  // both trimmed, then field1 " - " field2
    CodeDescTight,  // both trimmed, then field1 "-" field2
    Bin,            // as NoDescTrimmed, or the number alone when there is no description
    Dimension,      // code " - " length "x" width "x" height
    User,           // name " " surname " [" number "]", each trimmed
};

// One kind of look-up list: its statement, how rows become items and keys, the
// special entries and the selection rule.
struct TLookupDef
{
    const char *select;       // up to where a condition goes
    const char *order;        // "Order by ..." or empty
    TTextForm form;
    const char *field1;
    const char *field2;
    const char *keyField;     // nullptr: rows carry no key
    bool trimKey;
    const char *allKey;       // key of "[all]"
    const char *noneKey;      // key of "[none]"
    int dropDownRows;         // 0 leaves the box's own setting
    TSelectRule rule;
    bool clearFirst;
};

enum class TLookup {
    // combo boxes
    UserClients, Customers, AllCustomers, Buildings, Areas, Departments, AccountTypes,
    StatusSubGroups, Statuses, Locations, LocationsByNo, LocationTypes, ClientsByNo, Dimensions,
    DimensionByID, OrderTypes, TransferTypes, Bins, BinsOfAreaType, AutoRoutes, AreaTypes,
    TransactionTypes, Reasons, RouteTypes, Users, OrderPriorities, OpenOrderPriorities,
    AccessLevels, Couriers, CouriersWithAll, RegionNames, AllocTypeTargetAreas,
    StockTakeMethods, CheckingMethods, OrderModeStatuses, ServiceLevels, StorageTypes,
    LabelPrinters, ReportPrinters, LabelTemplates, POReceiveModes,
    // check lists
    AreaChecks, LocationChecks, ProductTypeChecks, LabelTemplateChecks, ReasonCategoryChecks,
    // plain lists
    CourierNameList, CourierRegionList, CourierRegionServiceLevelList, CheckingMethodList,
    OrderModeStatusList, LocationTemplateList, CourierTemplateList, ReasonCategoryList,
    Count_
};

const TLookupDef &LookupDef(TLookup lookup);

// The statement with its conditions joined by "and" in a Where in front of the order,
// and a tail such as "LIMIT 11" after it.
QString LookupStatement(const TLookupDef &def, const QStringList &conditions = {},
                        const QString &tail = {});
QString LookupText(const TLookupDef &def, TPgQuery &query);
QString LookupKey(const TLookupDef &def, TPgQuery &query);

// A plain list: emptied first by its definition's rule, the first entry when given, then the
// rows, each with its integer key as object when the list has a key.
void FillLookupStrings(TStringList &list, const TLookupDef &def, TPgQuery &query,
                       const QString &sql, const QString &firstEntry = {});
