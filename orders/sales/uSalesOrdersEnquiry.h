#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QList>
#include <QString>

// The criteria of the sales order enquiry.
struct TSalesOrdersFilter
{
    QString SalesOrderNo;
    int ClientID = 0; // 0: the user's clients
    QList<int> UserClientIDs;
    QDate From = QDate(2008, 6, 1), To = QDate::currentDate(); // the end day counts whole
    bool Open = true, Closed = false;                          // neither: any status
    QString Sort;
};

struct TSalesOrdersStatement
{
    QString SQL;
    TSqlParams Params;
};

class TCSalesOrdersEnquiry
{
public:
    static const QStringList &StageColumns();
    // One row per sales order with the sums of its orders' lines (empty without lines).
    static TSalesOrdersStatement SalesOrders(const TSalesOrdersFilter &filter);
    // The sales order's lines per product, customer and attributes.
    static TSalesOrdersStatement Lines(int salesOrderID, const QString &sort);
    // The open sales orders of the picker, narrowed by the filled filters.
    static TSalesOrdersStatement OpenSalesOrders(const QString &salesOrderNo, const QString &orderNo,
                                                 const QString &destNo, const QString &destName1);
};
