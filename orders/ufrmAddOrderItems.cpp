/*
 * Lets the user search products, select some of them and add them with a client, customer,
 * attributes and quantity to the target the opener has set. The constructor builds the controls,
 * and FormShow fills the lists, so the opener must set Mode, TargetID and the preset or default
 * ids before showing the window. Show runs the statement from ProductListSQL into the grid, and a
 * click on a row copies that product back into the filter. Adding checks the input first, then
 * packs it into a request and hands it to TCAddOrderItems. Failure leaves the window open with a
 * message; success closes it with mrOk.
 */
#include "orders/ufrmAddOrderItems.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uEditHooks.h"
#include "orders/uAddOrderItems.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The index is shared with FAttChecks, FAttEdits and the request's Enabled: 0 and 1 are free
// texts, 2 to 4 numbers. Loops and tests that use 2 as a bound depend on this order. The names
// also serve as dictionary keys and as part of the check boxes' object names.
const char *const AttNames[5] = {"ItemAtt1", "ItemAtt2", "ItemAttValue1", "ItemAttValue2", "ItemAttValue3"};

// Without a dictionary the key itself becomes the label, so the window still has readable texts.
QString Term(const QString &key)
{
    return gDictionary ? gDictionary->Translate(key) : key;
}

bool IsNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

TfrmAddOrderItems::TfrmAddOrderItems(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmAddOrderItems"));
    setWindowTitle(QStringLiteral("Add Item(s)"));
    setWindowFlag(Qt::Window);
    // Leaves before any control or query is made, so the pointer members stay null in that case.
    if (!Opened())
        return;

    // Kept apart from the grid's query, so that writing does not replace the product rows and the
    // selection on display. Both work on the same connection.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *filter = new QGroupBox(QStringLiteral("Product filter"), this);
    auto *filterLayout = new QFormLayout(filter);
    FDepartments = new TJHComboBox(filter);
    FDepartments->setObjectName(QStringLiteral("cmbDepartments"));
    filterLayout->addRow(QStringLiteral("Dep"), FDepartments);
    FTypeNo = AddEdit("edtTypeNo");
    filterLayout->addRow(QStringLiteral("Type"), FTypeNo);
    FStyleNo = AddEdit("edtStyleNo");
    filterLayout->addRow(QStringLiteral("Style"), FStyleNo);
    FColourDesc = AddEdit("edtColourDesc");
    filterLayout->addRow(QStringLiteral("Colour"), FColourDesc);
    FSizeDesc = AddEdit("edtSizeDesc");
    filterLayout->addRow(QStringLiteral("Size"), FSizeDesc);
    FSKUNo = AddEdit("edtSKUNo");
    filterLayout->addRow(QStringLiteral("SKU"), FSKUNo);
    auto *show = new QPushButton(QStringLiteral("Show"), filter);
    show->setObjectName(QStringLiteral("btnShow"));
    filterLayout->addRow(show);
    ClickOnEnter(filter, show);
    // ProductListSQL compares with "=", which minds letter case, so the case typed here decides
    // whether a product is found.
    for (QLineEdit *upper : {FStyleNo, FSKUNo})
        MakeUpperCaseEdit(upper);

    auto *items = new QGroupBox(QStringLiteral("Add Item(s)"), this);
    auto *itemsLayout = new QVBoxLayout(items);
    const TDataGrid products = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                            {{QStringLiteral("GROUPNO"), QStringLiteral("Group"), 50},
                                             {QStringLiteral("DEPARTMENTNO"), QStringLiteral("Dep"), 50},
                                             {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department"), 120},
                                             {QStringLiteral("TYPENO"), QStringLiteral("Type"), 50},
                                             {QStringLiteral("TYPEDESC"), QStringLiteral("Type Desc"), 100},
                                             {QStringLiteral("STYLENO"), QStringLiteral("Style"), 90},
                                             {QStringLiteral("STYLEDESC"), QStringLiteral("Style Description"), 150},
                                             {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 80},
                                             {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
                                             {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110}});
    FProducts = products.Query;
    FSource = products.Source;
    FGrid = products.Grid;
    // One add can cover several products; they all get the same quantity, customer and attributes.
    FGrid->SetMultiSelect(true);
    itemsLayout->addWidget(FGrid);

    auto *attributes = new QGroupBox(QStringLiteral("Item Attributes"), this);
    auto *attLayout = new QFormLayout(attributes);
    FClients = new TJHComboBox(attributes);
    FClients->setObjectName(QStringLiteral("cmbClients"));
    attLayout->addRow(QStringLiteral("Client"), FClients);
    FCustomers = new TJHComboBox(attributes);
    FCustomers->setObjectName(QStringLiteral("cmbCustomers"));
    attLayout->addRow(Term(QStringLiteral("Customer")), FCustomers);
    const char *const editNames[5] = {"edtItemAtt1", "edtItemAtt2", "edtItemAttValue1", "edtItemAttValue2",
                                      "edtItemAttValue3"};
    for (int i = 0; i < 5; ++i) {
        FAttChecks[i] = new QCheckBox(Term(QLatin1String(AttNames[i])), attributes);
        FAttChecks[i]->setObjectName(QStringLiteral("chk") + QLatin1String(AttNames[i]));
        FAttEdits[i] = AddEdit(editNames[i]);
        // Matches the check box, which starts unticked; the handler below keeps the two in step
        // from then on.
        FAttEdits[i]->setEnabled(false);
        if (i >= 2)
            FAttEdits[i]->setPlaceholderText(QStringLiteral("Numeric value only"));
        attLayout->addRow(FAttChecks[i], FAttEdits[i]);
        QLineEdit *edit = FAttEdits[i];
        // Unticking also clears the text, so a hidden leftover can't reach the request. The edit
        // is captured as a pointer of its own because the loop has moved on by the time the
        // handler runs.
        connect(FAttChecks[i], &QCheckBox::toggled, edit, [edit](bool on) {
            edit->setEnabled(on);
            if (!on)
                edit->clear();
        });
    }
    FQuantity = AddEdit("edtQuantity");
    attLayout->addRow(QStringLiteral("Order Quantity"), FQuantity);
    auto *add = new QPushButton(QStringLiteral("Add to Order"), attributes);
    add->setObjectName(QStringLiteral("btnAddToOrder"));
    attLayout->addRow(add);

    auto *right = new QVBoxLayout;
    right->addWidget(items, 1);
    right->addWidget(attributes);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(filter);
    layout->addLayout(right, 1);
    // Wide enough for every column of the product grid.
    resize(1180, 640);

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    // Not wrapped in ShowErrorsOf like its neighbours: btnAddToOrderClick catches errors itself,
    // since it has to roll back before it shows them.
    connect(add, &QPushButton::clicked, this, [this] { btnAddToOrderClick(); });
    connect(FQuantity, &QLineEdit::returnPressed, this, [this] { btnAddToOrderClick(); });
    connect(FClients, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbClientsChange(); }); });
    // Qt sends activated even when the user picks the entry already shown, so the customers are
    // refilled then as well.
    connect(FClients, &QComboBox::activated, this, [this] { ShowErrorsOf([this] { cmbClientsChange(); }); });
    connect(FGrid, &QAbstractItemView::clicked, this, [this] { grdProductsRowSelect(); });
}

