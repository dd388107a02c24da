/*
 * Gives the import processors their shared lookups, which turn the numbers and codes of an import
 * into database keys, and the builder for their match conditions. A lookup runs on the caller's
 * query and throws when it finds nothing, so a returned key belongs to a stored row;
 * FindProductBySKU and DepartmentExists answer with a bool instead. Defaults come from system keys
 * or from the lowest key of a table.
 */
#include "imports/processors/uImportProcess.h"

#include "core/business/uCore.h"
#include "imports/engine/uImportError.h"
#include "platform/db/pgquery.h"

// Core and query are held by reference and must outlive the processor. The clone gives derived
// classes a second statement beside the caller's.
TIP_Base::TIP_Base(TCore &core, TPgQuery &query) : FCore(core), FQuery(query), FQuery2(CloneQuery(query))
{
    // The clone is ours alone; its owner must not free it a second time.
    FQuery2->setParent(nullptr);
}

// Defined here because deleting FQuery2 needs the complete TPgQuery, which the header itself only
// declares forward.
TIP_Base::~TIP_Base() = default;

namespace {

// The key of the first row, -1 when there is none.
int FirstKey(TPgQuery &query, const QString &sql, const QString &value)
{
    // The statement must name its one parameter :V. Callers read -1 as "not found", so it cannot
    // serve as a real key.
    return SelectInt(query, sql, {{QStringLiteral("V"), value}}, -1);
}

} // namespace

int TIP_Base::GetOrderTypeID(const QString &orderTypeNo)
{
    const int id = FirstKey(FQuery,
                            QStringLiteral("select ORDERTYPEID from ORDERTYPES where upper(ORDERTYPENO) = upper(:V) "
                                           "order by ORDERTYPEID limit 1"),
                            orderTypeNo);
    if (id == -1)
        throw EImportError(QStringLiteral("Order type does not exist|TYPE=") + orderTypeNo);
    return id;
}

// A blank or non-numeric setting raises EConvertError here, not the EImportError of
// IntegerSetting. Blanks around the number are accepted.
int TIP_Base::GetDefaultCheckMethodID()
{
    const QString value = FCore.GetSystemKey(FQuery, QStringLiteral("CHECKMETHODID"));
    bool ok = false;
    const int id = value.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return id;
}

// An empty setting and a wrong one get different messages: " 5 " gives 5, while "5.5" is refused.
// The number is not looked up in any table.
int TIP_Base::IntegerSetting(const QString &keyName, const QString &what)
{
    const QString value = FCore.GetSystemKey(FQuery, keyName).trimmed();
    if (value.isEmpty())
        throw EImportError(QStringLiteral("System Key '%1' is empty.").arg(keyName));
    bool ok = false;
    const int id = value.toInt(&ok);
    if (!ok)
        throw EImportError(QStringLiteral("System Key '%1' is not a valid %2.").arg(keyName, what));
    return id;
}

int TIP_Base::GetDefaultServiceLevelID()
{
    return IntegerSetting(QStringLiteral("DEFAULT_SERVICELEVEL"), QStringLiteral("Service Level ID"));
}

int TIP_Base::GetDefaultLocationTypeID()
{
    return IntegerSetting(QStringLiteral("DEFAULT_LOCATIONTYPEID"), QStringLiteral("Location Type ID"));
}

// The second text only completes the message, as in "System Key 'ALLOW_ADDITIONAL_ITEMS' is not a
// valid Blanket PO type."
int TIP_Base::GetAllowAdditionalItems()
{
    return IntegerSetting(QStringLiteral("ALLOW_ADDITIONAL_ITEMS"), QStringLiteral("Blanket PO type"));
}

// Compares the number as it is, without the upper() used for order types.
int TIP_Base::GetClientID(const QString &clientNo)
{
    const int id = FirstKey(
        FQuery, QStringLiteral("select CLIENTID from CLIENTS where CLIENTNO = :V order by CLIENTID limit 1"), clientNo);
    if (id == -1)
        throw EImportError(QStringLiteral("Invalid client number|CLIENTNO=") + clientNo);
    return id;
}

// min() yields a row even for an empty table, holding NULL, so the test for -1 counts on SelectInt
// giving its fallback for NULL too.
int TIP_Base::GetDefaultClientID()
{
    const int id = SelectInt(FQuery, QStringLiteral("select min(CLIENTID) from CLIENTS"), {}, -1);
    if (id == -1)
        throw EImportError(QStringLiteral("No default client found."));
    return id;
}

