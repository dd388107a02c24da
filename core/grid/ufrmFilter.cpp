/*
 * Builds a filter expression for a grid's dataset and switches it on. Choosing a field reads its
 * distinct values from the dataset; Add turns field, operator and value into a bracketed condition
 * and joins it to the memo, whose text ApplyFilter gives to the dataset. The free functions do the
 * text work without the dialog. The constructor holds the dataset's display and takes away its
 * handlers, and FormClose must give both back once, whichever way the dialog ends. Long reads
 * handle events as they go, so FBusy, FStop and repeated tests of FDataSet guard against what
 * happens meanwhile.
 */
#include "core/grid/ufrmFilter.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/grid/ufrmBrowseFilters.h"
#include "core/grid/ufrmSaveFilter.h"
#include "platform/db/datasetfilter.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <utility>

// The starting colour when the dataset has no active filter or the grid has no valid filter
// colour.
const QColor DefaultFilterColor(204, 255, 204);

namespace {

// ShowValues adds this entry last, and the click handlers recognise it by its text.
const QString MoreValues = QStringLiteral("more...");
// The number of list entries one read may add, with the blank entry counted among them.
constexpr int ValueBatch = 299;

// These captions fill the operator menu. "equals" and "not equals" are translated by
// FilterOperator; the others are operators as they stand, so a new worded caption needs a case
// there.
const QStringList &operatorCaptions()
{
    static const QStringList captions = {QStringLiteral("equals"), QStringLiteral("not equals"), QStringLiteral(">"),
                                         QStringLiteral(">="),     QStringLiteral("<"),          QStringLiteral("<="),
                                         QStringLiteral("like")};
    return captions;
}

QString thousands(int n)
{
    return QLocale().toString(n);
}

// Compares the whole word, so a word that merely ends in "or" is not taken for a joining word.
bool isJoiningWord(const QString &word)
{
    return word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0;
}


} // namespace

// --- the expression ------------------------------------------------------------------------

TFilterFieldKind FilterFieldKind(const TField *field)
{
    // Without a field the kind is String, so a value is quoted and not put into the expression
    // bare.
    if (!field)
        return TFilterFieldKind::String;
    const TFieldType t = field->DataType();
    if (IsIntegerFieldType(t))
        return TFilterFieldKind::Integer;
    if (IsFloatFieldType(t))
        return TFilterFieldKind::Float;
    if (IsDateTimeFieldType(t))
        return TFilterFieldKind::DateTime;
    return TFilterFieldKind::String;
}

QString FilterOperator(const QString &caption)
{
    if (caption == QLatin1String("equals"))
        return QStringLiteral("=");
    if (caption == QLatin1String("not equals"))
        return QStringLiteral("<>");
    return caption;
}

// Turns one value into one bracketed condition. A field A with "like" and the value ab has %ab%
// quoted as its value; an integer field with the value " 5 " gets a bare 5. Text that is no number
// raises EConvertError, which Add shows before the memo is touched.
QString BuildFilterCondition(const QString &fieldName, const QString &op, const QString &value, TFilterFieldKind kind)
{
    // Whatever is typed stays one value: a number must be a number, everything else
    // goes in quotes, so no value can close the bracket and add a condition of its own.
    QString v;
    switch (kind) {
    case TFilterFieldKind::String:
        v = FilterQuotedText(op == QLatin1String("like") ? u'%' + value + u'%' : value);
        break;
    case TFilterFieldKind::Integer:
    case TFilterFieldKind::Float:
        v = value.trimmed();
        if (!IsFilterNumber(v))
            throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
        break;
    case TFilterFieldKind::DateTime: {
        // The value list offers date-times already in quotes.
        QString t = value.trimmed();
        // Takes off the quotes that FilterValueText put on, and halves doubled ones inside, so
        // that FilterQuotedText doesn't quote the value a second time. A typed date without quotes
        // passes through unchanged and ends up in the same form.
        if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
            t = t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        v = FilterQuotedText(t);
        break;
    }
    }
    // The brackets also serve the duplicate test in AppendFilterCondition: with the closing one,
    // (A = 1) is not found inside (A = 12).
    return u'(' + FilterFieldName(fieldName) + u' ' + op + u' ' + v + u')';
}

