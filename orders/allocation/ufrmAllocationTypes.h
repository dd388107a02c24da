/*
 * Declares a window that pairs grids of types, parameters and rules with a tabbed detail of one
 * type. The Make methods build the parts, the Wire methods connect them, and Collect gathers the
 * detail back into a TAllocationTypeEdit. Between reading and saving, the window keeps the shown
 * type's ID and the rows as loaded, so a save can be checked against them.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

#include "orders/allocation/uAllocationTypesEditor.h"

#include <QList>

// Forward declarations are enough here because the header holds only pointers to these classes;
// code that calls into one must include its header.
class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TCheckListBox;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Base Data -> Allocation Types": the allocation types with their areas, stock-order
// parameters and post-PTL department rules.
class TfrmAllocationTypes : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAllocationTypes(QWidget *owner = nullptr);

    void ShowTypes();
    void LoadCurrent();
    // The detail as the controls hold it.
    TAllocationTypeEdit Collect() const;
    void btnSaveClick();
    void NewClick();
    void DeleteClick();
    void MoveParameter(int by);
    void EditParameterClick();
    void AddRuleClick();
    void EditRuleClick();
    void DeleteRuleClick();

    // These accessors hand out the live objects although they are const, so a change made through
    // them changes the window itself.
    TPgQuery *qryTypes() const { return FTypes; }
    TPgQuery *qryParameters() const { return FParameters; }
    TPgQuery *qryRules() const { return FRules; }
    QWidget *Control(const QString &name) const;
    // The index is not checked: it must be 0 to 4, the bounds of FLists.
    TCheckListBox *AreaList(int index) const { return FLists[index]; }
    QPushButton *btnSave() const { return FSave; }
    QAction *Item(const QString &name) const;
    QTabWidget *Tabs() const { return FTabs; }

protected:
    void FormShow() override;

private:
    // The parts of the window, built in this order.
    struct TSources
    {
        // Handed from MakeGrids to WireActions instead of being kept as members, so the grids must
        // be built before the actions are wired.
        TDataSource *Types, *Parameters, *Rules;
    };
    TSources MakeGrids();
    QHBoxLayout *MakeHead();
    void MakeTabs();
    QWidget *MakeSourceTab();
    QWidget *MakeTargetTab();
    QWidget *MakePTLTab();
    QCheckBox *CheckBox(const char *name) const;
    void WireEditRules();
    void WireActions(const TSources &sources);

    void ShowParameters();
    void ShowRules();
    void UpdateRules();
    void TypeRowChanged();
    int CurrentTypeID() const;
    QCheckBox *Box(const char *name, const QString &caption, QWidget *parent);

    // The pointers start as null, so an accessor called before its part is built returns null.
    TPgQuery *FTypes = nullptr;
    TPgQuery *FParameters = nullptr;
    TPgQuery *FRules = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FTypeGrid = nullptr;
    TDBGrid *FParameterGrid = nullptr;
    TDBGrid *FRuleGrid = nullptr;
    QTabWidget *FTabs = nullptr;
    QWidget *FPTLPage = nullptr;
    QPushButton *FSave = nullptr;
    QLineEdit *FDescription = nullptr;
    QLineEdit *FPigeonHoles = nullptr;
    QLineEdit *FOrdersPerSequence = nullptr;
    QComboBox *FExpiry = nullptr;
    QComboBox *FItemValue = nullptr;
    TJHComboBox *FExpediteArea = nullptr;
    TJHComboBox *FStagingArea = nullptr;
    TJHComboBox *FPackedArea = nullptr;
    TJHComboBox *FPigeonDim = nullptr;
    QRadioButton *FWithin = nullptr;
    QRadioButton *FExpired = nullptr;
    QRadioButton *FNoRoute = nullptr;
    QRadioButton *FToArea = nullptr;
    QRadioButton *FToTarget = nullptr;
    QRadioButton *FByDept = nullptr;
    QRadioButton *FByOrder = nullptr;
    QRadioButton *FByVolume = nullptr;
    TCheckListBox *FLists[5] = {};
    QList<TArea> FAreas;
    // The shown type as read, for the save's check.
    TLoadedRows FLoaded;
    QList<TLoadedRows> FLoadedAreaLists;
    // The type the detail shows; a move of the list to the same type leaves the detail alone.
    int FShownTypeID = 0;
    bool FReloading = false;
    bool FPTLEnabled = false;
};

