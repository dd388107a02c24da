/*
 * Lets the user work off open transfer instruction lines against stock. Choosing a line in the
 * upper grid loads it into FLine and sets the source client and customer, and the stock search
 * lists only what that source owns. The selected stock rows are then either moved to the line's
 * destination customer or, for a write-off line, adjusted down. The change in stock and the
 * closing of the line share one transaction, after which both lists are read again. The handlers
 * lean on FLine and the source IDs being current, so a reload of the lines has to come before a
 * reload of the stock.
 */
#include "inventory/transfers/ufrmProcessStockTransferInstructions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uColumnEdits.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Asked only after a normal close has failed because units are still missing on the line.
const QString ProcessShortLineQuestion = QStringLiteral(
    "The instruction has not been entirely transfered. Are you sure you want to close the line as short?\r\n"
    "This will be interfaced to the parent system as short!");
// The order matters: FChk and FNew use the same index, so 0 and 1 are the two ItemAtt fields and 2
// to 4 the three ItemAttValue fields. The names also form the object names, the wording of the
// removal question and, for the first two, the ITEMS column names.
const std::array<const char *, 5> AttNames = {"ItemAtt1", "ItemAtt2", "ItemAttValue1", "ItemAttValue2",
                                              "ItemAttValue3"};

// A key that is not a number comes back as 0, because toInt returns 0 when it cannot convert.
int ProcessKeyOf(TJHComboBox *box)
{
    return SelectedKeyOrAll(box).toInt();
}

// Gives 0 for a closed or empty query, which InstructionChanged takes as "no line". Active is
// tested first, so IsEmpty is not asked of a closed query.
int ProcessCurrent(TPgQuery *query, const char *field)
{
    return query->Active() && !query->IsEmpty() ? query->FieldByName(field).AsInteger() : 0;
}

// A key missing from the list makes indexOf return -1, which leaves the box with nothing selected.
// Callers test currentIndex for that case.
void SelectKey(TJHComboBox *box, int key)
{
    box->setCurrentIndex(int(box->ValueList().indexOf(QString::number(key))));
}

QString NotAvailable(int units)
{
    return QStringLiteral("Your selection contains ") + FormatThousands(qint64(units))
           + QStringLiteral(" units(s) that cannot be transferred, because they are not in AVAILABLE status.");
}

} // namespace

