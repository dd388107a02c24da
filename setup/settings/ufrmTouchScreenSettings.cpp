/*
 * Lists the touch-screen workstations' settings in a grid and lets the user add, edit or delete
 * them. The constructor only builds the grid, its queries and the popup menu; the first rows are
 * read when FormShow calls ShowSettings. Menu items and grid events lead to the Click methods, and
 * adding and editing share OpenEditor. The selected row of FQuery supplies the key for editing and
 * deleting, and a change that went through ends in ShowSettings so that the grid shows what is
 * stored.
 */
#include "setup/settings/ufrmTouchScreenSettings.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/settings/uTouchScreenSettings.h"
#include "setup/settings/ufrmEditTouchScreenSettings.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TfrmTouchScreenSettings::TfrmTouchScreenSettings(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmTouchScreenSettings"));
    setWindowTitle(QStringLiteral("Touch Screen Settings"));
    // When Opened() answers false nothing below is built, and the query, grid and popup members
    // keep the nullptr they are declared with.
    if (!Opened())
        return;

    // Each entry is a field name, the column title and the width. The field names tie the columns
    // to the result of TCTouchScreenSettings::ListSQL, so a renamed result column has to be
    // renamed here too.
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtTouchScreenSettings", "grdTouchScreenSettings",
                                        {{"WORKSTATIONID", "Workstation ID", 90},
                                         {"WORKSTATIONNAME", "Workstation Name", 140},
                                         {"PRINTERCODE", "Printer Code", 90},
                                         {"RECEIVINGBIN", "Receiving Bin", 100},
                                         {"DEFAULTRECEIVINGBIN", "Default Receiving Bin", 130},
                                         {"DEFAULTRECEIVEDBIN", "Default Received Bin", 130},
                                         {"DEFAULTRECEIVEDPALLETBIN", "Default Received Pallet Bin", 160},
                                         {"DEFAULTDESTINATIONWASTEBIN", "Default Destination Waste Bin", 170},
                                         {"DEFAULTCHECKEDBIN", "Default Checked Bin", 120},
                                         {"DEFAULTERRORBIN", "Default Error Bin", 110},
                                         {"PACKINGORDERAGELIMIT", "Packing Order Age Limit", 140},
                                         {"PACKINGAREA", "Packing Area", 90},
                                         {"PACKINGBIN", "Packing Bin", 100},
                                         {"PACKEDBIN", "Packed Bin", 100},
                                         {"SPLITTINGBIN", "Splittin Bin", 100},
                                         {"COMPLETEORDERSORTINGBINNOS", "Completed Order Sorting Bins", 200},
                                         {"COMPLETEORDERPACKINGBINNOS", "Completed Order Packing Bins", 200},
                                         {"PARTIALORDERSORTINGBINNOS", "Partial Order Sorting Bins", 200},
                                         {"PARTIALORDERPACKINGBINNOS", "Partial Order Packing Bins", 200},
                                         {"AVAILABLESORTINGBINNOS", "Available Sorting Bins", 200},
                                         {"AVAILABLEPUTAWAYBINNOS", "Available Putaway Bins", 200}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // A second query for statements that change data, so that running a delete does not replace
    // the rows FQuery holds for the grid.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Setup -> Touch Screen Settings"));
    layout->addWidget(FGrid, 1);

    FPopup = MakeGridPopup(FGrid, "ppTouchScreenSettings", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    // A click on a title reads the list again instead of sorting the rows in place: ShowSettings
    // passes the grid's sort fields into the SQL.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowSettings(); }); });
}

// The loading state ends only after the first rows have been requested, so this call has to stay
// last.
void TfrmTouchScreenSettings::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowSettings(); });
    SetFormLoading(false);
}

void TfrmTouchScreenSettings::ShowSettings()
{
    RefreshQuery(*FQuery, TCTouchScreenSettings::ListSQL(FGrid->SortFields()), 1);
}

// Adding leaves the editor as it was constructed; editing first hands it the selected row's id and
// name. The list is read again only when the dialog was accepted, so a cancelled editor leaves the
// rows and the selection alone.
void TfrmTouchScreenSettings::OpenEditor(bool add)
{
    TfrmEditTouchScreenSettings editor(this);
    if (!add) {
        // Active is tested first, so IsEmpty is not asked of a closed query. Without a row there
        // is no key to edit, and the editor is never shown.
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        editor.SetEditMode(FQuery->FieldByName("WORKSTATIONID").AsInteger(),
                           FQuery->FieldByName("WORKSTATIONNAME").AsString());
    }
    if (editor.exec() == QDialog::Accepted)
        ShowSettings();
}

void TfrmTouchScreenSettings::AddClick()
{
    ShowErrorsOf([this] { OpenEditor(true); });
}

void TfrmTouchScreenSettings::EditClick()
{
    ShowErrorsOf([this] { OpenEditor(false); });
}

void TfrmTouchScreenSettings::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // Any answer other than Yes, closing the box included, leaves the row in place.
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete the selected workstation settings?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        // The id comes from the list's current row, so it must be read before ShowSettings
        // replaces the rows; the delete itself runs on FWork.
        TCTouchScreenSettings(*gCore, *FWork).Delete(FQuery->FieldByName("WORKSTATIONID").AsInteger());
        ShowSettings();
    });
}
