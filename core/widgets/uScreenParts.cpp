/*
 * Builds the recurring pieces of a screen (grid with query, banner, button row, edit panel, pop-up
 * items) and wires their Enter, click and width behaviour. The builders create objects under the
 * owner or widget passed in and connect handlers with a context object, so a connection ends when
 * its context goes. Width fitting works in two steps: model signals ask for a fit, and a zero
 * timer measures later, when the new values are in place. Marks kept as dynamic properties on the
 * widgets stop the fitting and the Enter filter from being set up twice.
 */
#include "core/widgets/uScreenParts.h"

#include "core/shell/uMainMenu.h"

#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QPushButton>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <functional>

#include <algorithm>

TDataGrid MakeDataGrid(QWidget *owner, TPgConnection *connection, const char *queryName, const char *gridName,
                       const QList<TGridColumnSpec> &columns)
{
    // The query feeds the source and the source feeds the grid; the columns are defined before the
    // source is attached.
    TDataGrid parts;
    parts.Query = new TPgQuery(connection, owner);
    parts.Query->setObjectName(QString::fromLatin1(queryName));
    parts.Source = new TDataSource(owner);
    parts.Source->SetDataSet(parts.Query);
    parts.Grid = new TDBGrid(owner);
    parts.Grid->setObjectName(QString::fromLatin1(gridName));
    parts.Grid->SetRowSelect(true);
    parts.Grid->SetAlternateRows(true);
    for (const TGridColumnSpec &column : columns)
        if (column.CheckBox)
            parts.Grid->AddColumn(column.FieldName, column.Title, column.Width).SetCheckBox(true);
        else
            parts.Grid->AddColumn(column.FieldName, column.Title, column.Width);
    parts.Grid->SetDataSource(parts.Source);
    return parts;
}

QGroupBox *MakeGroupBox(QWidget *owner, const char *name, const QString &title, QWidget *content)
{
    auto *group = new QGroupBox(title, owner);
    group->setObjectName(QLatin1String(name));
    (new QVBoxLayout(group))->addWidget(content);
    return group;
}

QMenu *MakeGridPopup(TDBGrid *grid, const char *name, QWidget *owner)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    // Qt emits customContextMenuRequested only under this policy.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position relative to its viewport, so it is mapped from there;
    // mapping from the grid would shift the menu by the headers. With the menu as context, the
    // connection goes when the menu does.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    return menu;
}

QLabel *AddTitleBanner(QBoxLayout *layout, QWidget *owner, const QString &title, const QString &subtitle)
{
    auto *lblTitle = new QLabel(title, owner);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    // Scales from the label's inherited size, so a 10 point font gives a 13 point title.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    lblTitle->setFont(bold);
    layout->addWidget(lblTitle);
    if (!subtitle.isEmpty()) {
        auto *lblSubTitle = new QLabel(subtitle, owner);
        lblSubTitle->setObjectName(QStringLiteral("lblSubTitle"));
        layout->addWidget(lblSubTitle);
    }
    return lblTitle;
}

QList<QPushButton *> AddButtonRow(QBoxLayout *layout, QWidget *owner, std::initializer_list<TButtonSpec> buttons)
{
    QList<QPushButton *> made;
    auto *row = new QHBoxLayout;
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right.
    row->addStretch();
    for (const TButtonSpec &entry : buttons) {
        auto *button = new QPushButton(entry.Caption, owner);
        button->setObjectName(QString::fromLatin1(entry.Name));
        if (entry.IsDefault)
            button->setDefault(true);
        row->addWidget(button);
        made.append(button);
    }
    layout->addLayout(row);
    return made;
}

namespace {

// Lets the field handle Enter (returnPressed, editingFinished) and then keeps the key
// from reaching the dialog.
class TEnterStops : public QObject
{
public:
    using QObject::QObject;

protected:
    // Filters Enter on line edits only; other keys and other objects pass through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field)
            return false;
        // Calling event() directly bypasses the event filters, so this filter is not entered again
        // while the field emits its signals.
        field->event(event);
        // QLineEdit leaves Enter ignored after handling it, and Qt offers an ignored key to the
        // parent. Both the accept and the true result are needed to end the key's journey here.
        event->accept();
        return true;
    }
};

