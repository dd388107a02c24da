#pragma once
#include "setup/settings/uRules.h"
#include "setup/settings/uSystemSettings.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TCheckListBox;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
struct TSettingBinding;

// "System settings": every bound setting of SYSTEMKEYS on one control (the key in its
// hint), the custom settings, the dictionary and the pallet and HU rules. OK writes
// all settings in one transaction; Cancel writes none.
class TfrmSystemSettings : public QDialog
{
    Q_OBJECT
public:
    enum class TDictionaryMode { None, Add, Edit, Deleted };

    explicit TfrmSystemSettings(QWidget *owner = nullptr);

    // The control bound to a key; nullptr when none is.
    QWidget *Control(const QString &key) const;
    QCheckBox *CheckBox(const QString &key) const;
    QRadioButton *Radio(const QString &key) const;
    QLineEdit *Edit(const QString &key) const;
    TJHComboBox *Combo(const QString &key) const;
    QSpinBox *Spin(const QString &key) const;
    QGroupBox *RadioGroup(const QString &key) const;
    // The radio group's chosen index, -1 when none; setting -1 clears it.
    int RadioGroupIndex(const QString &key) const;
    void SetRadioGroupIndex(const QString &key, int index);

    QTabWidget *pcSettings() const { return FPages; }
    TCheckListBox *clbItemIdentification() const { return FItemIdentification; }
    QTableWidget *lvCustom() const { return FCustom; }
    QTableWidget *lvDictionary() const { return FDictionary; }
    QLineEdit *edtDictName() const { return FDictName; }
    QLineEdit *edtDictValue() const { return FDictValue; }
    QLineEdit *edtDictDesc() const { return FDictDesc; }
    TDBGrid *grdPalletRules() const { return FPalletGrid; }
    TDBGrid *grdHURules() const { return FHUGrid; }
    TPgQuery *qryPalletRules() const { return FPalletQuery; }
    TPgQuery *qryHURules() const { return FHUQuery; }
    QPushButton *btnOK() const { return FOK; }
    QPushButton *btnCancel() const { return FCancel; }
    TDictionaryMode DictionaryMode() const { return FDictMode; }

    // The settings OK would write: those the user changed since the form read them, in the
    // form's order; raises what stops the save.
    QList<TSettingChange> CollectRows();
    void btnOKClick();
    void btnSinBinClick();
    void CustomDblClick(int row);
    void DictionaryShown();
    void DictionaryAddClick();
    void DictionaryOKClick();
    void DictionaryDeleteClick();
    void AddRuleClick(TRuleKind kind);
    void DeleteRuleClick(TRuleKind kind);

private:
    struct TBound {
        const TSettingBinding *Binding;
        QWidget *Widget;
        QButtonGroup *Buttons; // radio groups only
    };

    QWidget *MakeControl(const TSettingBinding &b, QWidget *parent, TBound &bound);
    QWidget *BuildRulesGrid(QWidget *parent, TRuleKind kind);
    QWidget *BuildCustomPage();
    QWidget *BuildDictionaryPage();
    void Wire();
    void Load();
    void FillLists();
    void LoadControl(const TBound &bound, const QHash<QString, QString> &values);
    // The value OK would store from the control; check raises what stops the save.
    QString StoredValue(const TBound &bound, bool check = true);
    void FillKeyList(QTableWidget *list, const QList<TSettingListRow> &rows);
    TLoadedRows LoadedKey(const QString &key) const;
    void LoadRules(TRuleKind kind);
    void UpdateEnabling();
    void PackingLineChanged(TJHComboBox *changed);
    void DictionaryRowSelected();
    void CoupleAsk(const QString &askKey, const QString &requiredKey);
    void ExpiryClicked(QCheckBox *box, bool on);
    const TBound *Find(const QString &key) const;

    QList<TBound> FBound;
    // What each bound key showed as read, and each custom key's value as read: only a key
    // whose value differs from it is written.
    QHash<QString, QString> FShown;
    QHash<QString, QString> FCustomShown;
    // The version of each key's row as read or last written by this form.
    QHash<QString, QString> FVersions;
    TPgQuery *FWork = nullptr;
    TPgQuery *FPalletQuery = nullptr;
    TPgQuery *FHUQuery = nullptr;
    TDBGrid *FPalletGrid = nullptr;
    TDBGrid *FHUGrid = nullptr;
    QTabWidget *FPages = nullptr;
    TCheckListBox *FItemIdentification = nullptr;
    QTableWidget *FCustom = nullptr;
    QTableWidget *FDictionary = nullptr;
    QLineEdit *FDictName = nullptr;
    QLineEdit *FDictValue = nullptr;
    QLineEdit *FDictDesc = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
    TDictionaryMode FDictMode = TDictionaryMode::None;
};
