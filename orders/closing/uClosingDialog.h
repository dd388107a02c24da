#pragma once
#include <QStringList>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class TPgQuery;

// The top of the rollback and cancel dialogs: the order number in bold over the lines
// that say what the action does. Gives the number label.
QLabel *AddClosingHeader(QBoxLayout *layout, QWidget *owner, const QStringList &lines);

// Shows the order's number, or "[Unknown]"; a missing order, and a closed one without
// the full permission (with its message), disable Continue. True when the dialog may go on.
bool ShowClosingOrder(TPgQuery &query, int orderID, QLabel *orderNo, QPushButton *continueButton);
