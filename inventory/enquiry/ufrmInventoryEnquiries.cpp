/*
 * Counts stock by whichever attributes the user groups on. The constructor builds the filter
 * boxes, one toggle per grouping and a grid that holds every possible column. Show reads the
 * controls into a TInventoryFilter and a TInventoryGroups, hides the columns the grouping does not
 * bring and runs TCInventoryEnquiry on FQuery. GrandTotal then works on the rows already in that
 * same query, so it adds up the last result and not the filters now on screen.
 */
#include "inventory/enquiry/ufrmInventoryEnquiries.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/enquiry/uWidgetHooks.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The toggles' captions and object names, in grouping order.
const char *const GroupCaptions[igCount] = {
    "Client", "Customer", "ItemAtt1", "ItemAtt2", "ItemAtt3", "ItemAtt4", "ItemAtt5", "ItemAttValue1",
    "ItemAttValue2", "ItemAttValue3", "Dep", "Type", "Style", "Colour", "Size", "SKU", "Building", "Area", "Bin",
    "HU", "Note1", "Note2", "Status", "Order", "BOE"};

// The grid's columns: every field a grouping can bring, then the quantity.
const QList<std::pair<QString, QString>> ResultColumns = {
    {"CLIENTDESC", "Client"}, {"CUSTOMERDESC", "Customer"},
    {"ITEMATT1", "ItemAtt1"}, {"ITEMATT2", "ItemAtt2"}, {"ITEMATT3", "ItemAtt3"}, {"ITEMATT4", "ItemAtt4"},
    {"ITEMATT5", "ItemAtt5"}, {"ITEMATTVALUE1", "ItemAttValue1"}, {"ITEMATTVALUE2", "ItemAttValue2"},
    {"ITEMATTVALUE3", "ItemAttValue3"}, {"DEPARTMENTDESC", "Dep"}, {"TYPENO", "Type"}, {"STYLENO", "Style"},
    {"STYLEDESC", "Style description"}, {"COLOURDESC", "Colour"}, {"SIZEDESC", "Size"}, {"SKUNO", "SKU"},
    {"CANEXPIRE", "Can Expire"}, {"BUILDINGNO", "Building"}, {"BUILDINGDESC", "Building description"},
    {"AREANO", "Area"}, {"AREADESC", "Area description"}, {"BINNO", "Bin"}, {"HUNO", "HU"},
    {"HUEXPIRYDATE", "Expires"}, {"NOTE1", "Note1"}, {"NOTE2", "Note2"}, {"STATUSDESC", "Status"},
    {"ORDERNO", "Order"}, {"BOE", "BOE"}, {"UNITQTY", "Quantity"},
};

// The key of a look-up box, empty at "[all]".
} // namespace

