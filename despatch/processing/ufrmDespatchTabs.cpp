// The order-processing screen's "DU Despatch" and "Pallet Despatch" tabs: despatching a
// typed DU or pallet, the lookups and the despatch-label reprints.
#include "despatch/processing/ufrmDespatchTabs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/despatching/uOrders.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/uOrderLabels.h"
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

// The DU lookup's rows: a DU's lines by bin, weight, date, order and status.
const QString kDUDespatchSelect = QStringLiteral(
    "select h.HUNO as huno, b.BINNO as binno, h.HUWEIGHT as huweight, h.CREATEDATE as createdate,"
    " trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as createuser, oh.ORDERNO as orderno,"
    " sum(hl.UNITQTY) as unitqty, st.STATUSDESC as statusdesc, oh.DESTREF as destref, oh.XDP as xdp"
    " from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
    " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join BINS b on b.BINID = h.BINID left join SYSUSERS u on u.UID = h.CREATEUID"
    " left join STATUS st on st.STATUSID = hl.STATUSID where %1"
    " group by h.HUID, h.HUNO, b.BINNO, h.HUWEIGHT, h.CREATEDATE, oh.DESTREF, oh.XDP, u.USERNAME, u.USERSURNAME,"
    " st.STATUSDESC, oh.ORDERNO order by %2");

// The pallet lookup's rows: pallet, bin and order with the units and the pallet's HUs.
const QString kPalletDespatchSelect = QStringLiteral(
    "select h.PALLETNO as palletno, b.BINNO as binno, oh.ORDERNO as orderno, sum(hl.UNITQTY) as unitqty,"
    " (select count(*) from HUHEADER p where p.PALLETNO = h.PALLETNO) as ducount"
    " from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
    " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join BINS b on b.BINID = h.BINID where %1"
    " group by h.PALLETNO, b.BINNO, oh.ORDERNO order by %2");

QPushButton *DespatchButton(QWidget *owner, const char *name, const char *caption)
{
    return TabButton(owner, name, QLatin1String(caption));
}

// findChild gives null for an unknown name and the callers use the result unchecked, so a name
// passed here must match one given in BuildTab.
QLabel *Label(const QWidget *screen, const char *name)
{
    return screen->findChild<QLabel *>(QLatin1String(name));
}

