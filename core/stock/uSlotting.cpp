/*
 * Decides whether a unit, an item or a pallet may go to a building, area or bin, by running the
 * rule stored for each of these against the items concerned. A check first asks whether slotting
 * is switched on, an answer kept for some minutes, then fetches each level's enabled formula and
 * selects the items that satisfy it. A level without a rule allows everything, and one matching
 * item is enough. Since a formula is joined into the SQL as text, a small tokenizer and parser
 * must accept it before it is run.
 */
#include "core/stock/uSlotting.h"

#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QSet>

#include <optional>

// Shared by all callers. The routing code calls through it without testing for null, so it has to
// be set before any unit is routed.
TSlotting *gSlotting = nullptr;

namespace {

const QString &invalidFormulaText()
{
    static const QString text = QStringLiteral("The rule formula is invalid");
    return text;
}

// Marked noreturn because the checker's code goes on as if the tested condition held, for instance
// indexing m_tokens right after a bounds test.
[[noreturn]] void invalidFormula()
{
    throw Exception(invalidFormulaText());
}

// A rule formula read as tokens and checked by recursive descent. The database still
// judges types and column names; this only keeps the text to the shapes a rule may have.
class TRuleFormulaChecker
{
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the checker.
    // Tokenizing happens here already, so an unusable character throws from the constructor.
    explicit TRuleFormulaChecker(const QString &text) : m_text(text) { tokenize(); }

    // The parser stops at the first token it cannot use, so leftover tokens must be refused. In
    // "it.a = 1) or (1 = 1" it stops at the first ")"; let through, that bracket would close the
    // one listMatches puts around the formula and free the rest from the item filter.
    void check()
    {
        if (m_tokens.isEmpty())
            invalidFormula();
        parseExpr();
        if (m_pos != m_tokens.size())
            invalidFormula();
    }

private:
    enum TKind { tkWord, tkNumber, tkString, tkSymbol };
    struct TToken
    {
        TKind kind;
        QString text; // words upper-cased
    };

