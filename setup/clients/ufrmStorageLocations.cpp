/*
 * Lets the user view and maintain one customer's storage-location codes in a modal dialog. The
 * constructor builds the grid, one edit panel shared by new and edit, and a popup menu, then loads
 * the list. NewClick and EditClick only prepare the panel and lock the grid; SaveClick picks
 * insert or change from FEditMode and hands the write to TCCustomers. FQuery holds the rows on
 * show while FWork does the writing, so the current row can still be read during a write.
 */
#include "setup/clients/ufrmStorageLocations.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uCustomers.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStorageLocations::TfrmStorageLocations(QWidget *owner, int customerID) : QDialog(owner), FCustomerID(customerID)
{
    setObjectName(QStringLiteral("frmStorageLocations"));
    setWindowTitle(QStringLiteral("Storage locations"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtLocations", "grdLocations",
                                        {{"BUILDINGNO", "Building No", 80},
                                         {"BUILDINGDESC", "Building", 160},
                                         {"SLOC", "SAP SLOC", 80}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    layout->addWidget(FGrid, 1);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    auto *form = new QFormLayout;
    FBuilding = new TJHComboBox(FPanel);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FSLOC = new QLineEdit(FPanel);
    FSLOC->setObjectName(QStringLiteral("edtSLOC"));
    // Qt also cuts text set by code to this length, so a stored code longer than 10 characters
    // would show shortened in EditClick.
    FSLOC->setMaxLength(10);
    form->addRow(QStringLiteral("Building"), FBuilding);
    form->addRow(QStringLiteral("SAP SLOC"), FSLOC);
    LayOutEditPanel(FPanel, form, this, [this] { SaveClick(); }, [this] { CancelClick(); });
    layout->addWidget(FPanel);
    const QList<QPushButton *> ok = AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK")}});
    connect(ok[0], &QPushButton::clicked, this, &QDialog::accept);

    FPopup = MakeGridPopup(FGrid, "ppLocations", this);
    connect(AddMenuItem(FPopup, "miNew", QStringLiteral("New building")), &QAction::triggered, this,
            [this] { NewClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit building")), &QAction::triggered, this,
            [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete building")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    // Runs just before each showing, so the items follow the rights and rows of that moment.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });

    ShowErrorsOf([this] {
        // The buildings are filled in first because EditClick finds its building by looking up the
        // id in this combo's value list.
        gCore->FillBuildings(FBuilding, false);
        ShowLocations();
    });
    UpdateMenu();
}

void TfrmStorageLocations::ShowLocations()
{
    RefreshQuery(*FQuery, TCCustomers::StorageLocationsSQL(FCustomerID), 3);
}

void TfrmStorageLocations::UpdateMenu()
{
    // All three items need the right; edit and delete also need a row to act on. An empty list
    // therefore leaves only "New building" enabled.
    const bool right = gCore->HasAction(QStringLiteral("Customers_Edit_SLOC"));
    const bool rows = FQuery->Active() && !FQuery->IsEmpty();
    FPopup->findChild<QAction *>(QStringLiteral("miNew"))->setEnabled(right);
    FPopup->findChild<QAction *>(QStringLiteral("miEdit"))->setEnabled(right && rows);
    FPopup->findChild<QAction *>(QStringLiteral("miDelete"))->setEnabled(right && rows);
}

void TfrmStorageLocations::NewClick()
{
    FEditMode = QStringLiteral("ADD");
    // Index -1 clears the choice left by an earlier edit, so SaveClick can tell that no building
    // was picked.
    FBuilding->setCurrentIndex(-1);
    FBuilding->setEnabled(true);
    FSLOC->clear();
    FPanel->show();
    // The grid stays locked until CancelClick, which SaveClick also calls after a successful
    // write.
    FGrid->setEnabled(false);
}

void TfrmStorageLocations::EditClick()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    FEditMode = QStringLiteral("EDIT");
    // Selects by id, not by shown text. An id that is not in the value list gives -1, which leaves
    // the combo without a selection.
    FBuilding->setCurrentIndex(FBuilding->ValueList().indexOf(FQuery->FieldByName("BUILDINGID").AsString()));
    // Customer and building together identify the relationship, so an edit may change only the
    // code. Moving to another building takes a delete and a new entry.
    FBuilding->setEnabled(false);
    FSLOC->setText(FQuery->FieldByName("SLOC").AsString());
    FPanel->show();
    // SaveClick reads the loaded row from the query's current position, so the user must not move
    // to another row while the panel is open.
    FGrid->setEnabled(false);
}

void TfrmStorageLocations::SaveClick()
{
    const QString invalid = TCCustomers::ValidateStorageLocation(FSLOC->text());
    if (!invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        TCCustomers customers(*gCore, *FWork);
        if (FEditMode == QLatin1String("ADD")) {
            // Only an add needs this check, since an edit has its building preset. Zero or less
            // counts as nothing selected.
            if (FBuilding->ActualInt() <= 0) {
                ShowInformation(QStringLiteral("Please select a building"));
                return;
            }
            customers.AddStorageLocation(FCustomerID, FBuilding->ActualInt(), FSLOC->text());
        } else {
            customers.EditStorageLocation(FCustomerID, FBuilding->ActualInt(), FSLOC->text(),
                                          TLoadedRows::Current(*FQuery));
        }
    } catch (const std::exception &e) {
        // The panel stays open with the typed values, so the user can correct them and save again.
        ShowException(e);
        return;
    }
    CancelClick();
    // The write has already succeeded here; an error while reloading is reported by itself and
    // does not reopen the panel.
    ShowErrorsOf([this] { ShowLocations(); });
}

void TfrmStorageLocations::CancelClick()
{
    FPanel->hide();
    FGrid->setEnabled(true);
}

void TfrmStorageLocations::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // Any answer but Yes, closing the box included, leaves the relationship in place.
        if (MessageDlg(QStringLiteral("Are you sure you want to delete the building relationship?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCCustomers(*gCore, *FWork)
            .DeleteStorageLocation(FCustomerID, FQuery->FieldByName("BUILDINGID").AsInteger());
        ShowLocations();
    });
}
