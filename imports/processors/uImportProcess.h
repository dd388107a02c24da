#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

class TCore;
class TPgQuery;

// One match condition of a processor's WriteXxxWhere: a column of the table and the value
// it must equal (a null value tests "is null"). The column must be one of the table's
// known columns; the value is always bound.
struct TImportCondition
{
    QString Column;
    QVariant Value;
};
using TImportConditions = QList<TImportCondition>;

// The base of the import processors: validated creation and update of master data and
// orders on the caller's query, inside the caller's transaction. A processor never
// commits or rolls back; a refusal is raised as "message|KEY=value".
class TIP_Base
{
public:
    TIP_Base(TCore &core, TPgQuery &query);
    virtual ~TIP_Base();
    TIP_Base(const TIP_Base &) = delete;
    TIP_Base &operator=(const TIP_Base &) = delete;

    virtual void SetDefaults() = 0;

    // Case-insensitive; the message shows the number as given.
    int GetOrderTypeID(const QString &orderTypeNo);
    int GetDefaultCheckMethodID();
    int GetDefaultServiceLevelID();
    int GetDefaultLocationTypeID();
    int GetAllowAdditionalItems();
    int GetClientID(const QString &clientNo);
    // The lowest key, so every run and every site picks the same one.
    int GetDefaultClientID();
    // An empty number gives the default customer.
    int GetCustomerID(const QString &customerNo);
    // No default for an empty number.
    int GetCustomerClientID(const QString &customerNo, int &clientID);
    int GetDefaultCustomerID();
    // False with -1 when no product has the SKU.
    bool FindProductBySKU(const QString &skuNo, int &productID);
    bool DepartmentExists(const QString &departmentNo);
    // Empty: the default of the setting CHECKMETHODID.
    int GetCheckMethodID(const QString &checkMethodDesc);
    // Empty: the default of the setting DEFAULT_SERVICELEVEL.
    int GetServiceLevelID(const QString &serviceLevelCode);

protected:
    TCore &Core() const { return FCore; }
    TPgQuery &Query() const { return FQuery; }
    TPgQuery &Query2() const { return *FQuery2; }

    // A setting that must hold an integer; the messages name the key and what it should be.
    int IntegerSetting(const QString &keyName, const QString &what);
    // "where" text of the conditions, refusing a column outside allowed before anything runs.
    static QString ConditionSQL(const TImportConditions &conditions, const QStringList &allowed, TSqlParams &params);

private:
    TCore &FCore;
    TPgQuery &FQuery;
    std::unique_ptr<TPgQuery> FQuery2;
};
