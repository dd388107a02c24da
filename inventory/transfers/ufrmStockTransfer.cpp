/*
 * Builds and runs the screen that moves selected stock to another customer, product or set of item
 * attributes. The constructor lays out filters, grid, counters and target boxes, and FormShow then
 * fills the lists and applies the user's rights. Filter() turns the filter fields into the query
 * that ShowTransferSelection opens in the grid, while Target() reads the ticked target fields that
 * btnTransferClick applies to the selected rows through TCStockTransfer. Grid, counters and
 * transfer share the cursor of FQuery, so code that walks it puts the position back afterwards.
 * The transfer and the merge of its HUs run in two separate transactions.
 */
#include "inventory/transfers/ufrmStockTransfer.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uColumnEdits.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <set>

namespace {

// Gives the numeric key behind a combo's current entry, with 0 meaning no particular choice. Both
// the "all" entry and an empty selection (index -1) give 0, and so does a key that is not a
// number, because toInt falls back to 0.
int KeyOf(TJHComboBox *box)
{
    return box->currentText() == kAllText || box->currentIndex() < 0 ? 0 : box->Actual().toInt();
}

} // namespace

TfrmStockTransfer::TfrmStockTransfer(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStockTransfer"));
    setWindowTitle(QStringLiteral("Stock transfer"));
    // When the base form did not open, the constructor stops here and none of the widgets below
    // exist.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout filterLayout(panel, 6);
    QGridLayout *grid = filterLayout.Grid();
    FBuildings = filterLayout.Combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = filterLayout.Combo("cmbAreas", QStringLiteral("Area"));
    FBin = filterLayout.Edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FPallet = filterLayout.Edit(QStringLiteral("edtPallet"), QStringLiteral("Pallet"));
    FHU = filterLayout.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    FHUType = filterLayout.Combo("cmbHUType", QStringLiteral("HU Type"));
    FNote1 = filterLayout.Edit(QStringLiteral("edtNote1"), QStringLiteral("Note 1"));
    FNote2 = filterLayout.Edit(QStringLiteral("edtNote2"), QStringLiteral("Note 2"));
    FDel = filterLayout.Edit(QStringLiteral("edtDel"), QStringLiteral("Del"));
    FPO = filterLayout.Edit(QStringLiteral("edtPO"), QStringLiteral("PO"));
    FStatus = filterLayout.Combo("cmbStatus", QStringLiteral("Status"));
    FDep = filterLayout.Combo("cmbDep", QStringLiteral("Dep"));
    FStyle = filterLayout.Edit(QStringLiteral("edtStyle"), QStringLiteral("Style"));
    FColour = filterLayout.Edit(QStringLiteral("edtColour"), QStringLiteral("Colour"));
    FSize = filterLayout.Edit(QStringLiteral("edtSize"), QStringLiteral("Size"));
    FSKU = filterLayout.Edit(QStringLiteral("edtSKU"), QStringLiteral("SKU"));
    FClients = filterLayout.Combo("cmbClients", QStringLiteral("Client"));
    FCustomers = filterLayout.Combo("cmbCustomers", QStringLiteral("Customer"));
    // The loop counts from 0 but names and captions count from 1, so n = 0 makes edtItemAtt1 and
    // stores it in FItemAtt[0].
    for (int n = 0; n < 3; ++n)
        FItemAtt[size_t(n)] =
            filterLayout.Edit(QStringLiteral("edtItemAtt%1").arg(n + 1), QStringLiteral("ItemAtt%1").arg(n + 1));
    for (int n = 0; n < 3; ++n)
        FItemAttValue[size_t(n)] =
            filterLayout.Edit(QStringLiteral("edtItemAttValue%1").arg(n + 1), QStringLiteral("ItemAttValue%1").arg(n + 1));
    FByLocation = new QRadioButton(QStringLiteral("Order by location"), panel);
    FByLocation->setObjectName(QStringLiteral("rbOrderByLocation"));
    FByLocation->setChecked(true);
    FByProduct = new QRadioButton(QStringLiteral("Order by product"), panel);
    FByProduct->setObjectName(QStringLiteral("rbOrderByProduct"));
    FByItem = new QRadioButton(QStringLiteral("Order by item"), panel);
    FByItem->setObjectName(QStringLiteral("rbOrderByItem"));
    FShow = new QPushButton(QStringLiteral("Show"), panel);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FShow->setDefault(true);
    // The row for the sort options and the Show button is worked out from the layout's cell
    // counter, so adding filter fields moves it down without a change here. The 6 has to match the
    // number passed to the layout above.
    const int last = filterLayout.Cell() / 6 + 1;
    grid->addWidget(FByLocation, last, 0, 1, 2);
    grid->addWidget(FByProduct, last, 2, 1, 2);
    grid->addWidget(FByItem, last, 4, 1, 2);
    grid->addWidget(FShow, last, 6, 1, 2);
    // The HU types are fixed entries and not read from the database. The second argument is the
    // key that Filter() reads back through Actual(), so "Distribution" filters on 4.
    FHUType->AddItem(kAllText, QString());
    FHUType->AddItem(QStringLiteral("Storage"), QStringLiteral("1"));
    FHUType->AddItem(QStringLiteral("Pick"), QStringLiteral("2"));
    FHUType->AddItem(QStringLiteral("Distribution"), QStringLiteral("4"));
    FHUType->setCurrentIndex(0);

    const TEnquiryResults selection = MakeEnquiryResults(this, TCStockTransfer::Columns());
    FQuery = selection.Query;
    FSource = selection.Source;
    FGrid = selection.Grid;
    // Rows are picked for the transfer: the selection shows, not alternate colours.
    FGrid->SetMultiSelect(true);
    FGrid->SetAlternateRows(false);
    bool location = true;
    for (int c = 0; c < FGrid->ColumnCount(); ++c) {
        TDBGridColumn &column = FGrid->Columns(c);
        // The location columns, ID to Note 3, are tinted; item and product columns get
        // the shared colours when the form is shown.
        if (location)
            column.SetColor(QColor(230, 255, 230));
        // The test comes after the colouring, so NOTE3 itself is still tinted and the column after
        // it is the first one left alone. If the column list had no NOTE3, the whole grid would be
        // tinted.
        if (column.FieldName() == QLatin1String("NOTE3"))
            location = false;
    }
    auto *results = new QGroupBox(QStringLiteral("Transfer selection"), this);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->addWidget(FGrid, 1);

    auto *summary = new QHBoxLayout;
    // The order of these entries, of the hints below and of the click connections further down
    // must match the TCounter values, because Count() uses the counter as an index into FCounters.
    const std::array<std::pair<const char *, QString>, 4> counters = {{
        {"lblTotalUnits", QStringLiteral("Total units")},
        {"lblUniqueItems", QStringLiteral("Unique items")},
        {"lblUniqueProducts", QStringLiteral("Unique products")},
        {"lblUniqueHUs", QStringLiteral("Unique HUs")},
    }};
    const std::array<QString, 4> hints = {QStringLiteral("Click here to count the units"),
                                          QStringLiteral("Click here to count the unique items"),
                                          QStringLiteral("Click here to count the unique products"),
                                          QStringLiteral("Click here to count the unique HUs")};
    for (size_t i = 0; i < 4; ++i) {
        summary->addWidget(new QLabel(counters[i].second, this));
        // The dashes show that nothing has been counted yet. Counting walks the whole result, so
        // it waits until the user clicks the label.
        FCounters[i] = new QLabel(QStringLiteral("---"), this);
        FCounters[i]->setObjectName(QLatin1String(counters[i].first));
        FCounters[i]->setToolTip(hints[i]);
        FCounters[i]->setCursor(Qt::PointingHandCursor);
        summary->addWidget(FCounters[i]);
    }
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    FProgress->setVisible(false);
    summary->addWidget(FMessage, 1);
    summary->addWidget(FProgress);
    resultsLayout->addLayout(summary);

    auto *target = new QGroupBox(QStringLiteral(" Transfer to "), this);
    target->setObjectName(QStringLiteral("gbTransferTo"));
    auto *form = new QGridLayout(target);
    int row = 0;
    FChkCustomer = new QCheckBox(QStringLiteral("Customer"), target);
    FChkCustomer->setObjectName(QStringLiteral("chkCustomer"));
    FTransferClients = new TJHComboBox(target);
    FTransferClients->setObjectName(QStringLiteral("cmbTransferClients"));
    FTransferCustomers = new TJHComboBox(target);
    FTransferCustomers->setObjectName(QStringLiteral("cmbTransferCustomers"));
    form->addWidget(FChkCustomer, row, 0);
    form->addWidget(FTransferClients, row++, 1, 1, 2);
    form->addWidget(FTransferCustomers, row++, 1, 1, 2);
    FChkProduct = new QCheckBox(QStringLiteral("Product"), target);
    FChkProduct->setObjectName(QStringLiteral("chkProduct"));
    FProduct = new QLineEdit(target);
    FProduct->setObjectName(QStringLiteral("edtProduct"));
    // The product can't be typed. The text is set by SetNewProduct together with the ID, which
    // keeps what is displayed in step with what is transferred.
    FProduct->setReadOnly(true);
    FSelectProduct = new QPushButton(QStringLiteral("..."), target);
    FSelectProduct->setObjectName(QStringLiteral("btnSelectProduct"));
    form->addWidget(FChkProduct, row, 0);
    form->addWidget(FProduct, row, 1);
    form->addWidget(FSelectProduct, row++, 2);
    // Each attribute is a tick box with its own text. The tick decides whether the attribute is
    // changed at all, so a ticked box with an empty text means "remove the value", which differs
    // from an unticked one.
    for (int n = 0; n < 5; ++n) {
        auto *box = new QCheckBox(QStringLiteral("ItemAtt%1").arg(n + 1), target);
        box->setObjectName(QStringLiteral("chkItemAtt%1").arg(n + 1));
        auto *text = new QLineEdit(target);
        text->setObjectName(QStringLiteral("edtNewItemAtt%1").arg(n + 1));
        // Ties the edit to its own column of ITEMS: n = 0 goes with ITEMATT1 and n = 4 with
        // ITEMATT5.
        BindColumnWidth(text, dmMain->dbMain(), QStringLiteral("ITEMS"), QStringLiteral("ITEMATT%1").arg(n + 1));
        form->addWidget(box, row, 0);
        form->addWidget(text, row++, 1, 1, 2);
        MarkDictionaryWord(box, text);
        FChkAtt[size_t(n)] = box;
        FNewAtt[size_t(n)] = text;
    }
    for (int n = 0; n < 3; ++n) {
        auto *box = new QCheckBox(QStringLiteral("ItemAttValue%1").arg(n + 1), target);
        box->setObjectName(QStringLiteral("chkItemAttValue%1").arg(n + 1));
        auto *text = new QLineEdit(target);
        text->setObjectName(QStringLiteral("edtNewItemAttValue%1").arg(n + 1));
        form->addWidget(box, row, 0);
        form->addWidget(text, row++, 1, 1, 2);
        MarkDictionaryWord(box, text);
        FChkAttValue[size_t(n)] = box;
        FNewAttValue[size_t(n)] = text;
    }
    FTransfer = new QPushButton(QStringLiteral("Transfer"), target);
    FTransfer->setObjectName(QStringLiteral("btnTransfer"));
    form->addWidget(FTransfer, row++, 0, 1, 3);
    form->setRowStretch(row, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(target);
    body->addWidget(results, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(body, 1);

    // The two links are made before FormShow fills the lists, so a change of client or building
    // during that filling can already reach the dependent combo.
    CustomersFollowClient(this, FClients, FCustomers);
    AreasFollowBuilding(this, FBuildings, FAreas);
    // Handlers are run through ShowErrorsOf because Qt does not support exceptions that leave a
    // slot, and some handlers here do throw, such as btnSelectProductClick.
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    // Enter in a filter field works like the Show button. Searching direct children only leaves
    // out line edits nested inside another widget, such as the one an editable combo box owns.
    for (QLineEdit *e : panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    OnClick(FCounters[0], [this] { ShowErrorsOf([this] { lblTotalUnitsClick(); }); });
    OnClick(FCounters[1], [this] { ShowErrorsOf([this] { lblUniqueItemsClick(); }); });
    OnClick(FCounters[2], [this] { ShowErrorsOf([this] { lblUniqueProductsClick(); }); });
    OnClick(FCounters[3], [this] { ShowErrorsOf([this] { lblUniqueHUsClick(); }); });
    // The clicked signal is sent for user action and not for setChecked, so ticking this box from
    // code neither refills the client list nor enables the two combos.
    connect(FChkCustomer, &QCheckBox::clicked, this, [this] { ShowErrorsOf([this] { chkCustomerClick(); }); });
    connect(FTransferClients, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { cmbTransferClientsChange(); }); });
    // These boxes use toggled, so the enabled state of their inputs follows the tick whether the
    // user or code changed it.
    connect(FChkProduct, &QCheckBox::toggled, this, [this](bool on) {
        FProduct->setEnabled(on);
        FSelectProduct->setEnabled(on);
    });
    connect(FSelectProduct, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSelectProductClick(); }); });
    for (size_t n = 0; n < 5; ++n)
        connect(FChkAtt[n], &QCheckBox::toggled, FNewAtt[n], &QWidget::setEnabled);
    for (size_t n = 0; n < 3; ++n)
        connect(FChkAttValue[n], &QCheckBox::toggled, FNewAttValue[n], &QWidget::setEnabled);
    connect(FTransfer, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnTransferClick(); }); });
}

