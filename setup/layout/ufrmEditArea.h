/*
 * Declares a dialog that edits one area record: a caller constructs it, hands a mode and a record
 * to Prepare, and reads AreaID and TargetAreas back afterwards. The accessors give out the
 * dialog's own widgets, so code outside the class can inspect or drive the controls directly. The
 * record's ID, its loaded rows and the target list are kept as members beside the widgets, so they
 * last from one handler call to the next.
 */
#pragma once
#include "setup/layout/uLayout.h"

#include <QDialog>

// Only pointers to these types appear in this header, so forward declarations are enough. A file
// that calls through the accessors has to include the widget's own header.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSpinBox;
class QWidget;
class TJHComboBox;
class TPgQuery;

// "Add area" / "Edit area": an area's flags, its ad-hoc routing and its ordered target
// areas; returns OK after the area and its targets were saved in one transaction.
class TfrmEditArea : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditArea(QWidget *owner = nullptr);

    // mode "ADD" or "EDIT"; area holds the building and, for "EDIT", the area's values.
    void Prepare(const QString &mode, const TAreaRecord &area);
    int AreaID() const { return FAreaID; }
    // Returns a reference to the dialog's own list, so it is valid only while the dialog lives and
    // shows later changes to it. Copy the list to keep it longer.
    const TCTargetAreaList &TargetAreas() const { return FTargets; }

    // The const on these accessors covers only the dialog's pointers; the widgets they return can
    // still be changed by the caller.
    QLineEdit *edtAreaNo() const { return FAreaNo; }
    QLineEdit *edtAreaDesc() const { return FAreaDesc; }
    TJHComboBox *cmbBuildings() const { return FBuildings; }
    TJHComboBox *cmbSourceArea() const { return FSourceArea; }
    TJHComboBox *cmbAreaType() const { return FAreaType; }
    TJHComboBox *cmbDepartment() const { return FDepartment; }
    QCheckBox *chkActiveTable() const { return FActiveTable; }
    QCheckBox *chkPutawayArea() const { return FPutaway; }
    QCheckBox *chkCombineArea() const { return FCombine; }
    QCheckBox *chkCombineAreaRequired() const { return FCombineRequired; }
    QCheckBox *chkConfirmArea() const { return FConfirm; }
    QCheckBox *chkAutoShipArea() const { return FAutoShip; }
    QCheckBox *chkOnOrderArea() const { return FOnOrder; }
    QCheckBox *chkFlowThroughArea() const { return FFlowThrough; }
    QCheckBox *chkAllowAdHocMovements() const { return FAllowAdHoc; }
    QCheckBox *chkAutoGenerateRoute() const { return FAutoGenRoute; }
    QLabel *lblAutoGenerateRoute() const { return FAutoGenLabel; }
    QLabel *lblTargetDetermined() const { return FTargetLabel; }
    QWidget *pnlAdHoc() const { return FAdHocPanel; }
    QWidget *pnlRouting() const { return FRoutingPanel; }
    QComboBox *cmbTargetDetermined() const { return FTargetType; }
    QGroupBox *grpTargetArea() const { return FSingleGroup; }
    TJHComboBox *cmbTargetArea() const { return FSingleTarget; }
    QGroupBox *grpTargetAreas() const { return FListGroup; }
    TJHComboBox *cmbAddTargetArea() const { return FAddTarget; }
    QListWidget *lstTargetAreas() const { return FList; }
    QWidget *pnlOpenBin() const { return FOpenBinPanel; }
    QSpinBox *seOpenBinHUCount() const { return FOpenBinCount; }
    QSpinBox *seMaxPalletsPerBin() const { return FMaxPallets; }
    QMenu *pmTargetAreas() const { return FListMenu; }

    // These handlers are ordinary member functions, not declared slots. They can be called
    // directly or connected by member pointer or lambda, but SLOT() and connecting by name will
    // not find them.
    void cmbTargetDeterminedChange();
    void lblAutoGenerateRouteClick();
    void btnAddTargetAreaClick();
    void mnuMoveUpClick();
    void mnuMoveDownClick();
    void mnuRemoveClick();
    void btnOKClick();

protected:
    // Qt calls this only for objects on which the dialog was installed as event filter. Returning
    // true stops the event there; returning false lets it go on to the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chkAllowAdHocClick();
    void chkAutoGenRouteClick();
    void ReloadTargetAreas();

    TPgQuery *FQuery = nullptr;
    QString FMode;
    int FAreaID = 0;
    TLoadedRows FLoaded;
    TCTargetAreaList FTargets;
    // No destructor is declared, so the class itself deletes none of these pointers; the widgets
    // depend on a Qt parent to be freed.
    QLineEdit *FAreaNo = nullptr;
    QLineEdit *FAreaDesc = nullptr;
    TJHComboBox *FBuildings = nullptr;
    TJHComboBox *FSourceArea = nullptr;
    TJHComboBox *FAreaType = nullptr;
    TJHComboBox *FDepartment = nullptr;
    QCheckBox *FActiveTable = nullptr;
    QCheckBox *FPutaway = nullptr;
    QCheckBox *FCombine = nullptr;
    QCheckBox *FCombineRequired = nullptr;
    QCheckBox *FConfirm = nullptr;
    QCheckBox *FAutoShip = nullptr;
    QCheckBox *FOnOrder = nullptr;
    QCheckBox *FFlowThrough = nullptr;
    QCheckBox *FAllowAdHoc = nullptr;
    QCheckBox *FAutoGenRoute = nullptr;
    QLabel *FAutoGenLabel = nullptr;
    QLabel *FTargetLabel = nullptr;
    QWidget *FAdHocPanel = nullptr;
    QWidget *FRoutingPanel = nullptr;
    QComboBox *FTargetType = nullptr;
    QGroupBox *FSingleGroup = nullptr;
    TJHComboBox *FSingleTarget = nullptr;
    QGroupBox *FListGroup = nullptr;
    TJHComboBox *FAddTarget = nullptr;
    QListWidget *FList = nullptr;
    QMenu *FListMenu = nullptr;
    QWidget *FOpenBinPanel = nullptr;
    QSpinBox *FOpenBinCount = nullptr;
    QSpinBox *FMaxPallets = nullptr;
};
