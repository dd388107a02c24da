#pragma once
#include <QList>

// Sharing short stock out over the lines of a scaled run, one unit at a time: each
// group of lines (one product, with or without the customer) gives its available units
// to the first of its lines in the list that can still take one, and after each unit
// the list is re-ordered so that lines holding nothing come first and the least filled
// of the others follow.
struct TShareLine
{
    int Group = 0; // index of its group, groups in the order they were made
    int Units = 0; // units it asks for
};

// The units given to each line, in the order of lines. available holds each group's
// available units.
QList<int> ShareOut(const QList<TShareLine> &lines, const QList<int> &available);

// The same by the literal rule (n bubble passes over the whole list after every unit);
// the reference the tests and the benchmark hold ShareOut to.
QList<int> ShareOutReference(const QList<TShareLine> &lines, const QList<int> &available);
