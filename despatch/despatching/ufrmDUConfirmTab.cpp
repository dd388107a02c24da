// The order-processing screen's "DU Confirm" tab: identifying and confirming a DU, the
// prints after a confirmation, the DU lookup and the label reprints.
#include "despatch/despatching/ufrmDUConfirmTab.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/despatching/uConfirmPrints.h"
#include "despatch/despatching/ufrmDUConfirm.h"
#include "despatch/despatching/ufrmRepDUConfirmNote.h"
#include "labels/forms/ufrmRepConsignmentNote.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/uOrderLabels.h"
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// One row per DU and order of its lines; the conditions come bound.
const QString kDUConfirmListSelect = QStringLiteral(
    "select h.HUID as huid, h.HUNO as huno, b.BINNO as binno, h.HUWEIGHT as huweight, h.CREATEDATE as createdate,"
    " oh.XDP as xdp, oh.DESTREF as destref, oh.ORDERNO as orderno, oh.DUEDATE as duedate, oh.DESTHUB as desthub,"
    " sum(hl.UNITQTY) as unitqty, %1 as oldhu,"
    " trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as createuser"
    " from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
    " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join BINS b on b.BINID = h.BINID left join SYSUSERS u on u.UID = h.CREATEUID"
    " where (cast(:AREAID as integer) is null or b.AREAID = :AREAID) and %2"
    " group by h.HUID, h.HUNO, b.BINNO, h.HUWEIGHT, h.CREATEDATE, oh.ORDERID, oh.XDP, oh.DESTREF, oh.ORDERNO,"
    " oh.DUEDATE, oh.DESTHUB, u.USERNAME, u.USERSURNAME");

// The columns the DU list may be sorted by. RunDUConfirmList puts these names into the statement
// text, so a sort entry that is not listed here is dropped. A new grid column needs its select
// alias added in lower case, or a click on its title will not sort.
const QStringList kDUConfirmListFields{"huno",    "binno",   "huweight", "createuser", "createdate", "orderno",
                                       "duedate", "desthub", "unitqty",  "oldhu",      "xdp",        "destref"};

// Pads with zeros to at least three digits, 12 giving "012"; longer numbers are shown in full.
QString ConfirmTabThree(int value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

} // namespace

