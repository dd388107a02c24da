// The order day on the demo site, walked through the main window: a standard order file
// dropped for the interface-file stand-in and run from the Import Server, the orders
// allocated with the short one rolled back, and so on, each step read back from the
// database.
#include "daywalk.h"

#include "core/widgets/uJHComboBox.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "imports/server/ufrmImportServer.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class OrderDay : public daywalk::DayWalkTest
{
protected:
    std::string dbTag() const override { return "orderday"; }

    // A standard order header of Acme: the fields given by number over a valid order.
    static QString Header(const QString &orderNo, const QString &destNo)
    {
        QStringList f(38);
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
        const QByteArray file = (Header("DW1", "ST001") + "\nD,60010002,5\n" + Header("DW2", "ST002")
                                 + "\nD,60010003,500\nD,60010001,1\n")
                                    .toUtf8();
        inbox.drop(QStringLiteral("Standard orders"), QStringLiteral("dayorders.csv"), file);
        const QString queued = inbox.nextLine(10000);
        ASSERT_TRUE(queued.startsWith(QLatin1String("Queued dayorders.csv as log file "))) << queued.toStdString();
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
        server->cmbFilterFiles()->setCurrentIndex(server->cmbFilterFiles()->findText(QStringLiteral("Today's files")));
        settle(20);
        ASSERT_TRUE(server->dtLogFiles()->Locate(QStringLiteral("LOGFILEID"), logFile.toInt()));
        QAction *rerun = server->MenuItem("mnuRerunFile");
        ASSERT_TRUE(rerun->isEnabled());
        rerun->trigger();
        ASSERT_TRUE(settleUntil([&] { return !server->Running(); }));
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(value("select STATUSID from LOGFILES where LOGFILEID = " + logFile), "1011");
        EXPECT_EQ(value("select string_agg(h.ORDERNO || ':' || h.STATUSID || ':' || h.DESTPOSTALCODE || ':' || "
                        "h.DESTHUB || ':' || c.COURIERNAME || ':' || s.SERVICELEVELCODE, ' ' order by h.ORDERNO) "
                        "from ORDERHEADER h join COURIERS c on c.COURIERID = h.COURIERID join SERVICELEVELS s on "
                        "s.SERVICELEVELID = h.SERVICELEVELID where h.ORDERNO in ('DW1', 'DW2')"),
                  "DW1:1400:2001:NGTHUB:SUN:SUN DW2:1400:2001:NGTHUB:SUN:SUN");
        EXPECT_EQ(value("select string_agg(h.ORDERNO || '/' || p.SKUNO || '/' || l.QTYORDERED, ' ' order by "
                        "l.ORDERLINEID) from ORDERLINE l join ORDERHEADER h on h.ORDERID = l.ORDERID join "
                        "PRODUCTMASTER p on p.PRODUCTID = l.PRODUCTID where h.ORDERNO in ('DW1', 'DW2')"),
                  "DW1/60010002/5 DW2/60010003/500 DW2/60010001/1");
        closeChildren();
    }

    // Selects the rows of the orders in the Orders tab's list; how many.
    static int selectOrders(TfrmProcessOrders &screen, const QStringList &orderNos)
    {
        int selected = 0;
        for (int r : screen.grdAllocate()->SelectedRecNos())
            screen.grdAllocate()->SelectRecord(r, false);
        for (int r = 1; r <= screen.dtAllocate()->RecordCount(); ++r)
            screen.grdAllocate()->VisitRecord(r, [&](TPgQuery &row) {
                if (!orderNos.contains(row.FieldByName("orderno").AsString().trimmed()))
                    return;
                screen.grdAllocate()->SelectRecord(r);
                ++selected;
            });
        return selected;
    }

    static void click(QWidget *form, const char *button)
    {
        auto *b = form->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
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
        expectModal("TfrmSelectAllocateType", [](QWidget *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("chkRollbackShortOrders"))->setChecked(true);
            click(dialog, "btnContinue");
        });
        expectModal("TfrmAllocateOrders", [](QWidget *form) {
            // The run starts on its own; its results are committed once it is done.
            auto *commit = form->findChild<QPushButton *>(QStringLiteral("btnCommit"));
            ASSERT_TRUE(settleUntil([&] { return commit->isEnabled(); }, 20000));
            commit->click();
        });
        click(orders, "btnAllocate");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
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
        QStringList results;
        expectModal("TfrmCreatePicking", [&results](QWidget *form) {
            auto *close = form->findChild<QPushButton *>(QStringLiteral("btnClose"));
            ASSERT_TRUE(settleUntil([&] { return close->isEnabled(); }, 20000));
            auto *list = form->findChild<QTreeWidget *>(QStringLiteral("lstOrders"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                results << list->topLevelItem(i)->text(0) + u':' + list->topLevelItem(i)->text(2);
            close->click();
        });
        click(orders, "btnCreatePicking");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(results, QStringList{QStringLiteral("DW1:Done")});
        EXPECT_EQ(value("select string_agg(hl.STATUSID || '/' || hl.UNITQTY, ' ' order by hl.HULINEID) from HULINE hl "
                        "join ORDERLINE l on l.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'"),
                  "1110/5");
        EXPECT_EQ(value("select l.QTYPR || '/' || l.QTYPI from ORDERLINE l join ORDERHEADER h on h.ORDERID = "
                        "l.ORDERID where h.ORDERNO = 'DW1'"),
                  "0/5");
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
        EXPECT_EQ(value("select string_agg(distinct hu.HUNO || ':' || hu.HUTYPEID || ':' || hu.STATUSID || ':' || "
                        "b.BINNO || ':' || coalesce(hu.HUWEIGHT::text, '-'), ' ') from HUHEADER hu join BINS b on "
                        "b.BINID = hu.BINID where hu.HUNO = any(string_to_array('" + m_duNos.join(u',') + "', ','))"),
                  m_duNos.join(QStringLiteral(":4:1053:NPAK0001:- ")) + QStringLiteral(":4:1053:NPAK0001:-"));
        EXPECT_EQ(value("select l.QTYPI || '/' || l.QTYPD || ':' || (select string_agg(distinct hl.STATUSID::text, ',') "
                        "from HULINE hl where hl.ORDERLINEID = l.ORDERLINEID) from ORDERLINE l join ORDERHEADER h on "
                        "h.ORDERID = l.ORDERID where h.ORDERNO = 'DW1'"),
                  "0/5:1300");
    }

    QStringList m_duNos;
};

} // namespace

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
}
