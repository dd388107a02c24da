/*
 * Supplies the fixed field lists for pallet and handling-unit rules and inserts new rules based on
 * them. Add checks the field against the list of its kind, picks that kind's table and key column,
 * and inserts the row and reads its new id in one transaction. A field therefore has to be in the
 * right list before a rule on it can be stored.
 */
#include "setup/settings/uRules.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

// Both lists are built once, on the first call, and live until the program ends, so the returned
// reference stays valid.
const QList<TRuleField> &RuleFields(TRuleKind kind)
{
    static const QList<TRuleField> pallet = {
        {QStringLiteral("GROUPNO"), QStringLiteral("Group no")},
        {QStringLiteral("DEPARTMENTNO"), QStringLiteral("Department no")},
        {QStringLiteral("TYPENO"), QStringLiteral("Type no")},
        {QStringLiteral("STYLENO"), QStringLiteral("Style no")},
        {QStringLiteral("COLOURCODE"), QStringLiteral("Colour code")},
        {QStringLiteral("COLOURDESC"), QStringLiteral("Colour desc")},
        {QStringLiteral("SIZECODE"), QStringLiteral("Size code")},
        {QStringLiteral("SIZEDESC"), QStringLiteral("Size desc")},
        {QStringLiteral("SKUNO"), QStringLiteral("SKU no")},
        {QStringLiteral("STORAGETYPEID"), QStringLiteral("Storage type")},
    };
    static const QList<TRuleField> handlingUnit = {
        {QStringLiteral("CUSTOMERID"), QStringLiteral("Customer ID")},
        {QStringLiteral("DEPARTMENTNO"), QStringLiteral("Department No")},
        {QStringLiteral("STYLENO"), QStringLiteral("Style No")},
        {QStringLiteral("ITEMATT1"), QStringLiteral("Item Att 1")},
        {QStringLiteral("ITEMATT2"), QStringLiteral("Item Att 2")},
        {QStringLiteral("ITEMATT3"), QStringLiteral("Item Att 3")},
        {QStringLiteral("TYPENO"), QStringLiteral("Product Type")},
    };
    // A kind other than Pallet gets the handling-unit list, and Add chooses its table the same
    // way, so a new kind needs a branch in both places.
    return kind == TRuleKind::Pallet ? pallet : handlingUnit;
}

TCRules::TCRules(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCRules::Add(TRuleKind kind, const TRuleField &field, int maxCount)
{
    // The code becomes a column name where the rule is checked: only the listed ones.
    bool known = false;
    // Code and text must both match one entry, case included: STYLENO with "Style no" passes for
    // Pallet but is refused for HandlingUnit, whose text is "Style No".
    for (const TRuleField &f : RuleFields(kind))
        known = known || (f.Code == field.Code && f.Text == field.Text);
    if (!known)
        throw Exception(QStringLiteral("Please select a product field."));
    // These two names are spliced into the statement because identifiers cannot be bound as
    // parameters; they come from constants only, while the rule's values are bound.
    const QString table = kind == TRuleKind::Pallet ? QStringLiteral("PALLETRULES") : QStringLiteral("HURULES");
    const QString key = kind == TRuleKind::Pallet ? QStringLiteral("PALLETRULEID") : QStringLiteral("HURULEID");
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const int id = SelectInt(FQuery,
                             QStringLiteral("Insert Into %1 (FIELDNAME, FIELDDESC, MAXCOUNT, CREATEUID) "
                                            "Values (:FIELDNAME, :FIELDDESC, :MAXCOUNT, :CREATEUID) Returning %2")
                                 .arg(table, key),
                             {{QStringLiteral("FIELDNAME"), field.Code},
                              {QStringLiteral("FIELDDESC"), field.Text},
                              {QStringLiteral("MAXCOUNT"), maxCount},
                              {QStringLiteral("CREATEUID"), FCore.User().FUID}},
                             -1);
    FQuery.Close();
    transaction.Commit();
    return id;
}