// A despatch tab's button: despatches the number typed in the edit in one transaction and empties
// the edit, a refusal shown in the message panel; then prints its labels. The despatch is committed
// by then, so a failing print never undoes it. Hands back the number despatched, empty when none was.
QString DespatchTyped(const QWidget *screen, const char *editName, const char *messageName, const QString &missing,
                      TPgQuery &query, TCOrders &orders,
                      bool (TCOrders::*despatch)(const QString &, int, TDUDespatchResult &), TDUDespatchResult &result,
                      const std::function<void(const QString &)> &printLabels)
{
    auto *edit = screen->findChild<QLineEdit *>(QLatin1String(editName));
    auto *message = Label(screen, messageName);
    const QString no = edit->text().trimmed();
    // Nothing typed is not a refusal: the user gets a hint, and the message panel keeps its text
    // because it is cleared only further down.
    if (no.isEmpty()) {
        ShowInformation(missing);
        return {};
    }
    message->clear();
    bool despatched = false;
    {
        // The block ends the transaction before any label prints. The query given here is the
        // tab's FDespatch, which was also passed to the TCOrders object.
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        // The member pointer lets both tabs share this function: one passes DespatchDU, the other
        // DespatchPallet. The outcome is in the return value, the details in result.
        despatched = (orders.*despatch)(no, gCore->User().FUID, result);
        if (despatched)
            transaction.Commit();
        else
            transaction.Rollback();
    }
    // Done after a refusal too, so the field is ready for the next number and a refused one has to
    // be typed again.
    edit->clear();
    edit->setFocus();
    // The reason is read from the orders object, so the object must be the same one that made the
    // attempt.
    if (!despatched) {
        message->setText(orders.ErrorText);
        return {};
    }
    // Caught here so that the function still returns the number. If the exception went on, the
    // caller would not update its "last despatched" labels although the despatch is committed.
    try {
        printLabels(no);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return no;
}

// A group of captioned value labels.
QWidget *ValueGroup(QWidget *owner, std::initializer_list<std::pair<const char *, const char *>> labels)
{
    // One row per pair, caption on the left and value on the right. The value labels get their
    // names here, and the click handlers fill them by those names.
    auto *group = new QWidget(owner);
    auto *grid = new QGridLayout(group);
    int row = 0;
    // The row is raised only in the second addWidget, so caption and value share it: five pairs
    // fill rows 0 to 4.
    for (const auto &[name, caption] : labels) {
        grid->addWidget(new QLabel(QLatin1String(caption), group), row, 0);
        grid->addWidget(TabValueLabel(group, name), row++, 1);
    }
    return group;
}

// The despatch field with its button and the sunken message panel.
QWidget *DespatchGroup(QWidget *owner, const char *caption, QLineEdit *edit, QPushButton *button, QLabel *message)
{
    // The edit, button and message were created on the tab page; adding them to this grid makes
    // the group their parent. Lookups by name from the tab still work, as findChild searches all
    // levels below it.
    auto *group = new QWidget(owner);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QLatin1String(caption), group), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(button, 0, 2);
    message->setFrameShape(QFrame::Panel);
    message->setFrameShadow(QFrame::Sunken);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // Placed in row 1 across all three columns, below caption, edit and button, so a long refusal
    // has room to wrap.
    grid->addWidget(message, 1, 0, 1, 3);
    return group;
}

void PrintDespatchNoteFor(QWidget *owner, const QString &orderNo)
{
    // The note form lives only for this call. The confirmation appears only when PrintDespatchNote
    // returns true.
    TfrmRepDespatchNote note(owner, &dmMain->dbMain());
    note.SetShowErrors(true);
    if (note.PrintDespatchNote(orderNo, false, QStringLiteral("Default")))
        ShowInformation(QStringLiteral("Despatch note printed."));
}

// The queries of a despatch tab, on the screen's connection.
TPgQuery *TabQuery(QWidget *tab, const TProcessOrdersContext &context, const char *name)
{
    // The tab is passed as the parent, and the object name tells the queries of the two tabs
    // apart.
    auto *q = new TPgQuery(context.Connection, tab);
    q->setObjectName(QLatin1String(name));
    return q;
}

} // namespace

TfrmDUDespatchTab::TfrmDUDespatchTab(const TProcessOrdersContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsDUDespatch"));
    // Three queries because TCOrders is built with three: one for lookups, one for the despatch
    // and one for the writes. The transaction is started on FDespatch.
    FLookups = TabQuery(this, FContext, "qryDUDespatchLookups");
    FDespatch = TabQuery(this, FContext, "qryDUDespatch");
    FWrites = TabQuery(this, FContext, "qryDUDespatchWrites");
    // Must come before the rights check below, which finds the button by name and would get a null
    // pointer if it did not exist yet.
    BuildTab();
    // Despatching a DU despatches order stock like "Despatch order".
    findChild<QPushButton *>(QStringLiteral("btnDespatchDU"))
        ->setEnabled(gCore->HasAction(QStringLiteral("DespatchOrder")));
}

TfrmDUDespatchTab::~TfrmDUDespatchTab() = default;

