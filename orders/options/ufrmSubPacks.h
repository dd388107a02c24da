#pragma once
#include "core/widgets/uModalForm.h"

class QAction;
class QPushButton;
class TDBGrid;
class TPgQuery;

// "Order Sub-Packs": the order's sub-pack versions with their instruction lines, and
// the activation of one version.
class TfrmSubPacks : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSubPacks(QWidget *owner = nullptr);

    int OrderID = 0;
    int OrderStatusID = 0;
    // Set once a version was activated; the caller then refreshes its list.
    bool Activated() const { return FActivated; }

    void ShowVersions();
    void ShowInstructions();
    // Button, pop-up item and double click all come here.
    void ActivateSelected();
    bool ActivationAllowed() const;

    TDBGrid *grdVersions() const { return FVersions; }
    TDBGrid *grdInstructions() const { return FInstructions; }
    TPgQuery *qryVersions() const { return FVersionQuery; }
    TPgQuery *qryInstructions() const { return FInstructionQuery; }
    QPushButton *btnActivate() const { return FActivate; }
    QAction *miActivate() const { return FActivateItem; }

protected:
    void FormShow() override;

private:
    void UpdateActions();

    TPgQuery *FVersionQuery = nullptr;
    TPgQuery *FInstructionQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FVersions = nullptr;
    TDBGrid *FInstructions = nullptr;
    QPushButton *FActivate = nullptr;
    QAction *FActivateItem = nullptr;
    bool FActivated = false;
};
