/*
 * Edits the list of service levels on top of TfrmListEdit, which supplies the grid, the panel and
 * the popup. Adding or editing fills the panel and sets FEditID; SaveClick passes that ID and the
 * texts on, then hides the panel and reloads the list. FQuery holds the rows on show, while saves
 * and deletes run through FWork.
 */
#include "setup/couriers/ufrmServiceLevels.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/couriers/uServiceLevels.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmServiceLevels::TfrmServiceLevels(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmServiceLevels"));
    setWindowTitle(QStringLiteral("Service Levels"));
    // Without an opened list the rest is not built, and FCode and FDescription stay null.
    if (!Opened())
        return;

    MakeList("qryServiceLevels", "grdServiceLevels",
             {{"SERVICELEVELCODE", "Code", 100}, {"SERVICELEVELDESC", "Description", 260}});

    // Must come before the edits, which take FPanel as their parent.
    MakePanel();
    FCode = new QLineEdit(FPanel);
    FCode->setObjectName(QStringLiteral("edtCode"));
    FCode->setMaxLength(10);
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Code"), FCode);
    fields->addRow(QStringLiteral("Description"), FDescription);
    LayOutPanel(fields);

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Setup -> Service Levels"));
    AddListAndPanel(layout);

    MakePopup("ppServiceLevels", [this] { EnableRowItems(); });
    AddEditItems();
    // A title click reloads the list, because ShowLevels builds its SQL from the grid's present
    // sort fields.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLevels(); }); });
}

TfrmServiceLevels::~TfrmServiceLevels() = default;

void TfrmServiceLevels::ShowLevels()
{
    RefreshQuery(*FQuery, TCServiceLevels::ListSQL(FGrid->SortFields()), 1);
    EnableRowItems();
}

void TfrmServiceLevels::AddClick()
{
    FEditID = -1;
    FCode->clear();
    FDescription->clear();
    ShowPanel(false, FCode);
}

void TfrmServiceLevels::EditClick()
{
    // Without a row there are no field values to copy into the panel.
    if (!HasRows())
        return;
    FEditID = FQuery->FieldByName("SERVICELEVELID").AsInteger();
    // Trimming drops blanks around the stored code, so they do not use up the edit's 10
    // characters.
    FCode->setText(FQuery->FieldByName("SERVICELEVELCODE").AsString().trimmed());
    FDescription->setText(FQuery->FieldByName("SERVICELEVELDESC").AsString().trimmed());
    ShowPanel(true, FCode);
}

void TfrmServiceLevels::SaveClick()
{
    ShowErrorsOf([this] {
        // If Save throws, the lines below are skipped, so the panel stays open with what the user
        // typed.
        TCServiceLevels(*gCore, *FWork).Save(FEditID, FCode->text(), FDescription->text(), EditedRow());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowLevels();
    });
}

void TfrmServiceLevels::DeleteClick()
{
    // Both callbacks read the current row of FQuery at the time they run: the first to word the
    // question, the second to pick the ID.
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete the service level \"") +
                   FQuery->FieldByName("SERVICELEVELDESC").AsString() + QStringLiteral("\"?");
        },
        [this] { TCServiceLevels(*gCore, *FWork).Delete(FQuery->FieldByName("SERVICELEVELID").AsInteger()); });
}
