/*
 * Builds three report dialogs, for receiving, delivery offloads and supplier performance, and
 * turns their inputs into arguments for TFlexCelReports. The constructors create the inputs and
 * add them to the base dialog's selection area; the overrides check them, word the messages and
 * run the report. RunReport reads the inputs afresh, except for the custom criteria of the
 * receiving dialog, which btnCustomClick stores when its dialog is accepted. The delivery checks
 * have to come before RunReport, which takes the field's text to be blank or a number.
 */
#include "reports/inbound/ufrmRepReceiving.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uSelectionCriteria.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kWholeDelivery = QStringLiteral("Delivery ID must be a whole number.");

// Blank passes and means no delivery filter. Nine digits at most keep the value inside an int:
// 999999999 is below 2147483647, while ten digits could overflow and make toInt return 0. " 42 "
// passes after trimming; "-5" and "4a" do not.
bool IsWholeDelivery(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
    return text.trimmed().isEmpty() || whole.match(text.trimmed()).hasMatch();
}

// The owner becomes the Qt parent and deletes the edit; the object name is what findChild looks it
// up by.
QLineEdit *ReceivingEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TfrmRepReceiving::TfrmRepReceiving(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepReceiving"));
    setWindowTitle(QStringLiteral("Report -> Receiving"));
    auto *grid = new QGridLayout;
    FPO = ReceivingEdit(this, "edtPO");
    FDelivery = ReceivingEdit(this, "edtDelivery");
    FCustom = new QPushButton(QStringLiteral("Custom"), this);
    FCustom->setObjectName(QStringLiteral("btnCustom"));
    FCustomText = new QPlainTextEdit(this);
    FCustomText->setObjectName(QStringLiteral("mmCustom"));
    // Display only: the report uses FCustomCondition, so text typed here would have no effect.
    FCustomText->setReadOnly(true);
    FCustomText->setMaximumHeight(60);
    FDetails = new QCheckBox(QStringLiteral("Include delivery details"), this);
    FDetails->setObjectName(QStringLiteral("chkDetails"));
    grid->addWidget(new QLabel(QStringLiteral("PO"), this), 0, 0);
    grid->addWidget(FPO, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Delivery"), this), 1, 0);
    grid->addWidget(FDelivery, 1, 1);
    grid->addWidget(FCustom, 2, 0);
    grid->addWidget(FCustomText, 2, 1);
    grid->addWidget(FDetails, 3, 1);
    Selection()->addLayout(grid);
    connect(FCustom, &QPushButton::clicked, this, [this] { btnCustomClick(); });
}

TfrmSelectionCriteria *TfrmRepReceiving::Criteria()
{
    if (!FCriteria) {
        FCriteria = new TfrmSelectionCriteria(this);
        // The form keeps the pointer and reuses the dialog, with its fields, on later clicks and
        // in RunReport. Deletion on close would leave FCriteria pointing at a destroyed object.
        FCriteria->setAttribute(Qt::WA_DeleteOnClose, false);
        // The customer caption comes from the dictionary and is empty when there is none.
        const QString customer = gDictionary ? gDictionary->GetValue(QStringLiteral("Customer")) : QString();
        // One entry per field offered: the aliased column, its caption, the tables it needs and
        // the kind of input. The aliases have to agree with those of the receiving query, as do po
        // and dh in RunReport. The table names matter because RunReport passes the dialog's table
        // list on to the report; a field on the dimension, for instance, needs ASNHUHEADER and
        // ASNHEADER as well.
        const struct
        {
            const char *field;
            QString caption;
            const char *tables;
            int kind;
        } fields[] = {
            {"cl.ClientID", QStringLiteral("Client"), "ITEMS, CUSTOMERS, CLIENTS", ckLookup},
            {"cs.CustomerID", customer, "ITEMS, CUSTOMERS", ckLookup},
            {"it.ItemAtt1", QStringLiteral("Item Att 1"), "ITEMS", ckText},
            {"it.ItemAtt2", QStringLiteral("Item Att 2"), "ITEMS", ckText},
            {"dp.DepartmentNo", QStringLiteral("Department"), "ITEMS, PRODUCTMASTER, DEPARTMENTS", ckLookup},
            {"pr.TypeNo", QStringLiteral("Type"), "ITEMS, PRODUCTMASTER", ckText},
            {"pr.ColourDesc", QStringLiteral("Colour"), "ITEMS, PRODUCTMASTER", ckText},
            {"pr.SizeDesc", QStringLiteral("Size desc"), "ITEMS, PRODUCTMASTER", ckText},
            {"pr.SKUNo", QStringLiteral("SKU"), "ITEMS, PRODUCTMASTER", ckText},
            {"po.CreateDate", QStringLiteral("PO Create date"), "POHEADER", ckDate},
            {"po.DeliveryDate", QStringLiteral("PO Delivery date"), "POHEADER", ckDate},
            {"dh.StartDate", QStringLiteral("Del Start date"), "DELIVERYHEADER", ckDate},
            {"dh.AcceptDate", QStringLiteral("Del Accept date"), "DELIVERYHEADER", ckDate},
            {"dh.Ref1", QStringLiteral("Del ref 1"), "DELIVERYHEADER", ckText},
            {"dh.Ref2", QStringLiteral("Del ref 2"), "DELIVERYHEADER", ckText},
            {"dh.Ref3", QStringLiteral("Del ref 3"), "DELIVERYHEADER", ckText},
            {"asn.ASNNo", QStringLiteral("ASN"), "ASNHEADER", ckText},
            {"asn.CreateDate", QStringLiteral("ASN Create date"), "ASNHEADER", ckDate},
            {"asnhu.ASNHUNo", QStringLiteral("ASN HU No"), "ASNHUHEADER, ASNHEADER, DIMENSIONS", ckText},
            {"dim.DimensionDesc", QStringLiteral("Dimension"), "ASNHUHEADER, ASNHEADER, DIMENSIONS", ckText},
        };
        for (const auto &f : fields)
            FCriteria->AddCriteriaField(QLatin1String(f.field), f.caption, QLatin1String(f.tables), f.kind);
    }
    return FCriteria;
}

// Cancelling leaves the earlier text and condition in place. Both are replaced together on OK, so
// what the user reads matches what the report is filtered by.
void TfrmRepReceiving::btnCustomClick()
{
    if (Criteria()->ShowModal() != mrOk)
        return;
    FCustomText->setPlainText(FCriteria->Criteria().ReadableText());
    FCustomCondition = FCriteria->Criteria().CriteriaText();
}

// Looks at PO and delivery alone, so a selection made purely through custom criteria still asks.
// Any answer but Yes returns false.
bool TfrmRepReceiving::ConfirmSelection()
{
    if (!FPO->text().trimmed().isEmpty() || !FDelivery->text().trimmed().isEmpty())
        return true;
    return MessageDlg(QStringLiteral("Executing the report without specifying a PO number or Delivery ID will take a "
                                     "while to return results. Continue?"),
                      TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo)
        == mrYes;
}

bool TfrmRepReceiving::ValidateSelection()
{
    if (IsWholeDelivery(FDelivery->text()))
        return true;
    ShowError(kWholeDelivery);
    return false;
}

QString TfrmRepReceiving::ActivityText() const
{
    return QStringLiteral("Report, Receiving");
}

// Values typed into the form travel as named parameters: PO "A1" and delivery "42" add po.PONO =
// :PONO with the text A1 and dh.DELIVERYID = :DELIVERYID with the number 42. An empty input adds
// no condition. The last argument tells the report whether a PO was given.
bool TfrmRepReceiving::RunReport(TFlexCelReports &report)
{
    TReportFilter condition;
    const QString po = FPO->text().trimmed();
    if (!po.isEmpty())
        condition.Add(QStringLiteral("po.PONO = :PONO"), QStringLiteral("PONO"), po);
    if (!FDelivery->text().trimmed().isEmpty())
        condition.Add(QStringLiteral("dh.DELIVERYID = :DELIVERYID"), QStringLiteral("DELIVERYID"),
                      FDelivery->text().trimmed().toInt());
    // Built by the criteria dialog from the fields offered above, its values quoted there.
    if (!FCustomCondition.trimmed().isEmpty())
        condition.conditions.append(FCustomCondition);
    // Reads the member, not Criteria(), so that running the report does not build the dialog just
    // to find it empty. An unopened dialog means an empty table list.
    const QStringList tables = FCriteria ? FCriteria->TablesList() : QStringList();
    auto query1 = report.SetupQuery();
    auto query2 = report.SetupQuery();
    return report.ReportReceiving(*query1, *query2, FDetails->isChecked(), tables, condition, !po.isEmpty());
}

// ---- delivery offloads

TfrmRepDeliveryOffloads::TfrmRepDeliveryOffloads(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepDeliveryOffloads"));
    setWindowTitle(QStringLiteral("Report -> Delivery Offloads"));
    AddDateRange();
    auto *grid = new QGridLayout;
    FDelivery = ReceivingEdit(this, "edtDeliveryID");
    grid->addWidget(new QLabel(QStringLiteral("Delivery"), this), 0, 0);
    grid->addWidget(FDelivery, 0, 1);
    Selection()->addLayout(grid);
}

QString TfrmRepDeliveryOffloads::ReversedRangeText() const
{
    return QStringLiteral("Your end date cannot be before than your start date.");
}

// A blank delivery is accepted here too; the date range then does the narrowing.
bool TfrmRepDeliveryOffloads::ValidateSelection()
{
    if (IsWholeDelivery(FDelivery->text()))
        return true;
    ShowError(kWholeDelivery);
    return false;
}

QString TfrmRepDeliveryOffloads::ActivityText() const
{
    return QStringLiteral("Report delivery offloads");
}

bool TfrmRepDeliveryOffloads::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // The delivery goes over as trimmed text, not as a number, and is an empty string when none
    // was entered.
    return report.ReportDeliveryOffloads(*query, FDelivery->text().trimmed(), DateFrom(), DateTo());
}

