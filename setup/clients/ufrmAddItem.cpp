/*
 * Builds a dialog that searches products and makes items from the selected ones for a single
 * customer. The constructor lays out the filters, the product grid and the item's attributes; the
 * first show fills the look-ups and, in CLONE mode, copies in the stored values and searches at
 * once. ShowProducts turns the filter controls into a TItemProductFilter and opens FQuery, which
 * feeds the grid. AddItemClick checks client, customer and selection, then hands the product ids
 * and attribute texts to TCItems. The edits are shared through FEdits, keyed by object name, so
 * construction and look-up must use the same names.
 */
#include "setup/clients/ufrmAddItem.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uItems.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Entry of the department box that stands for no department filter; ShowProducts compares the
// box's text with it.
const QString kAddItemAll = QStringLiteral("[all]");

int IndexOfText(TJHComboBox *box, const QString &text)
{
    // MatchFixedString without the case flag ignores case, so "ACME" finds "Acme". With no match
    // the result is -1, and setting that as the current index leaves the box without a selection.
    return box->findText(text, Qt::MatchFixedString);
}

} // namespace

TfrmAddItem::TfrmAddItem(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAddItem"));
    setWindowTitle(QStringLiteral("Add Item"));

    auto *filter = new QGroupBox(QStringLiteral("Products"), this);
    auto *filterGrid = new QGridLayout(filter);
    // Running cell number shared by both grids. Each cell is a label and a control, so with 4 per
    // row cell 5 lands in row 5 / 4 = 1, label in column (5 % 4) * 2 = 2 and control in column 3.
    int at = 0;
    auto place = [&at](QGridLayout *grid, QWidget *parent, const QString &caption, QWidget *control, int perRow) {
        // "[none]" is the site's word for an attribute it does not use.
        if (caption == QLatin1String("[none]")) {
            // The control never enters the layout, so it has to be hidden or it would appear at
            // the corner of its parent. The cell number stays as it is, so the next control leaves
            // no gap.
            control->hide();
            return;
        }
        grid->addWidget(new QLabel(caption, parent), at / perRow, (at % perRow) * 2);
        grid->addWidget(control, at / perRow, (at % perRow) * 2 + 1);
        ++at;
    };
    auto addEdit = [&](QGridLayout *grid, QWidget *parent, const QString &name, const QString &caption, int perRow) {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(name);
        // Registered before place() decides whether the edit is visible, because AddItemClick
        // reads all attribute edits, hidden ones included. A name missing from FEdits would give a
        // null pointer there.
        FEdits.insert(name, edit);
        place(grid, parent, caption, edit, perRow);
        return edit;
    };
    const struct {
        const char *Name, *Caption;
    } productFilters[] = {{"edtGroup", "Group"}, {"edtType", "Type"}, {"edtStyle", "Style"},
                          {"edtColour", "Colour"}, {"edtSize", "Size"}, {"edtSKU", "SKU"}};
    for (const auto &entry : productFilters) {
        QLineEdit *edit = addEdit(filterGrid, filter, QLatin1String(entry.Name), QLatin1String(entry.Caption), 4);
        RunOnEnter(edit, this, [this] { ShowErrorsOf([this] { ShowProducts(); }); });
    }
    FDepartment = new TJHComboBox(filter);
    FDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    place(filterGrid, filter, QStringLiteral("Dep"), FDepartment, 4);
    FWithoutItem = new QCheckBox(QStringLiteral("Products without item"), filter);
    FWithoutItem->setObjectName(QStringLiteral("chkWithoutItem"));
    auto *show = new QPushButton(QStringLiteral("Show"), filter);
    show->setObjectName(QStringLiteral("btnShow"));
    // Seven controls were placed, so at is 7 and this row is 7 / 4 + 1 = 2, the first one below
    // the filters. Column 7 is the control column of the fourth cell, which puts the button at the
    // right edge.
    filterGrid->addWidget(FWithoutItem, at / 4 + 1, 0, 1, 2);
    filterGrid->addWidget(show, at / 4 + 1, 7);

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                        {{"PRODUCTID", "Product ID", 70},
                                         {"GROUPNO", "Group", 60},
                                         {"DEPARTMENTNO", "Dep", 50},
                                         {"DEPARTMENTDESC", "Department", 100},
                                         {"TYPENO", "Type", 50},
                                         {"TYPEDESC", "Type Description", 100},
                                         {"STYLENO", "Style", 80},
                                         {"STYLEDESC", "Style description", 140},
                                         {"COLOURDESC", "Colour", 90},
                                         {"SIZEDESC", "Size", 70},
                                         {"SKUNO", "SKU", 100}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // Several products can be marked at once; AddItemClick makes an item for each of them.
    FGrid->SetMultiSelect(true);
    // Adding items runs on a query of its own, so the open product list in FQuery, with its
    // selection, is still there when an add fails.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *attributes = new QGroupBox(QStringLiteral("Item"), this);
    auto *attGrid = new QGridLayout(attributes);
    // The second grid starts again at its first cell; client and customer take cells 0 and 1, the
    // attributes follow from cell 2.
    at = 0;
    FClient = new TJHComboBox(attributes);
    FClient->setObjectName(QStringLiteral("cmbClient"));
    place(attGrid, attributes, QStringLiteral("Client"), FClient, 4);
    FCustomer = new TJHComboBox(attributes);
    FCustomer->setObjectName(QStringLiteral("cmbCustomer"));
    place(attGrid, attributes, QStringLiteral("Customer"), FCustomer, 4);
    for (int i = 1; i <= 5; ++i) {
        // The dictionary supplies the caption, and a translation of "[none]" hides the edit.
        // Without a dictionary the key itself, such as "ItemAtt1", is the caption, so all the
        // attributes show.
        const QString key = QStringLiteral("ItemAtt%1").arg(i);
        addEdit(attGrid, attributes, QStringLiteral("edtItemAtt%1").arg(i),
                gDictionary ? gDictionary->Translate(key) : key, 4)
            ->setMaxLength(40);
    }
    for (int i = 1; i <= 3; ++i) {
        const QString key = QStringLiteral("ItemAttValue%1").arg(i);
        addEdit(attGrid, attributes, QStringLiteral("edtItemAttValue%1").arg(i),
                gDictionary ? gDictionary->Translate(key) : key, 4);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(FGrid, 1);
    layout->addWidget(attributes);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnAddItem", QStringLiteral("Add item"), true}, {"btnCancel", QStringLiteral("Cancel")}});

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowProducts(); }); });
    connect(buttons[0], &QPushButton::clicked, this, [this] { AddItemClick(); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    // The customers on offer depend on the client, so a change of client refills their box.
    connect(FClient, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), false); }); });
}

