/*
 * Searches the product master and shows the matches in a grid, with the barcodes of the current
 * product in a second grid below. The filter controls feed ShowProductMaster, which prepares and
 * opens FQuery; moving to another row then fires AfterScroll, which reloads the barcodes. The
 * popup menus start the edit dialogs, deletions, process areas, barcode changes and the extract.
 * Changes made here go through TCProductMaster on FWork, apart from the queries behind the grids,
 * and are followed by a fresh search or barcode load. Editing and BOM work act on the current row,
 * while deleting and process areas act on the selected rows.
 */
#include "setup/products/ufrmProductMaster.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/products/ufrmEditProduct.h"
#include "setup/products/ufrmProductAreas.h"
#include "setup/products/ufrmProductBOM.h"
#include "setup/products/uProductMaster.h"
#include "setup/products/uProductMasterExtract.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <iterator>

namespace productmaster_screen {

// Department text that ShowProductMaster treats as no department filter.
const QString kAll = QStringLiteral("[all]");

// Name serves both as the edit's object name and as its key in FEdits.
struct TFilterSpec {
    const char *Name;
    const char *Caption;
};

// The order matters: the constructor places the first two before the department combo and the
// others after it. ShowProductMaster looks the edits up by these names and uses the result without
// a null test, so a name changed here must be changed there too.
const TFilterSpec kFilters[] = {
    {"edtProductID", "Product ID"}, {"edtGroup", "Group"}, {"edtType", "Type"}, {"edtStyle", "Style"},
    {"edtColour", "Colour"},        {"edtSize", "Size"},   {"edtSKU", "SKU"},   {"edtBarcode", "Other barcodes"},
};

// The busy cursor and the frozen grid of one action, undone however it ends.
class TGridHold
{
public:
    // The position is saved before the controls are disabled; the destructor undoes the three
    // steps in reverse order.
    explicit TGridHold(TPgQuery &query) : FQuery(query)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SaveRecordPosition(FQuery, 3);
        FQuery.DisableControls();
    }
    ~TGridHold()
    {
        FQuery.EnableControls();
        // A query closed in the meantime has no record to go back to, so the position is restored
        // only while it is open.
        if (FQuery.Active())
            RestoreRecordPosition(FQuery, 3);
        QApplication::restoreOverrideCursor();
    }

private:
    // Held by reference, so the query must outlive the hold.
    TPgQuery &FQuery;
};

} // namespace productmaster_screen

