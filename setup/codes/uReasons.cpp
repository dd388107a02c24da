/*
 * Maintains reasons, reason categories and the links between them, which sit in their own table
 * REASON_CATEGORIES. Both save methods share one description check, treat id 0 as an add and
 * return the id. Assigning and removing categories touch only links, for a whole list of reasons
 * in one transaction. Every write commits last, so an exception leaves before the commit.
 */
#include "setup/codes/uReasons.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Gives the trimmed text to store, so callers must use the result and not their argument. Blank
// input raises EReasonInput, a type that callers can tell apart from the plain Exception raised
// for a reason in use.
QString ReasonDescriptionOrRefuse(const QString &description)
{
    const QString text = description.trimmed();
    if (text.isEmpty())
        throw EReasonInput(QStringLiteral("Please enter a description."));
    return text;
}

} // namespace

TCReasons::TCReasons(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCReasons::ReasonsSQL()
{
    // The left joins keep reasons without a category, with empty category fields. A reason with
    // two links would appear twice; AssignCategory avoids that by replacing links. Reasons are
    // listed whatever their VISIBLE value. The row version is that of the reason, not of its link
    // or category.
    return QStringLiteral("Select r.REASONID, r.REASONDESC, r.VISIBLE, c.CATEGORYID, c.CATEGORYDESC, "
                          "r.xmin::text as ROW_VERSION "
                          "From REASONS r "
                          "Left Join REASON_CATEGORIES rc On rc.REASONID = r.REASONID "
                          "Left Join REASONCATEGORIES c On c.CATEGORYID = rc.CATEGORYID "
                          "Order by r.REASONID");
}

QString TCReasons::CategoriesSQL()
{
    // The id settles the order of categories with the same description, so the list does not
    // shuffle between loads.
    return QStringLiteral("Select CATEGORYID, CATEGORYDESC, xmin::text as ROW_VERSION From REASONCATEGORIES "
                          "Order by CATEGORYDESC, CATEGORYID");
}

int TCReasons::SaveReason(int reasonID, const QString &description, const TLoadedRows &loaded)
{
    // Checked before the transaction opens, so blank input never reaches the database.
    const QString text = ReasonDescriptionOrRefuse(description);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    CheckUnchanged(FQuery, loaded, QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("REASONS")) + QStringLiteral(", REASONDESC From REASONS Where REASONID = :ID For Update"),
                   {{QStringLiteral("ID"), reasonID}});
    int id = reasonID;
    // A new reason takes its id from the sequence and starts visible; the update below leaves
    // VISIBLE as it was.
    if (id == 0) {
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_REASONID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into REASONS (REASONID, REASONDESC, VISIBLE, CREATEUID) "
                              "Values (:REASONID, :REASONDESC, 1, :CREATEUID)"),
               {{QStringLiteral("REASONID"), id},
                {QStringLiteral("REASONDESC"), text},
                {QStringLiteral("CREATEUID"), FCore.User().FUID}});
    } else {
        // CREATEDATE and CREATEUID are overwritten on an edit and so tell of the last save.
        RunSQL(FQuery,
               QStringLiteral("Update REASONS Set REASONDESC = :REASONDESC, CREATEDATE = now(), CREATEUID = :CREATEUID "
                              "Where REASONID = :REASONID"),
               {{QStringLiteral("REASONDESC"), text},
                {QStringLiteral("CREATEUID"), FCore.User().FUID},
                {QStringLiteral("REASONID"), id}});
    }
    transaction.Commit();
    return id;
}

int TCReasons::AdjustmentsOfReason(int reasonID)
{
    return SelectInt(FQuery, QStringLiteral("Select Count(*) From STOCKADJUSTMENTS Where REASONID = :REASONID"),
                     {{QStringLiteral("REASONID"), reasonID}});
}

void TCReasons::DeleteReason(int reasonID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Must come before both deletes: a reason in use keeps its category link as well as its row.
    if (AdjustmentsOfReason(reasonID) > 0)
        throw Exception(QStringLiteral("This reason cannot be deleted - it is in use by stock adjustment transactions."));
    // Its category link goes with it; nothing else refers to a link.
    RunSQL(FQuery, QStringLiteral("Delete From REASON_CATEGORIES Where REASONID = :REASONID"),
           {{QStringLiteral("REASONID"), reasonID}});
    // The reason goes last, when no link points to it any more. One commit covers both deletes.
    RunSQL(FQuery, QStringLiteral("Delete From REASONS Where REASONID = :REASONID"),
           {{QStringLiteral("REASONID"), reasonID}});
    transaction.Commit();
}

int TCReasons::SaveCategory(int categoryID, const QString &description, const TLoadedRows &loaded)
{
    const QString text = ReasonDescriptionOrRefuse(description);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("REASONCATEGORIES")) + QStringLiteral(", CATEGORYDESC From REASONCATEGORIES Where CATEGORYID = :ID For Update"),
                   {{QStringLiteral("ID"), categoryID}});
    int id = categoryID;
    // Works as in SaveReason, with a sequence of its own, but stores no user or date.
    if (id == 0) {
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_REASONCATEGORY_ID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into REASONCATEGORIES (CATEGORYID, CATEGORYDESC) Values (:CATEGORYID, :CATEGORYDESC)"),
               {{QStringLiteral("CATEGORYID"), id}, {QStringLiteral("CATEGORYDESC"), text}});
    } else {
        RunSQL(FQuery, QStringLiteral("Update REASONCATEGORIES Set CATEGORYDESC = :CATEGORYDESC Where CATEGORYID = :CATEGORYID"),
               {{QStringLiteral("CATEGORYDESC"), text}, {QStringLiteral("CATEGORYID"), id}});
    }
    transaction.Commit();
    return id;
}

void TCReasons::DeleteCategory(int categoryID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QStringLiteral("Delete From REASONCATEGORIES Where CATEGORYID = :CATEGORYID"),
           {{QStringLiteral("CATEGORYID"), categoryID}});
    transaction.Commit();
}

// Gives each listed reason this one category in place of those it had. For reasons 4 and 7 and
// category 2, the old links of both go and (4, 2) and (7, 2) are added. An empty list changes
// nothing.
void TCReasons::AssignCategory(const QList<int> &reasonIDs, int categoryID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const int reasonID : reasonIDs) {
        // Deleting first keeps one link per reason and also makes a repeated id in the list
        // harmless: its second pass replaces the link just added.
        RunSQL(FQuery, QStringLiteral("Delete From REASON_CATEGORIES Where REASONID = :REASONID"),
               {{QStringLiteral("REASONID"), reasonID}});
        RunSQL(FQuery, QStringLiteral("Insert Into REASON_CATEGORIES (REASONID, CATEGORYID) Values (:REASONID, :CATEGORYID)"),
               {{QStringLiteral("REASONID"), reasonID}, {QStringLiteral("CATEGORYID"), categoryID}});
    }
    // A single commit after the loop, so a failure on a later reason does not leave the earlier
    // ones reassigned.
    transaction.Commit();
}

// Removes links only; the reasons and categories themselves stay. A reason without a link matches
// no row and is passed over.
void TCReasons::RemoveCategories(const QList<int> &reasonIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const int reasonID : reasonIDs)
        RunSQL(FQuery, QStringLiteral("Delete From REASON_CATEGORIES Where REASONID = :REASONID"),
               {{QStringLiteral("REASONID"), reasonID}});
    transaction.Commit();
}
