/*
 * Lists the access levels in a grid and starts the work on them from its popup menu or a double
 * click. ShowAccessLevels builds the SQL from the grid's sort fields and binds the user's own
 * rank, and the other actions come back to it to show their result. A new level is created by the
 * service before its editor opens, so the editor works on an ID in both cases. The handlers run
 * inside ShowErrorsOf.
 */
#include "core/users/ufrmAccessLevels.h"

#include "core/users/uAccessLevels.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uMainMenu.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmAccessLevel.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TfrmAccessLevels::TfrmAccessLevels(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmAccessLevels"));
    setWindowTitle(QStringLiteral("Access levels"));
    if (!Opened())
        return;
    FService = std::make_unique<TAccessLevelService>(dmMain->dbMain());
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryAccessLevels", "grdAccessLevels2",
                                        {{"ACCESSLEVELID", "ID", 60},
                                         {"ACCESSLEVELNAME", "Name", 200},
                                         {"ACCESSLEVELRANK", "Rank", 60},
                                         {"FUNCTIONS", "Functions", 70},
                                         {"USERS", "Users", 60}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);

    // The screen's own right guards every item.
    FPopup = MakeGridPopup(FGrid, "ppAccessLevels", this);
    connect(AddMenuItem(FPopup, "miNew", QStringLiteral("New")), &QAction::triggered, this, [this] { NewClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    // The sort order is part of the SQL text, so a click on a title has to list again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowAccessLevels(); }); });
}

TfrmAccessLevels::~TfrmAccessLevels() = default;

void TfrmAccessLevels::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowAccessLevels(); });
    SetFormLoading(false);
}

void TfrmAccessLevels::ShowAccessLevels()
{
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    const QString sql = TAccessLevelService::ListSQL(FGrid->SortFields());
    // The text is replaced only when the order changed; with the same text RefreshQuery can keep
    // the current row.
    if (FQuery->SQL() != sql)
        FQuery->SetSQL(sql); // a new order: the position is not kept
    // Bound after SetSQL, because the parameter belongs to the text now set, and on every call, so
    // the current rank is used.
    FQuery->ParamByName("RANK").SetAsInteger(gCore->User().FAccessLevelRank);
    RefreshQuery(*FQuery, sql, 1);
}

// Gives 0 when the list is closed or empty, which the callers take as nothing to do.
int TfrmAccessLevels::CurrentLevelID() const
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return 0;
    return FQuery->FieldByName("ACCESSLEVELID").AsInteger();
}

void TfrmAccessLevels::OpenEditor(int levelID)
{
    // The editor lives on the stack and turns off WA_DeleteOnClose for itself; deleting it on
    // close as well would free it twice.
    TfrmAccessLevel editor(this, levelID);
    editor.ShowModal();
}

void TfrmAccessLevels::NewClick()
{
    ShowErrorsOf([this] {
        const int levelID = FService->NewLevel();
        if (levelID == 0)
            return;
        // The editor's result is not needed: ticks are written at once, so the counts may have
        // changed even after Cancel.
        OpenEditor(levelID);
        ShowAccessLevels();
        // After Cancel the new level may be gone, and then there is no row to find.
        FQuery->Locate(QStringLiteral("ACCESSLEVELID"), levelID);
    });
}

void TfrmAccessLevels::EditClick()
{
    ShowErrorsOf([this] {
        const int levelID = CurrentLevelID();
        // The service is asked before the editor opens, since the editor's ticks take effect
        // without waiting for OK.
        if (levelID == 0 || !FService->MayEdit(levelID))
            return;
        OpenEditor(levelID);
        ShowAccessLevels();
    });
}

void TfrmAccessLevels::DeleteClick()
{
    ShowErrorsOf([this] {
        const int levelID = CurrentLevelID();
        if (levelID == 0)
            return;
        if (FService->DeleteLevel(levelID))
            ShowAccessLevels();
    });
}