TfrmProductMaster::TfrmProductMaster(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProductMaster"));
    setWindowTitle(QStringLiteral("Base data -> Product Master"));
    // Leaves the screen without controls or queries when the base did not open; the destructor
    // allows for this by testing FQuery.
    if (!Opened())
        return;

    // Every criterion is a direct child of the panel: the long-search question counts them.
    FFilter = new QWidget(this);
    FFilter->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout panel(FFilter, 5, false);
    // Creates one criterion, makes it upper case and files it in FEdits, where ShowProductMaster
    // finds it.
    auto addEdit = [&](const char *name, const char *caption) {
        QLineEdit *edit = panel.Edit(QLatin1String(name), QLatin1String(caption));
        MakeUpperCaseEdit(edit);
        FEdits.insert(QLatin1String(name), edit);
    };
    // Controls are added in reading order, so the department combo comes third, between Group and
    // Type.
    addEdit(productmaster_screen::kFilters[0].Name, productmaster_screen::kFilters[0].Caption);
    addEdit(productmaster_screen::kFilters[1].Name, productmaster_screen::kFilters[1].Caption);
    FDepartment = panel.Combo("cmbDepartment", QStringLiteral("Dep"));
    for (size_t i = 2; i < std::size(productmaster_screen::kFilters); ++i)
        addEdit(productmaster_screen::kFilters[i].Name, productmaster_screen::kFilters[i].Caption);
    SearchOnEnter(FFilter, this, [this] { ShowProductMaster(); });
    FNoItems = new QCheckBox(QStringLiteral("Only show products with no item records"), FFilter);
    FNoItems->setObjectName(QStringLiteral("chkNoItems"));
    // The divisor 5 matches the 5 given to the panel layout and has to change with it. The
    // division drops the remainder: a cell count of 9 gives 9 / 5 + 1 = row 2.
    panel.Grid()->addWidget(FNoItems, panel.Cell() / 5 + 1, 0, 1, 6);
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                        {{"PRODUCTID", "PID", 50},
                                         {"GROUPNO", "Group", 60},
                                         {"DEPARTMENTNO", "Dep", 50},
                                         {"DEPARTMENTDESC", "Department", 100},
                                         {"TYPENO", "Type", 50},
                                         {"TYPEDESC", "Type description", 100},
                                         {"STYLENO", "Style", 80},
                                         {"STYLEDESC", "Style description", 150},
                                         {"COLOURCODE", "Colour code", 60},
                                         {"COLOURDESC", "Colour desc", 90},
                                         {"SIZECODE", "Size code", 60},
                                         {"SIZEDESC", "Size desc", 80},
                                         {"SIZESORT", "Size sort", 50},
                                         {"SKUNO", "SKU", 100},
                                         {"REF1", "Ref 1", 80},
                                         {"REF2", "Ref 2", 80},
                                         {"PROCESSAREAS", "Process areas", 60},
                                         {"COMPONENTCOUNT", "BOM Count", 60},
                                         {"PACKQTY", "Pack Qty", 50},
                                         {"COSTPRICE", "Cost price", 70},
                                         {"SELLPRICE", "Sell price", 70},
                                         {"STORAGETYPECODE", "Storage type", 70},
                                         {"STORAGETYPEDESC", "Storage type desc", 100},
                                         {"PRODUCTWEIGHT", "Weight", 60},
                                         {"PRODUCTLENGTH", "Length", 60},
                                         {"PRODUCTWIDTH", "Width", 60},
                                         {"PRODUCTHEIGHT", "Height", 60},
                                         {"PRODUCTCUBE", "Cube", 70},
                                         {"LOTQTY", "Lot Qty", 50},
                                         {"DIMENSIONCODE", "Lot Dimension", 70},
                                         {"COUNTRYCODE", "Country", 50},
                                         {"SEASONCODE", "Season", 50},
                                         {"TIMEPERIOD", "Time Period", 50},
                                         {"TECHINDEX", "T Index", 50},
                                         {"CHILDQTY", "Child Qty", 50},
                                         {"PARENTQTY", "Parent Qty", 50},
                                         {"CREATEDATE", "Created", 120},
                                         {"CONTROLLERCODE", "Controller Code", 70},
                                         {"CONTROLLERNAME", "Controller Name", 100},
                                         {"GRADE", "Grade", 50},
                                         {"SUPPLIERTYPE", "Supplier Type", 70},
                                         {"SUPPLIERNAME", "Supplier Name", 100},
                                         {"SUPPLIERCITY", "Supplier City", 80},
                                         {"SERIALCONTROLLED", "Serial Controlled", 60, true},
                                         {"WEIGHABLEITEM", "Weighable", 60, true},
                                         {"CANEXPIRE", "Expires", 60, true},
                                         {"BLOCKED", "Blocked", 60, true},
                                         {"SCANNABLE", "Scannable", 60, true}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // Several rows may be selected because deleting and the process area actions work on the whole
    // selection.
    FGrid->SetMultiSelect(true);
    // Cells cannot be opened for typing; products are changed through the dialogs.
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const TDataGrid barcodes = MakeDataGrid(
        this, &dmMain->dbMain(), "qryBarcodes", "grdBarcodes",
        {{"BARCODEVALUE", "Barcode", 140}, {"CREATEDATE", "Created", 130}, {"CREATEDBY", "Created By", 140}});
    FBarcodes = barcodes.Query;
    FBarcodeGrid = barcodes.Grid;
    // Lets DeleteBarcodeClick remove several barcodes at once.
    FBarcodeGrid->SetMultiSelect(true);
    // FWork carries the changes and FRead the extract, so neither disturbs the rows shown in the
    // grids.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FRead = new TPgQuery(&dmMain->dbMain(), this);
    FRead->setObjectName(QStringLiteral("qryRead"));

    auto *top = new QHBoxLayout;
    top->addWidget(FFilter, 1);
    top->addWidget(FShow, 0, Qt::AlignBottom);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splProducts"));
    split->addWidget(FGrid);
    split->addWidget(FBarcodeGrid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    FPopup = MakeGridPopup(FGrid, "ppProducts", this);
    // One row per menu item. PopupItem finds an action by the Name given here, so the names used
    // in ppProductsPopup must match. Each handler runs inside ShowErrorsOf, which is why some of
    // them let exceptions pass.
    const struct {
        const char *Name;
        const char *Caption;
        void (TfrmProductMaster::*Handler)();
    } items[] = {
        {"miAddProduct", "Add product", &TfrmProductMaster::AddProductClick},
        {"miEditProduct", "Edit product", &TfrmProductMaster::EditProductClick},
        {"miEditBOM", "Edit BOM", &TfrmProductMaster::EditBOMClick},
        {"miDeleteProduct", "Delete product", &TfrmProductMaster::DeleteProductClick},
        {"miSetProcessAreas", "Set process areas", &TfrmProductMaster::SetProcessAreasClick},
        {"miRemoveProcessAreas", "Remove process areas", &TfrmProductMaster::RemoveProcessAreasClick},
        {"miExtract", "Extract product master", &TfrmProductMaster::ExtractClick},
    };
    for (const auto &item : items) {
        // Copied so that the lambda owns the method pointer: it is called long after this local
        // table is gone, and a captured reference to item would then be invalid.
        auto handler = item.Handler;
        connect(AddMenuItem(FPopup, item.Name, QLatin1String(item.Caption)), &QAction::triggered, this,
                [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    }
    // Rights and rows are checked again each time the menu opens.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppProductsPopup(); });
    FBarcodePopup = MakeGridPopup(FBarcodeGrid, "ppBarcodes", this);
    connect(AddMenuItem(FBarcodePopup, "miAddBarcode", QStringLiteral("Add barcode")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { AddBarcodeClick(); }); });
    connect(AddMenuItem(FBarcodePopup, "miDeleteBarcode", QStringLiteral("Delete barcode")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { DeleteBarcodeClick(); }); });

    connect(FShow, &QPushButton::clicked, this, [this] { ShowProductMaster(); });
    // Sorting is done by a new search, which passes the grid's sort fields to PrepareSearch, not
    // by reordering the loaded rows.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowProductMaster(); });
    // Keeps the barcode list on the current product as the user moves through the grid.
    FQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LoadBarcodes(); }); };
}