// BuildIdentify has to come first: it creates the page's layout and the popup action that
// BuildLabelOptions then extends and looks up by name.
TfrmDUConfirmTab::TfrmDUConfirmTab(const TProcessOrdersContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsDUConfirm"));
    auto query = [this](const char *name) {
        auto *q = new TPgQuery(FContext.Connection, this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    // FLookups reads settings, bins and the shipment instruction. FPrints is kept for labels and
    // spool rows, so the transactions opened for printing run on a query that the lookups do not
    // use.
    FLookups = query("qryDUConfirmLookups");
    FPrints = query("qryDUConfirmPrints");
    BuildIdentify();
    BuildLabelOptions();
}

TfrmDUConfirmTab::~TfrmDUConfirmTab() = default;

void TfrmDUConfirmTab::FormShow()
{
    // The two steps are wrapped separately, so an error while filling the areas is reported on its
    // own and does not decide whether the button below is set.
    ShowErrorsOf([this] { gCore->FillAreas(FConfirmAreas, -1, false, true); });
    ShowErrorsOf([this] {
        // The key disables, so the button is enabled when it is not set.
        findChild<QPushButton *>(QStringLiteral("btnDUConfirmUnConfirmed"))
            ->setEnabled(!gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUCONF_DISABLE_UNCONFIRMED")));
    });
}

// Replaceable, so that Run can be driven without a real modal dialog. IdentifyDU passes it to Run,
// which treats mrOk as confirmed and every other result as not confirmed.
std::function<TModalResult(TfrmDUConfirm &)> TfrmDUConfirmTab::ShowDUConfirmDialog = [](TfrmDUConfirm &dialog) {
    return dialog.ShowModal();
};

// Opens the confirmation note's own form with the DU number already filled in and waits until it
// is closed. It is replaceable for the same reason as the dialog above.
std::function<void(QWidget *, const QString &)> TfrmDUConfirmTab::ShowDUConfirmNote = [](QWidget *owner,
                                                                                         const QString &duNo) {
    TfrmRepDUConfirmNote form(owner, &dmMain->dbMain());
    form.SetShowErrors(true);
    form.SetPresetDUNo(duNo);
    form.exec();
};

// Builds the identify box, the summary of the last confirmed DU, the lookup list and the line
// detail. Many widgets are later found by object name, among them the summary labels and the
// un-confirmed button, so these names are part of how the class works.
void TfrmDUConfirmTab::BuildIdentify()
{
    QWidget *page = this;
    auto *identify = new QWidget(page);
    auto *idLayout = new QGridLayout(identify);
    FDUCDUNo = TabUpperEdit(identify, "edtDUCDUNo");
    // A scanner that ends its input with Enter therefore starts the same path as the button.
    OnEnterKey(FDUCDUNo, [this] { ShowErrorsOf([this] { IdentifyDU(); }); });
    auto *identifyButton = new QPushButton(QStringLiteral("Indentify DU"), identify);
    identifyButton->setObjectName(QStringLiteral("btnDUIdentify"));
    FTargetBin = new TJHComboBox(identify);
    FTargetBin->setObjectName(QStringLiteral("cmbTargetBin"));
    auto *messagePanel = new QWidget(identify);
    messagePanel->setObjectName(QStringLiteral("pnlDUCMessage"));
    FDUCMessage = TabValueLabel(messagePanel, "lblDUCMessage", QString());
    FDUCMessage->setAlignment(Qt::AlignCenter);
    FDUCMessage->setWordWrap(true);
    (new QVBoxLayout(messagePanel))->addWidget(FDUCMessage);
    idLayout->addWidget(new QLabel(QStringLiteral("DU"), identify), 0, 0);
    idLayout->addWidget(FDUCDUNo, 0, 1);
    idLayout->addWidget(identifyButton, 0, 2);
    idLayout->addWidget(new QLabel(QStringLiteral("Target bin"), identify), 1, 0);
    idLayout->addWidget(FTargetBin, 1, 1, 1, 2);
    idLayout->addWidget(messagePanel, 2, 0, 1, 3);

    auto *last = new QWidget(page);
    auto *lastLayout = new QGridLayout(last);
    const std::pair<const char *, const char *> summary[] = {{"lblDUCLastDUNo", "DU"},
                                                             {"lblDUCLastOrder", "Order"},
                                                             {"lblDUCLastSequence", "Sequence"},
                                                             {"lblDUCLastRemaining", "Remaining"},
                                                             {"lblDUCLastWeight", "Weight"},
                                                             {"lblDUCLastCourier", "Courier"},
                                                             {"lblDUCLastQty", "Qty"}};
    // After the loop row points below the last of the summary lines, which is where the shipment
    // message goes, across both columns.
    int row = 0;
    for (const auto &[name, caption] : summary) {
        lastLayout->addWidget(new QLabel(QLatin1String(caption), last), row, 0);
        lastLayout->addWidget(TabValueLabel(last, name), row++, 1);
    }
    FSendToShipment = TabValueLabel(last, "lblSendToShipmentMessage", QString());
    FSendToShipment->setAlignment(Qt::AlignCenter);
    lastLayout->addWidget(FSendToShipment, row, 0, 1, 2);

    auto *lookup = new QWidget(page);
    auto *lookupLayout = new QVBoxLayout(lookup);
    auto *bar = new QHBoxLayout;
    FLookupDUNo = TabUpperEdit(lookup, "edtDUConfirmDUNo");
    FLookupOrderNo = TabUpperEdit(lookup, "edtDUConfirmOrderNo");
    FConfirmAreas = new TJHComboBox(lookup);
    FConfirmAreas->setObjectName(QStringLiteral("cmbConfirmAreas"));
    auto *show = new QPushButton(QStringLiteral("Show"), lookup);
    show->setObjectName(QStringLiteral("btnDUConfirmLookup"));
    auto *unconfirmed = new QPushButton(QStringLiteral("Show un-confirmed"), lookup);
    unconfirmed->setObjectName(QStringLiteral("btnDUConfirmUnConfirmed"));
    bar->addWidget(new QLabel(QStringLiteral("DU"), lookup));
    bar->addWidget(FLookupDUNo);
    bar->addWidget(new QLabel(QStringLiteral("Order"), lookup));
    bar->addWidget(FLookupOrderNo);
    bar->addWidget(new QLabel(QStringLiteral("Area"), lookup));
    bar->addWidget(FConfirmAreas);
    bar->addWidget(show);
    bar->addWidget(unconfirmed);
    bar->addStretch(1);
    const TDataGrid list = MakeDataGrid(lookup, &dmMain->dbMain(), "dtDUConfirm", "grdDUConfirm",
                                        {{"huno", "DU"},
                                         {"binno", "Bin"},
                                         {"huweight", "Weight"},
                                         {"createuser", "Created by"},
                                         {"createdate", "Created"},
                                         {"orderno", "Order"},
                                         {"duedate", "Due date"},
                                         {"desthub", "HUB"},
                                         {"unitqty", "Qty"},
                                         {"oldhu", ">24h", 40, true},
                                         {"xdp", "WHShip. No."},
                                         {"destref", "Invoice Nr."}});
    FDUConfirm = list.Query;
    FDUConfirmGrid = list.Grid;
    // Several rows can be marked for "Print labels for selected DU(s)".
    FDUConfirmGrid->SetMultiSelect(true);
    // oldhu is computed by the select. It is 1 for a DU that is too old by the rule of the list
    // shown, and the DU number is then drawn in red.
    FDUConfirmGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &dataSet, TGridDrawCell &cell) {
        if (cell.Column && cell.Column->FieldName() == QLatin1String("huno") &&
            dataSet.FieldByName("oldhu").AsInteger() == 1)
            cell.Foreground = Qt::red;
    };
    // Moving to another row loads that DU's lines into the detail grid. An empty list has no row
    // to read huid from and is skipped.
    FDUConfirm->AfterScroll = [this](TPgQuery &q) {
        if (!q.IsEmpty())
            ShowErrorsOf([this, &q] { ShowDULines(q.FieldByName("huid").AsInteger()); });
    };
    QMenu *popup = MakeGridPopup(FDUConfirmGrid, "ppDUConfirm", this);
    QAction *labels = popup->addAction(QStringLiteral("Print despatch labels"));
    // Its click is connected in BuildLabelOptions, which finds the action by this name.
    labels->setObjectName(QStringLiteral("mnuReprintDespatchLabels"));
    QAction *note = popup->addAction(QStringLiteral("Print confirmation note"));
    note->setObjectName(QStringLiteral("mnuPrintConfirmationNote"));
    connect(note, &QAction::triggered, this, [this] { ShowErrorsOf([this] { mnuPrintConfirmationNoteClick(); }); });
    // The state of the actions is worked out each time the menu opens, because it depends on the
    // list at that moment.
    connect(popup, &QMenu::aboutToShow, this, [this] { UpdateDUConfirmPopup(); });
    lookupLayout->addLayout(bar);
    lookupLayout->addWidget(FDUConfirmGrid, 1);

    const TDataGrid lines = MakeDataGrid(page, &dmMain->dbMain(), "qryDULines", "grdDULines",
                                         {{"departmentdesc", "Dep"},
                                          {"styleno", "Style"},
                                          {"styledesc", "Style description"},
                                          {"colourcode", "Colour"},
                                          {"colourdesc", "Colour description"},
                                          {"sizedesc", "Size"},
                                          {"skuno", "SKU"},
                                          {"unitqty", "Unit Qty"},
                                          {"statusdesc", "Status"}});
    FDULines = lines.Query;
    FDULinesSource = lines.Source;
    FDULinesGrid = lines.Grid;
    // Sorting is done by the database, so a click on a title runs the select again for the DU
    // remembered in FDULinesHU.
    connect(FDULinesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowDULines(FDULinesHU); }); });

    auto *top = new QHBoxLayout;
    top->addWidget(MakeGroupBox(page, "gbIdentifyDU", QStringLiteral(" Identify DU "), identify), 1);
    top->addWidget(MakeGroupBox(page, "gbLastDU", QStringLiteral("Last successfully confirmed DU"), last), 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(MakeGroupBox(page, "gbDULookup", QStringLiteral(" DU Lookup "), lookup), 2);
    layout->addWidget(MakeGroupBox(page, "gbDUDetail", QStringLiteral(" DU detail "), FDULinesGrid), 1);

    connect(identifyButton, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { IdentifyDU(); }); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnDUConfirmLookupClick(); }); });
    connect(unconfirmed, &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnDUConfirmUnConfirmedClick(); }); });
    connect(FDUConfirmGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { grdDUConfirmTitleClick(); }); });
}

