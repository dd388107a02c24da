#pragma once
#include "reports/workbook/uFlexCelReports.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the inventory report screens select, as plain values: ids of 0 for "[all]",
// texts as typed.
struct TInventorySelection
{
    int ClientID = 0;
    QList<int> UserClientIDs; // what "[all]" clients means
    QString ClientText;
    int CustomerID = 0;
    QString CustomerText;
    QString CustomerWord = QStringLiteral("Customer"); // the site's word for it
    QString DepartmentNo;
    QString DepartmentText;
    QString ItemAtt1, ItemAtt2, StyleNo, ColourDesc, SizeDesc, SKUNo;

    // True when no customer and no text narrows the selection.
    bool AllCustomers() const;
};

// The conditions over I (item), P (product) and C (customer); every value bound.
TReportFilter InventoryConditions(const TInventorySelection &selection, bool withProduct = true);
// The reconciliation's criteria lines, in screen order.
QStringList InventoryReconCriteria(const TInventorySelection &selection);
// The bucket (1 to 5) of a line ageDays old under the limits r1 to r4.
int StockAgeBucket(double ageDays, int r1, int r2, int r3, int r4);
