#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>

class QAction;
class QLineEdit;
class QMenu;
class QWidget;
class TDBGrid;
class TPgQuery;

// "Reasons": the reasons with their category above, the categories below, each with
// its pop-up menu and edit panel. System reasons are shown grey and kept as they are.
class TfrmReasons : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmReasons(QWidget *owner = nullptr);
    ~TfrmReasons() override;

    TDBGrid *grdReasons() const { return FReasonsGrid; }
    TPgQuery *qryReasons() const { return FReasons; }
    TDBGrid *grdCategories() const { return FCategoriesGrid; }
    TPgQuery *qryCategories() const { return FCategories; }
    QMenu *ppReasons() const { return FReasonsPopup; }
    QMenu *ppCategories() const { return FCategoriesPopup; }
    QWidget *pnlReason() const { return FReasonPanel; }
    QWidget *pnlCategory() const { return FCategoryPanel; }
    // Reasons: miAdd, miEdit, miDelete, miAssignCategory, miRemoveCategory;
    // categories: miAddCategory, miEditCategory, miDeleteCategory.
    QAction *PopupItem(const QString &name) const;

    void ShowReasons();
    void ShowCategories();
    void ppReasonsPopup();
    void ppCategoriesPopup();

    void AddReasonClick();
    void EditReasonClick();
    void SaveReasonClick();
    void CancelReasonClick();
    void DeleteReasonClick();
    // Asks for the category, then AssignCategory.
    void AssignCategoryClick();
    // Gives every selected reason this category alone.
    void AssignCategory(int categoryID);
    void RemoveCategoryClick();

    void AddCategoryClick();
    void EditCategoryClick();
    void SaveCategoryClick();
    void CancelCategoryClick();
    void DeleteCategoryClick();

    // The selected reasons, or the current one when none is selected.
    QList<int> SelectedReasonIDs() const;

protected:
    void FormShow() override;

private:
    bool CurrentReasonKept() const;
    bool HasCategories() const;

    TPgQuery *FReasons = nullptr;
    TPgQuery *FCategories = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FReasonsGrid = nullptr;
    TDBGrid *FCategoriesGrid = nullptr;
    QMenu *FReasonsPopup = nullptr;
    QMenu *FCategoriesPopup = nullptr;
    QWidget *FReasonPanel = nullptr;
    QWidget *FCategoryPanel = nullptr;
    QLineEdit *FReasonDesc = nullptr;
    QLineEdit *FCategoryDesc = nullptr;
    QString FReasonMode;
    QString FCategoryMode;
    int FReasonID = 0;
    int FCategoryID = 0;
};
