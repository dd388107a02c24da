#pragma once
#include "core/grid/uSelectionCriteria.h"

#include "core/widgets/uModalForm.h"

#include <QString>
#include <QStringList>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class TJHComboBox;

// Lets the user compose extra conditions for an enquiry: the calling screen
// registers its fields, the user adds criteria one by one, and on OK the dialog
// builds the condition text, its readable form and the tables it needs. The
// screen may keep the dialog for its whole life; rows and results persist. A base
// form, shown modally.
class TfrmSelectionCriteria : public TModalForm
{
    Q_OBJECT
public:
    // Grid columns; the user sees the first three.
    enum TColumn { colField, colExpression, colValue, colSQLSyntax, colDataType, colOperator, colTables,
                   colFieldName, colComboboxValue, colCount };

    explicit TfrmSelectionCriteria(QWidget *owner = nullptr);

    void AddCriteriaField(const QString &sqlField, const QString &caption, const QString &tables, int kind);
    bool CriteriaHasField(const QString &sqlField) const { return FCriteria.CriteriaHasField(sqlField); }
    const QStringList &CriteriaList() const { return FCriteria.CriteriaList(); }
    const QStringList &ReadableList() const { return FCriteria.ReadableList(); }
    const QStringList &TablesList() const { return FCriteria.TablesList(); }
    const TSelectionCriteria &Criteria() const { return FCriteria; }

    // What showing the dialog does: fill the field list, reset the inputs, select
    // the first row's field. Runs from the show event.
    void FormShow() override;
    // The selected field's input panel (and look-up list).
    void lstFieldsClick();
    // An expression menu item's caption becomes the expression.
    void ChangeExpr(const QString &caption);
    // Fills the look-up combo for the selected look-up field.
    void FillCriteriaList();
    void btnAddFilterClick();
    void DeleteSelectedRow();
    void ClearRows();

    // OK builds the results when rows exist; a build that refuses a value keeps the
    // dialog open. Cancel keeps the last results. A close without rows empties them.
    void btnOKClick();
    void btnCancelClick();

    QListWidget *lstFields() const { return FFields; }
    QLabel *lblExpr() const { return FExpr; }
    QMenu *pmnExpr() const { return FExprMenu; }
    QLineEdit *edtStringValue() const { return FString; }
    QSpinBox *spnInteger() const { return FInteger; }
    QSpinBox *spnIntegerAnd() const { return FIntegerAnd; }
    QDateEdit *dtpStart() const { return FStart; }
    QDateEdit *dtpEnd() const { return FEnd; }
    TJHComboBox *cmbComboBox() const { return FCombo; }
    QGroupBox *pnlComboBox() const { return FComboPanel; }
    QStackedWidget *pnlValues() const { return FPanels; }
    QTableWidget *grdTemp() const { return FGrid; }
    QAction *mnuDeleteRow() const { return FDeleteRow; }
    QAction *mnuClear() const { return FClear; }
    QStatusBar *stbStatus() const { return FStatus; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Finish(TModalResult result);
    const TCriteriaField *SelectedField() const;
    void RefreshGrid();
    void grdTempChange(int row, int column);
    void grdTempSelectCell(int row);
    void ComboChanged();

    TSelectionCriteria FCriteria;
    bool FIgnoreGridEvents = false;
    int FBuildingID = -1;  // limits later area lists
    QString FClientDesc;   // limits later customer lists

    QListWidget *FFields;
    QLabel *FExpr;
    QMenu *FExprMenu;
    QStackedWidget *FPanels;
    QWidget *FStringPanel, *FIntegerPanel, *FDatePanel;
    QGroupBox *FComboPanel;
    QLineEdit *FString;
    QSpinBox *FInteger, *FIntegerAnd;
    QLabel *FAnd, *FTo;
    QDateEdit *FStart, *FEnd;
    TJHComboBox *FCombo;
    QPushButton *FAdd;
    QTableWidget *FGrid;
    QAction *FDeleteRow, *FClear;
    QStatusBar *FStatus;
    bool FShownBefore = false;
    bool FFinishing = false;
};
