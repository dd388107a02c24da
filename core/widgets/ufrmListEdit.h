#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"

#include <functional>
#include <initializer_list>

class QAction;
class QBoxLayout;
class QLayout;
class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;

// The base of the code screens: a list, and under it a hidden panel that adds a row or
// edits the current one. The screen builds, in this order, the list (its query and
// grid, and the work query qryWork), the panel (pnlEdit, its fields over Save and
// Cancel) and the grid's pop-up (miAdd, miEdit, miDelete), and gives the handlers.
class TfrmListEdit : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmListEdit(QWidget *owner = nullptr);
    ~TfrmListEdit() override;

    QWidget *pnlEdit() const { return FPanel; }
    // An item of the grid's pop-up: miAdd, miEdit, miDelete or one the screen adds.
    QAction *PopupItem(const QString &name) const;

    virtual void AddClick() = 0;
    virtual void EditClick() = 0;
    virtual void SaveClick() = 0;
    void CancelClick();
    virtual void DeleteClick() = 0;

protected:
    // Lists the rows when the screen first shows.
    void FormShow() override;
    // Lists the rows again, as after a save or a delete.
    virtual void ShowList() = 0;

    // The list's query and grid (in parent, the screen unless given) and the work query.
    void MakeList(const char *queryName, const char *gridName, std::initializer_list<TGridColumnSpec> columns,
                  QWidget *parent = nullptr);
    // The panel, hidden; the screen makes its fields in it and then calls LayOutPanel.
    QWidget *MakePanel(QWidget *parent = nullptr);
    void LayOutPanel(QLayout *fields);
    // The grid, taking the height, over the panel.
    void AddListAndPanel(QBoxLayout *layout);
    // The grid's pop-up; beforeShow (if any) runs as it opens. AddEditItems adds Add,
    // Edit and Delete, after any items the screen puts first.
    QMenu *MakePopup(const char *name, const std::function<void()> &beforeShow);
    void AddEditItems();
    // Edit and Delete are there only for a row to act on.
    void EnableRowItems();

    bool HasRows() const;
    // The panel open over a grid that takes no clicks, for a new row or the current one.
    void ShowPanel(bool editing, QWidget *focus);
    void HidePanel();
    bool Editing() const { return FEditing; }
    // The row being edited as the list showed it when the panel opened; none while adding.
    TLoadedRows EditedRow() const { return FEditedRow; }
    // The delete of the current row: nothing without one, then the question, the delete
    // and the list again.
    void DeleteCurrent(const std::function<QString()> &question, const std::function<void()> &remove);

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;

private:
    bool FEditing = false;
    TLoadedRows FEditedRow;
};
