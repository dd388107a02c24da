/*
 * Declares the departments screen: one list query with its grid and popup menu, and a second query
 * for writing.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QMenu;
class TDBGrid;
class TPgQuery;

// "Base data -> Departments": the product departments.
class TfrmDepartments : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDepartments(QWidget *owner = nullptr);

    TDBGrid *grdDepartments() const { return FGrid; }
    TPgQuery *dtDepartments() const { return FQuery; }
    QMenu *ppDepartments() const { return FPopup; }

    void ShowDepartments();
    void UpdateMenu();
    void NewClick();
    void EditClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    // Runs the delete, so that FQuery keeps the list open; a child of the form, which frees it.
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
};
