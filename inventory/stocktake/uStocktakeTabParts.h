#pragma once
#include "inventory/stocktake/uStocktake.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDBGrid;
class TFilterPanelLayout;
class TfrmBase;
class TJHComboBox;
class TPgQuery;

// The four counting-method radios of a tab, in method-id order.
using TMethodRadios = std::array<QRadioButton *, 4>;

// The product and item filter controls of a search tab.
struct TItemFilterEdits {
    TJHComboBox *Customer = nullptr, *Dep = nullptr;
    QLineEdit *Style = nullptr, *Size = nullptr, *Colour = nullptr, *SKU = nullptr, *ItemAtt1 = nullptr,
              *ItemAtt2 = nullptr;
    std::array<QLineEdit *, 3> ItemAttValue{};
};

// What the stocktake screen's tabs share, made by the screen and handed to each.
struct TStocktakeTabContext {
    // The screen: its loading flag, and the owner of the dialogs a tab opens.
    TfrmBase *Screen = nullptr;
    // The query the tabs' services read and write through ("qryWork").
    TPgQuery *Work = nullptr;
    // The second query a release needs to archive emptied HUs, on the same connection.
    TPgQuery *ArchiveWork = nullptr;
    // The counting method chosen last on any tab.
    int MethodID = 2;
};

namespace stocktake_tabs {

// The days before today each range entry starts on.
inline constexpr int RangeDays[] = {0, 2, 6, 13, 30, 30};

// A group of the four method radios named prefix0..prefix3, the given one selected.
QGroupBox *MethodGroup(QWidget *owner, const char *name, const QString &prefix, TMethodRadios &radios, int selected);
// The method of the group's selected radio into the context; the previous one stays
// when none is selected.
void ChooseMethod(TStocktakeTabContext &context, const TMethodRadios &radios);
QPushButton *Button(QWidget *owner, const char *name, const QString &caption);
QString KeyOf(TJHComboBox *box);
// Customer, product and item filters, named edt/cmb + prefix + the caption's name.
void PlaceItemFilters(TFilterPanelLayout &filter, const QString &prefix, TItemFilterEdits &e);
TStocktakeItemFilter ReadItemFilters(const TItemFilterEdits &e);
// A search tab: the filters with the options, methods and buttons beside them, the
// results below.
void LayOutSearchTab(QWidget *tab, QWidget *filterPanel, std::initializer_list<QWidget *> side, TDBGrid *grid);
// The results grid's pop-up with its one "Add to stock take" item.
QAction *AddToStocktakeItem(TDBGrid *grid, const char *popupName, const char *itemName, QWidget *owner);
// The Show and add buttons of a search tab side by side.
QWidget *ButtonPair(QWidget *owner, QPushButton *&show, QPushButton *&add, const char *showName, const char *addName,
                    const QString &addCaption);
// Date-time columns as wide as a value needs ("dd/mm/yyyy hh:nn"), so that a first list
// without dates does not leave them too narrow for later ones.
void FitDateColumns(TDBGrid *grid, std::initializer_list<const char *> fields);
// The grid's selected rows with the ids and names the stocktake services take.
QList<TStocktakeRow> SelectedRows(TDBGrid *grid);
// Runs work under the progress window with the list suspended and its position kept.
void RunSuspended(TPgQuery &list, const QString &progress, int steps,
                  const std::function<void(const std::function<bool()> &step)> &work);
// Puts the grid's selected bins (or HUs) into a stocktake by the radios' method, after
// asking.
void AddSelected(TStocktakeTabContext &context, TDBGrid *grid, const TMethodRadios &radios, bool hus);

} // namespace stocktake_tabs