// Takes a DU from its number to the finished confirmation: settle the target bin, bring the DU
// into the lookup list, load it, let the dialog confirm it, then print and refresh. Once the
// dialog exists, every way out calls restart, so the field is empty and focused for the next DU.
// The two early returns keep the typed number.
void TfrmDUConfirmTab::IdentifyDU()
{
    const QString duNo = FDUCDUNo->text().trimmed();
    if (duNo.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a DU number first."));
        return;
    }
    FDUCMessage->clear();
    // With the courier bin in use the dialog takes the target bin from the order's courier, and
    // the combo box is not consulted.
    const bool courierBin = gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUCONF_USE_COURIER_BIN"));
    int targetBin = -1;
    if (!courierBin) {
        // FillTargetBins leaves no entry selected, so the user has to choose a bin once before the
        // first DU can be confirmed.
        if (FTargetBin->count() == 0 || FTargetBin->currentIndex() < 0) {
            ShowInformation(QStringLiteral("Please select a target bin from the list."));
            return;
        }
        targetBin = FTargetBin->ActualInt();
    }
    auto restart = [this] {
        FDUCDUNo->clear();
        FDUCDUNo->setFocus();
    };
    // Lives on the stack for this one DU, so nothing of it carries over to the next. The result is
    // copied out by Run.
    TfrmDUConfirm dialog(FContext.Screen);
    dialog.DUNo = duNo;
    dialog.UseCourierBin = courierBin;
    if (!courierBin)
        dialog.TargetBinID = targetBin;
    // Done before loading, so the list and the detail can already show the DU when LoadDU fails
    // and the user wants to see why.
    ShowInDUConfirmList(duNo);
    // The reason goes into the message panel instead of a message box, so the next number can be
    // entered without closing anything.
    if (!dialog.LoadDU()) {
        FDUCMessage->setText(dialog.LoadError);
        restart();
        return;
    }
    // A refusal of the order part is told before the dialog would show: it never opens.
    if (!dialog.ReadyToShow()) {
        restart();
        return;
    }
    const TDUConfirmResult confirmed = dialog.Run(ShowDUConfirmDialog);
    // Cancelled or refused: nothing is printed and the summary keeps showing the DU confirmed
    // before.
    if (!confirmed.Confirmed) {
        restart();
        return;
    }
    // Reached only after the dialog ended with OK, so printing never precedes the confirmation.
    AfterDUConfirmed(confirmed);
    // The confirmed DU's row and lines show what it is now.
    RefreshDUConfirmList();
    restart();
}