TfrmAddItem::~TfrmAddItem() = default;

// Only stores the values. It has to run before the dialog is first shown, because FormShow reads
// the mode and the stored texts then and is not repeated by later shows.
void TfrmAddItem::SetCloneMode(const QString &clientDesc, const QString &customerDesc, const QString &sku,
                               const QString &att1, const QString &att2)
{
    FMode = QStringLiteral("CLONE");
    FCloneClient = clientDesc;
    FCloneCustomer = customerDesc;
    FCloneSKU = sku;
    FCloneAtt1 = att1;
    FCloneAtt2 = att2;
}

void TfrmAddItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again keeps its input, as the look-ups are filled on the
    // first show only. A direct call of FormShow counts as that first show too.
    if (!FShown)
        ShowErrorsOf([this] { FormShow(); });
}

void TfrmAddItem::FormShow()
{
    // Set before anything is filled, so a failure below does not make the next show run all of
    // this again.
    FShown = true;
    gCore->FillDepartments(FDepartment, true, false);
    gCore->FillUserClients(FClient, false);
    gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), false);
    if (FMode != QLatin1String("CLONE"))
        return;
    FEdits.value(QStringLiteral("edtSKU"))->setText(FCloneSKU);
    FEdits.value(QStringLiteral("edtItemAtt1"))->setText(FCloneAtt1);
    FEdits.value(QStringLiteral("edtItemAtt2"))->setText(FCloneAtt2);
    FClient->setCurrentIndex(IndexOfText(FClient, FCloneClient));
    // The customers must be those of the cloned client before the customer's description is looked
    // up; the list filled above belongs to the client that was selected then. A client or customer
    // that is not found leaves its box unselected, and AddItemClick then asks for one.
    gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), false);
    FCustomer->setCurrentIndex(IndexOfText(FCustomer, FCloneCustomer));
    ShowProducts();
}