TfrmStockTransfer::~TfrmStockTransfer() = default;

void TfrmStockTransfer::FormShow()
{
    TfrmBase::FormShow();
    // The lists are filled again each time the form is shown, after the base class has done its
    // own part.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillStatuses(FStatus, QStringLiteral("Inventory"), true);
        gCore->FillDepartments(FDep, true, false);
        gCore->FillUserClients(FClients, true);
    });
    // Filling the buildings may already have filled the areas through the link made in the
    // constructor. The explicit call covers the case where that left the list empty, and the
    // customers below are handled the same way.
    if (FAreas->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); });
    if (FCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, kAllText, true); });
    FHUType->setCurrentIndex(0);
    // Changing the product needs its own right. Target() also looks at this enabled state, so a
    // tick on a disabled box does not count.
    FChkProduct->setEnabled(gCore->HasAction(QStringLiteral("StockTransferProducts")));
    FSelectProduct->setEnabled(true);
    FTransfer->setEnabled(true);
    // The toggled signal is sent only when a tick changes, so the initial enabled state of the
    // target inputs has to be set from the boxes here.
    FTransferClients->setEnabled(FChkCustomer->isChecked());
    FTransferCustomers->setEnabled(FChkCustomer->isChecked());
    FProduct->setEnabled(FChkProduct->isChecked());
    for (size_t n = 0; n < 5; ++n)
        FNewAtt[n]->setEnabled(FChkAtt[n]->isChecked());
    for (size_t n = 0; n < 3; ++n)
        FNewAttValue[n]->setEnabled(FChkAttValue[n]->isChecked());
}