// Changes text only when it returns true. The joining word goes to the end of the existing text
// and the condition on a new line: (A = 1) plus (B = 2) gives "(A = 1) AND", then "(B = 2)".
// DeleteFilterLine depends on that layout.
bool AppendFilterCondition(QString &text, const QString &condition, bool useOr)
{
    // An exact, case-sensitive search, so the same condition typed with other spacing counts as
    // new.
    if (text.contains(condition))
        return false;
    const QString sofar = text.trimmed();
    text = sofar.isEmpty() ? condition
                           : sofar + (useOr ? QStringLiteral(" OR") : QStringLiteral(" AND")) + u'\n' + condition;
    return true;
}

// Removes one line and keeps the rest a complete expression. Since joining words stand at line
// ends, removing a line before the last takes its own AND or OR with it; removing the last leaves
// one dangling on the line before. An index out of range returns the lines unchanged.
QStringList DeleteFilterLine(const QStringList &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return lines;
    QStringList out = lines;
    const bool last = index == out.size() - 1;
    out.removeAt(index);
    // For "(A = 1) AND" and "(B = 2)" with index 1, the line left over has its last blank at
    // position 7, the word after it is AND, and the line is cut to "(A = 1)".
    if (last && !out.isEmpty()) {
        QString &line = out.last();
        const QString trimmed = line.trimmed();
        const qsizetype blank = trimmed.lastIndexOf(u' ');
        // A line with no blank, or with another last word, is left exactly as it was.
        if (blank >= 0 && isJoiningWord(trimmed.mid(blank + 1)))
            line = trimmed.left(blank).trimmed();
    }
    return out;
}

// Gives the text under which a row's value appears in the value list. Date-times come back in
// quotes, which BuildFilterCondition removes again; other types use the field's own text.
QString FilterValueText(const TField &field)
{
    // A null gives the same empty text as an empty string, so both fall under the one blank entry
    // of the list.
    if (field.IsNull())
        return QString();
    const TFieldType t = field.DataType();
    if (!IsDateTimeFieldType(t))
        return field.AsString();
    QDateTime v;
    // A value that can't be converted, or gives no valid date-time, is listed by its raw text
    // without quotes, so one odd row doesn't end the reading.
    try {
        v = field.AsDateTime();
    } catch (const EConvertError &) {
        return field.AsString();
    }
    if (!v.isValid())
        return field.AsString();
    QString text;
    // The time is left out at midnight: 5 March 2024 00:00 gives '05/03/2024', while 14:30 on that
    // day gives '05/03/2024 14:30:00'. A pure time field shows no date.
    if (t == ftTime)
        text = v.time().toString(QStringLiteral("HH:mm:ss"));
    else if (v.time() == QTime(0, 0))
        text = v.date().toString(QStringLiteral("dd/MM/yyyy"));
    else
        text = v.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return u'\'' + text + u'\'';
}

// --- the dialog ----------------------------------------------------------------------------