// The hook captures this screen, so it is removed before the members go; a scroll during teardown
// would otherwise call LoadBarcodes on a half-destroyed object. FQuery is null if the constructor
// returned early.
TfrmProductMaster::~TfrmProductMaster()
{
    if (FQuery)
        FQuery->AfterScroll = nullptr;
}

// Looks in the product menu first, then in the barcode menu, and returns null if neither has the
// name. ppProductsPopup uses the result without testing it.
QAction *TfrmProductMaster::PopupItem(const QString &name) const
{
    if (QAction *action = FPopup->findChild<QAction *>(name))
        return action;
    return FBarcodePopup->findChild<QAction *>(name);
}

void TfrmProductMaster::FormShow()
{
    // The base goes first, so that the column forced visible below is not hidden again by the
    // layout.
    TfrmBase::FormShow();
    // Weighing needs the column, whatever the saved layout says.
    GridColumnSetVisible(FGrid, QStringLiteral("WEIGHABLEITEM"), true);
    ShowErrorsOf([this] {
        gCore->FillDepartments(FDepartment, true, false);
        FDepartment->setCurrentIndex(0);
    });
    ppProductsPopup();
    // Comes last, once the department combo is filled and the menu items are set.
    SetFormLoading(false);
}

// False before the first search as well, when the query is not open yet.
bool TfrmProductMaster::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

// Gives 0 when there is no current product. LoadBarcodes passes that on as its parameter, while
// the edit and BOM handlers test HasRows first.
int TfrmProductMaster::CurrentProductID() const
{
    return HasRows() ? FQuery->FieldByName("PRODUCTID").AsInteger() : 0;
}

// Visits each selected record and collects its ID once, in the order of the selection. Selected
// rows with the IDs 7, 7 and 9 give 7 and 9, so the delete question speaks of 2 products. The list
// is empty when nothing is selected, which callers must check.
QList<int> TfrmProductMaster::SelectedProductIDs() const
{
    QList<int> ids;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&ids](TPgQuery &q) {
            const int id = q.FieldByName("PRODUCTID").AsInteger();
            // A product listed once per matching barcode is still one product.
            if (!ids.contains(id))
                ids << id;
        });
    return ids;
}