// Creates the page from the inside out: despatch field, values of the last DU and lookup list
// first, then the group boxes around them. The object names are part of the contract, since the
// handlers reach most widgets through them and not through members.
void TfrmDUDespatchTab::BuildTab()
{
    QWidget *duPage = this;
    auto *duEdit = TabUpperEdit(duPage, "edtDUToDespatch");
    auto *duButton = DespatchButton(duPage, "btnDespatchDU", "Despatch DU");
    auto *duMessage = TabValueLabel(duPage, "lblDUToDespatchMessage", QString());
    OnEnterKey(duEdit, [this] { ShowErrorsOf([this] { btnDespatchDUClick(); }); });
    connect(duButton, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnDespatchDUClick(); }); });
    // btnDespatchDUClick writes to these five names after a successful despatch; renaming one here
    // means renaming it there.
    QWidget *duLast = ValueGroup(duPage, {{"lblDUDespDUNo", "DU"},
                                          {"lblDUDespOrderNo", "Order"},
                                          {"lblDUDespRemainingQty", "Remaining"},
                                          {"lblDUDespCourier", "Courier"},
                                          {"lblDUDespQty", "Qty"}});
    auto *duLookup = new QWidget(duPage);
    auto *duLookupLayout = new QVBoxLayout(duLookup);
    auto *duBar = new QHBoxLayout;
    duBar->addWidget(new QLabel(QStringLiteral("DU"), duLookup));
    duBar->addWidget(TabUpperEdit(duLookup, "edtDUDespatchDUNo"));
    duBar->addWidget(new QLabel(QStringLiteral("Order"), duLookup));
    duBar->addWidget(TabUpperEdit(duLookup, "edtDUDespatchOrderNo"));
    auto *duShow = DespatchButton(duLookup, "btnDUDespatchLookup", "Show");
    auto *duPacked = DespatchButton(duLookup, "btnShowPacked", "Show packed");
    duBar->addWidget(duShow);
    duBar->addWidget(duPacked);
    duBar->addStretch(1);
    // The keys on the left must match the aliases in kDUDespatchSelect. That select groups by DU,
    // order and line status among others, so a DU holding lines of two orders shows as two rows,
    // each with its own quantity.
    const TDataGrid duList = MakeDataGrid(duLookup, &dmMain->dbMain(), "dtDUDespatch", "grdDUDespatch",
                                          {{"huno", "DU"},
                                           {"binno", "Bin"},
                                           {"huweight", "Weight"},
                                           {"createuser", "Created by"},
                                           {"createdate", "Created"},
                                           {"orderno", "Order"},
                                           {"unitqty", "Qty"},
                                           {"statusdesc", "Status"},
                                           {"destref", "Invoice Nr."},
                                           {"xdp", "WHShip. Nr."}});
    // The grid comes with its own query on the main connection, apart from the three tab queries,
    // so a despatch does not replace the rows shown.
    FDUDespatch = duList.Query;
    FDUDespatchGrid = duList.Grid;
    FDUDespatchGrid->SetMultiSelect(true);
    duLookupLayout->addLayout(duBar);
    duLookupLayout->addWidget(FDUDespatchGrid, 1);
    QMenu *duPopup = MakeGridPopup(FDUDespatchGrid, "ppDUDespatch", this);
    QAction *duReprint = duPopup->addAction(QStringLiteral("Reprint despatch labels"));
    duReprint->setObjectName(QStringLiteral("mnuReprintDUDespatchLabels"));
    connect(duReprint, &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuReprintDespatchLabelsClick(); }); });
    // Worked out each time the menu opens, because it depends on whether the list has rows at that
    // moment.
    connect(duPopup, &QMenu::aboutToShow, this, [this] { UpdateDespatchPopup(); });
    connect(duShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnDUDespatchLookupClick(); }); });
    connect(duPacked, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowPackedClick(); }); });
    auto *duTop = new QHBoxLayout;
    duTop->addWidget(MakeGroupBox(duPage, "gbDUDespatch", QStringLiteral(" DU Despatch "),
                                  DespatchGroup(duPage, "DU", duEdit, duButton, duMessage)),
                     1);
    duTop->addWidget(MakeGroupBox(duPage, "gbDUDespLast", QStringLiteral("Last successfully despatched DU"), duLast),
                     1);
    auto *duLayout = new QVBoxLayout(duPage);
    duLayout->addLayout(duTop);
    // The lookup box takes the spare height; the row above has no stretch and keeps the height it
    // needs.
    duLayout->addWidget(MakeGroupBox(duPage, "gbDUDespatchLookup", QStringLiteral(" DU Lookup "), duLookup), 1);
}

