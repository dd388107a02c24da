#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// The list filter of the destination hubs screen; blank texts and courier 0 do not filter.
struct TDestHubFilter {
    int CourierID = 0;
    QString DestHubID;
    QString DestHubNo;  // any letter case; "*" or "%" make it a pattern
    QString PostalCode; // "*" or "%" make it a pattern
};

struct TDestHubInput {
    int DestHubID = 0; // 0 adds a row
    int CourierID = 0;
    QString Name;
    QString PostalCode;
    TLoadedRows Loaded; // the row as the window showed it
};

// Destination hubs: a courier and a four-digit postal code mapped to the courier's hub.
class TCDestHubs
{
public:
    TCDestHubs(TCore &core, TPgQuery &query);

    // Puts the filtered list's statement and its values on query (not opened).
    static void PrepareList(TPgQuery &query, const TDestHubFilter &filter, const QString &order);

    // The first failing check's message (shown as a warning), or empty.
    static QString Validate(const TDestHubInput &input);
    // Inserts or updates the row; returns its id.
    int Save(const TDestHubInput &input);
    void Delete(const QList<int> &destHubIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
