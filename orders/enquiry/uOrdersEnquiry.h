#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The criteria of the orders screen.
struct TOrdersFilter
{
    enum TStatus { stAny, stOpen, stOpenWIP, stWIP, stClosed };
    QString OrderNo;         // blank: any; "*" or "%" make it a pattern
    int ClientID = 0;        // 0: the user's clients
    QList<int> UserClientIDs;
    int OrderTypeID = 0;     // 0: any
    QDate From = QDate(2008, 6, 1), To = QDate::currentDate(); // the end day counts whole
    TStatus Status = stOpen;
    bool ExportedOnly = false;
    bool BlockedOnly = false;
    QString Sort;            // the grid's sort list; names not of the statement are left out
};

struct TOrdersStatement
{
    QString SQL;
    TSqlParams Params;
};

// The statements the orders screen lists with; every typed value travels bound.
class TCOrdersEnquiry
{
public:
    static TOrdersStatement Orders(const TOrdersFilter &filter);
    static TOrdersStatement Lines(int orderID, const QString &sort);
    static TOrdersStatement Summary(int orderID);
    static TOrdersStatement Stock(int orderLineID);
    static TOrdersStatement LineDetail(int orderLineID);

    // The columns of the order statement a sort may name.
    static const QStringList &OrderColumns();
    // The sort list kept to names of columns (and " DESC"), the rest left out.
    static QString SortOf(const QString &sort, const QStringList &columns);
};
