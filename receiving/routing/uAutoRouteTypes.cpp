/*
 * Creates, changes, orders and deletes auto-routing types and their rules in the database. Each
 * public operation checks the edit right before its first statement, then works through the one
 * shared query, so codes are resolved to IDs before the main statement is set up. Several
 * operations need more than one statement and none starts or commits a transaction here, so they
 * take effect as a unit only inside one held by the caller. The order of a type's rules lives in
 * PRIORITY: a new rule goes to the end, a deletion closes the gap and a move swaps two values.
 */
#include "receiving/routing/uAutoRouteTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/routing/uAutoRouteRules.h"

namespace {

void setOptionalInt(TPgQuery &q, const char *name, int value)
{
    // Zero and negative IDs stand for "none" and are stored as NULL.
    if (value > 0)
        q.ParamByName(name).SetAsInteger(value);
    else
        q.ParamByName(name).Clear();
}

// Only a note column of the HU is offered as a result field.
void setField(TPgQuery &q, const char *name, const QString &field)
{
    // The comparison ignores case and surrounding blanks, but the stored name is the fixed
    // spelling: " note3 " is saved as NOTE3, and any other text as NULL.
    if (field.trimmed().compare(QStringLiteral("NOTE3"), Qt::CaseInsensitive) == 0)
        q.ParamByName(name).SetAsString(QStringLiteral("NOTE3"));
    else
        q.ParamByName(name).Clear();
}

} // namespace

TCAutoRouteTypes::TCAutoRouteTypes(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCAutoRouteTypes::requireRight() const
{
    // Raised before anything is written, so a refused call leaves the data as it was.
    if (!FCore.HasAction(kEditRight))
        throw Exception(QStringLiteral("You do not have the right to edit auto-routing types."));
}

// Looks up the ID of an action code and raises an exception when there is none. It replaces the
// SQL of the shared query, so call it before preparing another statement. Should a code occur
// twice, the lowest ID is taken.
int TCAutoRouteTypes::actionId(const QString &code)
{
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select ACTIONID From AUTOROUTE_ACTION Where ACTIONNO = :CODE Order by ACTIONID limit 1"));
    FQuery.ParamByName("CODE").SetAsString(code);
    FQuery.Execute();
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Unknown action ") + code);
    const int id = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return id;
}

// Works as actionId does, on the rule types, and has the same effect on the shared query.
int TCAutoRouteTypes::ruleTypeId(const QString &code)
{
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral(
        "Select RULETYPEID From AUTOROUTE_RULETYPES Where RULETYPENO = :CODE Order by RULETYPEID limit 1"));
    FQuery.ParamByName("CODE").SetAsString(code);
    FQuery.Execute();
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Unknown rule type ") + code);
    const int id = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return id;
}

int TCAutoRouteTypes::NewType()
{
    requireRight();
    // The ID is drawn before the insert so that it can be returned to the caller without reading
    // the row back.
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_AUTOROUTEID"));
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Insert Into AUTOROUTE (AUTOROUTEID, AUTOROUTENO, DESCRIPTION, CREATEDATE, CREATEUID, "
                                 "DEFFAILBINID, DEFSUCCESSBINID) Values (:ID, :NAME, '', now(), :UID, NULL, NULL)"));
    FQuery.ParamByName("ID").SetAsInteger(id);
    FQuery.ParamByName("NAME").SetAsString(kNewTypeName);
    FQuery.ParamByName("UID").SetAsInteger(FCore.User().FUID);
    FQuery.Execute();
    return id;
}

void TCAutoRouteTypes::SaveType(int autoRouteId, const QString &name, const QString &description, int failBinId,
                                int successBinId)
{
    requireRight();
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Update AUTOROUTE set AUTOROUTENO = :NAME, DESCRIPTION = :DESCRIPTION, "
                                 "DEFFAILBINID = :FAILBIN, DEFSUCCESSBINID = :SUCCESSBIN Where AUTOROUTEID = :ID"));
    FQuery.ParamByName("NAME").SetAsString(name);
    FQuery.ParamByName("DESCRIPTION").SetAsString(description);
    // A bin ID of 0 clears the default bin instead of storing 0.
    setOptionalInt(FQuery, "FAILBIN", failBinId);
    setOptionalInt(FQuery, "SUCCESSBIN", successBinId);
    FQuery.ParamByName("ID").SetAsInteger(autoRouteId);
    FQuery.Execute();
}

