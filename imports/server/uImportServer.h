#pragma once
#include "core/db/uDatabasePG.h"
#include "imports/engine/uImport.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The import log's status writes and reads behind the import server screen. Each write
// runs in a transaction of its own on the given query.
class TCImportServer
{
public:
    TCImportServer(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // Types the interface-file service runs itself; the desktop only queues them.
    static bool IsServerSideType(const QString &processType);
    // The file list: created from `from` up to the end of the `to` date; rejectsOnly keeps 1012 and 1010.
    static QString FileHeadersSQL(bool rejectsOnly);
    static TSqlParams FileHeadersParams(const QDateTime &from, const QDate &to);
    // The lines of one file under the line filter ("[all]", "Rejected", "Accepted", "Correct").
    static QString FileDetailSQL(const QString &lineFilter);

    // Rerun stamp with date and user, and 1014 for a server-side type, which is queued only
    // while it is still new or rejected (else refused with FileChangedText).
    void StampRerun(int logFileID, bool queue);
    // Accept a file still at 1012, reject one still at 1013; a file another workstation
    // moved meanwhile is refused.
    void AcceptFile(int logFileID);
    void RejectFile(int logFileID);
    // Accepts every 1012 file; gives how many.
    int AcceptAllFiles();
    // The file's input lines in line order.
    QStringList FileLines(int logFileID);

    static inline const QString &FileChangedText = TImport::FileChangedText;

private:
    void SetStatus(int logFileID, int from, int to, bool stampAccept);

    TCore &FCore;
    TPgQuery &FQuery;
};

// Writes the lines as a text file, one a line; raises with the file's name on failure.
void SaveLinesToFile(const QString &path, const QStringList &lines);