// Builds the controls from top to bottom, puts them in the idle state and connects the handlers
// last, so setting the first values does not run handlers on a half-built form.
TfrmProcessStockTransferInstructions::TfrmProcessStockTransferInstructions(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessStockTransferInstructions"));
    setWindowTitle(QStringLiteral("Process Stock Transfer Instructions"));
    if (!Opened())
        return;

    auto *instructions = new QGroupBox(this);
    instructions->setObjectName(QStringLiteral("pnlInstructions"));
    FInstructionPanel = instructions;
    TFilterPanelLayout top(instructions, 4);
    FInstructionNo = top.Edit(QStringLiteral("edtInstructionNo"), QStringLiteral("Instruction"));
    MakeUpperCaseEdit(FInstructionNo);
    FType = top.Combo("cmbType", QStringLiteral("Type"));
    FCreatedBox = top.Combo("cmbCreated", QStringLiteral("Created"));
    TCreatedRange::Fill(FCreatedBox);
    auto *show = new QPushButton(QStringLiteral("&Show"), instructions);
    show->setObjectName(QStringLiteral("btnShow"));
    top.Grid()->addWidget(show, 0, 8);
    FLines = MakeDataGrid(this, &dmMain->dbMain(), "qryTransferInstructions", "grdTransferInstructions", {});
    // Titles and fields come from the class that also builds the statement for this grid, so a
    // column is added there and not here.
    for (const auto &[field, title] : TCTransferInstructions::OpenLineColumns())
        FLines.Grid->AddColumn(field, title, 90);
    QMenu *popup = MakeGridPopup(FLines.Grid, "ppTransferInstructions", this);
    FCloseLine = AddMenuItem(popup, "miCloseLine", QStringLiteral("Close Line"));

    auto *stock = new QGroupBox(QStringLiteral(" Transfer selection "), this);
    stock->setObjectName(QStringLiteral("gbTransferSelection"));
    FStockPanel = stock;
    TFilterPanelLayout filters(stock, 6);
    auto edit = [&](const char *name, const char *caption) {
        return filters.Edit(QString::fromLatin1(name), QString::fromLatin1(caption));
    };
    FBuildings = filters.Combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = filters.Combo("cmbAreas", QStringLiteral("Area"));
    FBin = edit("edtBin", "Bin");
    FPallet = edit("edtPallet", "Pallet");
    FHU = edit("edtHU", "HU");
    FNote1 = edit("edtNote1", "Note 1");
    FNote2 = edit("edtNote2", "Note 2");
    FHUType = filters.Combo("cmbHUType", QStringLiteral("HU Type"));
    FDel = edit("edtDel", "Del");
    FPO = edit("edtPO", "PO");
    FStatus = filters.Combo("cmbStatus", QStringLiteral("Status"));
    FDep = filters.Combo("cmbDep", QStringLiteral("Dep"));
    FStyle = edit("edtStyle", "Style");
    FColour = edit("edtColour", "Colour");
    FSize = edit("edtSize", "Size");
    FSKU = edit("edtSKU", "SKU");
    FClient = edit("edtClient", "Client");
    FCustomer = edit("edtCustomer", "Customer");
    // These three follow the chosen instruction line. InstructionChanged fills them, and the user
    // cannot widen the search to another owner or product.
    for (QLineEdit *e : {FSKU, FClient, FCustomer})
        e->setReadOnly(true);
    FItemAtt = {edit("edtItemAtt1", "ItemAtt1"), edit("edtItemAtt2", "ItemAtt2")};
    FItemAttValue = {edit("edtItemAttValue1", "ItemAttValue1"), edit("edtItemAttValue2", "ItemAttValue2"),
                     edit("edtItemAttValue3", "ItemAttValue3")};
    // The three buttons share one parent, so Qt lets only one be checked. Location is the default
    // here and also the fallback in Filter.
    FByLocation = new QRadioButton(QStringLiteral("Order by location"), stock);
    FByLocation->setObjectName(QStringLiteral("rbOrderByLocation"));
    FByLocation->setChecked(true);
    FByProduct = new QRadioButton(QStringLiteral("Order by product"), stock);
    FByProduct->setObjectName(QStringLiteral("rbOrderByProduct"));
    FByItem = new QRadioButton(QStringLiteral("Order by item"), stock);
    FByItem->setObjectName(QStringLiteral("rbOrderByItem"));
    auto *showStock = new QPushButton(QStringLiteral("&Show"), stock);
    showStock->setObjectName(QStringLiteral("btnShowStock"));
    // Integer division finds the first free row under the filters. With 23 as the cell count, 23 /
    // 6 + 1 = 4, just below rows 0 to 3.
    const int last = filters.Cell() / 6 + 1;
    filters.Grid()->addWidget(FByLocation, last, 0, 1, 2);
    filters.Grid()->addWidget(FByProduct, last, 2, 1, 2);
    filters.Grid()->addWidget(FByItem, last, 4, 1, 2);
    filters.Grid()->addWidget(showStock, last, 6, 1, 2);
    // This list is fixed, unlike the combos filled in FormShow. ProcessKeyOf turns the stored key
    // text back into the number used as HUTypeID.
    FHUType->AddItem(kAllText, QString());
    FHUType->AddItem(QStringLiteral("Storage"), QStringLiteral("1"));
    FHUType->AddItem(QStringLiteral("Pick"), QStringLiteral("2"));
    FHUType->AddItem(QStringLiteral("Distribution"), QStringLiteral("4"));
    FHUType->setCurrentIndex(0);
    FStock = MakeDataGrid(this, &dmMain->dbMain(), "qryResults", "grdResults", {});
    // A transfer takes several rows at once; btnAdjustClick refuses more than one.
    FStock.Grid->SetMultiSelect(true);
    // Leaves out the ITEMATT columns other than 1, 2 and the values. ITEMATT3 starts with ITEMATT
    // and meets none of the exceptions, so it is dropped, while ITEMATTVALUE3 is kept. Columns
    // with other names pass the first test.
    for (const auto &[field, title] : TCStockTransfer::Columns())
        if (!field.startsWith(QLatin1String("ITEMATT")) || field == QLatin1String("ITEMATT1")
            || field == QLatin1String("ITEMATT2") || field.startsWith(QLatin1String("ITEMATTVALUE")))
            FStock.Grid->AddColumn(field, title, 90);

    FTransferGroup = new QGroupBox(QStringLiteral(" Transfer to "), this);
    FTransferGroup->setObjectName(QStringLiteral("gbTransferTo"));
    auto *form = new QGridLayout(FTransferGroup);
    FChkCustomer = new QCheckBox(QStringLiteral("Customer"), FTransferGroup);
    FChkCustomer->setObjectName(QStringLiteral("chkCustomer"));
    // Ticked and locked, since a transfer from this form always names a customer; btnTransferClick
    // sets target.Customer without reading the box.
    FChkCustomer->setChecked(true);
    FChkCustomer->setEnabled(false);
    FTransferClients = new TJHComboBox(FTransferGroup);
    FTransferClients->setObjectName(QStringLiteral("cmbTransferClients"));
    FTransferCustomers = new TJHComboBox(FTransferGroup);
    FTransferCustomers->setObjectName(QStringLiteral("cmbTransferCustomers"));
    // The destination belongs to the instruction, so InstructionChanged selects it and the user
    // can only look at it.
    for (TJHComboBox *box : {FTransferClients, FTransferCustomers})
        box->setEnabled(false);
    int row = 0;
    form->addWidget(FChkCustomer, row, 0);
    form->addWidget(FTransferClients, row++, 1);
    form->addWidget(FTransferCustomers, row++, 1);
    // Each attribute gets a tick box and an edit that is usable only while the box is ticked. A
    // ticked box with a blank edit is a request to remove the value, which btnTransferClick has
    // confirmed first.
    for (size_t n = 0; n < 5; ++n) {
        FChk[n] = new QCheckBox(QString::fromLatin1(AttNames[n]), FTransferGroup);
        FChk[n]->setObjectName(QStringLiteral("chk") + QLatin1String(AttNames[n]));
        FNew[n] = new QLineEdit(FTransferGroup);
        FNew[n]->setObjectName(QStringLiteral("edtNew") + QLatin1String(AttNames[n]));
        FNew[n]->setEnabled(false);
        // Only the two ItemAtt edits are bound to a column of ITEMS; the three value edits are
        // not.
        if (n < 2)
            BindColumnWidth(FNew[n], dmMain->dbMain(), QStringLiteral("ITEMS"), QLatin1String(AttNames[n]));
        connect(FChk[n], &QCheckBox::toggled, FNew[n], &QWidget::setEnabled);
        form->addWidget(FChk[n], row, 0);
        form->addWidget(FNew[n], row++, 1);
        // The site's word for the attribute, as the other screens show it.
        MarkDictionaryWord(FChk[n], FNew[n]);
    }
    form->addWidget(new QLabel(QStringLiteral("Qty"), FTransferGroup), row, 0);
    FUnitQty = new QSpinBox(FTransferGroup);
    FUnitQty->setObjectName(QStringLiteral("edtUnitQty"));
    form->addWidget(FUnitQty, row++, 1);
    FTransfer = new QPushButton(QStringLiteral("Transfer"), FTransferGroup);
    FTransfer->setObjectName(QStringLiteral("btnTransfer"));
    form->addWidget(FTransfer, row++, 0, 1, 2);
    FTransferProgress = new QProgressBar(FTransferGroup);
    FTransferMessage = new QLabel(FTransferGroup);
    form->addWidget(FTransferProgress, row++, 0, 1, 2);
    form->addWidget(FTransferMessage, row++, 0, 1, 2);
    form->setRowStretch(row, 1);

    FWriteOffGroup = new QGroupBox(QStringLiteral(" Write-off instruction"), this);
    FWriteOffGroup->setObjectName(QStringLiteral("gbWriteOff"));
    auto *writeOff = new QGridLayout(FWriteOffGroup);
    writeOff->addWidget(new QLabel(QStringLiteral("Down adjust by"), FWriteOffGroup), 0, 0);
    FAdjustQty = new QSpinBox(FWriteOffGroup);
    FAdjustQty->setObjectName(QStringLiteral("edtAdjustQty"));
    writeOff->addWidget(FAdjustQty, 0, 1);
    writeOff->addWidget(new QLabel(QStringLiteral("units"), FWriteOffGroup), 0, 2);
    FAdjust = new QPushButton(QStringLiteral("Adjust"), FWriteOffGroup);
    FAdjust->setObjectName(QStringLiteral("btnAdjust"));
    writeOff->addWidget(FAdjust, 1, 0, 1, 3);
    FAdjustProgress = new QProgressBar(FWriteOffGroup);
    FAdjustMessage = new QLabel(FWriteOffGroup);
    writeOff->addWidget(FAdjustProgress, 2, 0, 1, 3);
    writeOff->addWidget(FAdjustMessage, 3, 0, 1, 3);
    writeOff->setRowStretch(4, 1);
    for (QLabel *l : {FTransferMessage, FAdjustMessage})
        l->setObjectName(QStringLiteral("lblMessage"));
    // InstructionChanged shows this group in place of the transfer group when the chosen line is a
    // write-off.
    FWriteOffGroup->setVisible(false);

    auto *actions = new QVBoxLayout;
    actions->addWidget(FTransferGroup);
    actions->addWidget(FWriteOffGroup);
    auto *body = new QHBoxLayout;
    body->addLayout(actions);
    body->addWidget(FStock.Grid, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(instructions);
    layout->addWidget(FLines.Grid, 1);
    layout->addWidget(stock);
    layout->addLayout(body, 2);
    Idle();

    // btnTransferClick can throw again after putting the form back, so the handlers that reach the
    // database are run through ShowErrorsOf.
    connect(FCreatedBox, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { FCreated.Apply(FCreatedBox); }); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowInstructions(); }); });
    connect(showStock, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowStock(); }); });
    AreasFollowBuilding(this, FBuildings, FAreas);
    // Both signals lead to the same method, so FLine follows a move to another row as well as a
    // change in the data under the current one.
    connect(FLines.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { InstructionChanged(); }); });
    connect(FLines.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { InstructionChanged(); }); });
    connect(FStock.Source, &TDataSource::RecordChanged, this, [this] { StockRowChanged(); });
    connect(FCloseLine, &QAction::triggered, this, [this] { ShowErrorsOf([this] { miCloseLineClick(); }); });
    connect(FTransfer, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnTransferClick(); }); });
    connect(FAdjust, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAdjustClick(); }); });
}