// Collects the filter fields into the structure that TCStockTransfer::Build turns into SQL. Combos
// become numeric keys with 0 for no choice, except the department, which stays a key in its own
// form. Texts are passed on exactly as typed.
TTransferFilter TfrmStockTransfer::Filter()
{
    TTransferFilter f;
    f.BuildingID = KeyOf(FBuildings);
    f.AreaID = KeyOf(FAreas);
    f.HUTypeID = FHUType->currentText() == kAllText ? 0 : FHUType->Actual().toInt();
    f.StatusID = KeyOf(FStatus);
    f.ClientID = KeyOf(FClients);
    f.CustomerID = KeyOf(FCustomers);
    f.Dep = SelectedKeyOrAll(FDep);
    f.Bin = FBin->text();
    f.Pallet = FPallet->text();
    f.HU = FHU->text();
    f.Note1 = FNote1->text();
    f.Note2 = FNote2->text();
    f.Del = FDel->text();
    f.PO = FPO->text();
    f.Style = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    for (size_t n = 0; n < 3; ++n) {
        f.ItemAtt[n] = FItemAtt[n]->text();
        f.ItemAttValue[n] = FItemAttValue[n]->text();
    }
    // Location order is the fallback: it applies whenever neither of the other two buttons is
    // checked.
    f.Order = FByProduct->isChecked() ? TTransferFilter::byProduct
              : FByItem->isChecked()  ? TTransferFilter::byItem
                                      : TTransferFilter::byLocation;
    return f;
}