void StopEnterAt(QLineEdit *field)
{
    // The mark keeps a field passed to both ClickOnEnter and RunOnEnter down to one filter. The
    // filter is a child of the field and is freed with it.
    static const char *const kStops = "zarn5EnterStops";
    if (field->property(kStops).toBool())
        return;
    field->setProperty(kStops, true);
    field->installEventFilter(new TEnterStops(field));
}

// Turns a left button release into a call of the stored action. The hook is a child of the widget
// it watches, so it needs no other owner and goes with the widget. The release is still passed on
// to the widget after the action has run.
class TClickHook : public QObject
{
public:
    TClickHook(QWidget *widget, std::function<void()> action) : QObject(widget), FAction(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FAction();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

} // namespace

void OnClick(QWidget *widget, std::function<void()> action)
{
    // The pointer can be dropped because the widget owns the hook. Each call adds another hook, so
    // two calls on one widget run both actions.
    new TClickHook(widget, std::move(action));
}

void ClickOnEnter(QWidget *panel, QPushButton *button)
{
    // Only the fields present now are wired, so call this after the panel is filled.
    // QPushButton::click does nothing on a disabled button, so Enter respects the button's state.
    for (QLineEdit *field : panel->findChildren<QLineEdit *>()) {
        QObject::connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
        StopEnterAt(field);
    }
}

void RunOnEnter(QLineEdit *field, QObject *context, const std::function<void()> &run)
{
    // The action runs inside the filter's field->event call, before the key is swallowed. The
    // connection ends when either the field or the context is destroyed.
    QObject::connect(field, &QLineEdit::returnPressed, context, run);
    StopEnterAt(field);
}

void LayOutEditPanel(QWidget *panel, QLayout *fields, QObject *context, const std::function<void()> &save,
                     const std::function<void()> &cancel)
{
    auto *layout = new QVBoxLayout(panel);
    // The fields join the panel's layout here, before the search for line edits below, which
    // covers only children the panel has by then.
    layout->addLayout(fields);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, panel, {{"btnSave", QStringLiteral("Save"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    // The indexes follow the order of the list given to AddButtonRow: 0 is Save and 1 is Cancel.
    // Keep them in step when a button is added.
    buttons[1]->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(buttons[0], &QPushButton::clicked, context, save);
    QObject::connect(buttons[1], &QPushButton::clicked, context, cancel);
    // Save is drawn as the default, so Enter in a field saves as it does in a dialog
    // (spin boxes and editable lists pass Enter on through their line edits).
    for (QLineEdit *field : panel->findChildren<QLineEdit *>())
        QObject::connect(field, &QLineEdit::returnPressed, buttons[0], [button = buttons[0]] {
            // click() would also work on a hidden button, so visibility is tested here; Enter must
            // not save through a panel that is not on screen.
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
    panel->hide();
}

void AddListEditItems(QMenu *popup, QObject *context, const std::function<void()> &add,
                      const std::function<void()> &edit, const std::function<void()> &remove)
{
    // TfrmListEdit finds miEdit and miDelete by these object names to enable them, so a rename
    // must be made in both places.
    QObject::connect(AddMenuItem(popup, "miAdd", QStringLiteral("Add")), &QAction::triggered, context, add);
    QObject::connect(AddMenuItem(popup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, context, edit);
    QObject::connect(AddMenuItem(popup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, context, remove);
}

// Takes the wider of title and values for each column, caps it and applies it only as an increase.
// A title of 90 with values of 520 in a column 120 wide gives 400, the cap. A title of 90 with
// values of 60 gives 90, and the column stays at 120.
void FitColumnsToValues(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    QHeaderView *titles = grid->horizontalHeader();
    const int last = model->columnCount() - 1;
    for (int c = 0; c <= last; ++c) {
        // Only Interactive columns are resized: in the other modes the header sets or fixes the
        // width, and a stretched last section takes the space left over.
        if (grid->isColumnHidden(c) || titles->sectionResizeMode(c) != QHeaderView::Interactive ||
            (c == last && titles->stretchLastSection()))
            continue;
        const int titleWidth = titles->isHidden() ? 0 : titles->sectionSizeHint(c);
        // QTableView makes sizeHintForColumn protected while the base class has it public. The
        // call is virtual, so the cast still reaches the table's own measurement.
        const int need = std::min(std::max(titleWidth, static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c)), MaxFitWidth);
        if (need > grid->columnWidth(c))
            grid->setColumnWidth(c, need);
    }
}

namespace {

// A fit that runs once when the event loop is next idle, however many changes asked for
// it: a grid or list filled row by row is measured once.
std::function<void()> FitOnceLater(QWidget *widget, std::function<void()> fit)
{
    // Returns a callable that can be connected to many signals. The pending flag sits on the
    // widget, so all copies of the callable share it: a hundred rowsInserted signals start one
    // timer.
    return [widget, fit = std::move(fit)] {
        if (widget->property("zarnFitPending").toBool())
            return;
        widget->setProperty("zarnFitPending", true);
        // With the widget as context, a timer still waiting when the widget is destroyed never
        // fires.
        QTimer::singleShot(0, widget, [widget, fit] {
            // Cleared before the fit, so a change that arrives during it can ask for another.
            widget->setProperty("zarnFitPending", false);
            fit();
        });
    };
}

} // namespace

void FitColumnsOnFill(QTableView *grid)
{
    // Needs the model to be set already. The connections go to that model object, and without one
    // the grid stays unmarked, so a later call can still set it up.
    if (!grid->model() || grid->property("zarnFitsOnFill").toBool())
        return;
    grid->setProperty("zarnFitsOnFill", true);
    const auto later = FitOnceLater(grid, [grid] { FitColumnsToValues(grid); });
    QAbstractItemModel *model = grid->model();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, later);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, grid, later);
    // Covers the rows that were in the model before the signals were connected.
    later();
}

void FitTablesOnFill(QWidget *screen)
{
    for (QTableView *grid : screen->findChildren<QTableView *>())
        if (!qobject_cast<TDBGrid *>(grid))
            FitColumnsOnFill(grid);
}

// Measures the current text and lets the style add its frame and arrow. The result only raises the
// minimum width: an entry needing 130 lifts a minimum of 80 to 130, and a later one needing 100
// leaves it there.
void FitComboToValues(QComboBox *box)
{
    // The layout may squeeze a list to its small minimum: the shown entry sets it. Only
    // the shown one, so that a row of lists still fits its window.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = box->currentText();
    const QSize text(box->fontMetrics().horizontalAdvance(box->currentText()) + 2, box->fontMetrics().height());
    const int need =
        std::min(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width(), MaxFitComboWidth);
    if (need > box->minimumWidth())
        box->setMinimumWidth(need);
}

void FitCombosOnFill(QWidget *screen)
{
    for (QComboBox *box : screen->findChildren<QComboBox *>()) {
        if (box->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow &&
            box->sizeAdjustPolicy() != QComboBox::AdjustToContents)
            continue; // a list that chose its own rule keeps it
        if (box->property("zarnFitsOnFill").toBool())
            continue;
        box->setProperty("zarnFitsOnFill", true);
        const auto later = FitOnceLater(box, [box] { FitComboToValues(box); });
        QAbstractItemModel *model = box->model();
        QObject::connect(model, &QAbstractItemModel::modelReset, box, later);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, box, later);
        QObject::connect(model, &QAbstractItemModel::dataChanged, box, later);
        // Choosing another entry changes no model data, so the model signals alone would miss it.
        QObject::connect(box, &QComboBox::currentTextChanged, box, later);
        later();
    }
}