    // Each round either moves i forward or throws, so the loop ends. Outside quotes only ASCII is
    // accepted; inside a literal any character is.
    void tokenize()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        // The ranges are written out because QChar's own tests also accept digits and letters of
        // other scripts.
        auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        auto isWordStart = [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        };
        while (i < n) {
            const QChar c = m_text[i];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++i;
            } else if (isWordStart(c)) {
                const qsizetype start = i;
                while (i < n && (isWordStart(m_text[i]) || isDigit(m_text[i])))
                    ++i;
                // Upper-cased so that keywords, aliases and functions match in any case. Only the
                // token changes; the SQL later runs the formula as it was written.
                m_tokens.append({tkWord, m_text.mid(start, i - start).toUpper()});
            } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(m_text[i + 1]))) {
                // Accepts shapes such as 12, 12., .5 and 1.5e-3. In the last, "1", "." and "5" are
                // read first, then "e", the sign and "3"; an exponent without digits, such as
                // "1e", is refused.
                const qsizetype start = i;
                while (i < n && isDigit(m_text[i]))
                    ++i;
                if (i < n && m_text[i] == u'.') {
                    ++i;
                    while (i < n && isDigit(m_text[i]))
                        ++i;
                }
                if (i < n && (m_text[i] == u'e' || m_text[i] == u'E')) {
                    ++i;
                    if (i < n && (m_text[i] == u'+' || m_text[i] == u'-'))
                        ++i;
                    if (i >= n || !isDigit(m_text[i]))
                        invalidFormula();
                    while (i < n && isDigit(m_text[i]))
                        ++i;
                }
                // "1abc" would be read by the server as a number and a name.
                if (i < n && isWordStart(m_text[i]))
                    invalidFormula();
                m_tokens.append({tkNumber, m_text.mid(start, i - start)});
            } else if (c == u'\'') {
                ++i;
                QString value;
                // A doubled quote stands for one quote and does not end the literal: 'it''s' gives
                // it's. Reaching the end of the text inside a literal is refused.
                for (;;) {
                    if (i >= n)
                        invalidFormula();
                    if (m_text[i] == u'\'') {
                        if (i + 1 < n && m_text[i + 1] == u'\'') {
                            value += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += m_text[i++];
                }
                // Adjacent literals continue each other only across a line break; keep
                // them apart so such texts are refused.
                if (!m_tokens.isEmpty() && m_tokens.last().kind == tkString)
                    invalidFormula();
                m_tokens.append({tkString, value});
            } else {
                // Two-character operators are tried first. Otherwise "<=" would become "<" and
                // "=", and the parser would refuse it, as no value starts with "=".
                const QString two = m_text.mid(i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("<=")
                    || two == QLatin1String(">=")) {
                    m_tokens.append({tkSymbol, two});
                    i += 2;
                } else if ((c == u'-' && two != QLatin1String("--")) || c == u'+' || c == u'*'
                           || (c == u'/' && two != QLatin1String("/*"))) {
                    m_tokens.append({tkSymbol, QString(c)});
                    ++i;
                } else if (c == u'(' || c == u')' || c == u',' || c == u'.' || c == u'=' || c == u'<'
                           || c == u'>') {
                    m_tokens.append({tkSymbol, QString(c)});
                    ++i;
                } else {
                    // ";", comments, casts, quoted names, parameters, operators and
                    // anything else a rule has no use for.
                    invalidFormula();
                }
            }
        }
    }

    bool atSymbol(const char *s) const
    {
        return m_pos < m_tokens.size() && m_tokens[m_pos].kind == tkSymbol && m_tokens[m_pos].text == QLatin1String(s);
    }
    // Compares the kind as well as the text, so the literal 'AND' is never taken for the keyword.
    bool atWord(const char *w) const
    {
        return m_pos < m_tokens.size() && m_tokens[m_pos].kind == tkWord && m_tokens[m_pos].text == QLatin1String(w);
    }
    // Moves on only when the token matches. A failed attempt changes nothing, which lets the parse
    // methods try one alternative after another.
    bool acceptSymbol(const char *s)
    {
        if (!atSymbol(s))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptWord(const char *w)
    {
        if (!atWord(w))
            return false;
        ++m_pos;
        return true;
    }
    void expectSymbol(const char *s)
    {
        if (!acceptSymbol(s))
            invalidFormula();
    }

    // Top of the grammar: OR, then AND, NOT, predicates, sums, products, signs and operands, each
    // level calling the next. Brackets and function arguments come back here, and m_depth, shared
    // with the minus signs in parseFactor, limits that nesting to 200.
    void parseExpr()
    {
        if (++m_depth > 200)
            invalidFormula();
        parseAnd();
        while (acceptWord("OR"))
            parseAnd();
        --m_depth;
    }

    // Sees only the ANDs that join conditions. In "it.a between 1 and 5 and it.b = 2" the first
    // one is used up by parsePredicate and the second is taken here.
    void parseAnd()
    {
        parseNot();
        while (acceptWord("AND"))
            parseNot();
    }

    void parseNot()
    {
        if (acceptWord("NOT")) {
            parseNot();
            return;
        }
        parsePredicate();
    }

    // The operator is optional, so a bare value passes. This is what lets a bracketed condition or
    // the word TRUE stand alone; whether the value is a boolean is left to the database. Only one
    // comparison is taken: "1 = 2 = 3" leaves "= 3" over, which check refuses.
    void parsePredicate()
    {
        parseValue();
        // The order does not matter, because whole tokens are compared and "<" cannot match the
        // start of "<=".
        static const char *const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : comparisons) {
            if (acceptSymbol(op)) {
                parseValue();
                return;
            }
        }
        if (acceptWord("IS")) {
            // The result is ignored on purpose: NOT may be there or not, but NULL must follow.
            acceptWord("NOT");
            if (!acceptWord("NULL"))
                invalidFormula();
            return;
        }
        // A NOT at this place must be followed by IN, LIKE or BETWEEN; "it.a not = 1" ends in the
        // refusal below.
        const bool negated = acceptWord("NOT");
        if (acceptWord("IN")) {
            // Needs at least one value. A subquery is refused too, because SELECT is not among the
            // words parseOperand knows.
            expectSymbol("(");
            parseValue();
            while (acceptSymbol(","))
                parseValue();
            expectSymbol(")");
        } else if (acceptWord("LIKE")) {
            parseValue();
        } else if (acceptWord("BETWEEN")) {
            parseValue();
            if (!acceptWord("AND"))
                invalidFormula();
            parseValue();
        } else if (negated) {
            invalidFormula();
        }
    }

    // Arithmetic: sums of products of (possibly negated) operands.
    void parseValue()
    {
        parseTerm();
        while (acceptSymbol("+") || acceptSymbol("-"))
            parseTerm();
    }

    void parseTerm()
    {
        parseFactor();
        while (acceptSymbol("*") || acceptSymbol("/"))
            parseFactor();
    }

    // Handles leading minus signs by calling itself, counting each against the depth limit that
    // brackets use.
    void parseFactor()
    {
        if (acceptSymbol("-")) {
            if (++m_depth > 200)
                invalidFormula();
            parseFactor();
            --m_depth;
            return;
        }
        parseOperand();
    }

    void parseOperand()
    {
        if (m_pos >= m_tokens.size())
            invalidFormula();
        // The reference stays valid across the calls below, since m_tokens no longer changes once
        // the constructor is done.
        const TToken &t = m_tokens[m_pos];
        if (acceptSymbol("(")) {
            parseExpr();
            expectSymbol(")");
            return;
        }
        if (t.kind == tkNumber || t.kind == tkString) {
            ++m_pos;
            return;
        }
        if (t.kind != tkWord)
            invalidFormula();
        static const QSet<QString> constants = {QStringLiteral("NULL"), QStringLiteral("TRUE"), QStringLiteral("FALSE")};
        // Must match the table aliases in ItemRuleSelect: a join added there can be used in
        // formulas only once its alias is listed here.
        static const QSet<QString> aliases = {QStringLiteral("IT"), QStringLiteral("PR"), QStringLiteral("CS"),
                                              QStringLiteral("CL"), QStringLiteral("ST")};
        static const QSet<QString> functions = {QStringLiteral("UPPER"),    QStringLiteral("LOWER"),
                                                QStringLiteral("TRIM"),     QStringLiteral("COALESCE"),
                                                QStringLiteral("SUBSTR"),   QStringLiteral("LENGTH")};
        const QString word = t.text;
        ++m_pos;
        if (constants.contains(word))
            return;
        // Any word is accepted after the dot, even a keyword. A column that does not exist comes
        // to light only when the database runs the formula.
        if (aliases.contains(word) && acceptSymbol(".")) {
            if (m_pos >= m_tokens.size() || m_tokens[m_pos].kind != tkWord)
                invalidFormula();
            ++m_pos;
            return;
        }
        // A function name counts only with its bracket and at least one argument, so "upper" and
        // "upper()" are both refused.
        if (functions.contains(word) && acceptSymbol("(")) {
            parseExpr();
            while (acceptSymbol(","))
                parseExpr();
            expectSymbol(")");
            return;
        }
        invalidFormula();
    }

    const QString &m_text;
    QList<TToken> m_tokens;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

