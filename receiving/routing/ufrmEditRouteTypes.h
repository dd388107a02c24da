#pragma once
#include "core/widgets/ufrmBase.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TJHComboBox;
class TPgQuery;
class TfrmSelectRuleType;

// Base data: the auto-routing types, their default bins, their ordered rules and each
// rule's actions, logging and parameters. Each parameter control carries its key in the
// dynamic property "tag"; each rule-type page carries its rule type code.
class TfrmAutoRoute : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAutoRoute(QWidget *owner = nullptr);
    ~TfrmAutoRoute() override;

    bool EditingType = false;
    bool EditingRule = false;

    // The chooser of a new rule's type; shown modally unless replaced (tests).
    std::function<bool(TfrmSelectRuleType &)> RunRuleTypeDialog;

    void LoadRouteTypes();
    void ShowRule();
    void UpdateEditState();
    void ResetRuleParameters();

    void NewRouteType();
    void EditRouteType();
    void SaveRouteType();
    void CancelRouteType();
    void DeleteRouteType();
    void NewRule();
    void EditRule();
    void SaveRule();
    void CancelRule();
    void DeleteRule();
    void MoveRule(bool up);

    int CurrentTypeID() const;
    int CurrentRuleID() const;
    // Selects the type or rule row with the id (browse mode).
    void SelectType(int id);
    void SelectRule(int id);
    // The popup items' enabled state for the present selection and mode.
    void UpdateMenus();

protected:
    void FormShow() override;

private:
    void fillBinCombos();
    void typeChanged();
    void loadRules();
    QWidget *activePage() const;
    QList<QWidget *> taggedControls(QWidget *page) const;
    void setAreaMode(bool specified);
    // Runs a writing action in a transaction; false after an error (shown).
    bool write(const std::function<void()> &action);

    TPgQuery *FQuery;
    bool FLoading = false;

    QTableWidget *FTypes;
    QTableWidget *FRules;
    QMenu *FTypeMenu;
    QMenu *FRuleMenu;
    QAction *FNewType, *FEditType, *FDeleteType, *FNewRule, *FEditRule, *FDeleteRule;
    QLineEdit *FName;
    QLineEdit *FDescription;
    TJHComboBox *FDefaultFailBin;
    TJHComboBox *FDefaultSuccessBin;
    QPushButton *FSaveType, *FCancelType;
    QPushButton *FMoveUp, *FMoveDown, *FSaveRule, *FCancelRule;
    QTabWidget *FPages;
    QCheckBox *FRuleEnabled;
    QGroupBox *FOnSuccess, *FOnFail;
    QRadioButton *FSuccessNext, *FSuccessCommit;
    QRadioButton *FFailNext, *FFailRouteToBin, *FFailSkip;
    QCheckBox *FLogSuccess, *FLogFailure;
    QComboBox *FSuccessField, *FFailField;
    TJHComboBox *FFailBin;
    QLabel *FNoRule;
    // Page controls.
    QGroupBox *FPickBinPriority;
    QCheckBox *FPickFailBulk, *FPickFailPutaway;
    QGroupBox *FBulkStrategy;
    QCheckBox *FBulkFailIfNoPick, *FBulkBasedOnPick, *FBulkAnyBin;
    QRadioButton *FAnyArea, *FSpecifiedArea;
    TJHComboBox *FArea;
};
