#pragma once
#include "core/widgets/ufrmBase.h"

#include <memory>

class QAction;
class QMenu;
class TAccessLevelService;
class TDataSource;
class TDBGrid;
class TPgQuery;

// The access levels that the logged-in user may see (ranked at or below their own),
// with their number of rights and of users; new, edit and delete from the popup menu.
class TfrmAccessLevels : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAccessLevels(QWidget *owner = nullptr);
    ~TfrmAccessLevels() override;

    TDBGrid *grdAccessLevels2() const { return FGrid; }
    TPgQuery *qryAccessLevels() const { return FQuery; }
    QMenu *ppAccessLevels() const { return FPopup; }

    // Lists again, keeping the current row.
    void ShowAccessLevels();
    void NewClick();
    void EditClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    int CurrentLevelID() const;
    void OpenEditor(int levelID);

    std::unique_ptr<TAccessLevelService> FService;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
};
