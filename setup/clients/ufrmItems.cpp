/*
 * Searches items by a panel of criteria and lets the user add, clone, toggle or delete them from a
 * pop-up menu. The criteria are gathered into a TItemFilter by ShowItems, which has TCItems
 * prepare FQuery and then opens it for the grid. The Show button asks about long searches first,
 * while Enter in a criterion goes straight to ShowItems. Toggling and deleting work on the
 * selected rows, cloning on the current one. After each completed change ShowItems runs again with
 * the criteria then on screen.
 */
#include "setup/clients/ufrmItems.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uItems.h"
#include "setup/clients/ufrmAddItem.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// ShowItems compares the department, client and customer boxes with this text, so their entry for
// no restriction has to read exactly like this.
const QString kItemsListAll = QStringLiteral("[all]");

struct TFilterSpec {
    const char *Name;
    const char *Caption;
    // True makes the edit upper-case its input; the two ID criteria leave it off.
    bool Upper;
};

// The names are also the keys under which ShowItems finds the edits in FEdits, so a renamed entry
// must be changed there too. The order here is the order in which the edits are added to the
// panel.
const TFilterSpec kProductFilters[] = {
    {"edtProductID", "ProductID", false}, {"edtGroup", "Group", true}, {"edtType", "Type", true},
    {"edtStyle", "Style", true},          {"edtColour", "Colour", true}, {"edtSize", "Size", true},
    {"edtSKU", "SKU", true},              {"edtItemID", "Item ID", false},
};

} // namespace

TfrmItems::TfrmItems(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmItems"));
    setWindowTitle(QStringLiteral("Items"));
    // Stops before any widget is built; the member pointers set below are then not assigned.
    if (!Opened())
        return;

    // Every criterion is a direct child of the panel: the long-search question counts them.
    FFilter = new QWidget(this);
    FFilter->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout panel(FFilter, 6, false);
    // Builds an edit and registers it by name. The lambdas here hold references to the local panel
    // helper, so they may be used just within this constructor.
    auto addEdit = [&](const QString &name, const QString &caption, bool upper) {
        QLineEdit *edit = panel.Edit(name, caption);
        if (upper)
            MakeUpperCaseEdit(edit);
        FEdits.insert(name, edit);
        return edit;
    };
    for (const TFilterSpec &entry : kProductFilters)
        addEdit(QLatin1String(entry.Name), QLatin1String(entry.Caption), entry.Upper);
    FDepartment = panel.Combo("cmbDepartment", QStringLiteral("Dep"));
    FClient = panel.Combo("cmbClient", QStringLiteral("Client"));
    FCustomer = panel.Combo("cmbCustomer", QStringLiteral("Customer"));
    // The site's words for the attributes; one the site does not use ("[none]") is off.
    auto addAttribute = [&](const QString &key, int index) {
        // The key itself serves as the caption when there is no dictionary.
        const QString caption = gDictionary ? gDictionary->Translate(key) : key;
        QLineEdit *edit = addEdit(QStringLiteral("edt") + key, caption, false);
        QLabel *label = panel.LastCaption();
        // LastCaption must be asked right after the edit is added, before the next one replaces
        // it.
        FAttLabels.insert(index, label);
        // A switched-off attribute keeps its place in the panel and its entry in FEdits, so
        // ShowItems can read it like the others.
        if (caption == QLatin1String("[none]")) {
            label->setEnabled(false);
            edit->setEnabled(false);
        }
    };
    // For i = 1 the key is ItemAtt1, the edit is called edtItemAtt1 and its label is stored under
    // 1.
    for (int i = 1; i <= 5; ++i)
        addAttribute(QStringLiteral("ItemAtt%1").arg(i), i);
    // The value attributes continue the label numbers after the first five: ItemAttValue1 gets 6
    // and ItemAttValue3 gets 8.
    for (int i = 1; i <= 3; ++i)
        addAttribute(QStringLiteral("ItemAttValue%1").arg(i), 5 + i);
    SearchOnEnter(FFilter, this, [this] { ShowItems(); });
    FStatus = new QComboBox(FFilter);
    FStatus->setObjectName(QStringLiteral("cmbStatus"));
    // ShowItems decides by position, not by text: 0 is all, 1 active, 2 deactivated. Reordering
    // these entries changes what the search returns.
    FStatus->addItems({kItemsListAll, QStringLiteral("Active only"), QStringLiteral("Deactivated only")});
    // The status box is created after the SearchOnEnter call and gets its own Enter handler, which
    // likewise skips the long-search question.
    OnEnterKey(FStatus, [this] { ShowErrorsOf([this] { ShowItems(); }); });
    panel.Place(QStringLiteral("Status"), FStatus);
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryItems", "grdItems",
                                        {{"ITEMID", "ID", 60},
                                         {"CLIENTDESC", "Client", 100},
                                         {"CUSTOMERDESC", "Customer", 100},
                                         {"PRODUCTID", "Product ID", 70},
                                         {"GROUPNO", "Group", 60},
                                         {"DEPARTMENTDESC", "Department", 90},
                                         {"TYPENO", "Type", 50},
                                         {"TYPEDESC", "Type Description", 100},
                                         {"STYLENO", "Style", 80},
                                         {"STYLEDESC", "Style description", 140},
                                         {"COLOURCODE", "Colour (code)", 70},
                                         {"COLOURDESC", "Colour (description)", 100},
                                         {"SIZECODE", "Size (code)", 60},
                                         {"SIZEDESC", "Size (description)", 90},
                                         {"SKUNO", "SKU", 100},
                                         {"ITEMATT1", "ItemAtt1", 70},
                                         {"ITEMATT2", "ItemAtt2", 70},
                                         {"ITEMATT3", "ItemAtt3", 70},
                                         {"ITEMATT4", "ItemAtt4", 70},
                                         {"ITEMATT5", "ItemAtt5", 70},
                                         {"ITEMATTVALUE1", "ItemAttValue1", 70},
                                         {"ITEMATTVALUE2", "ItemAttValue2", 70},
                                         {"ITEMATTVALUE3", "ItemAttValue3", 70},
                                         {"STATUSDESC", "Status", 80}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // Needed for toggling and deleting several items in one go.
    FGrid->SetMultiSelect(true);
    // TCItems works on this query while FQuery keeps the rows the grid is showing.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *top = new QHBoxLayout;
    top->addWidget(FFilter, 1);
    top->addWidget(FShow, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid, 1);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppItems"));
    connect(AddMenuItem(FPopup, "miAddItem", QStringLiteral("Add item")), &QAction::triggered, this,
            [this] { AddItemClick(); });
    connect(AddMenuItem(FPopup, "miCloneItem", QStringLiteral("Clone item")), &QAction::triggered, this,
            [this] { CloneItemClick(); });
    connect(AddMenuItem(FPopup, "miToggleStatus", QStringLiteral("Toggle item status")), &QAction::triggered, this,
            [this] { ToggleStatusClick(); });
    connect(AddMenuItem(FPopup, "miDeleteItem", QStringLiteral("Delete item")), &QAction::triggered, this,
            [this] { DeleteItemClick(); });
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FPopup->popup(FGrid->viewport()->mapToGlobal(p)); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppItemsPopup(); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowClick(); });
    CustomersFollowClient(this, FClient, FCustomer);
}

