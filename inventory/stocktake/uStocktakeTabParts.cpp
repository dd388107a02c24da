/*
 * Builds the widgets that the stocktake search tabs have in common and carries their selected rows
 * into a stocktake. The builders return or fill in widget pointers, which the calling tab keeps
 * and connects. ReadItemFilters later turns the filter controls into a TStocktakeItemFilter. For
 * an add, AddSelected copies the grid's selection, asks, stores the chosen method in the shared
 * context and works through the copied rows inside RunSuspended. The copy is taken before the list
 * is suspended, so the work does not depend on which record the list stands on.
 */
#include "inventory/stocktake/uStocktakeTabParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uFilterPanel.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/stocktake/uStocktakeSplash.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace stocktake_tabs {

namespace {

// A caption's position is its method id: MethodGroup numbers the radios by it and ChooseMethod
// stores the same number. Reordering the captions would change which method a label selects.
const QStringList MethodCaptions{QStringLiteral("HU Exists"), QStringLiteral("HU Count"),
                                 QStringLiteral("HU Detail Check (Keyboard)"),
                                 QStringLiteral("HU Detail Check (Scan SKU)")};

} // namespace

// The selected index is used unchecked, so it must be 0 to 3. The radios share the group box as
// parent, which makes Qt treat them as one exclusive set, apart from the radios of other groups.
QGroupBox *MethodGroup(QWidget *owner, const char *name, const QString &prefix, TMethodRadios &radios, int selected)
{
    auto *group = new QGroupBox(QStringLiteral(" Stocktake method "), owner);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(group);
    for (int n = 0; n < 4; ++n) {
        radios[size_t(n)] = new QRadioButton(MethodCaptions[n], group);
        radios[size_t(n)]->setObjectName(prefix + QString::number(n));
        layout->addWidget(radios[size_t(n)]);
    }
    radios[size_t(selected)]->setChecked(true);
    return group;
}

// The radios must have been filled by MethodGroup first, as the pointers are used without a null
// test.
void ChooseMethod(TStocktakeTabContext &context, const TMethodRadios &radios)
{
    for (int n = 0; n < 4; ++n)
        if (radios[size_t(n)]->isChecked())
            context.MethodID = n;
}

QPushButton *Button(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

QString KeyOf(TJHComboBox *box)
{
    return SelectedKeyOrAll(box);
}

void PlaceItemFilters(TFilterPanelLayout &filter, const QString &prefix, TItemFilterEdits &e)
{
    auto edit = [&](const QString &name) { return filter.Edit(QStringLiteral("edt") + prefix + name, name); };
    // The byte array behind constData lives until the end of this statement, so the name pointer
    // is valid only during the Combo call.
    e.Customer =
        filter.Combo(QStringLiteral("cmb%1Customer").arg(prefix).toLatin1().constData(), QStringLiteral("Customer"));
    e.Style = edit(QStringLiteral("Style"));
    e.Size = edit(QStringLiteral("Size"));
    e.Colour = edit(QStringLiteral("Colour"));
    e.SKU = edit(QStringLiteral("SKU"));
    e.ItemAtt1 = edit(QStringLiteral("ItemAtt1"));
    e.ItemAtt2 = edit(QStringLiteral("ItemAtt2"));
    e.Dep = filter.Combo(QStringLiteral("cmb%1Dep").arg(prefix).toLatin1().constData(), QStringLiteral("Dep"));
    // Names count from 1 and slots from 0, so slot 0 holds ItemAttValue1 and slot 2 holds
    // ItemAttValue3.
    for (int n = 0; n < 3; ++n)
        e.ItemAttValue[size_t(n)] = edit(QStringLiteral("ItemAttValue%1").arg(n + 1));
}

TStocktakeItemFilter ReadItemFilters(const TItemFilterEdits &e)
{
    TStocktakeItemFilter f;
    // No selection (index -1) and the first entry (index 0) both leave the customer empty; a key
    // is read from index 1 on. The department has no such test and takes what KeyOf gives.
    f.CustomerID = e.Customer->currentIndex() <= 0 ? QString() : KeyOf(e.Customer);
    f.DepartmentNo = KeyOf(e.Dep);
    f.ItemAtt1 = e.ItemAtt1->text();
    f.ItemAtt2 = e.ItemAtt2->text();
    f.StyleNo = e.Style->text();
    f.Colour = e.Colour->text();
    f.Size = e.Size->text();
    f.SKU = e.SKU->text();
    for (size_t n = 0; n < 3; ++n)
        f.ItemAttValue[n] = e.ItemAttValue[n]->text();
    return f;
}

void LayOutSearchTab(QWidget *tab, QWidget *filterPanel, std::initializer_list<QWidget *> side, TDBGrid *grid)
{
    auto *top = new QHBoxLayout;
    top->addWidget(filterPanel, 1);
    auto *column = new QVBoxLayout;
    for (QWidget *w : side)
        column->addWidget(w);
    // The stretch takes the spare height, so the side widgets stay together at the top beside a
    // taller filter panel.
    column->addStretch();
    top->addLayout(column);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
}

// The action comes back without a handler; a click does nothing until the caller connects it.
QAction *AddToStocktakeItem(TDBGrid *grid, const char *popupName, const char *itemName, QWidget *owner)
{
    QAction *item = MakeGridPopup(grid, popupName, owner)->addAction(QStringLiteral("Add to stock take"));
    item->setObjectName(QLatin1String(itemName));
    return item;
}

// Both pointer references are outputs and are overwritten. The buttons are children of the
// returned row, so they go when it is deleted.
QWidget *ButtonPair(QWidget *owner, QPushButton *&show, QPushButton *&add, const char *showName, const char *addName,
                    const QString &addCaption)
{
    auto *row = new QWidget(owner);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    show = Button(row, showName, QStringLiteral("Show"));
    add = Button(row, addName, addCaption);
    layout->addWidget(show);
    layout->addWidget(add);
    return row;
}

// Fields without a column are skipped, and columns are only ever widened: if a value needs 120, a
// column of 64 grows to 120 and one of 150 stays.
void FitDateColumns(TDBGrid *grid, std::initializer_list<const char *> fields)
{
    const int width = grid->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 12;
    for (const char *field : fields)
        if (TDBGridColumn *column = grid->FindColumn(QLatin1String(field)))
            column->SetUserWidth(qMax(column->Width(), width));
}

QList<TStocktakeRow> SelectedRows(TDBGrid *grid)
{
    QList<TStocktakeRow> rows;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &q) {
            TStocktakeRow row;
            // A field the list does not have reads as 0, or as empty text below, so a list of bins
            // without HUID still gives usable rows.
            auto number = [&](const char *name) {
                TField *field = q.FindField(name);
                return field ? field->AsInteger() : 0;
            };
            auto text = [&](const char *name) {
                TField *field = q.FindField(name);
                return field ? field->AsString() : QString();
            };
            row.BinID = number("BINID");
            row.BinNo = text("BINNO");
            row.HUID = number("HUID");
            row.HUNo = text("HUNO");
            row.STKID = number("STKID");
            // A missing column reads as 0 and so counts as not partial.
            row.Partial = number("STKISPARTIAL") == 1;
            row.SSID = number("SSID");
            rows.append(row);
        });
    return rows;
}