// The lookup lists the DU being identified: a list of other DUs or of another order
// ("Show") gives way to this DU's; the un-confirmed list stays, on the DU's row.
void TfrmDUConfirmTab::ShowInDUConfirmList(const QString &duNo)
{
    // A list that already holds the DU is kept with its filter and sorting; Locate only moves to
    // the row.
    if (FDUConfirm->Active() && !FDUConfirm->IsEmpty() && FDUConfirm->Locate(QStringLiteral("huno"), duNo))
        return;
    // The un-confirmed list is left alone even when the DU is not in it.
    if (FDUConfirm->Active() && FLookupMode == 2)
        return;
    // The lookup refuses a DU number together with an order number, so with a list open the order
    // field is emptied before it runs.
    FLookupDUNo->setText(duNo);
    if (FDUConfirm->Active())
        FLookupOrderNo->clear();
    btnDUConfirmLookupClick();
}

// Runs the select that produced the current list once more. The lookup is left out when both
// search fields are filled, because it would only answer with its "not both" message right after a
// successful confirmation.
void TfrmDUConfirmTab::RefreshDUConfirmList()
{
    if (!FDUConfirm->Active())
        return;
    if (FLookupMode == 2)
        btnDUConfirmUnConfirmedClick();
    else if (FLookupDUNo->text().trimmed().isEmpty() || FLookupOrderNo->text().trimmed().isEmpty())
        btnDUConfirmLookupClick();
}

void TfrmDUConfirmTab::AfterDUConfirmed(const TDUConfirmResult &du)
{
    // The summary comes first, so the screen names the confirmed DU even while the prints are
    // still running or one of them reports a failure.
    ShowLastConfirmedDU(du);
    PrintAfterDUConfirm(du);
    // Optional and independent of the prints, whose failures are collected and do not stop this
    // step.
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUCONF_DISPLAY_SENDTOSHIPMENT")))
        ShowShipmentInstruction(du.OrderID);
}

void TfrmDUConfirmTab::ShowLastConfirmedDU(const TDUConfirmResult &du)
{
    // The result of findChild is used unchecked, so each name passed below has to match a label
    // made in BuildIdentify.
    auto label = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QLatin1String(name))->setText(text);
    };
    // More than a display: btnReprintLastDULabelsClick reads the number back from this label, so
    // it must hold the bare DU number.
    label("lblDUCLastDUNo", du.DUNo.trimmed());
    label("lblDUCLastCourier", du.CourierName);
    // Two decimals at all times: 12.5 shows as "12.50 kg".
    label("lblDUCLastWeight", QString::number(du.Weight, 'f', 2) + QStringLiteral(" kg"));
    label("lblDUCLastQty", FormatThousands(du.UnitQty));
    label("lblDUCLastOrder", du.OrderNo);
    // For a DU of several orders the dialog leaves both numbers at 0, which shows as "000 of 000".
    label("lblDUCLastSequence", ConfirmTabThree(du.DUPosition) + QStringLiteral(" of ") + ConfirmTabThree(du.DUCount));
    label("lblDUCLastRemaining", ConfirmTabThree(du.DUsRemaining));
}