TfrmItems::~TfrmItems() = default;

// Looks an entry up by the object name set in the constructor; ppItemsPopup uses the result
// directly, so both places must agree on the names.
QAction *TfrmItems::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmItems::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillDepartments(FDepartment, true, false);
        gCore->FillUserClients(FClient, true);
        // Reads the text of the client box, so the clients have to be filled first.
        gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), true);
        // Starts with "Active only", so deactivated items stay out until the user asks for them.
        FStatus->setCurrentIndex(1);
    });
    ppItemsPopup();
    SetFormLoading(false);
}

// Emptiness is asked just of an open query; before the first search the answer is therefore false.
bool TfrmItems::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

// Adding depends on the right alone, since it needs no row. Cloning and deleting need a row and
// the right, toggling just a row. Runs when the menu is about to open, and also after each search
// and when the form is shown.
void TfrmItems::ppItemsPopup()
{
    const bool rows = HasRows();
    PopupItem(QStringLiteral("miAddItem"))->setEnabled(gCore->HasAction(QStringLiteral("Items_New")));
    PopupItem(QStringLiteral("miCloneItem"))->setEnabled(rows && gCore->HasAction(QStringLiteral("Items_Clone")));
    PopupItem(QStringLiteral("miToggleStatus"))->setEnabled(rows);
    PopupItem(QStringLiteral("miDeleteItem"))->setEnabled(rows && gCore->HasAction(QStringLiteral("Items_Delete")));
}

void TfrmItems::ShowClick()
{
    ShowErrorsOf([this] {
        // Gets the whole panel because the question depends on the criteria that are its direct
        // children. A refusal leaves the current rows untouched.
        if (!gCore->ConfirmLongSearch(FFilter, 2))
            return;
        ShowItems();
    });
}

