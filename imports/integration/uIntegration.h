#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// What the interface-file list is filtered by; blank texts and 0 apply no condition.
struct TIntFileFilter
{
    QString Direction;   // "In" or "Out"; blank for both
    int StatusID = 0;    // on any of the three tracks
    QString FileName;
    QString Contents;
    bool AllDates = true;
    bool ByModifyDate = false;
    QDateTime From;
    QDate To;
};

// What the e-mail list is filtered by.
struct TEmailFilter
{
    int StatusID = 0;
    bool AllDates = true;
    QDateTime From;
    QDate To;
};

// The manual moves on the interface files and the e-mail queue that the outside
// processors work from. Each write runs in a transaction of its own and rolls back whole.
class TCIntegration
{
public:
    TCIntegration(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    static QString FilesSQL(const TIntFileFilter &filter, const QString &orderBy, TSqlParams &params);
    static QString EmailsSQL(const TEmailFilter &filter, const QString &orderBy, TSqlParams &params);
    // The file's error rows as "NODEINFO | ERRORMSG" lines; empty when it has none.
    QString ErrorLines(int intFileID);

    // Moves the files' track (statusid, statusid_2 or statusid_3) to 1013, 1012 or 1014,
    // each only from the one status the move needs as stored now, with a history row for
    // the user; gives how many moved.
    int SetIntFileStatus(const QList<int> &intFileIDs, int newStatus, const QString &statusColumn);
    // Puts the e-mails back into the queue as "Pending"; gives how many.
    int ResendEmails(const QList<int> &emailIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