// The confirmation is already committed. Each print runs on its own (a spool row in a
// short transaction of its own), so one that fails leaves the others to be done; the
// user is told which failed.
void TfrmDUConfirmTab::PrintAfterDUConfirm(const TDUConfirmResult &du)
{
    QStringList failed;
    // Passed to both print methods as the wrapper for each document. It turns an exception into
    // one line, such as "Invoice: " followed by the error text, and returns normally so that the
    // next print still runs.
    const TPrintAttempt attempt = [&failed](const QString &what, const std::function<void()> &print) {
        try {
            print();
        } catch (const std::exception &e) {
            failed.append(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    };
    // The spool rows are written first, then the labels and notes are printed. Settings read
    // between the attempts are not covered by the wrapper, so an error there ends the whole run.
    SpoolAfterDUConfirm(du, attempt);
    PrintDocumentsAfterDUConfirm(du, attempt);
    if (!failed.isEmpty())
        ShowError(QStringLiteral("DU ") + du.DUNo.trimmed() +
                  QStringLiteral(" is confirmed, but these prints failed:\r\n") + failed.join(QStringLiteral("\r\n")));
}

// The rows the report service prints: the invoice and the DU manifest.
void TfrmDUConfirmTab::SpoolAfterDUConfirm(const TDUConfirmResult &du, const TPrintAttempt &attempt)
{
    // One printer code serves both the invoice and the manifest.
    const QString printer = gCore->GetSystemKey(*FLookups, QStringLiteral("DUCONF_DUMANIFESTPRINTERCODE"));
    // Runs one write in its own transaction. An exception from write skips the Commit and goes on
    // to attempt, which records it; an invoice already committed is not affected by a manifest
    // that fails.
    auto spool = [this](const std::function<void(TCConfirmPrints &)> &write) {
        TQueryTransaction transaction = StartQueryTransaction(*FPrints, false);
        TCConfirmPrints prints(*gCore, *FPrints);
        write(prints);
        transaction.Commit();
    };
    // The invoice depends on a flag read with the order, the manifest on a system key alone. A DU
    // of several orders has no print flags set, so it can get a manifest here but no invoice.
    if (du.PrintInvoice)
        attempt(QStringLiteral("Invoice"),
                [&] { spool([&](TCConfirmPrints &prints) { prints.SpoolInvoice(du.OrderID, printer); }); });
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUCONF_PRINTDUMANIFEST")))
        attempt(QStringLiteral("DU manifest"),
                [&] { spool([&](TCConfirmPrints &prints) { prints.SpoolDUManifest(du.HUID, printer); }); });
}

// The labels and the notes printed here: the despatch note with the order's first DU, the
// consignment note after its last.
void TfrmDUConfirmTab::PrintDocumentsAfterDUConfirm(const TDUConfirmResult &du, const TPrintAttempt &attempt)
{
    // The labels depend on no flag and are attempted for every confirmed DU.
    attempt(QStringLiteral("Despatch labels"),
            [&] { TCOrderLabels(*gCore, *FPrints).PrintDULabels(du.DUNo, false, false); });
    // The first DU is the one that leaves all others open: with 5 DUs and 4 remaining the test
    // holds, with 3 remaining it does not. The system key can switch the note off for all orders.
    if (du.PrintDespatchNote && du.DUCount == du.DUsRemaining + 1 &&
        !gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DONT_PRINT_DESP_NOTE")))
        attempt(QStringLiteral("Despatch note"), [&] {
            TfrmRepDespatchNote note(FContext.Screen, &dmMain->dbMain());
            note.SetShowErrors(true);
            note.PrintDespatchNote(du.OrderNo, false, QStringLiteral("Default"));
        });
    // No DU remaining means this was the last one. An order with a single DU has a count of 1 and
    // 0 remaining, so it meets this test and the one for the despatch note.
    if (du.PrintConsignmentNote && du.DUsRemaining == 0)
        attempt(QStringLiteral("Consignment note"), [&] {
            TfrmRepConsignmentNote note(FContext.Screen, &dmMain->dbMain());
            note.SetShowErrors(true);
            note.PrintConsignmentNote(du.OrderNo, false);
        });
    // Tied to the DU and not to its place in the order, so with the flag set each DU gets its own
    // note.
    if (du.PrintDUConfirmNote)
        attempt(QStringLiteral("DU confirmation note"), [&] {
            TfrmRepDUConfirmNote note(FContext.Screen, &dmMain->dbMain());
            note.SetShowErrors(true);
            note.PrintDUConfirmNote(du.DUNo, false, QStringLiteral("Default"));
        });
}

// Only the label beside the last confirmed DU changes, and its text stays until a later
// confirmation sets it again.
void TfrmDUConfirmTab::ShowShipmentInstruction(int orderID)
{
    switch (TCConfirmPrints(*gCore, *FLookups).ShipmentInstruction(orderID)) {
    case TShipmentInstruction::Consolidation:
        FSendToShipment->setText(QStringLiteral("Send to consolidation"));
        break;
    case TShipmentInstruction::FutureShipment:
        FSendToShipment->setText(QStringLiteral("Send to future shipment"));
        break;
    case TShipmentInstruction::Shipment:
        FSendToShipment->setText(QStringLiteral("Send to shipment"));
        break;
    }
}

// Completes and runs the select prepared by either lookup: it adds the sorting and the area, so
// both lists treat these alike. The caller supplies just the conditions and their parameters.
void TfrmDUConfirmTab::RunDUConfirmList(const QString &sql, const TSqlParams &params)
{
    // Each entry is a field name, optionally followed by DESC. It is rebuilt from its checked name
    // and a fixed suffix: "DUEDATE desc" becomes "duedate DESC", and an entry with an unknown name
    // disappears. Nothing else from the grid reaches the statement.
    QStringList sort;
    for (const QString &entry : FDUConfirmGrid->SortColumns())
        if (kDUConfirmListFields.contains(entry.section(u' ', 0, 0).toLower()))
            sort.append(
                entry.section(u' ', 0, 0).toLower() +
                (entry.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive) ? QStringLiteral(" DESC") : QString()));
    // Hands the cleaned list back, so the grid's sort marks agree with the order the rows really
    // come in.
    FDUConfirmGrid->SetSortFields(sort.join(u','));
    QString statement = sql;
    statement +=
        sort.isEmpty() ? QStringLiteral(" order by huno, orderno") : QStringLiteral(" order by ") + sort.join(u',');
    TSqlParams all = params;
    // No selection and "[all]" both give an empty area, bound as null below. The select tests the
    // parameter for null and then applies no area condition.
    const QString area = FConfirmAreas->currentIndex() < 0 || FConfirmAreas->currentText() == QLatin1String("[all]")
                             ? QString()
                             : FConfirmAreas->Actual();
    all.append({"AREAID", area.isEmpty() ? QVariant() : QVariant(area.toInt())});
    RefreshQuery(*FDUConfirm, statement, all, 1);
}

// Lists DUs by DU number, by order number or, with both fields empty, without either condition.
void TfrmDUConfirmTab::btnDUConfirmLookupClick()
{
    const QString duNo = FLookupDUNo->text().trimmed(), orderNo = FLookupOrderNo->text().trimmed();
    if (!duNo.isEmpty() && !orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Enter only a DU or an order number for the lookup - not both."));
        return;
    }
    // Set only after the refusal above, so a refused lookup leaves the mode of the list still on
    // screen.
    FLookupMode = 1;
    // The age here counts calendar days: a DU created on the 1st is not marked on the 2nd, where
    // the difference is 1, but is on the 3rd, where it is 2.
    const QString sql =
        kDUConfirmListSelect.arg(QStringLiteral("case when current_date - h.CREATEDATE::date > 1 then 1 else 0 end"),
                                 QStringLiteral("h.HUTYPEID = 4 and (cast(:HUNO as varchar) is null or h.HUNO = :HUNO)"
                                                " and (cast(:ORDERNO as varchar) is null or oh.ORDERNO = :ORDERNO)"));
    // An empty field is bound as null, which switches its condition off; the casts in the
    // statement give the null a type.
    RunDUConfirmList(sql, {{"HUNO", duNo.isEmpty() ? QVariant() : QVariant(duNo)},
                           {"ORDERNO", orderNo.isEmpty() ? QVariant() : QVariant(orderNo)}});
}

// Selects by the status of the DU's lines and ignores the DU and order fields. The condition works
// before the grouping, so the quantity sums only the lines in one of the statuses.
void TfrmDUConfirmTab::btnDUConfirmUnConfirmedClick()
{
    FLookupMode = 2;
    // The system key adds 1310 to the list, so the same button can show a wider set of DUs.
    QList<int> statuses{1300, 1305, 1315};
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("CONFIRM_DESPATCHED_DUS")))
        statuses.append(1310);
    // The age here counts full days of elapsed time: 47 hours give 1 and no mark, 48 hours give 2
    // and the mark. The Show list compares dates instead, so the same DU can be marked in one list
    // and not in the other.
    const QString sql = kDUConfirmListSelect.arg(
        QStringLiteral("case when extract(day from localtimestamp - h.CREATEDATE) > 1 then 1 else 0 end"),
        QStringLiteral("hl.STATUSID = any(cast(:STATUSES as int[]))"));
    // The statuses travel as one text parameter that the statement casts to an integer array, so
    // their number can vary without changing the SQL.
    RunDUConfirmList(sql, {{"STATUSES", IdArrayText(statuses)}});
}

