#include "despatch/shipments/ufrmEditShipment.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/uRefusal.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "orders/shipments/uShipments.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QVariant BlankAsNull(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

TfrmEditShipment::TfrmEditShipment(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmEditShipment"));
    setWindowTitle(QStringLiteral("Edit shipment"));
    if (!Opened())
        return;
    FQry1 = new TPgQuery(&dmMain->dbMain(), this);
    FQry1->setObjectName(QStringLiteral("qry1"));
    FRead = new TPgQuery(&dmMain->dbMain(), this);
    FRead->setObjectName(QStringLiteral("qryRead"));
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    FDesc = edit("edtShipmentDesc");
    MakeUpperCaseEdit(FDesc);
    for (int i = 0; i < 3; ++i)
        FRefs[i] = edit(QStringLiteral("edtShipmentRef%1").arg(i + 1).toLatin1().constData());
    auto combo = [&](const char *name) {
        auto *c = new TJHComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    FBins = combo("cmbBins");
    FCouriers = combo("cmbCouriers");
    FXDock = combo("cmbXDockLocation");
    FShipByDest = new QCheckBox(QStringLiteral("Ship by destination"), this);
    FShipByDest->setObjectName(QStringLiteral("chkShipByDest"));
    FIsXDock = new QCheckBox(QStringLiteral("Ship to Cross Dock Location"), this);
    FIsXDock->setObjectName(QStringLiteral("chkIsXDock"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Shipment"), FDesc);
    form->addRow(QStringLiteral("Bin"), FBins);
    form->addRow(QStringLiteral("Courier"), FCouriers);
    for (int i = 0; i < 3; ++i)
        form->addRow(QStringLiteral("Reference %1").arg(i + 1), FRefs[i]);
    form->addRow(QString(), FShipByDest);
    form->addRow(QString(), FIsXDock);
    form->addRow(QStringLiteral("Cross dock location"), FXDock);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK")}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FCancel = buttons[1];
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FIsXDock, &QCheckBox::toggled, this, [this] { chkIsXDockClick(); });
}

void TfrmEditShipment::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { Prepare(); });
    SetFormLoading(false);
}

void TfrmEditShipment::Prepare()
{
    if (gCore->GetSystemKey(*FRead, QStringLiteral("SHIPMENT_AREAID")).trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Shipping area is not set up"));
        FOK->setEnabled(false);
        return;
    }
    gCore->FillBinsOfAreaType(FBins, QStringLiteral("Shipping"), false, false);
    if (FBins->count() != 1)
        FBins->setCurrentIndex(-1);
    gCore->FillCouriers(FCouriers, false);
    FCouriers->setCurrentIndex(-1);
    gCore->FillLocations(FXDock, -1, true, true, false);
    FXDock->setCurrentIndex(-1);
    auto select = [](TJHComboBox *box, int key) {
        box->setCurrentIndex(int(box->ValueList().indexOf(QString::number(key))));
    };
    if (Mode == QLatin1String("EDIT")) {
        setWindowTitle(QStringLiteral("Edit shipment"));
        FDesc->setText(ShipmentDesc);
        FRefs[0]->setText(ShipmentRef1);
        FRefs[1]->setText(ShipmentRef2);
        FRefs[2]->setText(ShipmentRef3);
        select(FBins, BinID);
        select(FCouriers, CourierID);
    } else {
        setWindowTitle(QStringLiteral("Create shipment"));
        ShipmentID = GetNextSequenceValue(*FRead, QStringLiteral("GEN_SHIPMENTID"));
        FDesc->setText(QStringLiteral("S%1").arg(ShipmentID, 7, 10, QLatin1Char('0')));
        if (!DUList.isEmpty()) {
            const int courier =
                SelectInt(*FRead,
                          QStringLiteral("select oh.COURIERID from HULINE hl join ORDERLINE ol on ol.ORDERLINEID ="
                                         " hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where hl.HUID ="
                                         " :HUID and oh.COURIERID is not null order by hl.HULINEID limit 1"),
                          {{QStringLiteral("HUID"), DUList.first().toInt()}});
            if (courier > 0)
                select(FCouriers, courier);
        }
    }
    FShipByDest->setChecked(ShipByDest);
    FIsXDock->setChecked(IsXDock);
    chkIsXDockClick();
    if (IsXDock)
        select(FXDock, XDockLocationID);
}

