#pragma once
#include "inventory/movements/uMovementActions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QHBoxLayout;
class QMenu;
class QPushButton;
class TDBGrid;
class TfrmBase;
class TPgQuery;

// What the actions take from the movement-processing screen.
struct TProcessMovementsContext {
    // The screen: the owner of the buttons and dialogs, whose data-changed flag tells that
    // the criteria changed since the last view.
    TfrmBase *Screen = nullptr;
    // The stock grid and its view ("dtStock"), whose selected rows the actions take.
    TDBGrid *Grid = nullptr;
    TPgQuery *Stock = nullptr;
    // "qry1": the transaction of every writing action.
    TPgQuery *Work = nullptr;
    // The last view that ran, with the clients it was bounded by.
    const TMovementScope *LastScope = nullptr;
    // Runs the view again.
    std::function<void()> ShowStock;
};

// The actions of the movement-processing screen: its bottom buttons and the pop-up on the
// stock grid. The work itself is in TCMovementActions; here are the checks of the rows,
// the dialogs and the messages.
class TfrmProcessMovementsActions : public QObject
{
    Q_OBJECT
public:
    // Adds the action buttons to buttons and wires the screen's two move buttons.
    TfrmProcessMovementsActions(TProcessMovementsContext context, QHBoxLayout *buttons, QPushButton *palletMove,
                                QPushButton *huMove);

    QPushButton *btnReleaseStock() const { return FReleaseStock; }
    QPushButton *btnRemoveDecantingTask() const { return FRemoveDecanting; }
    QPushButton *btnRemoveRoute() const { return FRemoveRoute; }
    QPushButton *btnPOTransfer() const { return FPOTransfer; }
    QPushButton *btnRejectStock() const { return FRejectStock; }
    QPushButton *btnPutdownHUs() const { return FPutdownHUs; }
    QMenu *ppActions() const { return FActions; }
    // The pop-up item of that name.
    QAction *MenuItem(const QString &name) const;
    void EnableByRights();

    // The actions on the selected rows.
    void btnPalletMoveClick();
    void btnHUMoveClick();
    void btnRemoveRouteClick();
    void btnReleaseStockClick();
    void btnRemoveDecantingTaskClick();
    void btnPOTransferClick();
    void btnRejectStockClick();
    void btnPutdownHUsClick();
    void mnuAssignToUserClick();
    void mnuAssignToPriorityClick();
    void mnuRemoveUserClick();
    void mnuRemovePriorityClick();
    void mnuAssignRouteToUserClick();
    void mnuAssignRouteToPriorityClick();
    void mnuRemoveRouteUserClick();
    void mnuRemoveRoutePriorityClick();
    void mnuPrintBinContentsClick();
    void mnuPrintPalletLabelsClick();
    // The release button follows the selection on each click in a cell.
    void GridCellClick();

private:
    void BuildButtons(QHBoxLayout *buttons, QPushButton *palletMove, QPushButton *huMove);
    void BuildPopup();
    bool HasField(const char *field) const;
    // Each selected row in turn, the current record put back afterwards.
    void ForEachSelected(const std::function<void()> &visit);
    QList<int> SelectedHUIDs();
    // The pallets of the selection; false when a blank one stopped it.
    bool CollectPallets(QStringList &pallets);
    bool CheckAssignableStatus();
    // The common frame: one transaction on qry1, committed, then the view again.
    void WriteAndShow(const std::function<void(TCMovementActions &)> &work);
    // The pallets of a selection for the two pallet actions; false when none are to act on.
    bool SelectedPallets(QStringList &pallets, const QString &noSelection);
    // The user picked or the priority typed; nullopt on Cancel.
    std::optional<int> AskJobValue(TJobColumn column, bool route);
    // Assigns (asking the value) or clears a work column of every selected row's lines.
    void SetSelectedLines(TJobColumn column, bool assign);
    // The same for the routes of the selected units.
    void SetSelectedRoutes(TJobColumn column, bool assign);
    void OpenAndShow(QDialog &dialog);

    TProcessMovementsContext FContext;
    QPushButton *FReleaseStock = nullptr, *FRemoveDecanting = nullptr, *FRemoveRoute = nullptr, *FPOTransfer = nullptr,
                *FRejectStock = nullptr, *FPutdownHUs = nullptr;
    QMenu *FActions = nullptr;
};
