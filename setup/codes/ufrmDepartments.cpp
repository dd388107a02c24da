/*
 * Shows the product departments in a grid whose popup menu adds, edits and deletes them. Adding
 * and editing go through the modal TfrmEditDepartment, which does its own saving; deleting is done
 * here through TCDepartments on FWork, so the list query is not used for writing. After each
 * accepted dialog or delete the list is read again. The menu items depend on the user's rights and
 * on whether there is a row.
 */
#include "setup/codes/ufrmDepartments.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/codes/uDepartments.h"
#include "setup/codes/ufrmEditDepartment.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TfrmDepartments::TfrmDepartments(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmDepartments"));
    setWindowTitle(QStringLiteral("Base data -> Departments"));
    if (!Opened())
        return;
    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Base data -> Departments"));
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtDepartments", "grdDepartments",
                                        {{"DEPARTMENTNO", "Code", 90}, {"DEPARTMENTDESC", "Description", 240}});
    FQuery = list.Query;
    FGrid = list.Grid;
    layout->addWidget(FGrid, 1);
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPopup = MakeGridPopup(FGrid, "ppDepartments", this);
    connect(AddMenuItem(FPopup, "miNew", QStringLiteral("New department")), &QAction::triggered, this,
            [this] { NewClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit department")), &QAction::triggered, this,
            [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete department")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    // Works out the item states each time the menu opens, since the rows may have changed since
    // the last time.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
}

void TfrmDepartments::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowDepartments(); });
    // Follows the load, because Edit and Delete depend on FQuery being active and holding a row.
    UpdateMenu();
    SetFormLoading(false);
}

void TfrmDepartments::ShowDepartments()
{
    RefreshQuery(*FQuery, TCDepartments::ListSQL(), 1);
}

void TfrmDepartments::UpdateMenu()
{
    const bool rows = FQuery->Active() && !FQuery->IsEmpty();
    // New needs only the right to it; Edit and Delete also need a row. With an empty list and all
    // three rights, only New is enabled.
    FPopup->findChild<QAction *>(QStringLiteral("miNew"))->setEnabled(gCore->HasAction(QStringLiteral("Departments_New")));
    FPopup->findChild<QAction *>(QStringLiteral("miEdit"))
        ->setEnabled(rows && gCore->HasAction(QStringLiteral("Departments_Edit")));
    FPopup->findChild<QAction *>(QStringLiteral("miDelete"))
        ->setEnabled(rows && gCore->HasAction(QStringLiteral("Departments_Delete")));
}

void TfrmDepartments::NewClick()
{
    TfrmEditDepartment editor(this);
    editor.SetAddMode();
    // The dialog accepts only after its save succeeded, so a cancelled one needs no reload.
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowDepartments(); });
}

void TfrmDepartments::EditClick()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    TfrmEditDepartment editor(this);
    // The row as it was loaded goes along with the two texts, and the dialog hands it to Save
    // unchanged.
    editor.SetEditMode(FQuery->FieldByName("DEPARTMENTNO").AsString(), FQuery->FieldByName("DEPARTMENTDESC").AsString(),
                       TLoadedRows::Current(*FQuery));
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowDepartments(); });
}

void TfrmDepartments::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // Copied before the question, so the department named in it is the one deleted, whatever
        // the current row is afterwards.
        const QString code = FQuery->FieldByName("DEPARTMENTNO").AsString();
        if (MessageDlg(QStringLiteral("Are you sure you want to delete department '") + code + QStringLiteral("'?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCDepartments(*gCore, *FWork).Delete(code);
        ShowDepartments();
    });
}
