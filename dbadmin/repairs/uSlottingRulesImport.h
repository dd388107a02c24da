#pragma once
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

struct TSlottingRulesCounts
{
    int BinErrors = 0;
    int Inserted = 0;
    int Updated = 0;
};

// Once-off import of bin slotting rules from a comma-separated file: building (field 1),
// bin (2), enabled flag (3) and rule formula (24). The whole file is one transaction; the
// first bad line rolls it back and raises "Error with Bin no X", an empty line and why.
class TCSlottingRulesImport
{
public:
    TCSlottingRulesImport(TCore &core, TPgQuery &query);

    std::function<void(int, int)> OnProgress;

    TSlottingRulesCounts Import(const QString &fileName);

    // Field 24 as a formula: "|" for ",", cut after the first ")"; none makes it empty.
    static QString FormulaOf(const QString &field);
    // Refuses statement separators and comments, then tries the formula under a
    // savepoint with a time limit and undoes whatever it did.
    void CheckFormula(const QString &formula);

    static inline const QString HeadingField = QStringLiteral("Building no");

private:
    void importLine(const QStringList &fields, TSlottingRulesCounts &counts);

    TCore &FCore;
    TPgQuery &FQuery;
    QString FLastBuildingNo;
    bool FHaveBuilding = false;
};
