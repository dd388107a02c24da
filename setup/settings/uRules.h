#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// A field that a pallet or handling-unit rule counts: the stored code and its shown text.
struct TRuleField {
    QString Code;
    QString Text;
};

enum class TRuleKind { Pallet, HandlingUnit };

// The fields of the product master that pallet rules count, and those of items and
// products that the scanner programs count for one handling unit.
const QList<TRuleField> &RuleFields(TRuleKind kind);

// Adds pallet and handling-unit rules; each add is one transaction on the query given.
class TCRules
{
public:
    TCRules(TCore &core, TPgQuery &query);

    // Gives the new rule's id. The field must be one of RuleFields(kind).
    int Add(TRuleKind kind, const TRuleField &field, int maxCount);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
