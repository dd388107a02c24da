// The order day on the demo site, walked through the main window: a standard order file
// dropped for the interface-file stand-in and run from the Import Server, the orders
// allocated with the short one rolled back, and so on, each step read back from the
// database.
#include "daywalk.h"

#include "core/widgets/uJHComboBox.h"
#include "despatch/despatching/ufrmDUConfirm.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/shipments/ufrmShipmentTab.h"
#include "imports/server/ufrmImportServer.h"
#include "openpyxlread.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "orders/capture/uCreateOrders.h"
#include "orders/uAddOrderItems.h"
#include "platform/grid/dbgrid.h"
#include "platform/os/settingsstore.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/workbook/ufrmReportBase.h"
#include "tools/standin/standinprocess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The steps hand work on through the database and m_duNos, so they only make sense in the order of
// the test body. DW1 goes the whole way, while DW2 is there to come up short and remains a new
// order. An ASSERT inside a step or helper returns from that function alone, so the test body has
// to look for a fatal failure itself before it goes on.
class OrderDay : public daywalk::DayWalkTest
{
protected:
    std::string dbTag() const override { return "orderday"; }

    // A standard order header of Acme: the fields given by number over a valid order.
    static QString Header(const QString &orderNo, const QString &destNo)
    {
        // All 38 fields start out empty, so a field missing from the table below still gets its
        // comma and those after it keep their position. Values are joined without quoting, so a
        // comma inside one would shift the rest.
        QStringList f(38);
        // Numbers count from 1 and must stay within 38: field 4, the order number, lands at index
        // 3, and field 38 at index 37, the last one.
        const std::pair<int, QString> fields[] = {
            {1, "H"},         {2, "ACM"},        {3, "ACM-RETAIL"}, {4, orderNo},  {5, "5"},
            {6, "20/01/2025"}, {7, "STD"},       {10, "N"},         {12, "N"},     {14, "SUN"},
            {16, "SUN"},      {18, destNo},      {19, "Acme " + destNo}, {21, "Shop 1"}, {23, "Johannesburg"},
            {25, "2001"},     {26, "ZA"},        {27, "NGTHUB"},    {36, "N"},     {37, "N"},
            {38, "WEB"}};
        for (const auto &[n, v] : fields)
            f[n - 1] = v;
        return f.join(u',');
    }

