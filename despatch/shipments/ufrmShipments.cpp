#include "despatch/shipments/ufrmShipments.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/shipments/ufrmRepShipmentNote.h"
#include "despatch/shipments/uShipmentEnquiry.h"
#include "orders/shipments/uShipments.h"
#include "core/grid/uFilterPanel.h"
#include "labels/uLabels.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The first shipments date from June 2008; "[all]" reaches back to then.
const QDate kFirstShipmentDate(2008, 6, 1);
// Record-position slot of the shipment list.
const int kShipmentsSlot = 1;

} // namespace

std::function<void(TfrmRepShipmentNote &)> TfrmShipments::ShowShipmentNoteDialog = [](TfrmRepShipmentNote &form) {
    form.exec();
};

TfrmShipments::TfrmShipments(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmShipments"));
    setWindowTitle(QStringLiteral("Shipments"));
    if (!Opened())
        return;
    OnInputText = [](QString &result, const QString &caption, const QString &message, const QString &defaultText) {
        return InputQuery(result, caption, message, defaultText);
    };

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("Panel10"));
    TFilterPanelLayout filters(panel, 3);
    FShipmentNo = filters.Edit(QStringLiteral("edtShipmentNo"), QStringLiteral("Shipment"));
    FShipmentRef = filters.Edit(QStringLiteral("edtShipmentRef"), QStringLiteral("Reference"));
    FOrderNo = filters.Edit(QStringLiteral("edtOrderNo"), QStringLiteral("Order"));
    FQuickDate = filters.Combo("cmbQuickDate", QStringLiteral("Created"));
    for (const char *item : {"[all]", "Today only", "Last 2 days", "Last 7 days", "Last 30 days"})
        FQuickDate->AddItem(QLatin1String(item), QString::number(FQuickDate->count()));
    FFrom = filters.Date("dtpFrom", QStringLiteral("From"));
    FTo = filters.Date("dtpTo", QStringLiteral("To"));
    FShow = new QPushButton(QStringLiteral("Show"), panel);
    FShow->setObjectName(QStringLiteral("btnShowShipments"));
    FShow->setDefault(true);
    filters.Place(QString(), FShow);
    ClickOnEnter(panel, FShow);

    const TDataGrid shipments = MakeDataGrid(this, &dmMain->dbMain(), "dtShipments", "grdShipmentHeaders",
                                             {{"shipmentdesc", "Shipment", 100},
                                              {"shipmentref", "Reference 1", 90},
                                              {"shipmentref2", "Reference 2", 90},
                                              {"shipmentref3", "Reference 3", 90},
                                              {"couriername", "Courier", 80},
                                              {"createdate", "Created", 120},
                                              {"createuser", "Created by", 100},
                                              {"shippeddate", "Shipped date", 120},
                                              {"shippeduser", "Shipped by", 100},
                                              {"exported", "Exported", 60, true}});
    FShipments = shipments.Query;
    FShipmentsGrid = shipments.Grid;
    const TDataGrid lines = MakeDataGrid(this, &dmMain->dbMain(), "dtShipmentLines", "grdShipmentLines",
                                         {{"orderno", "Order", 90},
                                          {"huno", "DU", 90},
                                          {"invoiceno", "Invoice", 80},
                                          {"invoiceref", "Invoice ref", 80},
                                          {"invoicedate", "Invoice date", 100},
                                          {"clientdesc", "Client", 100},
                                          {"customerdesc", "Customer", 100},
                                          {"itematt1", "ItemAtt1"},
                                          {"itematt2", "ItemAtt2"},
                                          {"itemattvalue1", "ItemAttValue1"},
                                          {"itemattvalue2", "ItemAttValue2"},
                                          {"itemattvalue3", "ItemAttValue3"},
                                          {"styleno", "Style", 80},
                                          {"styledesc", "Style description", 120},
                                          {"colourdesc", "Colour", 70},
                                          {"sizedesc", "Size", 50},
                                          {"skuno", "SKU", 90},
                                          {"unitqty", "Shipped", 60}});
    FLines = lines.Query;
    FLinesGrid = lines.Grid;
    FQry1 = new TPgQuery(&dmMain->dbMain(), this);
    FQry1->setObjectName(QStringLiteral("qry1"));
    GridColumnSetVisible(FShipmentsGrid, QStringLiteral("createuser"), false);

    FPopup = MakeGridPopup(FShipmentsGrid, "ppRPLOrderHeader", this);
    const auto item = [this](const char *name, const char *caption, void (TfrmShipments::*handler)()) {
        QAction *action = FPopup->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
        return action;
    };
    item("mnuPrintShipmentNote", "Print shipment note", &TfrmShipments::mnuPrintShipmentNoteClick);
    item("mnuPrintShipmentLabel", "Print shipment label", &TfrmShipments::mnuPrintShipmentLabelClick);
    FPopup->addSeparator()->setObjectName(QStringLiteral("N1"));
    item("mnuEditReference", "Edit reference", &TfrmShipments::mnuEditReferenceClick)->setVisible(false);
    item("mnuShipmentReExport", "Flag For Re-Export", &TfrmShipments::mnuShipmentReExportClick)->setVisible(false);
    // A completion that never came back leaves its shipment closing for good; this hands it back.
    item("mnuResetStuckShipment", "Reset stuck shipment", &TfrmShipments::mnuResetStuckShipmentClick);
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppRPLOrderHeaderPopup(); });

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(MakeGroupBox(this, "gbShipments", QStringLiteral("Shipments"), FShipmentsGrid));
    splitter->addWidget(MakeGroupBox(this, "gbShipmentLines", QStringLiteral("Shipment detail"), FLinesGrid));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(splitter, 1);

    FShipments->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowShipmentLines(); }); };
    FShipments->AfterOpen = [this](TPgQuery &q) {
        if (q.IsEmpty())
            FLines->Close();
    };
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowShipments(); }); });
    connect(FQuickDate, &TJHComboBox::changed, this, [this] { cmbQuickDateChange(); });
    FQuickDate->setCurrentIndex(0);
    cmbQuickDateChange();
}

