#pragma once
#include <QList>
#include <QString>

// One of the fixed label template types, with the label size the editor proposes
// when it is chosen (millimetres).
struct TLabelTemplateType
{
    QString Name;
    bool HasProposal = false;
    int LabelLength = 0;
    int LabelWidth = 0;
    int LabelGap = 0;
};

// The eleven types in the order the editor offers them.
const QList<TLabelTemplateType> &LabelTemplateTypes();

// The type of that name (compared exactly, types being upper case); null when unknown.
const TLabelTemplateType *FindLabelTemplateType(const QString &name);