    // Step 1: the file dropped into the stand-in's folder is logged new, then run from
    // File > Import Server.
    void importTheOrderFile()
    {
        daywalk::InboxStandin inbox(dbName());
        ASSERT_TRUE(inbox.started) << inbox.startError.toStdString();
        // Five lines in all: DW1's header with one line of 5 units, then DW2's header with lines
        // of 500 and 1. The checks below and in the allocation step rest on these quantities.
        const QByteArray file = (Header("DW1", "ST001") + "\nD,60010002,5\n" + Header("DW2", "ST002")
                                 + "\nD,60010003,500\nD,60010001,1\n")
                                    .toUtf8();
        inbox.drop(QStringLiteral("Standard orders"), QStringLiteral("dayorders.csv"), file);
        // The log file's number follows this prefix and isn't known beforehand, so only the start
        // of the line is compared and the number is then fetched from LOGFILES by file name.
        const QString queued = inbox.nextLine(10000);
        ASSERT_TRUE(queued.startsWith(QLatin1String("Queued dayorders.csv as log file "))) << queued.toStdString();
        // max() gives one row even when no file matches; the newest entry wins if the name was
        // logged more than once.
        const QString logFile = value("select max(LOGFILEID) from LOGFILES where FILENAME = 'dayorders.csv'");
        ASSERT_FALSE(logFile.isEmpty());
        EXPECT_EQ(value("select f.STATUSID || ':' || f.LINECOUNT || ':' || t.FILETYPEDESC || ':' || "
                        "(select string_agg(d.STATUSID || '/' || d.LINENO, ',' order by d.LINENO) from LOGDETAIL d "
                        "where d.LOGFILEID = f.LOGFILEID) from LOGFILES f join FILETYPEHEADER t on t.FILETYPEID = "
                        "f.FILETYPEID where f.LOGFILEID = " + logFile),
                  "1010:5:Standard orders:1010/1,1010/2,1010/3,1010/4,1010/5");
        EXPECT_TRUE(QFile::exists(inbox.folder() + QStringLiteral("/queued/Standard orders/dayorders.csv")));

        auto *server = open<TfrmImportServer>("mnuImportServer");
        ASSERT_NE(server, nullptr);
        // The filter goes first because Locate below searches the rows the screen has listed, and
        // the action then works on the row it lands on.
        server->cmbFilterFiles()->setCurrentIndex(server->cmbFilterFiles()->findText(QStringLiteral("Today's files")));
        settle(20);
        ASSERT_TRUE(server->dtLogFiles()->Locate(QStringLiteral("LOGFILEID"), logFile.toInt()));
        QAction *rerun = server->MenuItem("mnuRerunFile");
        ASSERT_TRUE(rerun->isEnabled());
        rerun->trigger();
        // The run has to be over before the database is read; until then the log file's status and
        // the orders may still be changing.
        ASSERT_TRUE(settleUntil([&] { return !server->Running(); }));
        // The text after << is evaluated only when the check fails, so last() isn't asked for a
        // message while the list is empty.
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(value("select STATUSID from LOGFILES where LOGFILEID = " + logFile), "1011");
        // Traces header fields into columns: field 25 arrives as postal code 2001 and field 27 as
        // hub NGTHUB. Both orders begin at status 1400, the value the allocation step compares
        // with later.
        EXPECT_EQ(value("select string_agg(h.ORDERNO || ':' || h.STATUSID || ':' || h.DESTPOSTALCODE || ':' || "
                        "h.DESTHUB || ':' || c.COURIERNAME || ':' || s.SERVICELEVELCODE, ' ' order by h.ORDERNO) "
                        "from ORDERHEADER h join COURIERS c on c.COURIERID = h.COURIERID join SERVICELEVELS s on "
                        "s.SERVICELEVELID = h.SERVICELEVELID where h.ORDERNO in ('DW1', 'DW2')"),
                  "DW1:1400:2001:NGTHUB:SUN:SUN DW2:1400:2001:NGTHUB:SUN:SUN");
        // Sorted by line id rather than SKU, so this also shows that lines were created in file
        // order and went to the header above them: 60010003 comes before 60010001 under DW2.
        EXPECT_EQ(value("select string_agg(h.ORDERNO || '/' || p.SKUNO || '/' || l.QTYORDERED, ' ' order by "
                        "l.ORDERLINEID) from ORDERLINE l join ORDERHEADER h on h.ORDERID = l.ORDERID join "
                        "PRODUCTMASTER p on p.PRODUCTID = l.PRODUCTID where h.ORDERNO in ('DW1', 'DW2')"),
                  "DW1/60010002/5 DW2/60010003/500 DW2/60010001/1");
        // The next step opens its own screen, so the lists it reads are loaded after this step's
        // changes.
        closeChildren();
    }

    // Selects the rows of the orders in the Orders tab's list; how many.
    static int selectOrders(TfrmProcessOrders &screen, const QStringList &orderNos)
    {
        // The old selection is dropped first, so what remains selected is just the orders asked
        // for. The count is of rows, not order numbers: an order listed twice would count twice,
        // and one not listed adds nothing. Callers compare it with the number they expect, which
        // catches both.
        int selected = 0;
        for (int r : screen.OrdersTab()->grdAllocate()->SelectedRecNos())
            screen.OrdersTab()->grdAllocate()->SelectRecord(r, false);
        // Record numbers run from 1 up to and including RecordCount.
        for (int r = 1; r <= screen.OrdersTab()->dtAllocate()->RecordCount(); ++r)
            screen.OrdersTab()->grdAllocate()->VisitRecord(r, [&](TPgQuery &row) {
                // The order number is trimmed before comparing, so padding in the column can't
                // hide a match.
                if (!orderNos.contains(row.FieldByName("orderno").AsString().trimmed()))
                    return;
                screen.OrdersTab()->grdAllocate()->SelectRecord(r);
                ++selected;
            });
        return selected;
    }

    // Finds a button by object name under the form and presses it. It is static and takes a plain
    // widget so that the dialog handlers can use it too. A failed check here ends only this
    // helper; the caller runs on until the test body sees the failure.
    static void click(QWidget *form, const char *button)
    {
        auto *b = form->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        // QPushButton::click() does nothing on a disabled button, so without this check a step
        // would carry on as if the press had worked and fail somewhere less telling.
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }

