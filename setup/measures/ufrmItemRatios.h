#pragma once
#include "core/widgets/ufrmBase.h"

#include "setup/measures/uItemRatios.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TfrmSelectionCriteria;
class TJHComboBox;
class TPgQuery;

// "Item & dimension ratios": many items into one dimension, one item into many
// dimensions, and a filtered view of all ratios. Every change goes through the menus.
class TfrmItemRatios : public TfrmBase
{
    Q_OBJECT
public:
    // The widgets of one tab; those a tab has not are null.
    struct TTab {
        QWidget *Filters = nullptr;
        TJHComboBox *Client = nullptr;
        TJHComboBox *Customer = nullptr;
        TJHComboBox *Department = nullptr;
        QLineEdit *Style = nullptr;
        QLineEdit *Custom = nullptr;
        QPushButton *Criteria = nullptr;
        QPushButton *Show = nullptr;
        QPushButton *CreateRatio = nullptr;
        QLineEdit *Code = nullptr;
        TPgQuery *Items = nullptr;
        TDBGrid *ItemsGrid = nullptr;
        TPgQuery *Dims = nullptr;
        TDBGrid *DimsGrid = nullptr;
        TPgQuery *Ratios = nullptr;
        TDBGrid *RatiosGrid = nullptr;
        QMenu *Popup = nullptr;
        TfrmSelectionCriteria *CriteriaDialog = nullptr;
        QString CriteriaText;
    };

    explicit TfrmItemRatios(QWidget *owner = nullptr);
    ~TfrmItemRatios() override;

    QTabWidget *pcMain() const { return FPages; }
    TTab &Tab(int index) { return FTabs[index]; }

    // Show on a tab: asked is false for a title click (no long-search question).
    void ShowItems(int tab, bool ask = true);
    void ShowRatioView(bool ask = true);
    void ShowDimensions(int tab);
    void ShowRatios(int tab);
    void CodeSearch(int tab, const QString &text);
    void CriteriaClick(int tab);
    void CreateRatioClick(int tab);
    void ChangeQuantityClick(int tab);
    void DeleteRatiosClick(int tab);

protected:
    void FormShow() override;

private:
    void BuildItemTab(int tab, QWidget *page);
    void BuildViewTab(QWidget *page);
    void AddFilterBoxes(TTab &t, QWidget *panel, const char *suffix);
    TfrmSelectionCriteria *Criteria(int tab);
    TRatioSearch Search(int tab);
    QList<TRatioKey> SelectedRatios(int tab);
    bool AskQuantity(const QString &caption, const QString &message, int &quantity);

    QTabWidget *FPages = nullptr;
    TPgQuery *FWork = nullptr;
    TTab FTabs[3];
};
