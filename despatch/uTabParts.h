#pragma once
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;
class TCOrderLabels;
class TDBGrid;
class TPgConnection;
class TPgQuery;

// What the tabs of the order-processing screen share; the screen passes it to each tab.
struct TProcessOrdersContext {
    // The screen: owner of the dialogs and forms a tab opens.
    QWidget *Screen = nullptr;
    // The connection every tab's queries run on.
    TPgConnection *Connection = nullptr;
};

// The small parts of the order-processing screen's tabs.
// An edit that upper-cases what is typed, by object name.
QLineEdit *TabUpperEdit(QWidget *owner, const char *name);
// A value label by object name, "..." until something is shown.
QLabel *TabValueLabel(QWidget *owner, const char *name, const QString &text);
QLabel *TabValueLabel(QWidget *owner, const char *name);
QPushButton *TabButton(QWidget *owner, const char *name, const QString &caption);
// The label reprints of the despatch and confirm tabs: "printed", or none.
void ShowLabelResult(bool printed, const QString &none);
// "No labels were printed..." for an order's labels.
QString NoLabelsForOrderText();
// Reprints the despatch labels of the DU in the list's current row; nothing on an empty list.
void ReprintDULabelsOfRow(TPgQuery &list, TPgQuery &prints);
// "Print label(s) for specific Order": asks the order number and prints its labels.
void AskAndPrintOrderLabels(TPgQuery &query);
// Reprints the labels of every selected row of the list, waiting a little between them,
// the button off meanwhile; shows how many printed nothing. A raised failure ends the run.
void PrintSelectedLabels(TPgQuery &query, TDBGrid *grid, const char *field, QPushButton *button,
                         const std::function<bool(TCOrderLabels &, const QString &)> &print);
