#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QLayout;
class QObject;
class QPushButton;
class QWidget;
class TDataSource;
class TDBGrid;
class TPgConnection;
class TPgQuery;
class QGroupBox;
class QMenu;

// One column of a data grid: the field, its title, its width in pixels and whether it
// shows the field as a tick box.
struct TGridColumnSpec {
    QString FieldName;
    QString Title;
    int Width = 64;
    bool CheckBox = false;
};

// The query, its data source and the grid showing it, all owned by the screen.
struct TDataGrid {
    TPgQuery *Query = nullptr;
    TDataSource *Source = nullptr;
    TDBGrid *Grid = nullptr;
};

// The list every grid screen starts from: a query named queryName on connection, a
// row-select grid named gridName with alternate row colours and the given columns.
TDataGrid MakeDataGrid(QWidget *owner, TPgConnection *connection, const char *queryName, const char *gridName,
                       const QList<TGridColumnSpec> &columns);

// A bold title line (lblTitle) with an optional plain subtitle (lblSubTitle) under it,
// added to layout. Gives the title label.
QLabel *AddTitleBanner(QBoxLayout *layout, QWidget *owner, const QString &title, const QString &subtitle = QString());

// A group box named name with the title, holding content alone.
QGroupBox *MakeGroupBox(QWidget *owner, const char *name, const QString &title, QWidget *content);

// A pop-up menu named name that opens over the grid on a right click.
QMenu *MakeGridPopup(TDBGrid *grid, const char *name, QWidget *owner);

// One push button: its object name and caption.
struct TButtonSpec {
    const char *Name;
    QString Caption;
    bool IsDefault = false;
};

// A right-aligned row of push buttons added to layout; gives the buttons in the order asked.
QList<QPushButton *> AddButtonRow(QBoxLayout *layout, QWidget *owner, std::initializer_list<TButtonSpec> buttons);

// Enter in any text field of the filter panel clicks its Show button.
void ClickOnEnter(QWidget *panel, QPushButton *button);
// Enter in the field runs the action and nothing else: in a dialog it would also press
// the default button (Add, OK), which the user did not ask for.
void RunOnEnter(QLineEdit *field, QObject *context, const std::function<void()> &run);

// Runs an action on a left click of a widget that has no click signal (a label).
void OnClick(QWidget *widget, std::function<void()> action);

// Lays out the edit panel under a list: the fields over Save (btnSave, the default) and
// Cancel (btnCancel, also Esc), each calling its handler in context; Enter in a field saves.
// The panel starts hidden.
void LayOutEditPanel(QWidget *panel, QLayout *fields, QObject *context, const std::function<void()> &save,
                     const std::function<void()> &cancel);

// The Add, Edit and Delete items (miAdd, miEdit, miDelete) of a list's pop-up, each
// calling its handler in context.
void AddListEditItems(QMenu *popup, QObject *context, const std::function<void()> &add,
                      const std::function<void()> &edit, const std::function<void()> &remove);

// Widens the grid's visible columns to their titles and the values of the rows in view
// (up to MaxFitWidth), as the data grid sizes its own: a column only widens, and one
// the header stretches or sizes itself is left alone.
class QTableView;
void FitColumnsToValues(QTableView *grid);
constexpr int MaxFitWidth = 400;
// Fits the grid's columns after every fill of its model (rows put in, values set, a
// reset), once the fill is done.
void FitColumnsOnFill(QTableView *grid);
// FitColumnsOnFill for every item grid under screen other than the data grids, which
// follow their own rule.
void FitTablesOnFill(QWidget *screen);
// Widens the list (never narrows it) to show the entry it shows, up to MaxFitComboWidth.
class QComboBox;
void FitComboToValues(QComboBox *box);
constexpr int MaxFitComboWidth = 480;
// Every look-up list under screen that sizes itself to its contents widens to show its
// entry after each fill and each change of entry (a list that chose another rule keeps it).
void FitCombosOnFill(QWidget *screen);
