#pragma once
#include "core/widgets/uModalForm.h"
#include "core/widgets/ufrmBase.h"
#include "despatch/uOrderAssignment.h"

#include <QList>
#include <QVariant>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TPgQuery;

// "Order assignment": job user and priority on the pick work of orders, by order or
// line by line.
class TfrmOrderAssignment : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmOrderAssignment(QWidget *owner = nullptr);
    ~TfrmOrderAssignment() override;

    // The filter boxes of one tab, in the order the screen lays them out.
    struct TTabFilter
    {
        QCheckBox *UnassignedUser = nullptr, *UnassignedPriority = nullptr, *Allocated = nullptr,
                  *PickReady = nullptr, *PickingPacking = nullptr;
    };

    QTabWidget *pcAssign() const { return FPages; }
    TDBGrid *grdByOrder() const { return FByOrderGrid; }
    TDBGrid *grdByDetail() const { return FByDetailGrid; }
    TDBGrid *grdUsers() const { return FUsersGrid; }
    TPgQuery *ByOrder() const { return FByOrder; }
    TPgQuery *ByDetail() const { return FByDetail; }
    TPgQuery *Users() const { return FUsers; }
    QLineEdit *edtSearch() const { return FSearch; }
    QListWidget *lvPriority() const { return FPriority; }
    const TTabFilter &OrderFilter() const { return FOrderBoxes; }
    const TTabFilter &DetailFilter() const { return FDetailBoxes; }
    bool ByOrderActive() const;

    void FormShow() override;
    void LoadUsers();
    void ShowByOrder();
    void ShowByDetail();
    QString SelectedStatusList() const;
    void edtSearchEnter();
    void edtSearchExit();
    void edtSearchChange();
    void btnAssignUserClick();
    void btnAssignPriorityClick();
    void mnuRemoveUserClick();
    void mnuRemovePriorityClick();
    // The history of the current row; the dialog is created here and shown modal.
    void mnuViewJobHistoryClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TAssignmentFilter FilterOf(const TTabFilter &boxes, TDBGrid *grid) const;
    // The key field of the active tab's selected rows, in selection order.
    QList<int> SelectedKeys(TDBGrid *grid, const char *field) const;
    // Runs the change for each key in one transaction, then lists the tab again.
    void ApplyToSelection(bool byOrder, const std::function<void(TCOrderAssignment &, int)> &change);

    QTabWidget *FPages = nullptr;
    TTabFilter FOrderBoxes, FDetailBoxes;
    TPgQuery *FByOrder = nullptr, *FByDetail = nullptr, *FUsers = nullptr;
    TDBGrid *FByOrderGrid = nullptr, *FByDetailGrid = nullptr, *FUsersGrid = nullptr;
    QLineEdit *FSearch = nullptr;
    QListWidget *FPriority = nullptr;
    QMenu *FPopup = nullptr;
};

// "Job History": the job changes of an order, or of one of its HU lines.
class TfrmJobHistory : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmJobHistory(QWidget *owner = nullptr);
    ~TfrmJobHistory() override;

    int OrderID = 0;
    int HULineID = 0; // 0 for the whole order

    TDBGrid *grdHistory() const { return FGrid; }
    TPgQuery *History() const { return FQuery; }
    void FormShow() override;
    void ShowHistory();

private:
    TPgQuery *FQuery = nullptr;
    TDBGrid *FGrid = nullptr;
};
