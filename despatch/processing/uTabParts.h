#pragma once
#include "core/widgets/uEditHooks.h"

class QLabel;
class QLineEdit;
class QString;
class QWidget;

// The small parts of the order-processing screen's tabs.
// An edit that upper-cases what is typed, by object name.
QLineEdit *TabUpperEdit(QWidget *owner, const char *name);
// A value label by object name, "..." until something is shown.
QLabel *TabValueLabel(QWidget *owner, const char *name, const QString &text);
QLabel *TabValueLabel(QWidget *owner, const char *name);