// Copies the filter texts as typed, without trimming. PrepareProductSearch puts the search on
// FQuery, and the Open that follows runs it.
void TfrmAddItem::ShowProducts()
{
    TItemProductFilter filter;
    filter.Group = FEdits.value(QStringLiteral("edtGroup"))->text();
    filter.Type = FEdits.value(QStringLiteral("edtType"))->text();
    filter.Style = FEdits.value(QStringLiteral("edtStyle"))->text();
    filter.Colour = FEdits.value(QStringLiteral("edtColour"))->text();
    filter.Size = FEdits.value(QStringLiteral("edtSize"))->text();
    filter.SKU = FEdits.value(QStringLiteral("edtSKU"))->text();
    // "[all]" is passed on as an empty department number; any other entry is resolved to its
    // number through gCore.
    filter.DepartmentNo = FDepartment->currentText() == kAddItemAll ? QString() : gCore->GetSelectedDepartmentNo(FDepartment);
    filter.WithoutItem = FWithoutItem->isChecked();
    TCItems::PrepareProductSearch(filter, *FQuery);
    FQuery->Open();
}

void TfrmAddItem::AddItemClick()
{
    // The index is tested first, so the id is only asked for when an entry is selected. The client
    // serves as a check here; AddItems receives just the customer's id.
    if (FClient->currentIndex() < 0 || gCore->GetSelectedClientID(FClient) <= 0) {
        ShowInformation(QStringLiteral("Please select a client"));
        return;
    }
    if (FCustomer->currentIndex() < 0 || gCore->GetSelectedCustomerID(FCustomer) <= 0) {
        ShowInformation(QStringLiteral("Please select a ") +
                        (gDictionary ? gDictionary->GetValue(QStringLiteral("Customer")) : QString()));
        return;
    }
    QList<int> products;
    // The selection is a list of record numbers, so each record is visited in turn to read its
    // product id. With nothing selected the list stays empty and the user is asked for a product.
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&products](TPgQuery &q) { products << q.FieldByName("PRODUCTID").AsInteger(); });
    if (products.isEmpty()) {
        ShowInformation(QStringLiteral("Please select a product"));
        return;
    }
    std::array<QString, 5> att;
    std::array<QString, 3> values;
    // The arrays count from 0 and the edit names from 1: att[0] comes from "edtItemAtt1", att[4]
    // from "edtItemAtt5".
    for (int i = 0; i < 5; ++i)
        att[i] = FEdits.value(QStringLiteral("edtItemAtt%1").arg(i + 1))->text();
    for (int i = 0; i < 3; ++i)
        values[i] = FEdits.value(QStringLiteral("edtItemAttValue%1").arg(i + 1))->text();
    // AddItems makes all the items or none, so after an error the dialog can stay open with its
    // selection and be tried again. It closes as accepted only when the items were made.
    try {
        TCItems(*gCore, *FWork).AddItems(products, gCore->GetSelectedCustomerID(FCustomer), att, values);
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
        return;
    }
    accept();
}