TfrmProcessStockTransferInstructions::~TfrmProcessStockTransferInstructions() = default;

// Fills the combos from the database on each show, so the choices made in them earlier are not
// relied on.
void TfrmProcessStockTransferInstructions::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillStatuses(FStatus, QStringLiteral("Inventory"), true);
        gCore->FillDepartments(FDep, true, false);
        gCore->FillUserClients(FTransferClients, false);
        gCore->FillTransferTypes(FType, true);
    });
    // Filled here only while the list is empty; after that AreasFollowBuilding looks after it when
    // the building changes.
    if (FAreas->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); });
    // The customers hang on the chosen client, whose list has just been filled again, so they stay
    // blank until a line is chosen.
    FTransferCustomers->Clear();
    FCreatedBox->setCurrentIndex(0);
    // Applied directly, because setting index 0 on a box that already stands at 0 changes nothing
    // and cannot be counted on to signal.
    FCreated.Apply(FCreatedBox);
}

// Reads the open lines again and refreshes FLine. If the search is not confirmed, the list and
// FLine stay as they are.
void TfrmProcessStockTransferInstructions::ShowInstructions()
{
    if (!gCore->ConfirmLongSearch(FInstructionPanel, 1))
        return;
    TInstructionFilter f;
    f.InstructionNo = FInstructionNo->text();
    f.Type = FType->currentText();
    f.From = FCreated.From;
    f.To = FCreated.To;
    f.Sort = FLines.Grid->SortFields();
    const TTransferStatement s = TCTransferInstructions(*gCore, *FLines.Query).OpenLines(f);
    dmMain->UpdateActivity(QStringLiteral("Process Transfer Instructions enquiry"));
    // The position has to be noted before Close, while there is still a current row; it is
    // restored once the new rows are in.
    SaveRecordPosition(*FLines.Query, 1);
    FLines.Query->Close();
    RunSQL(*FLines.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FLines.Query, 1);
    // Called directly so that FLine matches the new list, even when it is empty or the row has not
    // moved.
    InstructionChanged();
}