// Takes a snapshot of the target side without judging it. Missing choices come out as 0 or as
// empty text, and btnTransferClick decides whether to refuse them or to ask the user.
TTransferTarget TfrmStockTransfer::Target() const
{
    TTransferTarget t;
    t.Customer = FChkCustomer->isChecked();
    // No selected customer gives 0, which btnTransferClick refuses when the customer box is
    // ticked.
    t.CustomerID = FTransferCustomers->currentIndex() < 0 ? 0 : FTransferCustomers->Actual().toInt();
    t.Product = FChkProduct->isEnabled() && FChkProduct->isChecked();
    // The ID is copied even when the product is not ticked, so it has a meaning only together with
    // t.Product.
    t.ProductID = FNewProductID;
    for (size_t n = 0; n < 5; ++n) {
        t.AttTicked[n] = FChkAtt[n]->isChecked();
        // Trimming makes a text of blanks count as empty. With the box ticked, "  " therefore
        // leads to the question about removing the value, and " A1 " is transferred as "A1".
        t.Att[n] = FNewAtt[n]->text().trimmed();
    }
    for (size_t n = 0; n < 3; ++n) {
        t.AttValueTicked[n] = FChkAttValue[n]->isChecked();
        t.AttValue[n] = FNewAttValue[n]->text().trimmed();
    }
    return t;
}

