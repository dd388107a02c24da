/*
 * Lists the site's own stock statuses and edits them in a panel with a description and a sort
 * order. The list, panel, popup and delete flow come from the base class; this code adds the
 * columns, the two fields and the calls that write through TCCustomStatuses. FEditID is set when
 * the panel opens and tells the save which status it writes. After a successful save the panel
 * closes and the list is read again.
 */
#include "setup/codes/ufrmCustomStatuses.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "setup/codes/uCustomStatuses.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmCustomStatuses::TfrmCustomStatuses(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmCustomStatuses"));
    setWindowTitle(QStringLiteral("Custom Statuses"));
    // When Opened() is false the constructor stops here, and FDescription and FSortOrder stay
    // null.
    if (!Opened())
        return;

    MakeList("qryStatuses", "grdStatuses",
             {{"STATUSDESC", "Description", 200},
              {"SORTINDEX", "Sort Index", 70},
              {"CREATEDATE", "Created", 130},
              {"CREATEDBY", "Created by", 130},
              {"MODIFYDATE", "Modified", 130},
              {"MODIFIEDBY", "Modified by", 130}});

    MakePanel();
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtStatus"));
    FDescription->setMaxLength(30);
    FSortOrder = new QSpinBox(FPanel);
    FSortOrder->setObjectName(QStringLiteral("seSortOrder"));
    // The spin box clamps what setValue gives it: a sort index of 0 would show as 1, and 10000 as
    // 9999.
    FSortOrder->setRange(1, 9999);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Status"), FDescription);
    fields->addRow(QStringLiteral("Sort Order"), FSortOrder);
    LayOutPanel(fields);

    AddListAndPanel(new QVBoxLayout(this));

    MakePopup("ppStatuses", [this] { ppStatusesPopup(); });
    AddEditItems();
}

TfrmCustomStatuses::~TfrmCustomStatuses() = default;

void TfrmCustomStatuses::ShowStatuses()
{
    RefreshQuery(*FQuery, TCCustomStatuses::ListSQL(), 1);
    // Comes after the refresh, because the reload can change whether there is a row to act on.
    ppStatusesPopup();
}

void TfrmCustomStatuses::ppStatusesPopup()
{
    EnableRowItems();
}

void TfrmCustomStatuses::AddClick()
{
    ShowErrorsOf([this] {
        FEditID = -1;
        // NextStatusID only proposes a sort order, which the user may change; the status itself
        // stays marked as new by -1. If the call throws, the panel is not opened.
        FSortOrder->setValue(TCCustomStatuses(*gCore, *FWork).NextStatusID());
        FDescription->clear();
        ShowPanel(false, FDescription);
    });
}

void TfrmCustomStatuses::EditClick()
{
    if (!HasRows())
        return;
    FEditID = FQuery->FieldByName("STATUSID").AsInteger();
    FDescription->setText(FQuery->FieldByName("STATUSDESC").AsString());
    FSortOrder->setValue(FQuery->FieldByName("SORTINDEX").AsInteger());
    ShowPanel(true, FDescription);
}

void TfrmCustomStatuses::SaveClick()
{
    ShowErrorsOf([this] {
        // The lines after Save run only when it did not throw, so a failed save leaves the panel
        // and its input as they were.
        TCCustomStatuses(*gCore, *FWork)
            .Save(Editing() ? FEditID : -1, FDescription->text(), FSortOrder->value(), EditedRow());
        FDescription->clear();
        FSortOrder->setValue(1);
        HidePanel();
        ShowStatuses();
    });
}

void TfrmCustomStatuses::DeleteClick()
{
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete custom status \"%1\"?")
                .arg(FQuery->FieldByName("STATUSDESC").AsString());
        },
        [this] { TCCustomStatuses(*gCore, *FWork).Delete(FQuery->FieldByName("STATUSID").AsInteger()); });
}
