/*
 * Lists, adds, replaces and deletes the scan entity rows of SCANSETUP. ListSQL gives the list
 * query together with a version for each row; Save has the loaded rows checked, turns the typed
 * texts into column values and then inserts or updates by the sign of the id. Delete goes by the
 * id alone. Save and Delete each run in one transaction on the query handed to the constructor.
 */
#include "setup/settings/uScannerSetup.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

TCScannerSetup::TCScannerSetup(TPgQuery &query) : FQuery(query) {}

QString TCScannerSetup::ListSQL()
{
    // In PostgreSQL xmin is the id of the transaction that wrote the row, so it changes when
    // another transaction updates it and can serve as a version. ENTITYID comes last in the order
    // to keep rows with equal description and order number in a fixed sequence.
    return QStringLiteral("Select ENTITYID, ENTITYDESC, ENTITYORDER, VALIDATIONMASK, BARCODETYPES, ENTITYEXAMPLE, "
                          "PATTERNMASK, LOOKUP, MULTIVALUE, DISPLAYFIELD, FUNCTIONID, xmin::text as ROW_VERSION From SCANSETUP "
                          "Order by ENTITYDESC, ENTITYORDER, ENTITYID");
}

int TCScannerSetup::Save(int entityID, const TScanEntityForm &form, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update locks the row before it is compared, so nobody can change it between this check
    // and the update below; the lock holds until the transaction ends.
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SCANSETUP")) + QStringLiteral(", ENTITYDESC, ENTITYORDER, VALIDATIONMASK, ENTITYEXAMPLE, FUNCTIONID, BARCODETYPES, "
                       "PATTERNMASK, LOOKUP, DISPLAYFIELD, MULTIVALUE From SCANSETUP Where ENTITYID = :ID "
                       "For Update"),
        {{QStringLiteral("ID"), entityID}});
    const QString functionText = form.FunctionID.trimmed();
    // Runs before any write, so a refused function ID leaves the row as it was: " 12 " is trimmed
    // and stored as 12, "12a" throws, and blank goes on as NULL.
    if (!functionText.isEmpty() && !IsInteger(functionText))
        throw Exception(QStringLiteral("The function ID needs to be a numeric value or blank"));
    const QVariant functionID = functionText.isEmpty() ? QVariant() : QVariant(functionText.toLongLong());
    // Blank texts are NULL, as the seeded forms have them.
    TSqlParams params = {
        {QStringLiteral("ENTITYDESC"), TextOrNull(form.Description)},
        {QStringLiteral("ENTITYORDER"), form.Order},
        {QStringLiteral("VALIDATIONMASK"), TextOrNull(form.Mask)},
        {QStringLiteral("ENTITYEXAMPLE"), TextOrNull(form.Example)},
        {QStringLiteral("FUNCTIONID"), functionID},
        {QStringLiteral("BARCODETYPES"), TextOrNull(form.BarcodeTypes)},
        {QStringLiteral("PATTERNMASK"), TextOrNull(form.DataMask)},
        {QStringLiteral("LOOKUP"), TextOrNull(form.LookupFields)},
        {QStringLiteral("DISPLAYFIELD"), TextOrNull(form.DisplayField)},
        {QStringLiteral("MULTIVALUE"), TextOrNull(form.MultiValue)},
    };
    int id = entityID;
    // Any negative id means a new form, not just -1.
    if (id < 0) {
        // The key comes from the database.
        id = SelectInt(FQuery,
                       QStringLiteral("Insert Into SCANSETUP (ENTITYDESC, ENTITYORDER, VALIDATIONMASK, ENTITYEXAMPLE, "
                                      "FUNCTIONID, BARCODETYPES, PATTERNMASK, LOOKUP, DISPLAYFIELD, MULTIVALUE) "
                                      "Values (:ENTITYDESC, :ENTITYORDER, :VALIDATIONMASK, :ENTITYEXAMPLE, :FUNCTIONID, "
                                      ":BARCODETYPES, :PATTERNMASK, :LOOKUP, :DISPLAYFIELD, :MULTIVALUE) "
                                      "Returning ENTITYID"),
                       params, -1);
        FQuery.Close();
    } else {
        // Added for the update only, since the insert has no ENTITYID placeholder.
        params.append({QStringLiteral("ENTITYID"), id});
        RunSQL(FQuery,
               QStringLiteral("Update SCANSETUP Set ENTITYDESC = :ENTITYDESC, ENTITYORDER = :ENTITYORDER, "
                              "VALIDATIONMASK = :VALIDATIONMASK, ENTITYEXAMPLE = :ENTITYEXAMPLE, FUNCTIONID = :FUNCTIONID, "
                              "BARCODETYPES = :BARCODETYPES, PATTERNMASK = :PATTERNMASK, LOOKUP = :LOOKUP, "
                              "DISPLAYFIELD = :DISPLAYFIELD, MULTIVALUE = :MULTIVALUE Where ENTITYID = :ENTITYID"),
               params);
    }
    transaction.Commit();
    return id;
}

void TCScannerSetup::Delete(int entityID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // An id that is no longer there deletes nothing and raises no error.
    RunSQL(FQuery, QStringLiteral("Delete From SCANSETUP Where ENTITYID = :ENTITYID"),
           {{QStringLiteral("ENTITYID"), entityID}});
    transaction.Commit();
}