// Copies the current line into FLine and sets the source owner, the visible action group and the
// quantity limits from it. FLine and the source IDs are cleared first, so an empty list leaves a
// line ID of 0 and nothing remaining, and a transfer of any units is then refused.
void TfrmProcessStockTransferInstructions::InstructionChanged()
{
    FLine = {};
    FSourceClientID = FSourceCustomerID = 0;
    FClient->clear();
    FCustomer->clear();
    FSKU->clear();
    const int lineID = ProcessCurrent(FLines.Query, "TRANSFERLINEID");
    if (lineID == 0)
        return;
    TPgQuery &q = *FLines.Query;
    FLine.TransferLineID = lineID;
    FLine.TransferID = q.FieldByName("TRANSFERID").AsInteger();
    FLine.CustomerID = q.FieldByName("CUSTOMERID").AsInteger();
    FLine.DestCustomerID = q.FieldByName("DESTCUSTOMERID").AsInteger();
    FLine.ProductID = q.FieldByName("PRODUCTID").AsInteger();
    FLine.UnitQty = q.FieldByName("UNITQTY").AsInteger();
    FLine.TransferedQty = q.FieldByName("TRANSFEREDQTY").AsInteger();
    FLine.StatusID = q.FieldByName("STATUSID").AsInteger();
    FLine.TransferType = q.FieldByName("TRANSFERTYPE").AsString();
    FSourceClientID = q.FieldByName("CLIENTID").AsInteger();
    FClient->setText(q.FieldByName("CLIENTNAME").AsString());
    FSKU->setText(q.FieldByName("SKUNO").AsString());
    const bool writeOff = FLine.IsWriteOff();
    FWriteOffGroup->setVisible(writeOff);
    FTransferGroup->setVisible(!writeOff);
    if (writeOff) {
        // A write-off takes stock from the instruction's destination customer, whereas a transfer
        // takes it from CUSTOMERID.
        FSourceCustomerID = FLine.DestCustomerID;
        FCustomer->setText(q.FieldByName("DESTCUSTOMERDESC").AsString());
        // The maximum is set before the value because a spin box cuts a value down to its range.
        // With 100 units ordered and 60 done, both become 40; with 105 done, Remaining is -5 and
        // the box shows 0, which the handler refuses.
        FAdjustQty->setMaximum(qMax(0, FLine.Remaining()));
        FAdjustQty->setValue(FLine.Remaining());
        return;
    }
    FSourceCustomerID = FLine.CustomerID;
    FCustomer->setText(q.FieldByName("CUSTOMERDESC").AsString());
    // A destination outside the user's clients leaves both combos blank.
    SelectKey(FTransferClients, q.FieldByName("DESTCLIENTID").AsInteger());
    // Cleared first, so that customers of the previous line's client do not stay when this line's
    // client is not in the list.
    FTransferCustomers->Clear();
    if (FTransferClients->currentIndex() >= 0) {
        gCore->FillCustomersOfClient(FTransferCustomers, FTransferClients->currentText(), false);
        SelectKey(FTransferCustomers, FLine.DestCustomerID);
    }
    // This is the limit for the line as a whole; StockRowChanged lowers it to the current stock
    // row.
    FUnitQty->setMaximum(qMax(0, FLine.Remaining()));
    FUnitQty->setValue(FLine.Remaining());
}