// DespatchTyped does the despatch and the labels; this handler then shows the result and prints
// the despatch note if one is due. By then the transaction is finished.
void TfrmDUDespatchTab::btnDespatchDUClick()
{
    // Created anew for each click, so an ErrorText from an earlier attempt cannot carry over.
    TCOrders orders(*gCore, *FLookups, *FDespatch, *FWrites);
    TDUDespatchResult result;
    const QString duNo = DespatchTyped(
        this, "edtDUToDespatch", "lblDUToDespatchMessage", QStringLiteral("Please enter a DU number first"), *FDespatch,
        orders, &TCOrders::DespatchDU, result,
        [this](const QString &no) { TCOrderLabels(*gCore, *FDespatch).PrintDULabels(no, false, true); });
    // Empty means nothing was typed or the despatch was refused. Leaving here keeps the values of
    // the last successful DU on the screen.
    if (duNo.isEmpty())
        return;
    Label(this, "lblDUDespDUNo")->setText(duNo);
    Label(this, "lblDUDespCourier")->setText(result.CourierName);
    Label(this, "lblDUDespQty")->setText(FormatThousands(qint64(result.UnitsDespatched)));
    Label(this, "lblDUDespOrderNo")->setText(result.OrderNo);
    // Padded with zeros to three digits: 7 shows as 007, while 1250 stays 1250.
    Label(this, "lblDUDespRemainingQty")
        ->setText(QStringLiteral("%1").arg(result.UnitsRemaining, 3, 10, QLatin1Char('0')));
    // Comes after the labels are filled, so the result is already set on the screen if printing
    // the note fails.
    if (result.DespatchNoteDue)
        PrintDespatchNoteFor(FContext.Screen, result.OrderNo);
}

void TfrmDUDespatchTab::btnDUDespatchLookupClick()
{
    const QString duNo = findChild<QLineEdit *>(QStringLiteral("edtDUDespatchDUNo"))->text().trimmed();
    const QString orderNo = findChild<QLineEdit *>(QStringLiteral("edtDUDespatchOrderNo"))->text().trimmed();
    // Exactly one of the two numbers must be given; both checks leave the list as it was.
    if (duNo.isEmpty() && orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Enter a DU or Order number for the lookup first"));
        return;
    }
    if (!duNo.isEmpty() && !orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter only a DU or an order number for the lookup - not both"));
        return;
    }
    // The arg call fills in only the fixed condition and the sort order, while the typed number is
    // bound as :NO. Searched by order, the sums cover just the lines of that order, because the
    // condition applies before the grouping.
    if (!duNo.isEmpty())
        RefreshQuery(*FDUDespatch,
                     kDUDespatchSelect.arg(QStringLiteral("h.HUTYPEID = 4 and h.HUNO = :NO"), QStringLiteral("huno")),
                     {{QStringLiteral("NO"), duNo}}, 1);
    else
        RefreshQuery(
            *FDUDespatch,
            kDUDespatchSelect.arg(QStringLiteral("h.HUTYPEID = 4 and oh.ORDERNO = :NO"), QStringLiteral("huno")),
            {{QStringLiteral("NO"), orderNo}}, 1);
}

void TfrmDUDespatchTab::btnShowPackedClick()
{
    // Needs no input and selects by line status alone, without the HU type test of the lookup.
    // Sorting by bin first keeps the DUs of one bin together.
    RefreshQuery(
        *FDUDespatch,
        kDUDespatchSelect.arg(QStringLiteral("hl.STATUSID in (1300, 1305)"), QStringLiteral("binno, huno, orderno")),
        1);
}

void TfrmDUDespatchTab::mnuReprintDespatchLabelsClick()
{
    ReprintDULabelsOfRow(*FDUDespatch, *FDespatch);
}

