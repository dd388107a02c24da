/*
 * Lists the order types inside a titled group box and edits them in a panel under the grid. The
 * base class supplies the list, panel, popup and delete flow, while writing goes through
 * TCOrderTypes on FWork. FOrderTypeID links the opening of the panel to the save, with 0 standing
 * for a new type. After a save the list is read again and the saved row is made current.
 */
#include "setup/codes/ufrmOrderTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "setup/codes/uOrderTypes.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmOrderTypes::TfrmOrderTypes(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmOrderTypes"));
    setWindowTitle(QStringLiteral("Order types"));
    if (!Opened())
        return;

    // The grid and the panel get this widget as parent instead of the form, so that the group box
    // can frame both together.
    auto *content = new QWidget(this);
    MakeList("qryOrderTypes", "grdOrderTypes", {{"ORDERTYPENO", "Code", 100}, {"ORDERTYPEDESC", "Description", 220}},
             content);

    MakePanel(content);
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
    // Has to follow LayOutPanel, as the panel needs its layout before the margins can be changed.
    FPanel->layout()->setContentsMargins(0, 0, 0, 0);

    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    AddListAndPanel(contentLayout);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpOrderTypes", QStringLiteral("Setup -> Order types"), content));

    MakePopup("ppOrderTypes", [this] { ppOrderTypesPopup(); });
    AddEditItems();
}

TfrmOrderTypes::~TfrmOrderTypes() = default;

void TfrmOrderTypes::ShowOrderTypes()
{
    RefreshQuery(*FQuery, TCOrderTypes::ListSQL(), 1);
    // Comes after the refresh, because the reload can change whether there is a row to act on.
    ppOrderTypesPopup();
}

void TfrmOrderTypes::ppOrderTypesPopup()
{
    EnableRowItems();
}

void TfrmOrderTypes::AddClick()
{
    FOrderTypeID = 0;
    FCode->clear();
    FDescription->clear();
    ShowPanel(false, FCode);
}

void TfrmOrderTypes::EditClick()
{
    if (!HasRows())
        return;
    FOrderTypeID = FQuery->FieldByName("ORDERTYPEID").AsInteger();
    // Trimmed so that a padded code such as "STD       " appears as "STD" and leaves room to type
    // within the 10 characters allowed.
    FCode->setText(FQuery->FieldByName("ORDERTYPENO").AsString().trimmed());
    FDescription->setText(FQuery->FieldByName("ORDERTYPEDESC").AsString().trimmed());
    ShowPanel(true, FCode);
}

void TfrmOrderTypes::SaveClick()
{
    ShowErrorsOf([this] {
        // Save gives back the ID for a new type too, which lets Locate find it below. If it
        // throws, the fields keep their input and the panel stays open.
        const int id = TCOrderTypes(*gCore, *FWork)
                           .Save(Editing() ? FOrderTypeID : 0, FCode->text(), FDescription->text(), EditedRow());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowOrderTypes();
        // Must come after the reload, since a newly added type is not in the list before it.
        FQuery->Locate(QStringLiteral("ORDERTYPEID"), id);
    });
}

void TfrmOrderTypes::DeleteClick()
{
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete order type \"%1\"?")
                .arg(FQuery->FieldByName("ORDERTYPEDESC").AsString());
        },
        [this] { TCOrderTypes(*gCore, *FWork).Delete(FQuery->FieldByName("ORDERTYPEID").AsInteger()); });
}