// Offers the most that the current stock row can give to the line. A row of 12 units with 30
// remaining gives 12, and a row of 50 gives 30. Write-off lines are skipped, so their quantity
// stays at what remains on the line.
void TfrmProcessStockTransferInstructions::StockRowChanged()
{
    if (FLine.TransferLineID == 0 || FLine.IsWriteOff() || !FStock.Query->Active() || FStock.Query->IsEmpty())
        return;
    const int qty = qMin(FStock.Query->FieldByName("UNITQTY").AsInteger(), FLine.Remaining());
    FUnitQty->setMaximum(qMax(0, qty));
    FUnitQty->setValue(qty);
}

// Gathers the stock filter from the form. Client and customer come from the IDs kept by
// InstructionChanged, not from the text shown, while the SKU is read from its read-only box. Dep
// is passed on as text, unlike the numeric keys.
TTransferFilter TfrmProcessStockTransferInstructions::Filter()
{
    TTransferFilter f;
    f.BuildingID = ProcessKeyOf(FBuildings);
    f.AreaID = ProcessKeyOf(FAreas);
    f.HUTypeID = ProcessKeyOf(FHUType);
    f.StatusID = ProcessKeyOf(FStatus);
    f.Bin = FBin->text();
    f.Pallet = FPallet->text();
    f.HU = FHU->text();
    f.Note1 = FNote1->text();
    f.Note2 = FNote2->text();
    f.Del = FDel->text();
    f.PO = FPO->text();
    f.Dep = SelectedKeyOrAll(FDep);
    f.Style = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    f.ClientID = FSourceClientID;
    f.CustomerID = FSourceCustomerID;
    for (size_t n = 0; n < 2; ++n)
        f.ItemAtt[n] = FItemAtt[n]->text();
    for (size_t n = 0; n < 3; ++n)
        f.ItemAttValue[n] = FItemAttValue[n]->text();
    // Location applies when neither of the other two buttons is checked.
    f.Order = FByProduct->isChecked() ? TTransferFilter::byProduct
              : FByItem->isChecked()  ? TTransferFilter::byItem
                                      : TTransferFilter::byLocation;
    return f;
}