// The order of the tests matters: IsEmpty is asked only once the query is known to be active,
// which it is not before the first lookup.
void TfrmDUDespatchTab::UpdateDespatchPopup()
{
    findChild<QAction *>(QStringLiteral("mnuReprintDUDespatchLabels"))
        ->setEnabled(gCore->HasAction(QStringLiteral("ReprintDespatchLabel")) && FDUDespatch->Active() &&
                     !FDUDespatch->IsEmpty());
}

TfrmPalletDespatchTab::TfrmPalletDespatchTab(const TProcessOrdersContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsPalletDespatch"));
    // This tab has its own three queries, in the same roles as on the DU tab, so the two tabs do
    // not disturb each other's results.
    FLookups = TabQuery(this, FContext, "qryPalletDespatchLookups");
    FDespatch = TabQuery(this, FContext, "qryPalletDespatch");
    FWrites = TabQuery(this, FContext, "qryPalletDespatchWrites");
    // Built first, as the line below looks the despatch button up by name.
    BuildTab();
    // Despatching a pallet despatches order stock like "Despatch order".
    findChild<QPushButton *>(QStringLiteral("btnPalletDespatch"))
        ->setEnabled(gCore->HasAction(QStringLiteral("DespatchOrder")));
}

TfrmPalletDespatchTab::~TfrmPalletDespatchTab() = default;