void TCAutoRouteTypes::DeleteType(int autoRouteId)
{
    requireRight();
    // The order matters: parameters are found through the rules of the type, so they must go while
    // those rules still exist, and the type itself goes last.
    const char *const statements[] = {
        "Delete From AUTOROUTE_RULEPARAMS Where RULEID in (Select RULEID From AUTOROUTE_RULES Where AUTOROUTEID = :ID)",
        "Delete From AUTOROUTE_RULES Where AUTOROUTEID = :ID",
        "Delete From AUTOROUTE Where AUTOROUTEID = :ID",
    };
    for (const char *sql : statements) {
        FQuery.Close();
        FQuery.SetSQL(QString::fromLatin1(sql));
        FQuery.ParamByName("ID").SetAsInteger(autoRouteId);
        FQuery.Execute();
    }
}

int TCAutoRouteTypes::NewRule(int autoRouteId, const QString &ruleTypeCode)
{
    requireRight();
    // All three lookups come before the insert because each one overwrites the shared query; an
    // unknown code also stops here, before a rule ID is drawn.
    const int typeId = ruleTypeId(ruleTypeCode);
    const int next = actionId(kActionNext);
    const int commit = actionId(kActionCommit);
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_RULEID"));
    FQuery.Close();
    // Selecting from the type's own row supplies its default fail bin and the next priority in one
    // statement. With a highest priority of 3 the new rule gets 4; with no rules, coalesce gives 0
    // and the rule gets 1. The rule starts enabled, logs both outcomes to NOTE3, goes on to the
    // next rule on failure and commits on success.
    FQuery.SetSQL(QStringLiteral(
        "Insert Into AUTOROUTE_RULES (RULEID, AUTOROUTEID, PRIORITY, ENABLED, RULETYPEID, FAILACTIONID, FAILBINID, "
        "LOGFAILURE, FAILRESULTFIELD, SUCCEEDACTIONID, LOGSUCCEED, SUCCEEDRESULTFIELD) "
        "Select :ID, a.AUTOROUTEID, coalesce((Select max(r.PRIORITY) From AUTOROUTE_RULES r "
        "Where r.AUTOROUTEID = a.AUTOROUTEID), 0) + 1, 1, :RULETYPEID, :FAILACTIONID, a.DEFFAILBINID, 1, 'NOTE3', "
        ":SUCCEEDACTIONID, 1, 'NOTE3' From AUTOROUTE a Where a.AUTOROUTEID = :AUTOROUTEID"));
    FQuery.ParamByName("ID").SetAsInteger(id);
    FQuery.ParamByName("RULETYPEID").SetAsInteger(typeId);
    FQuery.ParamByName("FAILACTIONID").SetAsInteger(next);
    FQuery.ParamByName("SUCCEEDACTIONID").SetAsInteger(commit);
    FQuery.ParamByName("AUTOROUTEID").SetAsInteger(autoRouteId);
    FQuery.Execute();
    // When the type is gone the select yields no row, so nothing is inserted and the count is 0.
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("The routing type no longer exists."));
    return id;
}