void TfrmItems::ShowItems()
{
    TItemFilter filter;
    filter.ProductID = FEdits.value(QStringLiteral("edtProductID"))->text();
    filter.Group = FEdits.value(QStringLiteral("edtGroup"))->text();
    filter.Type = FEdits.value(QStringLiteral("edtType"))->text();
    filter.Style = FEdits.value(QStringLiteral("edtStyle"))->text();
    filter.Colour = FEdits.value(QStringLiteral("edtColour"))->text();
    filter.Size = FEdits.value(QStringLiteral("edtSize"))->text();
    filter.SKU = FEdits.value(QStringLiteral("edtSKU"))->text();
    filter.ItemID = FEdits.value(QStringLiteral("edtItemID"))->text();
    // The "[all]" entry becomes an empty department number, and 0 for the client and customer
    // below, instead of being looked up as a real choice.
    filter.DepartmentNo = FDepartment->currentText() == kItemsListAll ? QString() : gCore->GetSelectedDepartmentNo(FDepartment);
    filter.ClientID = FClient->currentText() == kItemsListAll ? 0 : gCore->GetSelectedClientID(FClient);
    filter.CustomerID = FCustomer->currentText() == kItemsListAll ? 0 : gCore->GetSelectedCustomerID(FCustomer);
    // The edits count from 1 and the filter arrays from 0: edtItemAtt1 goes to Att[0], edtItemAtt5
    // to Att[4].
    for (int i = 0; i < 5; ++i)
        filter.Att[i] = FEdits.value(QStringLiteral("edtItemAtt%1").arg(i + 1))->text();
    for (int i = 0; i < 3; ++i)
        filter.AttValue[i] = FEdits.value(QStringLiteral("edtItemAttValue%1").arg(i + 1))->text();
    // Index 0, and also -1 when nothing is selected, gives 0 as the status.
    filter.StatusID = FStatus->currentIndex() == 1   ? TCItems::ActiveStatus
                      : FStatus->currentIndex() == 2 ? TCItems::DeactivatedStatus
                                                     : 0;
    // The position has to be saved while the old rows are still there and restored once the new
    // ones are open, so these two calls enclose the search.
    SaveRecordPosition(*FQuery, 1);
    // Hands the filter to TCItems, which sets FQuery up; the rows are fetched by the Open() below.
    TCItems(*gCore, *FWork).PrepareSearch(filter, *FQuery);
    dmMain->UpdateActivity(QStringLiteral("Items enquiry"));
    FQuery->Open();
    RestoreRecordPosition(*FQuery, 1);
    ppItemsPopup();
}

// Visits each selected record and copies its ITEMID out, so the result no longer depends on the
// grid once a reload changes the rows. With nothing selected the list is empty, which
// DeleteItemClick tests for.
QList<int> TfrmItems::SelectedItemIDs() const
{
    QList<int> ids;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&ids](TPgQuery &q) { ids << q.FieldByName("ITEMID").AsInteger(); });
    return ids;
}

// Does no error handling itself; both callers run it through ShowErrorsOf. With clone set there
// must be a current row, which CloneItemClick checks beforehand.
void TfrmItems::OpenAddItem(bool clone)
{
    TfrmAddItem dialog(this);
    // Clones the current row of the query, not the selection, and passes the client and customer
    // as their descriptions rather than as IDs.
    if (clone)
        dialog.SetCloneMode(FQuery->FieldByName("CLIENTDESC").AsString(), FQuery->FieldByName("CUSTOMERDESC").AsString(),
                            FQuery->FieldByName("SKUNO").AsString(), FQuery->FieldByName("ITEMATT1").AsString(),
                            FQuery->FieldByName("ITEMATT2").AsString());
    if (dialog.exec() == QDialog::Accepted)
        ShowItems();
}

void TfrmItems::AddItemClick()
{
    ShowErrorsOf([this] { OpenAddItem(false); });
}

void TfrmItems::CloneItemClick()
{
    ShowErrorsOf([this] {
        if (HasRows())
            OpenAddItem(true);
    });
}

void TfrmItems::ToggleStatusClick()
{
    ShowErrorsOf([this] {
        // Pairs of item ID and the status shown in the grid. ToggleStatus is thus told what the
        // user was looking at for each item, not just which items to change.
        QList<std::pair<int, int>> shown;
        for (int recNo : FGrid->SelectedRecNos())
            FGrid->VisitRecord(recNo, [&shown](TPgQuery &q) {
                shown.append({q.FieldByName("ITEMID").AsInteger(), q.FieldByName("STATUSID").AsInteger()});
            });
        if (shown.isEmpty()) {
            ShowInformation(QStringLiteral("Please select one or more records first"));
            return;
        }
        // Gets the whole list in one call; if it throws, the reload below is skipped.
        TCItems(*gCore, *FWork).ToggleStatus(shown);
        ShowItems();
    });
}

void TfrmItems::DeleteItemClick()
{
    ShowErrorsOf([this] {
        // Collected once, before the question, so the number the user confirms is the number of
        // IDs handed to Delete: three selected rows ask about 3 items and pass three IDs.
        const QList<int> ids = SelectedItemIDs();
        if (ids.isEmpty()) {
            ShowInformation(QStringLiteral("Please select one or more records first"));
            return;
        }
        if (!Confirm(QStringLiteral("Are you sure you want to delete these  ") + QString::number(ids.size()) +
                     QStringLiteral(" item(s)?")))
            return;
        TCItems(*gCore, *FWork).Delete(ids);
        // Searches again after the delete, so the removed items leave the grid and the menu state
        // is updated with it.
        ShowItems();
    });
}
