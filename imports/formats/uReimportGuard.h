#pragma once
#include "imports/engine/uImport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TPgQuery;

// Keeps a file that is logged again under its name from booking its records twice: a
// record is booked when a line of a log file of the same type and name, at the same line
// number with the same text, was imported (1011 without a result message).
class TReimportGuard
{
public:
    // Reads the file's identity and, for a named file, waits for any other import of the
    // same identity (lockKind names the format) until the end of the transaction.
    void Open(TPgQuery &query, int logFileID, const QString &lockKind);
    // Of the records given by line number and text, the positions already booked, with
    // the first log file that booked each.
    // False when no line of the file's identity was booked before: Booked finds nothing.
    bool MayHaveBooked() const { return FBookedBefore; }
    QHash<int, int> Booked(TPgQuery &query, const QList<int> &lineNos, const QStringList &inputs) const;
    // Books the records found by Booked: a line of this very file stays its booking and is
    // added to correct; the others become "Already imported" naming the booking.
    void MarkBooked(TPgQuery &query, const QList<TLogLine> &lines, const QList<std::pair<int, int>> &indexAndBooking,
                    QList<int> &correct) const;

private:
    int FLogFileID = 0;
    int FFileTypeID = 0;
    QString FFileName;
    bool FBookedBefore = false;
};