// Adding needs only the user's right, while editing and deleting need a row as well. The BOM and
// process area items are not switched here; their handlers test for a row or a selection
// themselves.
void TfrmProductMaster::ppProductsPopup()
{
    const bool rows = HasRows();
    PopupItem(QStringLiteral("miAddProduct"))->setEnabled(gCore->HasAction(QStringLiteral("Products_New")));
    PopupItem(QStringLiteral("miEditProduct"))->setEnabled(rows && gCore->HasAction(QStringLiteral("Products_Edit")));
    PopupItem(QStringLiteral("miDeleteProduct"))
        ->setEnabled(rows && gCore->HasAction(QStringLiteral("Products_Delete")));
}

// Runs the search from the filter controls; it is also the way other actions refresh the grid
// after a change. Errors are shown here and do not reach the caller.
void TfrmProductMaster::ShowProductMaster()
{
    ShowErrorsOf([this] {
        // Asked before anything is touched, so that answering no keeps the present result on
        // screen.
        if (!gCore->ConfirmLongSearch(FFilter, 2))
            return;
        TProductMasterFilter filter;
        filter.ProductID = FEdits.value(QStringLiteral("edtProductID"))->text();
        filter.Group = FEdits.value(QStringLiteral("edtGroup"))->text();
        filter.Type = FEdits.value(QStringLiteral("edtType"))->text();
        filter.Style = FEdits.value(QStringLiteral("edtStyle"))->text();
        filter.Colour = FEdits.value(QStringLiteral("edtColour"))->text();
        filter.Size = FEdits.value(QStringLiteral("edtSize"))->text();
        filter.SKU = FEdits.value(QStringLiteral("edtSKU"))->text();
        filter.Barcode = FEdits.value(QStringLiteral("edtBarcode"))->text();
        // With no entry chosen, or the entry for all, DepartmentNo keeps its initial value.
        if (FDepartment->currentIndex() >= 0 && FDepartment->currentText() != productmaster_screen::kAll)
            filter.DepartmentNo = gCore->GetSelectedDepartmentNo(FDepartment);
        filter.WithoutItems = FNoItems->isChecked();
        dmMain->UpdateActivity(QStringLiteral("Product Master enquiry"));
        // Must come before PrepareSearch, which sets up the query anew; the restore needs the
        // reopened rows.
        SaveRecordPosition(*FQuery, 1);
        TCProductMaster::PrepareSearch(filter, FGrid->SortFields(), *FQuery);
        FQuery->Open();
        RestoreRecordPosition(*FQuery, 1);
        // Called directly and not left to AfterScroll, so the barcodes also follow an empty
        // result, for which the product ID is 0.
        LoadBarcodes();
        ppProductsPopup();
    });
}

// Runs on every move to another row as well as after a search or a barcode change. The old result
// is closed before the statement and parameter are set.
void TfrmProductMaster::LoadBarcodes()
{
    FBarcodes->Close();
    FBarcodes->SetSQL(TCProductMaster::BarcodesSQL());
    FBarcodes->ParamByName("PRODUCTID").SetAsInteger(CurrentProductID());
    FBarcodes->Open();
}

void TfrmProductMaster::AddProductClick()
{
    TfrmEditProduct editor(this);
    editor.SetAddMode();
    // The editor is accepted only after a successful save, so a cancelled one does not cost a new
    // search.
    if (editor.exec() == QDialog::Accepted)
        ShowProductMaster();
}

void TfrmProductMaster::EditProductClick()
{
    if (!HasRows())
        return;
    TfrmEditProduct editor(this);
    // Takes the current row, even if several are selected.
    editor.SetEditMode(CurrentProductID());
    if (editor.exec() == QDialog::Accepted)
        ShowProductMaster();
}

// Works on the selected rows, not just the current one, and counts each product once in the
// question.
void TfrmProductMaster::DeleteProductClick()
{
    const QList<int> ids = SelectedProductIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to delete these ") + QString::number(ids.size()) +
                 QStringLiteral(" product(s)?")))
        return;
    try {
        TCProductMaster(*gCore, *FWork).DeleteProducts(ids);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        // After a failure the grid is not searched again and keeps its rows and selection.
        return;
    }
    ShowProductMaster();
}

void TfrmProductMaster::EditBOMClick()
{
    if (!HasRows())
        return;
    TfrmProductBOM bom(this);
    bom.SetProductID(CurrentProductID());
    // A new search brings the BOM Count column up to date.
    if (bom.exec() == QDialog::Accepted)
        ShowProductMaster();
}