// The order matters: widgets first, then the signal connections, then the filling of the boxes.
// With the connections in place, a fill that changes a box can already reach the boxes that depend
// on it, and the count checks near the end catch those that are still empty.
TfrmInventoryEnquiries::TfrmInventoryEnquiries(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmInventoryEnquiries"));
    setWindowTitle(QStringLiteral("Inventory enquiries"));
    // Returning here leaves every widget and query pointer null. Show, Filter, Groups and
    // GrandTotal use those pointers unchecked, so they must not be called on a form that did not
    // open.
    if (!Opened())
        return;

    auto *filters = new QGroupBox(QStringLiteral("Inventory filter"), this);
    filters->setObjectName(QStringLiteral("gbFilter"));
    TFilterPanelLayout filterLayout(filters, 4);
    FClient = filterLayout.Combo("cmbClient", QStringLiteral("Client"));
    FCustomer = filterLayout.Combo("cmbCustomer", QStringLiteral("Customer"));
    // The array counts from 0 but names and captions count from 1, so FItemAtt[0] is edtItemAtt1
    // and FItemAtt[4] is edtItemAtt5.
    for (int n = 0; n < 5; ++n)
        FItemAtt[size_t(n)] =
            filterLayout.Edit(QStringLiteral("edtItemAtt%1").arg(n + 1), QStringLiteral("ItemAtt%1").arg(n + 1));
    for (int n = 0; n < 3; ++n)
        FItemAttValue[size_t(n)] = filterLayout.Edit(QStringLiteral("edtItemAttValue%1").arg(n + 1),
                                                     QStringLiteral("ItemAttValue%1").arg(n + 1));
    FDep = filterLayout.Combo("cmbDep", QStringLiteral("Dep"));
    FStyle = filterLayout.Edit(QStringLiteral("edtStyle"), QStringLiteral("Style #"));
    FColour = filterLayout.Edit(QStringLiteral("edtColour"), QStringLiteral("Colour"));
    FSize = filterLayout.Edit(QStringLiteral("edtSize"), QStringLiteral("Size"));
    FSKU = filterLayout.Edit(QStringLiteral("edtSKU"), QStringLiteral("SKU"));
    FBuilding = filterLayout.Combo("cmbBuilding", QStringLiteral("Building"));
    FArea = filterLayout.Combo("cmbArea", QStringLiteral("Area"));
    FBin = filterLayout.Edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FHU = filterLayout.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    FNote1 = filterLayout.Edit(QStringLiteral("edtNote1"), QStringLiteral("Note 1"));
    FNote2 = filterLayout.Edit(QStringLiteral("edtNote2"), QStringLiteral("Note 2"));
    FSubGroup = filterLayout.Combo("cmbStatusSubGroup", QStringLiteral("Status group"));
    FStatus = filterLayout.Combo("cmbStatus", QStringLiteral("Status"));

    auto *groupBox = new QGroupBox(QStringLiteral("Group"), this);
    groupBox->setObjectName(QStringLiteral("gbGroup"));
    auto *toggles = new QGridLayout(groupBox);
    int placed = 0;
    for (int g = 0; g < igCount; ++g) {
        auto *button = new QToolButton(groupBox);
        button->setObjectName(QStringLiteral("btnGroup") + QLatin1String(GroupCaptions[g]));
        const QString caption = QLatin1String(GroupCaptions[g]);
        button->setText(caption);
        button->setCheckable(true);
        // Stored before the dictionary test below, so a retired toggle still fills its slot.
        // Groups() dereferences every slot and would crash on a null one.
        FGroupButtons[size_t(g)] = button;
        // A grouping the site does not use ("[none]") is retired and leaves no gap.
        button->setProperty("HelpContext", 1);
        if (ApplyDictionaryWord(button))
            continue;
        // Thirteen toggles go in a row. Only placed ones are counted, so the thirteenth (placed =
        // 12) lands in row 0, column 12, and the next (placed = 13) starts row 1 at column 0.
        toggles->addWidget(button, placed / 13, placed % 13);
        ++placed;
    }
    // Status starts ticked, so the screen opens with a grouping already chosen. This has to come
    // before the first ShowColumns, which reads the toggles.
    FGroupButtons[igStatus]->setChecked(true);

    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FShow);
    buttons->addWidget(FMessage, 1);

    const TEnquiryResults results = MakeEnquiryResults(this, ResultColumns, 100);
    FQuery = results.Query;
    FSource = results.Source;
    FGrid = results.Grid;

    FTotal = new QLabel(QStringLiteral("---"), this);
    FTotal->setObjectName(QStringLiteral("lblTotal"));
    FTotal->setToolTip(QStringLiteral("Click here for a grand total"));
    FTotal->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FTotal);

    // Connected before the boxes are filled, so that the first fill of the client or building box
    // can already bring its dependent box along.
    CustomersFollowClient(this, FClient, FCustomer);
    AreasFollowBuilding(this, FBuilding, FArea);
    connect(FSubGroup, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { StatusSubGroupChange(); }); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { Show(); }); });
    for (QLineEdit *e : {FStyle, FColour, FSize, FSKU, FBin, FHU, FNote1, FNote2})
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { Show(); }); });
    // These two are combo boxes, so a key hook gives them what returnPressed gives the edits
    // above.
    for (QWidget *w : {static_cast<QWidget *>(FClient), static_cast<QWidget *>(FCustomer)})
        OnEnterKey(w, [this] { ShowErrorsOf([this] { Show(); }); });
    // QLabel has no clicked signal, so the click is caught by a hook.
    OnClick(FTotal, [this] { ShowErrorsOf([this] { GrandTotal(); }); });

    // The four fills share one error guard. If one throws, those after it are skipped and their
    // boxes stay empty.
    ShowErrorsOf([this] {
        gCore->FillUserClients(FClient, true);
        gCore->FillDepartments(FDep, true, false);
        gCore->FillBuildings(FBuilding, true);
        gCore->FillStatusSubGroups(FSubGroup, true);
    });
    // An empty box means no change signal has filled it so far. It is then filled here for all
    // clients, while a box that already has entries is left alone.
    if (FCustomer->count() == 0)
        gCore->FillCustomersOfClient(FCustomer, kAllText, true);
    if (FArea->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true); });
    // With no status group chosen yet, this gives the status box its single "[all]" entry.
    if (FStatus->count() == 0)
        StatusSubGroupChange();
    ShowColumns();
}

TfrmInventoryEnquiries::~TfrmInventoryEnquiries() = default;

void TfrmInventoryEnquiries::FormShow()
{
    TfrmBase::FormShow();
    SetFormLoading(false);
}

