#pragma once
#include "reports/workbook/uFlexCelReports.h"

#include <QDate>

// Report 29's condition over D (delivery), C (customer) and I (item): the acceptance in
// the period, and the client and customer when one is chosen (0 for "[all]"); every
// value bound.
TReportFilter VixReport29Condition(const QDate &fromDate, const QDate &toDate, int clientID, int customerID);