    // Step 2: Process > Orders, both orders allocated with short orders rolled back: the
    // one the stock fills is allocated, the short one is back as it was.
    void allocateRollingBackTheShortOrder()
    {
        auto *orders = open<TfrmProcessOrders>("mnuProcessOrders");
        ASSERT_NE(orders, nullptr);
        click(orders, "btnShowNewOrders");
        settle(20);
        ASSERT_EQ(selectOrders(*orders, {"DW1", "DW2"}), 2);
        // Both handlers are set up before btnAllocate is clicked, because the click opens the
        // dialogs and the code after it can't reach them while they are up.
        expectModal("TfrmSelectAllocateType", [](QWidget *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("chkRollbackShortOrders"))->setChecked(true);
            click(dialog, "btnContinue");
        });
        // The run starts on its own; its results are committed once it is done.
        expectModalWhen(
            "TfrmAllocateOrders",
            [](QWidget *form) { return form->findChild<QPushButton *>(QStringLiteral("btnCommit"))->isEnabled(); },
            [](QWidget *form) { click(form, "btnCommit"); });
        click(orders, "btnAllocate");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        // Quantities read QTYNW/QTYAL/QTYPR. DW1 has moved to 1410 with its 5 units in QTYPR. DW2
        // keeps 500 and 1 in QTYNW at status 1400: the rollback covers the whole order, its
        // one-unit line included, not just the line that ran short.
        EXPECT_EQ(value("select string_agg(h.ORDERNO || ':' || h.STATUSID || ':' || l.QTYNW || '/' || l.QTYAL || '/' "
                        "|| l.QTYPR, ' ' order by l.ORDERLINEID) from ORDERLINE l join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO in ('DW1', 'DW2')"),
                  "DW1:1410:0/0/5 DW2:1400:500/0/0 DW2:1400:1/0/0");
        closeChildren();
    }

    // Step 3: Create picking for the allocated order: its stock is planned into DUs.
    void createPicking()
    {
        auto *orders = open<TfrmProcessOrders>("mnuProcessOrders");
        ASSERT_NE(orders, nullptr);
        // The allocated quantities, not the new ones.
        orders->findChild<QCheckBox *>(QStringLiteral("chkNew"))->setChecked(false);
        orders->findChild<QCheckBox *>(QStringLiteral("chkAllocated"))->setChecked(true);
        click(orders, "btnShowNewOrders");
        settle(20);
        ASSERT_EQ(selectOrders(*orders, {"DW1"}), 1);
        // Filled by the handler while the dialog is open and compared after it has closed, so it
        // lives out here and is captured by reference.
        QStringList results;
        // The handler waits for btnClose to become enabled, so the list is read with its results
        // in place and the click on the button is accepted.
        expectModalWhen(
            "TfrmCreatePicking",
            [](QWidget *form) { return form->findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled(); },
            [&results](QWidget *form) {
                auto *list = form->findChild<QTreeWidget *>(QStringLiteral("lstOrders"));
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    results << list->topLevelItem(i)->text(0) + u':' + list->topLevelItem(i)->text(2);
                click(form, "btnClose");
            });
        click(orders, "btnCreatePicking");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(results, QStringList{QStringLiteral("DW1:Done")});
        // One HULINE carries all 5 units at status 1110; a split over several lines would show as
        // several entries.
        EXPECT_EQ(value("select string_agg(hl.STATUSID || '/' || hl.UNITQTY, ' ' order by hl.HULINEID) from HULINE hl "
                        "join ORDERLINE l on l.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'"),
                  "1110/5");
        // The same 5 units have moved from QTYPR, where allocation left them, to QTYPI.
        EXPECT_EQ(value("select l.QTYPR || '/' || l.QTYPI from ORDERLINE l join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'"),
                  "0/5");
        // Keeps the DU numbers for the later steps. An empty string would split into a list
        // holding one empty number; SkipEmptyParts makes that an empty list instead, which the
        // check below then catches.
        m_duNos = value("select string_agg(distinct d.DUNO, ',') from DUHEADER d join HULINE hl on hl.DUID = d.DUID "
                        "join ORDERLINE l on l.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'")
                      .split(u',', Qt::SkipEmptyParts);
        ASSERT_FALSE(m_duNos.isEmpty());
        closeChildren();
    }

    // Step 4: the operator picks and packs each DU on the handheld.
    void pickAndPackOnTheHandheld()
    {
        for (const QString &du : m_duNos)
            daywalk::HandheldPickAndPack(check, du, QStringLiteral("NPAK0001"), Operator);
        // The DU numbers are looked up as HUNO in HUHEADER. The weight is still null here and is
        // turned into '-', since a null would make the whole concatenated text null and string_agg
        // would leave that row out.
        EXPECT_EQ(value("select string_agg(distinct hu.HUNO || ':' || hu.HUTYPEID || ':' || hu.STATUSID || ':' || "
                        "b.BINNO || ':' || coalesce(hu.HUWEIGHT::text, '-'), ' ') from HUHEADER hu join BINS b on "
                        "b.BINID = hu.BINID where hu.HUNO = any(string_to_array('" + m_duNos.join(u',') + "', ','))"),
                  m_duNos.join(QStringLiteral(":4:1053:NPAK0001:- ")) + QStringLiteral(":4:1053:NPAK0001:-"));
        // The 5 units go on from QTYPI to QTYPD. The distinct list of line statuses comes to the
        // single value 1300, so no line of the order was left behind.
        EXPECT_EQ(value("select l.QTYPI || '/' || l.QTYPD || ':' || (select string_agg(distinct hl.STATUSID::text, ',') "
                        "from HULINE hl where hl.ORDERLINEID = l.ORDERLINEID) from ORDERLINE l join ORDERHEADER h on "
                        "h.ORDERID = l.ORDERID where h.ORDERNO = 'DW1'"),
                  "0/5:1300");
    }

    // Step 5: the operator at the packing bench confirms every DU on the DU Confirm tab,
    // its weight read from the scale; the despatch note, due on the first, finds no printer
    // on this workstation and the confirmation stands.
    void confirmEveryDU()
    {
        // The session changes from Admin to the operator, who must lack ManualOverrideWeight: the
        // step is meant to show the weight coming from the scale, not from someone allowed to
        // enter one.
        window->Logoff();
        logIn(Operator);
        ASSERT_FALSE(gCore->HasAction(QStringLiteral("ManualOverrideWeight")));
        standin::StandinProcess scale(QStringLiteral("zarn5-scale-standin"), {QStringLiteral("--weight"),
                                                                              QStringLiteral("12.5")});
        // Settings are held in memory for this step, so the scale port is written there and not
        // into the real user's settings. The port is asked of the running scale process, which is
        // why that starts first, and it is stored before the screen opens.
        platform::MemorySettingsStore store;
        platform::setCurrentUserStore(&store);
        store.writeInteger(QStringLiteral("Software\\Zarnex\\Zarn5\\Scale\\"), QStringLiteral("Port"), scale.port());
        auto *orders = open<TfrmProcessOrders>("mnuProcessOrders");
        // The ASSERT below returns at once when the screen didn't open, and the store is a local
        // of this method, so its pointer is withdrawn beforehand.
        if (!orders)
            platform::setCurrentUserStore(nullptr);
        ASSERT_NE(orders, nullptr);
        auto *pages = orders->findChild<QTabWidget *>(QStringLiteral("pctrlMain"));
        pages->setCurrentWidget(orders->findChild<QWidget *>(QStringLiteral("tsDUConfirm")));
        settle(20);
        auto *target = orders->findChild<TJHComboBox *>(QStringLiteral("cmbTargetBin"));
        ASSERT_GT(target->count(), 0);
        target->setCurrentIndex(0);
        // Takes what follows the first \" - \" in the combo's text: \"A - B\" gives \"B\". The
        // queries below compare it with BINNO.
        const QString targetBin = target->currentText().section(QStringLiteral(" - "), 1);
        QStringList weights;
        for (const QString &du : m_duNos) {
            // Cleared for each DU, so the message counts below belong to that DU alone.
            messages->clear();
            expectModal("TfrmDUConfirm", [&weights](QWidget *dialog) {
                auto *weight = dialog->findChild<QLineEdit *>(QStringLiteral("edtWeight"));
                // The reading arrives some time after the dialog opens. The wait ends as soon as
                // the field has text, or after 5000 ms, and the field is recorded before
                // confirming, so a reading that didn't come shows up in the comparison of weights
                // below.
                settleUntil([&] { return !weight->text().isEmpty(); }, 5000);
                weights << weight->text();
                click(dialog, "btnConfirm");
            });
            orders->findChild<QLineEdit *>(QStringLiteral("edtDUCDUNo"))->setText(du);
            click(orders, "btnDUIdentify");
            settle(50);
            // The despatch note is due with the first: this workstation has no printer for it.
            if (du == m_duNos.first()) {
                ASSERT_EQ(messages->count(), 1) << messages->last().toStdString();
                EXPECT_EQ(messages->last(), QStringLiteral("No default printer is set up on this workstation"));
            } else {
                EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
            }
        }
        platform::setCurrentUserStore(nullptr);
        // One reading of 12.5 per DU: with two DUs the list has to be 12.5, 12.5.
        EXPECT_EQ(weights, QStringList(m_duNos.size(), QStringLiteral("12.5")));
        const QString dus = QStringLiteral("any(string_to_array('") + m_duNos.join(u',') + QStringLiteral("', ','))");
        // Since the values are distinct, one entry in the result means that the DUs agree on
        // weight, bin and user. The tracking number is coalesced so that a missing one reads as
        // false; left null it would blank the whole text, and string_agg would drop that DU
        // unnoticed.
        EXPECT_EQ(value("select string_agg(distinct hu.HUWEIGHT || ':' || b.BINNO || ':' || hu.CONFIRMUID || ':' || "
                        "(hu.CONFIRMDATE is not null) || ':' || (coalesce(hu.TRACKINGNO, '-') like 'SUNT%'), ',') from "
                        "HUHEADER hu join BINS b on b.BINID = hu.BINID where hu.HUNO = " + dus),
                  QStringLiteral("12.5:") + targetBin + QStringLiteral(":103:true:true"));
        EXPECT_EQ(value("select string_agg(distinct hl.STATUSID::text, ',') from HULINE hl join HUHEADER hu on "
                        "hu.HUID = hl.HUID where hu.HUNO = " + dus),
                  "1320");
        // The 5 units pass from QTYPD to QTYCN, the quantity the despatch step takes over.
        EXPECT_EQ(value("select l.QTYPD || '/' || l.QTYCN from ORDERLINE l join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'"),
                  "0/5");
        // One confirmation movement per line, into the target bin.
        EXPECT_EQ(value("select (count(*) = (select count(*) from HULINE hl join HUHEADER h on h.HUID = hl.HUID where "
                        "h.HUNO = " + dus + "))::text from MOVEMENTS m join HUHEADER hu on hu.HUID = m.TOHUID join BINS b on "
                        "b.BINID = m.TOBINID where m.TRANTYPEID = 130 and b.BINNO = '" + targetBin + "' and hu.HUNO = " + dus),
                  "true");
        closeChildren();
    }

    // Step 6: back in the office, the confirmed order despatched from the Orders tab.
    void despatchTheOrder()
    {
        // The operator's session ends here; despatch, shipment, reports and the database update
        // all run under Admin.
        window->Logoff();
        logIn(Admin);
        auto *orders = open<TfrmProcessOrders>("mnuProcessOrders");
        ASSERT_NE(orders, nullptr);
        // The search is by order number with new quantities switched off, as DW1's units are
        // confirmed by now.
        orders->findChild<QCheckBox *>(QStringLiteral("chkNew"))->setChecked(false);
        orders->findChild<QLineEdit *>(QStringLiteral("edtOrderNo"))->setText(QStringLiteral("DW1"));
        click(orders, "btnShowNewOrders");
        settle(20);
        ASSERT_EQ(selectOrders(*orders, {"DW1"}), 1);
        messages->clear();
        click(orders, "btnDespatchOrder");
        settle(50);
        // Messages as such are allowed here; only those of error type fail the step.
        for (const auto &m : messages->shown())
            EXPECT_NE(m.type, TMsgDlgType::mtError) << m.text.toStdString();
        // Status 1450 with a despatch date, and the 5 units moved from QTYCN to QTYDP.
        EXPECT_EQ(value("select h.STATUSID || ':' || (h.DESPATCHDATE is not null) || ':' || l.QTYCN || '/' || "
                        "l.QTYDP from ORDERHEADER h join ORDERLINE l on l.ORDERID = h.ORDERID where h.ORDERNO = 'DW1'"),
                  "1450:true:0/5");
        closeChildren();
    }

    // Step 7: the order's DUs on a new shipment of the Shipment tab, which is completed.
    void shipAndCompleteTheShipment()
    {
        auto *orders = open<TfrmProcessOrders>("mnuProcessOrders");
        ASSERT_NE(orders, nullptr);
        auto *pages = orders->findChild<QTabWidget *>(QStringLiteral("pctrlMain"));
        pages->setCurrentWidget(orders->findChild<QWidget *>(QStringLiteral("tsShipment")));
        settle(20);
        orders->findChild<QLineEdit *>(QStringLiteral("edtUnassignedShipOrderSearch"))->setText(QStringLiteral("DW1"));
        click(orders, "btnShowUnassignedShipDUs");
        settle(20);
        TDBGrid *unshipped = orders->ShipmentTab()->grdUnassignedShipDUHeaders();
        // Selects whatever the search listed. The count compared below must equal the DUs of DW1,
        // so a stray DU from another order, or one missing, stops the step before a shipment is
        // made.
        for (int r = 1; r <= orders->ShipmentTab()->dtUnassignedShipDUHeaders()->RecordCount(); ++r)
            unshipped->SelectRecord(r);
        ASSERT_EQ(unshipped->SelectedCount(), m_duNos.size());
        messages->clear();
        expectModal("TfrmEditShipment", [](QWidget *editor) {
            editor->findChild<QLineEdit *>(QStringLiteral("edtShipmentDesc"))->setText(QStringLiteral("DAY WALK"));
            auto *bins = editor->findChild<TJHComboBox *>(QStringLiteral("cmbBins"));
            ASSERT_GT(bins->count(), 0);
            bins->setCurrentIndex(0);
            auto *couriers = editor->findChild<TJHComboBox *>(QStringLiteral("cmbCouriers"));
            // findText gives -1 when no courier starts with SUN; the first entry is then chosen,
            // because an index of -1 would clear the combo.
            const int sun = couriers->findText(QStringLiteral("SUN"), Qt::MatchStartsWith);
            couriers->setCurrentIndex(sun >= 0 ? sun : 0);
            click(editor, "btnOK");
        });
        click(orders, "btnCreateNewShipment");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        const QString dus = QStringLiteral("any(string_to_array('") + m_duNos.join(u',') + QStringLiteral("', ','))");
        // The description typed in the editor is the only handle on the new shipment; the highest
        // id is taken in case it occurs more than once.
        const QString shipment = value("select max(SHIPMENTID) from SHIPMENTS where SHIPMENTDESC = 'DAY WALK'");
        ASSERT_FALSE(shipment.isEmpty());
        // Counts this order's DUs that carry the shipment's id, so one left off it makes the
        // number fall short.
        EXPECT_EQ(value("select count(*) from HUHEADER where SHIPMENTID = " + shipment + " and HUNO = " + dus),
                  QString::number(m_duNos.size()));

        // The complete action works on the list's current row, so the new shipment is made current
        // first.
        ASSERT_TRUE(orders->ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment.toInt()));
        QAction *complete = orders->findChild<QAction *>(QStringLiteral("mnuCompleteShipment"));
        // The menu isn't really opened, so its aboutToShow signal is sent by hand to let the
        // screen bring its actions up to date for the current row. Without it the enabled state
        // checked next could be that of an earlier row. The action's parent has to be a QMenu, or
        // the cast gives null.
        emit qobject_cast<QMenu *>(complete->parent())->aboutToShow();
        ASSERT_TRUE(complete->isEnabled());
        messages->clear();
        complete->trigger();
        settle(50);
        // The shipment note finds no printer on this workstation; the shipment is complete.
        QStringList errors;
        // Only error messages are collected, so notices of other kinds don't upset the comparison,
        // while a second error would.
        for (const auto &m : messages->shown())
            if (m.type == TMsgDlgType::mtError)
                errors << m.text;
        EXPECT_EQ(errors, QStringList{QStringLiteral("No default printer is set up on this workstation")});
        // Status 1550 and a shipped date show that the shipment was completed in spite of the
        // printer message.
        EXPECT_EQ(value("select STATUSID || ':' || (SHIPPEDDATE is not null) from SHIPMENTS where SHIPMENTID = "
                        + shipment),
                  "1550:true");
        closeChildren();
    }

    // Runs a report screen opened from the menu: the criteria set, Export clicked, the
    // workbook it wrote; the screen closed.
    QString runReport(const char *itemName, const char *className, const std::function<void(QWidget *)> &criteria)
    {
        messages->clear();
        QStringList opened;
        // Swaps the opener for one that just notes the path, so no spreadsheet program is started.
        // It refers to a local list, so the old opener must be back in place before this method
        // returns.
        const TWorkbookOpener old = SetWorkbookOpener([&opened](const QString &path) { opened << path; });
        expectModal(className, [&](QWidget *form) {
            auto *report = qobject_cast<TfrmReportBase *>(form);
            ASSERT_NE(report, nullptr);
            criteria(form);
            report->btnGenerate()->click();
            // Two ways to finish: a workbook was handed over, or btnStop has gone from view,
            // meaning the run ended without one. The second saves waiting out the full 20 seconds
            // on a failed report.
            settleUntil([&] { return !opened.isEmpty() || !report->btnStop()->isVisible(); }, 20000);
            report->btnCancel()->click();
        });
        window->clickItem(QLatin1String(itemName));
        settle(50);
        SetWorkbookOpener(old);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        return opened.value(0);
    }

    // Step 8: the order trace and the day's order performance read back.
    void readTheTraceAndTheDailyReport()
    {
        const QString trace = runReport("mnuRepOrderTrace", "TfrmRepOrderTrace", [](QWidget *form) {
            form->findChild<QLineEdit *>(QStringLiteral("edtOrderNo"))->setText(QStringLiteral("DW1"));
        });
        ASSERT_FALSE(trace.isEmpty());
        const PyxlSheet t = PyxlBook(trace).sheet(1);
        const auto text = [](const PyxlSheet &sheet, const char *ref) { return sheet.cell(QLatin1String(ref)).value.toString(); };
        // The order closed by its despatch; its picking, packing and confirmation by the
        // operator; the shipment it left on.
        EXPECT_EQ(text(t, "B2"), QStringLiteral("DW1"));
        EXPECT_EQ(text(t, "B7"), QStringLiteral("CLOSED"));
        EXPECT_EQ(text(t, "B8"), QStringLiteral("Despatched"));
        // Rows 12 to 14 hold one activity each, the name in column C and the user in column D, so
        // the two lists are read in step with each other.
        EXPECT_EQ((QStringList{text(t, "C12"), text(t, "C13"), text(t, "C14")}),
                  (QStringList{"Picking", "Packing", "DU Confirm"}));
        EXPECT_EQ((QStringList{text(t, "D12"), text(t, "D13"), text(t, "D14")}),
                  QStringList(3, QStringLiteral("Olu Operator")));
        EXPECT_EQ(text(t, "D18"), m_duNos.first());
        EXPECT_EQ(text(t, "B21"), QStringLiteral("DAY WALK"));
        EXPECT_EQ(text(t, "B24"), QStringLiteral("Ada Admin"));

        const QString daily = runReport("mnuRepDailyOrderPerformance", "TfrmRepDailyOrderPerformance", [](QWidget *form) {
            auto *report = qobject_cast<TfrmReportBase *>(form);
            report->cmbDateSelection()->setCurrentIndex(TfrmReportBase::TodayOnly);
        });
        ASSERT_FALSE(daily.isEmpty());
        const PyxlSheet d = PyxlBook(daily).sheet(1);
        // Today's row: the units picked, packed and confirmed are today's movements of each
        // kind, the walk's among them.
        ASSERT_EQ(text(d, "B5"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Sums today's units of one movement type straight from the table. The range takes in
        // midnight today and leaves out midnight tomorrow, and coalesce turns a day without
        // movements into 0.
        const auto units = [&](int type) {
            return value(QStringLiteral("select coalesce(sum(TRANQTY), 0) from MOVEMENTS where TRANTYPEID = %1 and "
                                        "TRANDATE >= current_date and TRANDATE < current_date + 1")
                             .arg(type))
                .toInt();
        };
        // D5, E5 and M5 are set against movement types 120, 121 and 130. Comparing with the table
        // rather than with a fixed 5 keeps this right when the database holds other movements of
        // today.
        EXPECT_EQ((QList<int>{d.cell(QStringLiteral("D5")).value.toInt(), d.cell(QStringLiteral("E5")).value.toInt(),
                              d.cell(QStringLiteral("M5")).value.toInt()}),
                  (QList<int>{units(120), units(121), units(130)}));
        // The comparison above would also hold with zeros on both sides; this shows that the 5
        // units confirmed for DW1 are in the figure.
        EXPECT_GE(units(130), 5);
    }

    // Step 9: Update Database at the end of the day finds nothing to change: it writes only
    // its closing lines.
    void updateTheDatabase()
    {
        // Both variables are written by the handler and read after the form is gone, so they
        // belong to the method and not to the handler.
        QStringList memo;
        bool updated = false;
        expectModal("TfrmDatabaseMaintenance", [&](QWidget *form) {
            // The wait below processes events, and the form could be deleted meanwhile. A QPointer
            // turns null when its object goes, so the code can tell, where a plain pointer would
            // dangle.
            QPointer<QWidget> alive(form);
            QPointer<QPushButton> update = form->findChild<QPushButton *>(QStringLiteral("btnUpdateDatabase"));
            QPointer<QPlainTextEdit> log = form->findChild<QPlainTextEdit *>(QStringLiteral("mmMain"));
            ASSERT_TRUE(update && log);
            // The run's last line is written as it ends; the screen stays open on it.
            QObject::connect(log, &QPlainTextEdit::textChanged, [&, log] {
                if (log)
                    memo = log->toPlainText().split(u'\n');
            });
            update->click();
            // The button being enabled again marks the end of the run. A vanished form or button
            // ends the wait too, and the next check tells that case apart.
            updated = settleUntil([&] { return !alive || !update || update->isEnabled(); }, 30000);
            ASSERT_TRUE(alive) << "the screen closed itself";
            // reject() ends a dialog's modal loop; a form that isn't a QDialog is closed as a
            // plain window.
            if (auto *dialog = qobject_cast<QDialog *>(form))
                dialog->reject();
            else
                form->close();
        });
        messages->clear();
        window->clickItem(QStringLiteral("mnuDatabaseMaintenance"));
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_TRUE(updated);
        const QString rule(24, u'=');
        // Three lines are the rule of 24 equals signs, the time taken and the rule again. Anything
        // the update had to change would add lines and break the count.
        ASSERT_EQ(memo.size(), 3) << memo.join(u'\n').toStdString();
        EXPECT_EQ(memo[0], rule);
        EXPECT_TRUE(memo[1].startsWith(QStringLiteral("Completed in"))) << memo[1].toStdString();
        EXPECT_EQ(memo[2], rule);
    }

    // DU numbers of DW1, set by createPicking, which fails if there are none. Later steps use
    // first() and build SQL lists from it, so it must not be empty by then.
    QStringList m_duNos;
};

} // namespace