void TfrmStockTransfer::btnShowClick()
{
    // The panel is looked up by the object name given in the constructor, so the two names have to
    // stay equal. Declining the question leaves the current result on screen.
    if (!gCore->ConfirmLongSearch(findChild<QGroupBox *>(QStringLiteral("pnlFilter")), 2))
        return;
    ShowTransferSelection();
}

// Runs the query for the current filters without the long-search question, which is why
// btnTransferClick can use it to refresh the grid after a transfer.
void TfrmStockTransfer::ShowTransferSelection()
{
    const TTransferStatement s = TCStockTransfer(*gCore, *FQuery).Build(Filter());
    // The position can only be saved while the old result is still open, and is restored only if
    // there was one. On the first search there is nothing to return to.
    const bool had = FQuery->Active();
    if (had)
        SaveRecordPosition(*FQuery, 1);
    FQuery->Close();
    RunSQL(*FQuery, s.SQL, s.Params);
    if (had)
        RestoreRecordPosition(*FQuery, 1);
}

void TfrmStockTransfer::Busy(const QString &text, int maximum)
{
    FMessage->setText(text);
    // A QProgressBar with the range 0 to 0 shows an endless busy animation, so an empty job still
    // gets a maximum of 1.
    FProgress->setRange(0, qMax(maximum, 1));
    FProgress->setValue(0);
    FProgress->setVisible(true);
    // Lets the message and the bar appear before the long work blocks the event loop. User input
    // is held back, so a click can't start a second action in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmStockTransfer::Idle()
{
    FMessage->clear();
    FProgress->setVisible(false);
}

// Walks the whole result once for the clicked counter, either adding up UNITQTY or collecting
// distinct IDs. Three rows with units 10, 5 and 5 and items 7, 7 and 9 give 20 total units and 2
// unique items. Without an open result the label keeps its text.
void TfrmStockTransfer::Count(TCounter counter)
{
    if (!FQuery->Active())
        return;
    static const std::array<QString, 4> texts = {QStringLiteral("Counting units..."),
                                                 QStringLiteral("Counting items..."),
                                                 QStringLiteral("Counting products..."),
                                                 QStringLiteral("Counting HUs...")};
    qint64 result = 0;
    {
        // The walk object lives in its own block, so it is gone before the label below is set.
        TGridWalk walk(*FQuery);
        Busy(QStringLiteral("Fetching records..."), 1);
        const int rows = CountRecords(*FQuery);
        Busy(texts[size_t(counter)], rows);
        // A set ignores repeated IDs, so its size at the end is the number of different ones. It
        // stays empty when units are counted.
        std::set<int> seen;
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next()) {
            switch (counter) {
            case cTotalUnits:
                result += FQuery->FieldByName("UNITQTY").AsLargeInt();
                break;
            case cItems:
                seen.insert(FQuery->FieldByName("ITEMID").AsInteger());
                break;
            case cProducts:
                seen.insert(FQuery->FieldByName("PRODUCTID").AsInteger());
                break;
            case cHUs:
                seen.insert(FQuery->FieldByName("HUID").AsInteger());
                break;
            }
            FProgress->setValue(FProgress->value() + 1);
        }
        if (counter != cTotalUnits)
            result = qint64(seen.size());
        // The loop ends at Eof, so the cursor has to be taken back to the row the user was on.
        walk.ReturnToRecord();
        Idle();
    }
    FCounters[size_t(counter)]->setText(FormatThousands(result));
}