void RunSuspended(TPgQuery &list, const QString &progress, int steps,
                  const std::function<void(const std::function<bool()> &step)> &work)
{
    // Declared before the rest, so the window closes last, after the list is enabled again, and
    // also when the work throws.
    TStocktakeSplash splash(progress);
    splash.SetSteps(steps);
    list.DisableControls();
    SaveRecordPosition(list, 1);
    try {
        // Step returns false once the user has stopped the run; ending early is then up to the
        // work.
        work([&splash] { return splash.Step(); });
    } catch (...) {
        // DisableControls needs its matching call on this way out too, or the list would stay
        // suspended after an error.
        list.EnableControls();
        throw;
    }
    // The position is put back before the controls are enabled, so the grid does not follow the
    // moves in between.
    RestoreRecordPosition(list, 1);
    list.EnableControls();
}

void AddSelected(TStocktakeTabContext &context, TDBGrid *grid, const TMethodRadios &radios, bool hus)
{
    const QList<TStocktakeRow> rows = SelectedRows(grid);
    const QString what = hus ? QStringLiteral("HU(s)") : QStringLiteral("bin(s)");
    if (rows.isEmpty()) {
        ShowInformation(QStringLiteral("Select one or more ") + what + QStringLiteral(" first."));
        return;
    }
    if (!Confirm(QStringLiteral("Add selected ") + what + QStringLiteral(" to Stocktake?")))
        return;
    // Stored only after the confirmation, so a refusal leaves the context's method as it was. The
    // local copy below then holds for the whole run.
    ChooseMethod(context, radios);
    const int method = context.MethodID;
    TPgQuery &work = *context.Work;
    TCStocktake stocktake(*gCore, work);
    RunSuspended(*grid->DataSet(),
                 QStringLiteral("Adding ") + what + QStringLiteral(" to stocktake. This may take a while..."),
                 int(rows.size()), [&](const std::function<bool()> &step) {
                     RunStocktakeRows(
                         work, rows, [hus](const TStocktakeRow &r) { return hus ? r.HUNo : r.BinNo; },
                         hus ? QStringLiteral(". Continue with rest of the HUs?")
                             : QStringLiteral(". Continue with rest of the bins?"),
                         [&](const TStocktakeRow &r) {
                             // An HU is added with its number and the bin it is in, a bin by its
                             // id alone.
                             if (hus)
                                 stocktake.AddHU(r.HUID, r.HUNo, r.BinID, method);
                             else
                                 stocktake.AddBin(r.BinID, method);
                         },
                         step);
                 });
}

} // namespace stocktake_tabs