// Offers the statuses of the chosen group. With "[all]", or with an empty group box, the list is
// reduced to one "[all]" entry with key 0, so a status picked under an earlier group cannot linger
// in the filter.
void TfrmInventoryEnquiries::StatusSubGroupChange()
{
    if (FSubGroup->currentText() == kAllText || FSubGroup->currentText().isEmpty()) {
        FStatus->Clear();
        FStatus->AddItem(kAllText, QStringLiteral("0"));
        FStatus->setCurrentIndex(0);
        return;
    }
    gCore->FillStatuses(FStatus, QStringLiteral("Inventory"), true, FSubGroup->currentText());
}

TInventoryFilter TfrmInventoryEnquiries::Filter()
{
    TInventoryFilter f;
    f.ClientID = SelectedKeyOrAll(FClient);
    f.CustomerID = SelectedKeyOrAll(FCustomer);
    // Skipping empty parts turns "3,,7" into 3 and 7, and an empty string into an empty list
    // instead of a list holding one empty ID.
    f.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    for (int n = 0; n < 5; ++n)
        f.ItemAtt[size_t(n)] = FItemAtt[size_t(n)]->text();
    for (int n = 0; n < 3; ++n)
        f.ItemAttValue[size_t(n)] = FItemAttValue[size_t(n)]->text();
    f.DepartmentNo = SelectedKeyOrAll(FDep);
    f.StyleNo = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    f.BuildingID = SelectedKeyOrAll(FBuilding);
    f.AreaID = SelectedKeyOrAll(FArea);
    f.BinNo = FBin->text();
    f.HUNo = FHU->text();
    f.Note1 = FNote1->text();
    f.Note2 = FNote2->text();
    // The group is passed on by its text, not by a key, so "[all]" has to be turned into an empty
    // string by hand.
    f.StatusSubGroup = FSubGroup->currentText() == kAllText ? QString() : FSubGroup->currentText();
    f.StatusID = SelectedKeyOrAll(FStatus);
    return f;
}

// The toggle index is the TInventoryGroup value. GroupCaptions must therefore keep the order of
// that enumeration, or a button would switch on a different grouping from the one its caption
// names.
TInventoryGroups TfrmInventoryEnquiries::Groups() const
{
    TInventoryGroups groups{};
    for (int g = 0; g < igCount; ++g)
        groups[size_t(g)] = FGroupButtons[size_t(g)]->isChecked();
    return groups;
}

// Changes visibility only, so no column is created or destroyed. Toggles are not connected to it,
// which keeps the grid's columns in step with the last result until Show runs again.
void TfrmInventoryEnquiries::ShowColumns()
{
    // The field names must match those in ResultColumns exactly, since QStringList::contains is
    // case-sensitive by default and a column that is not matched is hidden.
    const QStringList fields = TCInventoryEnquiry::ResultFields(Groups());
    for (const auto &[field, title] : ResultColumns)
        if (TDBGridColumn *column = FGrid->FindColumn(field))
            column->SetVisible(fields.contains(field));
}

void TfrmInventoryEnquiries::Show()
{
    // Asked before anything is touched, so refusing leaves the previous rows, columns and total in
    // place.
    if (!gCore->ConfirmLongSearchOnForm(this, 2))
        return;
    const TInventoryFilter filter = Filter();
    const TInventoryGroups groups = Groups();
    ShowColumns();
    FShow->setEnabled(false);
    FMessage->setText(QStringLiteral("Executing..."));
    // The old total belongs to the previous result, so it is cleared before the new rows arrive.
    FTotal->setText(QStringLiteral("---"));
    QElapsedTimer timer;
    timer.start();
    dmMain->UpdateActivity(QStringLiteral("Inventory enquiry"));
    try {
        // A failed run is reported here, so control still reaches the lines below that enable the
        // button again. Without the catch, it would stay greyed out.
        TCInventoryEnquiry(*gCore, *FQuery).Run(filter, groups);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    FMessage->setText(QStringLiteral("Done (") + ElapsedText(timer.elapsed()) + u')');
    FShow->setEnabled(true);
}

// Walks the rows on the client and does not ask the database for a sum. Rows of 40, 25 and 5 give
// 70, and a query that is not open gives 0. The total is 64-bit, so many large quantities can be
// added without overflowing an int.
void TfrmInventoryEnquiries::GrandTotal()
{
    qint64 total = 0;
    if (FQuery->Active()) {
        TGridWalk walk(*FQuery, [this](const QString &text) { FTotal->setText(text); },
                       QStringLiteral("Counting records, please wait..."));
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
            total += FQuery->FieldByName("UNITQTY").AsLargeInt();
        // The loop leaves the query at its end, so the walk puts back the record the user was on.
        walk.ReturnToRecord();
    }
    FTotal->setText(FormatThousands(total));
}