TfrmFilter::TfrmFilter(TDBGrid *grid, QWidget *parent) : QDialog(parent), FGrid(grid)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter Data"));

    auto *title = new QLabel(QStringLiteral("Filter Data"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *subTitle = new QLabel(QStringLiteral("Apply saved user and system filters to a dataset."), this);
    subTitle->setObjectName(QStringLiteral("lblSubTitle"));

    FFields = new QListWidget(this);
    FFields->setObjectName(QStringLiteral("lstFields"));
    FValueList = new QListWidget(this);
    FValueList->setObjectName(QStringLiteral("lstValues"));
    FValue = new QLineEdit(this);
    FValue->setObjectName(QStringLiteral("edtValue"));
    FExpr = new QLabel(QStringLiteral("equals"), this);
    FExpr->setObjectName(QStringLiteral("lblExpr"));
    FExpr->setCursor(Qt::PointingHandCursor);
    FExpr->setFrameShape(QFrame::Panel);
    FExpr->setAlignment(Qt::AlignCenter);
    FExpr->setMinimumWidth(80);
    // A label has no click signal, so eventFilter watches for the mouse press and opens the
    // operator menu.
    FExpr->installEventFilter(this);
    FAnd = new QRadioButton(QStringLiteral("AND"), this);
    FAnd->setObjectName(QStringLiteral("rbAnd"));
    FAnd->setChecked(true);
    FOr = new QRadioButton(QStringLiteral("OR"), this);
    FOr->setObjectName(QStringLiteral("rbOr"));
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("mmFilter"));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);

    auto button = [this](const QString &caption, const char *name, const QString &hint = QString()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Buttons in a dialog are auto-default unless told otherwise; without this, Enter in the
        // value line could press one of them.
        b->setAutoDefault(false);
        return b;
    };
    FAdd = button(QStringLiteral("Add"), "btnAdd");
    FClearExit = button(QStringLiteral("Clear && Exit"), "btnClearExit", QStringLiteral("Clear filter and exit"));
    FOpen = button(QStringLiteral("Open"), "btnOpen", QStringLiteral("Load existing filters"));
    FSave = button(QStringLiteral("Save"), "btnSave", QStringLiteral("Save filter"));
    FColorPanel = button(QString(), "pnlColor", QStringLiteral("Filter indicator colour"));
    FColorPanel->setFlat(true);
    FColorPanel->setAutoFillBackground(true);
    FColorPanel->setFixedSize(32, 24);
    FOK = button(QStringLiteral("OK"), "btnOK");
    FApply = button(QStringLiteral("Apply"), "btnApply", QStringLiteral("Apply filter to data"));
    FCancel = button(QStringLiteral("Cancel"), "btnCancel");
    FResult = new QLabel(this);
    FResult->setObjectName(QStringLiteral("lblResult"));
    FStatus = new QStatusBar(this);
    FStatus->setObjectName(QStringLiteral("sbStatus"));
    FStatus->setSizeGripEnabled(false);

    auto *memoMenu = new QMenu(this);
    memoMenu->setObjectName(QStringLiteral("ppMemo"));
    auto action = [&](const QString &caption, const char *name, const QKeySequence &keys) {
        QAction *a = memoMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        // With a widget shortcut the keys work while the memo has the focus, and the action must
        // be added to the memo itself for that, not just to its menu.
        a->setShortcutContext(Qt::WidgetShortcut);
        FMemo->addAction(a);
        return a;
    };
    FDeleteLine = action(QStringLiteral("Delete line"), "mnuDeleteLine", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    FClearFilter = action(QStringLiteral("Clear filter"), "mnuClearFilter",
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    FSaveFilterFile = action(QStringLiteral("Save filter"), "mnuSaveFilter", QKeySequence(Qt::CTRL | Qt::Key_S));
    FLoadFilterFile = action(QStringLiteral("Load filter"), "mnuLoadFilter", QKeySequence(Qt::CTRL | Qt::Key_L));

    auto *valueBox = new QVBoxLayout;
    valueBox->addWidget(new QLabel(QStringLiteral("Values"), this));
    valueBox->addWidget(FValueList);
    valueBox->addWidget(FValue);
    auto *fieldBox = new QVBoxLayout;
    fieldBox->addWidget(new QLabel(QStringLiteral("Fields"), this));
    fieldBox->addWidget(FFields);
    auto *joinBox = new QVBoxLayout;
    joinBox->addStretch();
    joinBox->addWidget(FExpr);
    joinBox->addWidget(FAnd);
    joinBox->addWidget(FOr);
    joinBox->addWidget(FAdd);
    joinBox->addStretch();
    auto *pick = new QHBoxLayout;
    pick->addLayout(fieldBox, 2);
    pick->addLayout(joinBox);
    pick->addLayout(valueBox, 2);
    auto *memoTools = new QHBoxLayout;
    memoTools->addWidget(FClearExit);
    memoTools->addWidget(FOpen);
    memoTools->addWidget(FSave);
    memoTools->addStretch();
    memoTools->addWidget(FColorPanel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FResult);
    buttons->addStretch();
    buttons->addWidget(FOK);
    buttons->addWidget(FApply);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subTitle);
    layout->addLayout(pick, 3);
    layout->addWidget(FMemo, 2);
    layout->addLayout(memoTools);
    layout->addLayout(buttons);
    layout->addWidget(FStatus);
    resize(640, 520);

    // The file and colour choosers are held as callables and tested before use. An empty path, or
    // an invalid colour from ColorChooser, means cancelled.
    FileChooser = [this](bool save) {
        QFileDialog dialog(this, save ? QStringLiteral("Save filter") : QStringLiteral("Load filter"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Filter files (*.Z4F)"), QStringLiteral("All files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("Z4F"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ColorChooser = [this](const QColor &current) {
        return QColorDialog::getColor(current, this, QStringLiteral("Filter colour"));
    };

    // Show: the grid's visible columns, the filter already on its dataset, and the
    // dataset held still for the time of the dialog.
    FDataSet = grid ? grid->DataSet() : nullptr;
    // Hidden columns are skipped, so a list row is not a grid column index; FColumns translates.
    // With columns 0, 1 and 2 and column 1 hidden, it holds 0 and 2, and list row 1 leads to
    // column 2.
    if (grid)
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Columns(i).Visible()) {
                FFields->addItem(grid->Columns(i).Title());
                FColumns << i;
            }
    FColor = DefaultFilterColor;
    if (FDataSet) {
        // A filter text that is set but switched off is ignored, and the memo starts empty.
        if (FDataSet->Filtered() && !FDataSet->Filter().trimmed().isEmpty()) {
            SetLines(SplitFilterLines(FDataSet->Filter()));
            if (grid->FilterColor().isValid())
                FColor = grid->FilterColor();
        }
        // The record to go back to on a cancel; 0 means there is none.
        FRecNo = FDataSet->Active() && !FDataSet->IsEmpty() ? FDataSet->RecNo() : 0;
        // From here the dataset can be walked without the grid following or the screen's handlers
        // running. FormClose undoes these three steps, so each needs its counterpart there.
        FDataSet->DisableControls();
        FAfterOpen = std::exchange(FDataSet->AfterOpen, nullptr);
        FAfterScroll = std::exchange(FDataSet->AfterScroll, nullptr);
    }
    SetColor(FColor);
    // Called directly because the memo was filled before its textChanged signal is connected.
    UpdateActions();

    connect(FFields, &QListWidget::currentRowChanged, this, &TfrmFilter::FieldsChange);
    // The text is passed as a string of its own, since choosing "more..." rebuilds the list and
    // deletes the item that was clicked.
    connect(FValueList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ValueChosen(item->text()); });
    // The first click of the double-click has already put the value into the edit line, from where
    // Add takes it.
    connect(FValueList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (item->text() != MoreValues)
            Add();
    });
    // textEdited reports typing alone. The progress messages and chosen values set by code must
    // not move the list's current row.
    connect(FValue, &QLineEdit::textEdited, this, &TfrmFilter::ValueTyped);
    connect(FMemo, &QPlainTextEdit::textChanged, this, &TfrmFilter::UpdateActions);
    connect(FMemo, &QWidget::customContextMenuRequested, this,
            [this, memoMenu](const QPoint &at) { memoMenu->popup(FMemo->viewport()->mapToGlobal(at)); });
    connect(FAdd, &QPushButton::clicked, this, &TfrmFilter::Add);
    connect(FClearExit, &QPushButton::clicked, this, &TfrmFilter::ClearExit);
    connect(FOpen, &QPushButton::clicked, this, &TfrmFilter::OpenFilters);
    connect(FSave, &QPushButton::clicked, this, &TfrmFilter::SaveFilter);
    connect(FColorPanel, &QPushButton::clicked, this, &TfrmFilter::ChooseColor);
    connect(FOK, &QPushButton::clicked, this, [this] { ApplyFilter(true); });
    connect(FApply, &QPushButton::clicked, this, [this] { ApplyFilter(false); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FDeleteLine, &QAction::triggered, this, &TfrmFilter::DeleteLine);
    connect(FClearFilter, &QAction::triggered, this, &TfrmFilter::ClearFilter);
    connect(FSaveFilterFile, &QAction::triggered, this, &TfrmFilter::SaveFilterFile);
    connect(FLoadFilterFile, &QAction::triggered, this, &TfrmFilter::LoadFilterFile);
}

TfrmFilter::~TfrmFilter()
{
    // Covers a dialog destroyed without having ended through done, which would otherwise leave the
    // dataset held and without its handlers.
    if (!FClosed)
        FormClose();
}

// Accept and reject both come through here, so the dataset is given back before exec returns to
// the caller.
void TfrmFilter::done(int result)
{
    if (!FClosed)
        FormClose();
    QDialog::done(result);
}

// Close: back to the record of the start unless a filter was applied, the handlers and
// the grid's display back, and the grid's indicator in the panel's colour while filtered.
void TfrmFilter::FormClose()
{
    // Set first, so that done and the destructor don't close twice; a second run would unbalance
    // EnableControls and overwrite the handlers with the moved-out ones.
    FClosed = true;
    // Ends a read that is still running further up the call stack.
    FStop = true;
    if (FDataSet) {
        TPgQuery &ds = *FDataSet;
        // The return to the old record comes before the handlers are put back, so they don't run
        // for it. A failure here is dropped, because the steps below must still happen.
        try {
            if (!FApplied && FRecNo > 0 && ds.Active())
                ds.SetRecNo(FRecNo);
        } catch (const Exception &) {
        }
        ds.AfterOpen = std::move(FAfterOpen);
        ds.AfterScroll = std::move(FAfterScroll);
        ds.EnableControls();
        // The filter moved the dataset: the screen follows its new current record.
        if (FApplied && ds.Active() && ds.AfterScroll) {
            // The handler is copied before the call, so it may replace ds.AfterScroll without
            // destroying the function that is running.
            try {
                auto handler = ds.AfterScroll;
                handler(ds);
            } catch (const Exception &e) {
                ShowException(e);
            }
        }
    }
    // The constructor takes this colour up again when the dialog is next opened on a grid that is
    // still filtered.
    if (FGrid)
        FGrid->SetFilterColor(FDataSet && FDataSet->Filtered() ? FColor : QColor());
}

bool TfrmFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FExpr && event->type() == QEvent::MouseButtonPress) {
        auto *menu = new QMenu(this);
        // popup returns at once, so the menu deletes itself when closed; otherwise one would pile
        // up for each press until the dialog goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const QString &caption : operatorCaptions())
            connect(menu->addAction(caption), &QAction::triggered, this, [this, caption] { ChangeExpr(caption); });
        menu->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFilter::ChangeExpr(const QString &caption)
{
    // The label is also the stored choice: Add reads the operator from its text. FilterOperator
    // compares exactly, so a mnemonic mark must not stay in it.
    QString text = caption;
    text.remove(u'&');
    FExpr->setText(text);
}

// An empty memo gives an empty list, where a plain split would give one empty line. DeleteLine
// relies on this to see that there is nothing to delete.
QStringList TfrmFilter::Lines() const
{
    const QString text = FMemo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TfrmFilter::SetLines(const QStringList &lines)
{
    FMemo->setPlainText(lines.join(u'\n'));
}

void TfrmFilter::SetColor(const QColor &color)
{
    FColor = color;
    // name() gives the colour as #rrggbb, so the default 204, 255, 204 becomes #ccffcc and
    // transparency is not carried over.
    FColorPanel->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }")
                                   .arg(color.name()));
}

void TfrmFilter::ChooseColor()
{
    const QColor chosen = ColorChooser ? ColorChooser(FColor) : QColor();
    if (chosen.isValid())
        SetColor(chosen);
}

void TfrmFilter::UpdateActions()
{
    // Even blank text counts here, while ApplyFilter and SaveFilter trim first and treat it as no
    // filter.
    const bool lines = !FMemo->toPlainText().isEmpty();
    FClearFilter->setEnabled(lines);
    FSaveFilterFile->setEnabled(lines);
    FClearExit->setEnabled(lines);
}

// Goes from list row through FColumns to the grid column. The result is null when no row is chosen
// or the grid is gone, so callers must test it.
TField *TfrmFilter::ChosenField() const
{
    if (FFieldRow < 0 || FFieldRow >= FColumns.size() || !FGrid)
        return nullptr;
    return FGrid->Columns(FColumns[FFieldRow]).Field();
}

// A field: its values, read through every row of the dataset.
void TfrmFilter::FieldsChange(int row)
{
    // Reached when the reading below handles events and the user clicks another field. Blocking
    // the list's signals keeps the step back to FFieldRow from calling this method again.
    if (FBusy) {
        // Stops the reading; the field stays the one being read.
        FStop = true;
        const QSignalBlocker quiet(FFields);
        FFields->setCurrentRow(FFieldRow);
        return;
    }
    if (row < 0 || row >= FColumns.size())
        return;
    FFieldRow = row;
    TField *field = ChosenField();
    FKind = FilterFieldKind(field);
    // These members describe one field's values together. A key or blank mark left from the field
    // before would make GatherFieldValues skip values of the new one.
    FValueList->clear();
    FValue->clear();
    FValues.clear();
    FValueKeys.clear();
    FHasBlank = false;
    FMoreRecNo = 0;
    TPgQuery *ds = FDataSet;
    if (field && ds && ds->Active()) {
        FBusy = true;
        FStop = false;
        // Events are handled during the read, so a value of the half-read field could be picked;
        // the field list stays enabled because a click there is the way to stop.
        FValueList->setEnabled(false);
        FValue->setEnabled(false);
        try {
            int count = 0;
            QElapsedTimer timer;
            timer.start();
            // This first pass steps through the rows and counts them for the progress text; the
            // values are collected in a second pass from the top.
            ds->First();
            while (!ds->Eof() && !FStop) {
                ++count;
                // At most once a second the progress is shown and waiting events are handled.
                // Those events may set FStop or clear FDataSet, so both are tested before the next
                // step.
                if (timer.elapsed() >= 1000) {
                    FValue->setText(QStringLiteral("Fetching records ") + thousands(count) + QStringLiteral("..."));
                    QApplication::processEvents();
                    timer.restart();
                    if (!FDataSet)
                        break;
                }
                ds->Next();
            }
            // A read stopped in the first pass skips the second one, and the list stays empty.
            if (!FStop && FDataSet) {
                ds->First();
                GatherFieldValues(*field, ValueBatch);
            }
            // Leaves the dataset on its first row for now; FormClose goes back to the starting
            // record if no filter is applied.
            if (FDataSet && FDataSet->Active())
                FDataSet->First();
        } catch (const Exception &e) {
            ShowException(e);
        }
        // Runs after a caught failure too; with FBusy left set, later clicks on a field would be
        // turned away.
        FBusy = false;
        FStop = false;
        FValue->clear();
    }
    // After a stop or a failure in the second pass, the values gathered so far are still shown.
    ShowValues();
    FValueList->setEnabled(true);
    FValue->setEnabled(true);
    FFields->setToolTip(QString::number(FValues.size() + (FHasBlank ? 1 : 0)) + QStringLiteral(" values"));
}

// From the current row on, each value once (ignoring case), the first blank one as an
// empty entry, until the list holds limit entries and a further value comes; that row is
// where "more..." goes on.
void TfrmFilter::GatherFieldValues(const TField &field, int limit)
{
    TPgQuery *ds = FDataSet;
    // 0 says that nothing is left to read, and ShowValues then leaves out "more...".
    FMoreRecNo = 0;
    QElapsedTimer timer;
    timer.start();
    while (!ds->Eof() && !FStop) {
        const QString value = FilterValueText(field);
        const bool blank = value.trimmed().isEmpty();
        const QString key = value.toCaseFolded();
        // Blanks are tracked by FHasBlank and not by key, so an empty text and one of spaces share
        // one entry. Other values compare by case-folded key: after Paris, PARIS is skipped and
        // the first spelling stays.
        if (blank ? !FHasBlank : !FValueKeys.contains(key)) {
            // With a limit of 299, the 300th distinct entry stops the loop. Its row is remembered
            // but not recorded as seen, so the next read begins with that very value; a repeated
            // value never gets this far.
            if (FValues.size() + (FHasBlank ? 1 : 0) >= limit) {
                FMoreRecNo = ds->RecNo();
                break;
            }
            if (blank) {
                FHasBlank = true;
            } else {
                FValueKeys.insert(key);
                FValues << value;
            }
        }
        if (timer.elapsed() >= 1000) {
            FValue->setText(QStringLiteral("Grouping records ") + thousands(int(FValues.size()))
                            + QStringLiteral("..."));
            QApplication::processEvents();
            timer.restart();
            // Back out before ds is used again: the local pointer was copied before the events
            // ran.
            if (!FDataSet)
                return;
        }
        ds->Next();
    }
}

void TfrmFilter::ShowValues()
{
    // Sorts a copy, and as text, so 10 comes before 9. The blank entry and "more..." are added
    // afterwards to keep their places at the top and the bottom.
    QStringList values = FValues;
    values.sort(Qt::CaseInsensitive);
    if (FHasBlank)
        values.prepend(QString());
    if (FMoreRecNo > 0)
        values << MoreValues;
    FValueList->clear();
    FValueList->addItems(values);
}

void TfrmFilter::ValueChosen(const QString &value)
{
    if (value != MoreValues) {
        FValue->setText(value);
        return;
    }
    // The next values from where the list stopped.
    TField *field = ChosenField();
    TPgQuery *ds = FDataSet;
    // FBusy is tested because a second read would move the dataset under the first one.
    if (!field || !ds || !ds->Active() || FMoreRecNo <= 0 || FBusy)
        return;
    FBusy = true;
    FStop = false;
    try {
        ds->SetRecNo(FMoreRecNo);
        // The limit is for the whole list, so the entries already there are added in: 298 values
        // and one blank plus 299 make 598. FValueKeys is kept from the earlier read, so values
        // already listed are skipped.
        GatherFieldValues(*field, int(FValues.size()) + (FHasBlank ? 1 : 0) + ValueBatch);
        if (FDataSet && FDataSet->Active())
            FDataSet->First();
    } catch (const Exception &e) {
        ShowException(e);
    }
    FBusy = false;
    FStop = false;
    FValue->clear();
    ShowValues();
    FFields->setToolTip(QString::number(FValues.size() + (FHasBlank ? 1 : 0)) + QStringLiteral(" values"));
}

// Marks the first entry that begins with the typed text, ignoring case. Setting the current row
// sends no itemClicked, so what the user typed is not replaced; without a match the current row
// stays.
void TfrmFilter::ValueTyped(const QString &text)
{
    for (int i = 0; i < FValueList->count(); ++i)
        if (FValueList->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            FValueList->setCurrentRow(i);
            return;
        }
}

// Returns true only when a condition went into the memo; the dataset itself is not touched until
// ApplyFilter runs.
bool TfrmFilter::Add()
{
    if (FFieldRow < 0 || !FGrid) {
        ShowInformation(QStringLiteral("Please select a field first"));
        return false;
    }
    const QString value = FValue->text();
    if (value.trimmed().isEmpty() && !Confirm(QStringLiteral("Value is blank, continue?")))
        return false;
    const QString op = FilterOperator(FExpr->text());
    QString condition;
    try {
        // FieldsChange stores a row in FFieldRow after checking it against FColumns, so the lower
        // bound tested above is enough here.
        condition = BuildFilterCondition(FGrid->Columns(FColumns[FFieldRow]).FieldName(), op, value, FKind);
    } catch (const Exception &e) {
        ShowError(e.message());
        return false;
    }
    // Works on a copy, so a rejected duplicate leaves the memo and its cursor alone.
    QString text = FMemo->toPlainText();
    if (!AppendFilterCondition(text, condition, FOr->isChecked())) {
        ShowInformation(QStringLiteral("Expression already added"));
        return false;
    }
    FMemo->setPlainText(text);
    // Just a hint: the condition has been added by now. The next condition of another kind or
    // operator clears the message.
    if (FKind == TFilterFieldKind::DateTime && op == QLatin1String("="))
        FStatus->showMessage(QStringLiteral(
            "A date range (from and to) needs to be specified when creating a filter expression consisting of a "
            "date value and the equal (=) operator."));
    else
        FStatus->clearMessage();
    return true;
}

int TfrmFilter::CountVisibleRecords() const
{
    // The rows are all in memory: the dataset's count is that of the rows it shows.
    return FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
}

void TfrmFilter::RefreshGrid()
{
    if (FDataSet) {
        // Lets the grid see the dataset as it now is, then holds it again.
        FDataSet->EnableControls();
        FDataSet->DisableControls();
    }
    if (FGrid)
        FGrid->Invalidate();
}

// Returns false without a dataset or when the filter fails; in the latter case the dialog stays
// open, even for OK, so the text can be corrected.
bool TfrmFilter::ApplyFilter(bool closeAfter)
{
    TPgQuery *ds = FDataSet;
    if (!ds)
        return false;
    // From now on FormClose leaves the dataset where it stands and runs the screen's AfterScroll.
    FApplied = true;
    const QString text = FMemo->toPlainText();
    bool ok = true;
    if (text.trimmed().isEmpty()) {
        // The old filter text stays on the dataset but is off, and the constructor ignores it in
        // that state.
        ds->SetFiltered(false);
        FResult->clear();
    } else {
        FOK->setEnabled(false);
        FApply->setEnabled(false);
        FCancel->setEnabled(false);
        try {
            // Counted unfiltered, so a filter that was on already does not shrink the base.
            ds->SetFiltered(false);
            const int before = CountVisibleRecords();
            QString joined = text;
            // The memo's lines become one line for the dataset. The pair goes first, so a CR LF
            // turns into one blank and not two.
            joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
            joined.replace(u'\n', u' ');
            joined.replace(u'\r', u' ');
            ds->SetFilter(joined);
            ds->SetFiltered(true);
            // With 1200 rows before and 50 after, 1150 are reported as hidden.
            const int hidden = before - CountVisibleRecords();
            FResult->setText(thousands(hidden) + QStringLiteral(" record(s) ") + u'\n' + QStringLiteral("hidden"));
        } catch (const Exception &e) {
            ok = false;
            FResult->clear();
            ShowException(e);
        }
        FOK->setEnabled(true);
        FApply->setEnabled(true);
        FCancel->setEnabled(true);
    }
    if (ok && closeAfter)
        accept();
    else
        RefreshGrid();
    return ok;
}

// With the memo emptied first, ApplyFilter takes its branch for blank text and switches the filter
// off; accept then closes the dialog.
void TfrmFilter::ClearExit()
{
    FMemo->clear();
    ApplyFilter(false);
    accept();
}

// Empties the text alone; a filter already on the dataset stays until Apply or OK.
void TfrmFilter::ClearFilter()
{
    FMemo->clear();
}

void TfrmFilter::DeleteLine()
{
    const QStringList lines = Lines();
    if (lines.isEmpty())
        return;
    // A block is one line of the text and is counted from 0, so its number fits the index of
    // Lines.
    SetLines(DeleteFilterLine(lines, FMemo->textCursor().blockNumber()));
}

void TfrmFilter::OpenFilters()
{
    // The browse dialog is kept between uses, along with its chosen kind and row. A new one lists
    // the filters in its constructor, so only a reused one is refreshed.
    if (!FBrowse)
        FBrowse = std::make_unique<TfrmBrowseFilters>(this);
    else
        FBrowse->ShowFilters();
    if (FBrowse->exec() != QDialog::Accepted || FBrowse->FilterName().isEmpty())
        return;
    FMemo->setPlainText(FBrowse->FilterText());
    // Remembered so that SaveFilter can pass the name on to the save dialog. The text is just
    // placed in the memo, to be applied by Apply or OK.
    FFilterName = FBrowse->FilterName();
}

void TfrmFilter::SaveFilter()
{
    if (FMemo->toPlainText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please create a filter first"));
        return;
    }
    TfrmSaveFilter save(FMemo->toPlainText(), FFilterName, this);
    save.exec();
}

void TfrmFilter::SaveFilterFile()
{
    const QString path = FileChooser ? FileChooser(true) : QString();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QStringLiteral("Cannot write the file \"%1\": %2").arg(path, file.errorString()));
        return;
    }
    // Written as UTF-8 with CR LF after each line, the last included; LoadFilterFile drops the
    // empty line this leaves at the end.
    QString text;
    for (const QString &line : Lines())
        text += line + QLatin1String("\r\n");
    file.write(text.toUtf8());
}

void TfrmFilter::LoadFilterFile()
{
    // Asked before a file is chosen, and the memo is kept until the file has been read, so
    // cancelling the choice or failing to open loses nothing.
    if (!FMemo->toPlainText().isEmpty()
        && !Confirm(QStringLiteral("Clear the current filter first before loading a new one?")))
        return;
    const QString path = FileChooser ? FileChooser(false) : QString();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Cannot read the file \"%1\": %2").arg(path, file.errorString()));
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    // CR LF must be replaced before single CRs; the other way round, each line end would become
    // two and leave blank lines between the conditions.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // "a" and "b", both ended by CR LF, split into a, b and an empty string, and the last is
    // removed. Blank lines in the middle are kept.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetLines(lines);
}

// Does nothing without a grid or dataset. The dialog lives on the stack and runs modally, so the
// dataset has its handlers back by the time this returns.
void ShowGridFilter(TDBGrid *grid)
{
    if (!grid || !grid->DataSet())
        return;
    TfrmFilter filter(grid, nullptr);
    filter.exec();
}