void TfrmStockTransfer::chkCustomerClick()
{
    const bool on = FChkCustomer->isChecked();
    FTransferClients->setEnabled(on);
    FTransferCustomers->setEnabled(on);
    if (!on)
        return;
    // Ticking the box starts the choice afresh: customers of an earlier client are dropped before
    // the client list is refilled. Unticking returns above and leaves the old choice in the
    // disabled combos.
    FTransferCustomers->Clear();
    gCore->FillUserClients(FTransferClients, false);
    // With a single client there is nothing to choose, so it is selected and its customers are
    // loaded at once. With several, the index is set to -1 so that the user has to pick one.
    if (FTransferClients->count() == 1) {
        FTransferClients->setCurrentIndex(0);
        cmbTransferClientsChange();
    } else
        FTransferClients->setCurrentIndex(-1);
}

void TfrmStockTransfer::cmbTransferClientsChange()
{
    if (FTransferClients->currentIndex() < 0)
        FTransferCustomers->Clear();
    else
        gCore->FillCustomersOfClient(FTransferCustomers, FTransferClients->currentText(), false);
    // No customer is preselected, even if the client has just one. Target() then reports 0 and the
    // transfer is refused until the user has chosen.
    FTransferCustomers->setCurrentIndex(-1);
}

void TfrmStockTransfer::btnSelectProductClick()
{
    // The picker belongs to the product master and is reached by its class name.
    std::unique_ptr<QWidget> picker(gScreenRegistry().create(QStringLiteral("TfrmSelectProduct"), this));
    // The cast gives null both when the registry returned nothing and when the widget is not a
    // dialog, so one test covers both. The unique_ptr deletes the picker on every way out, and Qt
    // then removes it from its parent, so it isn't deleted twice.
    auto *dialog = qobject_cast<QDialog *>(picker.get());
    if (!dialog)
        throw Exception(QStringLiteral("The product picker is not available."));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The result is handed over as a dynamic property, which keeps this form independent of the
    // picker's class. A missing property reads as 0.
    SetNewProduct(dialog->property("SelectedProductID").toInt());
}

