#pragma once
#include "core/db/uLoadedRows.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/intake/uContainerLog.h"

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Container Log": the shipping containers that bring stock in, their five milestones,
// a comment, and the purchase orders each one carries.
class TfrmContainerLog : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmContainerLog(QWidget *owner = nullptr);
    ~TfrmContainerLog() override;

    // "ADD" while the capture panel adds containers, "EDIT" while it edits the selected ones.
    QString Mode;

    // The PO number question of "Link PO"; tests put their own.
    std::function<TModalResult(QString &answer, const QString &caption, const QString &message,
                               const QString &defaultText)>
        OnPrompt;

    void btnShowContainersClick();
    void ShowContainers();
    void ShowContainerPOs();
    // The enabling of the pop-up items for the current rows.
    void ppmContainersPopup();
    void ppmContainerPOsPopup();
    void mnuAddContainerClick();
    void mnuEditContainerClick();
    void mnuLinkPOClick();
    void mnuUnlinkPOClick();
    // A milestone box ticked or unticked by the user, and its "Now".
    void chkDateClick(int milestone);
    void btnNowClick(int milestone);
    void btnSaveClick();
    void btnSaveAndCloseClick();
    void btnCancelClick();
    // Saves the panel; true when it succeeded.
    bool SaveContainer();

    TPgQuery *qryContainers() const { return FContainers; }
    TPgQuery *qryContainerPOs() const { return FContainerPOs; }
    TDBGrid *grdContainers() const { return FContainersGrid; }
    TDBGrid *grdContainerPOs() const { return FContainerPOsGrid; }
    QGroupBox *pnlContainer() const { return FPanel; }
    QAction *MenuItem(const char *name) const;

    static inline const QString ModeAdd = QStringLiteral("ADD");
    static inline const QString ModeEdit = QStringLiteral("EDIT");

private:
    struct TMilestoneControls
    {
        QCheckBox *Box = nullptr;
        QDateEdit *Date = nullptr;
        QTimeEdit *Time = nullptr;
        QPushButton *Now = nullptr;
    };

    void ClearContainerFields();
    void SetMilestone(int milestone, const QDateTime &at);
    void SetListLocked(bool locked);
    void HidePanel();
    TContainerValues ReadValues() const;
    bool HasContainer() const;
    // The key field of the grid's selected rows, in selection order.
    QList<int> SelectedKeys(TDBGrid *grid, const char *field) const;

    QGroupBox *FFilter = nullptr;
    TJHComboBox *FDateField = nullptr;
    QDateEdit *FStartDate = nullptr;
    QDateEdit *FEndDate = nullptr;
    QLineEdit *FUser = nullptr;
    QLineEdit *FFilterContainerNo = nullptr;
    QLineEdit *FFilterPONo = nullptr;

    QGroupBox *FPanel = nullptr;
    QLineEdit *FContainerNo = nullptr;
    std::array<TMilestoneControls, TContainerValues::MilestoneCount> FMilestones;
    QPlainTextEdit *FComment = nullptr;
    QPlainTextEdit *FAutoLink = nullptr;

    TPgQuery *FContainers = nullptr;
    TPgQuery *FContainerPOs = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FContainersGrid = nullptr;
    TDBGrid *FContainerPOsGrid = nullptr;
    QMenu *FContainersPopup = nullptr;
    QMenu *FContainerPOsPopup = nullptr;
    QList<int> FEditIDs;
    QList<TLoadedRows> FEditLoaded; // the rows the editor was filled from
    bool FLoading = false;
};