// ---- supplier performance

TfrmSupplierPerf::TfrmSupplierPerf(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmSupplierPerf"));
    setWindowTitle(QStringLiteral("Report -> Supplier Performance"));
    AddDateRange();
    auto *grid = new QGridLayout;
    FSuppliers = new TJHComboBox(this);
    FSuppliers->setObjectName(QStringLiteral("cmbSuppliers"));
    FClients = new TJHComboBox(this);
    FClients->setObjectName(QStringLiteral("cmbClientFilter"));
    FPOSKU = new QCheckBox(QStringLiteral("Include PO and SKU"), this);
    FPOSKU->setObjectName(QStringLiteral("chkPOSKU"));
    grid->addWidget(new QLabel(QStringLiteral("Supplier"), this), 0, 0);
    grid->addWidget(FSuppliers, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Filter by Client"), this), 1, 0);
    grid->addWidget(FClients, 1, 1);
    grid->addWidget(FPOSKU, 2, 1);
    Selection()->addLayout(grid);
}

// Fills the lists before an entry is selected, as setCurrentIndex(0) needs an item to select. Each
// showing starts again from the first entry, so an earlier choice is not kept. gCore must exist by
// then.
void TfrmSupplierPerf::FormShow()
{
    gCore->FillLocationsByNo(FSuppliers, true, false);
    gCore->FillClientsByNo(FClients, true, false);
    FSuppliers->setCurrentIndex(0);
    FClients->setCurrentIndex(0);
    TfrmReportBase::FormShow();
}

QString TfrmSupplierPerf::ReversedRangeText() const
{
    return QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry.");
}

QString TfrmSupplierPerf::ActivityText() const
{
    return QStringLiteral("Suppliers Performance");
}

// The entry "[all]" becomes an empty string for supplier or client; for other entries gCore
// supplies the number behind the selection, which is what the report is given, not the text on
// screen.
bool TfrmSupplierPerf::RunReport(TFlexCelReports &report)
{
    const QString supplier =
        FSuppliers->currentText() == QLatin1String("[all]") ? QString() : gCore->GetSelectedLocationNo(FSuppliers);
    const QString client =
        FClients->currentText() == QLatin1String("[all]") ? QString() : gCore->GetSelectedClientNo(FClients);
    auto query = report.SetupQuery();
    return report.ReportSupplierPerformance(*query, supplier, FPOSKU->isChecked(), client, DateFrom(), DateTo());
}
