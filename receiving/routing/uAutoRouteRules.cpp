/*
 * Turns the text codes and parameter rows of auto-routing rules into the typed values the engine
 * works with. LoadAutoRouteParams reads the rows of one rule into a TAutoRouteParams, whose
 * getters then answer from memory, going through Value and Flag and supplying a default of their
 * own when a row is absent. Codes are compared exactly, case included, and one that matches
 * nothing becomes Unknown, which neither action check accepts.
 */
#include "receiving/routing/uAutoRouteRules.h"

#include "platform/db/pgquery.h"

TAutoRouteRuleType AutoRouteRuleTypeOf(const QString &code)
{
    if (code == kRuleTypePicking)
        return TAutoRouteRuleType::Picking;
    if (code == kRuleTypeBulk)
        return TAutoRouteRuleType::Bulk;
    if (code == kRuleTypePutaway)
        return TAutoRouteRuleType::Putaway;
    return TAutoRouteRuleType::Unknown;
}

TAutoRouteAction AutoRouteActionOf(const QString &code)
{
    if (code == kActionNext)
        return TAutoRouteAction::Next;
    if (code == kActionSkipHU)
        return TAutoRouteAction::SkipHU;
    if (code == kActionRouteToBin)
        return TAutoRouteAction::RouteToBin;
    if (code == kActionCommit)
        return TAutoRouteAction::Commit;
    if (code == kActionUnpack)
        return TAutoRouteAction::Unpack;
    return TAutoRouteAction::Unknown;
}

bool ValidAsSuccessAction(TAutoRouteAction action)
{
    return action == TAutoRouteAction::Next || action == TAutoRouteAction::Commit;
}

bool ValidAsFailAction(TAutoRouteAction action)
{
    return action == TAutoRouteAction::Next || action == TAutoRouteAction::RouteToBin
        || action == TAutoRouteAction::SkipHU;
}

void TAutoRouteParams::Set(const QString &name, const std::optional<QString> &value)
{
    FRows.insert(name, value);
}

std::optional<QString> TAutoRouteParams::Value(const QString &name) const
{
    const auto it = FRows.constFind(name);
    // A missing row and a row holding NULL both come out as nullopt here; only HasRow tells them
    // apart, which Putaway relies on.
    return it == FRows.constEnd() ? std::nullopt : *it;
}

bool TAutoRouteParams::Flag(const QString &name, bool whenMissing) const
{
    const std::optional<QString> v = Value(name);
    // Only "1" counts as set, with blanks around it ignored. Any other stored text, even an empty
    // one, is false also where whenMissing is true.
    return v ? v->trimmed() == u"1" : whenMissing;
}

TBinPriorityOrder TAutoRouteParams::PickBinPriority() const
{
    const QString v = Value(kParamPickBinPriority).value_or(QString()).trimmed();
    if (v == u"0")
        return TBinPriorityOrder::None;
    if (v == u"2")
        return TBinPriorityOrder::Descending;
    // Reached for a missing row and for any text other than 0 or 2, so ascending is the default.
    return TBinPriorityOrder::Ascending;
}

std::optional<TStockStrategy> TAutoRouteParams::PickStockStrategy() const
{
    const std::optional<QString> v = Value(kParamPickStockStrategy);
    if (!v)
        return std::nullopt;
    // Any stored value but 0 means LIFO; only a missing or NULL row leaves the strategy
    // unreported.
    return v->trimmed() == u"0" ? TStockStrategy::FIFO : TStockStrategy::LIFO;
}

bool TAutoRouteParams::PickFailHigherPriorityInBulk() const
{
    return Flag(kParamPickFailHigherPriorityInBulk, true);
}

bool TAutoRouteParams::PickFailHigherPriorityInPutaway() const
{
    return Flag(kParamPickFailHigherPriorityInPutaway, true);
}

TBinPriorityOrder TAutoRouteParams::BulkStockStrategy() const
{
    // The default differs from PickBinPriority: without a row the order is descending, and only 0
    // makes it ascending.
    return Value(kParamBulkStockStrategy).value_or(QString()).trimmed() == u"0" ? TBinPriorityOrder::Ascending
                                                                                 : TBinPriorityOrder::Descending;
}

bool TAutoRouteParams::BulkFailIfNoPick() const
{
    return Flag(kParamBulkFailIfNoPick, false);
}

bool TAutoRouteParams::BulkPriorityBasedOnPick() const
{
    return Flag(kParamBulkPriorityBasedOnPick, false);
}

bool TAutoRouteParams::BulkAnyBINOnNoPick() const
{
    return Flag(kParamBulkAnyBINOnNoPick, false);
}

TPutawayTarget TAutoRouteParams::Putaway() const
{
    // An area row holding NULL is named-area mode without an area, whatever
    // the radio buttons say.
    if (HasRow(kParamPutawayAreaID) && !Value(kParamPutawayAreaID))
        return {TPutawayMode::NeverResolves, 0};
    if (!Flag(kParamPutawaySpecificArea, false))
        return {TPutawayMode::AnyPutawayArea, 0};
    bool ok = false;
    const int areaId = Value(kParamPutawayAreaID).value_or(QString()).trimmed().toInt(&ok);
    // The conversion fails for a missing row, an empty text or one such as "12a", and the rule
    // then can't resolve; "12" gives NamedArea with area 12.
    if (!ok)
        return {TPutawayMode::NeverResolves, 0};
    return {TPutawayMode::NamedArea, areaId};
}

TAutoRouteParams LoadAutoRouteParams(TPgQuery &query, int ruleId)
{
    TAutoRouteParams params;
    // The caller's query object is reused, so a result it still had open is lost.
    query.Close();
    query.SetSQL(QStringLiteral("Select p.PARAMNAME, p.PARAMVALUE From AUTOROUTE_RULEPARAMS p Where p.RULEID = :RULEID"));
    query.ParamByName("RULEID").SetAsInteger(ruleId);
    query.Execute();
    while (!query.Eof()) {
        const TField &value = query.FieldByName("PARAMVALUE");
        // NULL is passed on as nullopt rather than as an empty text, so the row still exists for
        // HasRow while the getters fall back to their defaults.
        params.Set(query.FieldByName("PARAMNAME").AsString(),
                   value.IsNull() ? std::nullopt : std::optional<QString>(value.AsString()));
        query.Next();
    }
    query.Close();
    return params;
}

QString AutoRouteLogText(const QDateTime &when, const QString &ruleTypeCode, bool routed, const QString &targetNo)
{
    // In this format MM is the month and mm the minute, and hh without an AM/PM mark runs from 00
    // to 23.
    QString text = when.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + QStringLiteral(" - ") + ruleTypeCode;
    if (routed)
        text += QStringLiteral(" - Routed to BIN ") + targetNo;
    else
        text += QStringLiteral(" - NOT Routed");
    return text;
}