// The grid has already changed its sort columns, so repeating the current kind of list is enough
// to apply them. Any mode other than 1 repeats the un-confirmed list.
void TfrmDUConfirmTab::grdDUConfirmTitleClick()
{
    if (FLookupMode == 1)
        btnDUConfirmLookupClick();
    else
        btnDUConfirmUnConfirmedClick();
}

// Reprinting needs a row to take the DU from and the user's right to the action.
void TfrmDUConfirmTab::UpdateDUConfirmPopup()
{
    findChild<QAction *>(QStringLiteral("mnuReprintDespatchLabels"))
        ->setEnabled(FDUConfirm->Active() && !FDUConfirm->IsEmpty() &&
                     gCore->HasAction(QStringLiteral("ReprintDespatchLabel")));
}

void TfrmDUConfirmTab::mnuPrintConfirmationNoteClick()
{
    // The menu entry stays enabled without a row, so the check is made here before huno is read.
    if (!FDUConfirm->Active() || FDUConfirm->IsEmpty())
        return;
    ShowDUConfirmNote(FContext.Screen, FDUConfirm->FieldByName("huno").AsString().trimmed());
}

// Brings the combo box into line with the courier bin setting. IdentifyDU reads the same key
// again, so a change of the setting needs this method to run before the box matches it.
void TfrmDUConfirmTab::FillTargetBins()
{
    if (gCore->GetSystemKeyBool(*FLookups, QStringLiteral("DUCONF_USE_COURIER_BIN"))) {
        FTargetBin->setEnabled(false);
        FTargetBin->Clear();
        // A box without items can show a text of its own only while it is editable. It is disabled
        // at the same time, so the user cannot type into it.
        FTargetBin->setEditable(true);
        FTargetBin->setEditText(QStringLiteral("Courier bin [Auto]"));
        QPalette palette = FTargetBin->palette();
        palette.setColor(QPalette::Text, palette.color(QPalette::Dark));
        FTargetBin->setPalette(palette);
        return;
    }
    // Undoes the courier bin state, in which the box was editable, disabled and greyed, so the
    // method can switch back as well.
    FTargetBin->Clear();
    FTargetBin->setEditable(false);
    // Offers only bins in areas marked as confirm areas, shown as area and bin, for example "A1 -
    // 0101". The bin id is the value behind the text and the one IdentifyDU passes on.
    RunSQL(*FLookups, QStringLiteral("select b.BINID, trim(a.AREANO) || ' - ' || trim(b.BINNO) as BINTEXT"
                                     " from BINS b join AREAS a on a.AREAID = b.AREAID"
                                     " where a.CONFIRMAREA = 1 order by a.AREANO, b.BINNO"));
    for (; !FLookups->Eof(); FLookups->Next())
        FTargetBin->AddItem(FLookups->FieldByName("BINTEXT").AsString(), FLookups->FieldByName("BINID").AsString());
    FLookups->Close();
    // Nothing is preselected, so a bin is used only after someone chose it.
    FTargetBin->setCurrentIndex(-1);
    FTargetBin->setEnabled(true);
    FTargetBin->setPalette(QPalette());
}