void TfrmEditShipment::chkIsXDockClick()
{
    FXDock->setEnabled(FIsXDock->isChecked());
    if (!FIsXDock->isChecked())
        FXDock->setCurrentIndex(-1);
}

void TfrmEditShipment::btnOKClick()
{
    if (FDesc->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a shipment description"));
        return;
    }
    if (FBins->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a bin for this shipment"));
        return;
    }
    if (FCouriers->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a courier for this shipment"));
        return;
    }
    TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
    try {
        Save();
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    CloseWith(mrOk);
}

void TfrmEditShipment::Save()
{
    const int bin = FBins->ActualInt(), courier = FCouriers->ActualInt();
    const int xdock = FIsXDock->isChecked() && FXDock->currentIndex() >= 0 ? FXDock->ActualInt() : 0;
    const TSqlParams common{{QStringLiteral("BINID"), bin},
                            {QStringLiteral("COURIERID"), courier},
                            {QStringLiteral("REF1"), BlankAsNull(FRefs[0])},
                            {QStringLiteral("REF2"), BlankAsNull(FRefs[1])},
                            {QStringLiteral("REF3"), BlankAsNull(FRefs[2])},
                            {QStringLiteral("SHIPBYDEST"), FShipByDest->isChecked() ? 1 : 0},
                            {QStringLiteral("ISXDOCK"), FIsXDock->isChecked() ? 1 : 0},
                            {QStringLiteral("XDOCK"), xdock},
                            {QStringLiteral("SHIPMENTID"), ShipmentID}};
    if (Mode == QLatin1String("EDIT")) {
        // The list's row may be stale: only a shipment still open, locked against a
        // completion starting meanwhile, is changed.
        RunSQL(*FQry1, QStringLiteral("select STATUSID from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"),
               {{QStringLiteral("SHIPMENTID"), ShipmentID}});
        const bool open = !FQry1->Eof() && FQry1->FieldByName("STATUSID").AsInteger() == 1500;
        FQry1->Close();
        if (!open)
            Refuse(QStringLiteral("Shipment not open. Cannot edit."));
        // A DU whose order has no courier goes with any.
        if (SelectInt(*FQry1,
                      QStringLiteral("select count(*) from HUHEADER h join HULINE hl on hl.HUID = h.HUID join ORDERLINE ol"
                                     " on ol.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                                     " where h.SHIPMENTID = :SHIPMENTID and oh.COURIERID <> :COURIERID"),
                      {{QStringLiteral("SHIPMENTID"), ShipmentID}, {QStringLiteral("COURIERID"), courier}})
            > 0)
            Refuse(QStringLiteral("There are DU(s) in this shipment that cannot be shipped with the selected courier"));
        TSqlParams params = common;
        params.append({QStringLiteral("DESC"), FDesc->text()});
        RunSQL(*FQry1,
               QStringLiteral("update SHIPMENTS set SHIPMENTDESC = :DESC, BINID = :BINID, COURIERID = :COURIERID,"
                              " SHIPMENTREF = :REF1, SHIPMENTREF2 = :REF2, SHIPMENTREF3 = :REF3, SHIPBYDEST = :SHIPBYDEST,"
                              " ISXDOCK = :ISXDOCK, XDOCKLOCATIONID = :XDOCK where SHIPMENTID = :SHIPMENTID and STATUSID = 1500"),
               params);
        return;
    }
    TSqlParams params = common;
    params.append({QStringLiteral("DESC"), FDesc->text().trimmed()});
    params.append({QStringLiteral("UID"), gCore->User().FUID});
    params.append({QStringLiteral("CLIENTID"), HasClient ? QVariant(ClientID) : QVariant()});
    RunSQL(*FQry1,
           QStringLiteral("insert into SHIPMENTS (SHIPMENTID, BINID, SHIPMENTDESC, SHIPMENTREF, SHIPMENTREF2, SHIPMENTREF3,"
                          " CREATEUID, STATUSID, COURIERID, ISXDOCK, XDOCKLOCATIONID, SHIPBYDEST, TMPCLIENTID) values"
                          " (:SHIPMENTID, :BINID, :DESC, :REF1, :REF2, :REF3, :UID, 1500, :COURIERID, :ISXDOCK, :XDOCK,"
                          " :SHIPBYDEST, cast(:CLIENTID as integer))"),
           params);
    TCShipments shipments(*gCore, *FQry1);
    for (const QString &huID : DUList)
        shipments.AddDUToShipment(huID.toInt(), ShipmentID);
}