TfrmAddOrderItems::~TfrmAddOrderItems() = default;

// The form is only the first parent: adding the edit to a group's layout moves it into that group
// box, which then owns it.
QLineEdit *TfrmAddOrderItems::AddEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The order matters: the client must be chosen before the customers are loaded, and the default
// customer can be looked up only in the list loaded for that client.
void TfrmAddOrderItems::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] {
        if (gDictionary)
            gDictionary->LoadDictionaryList();
        gCore->FillDepartments(FDepartments, true, false);
        gCore->FillUserClients(FClients, false);
        // A preset client wins over the default and locks the box. If 12 is preset and stands
        // fourth in the list, index 3 is set and the box disabled. If it is not in the list, the
        // default is tried and the box stays open; if that fails too, the selection is left as the
        // fill made it.
        const int at = PresetClientID != 0 ? FClients->ValueList().indexOf(QString::number(PresetClientID)) : -1;
        if (at >= 0) {
            FClients->setCurrentIndex(at);
            FClients->setEnabled(false);
        } else if (const int kept = DefaultClientID != 0 ? FClients->ValueList().indexOf(QString::number(DefaultClientID)) : -1;
                   kept >= 0) {
            FClients->setCurrentIndex(kept);
        }
        // Called directly, so the customers are loaded even if neither branch above changed the
        // client.
        cmbClientsChange();
        if (const int kept = DefaultCustomerID != 0 ? FCustomers->ValueList().indexOf(QString::number(DefaultCustomerID)) : -1;
            kept >= 0)
            FCustomers->setCurrentIndex(kept);
    });
    SetFormLoading(false);
}

// Replaces the customer list, so a customer picked earlier has to be chosen again.
void TfrmAddOrderItems::cmbClientsChange()
{
    gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), false);
}