void TCAutoRouteTypes::SaveRule(int ruleId, const TAutoRouteRuleSettings &s, const QList<TAutoRouteParamValue> &params)
{
    requireRight();
    // Whatever the caller passes, only a code that ValidAsFailAction accepts is stored: anything
    // but NEXT or SKIPHU becomes ROUTETOBIN.
    const QString failCode = s.FailAction == kActionNext || s.FailAction == kActionSkipHU ? s.FailAction
                                                                                          : kActionRouteToBin;
    // Likewise for success: anything but NEXT becomes COMMIT, so the stored pair fits
    // ValidAsSuccessAction.
    const QString succeedCode = s.SucceedAction == kActionNext ? kActionNext : kActionCommit;
    const int typeId = ruleTypeId(s.RuleType);
    const int failId = actionId(failCode);
    const int succeedId = actionId(succeedCode);
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral(
        "Update AUTOROUTE_RULES set ENABLED = :ENABLED, RULETYPEID = :RULETYPEID, FAILBINID = :FAILBINID, "
        "FAILRESULTFIELD = :FAILRESULTFIELD, LOGFAILURE = :LOGFAILURE, SUCCEEDACTIONID = :SUCCEEDACTIONID, "
        "FAILACTIONID = :FAILACTIONID, LOGSUCCEED = :LOGSUCCEED, SUCCEEDRESULTFIELD = :SUCCEEDRESULTFIELD "
        "Where RULEID = :RULEID"));
    FQuery.ParamByName("ENABLED").SetAsInteger(s.Enabled ? 1 : 0);
    FQuery.ParamByName("RULETYPEID").SetAsInteger(typeId);
    setOptionalInt(FQuery, "FAILBINID", s.FailBinID);
    setField(FQuery, "FAILRESULTFIELD", s.FailResultField);
    FQuery.ParamByName("LOGFAILURE").SetAsInteger(s.LogFailure ? 1 : 0);
    FQuery.ParamByName("SUCCEEDACTIONID").SetAsInteger(succeedId);
    FQuery.ParamByName("FAILACTIONID").SetAsInteger(failId);
    FQuery.ParamByName("LOGSUCCEED").SetAsInteger(s.LogSucceed ? 1 : 0);
    // With success logging off the field is stored as NULL, even if the settings still name one.
    if (s.LogSucceed)
        setField(FQuery, "SUCCEEDRESULTFIELD", s.SucceedResultField);
    else
        FQuery.ParamByName("SUCCEEDRESULTFIELD").Clear();
    FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
    FQuery.Execute();
    // Checked before the parameters are touched, so none are written for a rule that has been
    // deleted meanwhile.
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("The rule no longer exists."));

    // Each given parameter is updated, or inserted when it has no row yet. Parameters of the rule
    // that are not in the list keep their values.
    for (const TAutoRouteParamValue &p : params) {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Update AUTOROUTE_RULEPARAMS set PARAMVALUE = :VALUE "
                                     "Where RULEID = :RULEID and PARAMNAME = :NAME"));
        // A value of nullopt is written as NULL and the row stays. For the putaway area this
        // differs from having no row: TAutoRouteParams::Putaway then never resolves.
        if (p.second)
            FQuery.ParamByName("VALUE").SetAsString(*p.second);
        else
            FQuery.ParamByName("VALUE").Clear();
        FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
        FQuery.ParamByName("NAME").SetAsString(p.first);
        FQuery.Execute();
        // PostgreSQL counts the rows matched, even if the value was the same already, so 0 means
        // that the row is missing and must be inserted.
        if (FQuery.RowsAffected() > 0)
            continue;
        FQuery.SetSQL(QStringLiteral("Insert Into AUTOROUTE_RULEPARAMS (RULEID, PARAMNAME, PARAMVALUE) "
                                     "Values (:RULEID, :NAME, :VALUE)"));
        if (p.second)
            FQuery.ParamByName("VALUE").SetAsString(*p.second);
        else
            FQuery.ParamByName("VALUE").Clear();
        FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
        FQuery.ParamByName("NAME").SetAsString(p.first);
        FQuery.Execute();
    }
}

