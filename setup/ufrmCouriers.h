#pragma once
#include "core/widgets/ufrmBase.h"

#include <memory>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class TCheckListBox;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Couriers": the couriers with their bins and flags, the current courier's despatch
// label templates (read-only, "Apply to all" copies them), add, edit and delete. The
// regions and their members take the middle and lower thirds.
class TfrmCouriers : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCouriers(QWidget *owner = nullptr);
    ~TfrmCouriers() override;

    TDBGrid *grdCouriers() const { return FGrid; }
    TPgQuery *dtCouriers() const { return FQuery; }
    TCheckListBox *clbTemplates() const { return FTemplates; }
    QPushButton *btnApplyToAll() const { return FApplyToAll; }
    QMenu *ppCouriers() const { return FPopup; }
    QGroupBox *gbRegions() const { return FRegions; }
    QGroupBox *gbMembers() const { return FMembers; }

    void ShowCouriers();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ApplyToAllClick();
    // Ticks exactly the current courier's templates.
    void CourierChanged();

protected:
    void FormShow() override;

private:
    void OpenEditor(bool add);

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TCheckListBox *FTemplates = nullptr;
    QPushButton *FApplyToAll = nullptr;
    QMenu *FPopup = nullptr;
    QGroupBox *FRegions = nullptr;
    QGroupBox *FBands = nullptr;
    QGroupBox *FMembers = nullptr;
};
