#pragma once
#include "imports/engine/uImport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TPgQuery;

// Keeps a file that is logged again from booking its records twice. A repeat is known by
// what a record books (the order line of an order that already holds that input at that
// line number), or by a whole file equal, line for line, to one imported before; never by
// the file's name.
namespace reimport {

// The log file of the same type, imported whole (all its lines 1011), whose lines are this
// file's lines line for line: this very file when it was imported itself, else the first
// such; 0 for none. Inside the caller's transaction, which it keeps from judging a file of
// the same content at once with another workstation.
int EqualImportedFile(TPgQuery &query, int logFileID);

// One detail record as it would book an order line.
struct TOrderInput
{
    int LogDetailID = 0;
    int OrderID = 0;
    int LineNo = 0;
    QString InputLine;
};

// Of the records, the positions whose order already holds their input at their line number
// (as a line's own input or in its history), with that order line's number; the value is
// negative when the record's log line booked it itself (imported and still correct).
QHash<int, int> BookedOrderInputs(TPgQuery &query, const QList<TOrderInput> &inputs);

// Marks the lines imported with "Already imported" and the data that names the booking.
void MarkAlreadyImported(TPgQuery &query, const QList<int> &logDetailIDs, const QStringList &data);

} // namespace reimport