void TCAutoRouteTypes::DeleteRule(int ruleId)
{
    requireRight();
    FQuery.Close();
    // The row lock holds until the transaction ends, so no other session can change this rule's
    // priority between this read and the shift below.
    FQuery.SetSQL(QStringLiteral("Select AUTOROUTEID, PRIORITY From AUTOROUTE_RULES Where RULEID = :RULEID for update"));
    FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
    FQuery.Execute();
    // A rule that is already gone counts as deleted; no other rule is shifted.
    if (FQuery.Eof()) {
        FQuery.Close();
        return;
    }
    // Type and priority are copied out now, since the row is deleted before the shift needs them.
    const int typeId = FQuery.FieldByName("AUTOROUTEID").AsInteger();
    const int priority = FQuery.FieldByName("PRIORITY").AsInteger();
    FQuery.Close();
    for (const char *sql : {"Delete From AUTOROUTE_RULEPARAMS Where RULEID = :RULEID",
                            "Delete From AUTOROUTE_RULES Where RULEID = :RULEID"}) {
        FQuery.SetSQL(QString::fromLatin1(sql));
        FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
        FQuery.Execute();
    }
    // Closes the gap left behind: with priorities 1, 2, 3, 4 and rule 2 deleted, 3 and 4 become 2
    // and 3. Rules of other types are not touched.
    FQuery.SetSQL(QStringLiteral("Update AUTOROUTE_RULES set PRIORITY = PRIORITY - 1 "
                                 "Where AUTOROUTEID = :ID and PRIORITY > :PRIORITY"));
    FQuery.ParamByName("ID").SetAsInteger(typeId);
    FQuery.ParamByName("PRIORITY").SetAsInteger(priority);
    FQuery.Execute();
}

void TCAutoRouteTypes::MoveRule(int ruleId, bool up)
{
    requireRight();
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select AUTOROUTEID, PRIORITY From AUTOROUTE_RULES Where RULEID = :RULEID for update"));
    FQuery.ParamByName("RULEID").SetAsInteger(ruleId);
    FQuery.Execute();
    if (FQuery.Eof()) {
        FQuery.Close();
        return;
    }
    const int typeId = FQuery.FieldByName("AUTOROUTEID").AsInteger();
    const int priority = FQuery.FieldByName("PRIORITY").AsInteger();
    FQuery.Close();
    // Finds the nearest rule in the wanted direction, whatever the distance: moving up from 5 with
    // others at 1 and 2 picks the one at 2. Rules with the same priority are not candidates, and
    // if several share the nearest one, the lowest RULEID wins. The neighbour is locked as well,
    // because its priority is about to change.
    FQuery.SetSQL(up ? QStringLiteral("Select RULEID, PRIORITY From AUTOROUTE_RULES Where AUTOROUTEID = :ID "
                                      "and PRIORITY < :PRIORITY Order by PRIORITY desc, RULEID limit 1 for update")
                     : QStringLiteral("Select RULEID, PRIORITY From AUTOROUTE_RULES Where AUTOROUTEID = :ID "
                                      "and PRIORITY > :PRIORITY Order by PRIORITY, RULEID limit 1 for update"));
    FQuery.ParamByName("ID").SetAsInteger(typeId);
    FQuery.ParamByName("PRIORITY").SetAsInteger(priority);
    FQuery.Execute();
    // The neighbour's values are copied before Close, as setPriority runs its updates on the same
    // query.
    const bool found = !FQuery.Eof();
    const int otherId = found ? FQuery.FieldByName("RULEID").AsInteger() : 0;
    const int otherPriority = found ? FQuery.FieldByName("PRIORITY").AsInteger() : 0;
    FQuery.Close();
    auto setPriority = [&](int id, int value) {
        FQuery.SetSQL(QStringLiteral("Update AUTOROUTE_RULES set PRIORITY = :PRIORITY Where RULEID = :RULEID"));
        FQuery.ParamByName("PRIORITY").SetAsInteger(value);
        FQuery.ParamByName("RULEID").SetAsInteger(id);
        FQuery.Execute();
    };
    if (found) {
        // The two rules trade values, so a gap between them stays: 2 and 5 become 5 and 2.
        setPriority(otherId, priority);
        setPriority(ruleId, otherPriority);
    } else if (up) {
        // With nothing above it, the rule is set to 1, which pulls a first rule at 3 up to 1.
        // Moving the last rule down writes nothing.
        setPriority(ruleId, 1);
    }
}