// Empty parts are skipped and duplicates kept: "3, 7,,9" gives 3, 7 and 9, and an empty text gives
// an empty list. A part that is no number or does not fit an int throws, so a bad list is not
// silently shortened.
QList<int> ParseIdList(const QString &ids)
{
    QList<int> result;
    for (const QString &part : ids.split(u',')) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(p));
        result.append(v);
    }
    return result;
}

namespace {

// Takes the ids from the first column of an executed query and closes it, leaving it ready for the
// rule statement.
QList<int> ReadIds(TPgQuery &query)
{
    QList<int> ids;
    while (!query.Eof()) {
        // A unit without lines contributes no item.
        if (!query.Fields(0).IsNull())
            ids.append(query.Fields(0).AsInteger());
        query.Next();
    }
    query.Close();
    return ids;
}

} // namespace

TSlotting::TSlotting(const void *owner) : FOwner(owner), FNow([] { return QDateTime::currentDateTime(); })
{
}

void TSlotting::SetClock(std::function<QDateTime()> now)
{
    // An empty function brings back the system clock, so FNow can always be called.
    FNow = now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); });
}

bool TSlotting::IsSlottingEnabled(TPgQuery &query)
{
    const QDateTime now = FNow();
    // Whole minutes are compared: 659 seconds give 10 and keep the stored answer, 660 give 11 and
    // read again, so a changed key can take up to eleven minutes to show. qAbs makes a clock that
    // was set far back lead to a new read as well.
    if (FLastCheck.isValid() && qAbs(FLastCheck.secsTo(now)) / 60 <= 10)
        return FEnabled;
    FSQL = QStringLiteral("Select a.KEY_VALUE From SystemKeys a Where a.KEY_NAME = 'SLOTTING_ENABLED'");
    RunSQL(query, FSQL);
    // Without the key slotting is off, and that answer is kept for the same time as any other.
    if (query.Eof()) {
        FEnabled = false;
    } else {
        const QString value = query.Fields(0).AsString();
        // The value is not trimmed: "1" and "true" in any case switch slotting on, while " 1" does
        // not.
        FEnabled = value == QLatin1String("1") || value.toUpper() == QLatin1String("TRUE");
    }
    query.Close();
    // Stamped only after a successful read; if the query throws, the next call tries again.
    FLastCheck = now;
    return FEnabled;
}

