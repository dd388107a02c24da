/*
 * Maintains product types, which are keyed by the code that products store in TYPENO. An edit
 * therefore needs two codes: the old one finds the row and the new one replaces it. Save allows a
 * new description at any time but a new code only while no product uses the old one. Delete
 * applies the same product count.
 */
#include "setup/codes/uProductTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCProductTypes::TCProductTypes(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCProductTypes::ListSQL()
{
    return QStringLiteral("Select TYPENO, TYPEDESC, xmin::text as ROW_VERSION From PRODUCTTYPES Order by TYPENO");
}

int TCProductTypes::ProductsOfType(const QString &code)
{
    return SelectInt(FQuery, QStringLiteral("Select Count(*) From PRODUCTMASTER Where TYPENO = :TYPENO"),
                     {{QStringLiteral("TYPENO"), code}});
}

void TCProductTypes::Save(const QString &oldCode, const QString &code, const QString &description,
                          const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The old code is looked up, since the row still carries it. The lock lasts until the commit
    // or rollback.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("PRODUCTTYPES")) + QStringLiteral(", TYPENO, TYPEDESC From PRODUCTTYPES Where TYPENO = :CODE For Update"),
                   {{QStringLiteral("CODE"), oldCode}});
    // Only outer spaces go; the case is kept, so "a1" and "A1" are different codes here.
    const QString typeNo = code.trimmed();
    const QString typeDesc = description.trimmed();
    if (typeNo.isEmpty())
        throw Exception(QStringLiteral("Please enter a type number or code"));
    if (typeDesc.isEmpty())
        throw Exception(QStringLiteral("Please enter a type description"));
    // oldCode is used exactly as passed, without trimming, so it must match the stored value.
    if (oldCode.isEmpty()) {
        RunSQL(FQuery,
               QStringLiteral("Insert Into PRODUCTTYPES (TYPENO, TYPEDESC, CREATEUID) Values (:TYPENO, :TYPEDESC, "
                              ":CREATEUID)"),
               {{QStringLiteral("TYPENO"), typeNo},
                {QStringLiteral("TYPEDESC"), typeDesc},
                {QStringLiteral("CREATEUID"), FCore.User().FUID}});
    } else {
        // Products point at the code by value: renaming it under them would orphan them.
        if (typeNo != oldCode) {
            // Counts by the old code, as that is what products still hold. Changing "A" to "B"
            // with 2 products on "A" stops here, before the update.
            const int products = ProductsOfType(oldCode);
            if (products > 0)
                throw Exception(QStringLiteral("The code of type \"%1\" cannot be changed - it is in use by %2 "
                                               "product(s).")
                                    .arg(oldCode)
                                    .arg(products));
        }
        // An edit overwrites CREATEDATE and CREATEUID, so after it they show the last change and
        // not the first entry.
        RunSQL(FQuery,
               QStringLiteral("Update PRODUCTTYPES Set TYPENO = :TYPENO, TYPEDESC = :TYPEDESC, CREATEDATE = now(), "
                              "CREATEUID = :CREATEUID Where TYPENO = :OLDTYPENO"),
               {{QStringLiteral("TYPENO"), typeNo},
                {QStringLiteral("TYPEDESC"), typeDesc},
                {QStringLiteral("CREATEUID"), FCore.User().FUID},
                {QStringLiteral("OLDTYPENO"), oldCode}});
    }
    transaction.Commit();
}

void TCProductTypes::Delete(const QString &code)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Checked inside the transaction and before the delete, so a type in use stays untouched.
    if (ProductsOfType(code) > 0)
        throw Exception(QStringLiteral("This type is in use and cannot be deleted."));
    RunSQL(FQuery, QStringLiteral("Delete From PRODUCTTYPES Where TYPENO = :TYPENO"), {{QStringLiteral("TYPENO"), code}});
    transaction.Commit();
}
