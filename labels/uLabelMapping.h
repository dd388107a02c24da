#pragma once
#include "labels/uDataStringList.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Merges label data into a template text (already decoded from hex), one finished
// printer text per data list.
//
// The pairs of a list are applied in their order: every occurrence of a pair's name
// (case-sensitive) becomes the value of the first pair of that name ignoring case, so
// of two pairs of one name the first wins, and a value holding the name of a later
// pair gets that replaced as well. Text a pair put in is not searched again by that
// pair. What the template itself still holds between a "[" and the next "]" then becomes
// one blank; a "[" that no "]" follows leaves the rest as it is. Brackets that came in
// with a value are text: a description such as "x [unclosed" never blanks the commands
// after it. All of it is one pass over the template and the values, so the cost grows
// with the template's length, not length times pairs.
//
// Values are made safe for the printer language before they go in: control
// characters become a blank, \ and " are escaped as in quoted data fields, ^ and ~
// (command prefixes) become a blank. Names and the template itself are untouched.
class TCLabelMapping
{
public:
    // Empties MergedLabels, then appends one merged text per list, in their order.
    // A failure leaves the labels merged before it.
    void MergeLabels(const QString &templateText, const TCDataStringLists &labels);
    const QStringList &MergedLabels() const { return FMergedLabels; }

    static QString MergeLabel(const QString &templateText, const TCDataStringList &data);
    static QString PrinterSafeValue(const QString &value);
    // Each "[" up to the next "]" after it becomes one blank, looking only at the text
    // outside values (start, length; in order, not overlapping): what lies between goes too.
    static QString BlankPlaceholders(const QString &text, const std::vector<std::pair<int, int>> &values);

private:
    QStringList FMergedLabels;
};