// Built like the DU page, with a third box of label print buttons. Those buttons and the two
// lookup buttons are kept by name only and connected at the end.
void TfrmPalletDespatchTab::BuildTab()
{
    QWidget *palletPage = this;
    auto *palletEdit = TabUpperEdit(palletPage, "edtPalletToDespatch");
    auto *palletButton = DespatchButton(palletPage, "btnPalletDespatch", "Despatch Pallet");
    auto *palletMessage = TabValueLabel(palletPage, "lblPalletToDespatchMessage", QString());
    OnEnterKey(palletEdit, [this] { ShowErrorsOf([this] { btnPalletDespatchClick(); }); });
    connect(palletButton, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnPalletDespatchClick(); }); });
    QWidget *palletLast = ValueGroup(palletPage, {{"lblPalletDespLastPallet", "Pallet"},
                                                  {"lblPalletDespOrderNo", "Order"},
                                                  {"lblPalletDespCourier", "Courier"},
                                                  {"lblPalletDespQty", "Qty"},
                                                  {"lblPalletDespDUCount", "DUs"}});
    auto *options = new QWidget(palletPage);
    auto *optionsLayout = new QVBoxLayout(options);
    // Name and caption of each print button, in the order shown. The names come back in the
    // connectButton calls below, so an entry added here needs its own call there.
    const std::pair<const char *, const char *> optionButtons[] = {
        {"btnPrintPalletLabels", "Print label(s) for specific Pallet"},
        {"btnPrintLabelsForOrderPallet", "Print label(s) for specific Order"},
        {"btnPrintPalletLabelsSelection", "Print labels for selected Pallets(s)"},
        {"btnPrintLastPalletLabel", "Print last Pallet label(s)"}};
    for (const auto &[name, caption] : optionButtons)
        optionsLayout->addWidget(DespatchButton(options, name, caption));
    // Connects a button found by name to a handler given as a member pointer. ShowErrorsOf wraps
    // the call as with the other buttons. The button must already exist below this tab, otherwise
    // findChild has nothing to connect.
    auto connectButton = [this](const char *name, void (TfrmPalletDespatchTab::*handler)()) {
        connect(findChild<QPushButton *>(QLatin1String(name)), &QPushButton::clicked, this,
                [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    auto *palletLookup = new QWidget(palletPage);
    auto *palletLookupLayout = new QVBoxLayout(palletLookup);
    auto *palletBar = new QHBoxLayout;
    palletBar->addWidget(new QLabel(QStringLiteral("Pallet"), palletLookup));
    palletBar->addWidget(TabUpperEdit(palletLookup, "edtPalletDespatchPalletNo"));
    palletBar->addWidget(new QLabel(QStringLiteral("Order"), palletLookup));
    palletBar->addWidget(TabUpperEdit(palletLookup, "edtPalletDespatchOrderNo"));
    palletBar->addWidget(DespatchButton(palletLookup, "btnPalletDespatchSearch", "Show"));
    palletBar->addWidget(DespatchButton(palletLookup, "btnPalletDespatchShowPacked", "Show packed"));
    palletBar->addStretch(1);
    // The keys must match the aliases in kPalletDespatchSelect. The DU count is taken over the
    // whole pallet, while quantities are per bin and order: a pallet of 10 HUs shared by two
    // orders shows two rows, each with 10 DUs and its own quantity.
    const TDataGrid palletList = MakeDataGrid(
        palletLookup, &dmMain->dbMain(), "dtPalletDespatch", "grdPalletDespatch",
        {{"palletno", "Pallet"}, {"binno", "Bin"}, {"ducount", "DU Count"}, {"orderno", "Order"}, {"unitqty", "Qty"}});
    FPalletDespatch = palletList.Query;
    FPalletDespatchGrid = palletList.Grid;
    // Needed by btnPrintPalletLabelsSelectionClick, which prints for the selected rows.
    FPalletDespatchGrid->SetMultiSelect(true);
    palletLookupLayout->addLayout(palletBar);
    palletLookupLayout->addWidget(FPalletDespatchGrid, 1);
    QMenu *palletPopup = MakeGridPopup(FPalletDespatchGrid, "ppPalletDespatch", this);
    QAction *palletReprint = palletPopup->addAction(QStringLiteral("Reprint despatch labels"));
    palletReprint->setObjectName(QStringLiteral("mnuRePrintPalletDespatchLabels"));
    connect(palletReprint, &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuRePrintPalletDespatchLabelsClick(); }); });
    // The reprint entry is checked at each opening, since rows may have come or gone since the
    // last one.
    connect(palletPopup, &QMenu::aboutToShow, this, [this] { UpdateDespatchPopup(); });
    auto *palletTop = new QHBoxLayout;
    palletTop->addWidget(MakeGroupBox(palletPage, "gbPalletDespatch", QStringLiteral(" Pallet Despatch "),
                                      DespatchGroup(palletPage, "Pallet", palletEdit, palletButton, palletMessage)),
                         1);
    palletTop->addWidget(
        MakeGroupBox(palletPage, "gbPalletDespLast", QStringLiteral("Last successfully despatched Pallet"), palletLast),
        1);
    palletTop->addWidget(
        MakeGroupBox(palletPage, "gbPalletLabelOptions", QStringLiteral("Label print options"), options));
    auto *palletLayout = new QVBoxLayout(palletPage);
    palletLayout->addLayout(palletTop);
    palletLayout->addWidget(MakeGroupBox(palletPage, "gbPalletLookup", QStringLiteral(" Pallet Lookup "), palletLookup),
                            1);
    // Kept until here because the two lookup buttons are created only with the lookup bar; before
    // that their names could not be found.
    connectButton("btnPrintPalletLabels", &TfrmPalletDespatchTab::btnPrintPalletLabelsClick);
    connectButton("btnPrintLabelsForOrderPallet", &TfrmPalletDespatchTab::btnPrintOrderLabelsClick);
    connectButton("btnPrintPalletLabelsSelection", &TfrmPalletDespatchTab::btnPrintPalletLabelsSelectionClick);
    connectButton("btnPrintLastPalletLabel", &TfrmPalletDespatchTab::btnPrintLastPalletLabelClick);
    connectButton("btnPalletDespatchSearch", &TfrmPalletDespatchTab::btnPalletDespatchSearchClick);
    connectButton("btnPalletDespatchShowPacked", &TfrmPalletDespatchTab::btnPalletDespatchShowPackedClick);
}