int TIP_Base::GetCustomerID(const QString &customerNo)
{
    if (customerNo.isEmpty())
        return GetDefaultCustomerID();
    int clientID = 0;
    return GetCustomerClientID(customerNo, clientID);
}

// clientID is written only on success; after a throw the caller's variable is unchanged. The query
// is closed on both ways out, ready for the caller's next statement.
int TIP_Base::GetCustomerClientID(const QString &customerNo, int &clientID)
{
    RunSQL(FQuery,
           QStringLiteral("select CUSTOMERID, CLIENTID from CUSTOMERS where CUSTOMERNO = :V order by CUSTOMERID limit 1"),
           {{QStringLiteral("V"), customerNo}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
    }
    const int id = FQuery.Fields(0).AsInteger();
    clientID = FQuery.Fields(1).AsInteger();
    FQuery.Close();
    return id;
}

int TIP_Base::GetDefaultCustomerID()
{
    const int id = SelectInt(FQuery, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS"), {}, -1);
    if (id == -1)
        throw EImportError(QStringLiteral("No default customer found."));
    return id;
}

// Picks the lowest PRODUCTID, the same row WriteProduct of the product processor would take for
// this SKU.
bool TIP_Base::FindProductBySKU(const QString &skuNo, int &productID)
{
    productID = FirstKey(
        FQuery, QStringLiteral("select PRODUCTID from PRODUCTMASTER where SKUNO = :V order by PRODUCTID limit 1"), skuNo);
    return productID != -1;
}

bool TIP_Base::DepartmentExists(const QString &departmentNo)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from DEPARTMENTS where upper(DEPARTMENTNO) = upper(:V)"),
                     {{QStringLiteral("V"), departmentNo}})
           > 0;
}

int TIP_Base::GetCheckMethodID(const QString &checkMethodDesc)
{
    if (checkMethodDesc.isEmpty())
        return GetDefaultCheckMethodID();
    const int id = FirstKey(FQuery,
                            QStringLiteral("select CHECKMETHODID from CHECKINGMETHODS where upper(CHECKMETHODDESC) = "
                                           "upper(:V) order by CHECKMETHODID limit 1"),
                            checkMethodDesc);
    if (id == -1)
        throw EImportError(QStringLiteral("Invalid checking method.|CHECKMETHODDESC=") + checkMethodDesc);
    return id;
}

int TIP_Base::GetServiceLevelID(const QString &serviceLevelCode)
{
    if (serviceLevelCode.isEmpty())
        return GetDefaultServiceLevelID();
    const int id = FirstKey(FQuery,
                            QStringLiteral("select SERVICELEVELID from SERVICELEVELS where upper(SERVICELEVELCODE) = "
                                           "upper(:V) order by SERVICELEVELID limit 1"),
                            serviceLevelCode);
    if (id == -1)
        throw EImportError(QStringLiteral("Service level not found|CODE=") + serviceLevelCode);
    return id;
}

// Joins the conditions with "and" and appends their values to params. Example: " skuno " with "A1"
// and "GRADE" with a null value give "SKUNO = :C1 and GRADE is null", with C1 bound to "A1". An
// empty list is refused because it would select no particular row.
QString TIP_Base::ConditionSQL(const TImportConditions &conditions, const QStringList &allowed, TSqlParams &params)
{
    if (conditions.isEmpty())
        throw EImportError(QStringLiteral("No match condition given."));
    QString sql;
    // Counts bound values only and numbers the placeholders, so a column named twice still gets
    // two distinct parameters.
    int n = 0;
    for (const TImportCondition &c : conditions) {
        const QString column = c.Column.trimmed().toUpper();
        if (!allowed.contains(column))
            throw EImportError(QStringLiteral("Invalid match column|COLUMN=") + c.Column);
        if (!sql.isEmpty())
            sql += QStringLiteral(" and ");
        // In SQL "= NULL" is never true, so a null value needs its own test and binds nothing.
        if (c.Value.isNull()) {
            sql += column + QStringLiteral(" is null");
        } else {
            const QString name = QStringLiteral("C%1").arg(++n);
            sql += column + QStringLiteral(" = :") + name;
            params.append({name, c.Value});
        }
    }
    return sql;
}
