/*
 * Shows ratio packs in an upper grid and the items of the current pack in a lower one. ShowClick
 * runs the pack query with the name filter, and moving through its rows fires AfterScroll, which
 * calls RatioChanged to load the items. DeleteClick collects the IDs of the selected packs, passes
 * them to TCRatioPacks and reloads through ShowClick. The AfterScroll hook is the only link from
 * cursor to items, so ShowClick takes it off while reloading and calls RatioChanged itself.
 */
#include "setup/measures/ufrmRatioPacks.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/measures/uItemRatios.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRatioPacks::TfrmRatioPacks(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmRatioPacks"));
    setWindowTitle(QStringLiteral("Base data -> Ratio Packs"));
    if (!Opened())
        return;

    const TDataGrid packs = MakeDataGrid(this, &dmMain->dbMain(), "dtRatios", "grdRatios",
                                         {{QStringLiteral("RATIOID"), QStringLiteral("ID"), 50},
                                          {QStringLiteral("RATIONAME"), QStringLiteral("Name"), 180},
                                          {QStringLiteral("CREATEDBY"), QStringLiteral("Created by"), 160},
                                          {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 130}});
    FRatios = packs.Query;
    FRatiosGrid = packs.Grid;
    // Several packs can be selected for deleting, while the item grid follows the current row
    // alone.
    FRatiosGrid->SetMultiSelect(true);
    const TDataGrid items = MakeDataGrid(
        this, &dmMain->dbMain(), "dtRatioItems", "grdRatioItems",
        {{QStringLiteral("QTY"), QStringLiteral("Qty"), 50},
         {QStringLiteral("ITEMID"), QStringLiteral("ID"), 60},
         {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 100},
         {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 100},
         {QStringLiteral("PRODUCTID"), QStringLiteral("Product ID"), 70},
         {QStringLiteral("GROUPNO"), QStringLiteral("Group"), 60},
         {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department"), 100},
         {QStringLiteral("TYPENO"), QStringLiteral("Type"), 60},
         {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
         {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 140},
         {QStringLiteral("COLOURCODE"), QStringLiteral("Colour code"), 70},
         {QStringLiteral("COLOURDESC"), QStringLiteral("Colour description"), 110},
         {QStringLiteral("SIZECODE"), QStringLiteral("Size code"), 60},
         {QStringLiteral("SIZEDESC"), QStringLiteral("Size description"), 100},
         {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110},
         {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 70},
         {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 70},
         {QStringLiteral("ITEMATT3"), QStringLiteral("ItemAtt3"), 70},
         {QStringLiteral("ITEMATT4"), QStringLiteral("ItemAtt4"), 70},
         {QStringLiteral("ITEMATT5"), QStringLiteral("ItemAtt5"), 70},
         {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 80},
         {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 80},
         {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 80},
         {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 90}});
    FItems = items.Query;
    FItemsGrid = items.Grid;
    // Deletes run on a query of their own, so the result sets behind the two grids are not
    // replaced.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Base data -> Ratio Packs"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Name"), this));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    filters->addWidget(FName);
    filters->addStretch(1);
    layout->addLayout(filters);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnShow", QStringLiteral("Show"), true}, {"btnDelete", QStringLiteral("Delete")}});
    // The indexes follow the order of the button list above; change both together.
    FShow = buttons[0];
    FDelete = buttons[1];
    layout->addWidget(FRatiosGrid, 1);
    layout->addWidget(FItemsGrid, 1);

    connect(FShow, &QPushButton::clicked, this, [this] { ShowClick(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(FRatiosGrid, &TDBGrid::TitleClick, this, [this] { ShowClick(); });
    // Errors are caught inside the hook because it is called by the query, outside the click
    // handlers.
    FRatios->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { RatioChanged(); }); };
}

TfrmRatioPacks::~TfrmRatioPacks()
{
    // FRatios is null if the constructor stopped at Opened(). The hook captures this form, so it
    // must not fire once the form is being torn down.
    if (FRatios)
        FRatios->AfterScroll = nullptr;
}

void TfrmRatioPacks::FormShow()
{
    TfrmBase::FormShow();
    ShowClick();
    SetFormLoading(false);
}

void TfrmRatioPacks::ShowClick()
{
    ShowErrorsOf([this] {
        // Remembers the current pack so the reload can return to it: with the cursor on RATIOID
        // 15, current is 15 and Locate looks for 15 afterwards. A closed or empty list gives -1,
        // which skips Locate.
        const int current = FRatios->Active() && !FRatios->IsEmpty() ? FRatios->FieldByName("RATIOID").AsInteger() : -1;
        const QString name = FName->text().trimmed();
        // Closing, executing and locating can each move the cursor. With the hook off, the items
        // are loaded once, by the RatioChanged call at the end, not for every step.
        const TDataSetNotifyEvent afterScroll = FRatios->AfterScroll;
        FRatios->AfterScroll = nullptr;
        FRatios->Close();
        FRatios->SetSQL(TCRatioPacks::ListSQL(name));
        // A name of blanks only is trimmed to empty and means no filter. ListSQL gets the same
        // trimmed name, so its text and this binding must agree on when RATIONAME exists.
        if (!name.isEmpty())
            FRatios->ParamByName("RATIONAME").SetAsString(name);
        FRatios->Execute();
        if (current > 0)
            FRatios->Locate(QStringLiteral("RATIOID"), current, 0);
        FRatios->AfterScroll = afterScroll;
        RatioChanged();
    });
}

void TfrmRatioPacks::RatioChanged()
{
    // Closing first keeps the previous pack's items from staying on screen when there is no
    // current pack.
    FItems->Close();
    if (!FRatios->Active() || FRatios->IsEmpty())
        return;
    FItems->SetSQL(TCRatioPacks::LinesSQL());
    FItems->ParamByName("RATIOID").SetAsInteger(FRatios->FieldByName("RATIOID").AsInteger());
    FItems->Execute();
}

void TfrmRatioPacks::DeleteClick()
{
    ShowErrorsOf([this] {
        // The current row alone is not enough; at least one row must be selected in the grid.
        if (FRatiosGrid->SelectedCount() == 0 || !FRatios->Active() || FRatios->IsEmpty()) {
            ShowInformation(QStringLiteral("Select a ratio first!"));
            return;
        }
        if (MessageDlg(QStringLiteral("Delete selected ratios?"), TMsgDlgType::mtConfirmation,
                       TMsgDlgButtons::mbYesNo) != mrYes)
            return;
        // The IDs are read before anything is deleted, because record numbers hold only for the
        // loaded list. Selected records 2 and 4 with RATIOID 15 and 31 give the list 15, 31.
        QList<int> ids;
        for (const int recNo : FRatiosGrid->SelectedRecNos())
            FRatiosGrid->VisitRecord(recNo, [&](TPgQuery &ds) { ids.append(ds.FieldByName("RATIOID").AsInteger()); });
        try {
            TCRatioPacks(*gCore, *FWork).Delete(ids);
        } catch (...) {
            // The list is reloaded after a failure too, so it shows what the database now holds.
            // The rethrow then passes the original error to the surrounding ShowErrorsOf.
            ShowClick();
            throw;
        }
        ShowClick();
    });
}