// Follows the same path as a single DU, but a pallet can hold several orders, so the despatch
// notes at the end need more than the one order number in the result.
void TfrmPalletDespatchTab::btnPalletDespatchClick()
{
    TCOrders orders(*gCore, *FLookups, *FDespatch, *FWrites);
    TDUDespatchResult result;
    const QString palletNo = DespatchTyped(
        this, "edtPalletToDespatch", "lblPalletToDespatchMessage", QStringLiteral("Please enter a Pallet number first"),
        *FDespatch, orders, &TCOrders::DespatchPallet, result,
        [this](const QString &no) { TCOrderLabels(*gCore, *FDespatch).PrintPalletLabels(no); });
    // Nothing typed or refused: the values of the last successful pallet stay as they are.
    if (palletNo.isEmpty())
        return;
    // More than display: btnPrintLastPalletLabelClick reads the pallet number back from this
    // label, so its text must stay the bare number.
    Label(this, "lblPalletDespLastPallet")->setText(palletNo);
    Label(this, "lblPalletDespCourier")->setText(result.CourierName);
    Label(this, "lblPalletDespQty")->setText(FormatThousands(qint64(result.UnitsDespatched)));
    Label(this, "lblPalletDespOrderNo")->setText(result.OrderNo);
    Label(this, "lblPalletDespDUCount")->setText(QString::number(result.DUCount));
    if (!result.DespatchNoteDue)
        return;
    // The literal marks a result that covers several orders. Any other value is one real order
    // number, and its note can be printed directly.
    if (result.OrderNo != QLatin1String("[multiple]")) {
        PrintDespatchNoteFor(FContext.Screen, result.OrderNo);
        return;
    }
    // A pallet of several orders: the note of each of its orders that is fully despatched and due.
    RunSQL(*FLookups,
           QStringLiteral("select distinct oh.ORDERNO from STOCKDESPATCHED sd join ORDERHEADER oh on"
                          " oh.ORDERID = sd.ORDERID where sd.HUID in (select HUID from HUHEADER where PALLETNO"
                          " = :P union select HUID from HUARCHIVE where PALLETNO = :P) and oh.STATUSID = 1450"
                          " and oh.PRINTDESPATCHNOTE = 1 order by oh.ORDERNO"),
           {{QStringLiteral("P"), palletNo}});
    // The select looks for the pallet's HUs in both HUHEADER and HUARCHIVE, so it finds them in
    // either table. The order numbers are gathered and the query closed before the first note
    // prints, so no result stays open meanwhile.
    QStringList due;
    for (; !FLookups->Eof(); FLookups->Next())
        due.append(FLookups->FieldByName("ORDERNO").AsString().trimmed());
    FLookups->Close();
    // One note per order, in order-number sequence, each with its own confirmation when printed.
    for (const QString &orderNo : due)
        PrintDespatchNoteFor(FContext.Screen, orderNo);
}

void TfrmPalletDespatchTab::btnPalletDespatchSearchClick()
{
    const QString palletNo = findChild<QLineEdit *>(QStringLiteral("edtPalletDespatchPalletNo"))->text().trimmed();
    const QString orderNo = findChild<QLineEdit *>(QStringLiteral("edtPalletDespatchOrderNo"))->text().trimmed();
    // As on the DU tab, one number and only one is accepted, and the list is left untouched
    // otherwise.
    if (palletNo.isEmpty() && orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Enter a Pallet No or Order number for the lookup first"));
        return;
    }
    if (!palletNo.isEmpty() && !orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter only a Pallet or an order number for the lookup - not both"));
        return;
    }
    // From here exactly one number is filled, so this flag is enough to choose both the condition
    // and the value bound as :NO.
    const bool byPallet = !palletNo.isEmpty();
    // Searched by order, the quantity covers only the lines of that order, but the DU count still
    // covers the whole pallet, because its subselect ignores the condition.
    RefreshQuery(*FPalletDespatch,
                 kPalletDespatchSelect.arg(byPallet ? QStringLiteral("h.HUTYPEID = 4 and h.PALLETNO = :NO")
                                                    : QStringLiteral("h.HUTYPEID = 4 and oh.ORDERNO = :NO"),
                                           QStringLiteral("palletno, binno, orderno")),
                 {{QStringLiteral("NO"), byPallet ? palletNo : orderNo}}, 1);
}

