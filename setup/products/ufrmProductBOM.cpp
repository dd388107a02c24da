/*
 * Shows the components of one kit product and lets the user add one, change its quantity or delete
 * it. The kit's ID must be set before the dialog is first shown, because that is when the header
 * and list are read. Each change goes through TCProductBOM on the work query FWork, and
 * ShowComponents then reads the list again into FQuery. The three change handlers catch exceptions
 * and show their text, so the dialog stays open after a failure.
 */
#include "setup/products/ufrmProductBOM.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/products/ufrmSelectProduct.h"
#include "setup/products/uProductBOM.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProductBOM::TfrmProductBOM(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmProductBOM"));
    setWindowTitle(QStringLiteral("Build Product BOM"));
    FSKU = new QLabel(this);
    FSKU->setObjectName(QStringLiteral("lblSKU"));
    FStyle = new QLabel(this);
    FStyle->setObjectName(QStringLiteral("lblStyle"));
    FStyleDesc = new QLabel(this);
    FStyleDesc->setObjectName(QStringLiteral("lblStyleDesc"));
    auto *header = new QFormLayout;
    header->addRow(QStringLiteral("SKU:"), FSKU);
    header->addRow(QStringLiteral("Style:"), FStyle);
    header->addRow(QStringLiteral("Style description:"), FStyleDesc);

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryComponents", "grdComponents",
                                        {{"PRODUCTID", "PID", 60},
                                         {"STYLENO", "Style", 90},
                                         {"STYLEDESC", "Style description", 180},
                                         {"SKUNO", "SKU", 110},
                                         {"UNITQTY", "Unit Qty", 70}});
    FQuery = list.Query;
    FGrid = list.Grid;
    // A second query for look-ups and changes, so that the one behind the grid keeps its rows and
    // current record meanwhile.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons = AddButtonRow(layout, this, {{"btnClose", QStringLiteral("Close"), true}});
    connect(buttons[0], &QPushButton::clicked, this, &QDialog::accept);

    FPopup = MakeGridPopup(FGrid, "ppComponents", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    resize(560, 400);
}

TfrmProductBOM::~TfrmProductBOM() = default;

void TfrmProductBOM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come more than once; the flag limits loading to the first.
    if (!FShown)
        ShowErrorsOf([this] { FormShow(); });
}

void TfrmProductBOM::FormShow()
{
    // Set before the queries run, so a failed load is not repeated at the next show event.
    FShown = true;
    RunSQL(*FWork, QStringLiteral("Select SKUNO, STYLENO, STYLEDESC From PRODUCTMASTER Where PRODUCTID = :ID"),
           {{QStringLiteral("ID"), FProductID}});
    // If the product is not found, the labels stay empty and the component list is still read.
    if (!FWork->IsEmpty()) {
        FSKU->setText(FWork->FieldByName("SKUNO").AsString());
        FStyle->setText(FWork->FieldByName("STYLENO").AsString());
        FStyleDesc->setText(FWork->FieldByName("STYLEDESC").AsString());
    }
    FWork->Close();
    ShowComponents();
}

// The position is saved while the old rows are still open and restored once the new ones are, so
// the user keeps their place after a change.
void TfrmProductBOM::ShowComponents()
{
    SaveRecordPosition(*FQuery, 2);
    FQuery->Close();
    FQuery->SetSQL(TCProductBOM::ComponentsSQL());
    FQuery->ParamByName("PARENTPID").SetAsInteger(FProductID);
    FQuery->Open();
    RestoreRecordPosition(*FQuery, 2);
}

// Tests Active first, as the list is not open until ShowComponents has run.
bool TfrmProductBOM::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmProductBOM::AddClick()
{
    TfrmSelectProduct picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    AddComponent(picker.SelectedProductID());
}

void TfrmProductBOM::AddComponent(int childID)
{
    try {
        // An empty text means the component is allowed. Asking this first spares the user a
        // quantity prompt for a product that would be refused.
        const QString refusal = TCProductBOM(*FWork, FProductID).ComponentRefusal(childID);
        if (!refusal.isEmpty()) {
            ShowInformation(refusal);
            return;
        }
        QString answer;
        if (InputText(answer, QStringLiteral("Unit quantity required"),
                      QStringLiteral("Please enter the unit quantity required"), QStringLiteral("1")) != mrOk)
            return;
        QString invalid;
        // A bad answer is reported through the second argument; qty may be used only while that
        // text is empty.
        const int qty = TCProductBOM::UnitQuantity(answer, invalid);
        if (!invalid.isEmpty()) {
            ShowInformation(invalid);
            return;
        }
        TCProductBOM(*FWork, FProductID).AddComponent(childID, qty);
        ShowComponents();
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
}

// Changes the quantity of the current row. The prompt starts empty, where Add offers 1, so the
// user has to type the new value.
void TfrmProductBOM::EditClick()
{
    if (!HasRows())
        return;
    try {
        QString answer;
        if (InputText(answer, QStringLiteral("Unit quantity required"),
                      QStringLiteral("Please enter the unit quantity required"), QString()) != mrOk)
            return;
        QString invalid;
        const int qty = TCProductBOM::UnitQuantity(answer, invalid);
        if (!invalid.isEmpty()) {
            ShowInformation(invalid);
            return;
        }
        // The row as the grid now holds it is passed along with the new quantity, so this must
        // happen before ShowComponents replaces the rows.
        TCProductBOM(*FWork, FProductID).SetUnitQuantity(FQuery->FieldByName("PRODUCTBOMID").AsInteger(), qty,
                                                       TLoadedRows::Current(*FQuery));
        ShowComponents();
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
}

void TfrmProductBOM::DeleteClick()
{
    if (!HasRows())
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to delete the selected component product?")))
        return;
    try {
        // The entry is addressed by PRODUCTBOMID, which is not among the grid columns, and not by
        // the PRODUCTID shown there.
        TCProductBOM(*FWork, FProductID).DeleteComponent(FQuery->FieldByName("PRODUCTBOMID").AsInteger());
        ShowComponents();
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
}