void TfrmProcessStockTransferInstructions::ShowStock()
{
    if (!gCore->ConfirmLongSearch(FStockPanel, 1))
        return;
    SaveRecordPosition(*FStock.Query, 1);
    // Closed before the source is checked, so an earlier list does not stay on screen when there
    // is no line.
    FStock.Query->Close();
    // With no line chosen there is no source, so nothing is listed.
    if (FSourceClientID <= 0 || FSourceCustomerID <= 0)
        return;
    const TTransferStatement s = TCStockTransfer(*gCore, *FStock.Query).Build(Filter());
    RunSQL(*FStock.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FStock.Query, 1);
    // Sets the quantity for the row that is current after loading, without waiting for a move in
    // the grid.
    StockRowChanged();
}

// Copies the selected rows out by moving the query to each bookmark, which loses the current row.
// Callers therefore run BeginRun first, which notes the place and switches the query's controls
// off.
std::vector<TTransferRow> TfrmProcessStockTransferInstructions::SelectedRows()
{
    std::vector<TTransferRow> rows;
    for (const TBookmark &b : FStock.Grid->SelectedBookmarks()) {
        FStock.Query->GotoBookmark(b);
        rows.push_back(TCStockTransfer::RowOf(*FStock.Query));
    }
    return rows;
}

// Shows the text and an empty bar. The maximum is at least 1 because a Qt progress bar with the
// range 0 to 0 turns into an endless busy animation.
void TfrmProcessStockTransferInstructions::Busy(QLabel *message, QProgressBar *progress, const QString &text,
                                                int maximum)
{
    message->setText(text);
    message->setVisible(true);
    progress->setRange(0, qMax(1, maximum));
    progress->setValue(0);
    progress->setVisible(true);
}

// Used for the starting state and after each run. It enables both buttons, so it does not need to
// know which one BeginRun disabled.
void TfrmProcessStockTransferInstructions::Idle()
{
    for (QLabel *l : {FTransferMessage, FAdjustMessage})
        l->setVisible(false);
    for (QProgressBar *p : {FTransferProgress, FAdjustProgress})
        p->setVisible(false);
    FTransfer->setEnabled(true);
    FAdjust->setEnabled(true);
}

// Needs a matching EndRun: until then the button stays disabled, the query's controls stay off and
// FHere holds the row to return to.
void TfrmProcessStockTransferInstructions::BeginRun(QPushButton *button)
{
    button->setEnabled(false);
    FHere = FStock.Query->GetBookmark();
    FStock.Query->DisableControls();
}

void TfrmProcessStockTransferInstructions::EndRun()
{
    Idle();
    // The query may be closed or the row gone by now, so the bookmark is tested before use. The
    // move comes before EnableControls, so the grid wakes up on the user's row.
    if (FStock.Query->Active() && FStock.Query->BookmarkValid(FHere))
        FStock.Query->GotoBookmark(FHere);
    FStock.Query->EnableControls();
}

// Ends a successful run. The selection is cleared by record number before the reload, since the
// same numbers could then stand for other rows.
void TfrmProcessStockTransferInstructions::Finish(const QString &message)
{
    for (int recNo : FStock.Grid->SelectedRecNos())
        FStock.Grid->SelectRecord(recNo, false);
    EndRun();
    ShowInformation(message);
    // The lines come first: this refreshes FLine and the source owner, which ShowStock filters by
    // and takes its quantity limit from. A line closed by the run leaves the open list, so the
    // stock shown next may belong to another line.
    ShowInstructions();
    ShowStock();
}

