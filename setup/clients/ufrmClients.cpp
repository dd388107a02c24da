/*
 * Shows the clients in a grid and adds, edits or deletes them, with an edit panel below the grid
 * for input. The Fields table drives both the building of the panel and the loading of a row into
 * it. AddClick and EditClick set FEditMode and FClientID and open the panel; SaveClick reads these
 * to tell a new client from an existing one. FQuery holds the list and its current row, while
 * saving and deleting run on FWork through TCClients. After a successful save or delete the list
 * is read again.
 */
#include "setup/clients/ufrmClients.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uClients.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One input of the edit panel. Name is both the edit's object name and its key in FFields, Column
// is the list column EditClick loads it from, and MaxLength limits what can be typed.
struct TFieldSpec {
    const char *Name;
    const char *Caption;
    const char *Column;
    int MaxLength;
};

// A new entry gets its edit and is loaded by EditClick without further code, but its column must
// be in the list query, and SaveClick names each field itself and needs a line for it as well.
const TFieldSpec Fields[] = {
    {"edtNo", "No", "CLIENTNO", 20},
    {"edtName", "Name", "CLIENTNAME", 30},
    {"edtDescription", "Description", "CLIENTDESC", 50},
    {"edtAddress1", "Address 1", "ADDRESS1", 50},
    {"edtAddress2", "Address 2", "ADDRESS2", 50},
    {"edtAddress3", "Address 3", "ADDRESS3", 50},
    {"edtAddress4", "Address 4", "ADDRESS4", 50},
    {"edtPostalCode", "Postal code", "POSTALCODE", 20},
    {"edtTelephone", "Telephone", "TELEPHONE", 30},
    {"edtContact", "Contact", "CONTACT", 50},
    {"edtEmail", "Email", "EMAIL", 60},
};

} // namespace

TfrmClients::TfrmClients(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmClients"));
    setWindowTitle(QStringLiteral("Setup -> System data -> Clients"));
    // When the form did not open, nothing is built and the grid, query and panel pointers stay
    // null.
    if (!Opened())
        return;

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Setup -> System data -> Clients"));
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtClients", "grdClients",
                                        {{"CLIENTID", "ID", 50},
                                         {"CLIENTNO", "#", 70},
                                         {"CLIENTNAME", "Name", 110},
                                         {"CLIENTDESC", "Description", 160},
                                         {"ADDRESS1", "Address 1", 120},
                                         {"ADDRESS2", "Address 2", 120},
                                         {"ADDRESS3", "Address 3", 120},
                                         {"ADDRESS4", "Address 4", 120},
                                         {"POSTALCODE", "Postal Code", 80},
                                         {"TELEPHONE", "Phone", 100},
                                         {"EMAIL", "Email", 150},
                                         {"CONTACT", "Contact", 120}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    layout->addWidget(FGrid, 1);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    auto *form = new QFormLayout;
    for (const TFieldSpec &f : Fields) {
        auto *edit = new QLineEdit(FPanel);
        edit->setObjectName(QLatin1String(f.Name));
        edit->setMaxLength(f.MaxLength);
        form->addRow(QLatin1String(f.Caption), edit);
        FFields.insert(QLatin1String(f.Name), edit);
    }
    // The panel's two actions are passed in as callbacks, one for saving and one for cancelling.
    LayOutEditPanel(FPanel, form, this, [this] { SaveClick(); }, [this] { CancelClick(); });
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppClients", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
}

// The base class goes first, then the list is filled, and the loading state is ended last.
void TfrmClients::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowClients(); });
    SetFormLoading(false);
}

void TfrmClients::ShowClients()
{
    RefreshQuery(*FQuery, TCClients::ListSQL(), 1);
}

// The grid is disabled while the panel is open, so the user cannot move to another row. SaveClick
// depends on this: it takes the loaded values from FQuery's current row, which must still be the
// one EditClick read.
void TfrmClients::ShowPanel()
{
    FPanel->show();
    FGrid->setEnabled(false);
    FFields.value(QStringLiteral("edtNo"))->setFocus();
}

void TfrmClients::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmClients::AddClick()
{
    for (QLineEdit *edit : std::as_const(FFields))
        edit->clear();
    FEditMode = QStringLiteral("ADD");
    // No client is being edited; without this the id of the client last edited or saved would
    // remain.
    FClientID = 0;
    ShowPanel();
}

// Does nothing while the list is closed or empty, so a double click on an empty grid opens no
// panel.
void TfrmClients::EditClick()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    FEditMode = QStringLiteral("EDIT");
    FClientID = FQuery->FieldByName("CLIENTID").AsInteger();
    for (const TFieldSpec &f : Fields) {
        const QString value = FQuery->FieldByName(f.Column).AsString();
        // The client number is shown exactly as stored, with its spaces; the other texts lose
        // theirs at both ends, so "Main St  " appears as "Main St".
        FFields.value(QLatin1String(f.Name))
            ->setText(QLatin1String(f.Column) == QLatin1String("CLIENTNO") ? value : value.trimmed());
    }
    ShowPanel();
}

void TfrmClients::SaveClick()
{
    TClientInput input;
    // An id of 0 marks a new client. Only for an existing one is the row as it was loaded sent
    // along.
    input.ClientID = FEditMode == QLatin1String("EDIT") ? FClientID : 0;
    if (input.ClientID > 0)
        input.Loaded = TLoadedRows::Current(*FQuery);
    auto text = [this](const char *name) { return FFields.value(QLatin1String(name))->text(); };
    input.No = text("edtNo");
    input.Name = text("edtName");
    input.Description = text("edtDescription");
    input.Address1 = text("edtAddress1");
    input.Address2 = text("edtAddress2");
    input.Address3 = text("edtAddress3");
    input.Address4 = text("edtAddress4");
    input.PostalCode = text("edtPostalCode");
    input.Telephone = text("edtTelephone");
    input.Contact = text("edtContact");
    input.Email = text("edtEmail");
    try {
        // Save returns the client's id. If it raises, FClientID and FEditMode keep their values,
        // so a second attempt is still the same add or edit.
        FClientID = TCClients(*gCore, *FWork).Save(input);
    } catch (const std::exception &e) {
        ShowException(e); // the panel stays open with the fields as typed
        return;
    }
    for (QLineEdit *edit : std::as_const(FFields))
        edit->clear();
    HidePanel();
    // Outside the try block because the client is already saved: an error while reading the list
    // again must not look like a failed save or keep the panel open.
    ShowErrorsOf([this] { ShowClients(); });
}

// The typed texts stay in the hidden fields, which does no harm as AddClick clears them and
// EditClick overwrites them.
void TfrmClients::CancelClick()
{
    HidePanel();
}

void TfrmClients::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete client \"")
                           + FQuery->FieldByName("CLIENTDESC").AsString() + QStringLiteral("\"?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        // Reached only after Yes. If the delete raises, the refresh below is skipped and the list
        // stays as it was.
        TCClients(*gCore, *FWork).Delete(FQuery->FieldByName("CLIENTID").AsInteger());
        ShowClients();
    });
}
