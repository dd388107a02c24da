#pragma once
#include "platform/db/pgquery.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TDBGrid;
class TfrmBrowseFilters;

// --- the filter expression, without a window ---

// How a column's values are written into a condition.
enum class TFilterFieldKind { Integer, Float, DateTime, String };

// Integer for integer fields, Float for floating-point and numeric ones, DateTime for
// date and time fields, String for every other field and for no field.
TFilterFieldKind FilterFieldKind(const TField *field);
// The operator of a caption of the operator menu: "equals" is "=", "not equals" "<>".
QString FilterOperator(const QString &caption);
// "([FIELD] op value)": a text value in quotes (quotes inside doubled), for like between
// "%" signs; a date-time in quotes too; a number as typed, and only a number (else
// EConvertError "'x' is not a valid number").
QString BuildFilterCondition(const QString &fieldName, const QString &op, const QString &value,
                             TFilterFieldKind kind);
// Appends the condition as a new line, the text so far ending in " AND" or " OR"
// (useOr). False, and nothing changed, when the text already holds the condition.
bool AppendFilterCondition(QString &text, const QString &condition, bool useOr);
// The lines without the one at index; when it was the last, the new last line loses
// its joining word.
QStringList DeleteFilterLine(const QStringList &lines, int index);
// A value of the value list: date-times in single quotes as "dd/mm/yyyy hh:nn:ss"
// (the date alone at midnight, the time alone for time fields), others as they show;
// empty for NULL.
QString FilterValueText(const TField &field);

// The colour of the filter indicator unless the user chose another.
extern const QColor DefaultFilterColor;

// "Filter Data": builds a filter over the columns of a data grid and puts it on the
// grid's dataset as its in-memory filter, saves and loads filters by name or in a file.
// Created for one use on one grid and shown modally. While it is open the grid's display
// is suspended and the dataset's after-open and after-scroll handlers are detached; a
// filter applied with OK or Apply stays on after the dialog closes.
class TfrmFilter : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFilter(TDBGrid *grid, QWidget *parent = nullptr);
    ~TfrmFilter() override;

    // The actions behind the controls.
    void FieldsChange(int row);
    void ValueChosen(const QString &value);
    void ValueTyped(const QString &text);
    void ChangeExpr(const QString &caption);
    // False when nothing was added (a message said why).
    bool Add();
    // OK (closeAfter) and Apply; false when the dataset refused the filter.
    bool ApplyFilter(bool closeAfter);
    void ClearExit();
    void DeleteLine();
    void ClearFilter();
    // "Open": a saved filter into the memo.
    void OpenFilters();
    // "Save": the memo as a saved filter.
    void SaveFilter();
    // The memo's lines to and from a file.
    void SaveFilterFile();
    void LoadFilterFile();
    void ChooseColor();

    // The lines of the memo.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    const QColor &Color() const { return FColor; }
    void SetColor(const QColor &color);
    // The name of the saved filter the memo came from.
    const QString &FilterName() const { return FFilterName; }

    // The file for a save (true) or a load; empty when cancelled. The default asks with
    // a file dialog.
    std::function<QString(bool save)> FileChooser;
    // A new indicator colour from the current one; invalid when cancelled.
    std::function<QColor(const QColor &current)> ColorChooser;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormClose();
    void UpdateActions();
    void GatherFieldValues(const TField &field, int limit);
    void ShowValues();
    int CountVisibleRecords() const;
    TField *ChosenField() const;
    void RefreshGrid();

    QPointer<TDBGrid> FGrid;
    QPointer<TPgQuery> FDataSet;
    QList<int> FColumns; // grid column of each field-list row
    TFilterFieldKind FKind = TFilterFieldKind::String;
    int FFieldRow = -1;
    QColor FColor;
    int FRecNo = 0;
    bool FApplied = false;
    bool FClosed = false;
    bool FBusy = false;
    bool FStop = false;
    TDataSetNotifyEvent FAfterOpen;
    TDataSetNotifyEvent FAfterScroll;
    QString FFilterName;
    std::unique_ptr<TfrmBrowseFilters> FBrowse;

    // The value list: the values gathered so far, and where "more..." goes on from.
    QStringList FValues;
    QSet<QString> FValueKeys;
    bool FHasBlank = false;
    int FMoreRecNo = 0;

    QListWidget *FFields;
    QListWidget *FValueList;
    QLineEdit *FValue;
    QLabel *FExpr;
    QRadioButton *FAnd;
    QRadioButton *FOr;
    QPlainTextEdit *FMemo;
    QPushButton *FAdd;
    QPushButton *FClearExit;
    QPushButton *FOpen;
    QPushButton *FSave;
    QPushButton *FColorPanel;
    QPushButton *FOK;
    QPushButton *FApply;
    QPushButton *FCancel;
    QLabel *FResult;
    QStatusBar *FStatus;
    QAction *FDeleteLine;
    QAction *FClearFilter;
    QAction *FSaveFilterFile;
    QAction *FLoadFilterFile;
};

// Edit > Filter: the filter dialog, modal and without an owner, on the grid; nothing
// for no grid or a grid without a dataset.
void ShowGridFilter(TDBGrid *grid);