TfrmShipments::~TfrmShipments() = default;

void TfrmShipments::FormShow()
{
    TfrmBase::FormShow();
    FQuickDate->setCurrentIndex(0);
    cmbQuickDateChange();
    GridColumnSetVisible(FShipmentsGrid, QStringLiteral("exported"), true);
    for (const char *name : {"N1", "mnuEditReference", "mnuShipmentReExport"})
        findChild<QAction *>(QLatin1String(name))->setVisible(true);
    ppRPLOrderHeaderPopup();
}

void TfrmShipments::cmbQuickDateChange()
{
    const QDate today = QDate::currentDate();
    const int days[] = {-1, 0, 2, 7, 30};
    const int index = FQuickDate->currentIndex();
    FTo->setDate(today);
    if (index >= 0 && index < int(std::size(days)))
        FFrom->setDate(days[index] < 0 ? kFirstShipmentDate : today.addDays(-days[index]));
}

TShipmentFilter TfrmShipments::Filter() const
{
    TShipmentFilter f;
    f.From = FFrom->date();
    f.To = FTo->date();
    f.ShipmentDesc = FShipmentNo->text().trimmed();
    f.Reference = FShipmentRef->text().trimmed();
    f.OrderNo = FOrderNo->text().trimmed();
    return f;
}

void TfrmShipments::ShowShipments()
{
    if (!gCore->ConfirmLongSearch(findChild<QWidget *>(QStringLiteral("Panel10")), 2))
        return;
    dmMain->UpdateActivity(QStringLiteral("Shipment enquiry"));
    RunShipments();
}

void TfrmShipments::RunShipments()
{
    const bool wasOpen = FShipments->Active();
    if (wasOpen)
        SaveRecordPosition(*FShipments, kShipmentsSlot);
    TCShipmentEnquiry(*gCore, *FQry1).OpenShipments(*FShipments, Filter());
    if (wasOpen)
        RestoreRecordPosition(*FShipments, kShipmentsSlot);
    ShowShipmentLines();
    ppRPLOrderHeaderPopup();
}