// Fills the detail grid for one DU. It runs when the row of the list changes and again when a
// title of the detail grid is clicked.
void TfrmDUConfirmTab::ShowDULines(int huID)
{
    // Remembered so that a click on a title can repeat the select without asking the list.
    FDULinesHU = huID;
    // Taken before the query is reopened, because its position is lost then.
    const int recNo = FDULines->Active() ? FDULines->RecNo() : 0;
    QString sql = QStringLiteral(
        "select dp.DEPARTMENTDESC as departmentdesc, pr.STYLENO as styleno, pr.STYLEDESC as styledesc,"
        " pr.COLOURCODE as colourcode, pr.COLOURDESC as colourdesc, pr.SIZEDESC as sizedesc, pr.SKUNO as skuno,"
        " hl.UNITQTY as unitqty, st.STATUSDESC as statusdesc"
        " from HULINE hl join ITEMS i on i.ITEMID = hl.ITEMID join PRODUCTMASTER pr on pr.PRODUCTID = i.PRODUCTID"
        " left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO"
        " left join STATUS st on st.STATUSID = hl.STATUSID where hl.HUID = :HUID");
    // The grid only keeps sort entries that are plain names; they must also be this list's.
    static const QStringList names{"departmentdesc", "styleno", "styledesc", "colourcode", "colourdesc",
                                   "sizedesc",       "skuno",   "unitqty",   "statusdesc"};
    // An entry is checked by its first word but added whole, so its direction is kept.
    QStringList sort;
    for (const QString &entry : FDULinesGrid->SortColumns())
        if (names.contains(entry.section(u' ', 0, 0).toLower()))
            sort.append(entry);
    FDULinesGrid->SetSortFields(sort.join(u','));
    // Without a chosen sorting the line id gives a fixed order, which keeps the restored row
    // number meaningful.
    sql += sort.isEmpty() ? QStringLiteral(" order by hl.HULINEID") : QStringLiteral(" order by ") + sort.join(u',');
    RunSQL(*FDULines, sql, {{QStringLiteral("HUID"), huID}});
    // Returns to the same row number, limited to the new count: row 5 in a list that now has 3
    // rows becomes row 3.
    if (recNo > 0 && !FDULines->IsEmpty())
        FDULines->SetRecNo(std::min(recNo, FDULines->RecordCount()));
}