// False means no enabled rule, which callers take as allowed. The types in use are 1 for a
// building, 2 for an area and 3 for a bin.
bool TSlotting::GetRuleFormula(TPgQuery &query, int targetType, int targetId, QString &formula)
{
    formula.clear();
    query.Close();
    query.SetSQL(QStringLiteral("Select a.RULEFORMULA From ITEMRULES a Where a.TARGETTYPE = :TARGETTYPE "
                                "and a.TARGETID = :TARGETID and a.RULEENABLED = 1 Limit 1"));
    query.ParamByName("TARGETTYPE").SetAsInteger(targetType);
    query.ParamByName("TARGETID").SetAsInteger(targetId);
    query.Execute();
    const bool found = !query.Eof();
    // Whether a rule exists is returned apart from its text, so an enabled rule with an empty
    // formula does not pass for no rule; CheckRuleFormula refuses it later.
    if (found)
        formula = query.Fields(0).AsString();
    query.Close();
    return found;
}

// The left joins keep an item that lacks a product, customer, client or storage type; its columns
// are then null in the formula. The text ends in a blank so that callers can add their Where
// directly.
QString TSlotting::ItemRuleSelect()
{
    return QStringLiteral("Select it.itemid From Items it "
                          "left join ProductMaster pr on it.productid = pr.productid "
                          "left join Customers cs on it.customerid = cs.customerid "
                          "left join Clients cl on cs.clientid = cl.clientid "
                          "left join StorageTypes st on st.storagetypeid = pr.storagetypeid ");
}

void TSlotting::CheckRuleFormula(const QString &formula)
{
    TRuleFormulaChecker(formula).check();
}

// After the check of the shape, a trial run lets the database judge column names and types. Only
// success or failure counts, so it does not matter whether item 1 exists or matches.
void TSlotting::ValidateRuleFormula(TPgQuery &query, const QString &formula)
{
    CheckRuleFormula(formula);
    try {
        // In PostgreSQL a failed statement makes the rest of its transaction unusable. The
        // savepoint confines a bad formula to the trial run, so that the caller's transaction can
        // go on.
        std::optional<TPgSavepoint> savepoint;
        if (query.Connection() && query.Connection()->InTransaction())
            savepoint.emplace(*query.Connection());
        RunSQL(query, ItemRuleSelect() + QStringLiteral("Where it.ItemID = 1 and ") + formula + QStringLiteral(" limit 1"));
        query.Close();
        if (savepoint)
            savepoint->Release();
    } catch (...) {
        throw Exception(QStringLiteral("The rule formula is invalid"));
    }
}

// The ids are parsed first, so a malformed list throws before the formula is looked at.
bool TSlotting::ItemsMatchFormula(TPgQuery &query, const QString &itemIds, const QString &formula)
{
    return listMatches(query, ParseIdList(itemIds), formula);
}

// True as soon as one item satisfies the formula: with items 4 and 9, of which only 9 matches, the
// answer is true.
bool TSlotting::listMatches(TPgQuery &query, const QList<int> &itemIds, const QString &formula)
{
    // Comes before the test for an empty list, so a malformed formula is reported even when there
    // are no items. It runs on every call because the text is about to become part of the SQL.
    CheckRuleFormula(formula);
    if (itemIds.isEmpty())
        return false;
    // The brackets around the formula are needed because AND binds tighter than OR. Without them
    // "a or b" would read as "(listed and a) or b" and match items outside the list.
    FSQL = ItemRuleSelect() + QStringLiteral("Where it.ItemID = any(:ITEMIDS::int[])") + QStringLiteral("  and (")
        + formula + QStringLiteral(") ") + QStringLiteral("Limit 1 ");
    std::optional<TPgSavepoint> savepoint;
    if (query.Connection() && query.Connection()->InTransaction())
        savepoint.emplace(*query.Connection());
    query.Close();
    query.SetSQL(FSQL);
    query.ParamByName("ITEMIDS").SetAsString(IdArrayText(itemIds));
    query.Execute();
    const bool matched = !query.Eof();
    query.Close();
    if (savepoint)
        savepoint->Release();
    return matched;
}