void TfrmStockTransfer::SetNewProduct(int productID)
{
    TPgQuery q(&dmMain->dbMain(), nullptr);
    RunSQL(q, QStringLiteral("select STYLENO, SKUNO from PRODUCTMASTER where PRODUCTID = :ID::int"),
           {{QStringLiteral("ID"), productID}});
    // An ID that isn't found changes nothing, so the product chosen before stays in force with its
    // text. ID and text are set together below, for example as "AB12/7" for style AB12 and SKU 7.
    if (q.Eof())
        return;
    FNewProductID = productID;
    FProduct->setText(q.FieldByName("STYLENO").AsString() + u'/' + q.FieldByName("SKUNO").AsString());
}

// Gives the caption of an attribute for messages, with n counted from 0. FieldName(true, 2) looks
// up ITEMATTVALUE3 in the dictionary and falls back to "ItemAttValue3" when there is no dictionary
// or no word for it.
QString TfrmStockTransfer::FieldName(bool value, int n) const
{
    const QString key = (value ? QStringLiteral("ITEMATTVALUE%1") : QStringLiteral("ITEMATT%1")).arg(n + 1);
    const QString own = (value ? QStringLiteral("ItemAttValue%1") : QStringLiteral("ItemAtt%1")).arg(n + 1);
    const QString word = gDictionary ? gDictionary->GetValue(key) : QString();
    return word.isEmpty() ? own : word;
}

