/*
 * Shows an order's sub-pack versions in one grid and the instruction lines of the current version
 * in a second. ShowVersions loads the first grid and then calls ShowInstructions, which also runs
 * whenever the current version record changes. The caller sets OrderID and OrderStatusID before
 * showing the form, as FormShow uses them to enable activation and to load the versions. A
 * successful activation sets FActivated and closes the form, and the caller reads Activated()
 * afterwards.
 */
#include "orders/options/ufrmSubPacks.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QGroupBox>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TfrmSubPacks::TfrmSubPacks(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSubPacks"));
    setWindowTitle(QStringLiteral("Order Sub-Packs"));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    const TDataGrid versions = MakeDataGrid(this, &dmMain->dbMain(), "qryVersions", "grdVersions",
                                            {{"SUBPACKVERSION", "Version", 60},
                                             {"IMPORTDATE", "Import date", 130},
                                             {"FILENAME", "File name", 200},
                                             {"ACTIVATEUSER", "Activate user", 140},
                                             {"ACTIVATEDATE", "Activate date", 130}});
    FVersionQuery = versions.Query;
    FVersions = versions.Grid;
    const TDataGrid lines = MakeDataGrid(this, &dmMain->dbMain(), "qryInstructions", "grdInstructions",
                                         {{"LOCATIONNO", "Number", 70},
                                          {"LOCATIONNAME1", "Name 1", 140},
                                          {"LOCATIONNAME2", "Name 2", 120},
                                          {"STYLENO", "Style", 80},
                                          {"STYLEDESC", "Style description", 150},
                                          {"COLOURDESC", "Colour", 80},
                                          {"SIZEDESC", "Size", 60},
                                          {"SKUNO", "SKU", 100},
                                          {"QTYORDERED", "Ordered", 60},
                                          {"QTYPACKED", "Packed", 60},
                                          {"LASTPACKDATE", "Last pack date", 130}});
    FInstructionQuery = lines.Query;
    FInstructions = lines.Grid;
    // A separate query for the activation, so that its statements do not replace the result the
    // versions grid is showing and whose current record supplies the version number.
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    QMenu *popup = MakeGridPopup(FVersions, "pmVersions", this);
    FActivateItem = popup->addAction(QStringLiteral("Activate sub-pack"));
    FActivateItem->setObjectName(QStringLiteral("miActivate"));

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Order sub-packs"), QStringLiteral("View sub-pack versions and instructions"));
    layout->addWidget(MakeGroupBox(this, "grpVersions", QStringLiteral(" Available sub-packs "), FVersions), 1);
    layout->addWidget(MakeGroupBox(this, "grpInstructions", QStringLiteral(" Sub-pack instructions "), FInstructions), 2);
    const QList<QPushButton *> buttons = AddButtonRow(layout, this,
                                                      {{"btnRefresh", QStringLiteral("Refresh")},
                                                       {"btnActivate", QStringLiteral("Activate")},
                                                       {"btnClose", QStringLiteral("Close"), true}});
    FActivate = buttons[1];
    connect(buttons[0], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowVersions(); }); });
    connect(FActivate, &QPushButton::clicked, this, [this] { ActivateSelected(); });
    connect(FActivateItem, &QAction::triggered, this, [this] { ActivateSelected(); });
    connect(FVersions, &QAbstractItemView::doubleClicked, this, [this] { ActivateSelected(); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
    // Escape gives mrOk just as the Close button and a successful activation do. The modal result
    // therefore does not tell whether a version was activated; Activated() does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { CloseWith(mrOk); });
    // Moving to another version reloads the lower grid, which keeps the lines matched to the
    // current version.
    connect(versions.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowInstructions(); }); });
    // The sort order is part of the statement, so a click on a column title runs the versions
    // query again.
    connect(FVersions, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowVersions(); }); });
    resize(900, 560);
}

void TfrmSubPacks::FormShow()
{
    TModalForm::FormShow();
    // Depends on OrderStatusID but not on the loaded versions, so the button and menu item are set
    // even if loading fails.
    UpdateActions();
    ShowErrorsOf([this] { ShowVersions(); });
}

bool TfrmSubPacks::ActivationAllowed() const
{
    // Two independent conditions: the order's status must permit a change of version, and the
    // ActivateSubPack action must be granted. Either one alone is not enough.
    return TCSubPacks::StatusAllows(OrderStatusID) && gCore->HasAction(QStringLiteral("ActivateSubPack"));
}

void TfrmSubPacks::UpdateActions()
{
    const bool allowed = ActivationAllowed();
    FActivate->setEnabled(allowed);
    FActivateItem->setEnabled(allowed);
}

void TfrmSubPacks::ShowVersions()
{
    // The statement is built anew on each call from the grid's current sort fields, with the order
    // number bound as a parameter.
    RefreshQuery(*FVersionQuery,
                 TCSubPacks::VersionsSQL(OrderByClause(FVersions->SortFields(), QStringLiteral("s.SUBPACKVERSION"))),
                 {{"ORDERID", OrderID}}, 1);
    // Called directly so that the lines also follow a reload that finds no versions, instead of
    // depending on the record change signal alone.
    ShowInstructions();
}

void TfrmSubPacks::ShowInstructions()
{
    // Without a current version there is no field to read, so -1 is bound in its place. The query
    // still runs, because skipping it would leave the lines of the previously shown version in the
    // grid.
    const bool any = FVersionQuery->Active() && !FVersionQuery->IsEmpty();
    const int version = any ? FVersionQuery->FieldByName("SUBPACKVERSION").AsInteger() : -1;
    RunSQL(*FInstructionQuery, TCSubPacks::InstructionsSQL(), {{"VERSION", version}, {"ORDERID", OrderID}});
}

void TfrmSubPacks::ActivateSelected()
{
    // Disabling the button and menu item does not stop a double click on the grid, which also ends
    // here, so the permission is tested again.
    if (!ActivationAllowed())
        return;
    if (!FVersionQuery->Active() || FVersionQuery->IsEmpty()) {
        ShowInformation(QStringLiteral("Please select a sub-pack first"));
        return;
    }
    // Read once before the question, so the number the user confirms is the number that is
    // activated.
    const int version = FVersionQuery->FieldByName("SUBPACKVERSION").AsInteger();
    if (!Confirm(QStringLiteral("Are you sure to activate sub-pack version ") + QString::number(version) +
                 QStringLiteral("?")))
        return;
    // Activate raises when it refuses, with nothing written; the form then stays open, FActivated
    // is unchanged and another version can be chosen.
    try {
        TCSubPacks(*gCore, *FWork).Activate(OrderID, version);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    // Set only after Activate has returned normally. The grids are not reloaded, as the form
    // closes at once.
    FActivated = true;
    CloseWith(mrOk);
}