void TfrmPalletDespatchTab::btnPalletDespatchShowPackedClick()
{
    // Lists by line status like "Show packed" for DUs. The added PALLETNO condition leaves out HUs
    // that are on no pallet, which would otherwise gather in rows without a number.
    RefreshQuery(
        *FPalletDespatch,
        kPalletDespatchSelect.arg(QStringLiteral("hl.STATUSID in (1300, 1305) and coalesce(h.PALLETNO, '') <> ''"),
                                  QStringLiteral("palletno, binno, orderno")),
        1);
}

void TfrmPalletDespatchTab::mnuRePrintPalletDespatchLabelsClick()
{
    // Without an open list that has rows there is no current pallet to read, so the handler checks
    // again and does not rely on the menu entry being disabled.
    if (!FPalletDespatch->Active() || FPalletDespatch->IsEmpty())
        return;
    // Takes the current row only, whatever else is selected; printing for a selection has its own
    // button.
    const QString palletNo = FPalletDespatch->FieldByName("palletno").AsString().trimmed();
    ShowLabelResult(TCOrderLabels(*gCore, *FDespatch).PrintPalletLabels(palletNo),
                    QStringLiteral("No labels were printed. Make sure that there are despatch labels for this "
                                   "pallet/order(s)."));
}

void TfrmPalletDespatchTab::btnPrintPalletLabelsClick()
{
    QString palletNo;
    // Anything but OK ends here without printing or a message.
    if (InputText(palletNo, QStringLiteral("Reprint labels"), QStringLiteral("Specify the Pallet No to print"),
                  QString()) != mrOk)
        return;
    ShowLabelResult(TCOrderLabels(*gCore, *FDespatch).PrintPalletLabels(palletNo.trimmed()), NoLabelsForOrderText());
}

void TfrmPalletDespatchTab::btnPrintLastPalletLabelClick()
{
    const QString palletNo = Label(this, "lblPalletDespLastPallet")->text();
    if (palletNo.isEmpty())
        return;
    ShowLabelResult(TCOrderLabels(*gCore, *FDespatch).PrintPalletLabels(palletNo), NoLabelsForOrderText());
}

void TfrmPalletDespatchTab::btnPrintPalletLabelsSelectionClick()
{
    // Checked before the shared print routine is called, so the user is told to select rows first.
    if (FPalletDespatchGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one of more Pallet(s) in the grid on the right first"));
        return;
    }
    // The column name tells the shared routine where to read the number of a selected row, and the
    // lambda which labels to print for it, here those of a pallet.
    PrintSelectedLabels(*FDespatch, FPalletDespatchGrid, "palletno",
                        findChild<QPushButton *>(QStringLiteral("btnPrintPalletLabelsSelection")),
                        [](TCOrderLabels &labels, const QString &no) { return labels.PrintPalletLabels(no); });
}

void TfrmPalletDespatchTab::btnPrintOrderLabelsClick()
{
    AskAndPrintOrderLabels(*FDespatch);
}

// Enabled only with the reprint right and rows in the list; the Active test stands before IsEmpty
// so that a query not yet opened is not asked for its rows.
void TfrmPalletDespatchTab::UpdateDespatchPopup()
{
    findChild<QAction *>(QStringLiteral("mnuRePrintPalletDespatchLabels"))
        ->setEnabled(gCore->HasAction(QStringLiteral("ReprintDespatchLabel")) && FPalletDespatch->Active() &&
                     !FPalletDespatch->IsEmpty());
}
