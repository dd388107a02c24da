/*
 * Loads bin slotting rules from a text file into ITEMRULES, under target type 3. Import opens the
 * transaction and hands every line but headings to importLine, which checks building, bin and
 * formula and then updates or inserts. A bin that is not found is just counted, while other
 * refusals are thrown up to Import, which rolls everything back. The last building checked is kept
 * in members from one line to the next.
 */
#include "dbadmin/repairs/uSlottingRulesImport.h"

#include "core/business/uCore.h"
#include "core/business/uLayoutImport.h"
#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

namespace {

// Positions count from zero, so fFormula = 23 is the 24th field.
enum TField { fBuildingNo = 0, fBinNo = 1, fEnabled = 2, fFormula = 23 };

QString FieldOf(const QStringList &fields, int index)
{
    // A line that is too short gives an empty field instead of an index out of range.
    return index < fields.size() ? fields[index].trimmed() : QString();
}

} // namespace

TCSlottingRulesImport::TCSlottingRulesImport(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCSlottingRulesImport::FormulaOf(const QString &field)
{
    // "F(1|2) note" becomes "F(1,2)". The file needs the bar because Import splits lines at
    // commas.
    const int close = field.indexOf(QLatin1Char(')'));
    if (close < 0)
        return QString();
    QString formula = field.left(close + 1);
    formula.replace(QLatin1Char('|'), QLatin1Char(','));
    return formula.trimmed();
}

void TCSlottingRulesImport::CheckFormula(const QString &formula)
{
    const QString invalid = QStringLiteral("The rule formula is invalid");
    for (const char *token : {";", "--", "/*"})
        if (formula.contains(QLatin1String(token)))
            throw Exception(invalid);
    // The trial runs the file's text against the database: whatever it does is undone,
    // and a runaway formula is stopped.
    TPgSavepoint trial(*FQuery.Connection());
    try {
        // The value is in milliseconds, so five seconds. Set Local acts within the current
        // transaction, and the rollback to the savepoint also restores the earlier limit.
        RunSQL(FQuery, QStringLiteral("Set Local statement_timeout = 5000"));
        FCore.ValidateRuleFormula(FQuery, formula);
    } catch (...) {
        FQuery.Close();
        // After a failed statement PostgreSQL accepts no more work until this rollback, and
        // Import's transaction has to stay usable.
        trial.RollbackTo();
        throw Exception(invalid);
    }
    trial.RollbackTo();
}

TSlottingRulesCounts TCSlottingRulesImport::Import(const QString &fileName)
{
    const QStringList lines = TCLayoutImport::ReadLines(fileName);
    TSlottingRulesCounts counts;
    // Forgets the building of an earlier run, which may have been deleted since.
    FHaveBuilding = false;
    int position = 0;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const QString &line : lines) {
        if (OnProgress)
            OnProgress(++position, int(lines.size()));
        const QStringList fields = line.split(QLatin1Char(','));
        // Skips a heading wherever it stands in the file, not just on the first line.
        if (FieldOf(fields, fBuildingNo) == HeadingField)
            continue;
        try {
            importLine(fields, counts);
        } catch (const std::exception &e) {
            FQuery.Close();
            transaction.Rollback();
            throw Exception(QStringLiteral("Error with Bin no ") + FieldOf(fields, fBinNo) + QStringLiteral("\n\n") +
                            QString::fromUtf8(e.what()));
        }
    }
    transaction.Commit();
    return counts;
}

void TCSlottingRulesImport::importLine(const QStringList &fields, TSlottingRulesCounts &counts)
{
    const QString buildingNo = FieldOf(fields, fBuildingNo);
    const QString binNo = FieldOf(fields, fBinNo);
    if (buildingNo.isEmpty())
        throw Exception(QStringLiteral("Building number cannot be blank"));
    if (binNo.isEmpty())
        throw Exception(QStringLiteral("Bin number cannot be blank"));
    if (binNo.size() != 8)
        throw Exception(QStringLiteral("Invalid bin number - not 8 characters long"));
    // Consecutive lines of one building cost a single lookup.
    if (!FHaveBuilding || buildingNo != FLastBuildingNo) {
        if (SelectInt(FQuery, QStringLiteral("Select count(*) From BUILDINGS Where BUILDINGNO = :NO"),
                      {{QStringLiteral("NO"), buildingNo}}) == 0)
            throw Exception(QStringLiteral("Building does not exist"));
        FLastBuildingNo = buildingNo;
        FHaveBuilding = true;
    }
    const int binID = SelectInt(FQuery, QStringLiteral("Select BINID From BINS Where BINNO = :NO Order By BINID Limit 1"),
                                {{QStringLiteral("NO"), binNo}}, -1);
    // The line is dropped before its formula is tried.
    if (binID < 0) {
        ++counts.BinErrors;
        return;
    }
    const QString formula = FormulaOf(FieldOf(fields, fFormula));
    if (!formula.isEmpty())
        CheckFormula(formula);
    // "Y" without a formula is stored as disabled.
    const bool enabled = FieldOf(fields, fEnabled).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 &&
                         !formula.isEmpty();
    const int ruleID = SelectInt(FQuery,
                                 QStringLiteral("Select RULEID From ITEMRULES Where TARGETTYPE = 3 And TARGETID = :BINID "
                                                "Order By RULEID Limit 1"),
                                 {{QStringLiteral("BINID"), binID}}, -1);
    // An empty formula clears and disables an existing rule, but does not create a new one.
    if (ruleID >= 0) {
        RunSQL(FQuery, QStringLiteral("Update ITEMRULES Set RULEENABLED = :ENABLED, RULEFORMULA = :FORMULA "
                                      "Where RULEID = :RULEID"),
               {{QStringLiteral("ENABLED"), enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula},
                {QStringLiteral("RULEID"), ruleID}});
        ++counts.Updated;
    } else if (!formula.isEmpty()) {
        RunSQL(FQuery, QStringLiteral("Insert Into ITEMRULES (RULEID, TARGETTYPE, TARGETID, RULEENABLED, RULEFORMULA) "
                                      "Values (:RULEID, 3, :BINID, :ENABLED, :FORMULA)"),
               {{QStringLiteral("RULEID"), GetNextSequenceValue(FQuery, QStringLiteral("GEN_RULEID"))},
                {QStringLiteral("BINID"), binID},
                {QStringLiteral("ENABLED"), enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula}});
        ++counts.Inserted;
    }
    FQuery.Close();
}
