/*
 * Shows the intake lines of one order in a grid and hands back the line the user picks. Pick is
 * the modal way in: it sets POID, loads the list, runs the dialog and copies Selected out when it
 * was accepted. The button, Enter and a double click all end in btnSelectClick, which fills
 * Selected from the query's current row and closes the dialog. POID has to be set before
 * LoadProducts, since it is the statement's only filter.
 */
#include "receiving/receipt/ufrmDeliveryProducts.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmDeliveryProducts::TfrmDeliveryProducts(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDeliveryProducts"));
    setWindowTitle(QStringLiteral("Delivery Products"));
    resize(900, 420);
    TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                  {{QStringLiteral("GROUPNO"), QStringLiteral("Group"), 60},
                                   {QStringLiteral("DEPARTMENTNO"), QStringLiteral("Department"), 70},
                                   {QStringLiteral("TYPENO"), QStringLiteral("Type"), 60},
                                   {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
                                   {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                   {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 160},
                                   {QStringLiteral("STORAGETYPECODE"), QStringLiteral("Storage type"), 70},
                                   {QStringLiteral("SIZECODE"), QStringLiteral("Size"), 50},
                                   {QStringLiteral("SIZEDESC"), QStringLiteral("Size description"), 90},
                                   {QStringLiteral("ITEMATT1"), QStringLiteral("Item att 1"), 70},
                                   {QStringLiteral("ITEMATT2"), QStringLiteral("Item att 2"), 70},
                                   {QStringLiteral("COSTPRICE"), QStringLiteral("Cost price"), 70},
                                   {QStringLiteral("PRODUCTID"), QStringLiteral("Product"), 50}});
    FProducts = list.Query;
    FGrid = list.Grid;
    // The grid only displays the query, so a hidden column costs nothing: btnSelectClick reads
    // PRODUCTID from the query, just as it reads ITEMID, which has no column at all.
    FGrid->FindColumn(QStringLiteral("PRODUCTID"))->SetVisible(false);
    OnEnterKey(FGrid, [this] { btnSelectClick(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons = AddButtonRow(layout, this,
                                                      {{"btnSelect", QStringLiteral("Select"), true},
                                                       {"btnCancel", QStringLiteral("Cancel")}});
    FSelect = buttons[0];
    // Select stays disabled until LoadProducts has found at least one line.
    FSelect->setEnabled(false);
    connect(FSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    // Sorting is done by the SQL, so a click on a title has to read the list again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadProducts(); }); });
}

void TfrmDeliveryProducts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Pick loads the list before showing the dialog, so nothing is read twice. A dialog shown
    // directly gets its first load here.
    if (!FProducts->Active())
        ShowErrorsOf([this] { LoadProducts(); });
}

void TfrmDeliveryProducts::LoadProducts()
{
    // The inner joins leave out lines whose item or product is not found, while the left join
    // keeps products without a storage type. INTAKELINEID in the order text gives lines that share
    // a SKU a fixed sequence.
    RunSQL(*FProducts,
           QStringLiteral("Select il.INTAKELINEID, il.ITEMID, p.PRODUCTID, p.GROUPNO, p.DEPARTMENTNO, p.TYPENO, "
                          "p.SKUNO, p.STYLENO, p.STYLEDESC, st.STORAGETYPECODE, p.SIZECODE, p.SIZEDESC, i.ITEMATT1, "
                          "i.ITEMATT2, p.COSTPRICE, p.SEASONCODE, p.PACKQTY From INTAKELINE il "
                          "join ITEMS i on i.ITEMID = il.ITEMID join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "left join STORAGETYPES st on st.STORAGETYPEID = p.STORAGETYPEID "
                          "Where il.POID = :POID")
               + OrderByClause(FGrid->SortFields(), QStringLiteral("SKUNO, INTAKELINEID")),
           {{QStringLiteral("POID"), POID}});
    FSelect->setEnabled(!FProducts->IsEmpty());
}

void TfrmDeliveryProducts::btnSelectClick()
{
    // Enter and a double click get here without passing the disabled button, so a closed or empty
    // list has to be turned away again.
    if (!FProducts->Active() || FProducts->IsEmpty())
        return;
    auto text = [this](const char *field) { return FProducts->FieldByName(field).AsString(); };
    // Starts from a fresh record, so nothing from an earlier selection survives in a field that is
    // not assigned below.
    Selected = TDeliveryProduct();
    Selected.ItemID = FProducts->FieldByName("ITEMID").AsInteger();
    Selected.ProductID = FProducts->FieldByName("PRODUCTID").AsInteger();
    Selected.GroupNo = text("GROUPNO");
    Selected.DepartmentNo = text("DEPARTMENTNO");
    Selected.TypeNo = text("TYPENO");
    Selected.SKUNo = text("SKUNO");
    Selected.StyleNo = text("STYLENO");
    Selected.StyleDesc = text("STYLEDESC");
    Selected.SizeCode = text("SIZECODE");
    Selected.SizeDesc = text("SIZEDESC");
    Selected.ItemAtt1 = text("ITEMATT1");
    Selected.ItemAtt2 = text("ITEMATT2");
    Selected.CostPrice = text("COSTPRICE");
    Selected.StorageTypeCode = text("STORAGETYPECODE");
    Selected.SeasonCode = text("SEASONCODE");
    Selected.PackQty = text("PACKQTY");
    accept();
}

bool TfrmDeliveryProducts::Pick(QWidget *owner, int poid, TDeliveryProduct &picked)
{
    TfrmDeliveryProducts picker(owner);
    picker.POID = poid;
    // Loaded outside ShowErrorsOf and before exec, so a failing read reaches the caller as an
    // exception instead of leaving an empty dialog on screen.
    picker.LoadProducts();
    if (picker.exec() != QDialog::Accepted)
        return false;
    // The caller's record is written only on acceptance; after a cancel it keeps its old contents.
    picked = picker.Selected;
    return true;
}