// Works in stages: check the input, read the selected rows, check them against the stock data,
// ask, transfer, merge, refresh. Nothing is frozen until the input checks have passed, so those
// can simply return. From the freeze on, the handled ways out call restore().
void TfrmStockTransfer::btnTransferClick()
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more rows of data to transfer"));
        return;
    }
    // The target is read once, and the check, the questions and the transfer all work from this
    // copy.
    const TTransferTarget target = Target();
    if (!target.AnyTicked()) {
        ShowInformation(QStringLiteral("Please select at least one field to update on the left"));
        return;
    }
    if (target.Customer) {
        if (FTransferClients->currentIndex() < 0) {
            ShowInformation(QStringLiteral("Please select a new client first"));
            return;
        }
        if (target.CustomerID <= 0) {
            ShowInformation(QStringLiteral("Please select a new customer first"));
            return;
        }
    }
    if (target.Product && target.ProductID <= 0) {
        ShowInformation(QStringLiteral("Please select a new product first"));
        return;
    }
    // A ticked attribute without a text clears the value on the stock, so each one is confirmed by
    // name. A single "no" cancels the whole transfer.
    for (int n = 0; n < 5; ++n)
        if (target.AttTicked[size_t(n)] && target.Att[size_t(n)].isEmpty()
            && !Confirm(QStringLiteral("Do you want to remove the ") + FieldName(false, n) + u'?'))
            return;
    for (int n = 0; n < 3; ++n)
        if (target.AttValueTicked[size_t(n)] && target.AttValue[size_t(n)].isEmpty()
            && !Confirm(QStringLiteral("Do you want to remove the ") + FieldName(true, n) + u'?'))
            return;
    for (int n = 0; n < 3; ++n)
        if (target.AttValueTicked[size_t(n)] && !target.AttValue[size_t(n)].isEmpty()) {
            bool ok = false;
            target.AttValue[size_t(n)].toDouble(&ok);
            if (!ok) {
                ShowInformation(QStringLiteral("Please specify a valid numeric value for ") + FieldName(true, n));
                return;
            }
        }

    FTransfer->setEnabled(false);
    // The bookmark has to be taken before the loop below moves the cursor from one selected row to
    // the next.
    const TBookmark here = FQuery->GetBookmark();
    FQuery->DisableControls();
    // Undoes the freeze. The cursor goes back before the controls are enabled, so the grid does
    // not follow the moves in between, and the bookmark is tested first because it may no longer
    // point to a row.
    auto restore = [&] {
        Idle();
        FTransfer->setEnabled(true);
        if (FQuery->Active() && FQuery->BookmarkValid(here))
            FQuery->GotoBookmark(here);
        FQuery->EnableControls();
    };
    std::vector<TTransferRow> rows;
    TPgQuery work(&dmMain->dbMain(), nullptr);
    // One object serves the check, the transfer and the merge, because Merge() is given the HUs
    // that this same object reports after Transfer().
    TCStockTransfer transfer(*gCore, work);
    TTransferCheck check;
    try {
        const QList<TBookmark> selected = FGrid->SelectedBookmarks();
        Busy(QStringLiteral("Validating item base data, please wait..."), int(selected.size()));
        for (const TBookmark &b : selected) {
            FQuery->GotoBookmark(b);
            // The rows are copied out of the query here, so the later steps use this list and no
            // longer depend on the cursor or the grid selection.
            rows.push_back(TCStockTransfer::RowOf(*FQuery));
            FProgress->setValue(FProgress->value() + 1);
        }
        check = transfer.Check(rows, target);
    } catch (...) {
        restore();
        throw;
    }
    QString refusal;
    // Units that are not available refuse the whole selection, whatever rights the user has.
    // Missing items refuse it only for users without the right to create them, and are reported
    // only if the first test found nothing.
    if (check.NotAvailableUnits > 0)
        refusal = QStringLiteral("Your selection contains ") + FormatThousands(qint64(check.NotAvailableUnits))
                  + QStringLiteral(" units(s) that cannot be transferred, because they are not in AVAILABLE status.");
    else if (check.MissingItems > 0 && !gCore->HasAction(QStringLiteral("StockTransferAutoCreateItem")))
        refusal = QStringLiteral("Your selection contains ") + FormatThousands(qint64(check.MissingItems))
                  + QStringLiteral(" product(s) that cannot be transferred to new items, because the new item base "
                                   "data does not exist yet.");
    if (!refusal.isEmpty()) {
        restore();
        ShowInformation(refusal);
        return;
    }
    if (!Confirm(QStringLiteral("Continue and transfer ") + FormatThousands(qint64(check.TotalUnits))
                 + QStringLiteral(" unit(s)?"))) {
        restore();
        return;
    }

    int units = 0;
    try {
        Busy(QStringLiteral("Transferring stock..."), int(rows.size()));
        dmMain->UpdateActivity(QStringLiteral("Stock transfer"));
        // All rows go through in one transaction. If Transfer() throws, Commit() is not reached,
        // the error is shown, and the selection is kept so that the user can try again.
        TPgTransaction transaction(dmMain->dbMain());
        units = transfer.Transfer(rows, target);
        transaction.Commit();
    } catch (const std::exception &e) {
        restore();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // The selection is cleared only after a committed transfer, so the same rows are not left
    // picked for a second run.
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->SelectRecord(recNo, false);
    restore();
    ShowInformation(QStringLiteral("Transfer completed successfully - ") + FormatThousands(qint64(units))
                    + QStringLiteral(" unit(s) transferred."));
    try {
        // The merge has its own transaction after the transfer is committed. If it fails, its
        // error is shown and the transferred stock stays transferred.
        TPgTransaction transaction(dmMain->dbMain());
        transfer.Merge(transfer.TransferredHUs());
        transaction.Commit();
        ShowInformation(QStringLiteral("Merge completed successfully"));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // The list is read again whether or not the merge succeeded, because the transfer has already
    // changed the stock it shows.
    ShowTransferSelection();
}