void TfrmShipments::ShowShipmentLines()
{
    if (!HasShipments()) {
        FLines->Close();
        return;
    }
    TCShipmentEnquiry::OpenLines(*FLines, CurrentShipmentID());
}

bool TfrmShipments::HasShipments() const
{
    return FShipments->Active() && !FShipments->IsEmpty();
}

int TfrmShipments::CurrentShipmentID() const
{
    return FShipments->FieldByName("shipmentid").AsInteger();
}

void TfrmShipments::ppRPLOrderHeaderPopup()
{
    const bool listed = HasShipments();
    const bool canEdit = gCore->HasAction(QStringLiteral("EditShipment"));
    findChild<QAction *>(QStringLiteral("mnuPrintShipmentNote"))->setEnabled(listed);
    findChild<QAction *>(QStringLiteral("mnuPrintShipmentLabel"))->setEnabled(listed);
    findChild<QAction *>(QStringLiteral("mnuEditReference"))->setEnabled(listed && canEdit);
    findChild<QAction *>(QStringLiteral("mnuShipmentReExport"))->setEnabled(listed && canEdit);
    findChild<QAction *>(QStringLiteral("mnuResetStuckShipment"))->setEnabled(CurrentIsStuck());
}

bool TfrmShipments::CurrentIsStuck()
{
    return HasShipments() && gCore->HasAction(QStringLiteral("CompleteShipment"))
           && FShipments->FieldByName("statusid").AsInteger() == 1525
           && TCStuckShipment(*gCore, *FQry1).IsStuck(CurrentShipmentID());
}

void TfrmShipments::mnuPrintShipmentNoteClick()
{
    if (!HasShipments())
        return;
    TfrmRepShipmentNote form(this);
    form.ShipmentDesc = FShipments->FieldByName("shipmentdesc").AsString();
    ShowShipmentNoteDialog(form);
}

void TfrmShipments::mnuPrintShipmentLabelClick()
{
    if (!HasShipments())
        return;
    if (TCLabels(*gCore, *FQry1).PrintShipmentLabel(CurrentShipmentID()))
        ShowInformation(QStringLiteral("Labels printed successfully!"));
}

void TfrmShipments::mnuEditReferenceClick()
{
    if (!HasShipments() || !gCore->HasAction(QStringLiteral("EditShipment")))
        return;
    if (FShipments->FieldByName("statusid").AsInteger() != 1550) {
        ShowInformation(QStringLiteral("Only closed shipments can be edited."));
        return;
    }
    const QString shown = FShipments->FieldByName("shipmentref").AsString();
    const TLoadedRows loaded = TLoadedRows::Current(*FShipments);
    const int shipmentID = CurrentShipmentID();
    QString reference;
    if (OnInputText(reference, QStringLiteral("Edit Reference"), QStringLiteral("Enter the shipment reference:"),
                    shown) != mrOk)
        return;
    bool edited = false;
    try {
        edited = TCShipmentEnquiry(*gCore, *FQry1).EditReference(shipmentID, loaded, reference);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    if (!edited) {
        ShowInformation(QStringLiteral("Only closed shipments can be edited."));
        return;
    }
    RunShipments();
}

void TfrmShipments::mnuShipmentReExportClick()
{
    if (!HasShipments() || !gCore->HasAction(QStringLiteral("EditShipment")))
        return;
    TCShipmentEnquiry(*gCore, *FQry1).FlagForReExport(CurrentShipmentID());
    RunShipments();
}

void TfrmShipments::mnuResetStuckShipmentClick()
{
    if (!CurrentIsStuck())
        return;
    if (MessageDlg(QStringLiteral("Set shipment ") + FShipments->FieldByName("shipmentdesc").AsString()
                       + QStringLiteral(" back to open? Its completion never came back."),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
        != mrYes)
        return;
    bool reset = false;
    {
        TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
        reset = TCStuckShipment(*gCore, *FQry1).Reset(CurrentShipmentID());
        transaction.Commit();
    }
    if (!reset)
        ShowWarning(QStringLiteral("The shipment is no longer closing: it was completed or reset meanwhile."));
    RunShipments();
}
