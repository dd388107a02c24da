#pragma once
#include "core/widgets/ufrmBase.h"

#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TCCourierRegions;
class TCheckListBox;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Couriers": the couriers with their bins and flags, the current courier's despatch
// label templates (read-only, "Apply to all" copies them), add, edit and delete. The
// middle third holds the courier's regions and the current region's destinations with
// their service-level bands, the lower third the region's members.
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
    QGroupBox *gbDestinations() const { return FBands; }
    QGroupBox *gbMembers() const { return FMembers; }
    TDBGrid *grdRegions() const { return FRegionsGrid; }
    TPgQuery *dtRegions() const { return FRegionsQuery; }
    TDBGrid *grdBands() const { return FBandsGrid; }
    TPgQuery *dtBands() const { return FBandsQuery; }
    TDBGrid *grdMembers() const { return FMembersGrid; }
    TPgQuery *dtMembers() const { return FMembersQuery; }
    QLineEdit *edtSearchRegion() const { return FSearchRegion; }
    QLineEdit *edtSearchDestination() const { return FSearchDestination; }
    QLineEdit *edtSearchMember() const { return FSearchMember; }
    QMenu *ppRegions() const { return FRegionsPopup; }
    QMenu *ppBands() const { return FBandsPopup; }
    QMenu *ppMembers() const { return FMembersPopup; }
    // An item of any of the screen's pop-up menus by its name.
    QAction *PopupItem(const QString &name) const;

    void ShowCouriers();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ApplyToAllClick();
    // Ticks exactly the current courier's templates and loads its regions.
    void CourierChanged();
    int CurrentCourierID() const;
    int CurrentRegionID() const;

    // The regions, destinations and members of the current courier and region.
    void ShowRegions();
    void RegionChanged();
    void ShowBands();
    void ShowMembers();
    void UpdateBandsPopup();

    void AddRegionClick();
    void EditRegionClick();
    void DeleteRegionsClick();
    void AddMemberClick();
    void EditMemberClick();
    void DeleteMembersClick();
    void AddSingleDestinationClick();
    void AddMultipleDestinationsClick();
    void RemoveDestinationClick();
    void SetWeightServiceLevelClick();
    void RemoveWeightServiceLevelClick();
    void ImportRegionsClick();

    // Moves the grid to the first row whose field starts with the text, ignoring case;
    // a match in a later field of the list wins.
    static bool SearchGrid(TPgQuery &query, const QStringList &fields, const QString &text);

protected:
    void FormShow() override;

private:
    void OpenEditor(bool add);
    void OpenRegionEditor(bool add);
    void OpenMemberEditor(bool add);
    // The keys of the grid's selected rows; after "No data selected." when there are none.
    QList<int> SelectedIDs(TDBGrid *grid, const char *field) const;
    // The grid's selected rows removed after the question, then the list reloaded.
    void RemoveSelected(TDBGrid *grid, const char *field, const QString &question,
                        void (TCCourierRegions::*remove)(const QList<int> &), void (TfrmCouriers::*reload)());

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
    TPgQuery *FRegionsQuery = nullptr;
    TPgQuery *FBandsQuery = nullptr;
    TPgQuery *FMembersQuery = nullptr;
    TDBGrid *FRegionsGrid = nullptr;
    TDBGrid *FBandsGrid = nullptr;
    TDBGrid *FMembersGrid = nullptr;
    QLineEdit *FSearchRegion = nullptr;
    QLineEdit *FSearchDestination = nullptr;
    QLineEdit *FSearchMember = nullptr;
    QMenu *FRegionsPopup = nullptr;
    QMenu *FBandsPopup = nullptr;
    QMenu *FMembersPopup = nullptr;
};
