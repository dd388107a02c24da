/*
 * Lists the product types and edits their code and description in a panel under the grid. A type
 * is identified by its code and has no separate ID here, so FOldCode remembers which one is being
 * edited while the code field may change. The base class supplies the list, panel and delete flow;
 * TCProductTypes writes on FWork, and a successful save ends with the list read again.
 */
#include "setup/codes/ufrmProductTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "setup/codes/uProductTypes.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmProductTypes::TfrmProductTypes(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmProductTypes"));
    setWindowTitle(QStringLiteral("Product Types"));
    // When Opened() is false the constructor stops here, and FCode and FDescription stay null.
    if (!Opened())
        return;

    MakeList("qryTypes", "grdTypes", {{"TYPENO", "Type number", 100}, {"TYPEDESC", "Description", 220}});

    MakePanel();
    FCode = new QLineEdit(FPanel);
    FCode->setObjectName(QStringLiteral("edtType"));
    FCode->setMaxLength(10);
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Type"), FCode);
    fields->addRow(QStringLiteral("Description"), FDescription);
    LayOutPanel(fields);

    AddListAndPanel(new QVBoxLayout(this));

    MakePopup("ppTypes", [this] { ppTypesPopup(); });
    AddEditItems();
}

TfrmProductTypes::~TfrmProductTypes() = default;

void TfrmProductTypes::ShowTypes()
{
    RefreshQuery(*FQuery, TCProductTypes::ListSQL(), 1);
    ppTypesPopup();
}

void TfrmProductTypes::ppTypesPopup()
{
    EnableRowItems();
}

void TfrmProductTypes::AddClick()
{
    FOldCode.clear();
    FCode->clear();
    FDescription->clear();
    ShowPanel(false, FCode);
}

void TfrmProductTypes::EditClick()
{
    if (!HasRows())
        return;
    // Holds the code as the list gave it: changing "A1" to "A2" saves with old code "A1" and new
    // code "A2".
    FOldCode = FQuery->FieldByName("TYPENO").AsString();
    FCode->setText(FOldCode);
    FDescription->setText(FQuery->FieldByName("TYPEDESC").AsString());
    // Editing starts in the description, while adding starts in the code.
    ShowPanel(true, FDescription);
}

void TfrmProductTypes::SaveClick()
{
    ShowErrorsOf([this] {
        // An empty old code marks a new type. The clearing and hiding below are skipped when Save
        // throws, so the input stays for another try.
        TCProductTypes(*gCore, *FWork)
            .Save(Editing() ? FOldCode : QString(), FCode->text(), FDescription->text(), EditedRow());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowTypes();
    });
}

void TfrmProductTypes::DeleteClick()
{
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete type \"%1\"?")
                .arg(FQuery->FieldByName("TYPENO").AsString());
        },
        [this] { TCProductTypes(*gCore, *FWork).Delete(FQuery->FieldByName("TYPENO").AsString()); });
}
