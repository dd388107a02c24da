#pragma once
#include <QString>

class QWidget;

// The report front ends live in a later library and are reached by class name.
bool OrderReportAvailable(const QString &className);
// Opens the front end with the order number in its order box, modally when it is a
// dialog; nothing when the class is not registered.
void OpenOrderReport(const QString &className, QWidget *owner, const QString &orderNo);