// Each step needs the database state the previous one left, so the walk stops at the first fatal
// failure. EXPECT failures don't stop it. The last step needs no such check, as nothing follows
// it.
TEST_F(OrderDay, TheOrderDayRunsThroughTheWindowsOnTheDemo)
{
    logIn(Admin);
    importTheOrderFile();
    if (HasFatalFailure())
        return;
    allocateRollingBackTheShortOrder();
    if (HasFatalFailure())
        return;
    createPicking();
    if (HasFatalFailure())
        return;
    pickAndPackOnTheHandheld();
    if (HasFatalFailure())
        return;
    confirmEveryDU();
    if (HasFatalFailure())
        return;
    despatchTheOrder();
    if (HasFatalFailure())
        return;
    shipAndCompleteTheShipment();
    if (HasFatalFailure())
        return;
    readTheTraceAndTheDailyReport();
    if (HasFatalFailure())
        return;
    updateTheDatabase();
}

// Goes through the order capture classes directly, without a window, and shares no order with the
// walk above.
TEST_F(OrderDay, AnOfficeUserSavesANewOrderOnTheDemoAsLoaded)
{
    logIn(Admin);
    TPgQuery q(&dm->dbMain(), nullptr);
    TCCreateOrders orders(*gCore, q);
    // The session id ties the two halves together: items are written under it first, then Save is
    // given the same id along with the header. Items must be in place before CaptureTotal and Save
    // look at the session.
    const int session = orders.NewSessionID();
    TAddItemsRequest items;
    items.Mode = QStringLiteral("CREATEORDER");
    items.TargetID = session;
    items.ClientID = 1;
    // The client's lowest customer id, looked up rather than fixed; with no customer the text is
    // empty and toInt() gives 0.
    items.CustomerID = value("select CUSTOMERID from CUSTOMERS where CLIENTID = 1 order by CUSTOMERID limit 1").toInt();
    items.ProductIDs = {value("select PRODUCTID from PRODUCTMASTER where SKUNO = '60010002'").toInt()};
    items.Quantity = 3;
    TCAddOrderItems(*gCore, q).Write(items);
    TOrderCaptureInput h;
    h.ClientID = 1;
    h.OrderNo = QStringLiteral("DWCAP1");
    h.OrderTypeID = 1;
    h.CourierID = 1;
    h.CheckMethodID = 0;
    h.ServiceLevelID = 1;
    h.DueDate = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    h.DestNo = QStringLiteral("ST001");
    h.DestName1 = QStringLiteral("Acme Northgate Mall");
    h.DestAddress1 = QStringLiteral("Shop 14, Northgate Mall");
    h.DestCity = QStringLiteral("Johannesburg");
    h.DestPostalCode = QStringLiteral("2001");
    h.DestHub = QStringLiteral("NGTHUB");
    // An empty text means that the header and the session's total are accepted; otherwise the
    // reason appears in the failure and nothing is saved.
    ASSERT_EQ(TCCreateOrders::SaveRefusal(h, orders.CaptureTotal(session)), QString());
    QString failure;
    // The exception's text is kept and compared with an empty string, so a failed save reports its
    // reason and the database check below still runs.
    try {
        orders.Save(session, h);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(failure, QString());
    // The sum over the order's lines must give the 3 units entered. A missing courier reference
    // would turn the whole text null, so it fails the comparison as well.
    EXPECT_EQ(value("select h.STATUSID || ':' || (h.COURIERREF like 'SUNS%') || ':' || sum(l.QTYORDERED) from "
                    "ORDERHEADER h join ORDERLINE l on l.ORDERID = h.ORDERID where h.ORDERNO = 'DWCAP1' group by "
                    "h.STATUSID, h.COURIERREF"),
              "1400:true:3");
}
