/*
 * Declares a form that keeps one current order and one current task, with separate queries and
 * grids for the order header, its lines, the allocated stock and the stock search. The load,
 * search, allocate and remove steps are public methods without arguments, so they take their input
 * from the form's own widgets, queries and ids. The inline accessors let outside code read the ids
 * and reach the widgets.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Manual allocate customer order": one order line at a time allocated from chosen HU
// stock under one task per shown order, and allocated stock taken off again.
class TfrmManualAllocateOrder : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmManualAllocateOrder(QWidget *owner = nullptr);

    // Loads the order whose number is in the order box.
    void ShowOrder();
    void btnBrowseClick();
    void btnCloseOrderClick();
    void ShowOrderLines();
    void ShowLineStock();
    void ShowSearchResults();
    void AllocateHUClick();
    void RemoveHUClick();

    int OrderID() const { return FOrderID; }
    int TaskID() const { return FTaskID; }

    // These accessors hand out the form's own pointers, not copies, so a change made through one
    // changes the live form. The form keeps using the same objects, so callers must not delete
    // them.
    QLineEdit *edtOrder() const { return FOrder; }
    TDBGrid *grdHeader() const { return FHeaderGrid; }
    TDBGrid *grdLines() const { return FLinesGrid; }
    TDBGrid *grdAllocated() const { return FAllocatedGrid; }
    TDBGrid *grdSearch() const { return FSearchGrid; }
    TPgQuery *qryLines() const { return FLines; }
    TPgQuery *qryAllocated() const { return FAllocated; }
    TPgQuery *qrySearch() const { return FSearch; }
    TJHComboBox *cmbTargetArea() const { return FTargetArea; }
    TJHComboBox *cmbExpediteArea() const { return FExpediteArea; }
    TJHComboBox *cmbSourceArea() const { return FSourceArea; }
    QCheckBox *chkExpedite() const { return FExpedite; }
    QRadioButton *rbRouteToOpenBin() const { return FOpenBin; }
    QLabel *lblTask() const { return FTaskLabel; }
    QPushButton *btnCloseOrder() const { return FCloseOrder; }
    QAction *miAllocateHU() const { return FAllocateItem; }
    QAction *miRemoveHU() const { return FRemoveItem; }

private:
    void ClearGrids();
    void SetTargetsEnabled(bool enabled);
    void UpdatePopups();

    // Both ids start at -1, so OrderID() and TaskID() return -1, not 0, until a value has been
    // assigned.
    int FOrderID = -1;
    int FTaskID = -1;
    // The pointers from here down start as null, and the accessors return them without a check.
    TPgQuery *FHeader = nullptr;
    TPgQuery *FLines = nullptr;
    TPgQuery *FAllocated = nullptr;
    TPgQuery *FSearch = nullptr;
    TPgQuery *FWork = nullptr;
    QLineEdit *FOrder = nullptr;
    QPushButton *FCloseOrder = nullptr;
    TDBGrid *FHeaderGrid = nullptr;
    TDBGrid *FLinesGrid = nullptr;
    TDBGrid *FAllocatedGrid = nullptr;
    TDBGrid *FSearchGrid = nullptr;
    TJHComboBox *FTargetArea = nullptr;
    TJHComboBox *FExpediteArea = nullptr;
    TJHComboBox *FSourceArea = nullptr;
    QCheckBox *FExpedite = nullptr;
    QRadioButton *FToArea = nullptr;
    QRadioButton *FOpenBin = nullptr;
    QLabel *FTaskLabel = nullptr;
    QAction *FAllocateItem = nullptr;
    QAction *FRemoveItem = nullptr;
};