// Sets one list of areas for all selected products. With a single row selected, the dialog names
// its style and starts from the areas it already has; with more, it gets ID 0 and starts empty.
void TfrmProductMaster::SetProcessAreasClick()
{
    // The IDs are collected before the grid is frozen, because reading them visits the selected
    // records.
    const QList<int> ids = SelectedProductIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    QString caption = QStringLiteral("Assign areas to multiple products");
    int productID = 0;
    if (FGrid->SelectedCount() == 1) {
        FGrid->VisitRecord(FGrid->SelectedRecNos().value(0), [&](TPgQuery &q) {
            caption = QStringLiteral("Assign areas to product - ") + q.FieldByName("STYLENO").AsString();
        });
        productID = ids.value(0);
    }
    bool chosen = false;
    QList<TCArea> areas;
    {
        // The inner block ends the hold before the new search, so the controls work again and the
        // position is restored by the time ShowProductMaster saves it for itself. If SetAreas
        // throws, the hold is undone on the way out and the error reaches the ShowErrorsOf around
        // the menu handler.
        productmaster_screen::TGridHold hold(*FQuery);
        chosen = TfrmProductAreas::Execute(this, productID, caption, areas);
        if (chosen)
            TCProductMaster(*gCore, *FWork).SetAreas(ids, areas);
    }
    if (chosen)
        ShowProductMaster();
}

void TfrmProductMaster::RemoveProcessAreasClick()
{
    const QList<int> ids = SelectedProductIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Remove process areas from the selected product(s)?")))
        return;
    // An exception here passes to the menu's ShowErrorsOf and skips the new search.
    TCProductMaster(*gCore, *FWork).RemoveAreas(ids);
    ShowProductMaster();
}

// Extracts all products, whatever the filter or the selection. The splash shows progress through
// the display object, which also receives the user's request to stop.
void TfrmProductMaster::ExtractClick()
{
    if (!Confirm(QStringLiteral("Are you sure to extract all product data with additional barcodes.")))
        return;
    dmMain->UpdateActivity(QStringLiteral("Product master extract"));
    // The splash frees itself on close; the pointer follows it.
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash();
    splash->SetMessage(QStringLiteral("Extracting product master..."));
    splash->SetStoppable(true);
    TCEventDisplay display;
    display.SetProgressBar(splash->pgbMain());
    display.SetLabel(splash->findChild<QLabel *>(QStringLiteral("lblMessage")));
    // The stop button only sets a request on the display; the extract is handed that same display.
    connect(splash, &TfrmProgressSplash::stopRequested, &display, &TCEventDisplay::RequestStop);
    splash->show();
    QString error;
    bool ok = false;
    try {
        // Uses FRead, so the product grid keeps its rows during the run.
        ok = RunProductMasterExtract(*FRead, display, error);
    } catch (...) {
        // The splash has no parent to free it, so it must be closed on this path too before the
        // exception goes on to the menu's ShowErrorsOf. The test covers a splash that is already
        // gone.
        if (splash)
            splash->close();
        throw;
    }
    if (splash)
        splash->close();
    // A failure reported by the return value brings its text in error; thrown ones do not get this
    // far.
    if (!ok)
        ShowError(error);
}

// Adds the barcode to the current product. Cancelling the prompt changes nothing, and afterwards
// only the barcode list is read again, so the product grid stays where it is.
void TfrmProductMaster::AddBarcodeClick()
{
    if (!HasRows())
        return;
    QString value;
    if (InputText(value, QStringLiteral("Product barcode"), QStringLiteral("Enter the product barcode:"), QString()) !=
        mrOk)
        return;
    TCProductMaster(*gCore, *FWork).AddBarcode(CurrentProductID(), value);
    LoadBarcodes();
}

// Barcodes are deleted by their value, gathered from the selected rows of the lower grid. No
// product ID is passed along.
void TfrmProductMaster::DeleteBarcodeClick()
{
    QStringList values;
    for (int recNo : FBarcodeGrid->SelectedRecNos())
        FBarcodeGrid->VisitRecord(recNo,
                                  [&values](TPgQuery &q) { values << q.FieldByName("BARCODEVALUE").AsString(); });
    if (values.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to delete these ") + QString::number(values.size()) +
                 QStringLiteral(" barcode(s)?")))
        return;
    try {
        TCProductMaster(*gCore, *FWork).DeleteBarcodes(values);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        // Returns before the reload, so a failed deletion leaves the list and its selection as
        // they were.
        return;
    }
    LoadBarcodes();
}
