#pragma once
#include "core/widgets/ufrmBase.h"

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TPgQuery;
class TUserService;

// The users of the desktop client and the scanners: list, new scanner users, edit,
// activate and de-activate, delete, PIN reset and client access. The rank of the
// logged-in user's access level limits which users they may touch.
class TfrmUsers : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmUsers(QWidget *owner = nullptr);
    ~TfrmUsers() override;

    TDBGrid *grdUsers() const { return FGrid; }
    TPgQuery *dtUsers() const { return FQuery; }
    QComboBox *cmbSortOrder() const { return FSortOrder; }
    QCheckBox *chkHideInactive() const { return FHideInactive; }
    QPushButton *btnShow() const { return FShow; }
    QMenu *ppUsers() const { return FPopup; }
    // A popup item by its name (miNewScannerUser, miEditUser, miActivateUser,
    // miDeactivateUser, miDeleteUser, miResetPinCode, miUserRights, miClientAccess).
    QAction *PopupItem(const QString &name) const;

    // Lists again in the grid's sort order, or the sort list's, keeping the current row.
    void ShowUsers();
    // Sets the items' enabled state, as the popup does before it opens.
    void ppUsersPopup();
    void NewUserClick();
    void EditUserClick();
    // Activate and de-activate alike: the status flips.
    void ActivateUserClick();
    void DeleteUserClick();
    void ResetPinClick();
    void ClientAccessClick();

protected:
    void FormShow() override;

private:
    int CurrentUID() const;

    std::unique_ptr<TUserService> FService;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QComboBox *FSortOrder = nullptr;
    QCheckBox *FHideInactive = nullptr;
    QPushButton *FShow = nullptr;
    QMenu *FPopup = nullptr;
};