void TfrmAddOrderItems::grdProductsRowSelect()
{
    if (!FProducts->Active() || FProducts->IsEmpty())
        return;
    const QString dep = FProducts->FieldByName("DEPARTMENTNO").AsString();
    // Rebuilds the entry's text, such as "12 - Shoes", and looks for exactly that.
    const int at = FDepartments->findText(dep + QStringLiteral(" - ")
                                          + FProducts->FieldByName("DEPARTMENTDESC").AsString());
    // Falls back on the number alone, for a description that differs from the list. If both
    // searches give -1, the department box keeps its former choice while the other fields still
    // change.
    const int byKey = FDepartments->ValueList().indexOf(dep);
    if (at >= 0 || byKey >= 0)
        FDepartments->setCurrentIndex(at >= 0 ? at : byKey);
    FTypeNo->setText(FProducts->FieldByName("TYPENO").AsString());
    FStyleNo->setText(FProducts->FieldByName("STYLENO").AsString());
    FColourDesc->setText(FProducts->FieldByName("COLOURDESC").AsString());
    FSizeDesc->setText(FProducts->FieldByName("SIZEDESC").AsString());
    FSKUNo->setText(FProducts->FieldByName("SKUNO").AsString());
}

void TfrmAddOrderItems::btnShowClick()
{
    TProductFilter filter;
    filter.DepartmentNo = gCore->GetSelectedDepartmentNo(FDepartments);
    filter.TypeNo = FTypeNo->text();
    filter.StyleNo = FStyleNo->text();
    filter.ColourDesc = FColourDesc->text();
    filter.SizeDesc = FSizeDesc->text();
    filter.SKUNo = FSKUNo->text();
    TSqlParams params;
    const QString sql = TCAddOrderItems::ProductListSQL(filter, params);
    // Running the statement replaces the rows, so the position is saved before it and restored
    // after it; the single-row selection below comes last so that it has the final say.
    SaveRecordPosition(*FProducts, 1);
    RunSQL(*FProducts, sql, params);
    RestoreRecordPosition(*FProducts, 1);
    // A single product found is the one meant.
    if (FProducts->RecordCount() == 1)
        FGrid->SelectRecord(1);
}

void TfrmAddOrderItems::btnAddToOrderClick()
{
    // Gathered first because an empty list ends the add. The checks that follow also return before
    // anything is written, leaving the window and its input as they were.
    QList<int> productIDs;
    if (FProducts->Active())
        for (int recNo : FGrid->SelectedRecNos())
            FGrid->VisitRecord(recNo, [&](TPgQuery &row) { productIDs << row.FieldByName("PRODUCTID").AsInteger(); });
    if (productIDs.isEmpty()) {
        ShowInformation(QStringLiteral("Please select one or more products from the grid first"));
        return;
    }
    if (FClients->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a client"));
        return;
    }
    if (FCustomers->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a ") + Term(QStringLiteral("customer")));
        return;
    }
    const QString quantity = FQuantity->text().trimmed();
    if (quantity.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter the quantity"));
        return;
    }
    bool ok = false;
    // Whole numbers only: "1.5" fails, and so does "3000000000", which is beyond an int. Zero is
    // accepted.
    const int qty = quantity.toInt(&ok);
    if (!ok || qty < 0) {
        ShowInformation(QStringLiteral("Quantity must be a numeric value"));
        return;
    }
    // The three numeric attributes are optional, so an empty one passes even when its box is
    // ticked.
    for (int i = 2; i < 5; ++i)
        if (!FAttEdits[i]->text().trimmed().isEmpty() && !IsNumber(FAttEdits[i]->text())) {
            ShowInformation(QStringLiteral("Please enter a valid numeric value for ") + Term(QLatin1String(AttNames[i])));
            return;
        }
    // Write would return silently for an unknown mode, and the code below would then close with
    // mrOk although no row was written.
    if (!TCAddOrderItems::KnownMode(Mode))
        return;

    TAddItemsRequest request;
    request.Mode = Mode;
    request.TargetID = TargetID;
    request.ProductIDs = productIDs;
    request.Quantity = qty;
    for (int i = 0; i < 5; ++i)
        request.Enabled[i] = FAttChecks[i]->isChecked();
    // The two texts go in as typed; for order lines LineIdentity trims them, so " red " and "red"
    // end up on the same line.
    request.ItemAtt1 = FAttEdits[0]->text();
    request.ItemAtt2 = FAttEdits[1]->text();
    request.ItemAttValue1 = FAttEdits[2]->text().trimmed();
    request.ItemAttValue2 = FAttEdits[3]->text().trimmed();
    request.ItemAttValue3 = FAttEdits[4]->text().trimmed();
    try {
        // Inside the try, so a failing lookup is reported in the same way as a failing write.
        // Write does not read the client id; it is needed for the default kept below.
        request.ClientID = gCore->GetSelectedClientID(FClients);
        request.CustomerID = gCore->GetSelectedCustomerID(FCustomers);
        TCAddOrderItems(*gCore, *FWork).Write(request);
    } catch (const std::exception &e) {
        // Rolled back before the message, so the transaction does not stay open while the user
        // reads it.
        RollbackQuietly(*FWork);
        ShowInformation(QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after the commit, so the opener never picks up a client or customer from a
    // failed add.
    DefaultClientID = request.ClientID;
    DefaultCustomerID = request.CustomerID;
    CloseWith(mrOk);
}