// Adds the label buttons at the bottom of the page and connects them, together with the reprint
// entry of the list's popup menu.
void TfrmDUConfirmTab::BuildLabelOptions()
{
    QWidget *confirmPage = this;
    auto *options = new QWidget(confirmPage);
    auto *layout = new QHBoxLayout(options);
    const std::pair<const char *, const char *> buttons[] = {
        {"btnReprintLastDULabels", "Print last DU label(s)"},
        {"btnPrintDULabels", "Print label(s) for specific DU"},
        {"btnPrintOrderLabels", "Print label(s) for specific Order"},
        {"btnPrintDULabelsForSelection", "Print labels for selected DU(s)"}};
    for (const auto &[name, caption] : buttons)
        layout->addWidget(TabButton(options, name, QLatin1String(caption)));
    layout->addStretch(1);
    // The cast relies on BuildIdentify having given the page a QVBoxLayout.
    static_cast<QVBoxLayout *>(confirmPage->layout())
        ->addWidget(MakeGroupBox(confirmPage, "gbDULabelOptions", QStringLiteral("Label print options"), options));
    // Pairs each button with its method by object name. The names must match the table above,
    // since the button is looked up and used without a check.
    const std::pair<const char *, void (TfrmDUConfirmTab::*)()> handlers[] = {
        {"btnReprintLastDULabels", &TfrmDUConfirmTab::btnReprintLastDULabelsClick},
        {"btnPrintDULabels", &TfrmDUConfirmTab::btnPrintDULabelsClick},
        {"btnPrintOrderLabels", &TfrmDUConfirmTab::btnPrintOrderLabelsClick},
        {"btnPrintDULabelsForSelection", &TfrmDUConfirmTab::btnPrintDULabelsForSelectionClick}};
    // The method pointer is copied into the lambda because the loop variable is gone by the time
    // of the click. All buttons thereby share the same error display.
    for (const auto &[name, handler] : handlers)
        connect(findChild<QPushButton *>(QLatin1String(name)), &QPushButton::clicked, this,
                [this, handler = handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    // Connected here because the action was created without a handler; this too needs
    // BuildIdentify to have run.
    connect(findChild<QAction *>(QStringLiteral("mnuReprintDespatchLabels")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuReprintDespatchLabelsClick(); }); });
}

void TfrmDUConfirmTab::mnuReprintDespatchLabelsClick()
{
    // Works on the current row of the lookup list, not on the marked rows.
    ReprintDULabelsOfRow(*FDUConfirm, *FPrints);
}

void TfrmDUConfirmTab::btnReprintLastDULabelsClick()
{
    // Uses the number in the summary, so it refers to the DU last confirmed in this tab and not to
    // the row selected in the list.
    const QString duNo = findChild<QLabel *>(QStringLiteral("lblDUCLastDUNo"))->text();
    if (duNo.isEmpty())
        return;
    ShowLabelResult(TCOrderLabels(*gCore, *FPrints).PrintDULabels(duNo, false, false), NoLabelsForOrderText());
}

void TfrmDUConfirmTab::btnPrintDULabelsClick()
{
    QString duNo;
    // Anything but OK ends the method without a message. The number needs no row in the list, so
    // any DU can be named here.
    if (InputText(duNo, QStringLiteral("Reprint labels"), QStringLiteral("Specify the DUNo to print"), QString()) !=
        mrOk)
        return;
    ShowLabelResult(TCOrderLabels(*gCore, *FPrints).PrintDULabels(duNo.trimmed(), true, false), NoLabelsForOrderText());
}

void TfrmDUConfirmTab::btnPrintOrderLabelsClick()
{
    AskAndPrintOrderLabels(*FPrints);
}

void TfrmDUConfirmTab::btnPrintDULabelsForSelectionClick()
{
    // Marked rows count here, not just the current one; without any the user is told what to do
    // first.
    if (FDUConfirmGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one of more DU(s) in the grid on the right first"));
        return;
    }
    // An unconfirmed DU raises and ends the run; one without templates is counted.
    PrintSelectedLabels(
        *FPrints, FDUConfirmGrid, "huno", findChild<QPushButton *>(QStringLiteral("btnPrintDULabelsForSelection")),
        [](TCOrderLabels &labels, const QString &no) { return labels.PrintDULabels(no, false, false); });
}
