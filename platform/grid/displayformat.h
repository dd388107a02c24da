#pragma once
#include <QString>

// How the grids show values where a screen sets no form of its own: date-times as
// "dd/mm/yyyy hh:nn" (as the status bar), dates as "dd/mm/yyyy", money as "#,##0.00".

// The server's ISO text of a date or date-time ("2026-12-17 08:31:22.5+00") in the
// display form; text it does not read as one (infinity, BC dates) comes back unchanged.
QString DisplayDate(const QString &iso);
QString DisplayDateTime(const QString &iso);

// Fields that hold money: prices, costs and amounts.
bool IsMoneyFieldName(const QString &fieldName);
// "2299.0000" as "2,299.00"; text that is not a number comes back unchanged.
QString DisplayMoney(const QString &number);