// The meaning of id depends on kind: an item for ckItem, otherwise a unit whose distinct items are
// read from its lines. The formula is fetched first, so a target without a rule costs no read of
// the lines.
bool TSlotting::targetAllowed(TPgQuery &query, TCheckKind kind, int id, int targetType, int targetId)
{
    QString formula;
    if (!GetRuleFormula(query, targetType, targetId, formula))
        return true;
    QList<int> items;
    if (kind == ckItem) {
        items.append(id);
    } else {
        query.Close();
        query.SetSQL(QStringLiteral("Select distinct a.ITEMID From HULINE a Where a.HUID = :HUID"));
        query.ParamByName("HUID").SetAsInteger(id);
        query.Execute();
        items = ReadIds(query);
    }
    // A unit without lines holds nothing a rule could refuse.
    if (items.isEmpty())
        return true;
    return listMatches(query, items, formula);
}

bool TSlotting::HUTargetAllowed(TPgQuery &query, int huId, int targetType, int targetId)
{
    return targetAllowed(query, ckHU, huId, targetType, targetId);
}

bool TSlotting::ItemTargetAllowed(TPgQuery &query, int itemId, int targetType, int targetId)
{
    return targetAllowed(query, ckItem, itemId, targetType, targetId);
}

// Pools the items of all units on the pallet, so one matching item on one unit allows the whole
// pallet. The left join returns a null item for a unit without lines, which ReadIds drops.
bool TSlotting::PalletTargetAllowed(TPgQuery &query, const QString &palletNo, int targetType, int targetId)
{
    QString formula;
    if (!GetRuleFormula(query, targetType, targetId, formula))
        return true;
    query.Close();
    query.SetSQL(QStringLiteral("Select distinct b.ITEMID From HUHEADER a left join HULINE b on a.HUID = b.HUID "
                                "Where a.PALLETNO = :PALLETNO"));
    query.ParamByName("PALLETNO").SetAsString(palletNo);
    query.Execute();
    const QList<int> items = ReadIds(query);
    if (items.isEmpty())
        return true;
    return listMatches(query, items, formula);
}

// Tests the building, then the area, then the bin, and stops at the first refusal, whose level
// stays in FFailLevel as 1, 2 or 3.
bool TSlotting::allowed(TPgQuery &query, TCheckKind kind, int id, int buildingId, int areaId, int binId)
{
    // Reset before anything can return or throw, so an allowed or failed check does not show the
    // level of an earlier one.
    FFailLevel = 0;
    if (!IsSlottingEnabled(query))
        return true;
    // Tested only while slotting is on, so a caller passing building 0 gets true until slotting is
    // enabled and an exception after that.
    if (buildingId == 0)
        throw Exception(kind == ckHU ? QStringLiteral("HUAllowed:  BuildingID cannot be zero")
                                     : QStringLiteral("ItemAllowed:  BuildingID cannot be zero"));
    if (!targetAllowed(query, kind, id, 1, buildingId)) {
        FFailLevel = 1;
        return false;
    }
    // An area of 0 skips this level, and a bin of 0 the next, so targets known only in part can be
    // checked as well.
    if (areaId != 0 && !targetAllowed(query, kind, id, 2, areaId)) {
        FFailLevel = 2;
        return false;
    }
    if (binId != 0 && !targetAllowed(query, kind, id, 3, binId)) {
        FFailLevel = 3;
        return false;
    }
    return true;
}

bool TSlotting::HUAllowed(TPgQuery &query, int huId, int buildingId, int areaId, int binId)
{
    return allowed(query, ckHU, huId, buildingId, areaId, binId);
}

bool TSlotting::ItemAllowed(TPgQuery &query, int itemId, int buildingId, int areaId, int binId)
{
    return allowed(query, ckItem, itemId, buildingId, areaId, binId);
}

// Pallets are checked against building and area only. FFailLevel is not touched here, so it says
// nothing about a refused pallet.
bool TSlotting::PalletAllowed(TPgQuery &query, const QString &palletNo, int buildingId, int areaId)
{
    if (!IsSlottingEnabled(query))
        return true;
    if (buildingId == 0)
        throw Exception(QStringLiteral("PalletAllowed:  BuildingID cannot be zero"));
    if (!PalletTargetAllowed(query, palletNo, 1, buildingId))
        return false;
    if (areaId != 0 && !PalletTargetAllowed(query, palletNo, 2, areaId))
        return false;
    return true;
}