// Checks the choices, reads and validates the selected rows, asks for confirmation and only then
// opens the transaction. Each way out after BeginRun restores the form, by the restore lambda or
// through Finish.
void TfrmProcessStockTransferInstructions::btnTransferClick()
{
    if (FStock.Grid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more rows of data to transfer"));
        return;
    }
    if (FTransferClients->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a new client first"));
        return;
    }
    if (FTransferCustomers->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a new customer first"));
        return;
    }
    // Only ticked boxes with blank text raise the question, and one "no" stops the transfer before
    // anything has been changed.
    for (size_t n = 0; n < 5; ++n)
        if (FChk[n]->isChecked() && FNew[n]->text().trimmed().isEmpty()
            && !Confirm(QStringLiteral("Do you want to remove the ") + QLatin1String(AttNames[n]) + u'?'))
            return;
    TTransferTarget target;
    target.Customer = true;
    target.CustomerID = FTransferCustomers->ActualInt();
    // ItemAtt3 to ItemAtt5 are not carried to the new owner.
    for (size_t n = 0; n < 5; ++n)
        target.AttTicked[n] = n >= 2 || FChk[n]->isChecked();
    // The text is copied whether or not its box is ticked; AttTicked carries the choice.
    for (size_t n = 0; n < 2; ++n)
        target.Att[n] = FNew[n]->text().trimmed();
    // The value boxes follow the two ItemAtt boxes, hence the offset: n = 0 reads FChk[2], which
    // is ItemAttValue1.
    for (size_t n = 0; n < 3; ++n) {
        target.AttValueTicked[n] = FChk[n + 2]->isChecked();
        target.AttValue[n] = FNew[n + 2]->text().trimmed();
    }

    BeginRun(FTransfer);
    auto restore = [this] { EndRun(); };
    // Read before SelectedRows moves through the query, so the quantity is the one the user saw
    // when pressing the button.
    const int qty = FUnitQty->value();
    std::vector<TTransferRow> rows;
    TTransferCheck check;
    // A query of its own for the checks and the transfer, so the grid's query keeps its rows and
    // bookmarks.
    TPgQuery work(&dmMain->dbMain(), nullptr);
    try {
        Busy(FTransferMessage, FTransferProgress, QStringLiteral("Validating item base data, please wait..."),
             FStock.Grid->SelectedCount());
        rows = SelectedRows();
        check = TCStockTransfer(*gCore, work).Check(rows, target);
    } catch (...) {
        // Puts the form back and passes the exception on to the wrapper around the slot; the later
        // block shows its error itself.
        restore();
        throw;
    }
    // The quantity applies to each row, not to the whole selection. By the rule given for
    // Transfer, rows of 5 and 20 units with a quantity of 12 move 5 + 12 = 17 units.
    const int planned = TCStockTransfer::PlannedUnits(rows, target, qty);
    // The first reason found wins. Missing items stop the run only for a user without the
    // StockTransferAutoCreateItem action. The last test uses the remaining quantity as it was
    // listed: with 40 left, a plan of 45 is refused.
    QString refusal;
    if (qty < 1)
        refusal = QStringLiteral("You need to specify the amount of units to be transfered.");
    else if (check.NotAvailableUnits > 0)
        refusal = NotAvailable(check.NotAvailableUnits);
    else if (check.MissingItems > 0 && !gCore->HasAction(QStringLiteral("StockTransferAutoCreateItem")))
        refusal = QStringLiteral("Your selection contains ") + FormatThousands(qint64(check.MissingItems))
                  + QStringLiteral(" product(s) that cannot be transferred to new items, because the new item base "
                                   "data does not exist yet.");
    else if (planned > FLine.Remaining())
        refusal = TCTransferInstructions::TooManyUnitsMessage(planned, FLine.Remaining());
    if (!refusal.isEmpty()) {
        restore();
        ShowInformation(refusal);
        return;
    }
    // Asked before the transaction begins, so no locks are held while the dialog waits.
    if (!Confirm(QStringLiteral("Continue and transfer ") + FormatThousands(qint64(planned))
                 + QStringLiteral(" unit(s)?"))) {
        restore();
        return;
    }
    int units = 0;
    try {
        Busy(FTransferMessage, FTransferProgress, QStringLiteral("Transferring stock..."), int(rows.size()));
        dmMain->UpdateActivity(QStringLiteral("Stock transfer"));
        // Moving the stock and closing the line are committed together. If either throws, the
        // transaction object is destroyed without Commit before the handler below shows the
        // message.
        TPgTransaction transaction(dmMain->dbMain());
        TCTransferInstructions service(*gCore, work);
        units = service.Transfer(FLine.TransferLineID, rows, target, qty);
        // The result is not needed: a line that still lacks units simply stays open for a later
        // transfer.
        service.CloseLineIfTransferred(FLine.TransferLineID, TCTransferInstructions::cmExport);
        transaction.Commit();
    } catch (const std::exception &e) {
        // Restored before the message, so the form is back to idle while the error is on screen.
        restore();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    Finish(QStringLiteral("Transfer completed successfully - ") + FormatThousands(qint64(units))
           + QStringLiteral(" unit(s) transferred."));
}

// Follows the same course as the transfer, but for exactly one stock row and with the quantity
// taken from the write-off group.
void TfrmProcessStockTransferInstructions::btnAdjustClick()
{
    if (FStock.Grid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one of data to adjust"));
        return;
    }
    if (FStock.Grid->SelectedCount() > 1) {
        ShowInformation(QStringLiteral("Please select only one of data to adjust"));
        return;
    }
    BeginRun(FAdjust);
    auto restore = [this] { EndRun(); };
    Busy(FAdjustMessage, FAdjustProgress, QStringLiteral("Validating item base data, please wait..."), 1);
    const TTransferRow row = SelectedRows().front();
    const int qty = FAdjustQty->value();
    // The box is limited by the line but not by the stock row. With 25 units remaining and a row
    // of 10, the offered 25 is refused as too large until the user lowers it to 10 or less.
    QString refusal;
    if (row.StatusID != TCStockTransfer::AvailableStatus)
        refusal = NotAvailable(row.UnitQty);
    else if (qty <= 0)
        refusal = QStringLiteral("You need to specify the amount of units to be adjusted down.");
    else if (qty > row.UnitQty)
        refusal = TCTransferInstructions::WriteOffTooLargeMessage(qty, row.UnitQty);
    else if (qty > FLine.Remaining())
        refusal = TCTransferInstructions::WriteOffTooManyMessage(qty, FLine.Remaining());
    if (!refusal.isEmpty()) {
        restore();
        ShowInformation(refusal);
        return;
    }
    if (!Confirm(QStringLiteral("Continue and adjust ") + FormatThousands(qint64(qty)) + QStringLiteral(" unit(s)?"))) {
        restore();
        return;
    }
    try {
        Busy(FAdjustMessage, FAdjustProgress, QStringLiteral("Adjusting stock..."), 1);
        dmMain->UpdateActivity(QStringLiteral("Write-off instruction"));
        // WriteOff works with two queries, both on the same database as the transaction.
        TPgQuery work(&dmMain->dbMain(), nullptr), work2(&dmMain->dbMain(), nullptr);
        TPgTransaction transaction(dmMain->dbMain());
        TCTransferInstructions service(*gCore, work);
        service.WriteOff(FLine.TransferLineID, row, qty, work2);
        service.CloseLineIfTransferred(FLine.TransferLineID, TCTransferInstructions::cmExport);
        transaction.Commit();
    } catch (const std::exception &e) {
        restore();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    Finish(QStringLiteral("Write-off completed successfully - ") + FormatThousands(qint64(qty))
           + QStringLiteral(" unit(s) adjusted."));
}

// Tries the normal close first and offers a short close only when the line has not received its
// full quantity.
void TfrmProcessStockTransferInstructions::miCloseLineClick()
{
    if (FLine.TransferLineID == 0) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    TPgQuery q(&dmMain->dbMain(), nullptr);
    TCTransferInstructions s(*gCore, q);
    bool closed = false;
    {
        // The block ends this transaction before the question below is asked, so it is not left
        // open while the user decides.
        TPgTransaction t(dmMain->dbMain());
        closed = s.CloseLineIfTransferred(FLine.TransferLineID, TCTransferInstructions::cmExport);
        t.Commit();
    }
    if (!closed) {
        if (!Confirm(ProcessShortLineQuestion))
            return;
        TPgTransaction t(dmMain->dbMain());
        // The line is closed first, because its instruction can be completed only once all its
        // lines are closed. One transaction covers both steps.
        s.CloseLineShort(FLine.TransferLineID);
        s.CompleteInstructionForExport(FLine.TransferID);
        t.Commit();
    }
    // Reloading replaces FLine, so the IDs of the closed line must not be needed after this point.
    ShowInstructions();
    ShowInformation(QStringLiteral("Transfer instruction line successfully closed"));
}
