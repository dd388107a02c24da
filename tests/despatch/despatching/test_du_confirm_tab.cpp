/*
 * Exercises the DU confirmation tab of the order screen, from the typed number to what gets
 * printed. Order() packs an order, Screen() opens the screen with a target bin chosen, and
 * Identify() enters a DU and runs the tab's own path through dialog, confirmation and prints. The
 * tab shows the dialog through a replaceable function, which SetUp() points at one that confirms
 * at once; two tests put the original back. Notes land as PDF files that Jobs() reads, while
 * manifests and invoices are looked for in reportspool. The hooks outlive a test unless TearDown()
 * resets them.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/widgets/uJHComboBox.h"
#include "despatch/despatching/ufrmDUConfirm.h"
#include "despatch/despatching/ufrmDUConfirmTab.h"
#include "despatch/despatching/ufrmRepDUConfirmNote.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using namespace stockfixture;

// The messages recorded as the scripted ones, each after an event loop of its own, as a
// real message box runs one while it shows.
class BoxLoopMessages : public ScriptedMessages
{
public:
    // The timer is set before exec(), as nothing else would end the loop. While the loop runs,
    // events already waiting are delivered, as they would be behind a real box; the base class
    // then records the message and gives the scripted answer.
    TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption) override
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        return ScriptedMessages::show(text, type, buttons, caption);
    }
};

// Counts the Show events of the DU dialogs.
struct DUDialogShows : QObject
{
    int count = 0;
    // Meant to be installed on the application object, where it sees the events of the widgets
    // before they do. It returns false so that the event still reaches the dialog; true would
    // swallow it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfrmDUConfirm *>(watched))
            ++count;
        return false;
    }
};

// Closed orders of client 97181 and courier 97181, confirmed without weight or
// dimension into binTo; documents go to PDF files.
class DUConfirmTab : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // Fixed ids with skipped duplicates let the setup succeed over rows that an interrupted
        // run left behind.
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(97181, 'DCT1', 'DCT', 'DCT client') on conflict do nothing;"
                     "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97181, 'DCT', 'Tab courier', 0, now()) on conflict do nothing;"
                     "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(97181, 'TB', 'Tab level') on conflict do nothing");
        for (const char *key : {"CONFIRM_ALLOWOPENORDERS", "AUTO_DESPATCH", "CONFIRM_DESPATCHED_DUS",
                                "CONFIRM_CHECKED_DUS", "CALCULATE_DU_SERVICELEVEL", "DUCONF_ROUTEDU_TO_SHIPBIN",
                                "PREVENT_DUCONFIRM_NO_INVOICE", "USE_WEIGHT_SERVER", "USE_WEIGHTDIM_SERVER",
                                "DUCONF_USE_COURIER_BIN", "DUCONF_PRINTDUMANIFEST", "DONT_PRINT_DESP_NOTE",
                                "PRINT_DUCONF_NOTE", "DUCONF_DISPLAY_SENDTOSHIPMENT", "PRINT_ERROR_DUCONF_FAILED",
                                "PREVENT_DUCONF_NO_DESP_LABELS"})
            setKey(key, "0");
        setKey("DUCONF_DUMANIFESTPRINTERCODE", "");
        const int a = area(building(), "confirmarea = 1");
        binFrom = bin(a);
        binTo = bin(a);
        itemID = item();
        // Without the folder the print jobs would have nowhere to go, so a failure ends the setup
        // here.
        ASSERT_TRUE(folder.isValid());
        // Numbered from 1 in each test, whatever ran before it.
        ResetReportPrintJobCount();
        SendReportJobsToPdfFolder(folder.path());
        saved = TfrmDUConfirmTab::ShowDUConfirmDialog;
        // Takes the place of the modal dialog: it shows the dialog, confirms without touching a
        // field and hands back the result. A dialog that does not become visible was refused, so
        // its result is returned without confirming. The function captures the fixture and must
        // not outlive it.
        TfrmDUConfirmTab::ShowDUConfirmDialog = [this](TfrmDUConfirm &dialog) {
            ++dialogs;
            dialog.show();
            if (!dialog.isVisible())
                return dialog.ModalResult();
            dialog.ConfirmDU();
            return dialog.ModalResult();
        };
        session = std::make_unique<TestSession>(0, QStringList{"ReprintDespatchLabel"}, QString(), kUser);
    }

    // The session and the hooks go first, before rows are deleted. The hooks may point into this
    // fixture or at local variables of the test that just ended, so a later test must not find
    // them in place.
    void TearDown() override
    {
        session.reset();
        TfrmDUConfirmTab::ShowDUConfirmDialog = saved;
        SetReportPrinterResolver(nullptr);
        SetReportPreviewHandler(nullptr);
        ResetReportPrintJobCount();
        // Spool rows are recognised by a parameter text such as huid=123, which is put together
        // again from huheader and orderattachments. They must therefore be deleted while those
        // rows still exist, before the attachments and before the base teardown.
        testdb::exec("delete from reportspool where parameters like 'huid=%' and parameters in (select 'huid=' || huid "
                     "from huheader where huid in (" + join(m_hus) + "));"
                     "delete from reportspool where reportcode = 'PrintPDF' and parameters in (select 'attachmentid=' "
                     "|| attachmentid from orderattachments where orderid in (" + join(m_orders) + "));"
                     "delete from orderattachments where orderid in (" + join(m_orders) + ");"
                     "delete from stockdespatched where orderid in (" + join(m_orders) + ")");
        StockFixture::TearDown();
        testdb::exec("delete from couriers where courierid = 97181; delete from servicelevels where servicelevelid = "
                     "97181; delete from clients where clientid = 97181");
    }

    // A closed order of client 97181 packed in dus DUs of qty units each.
    int Order(int dus, int qty, std::vector<int> &duIDs, const std::string &set = "")
    {
        // With requireweightanddims at 0 the dialog accepts a confirmation with its fields left
        // empty, which the function installed in SetUp() depends on.
        const int o = scalarInt("insert into orderheader (orderid, clientid, orderno, statusid, courierid, servicelevelid, "
                                "destno, requireweightanddims, despatchdate) values (nextval('gen_orderid'), 97181, "
                                "'DT' || currval('gen_orderid'), 1450, 97181, 97181, 'D1', 0, now()) returning orderid");
        m_orders.push_back(o);
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(o));
        // One order line covers the whole order: for 3 DUs of 2 units it orders 6, and the loop
        // below puts 2 into each DU against that same line.
        const int ol = scalarInt("insert into orderline (orderlineid, orderid, productid, qtyordered, qtypd) select "
                                 "nextval('gen_orderlineid'), " + num(o) + ", productid, " + num(dus * qty) + ", "
                                 + num(dus * qty) + " from items where itemid = " + num(itemID) + " returning orderlineid");
        for (int d = 0; d < dus; ++d) {
            // Id 4512 gets the number T000004512. The zeros make text order agree with id order,
            // so the first id returned is also the first DU of the order and the last id the last
            // one. New ids are appended to duIDs, which is not cleared.
            const int du = hu(HUSpec{binFrom, 4});
            // The dialog counts an order's DUs in number order: numbers that sort as their ids.
            testdb::exec("update huheader set huno = 'T' || lpad(huid::text, 9, '0') where huid = " + num(du));
            line(du, itemID, qty, 1300, ol);
            duIDs.push_back(du);
        }
        return o;
    }

    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        screen->pctrlMain()->setCurrentIndex(3);
        auto *bins = child<TJHComboBox>(screen.get(), QStringLiteral("cmbTargetBin"));
        // The bin is chosen by its id in the value list and not by position. An id that is not
        // listed gives -1, which selects nothing, and IdentifyDU() would then ask for a target
        // bin.
        bins->setCurrentIndex(int(bins->ValueList().indexOf(QString::number(binTo))));
        return screen;
    }

    // Runs a whole identification in one call. It returns after the dialog has been answered and
    // the prints attempted, so a test can check the results on the next line. A target bin must be
    // selected already, as Screen() does.
    void Identify(TfrmProcessOrders &screen, int du)
    {
        child<QLineEdit>(&screen, QStringLiteral("edtDUCDUNo"))->setText(QString::fromStdString(huNo(du)));
        screen.DUConfirmTab()->IdentifyDU();
    }

    static QString Text(TfrmProcessOrders &screen, const char *label)
    {
        return child<QLabel>(&screen, QLatin1String(label))->text();
    }

    // The print jobs so far, "L" for a landscape page and "P" for a portrait one.
    QString Jobs()
    {
        QString jobs;
        // Captures width and height from the first page box found in a file, so a job of several
        // pages counts once. A box of 842 by 595 gives L, 595 by 842 gives P, and a file without a
        // readable box gives a question mark.
        static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"));
        // In the order printed: job10 comes after job9.
        QStringList names = QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            // From job10.pdf three characters are dropped in front and four behind, which leaves
            // 10 to be compared as a number.
            return QStringView(a).mid(3).chopped(4).toInt() < QStringView(b).mid(3).chopped(4).toInt();
        });
        for (const QString &name : names) {
            QFile f(folder.filePath(name));
            f.open(QIODevice::ReadOnly);
            // Latin-1 turns each byte into one character, so the binary parts of a PDF pass
            // through the conversion and the box can still be matched.
            const auto m = box.match(QString::fromLatin1(f.readAll()));
            jobs += !m.hasMatch() ? u'?' : m.captured(1).toDouble() > m.captured(2).toDouble() ? u'L' : u'P';
        }
        return jobs;
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    QTemporaryDir folder;
    // Filled in SetUp() before the hook is replaced. A test that needs the tab's own way of
    // showing the dialog assigns it back.
    decltype(TfrmDUConfirmTab::ShowDUConfirmDialog) saved;
    // Held by pointer so that TearDown() can end the session before the rows of the test are
    // deleted.
    std::unique_ptr<TestSession> session;
    int binFrom = 0, binTo = 0, itemID = 0, dialogs = 0;
};

// The number is checked first, then the target bin, then the DU itself: DTNONE1 does not exist
// either, but without a bin the missing bin is what gets reported. The first two refusals are
// message boxes, while the unknown DU is written to a label on the tab, so the message count stays
// at 2.
TEST_F(DUConfirmTab, IdentifyRefusesBeforeTheDialog)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    screen->DUConfirmTab()->IdentifyDU();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a DU number first."));
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbTargetBin"))->setCurrentIndex(-1);
    child<QLineEdit>(screen.get(), QStringLiteral("edtDUCDUNo"))->setText(QStringLiteral("DTNONE1"));
    screen->DUConfirmTab()->IdentifyDU();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a target bin from the list."));

    auto other = Screen();
    // The blanks must be trimmed: both the message and the lookup field below show the bare
    // number.
    child<QLineEdit>(other.get(), QStringLiteral("edtDUCDUNo"))->setText(QStringLiteral(" DTNONE1 "));
    other->DUConfirmTab()->IdentifyDU();
    EXPECT_EQ(Text(*other, "lblDUCMessage"), QStringLiteral("DU DTNONE1 does not exist."));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages->count(), 2);
    // The lookup was not open: it now lists the identified number.
    EXPECT_TRUE(other->DUConfirmTab()->dtDUConfirm()->Active());
    EXPECT_EQ(child<QLineEdit>(other.get(), QStringLiteral("edtDUConfirmDUNo"))->text(), QStringLiteral("DTNONE1"));
}

TEST_F(DUConfirmTab, TheDespatchNoteComesWithTheFirstDUAndTheConsignmentNoteAfterTheLast)
{
    std::vector<int> dus;
    const int o = Order(3, 2, dus, "printdespatchnote = 1, printconsignmentnote = 1");
    // Despatched stock of the order under units of their own, which the confirmations leave alone.
    for (int du : dus)
        testdb::exec("insert into stockdespatched (orderid, huno, huid, itemid, unitqty, trackingno, weight) select " +
                     num(o) + ", 'S' || huno, -huid, " + num(itemID) + ", 2, 'T' || huid, 1.5 from huheader where huid = " +
                     num(du));
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // Jobs() returns everything printed so far. The L after the first DU is the despatch note, the
    // same L after the second means that nothing was added, and the P after the third is the
    // consignment note.
    const char *expected[] = {"L", "L", "LP"};
    for (int i = 0; i < 3; ++i) {
        Identify(*screen, dus[size_t(i)]);
        EXPECT_EQ(Jobs(), QLatin1String(expected[i])) << i << " " << messages->last().toStdString();
    }
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid in (" + join(dus) + ")"), "3");
    // The tab keeps the details of the last confirmed DU in view, here the third of three with
    // none remaining, and empties the input for the next number.
    EXPECT_EQ(Text(*screen, "lblDUCLastDUNo"), QString::fromStdString(huNo(dus[2])));
    EXPECT_EQ(Text(*screen, "lblDUCLastSequence"), QStringLiteral("003 of 003"));
    EXPECT_EQ(Text(*screen, "lblDUCLastRemaining"), QStringLiteral("000"));
    EXPECT_EQ(Text(*screen, "lblDUCLastWeight"), QStringLiteral("0.00 kg"));
    EXPECT_EQ(Text(*screen, "lblDUCLastCourier"), QStringLiteral("DCT"));
    EXPECT_EQ(Text(*screen, "lblDUCLastQty"), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtDUCDUNo"))->text(), QString());
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

// A workstation with no printer: the despatch note due with the order's first DU fails
// and says so in its error box, whose event loop must not free the dialog the tab holds.
TEST_F(DUConfirmTab, ADespatchNoteWithoutAPrinterIsToldAndTheTabCarriesOn)
{
    std::vector<int> dus;
    const int o = Order(2, 1, dus, "printdespatchnote = 1");
    testdb::exec("insert into stockdespatched (orderid, huno, huid, itemid, unitqty, trackingno, weight) select " + num(o) +
                 ", 'S' || huno, -huid, " + num(itemID) + ", 1, 'T' || huid, 1.5 from huheader where huid = " +
                 num(dus[0]));
    // Sets up printing again with false as the last argument, which leaves the workstation without
    // a default printer, as the error text checked below confirms.
    SendReportJobsToPdfFolder(folder.path(), {}, false);
    auto boxes = std::make_shared<BoxLoopMessages>();
    const auto previous = SetMessageDialogs(boxes);
    // The guard puts the previous message handler back even if a failed ASSERT leaves the test
    // early.
    const auto restore = qScopeGuard([&] { SetMessageDialogs(previous); });
    // The dialog as the tab shows it outside the tests, confirmed from within its own loop.
    TfrmDUConfirmTab::ShowDUConfirmDialog = saved;
    // Identify() does not return until the modal dialog has closed, so the answer has to be
    // prepared before the call. The flag handed back tells whether a dialog was answered. It is
    // good for one dialog, hence the second call before the second DU.
    auto confirmIt = [] { return answerModalOf<TfrmDUConfirm>([](TfrmDUConfirm *dialog) { dialog->ConfirmDU(); }); };
    auto screen = Screen();
    auto answered = confirmIt();
    Identify(*screen, dus[0]);
    EXPECT_TRUE(*answered);
    // The failed print does not undo the confirmation: the DU stays confirmed and is shown as the
    // last one.
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid = " + num(dus[0])), "1");
    ASSERT_EQ(boxes->count(), 1) << boxes->last().toStdString();
    EXPECT_EQ(boxes->shown().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(boxes->last().contains(QLatin1String("No default printer"))) << boxes->last().toStdString();
    EXPECT_EQ(Jobs(), QString());
    EXPECT_EQ(Text(*screen, "lblDUCLastDUNo"), QString::fromStdString(huNo(dus[0])));
    // The tab takes the order's next DU as ever.
    answered = confirmIt();
    Identify(*screen, dus[1]);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid in (" + join(dus) + ")"), "2");
    EXPECT_EQ(Text(*screen, "lblDUCLastDUNo"), QString::fromStdString(huNo(dus[1])));
    // Still one message: the despatch note was due with the first DU and is not tried again with
    // the second.
    EXPECT_EQ(boxes->count(), 1) << boxes->last().toStdString();
}

// The order part refused (no despatch options given): the text is told as an error and
// the dialog is never shown, so no modal window is left to block the screens.
TEST_F(DUConfirmTab, ARefusalOfTheOrderPartNeverOpensTheDialog)
{
    std::vector<int> dus;
    Order(1, 1, dus, "servicelevelid = null");
    // The fixture's TearDown() does not reset this hook, so the test does it through a guard. The
    // replacement also refers to a local counter and must not stay behind.
    const auto savedOptions = TfrmDUConfirm::ShowDespatchOptions;
    int asked = 0;
    TfrmDUConfirm::ShowDespatchOptions = [&asked](QWidget *, int) {
        ++asked;
        return false; // Cancel in "Order despatch options"
    };
    const auto restore = qScopeGuard([&] { TfrmDUConfirm::ShowDespatchOptions = savedOptions; });
    // The dialog as the tab shows it outside the tests.
    TfrmDUConfirmTab::ShowDUConfirmDialog = saved;
    // Counting Show events catches a dialog that appears even for a moment, which a look at the
    // widgets afterwards would miss.
    DUDialogShows shows;
    qApp->installEventFilter(&shows);
    // Declared after the filter object, so it runs first when the test ends and the application is
    // not left with a filter that no longer exists.
    const auto unwatch = qScopeGuard([&] { qApp->removeEventFilter(&shows); });
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // No answer is prepared here, so a dialog that did open would keep this call waiting in its
    // modal loop.
    Identify(*screen, dus[0]);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shows.count, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(messages->last(), QStringLiteral("Please specify the despatch options for this order before you continue"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid = " + num(dus[0])), "0");
    // The input is emptied after a refusal too, ready for another number.
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtDUCDUNo"))->text(), QString());
}

// The lookup lists the DU being identified while its dialog shows, and after the
// confirmation its row and lines as they are now.
TEST_F(DUConfirmTab, TheLookupShowsTheIdentifiedDUAndItsConfirmation)
{
    std::vector<int> dus, other;
    Order(2, 1, dus);
    Order(1, 1, other);
    ScopedScriptedMessages messages;
    auto screen = Screen();
    TfrmDUConfirmTab *tab = screen->DUConfirmTab();
    TPgQuery *list = tab->dtDUConfirm();
    auto *lines = tab->findChild<TPgQuery *>(QStringLiteral("qryDULines"));
    ASSERT_NE(lines, nullptr);
    // Read from the status table, so that the comparison does not depend on how the description is
    // worded.
    const std::string confirmed = Of("select statusdesc from status where statusid = 1320");
    ASSERT_FALSE(confirmed.empty());
    QStringList whileShown;
    // Notes the DU on which the list stands just before the dialog shows, then confirms. This
    // shows that the list was moved before the dialog opened and not after it closed.
    TfrmDUConfirmTab::ShowDUConfirmDialog = [&](TfrmDUConfirm &dialog) {
        whileShown << list->FieldByName("huno").AsString();
        dialog.show();
        dialog.ConfirmDU();
        return dialog.ModalResult();
    };
    auto current = [&] { return list->FieldByName("huno").AsString().toStdString(); };
    auto lineStatus = [&] { return lines->FieldByName("statusdesc").AsString().toStdString(); };

    // Listed by "Show": each DU identified takes the list's place of the one before.
    for (int du : {dus[0], other[0]}) {
        Identify(*screen, du);
        EXPECT_EQ(whileShown.back().toStdString(), huNo(du));
        EXPECT_EQ(list->RecordCount(), 1);
        EXPECT_EQ(current(), huNo(du));
        EXPECT_EQ(lineStatus(), confirmed) << huNo(du);
    }
    // The un-confirmed list stays, on the identified DU's row; once confirmed it drops out.
    screen->DUConfirmTab()->btnDUConfirmUnConfirmedClick();
    // Locate() also moves the list's cursor to the DU when it finds it, so calling this changes
    // the current row.
    auto listed = [&](int du) { return list->Locate(QStringLiteral("huid"), du); };
    ASSERT_TRUE(listed(dus[1]));
    // The check above has left the cursor on dus[1]. It goes back to the top, so that the row seen
    // while the dialog shows is the one chosen by the identification and not by this test.
    list->First();
    Identify(*screen, dus[1]);
    EXPECT_EQ(whileShown.back().toStdString(), huNo(dus[1]));
    EXPECT_EQ(screen->DUConfirmTab()->LookupMode(), 2);
    EXPECT_FALSE(listed(dus[1]));
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid in (" + join(dus) + ", " +
                 num(other[0]) + ")"),
              "3");
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

TEST_F(DUConfirmTab, ManifestAndInvoiceRowsAreQueuedForTheReportService)
{
    setKey("DUCONF_PRINTDUMANIFEST", "1");
    std::vector<int> first, second, third;
    // Three orders cover the cases: an unprinted invoice with attachments, an invoice already
    // printed, and an unprinted one without an attachment.
    const int withAttachment = Order(1, 1, first, "invoiceprinted = 0");
    const int printed = Order(1, 1, second, "invoiceprinted = 1");
    const int without = Order(1, 1, third, "invoiceprinted = 0");
    const int attachment = scalarInt("insert into orderattachments (orderid, createdate) values (" + num(withAttachment) +
                                     ", now() - interval '1 hour') returning attachmentid");
    // The same order gets a second attachment dated an hour after the first. The one with the
    // later date is expected in the queue, and not both.
    const int newest = scalarInt("insert into orderattachments (orderid, createdate) values (" + num(withAttachment) +
                                 ", now()) returning attachmentid");
    testdb::exec("insert into orderattachments (orderid, createdate) values (" + num(printed) + ", now())");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    for (int du : {first[0], second[0], third[0]})
        Identify(*screen, du);
    // Count, printer code and report code are joined into one text. As the printer setting is
    // empty, the middle part is an empty text; a null there would turn the whole result into null.
    for (int du : {first[0], second[0], third[0]})
        EXPECT_EQ(Of("select count(*) || ':' || min(printercode) || ':' || min(reportcode) from reportspool where "
                     "parameters = 'huid=" + num(du) + "'"),
                  "1::DUManifest");
    EXPECT_NE(attachment, newest);
    // The query covers the attachments of both orders, so a count of 1 also proves that nothing
    // was queued for the order whose invoice was already printed.
    EXPECT_EQ(Of("select count(*) || ':' || min(parameters) || ':' || min(printercode) from reportspool where reportcode "
                 "= 'PrintPDF' and parameters in (select 'attachmentid=' || attachmentid from orderattachments where "
                 "orderid in (" + num(withAttachment) + ", " + num(printed) + "))"),
              "1:attachmentid=" + num(newest) + ":");
    // Order ids come from a sequence, so sorting by id gives the order of creation above. Queuing
    // the invoice sets the flag of the first order, the second had it from the start, and the
    // third keeps 0 because there was no attachment to print.
    EXPECT_EQ(Of("select string_agg(invoiceprinted::text, ',' order by orderid) from orderheader where orderid in (" +
                 num(withAttachment) + ", " + num(printed) + ", " + num(without) + ")"),
              "1,1,0");
}

TEST_F(DUConfirmTab, APrintThatFailsLeavesTheOthersAndIsNamed)
{
    setKey("DUCONF_PRINTDUMANIFEST", "1");
    // Longer than a spool row's printer code: both spool rows are refused by the database.
    setKey("DUCONF_DUMANIFESTPRINTERCODE", "A-PRINTER-CODE-TOO-LONG-TO-FIT");
    std::vector<int> dus;
    // The only DU is both the first and the last of its order, so the despatch note, the
    // consignment note, the invoice and the manifest all fall due with this one confirmation.
    const int o = Order(1, 2, dus, "printdespatchnote = 1, printconsignmentnote = 1, invoiceprinted = 0");
    testdb::exec("insert into orderattachments (orderid, createdate) values (" + num(o) + ", now())");
    testdb::exec("insert into stockdespatched (orderid, huno, huid, itemid, unitqty, trackingno, weight) select " + num(o) +
                 ", 'S' || huno, -huid, " + num(itemID) + ", 2, 'T' || huid, 1.5 from huheader where huid = " +
                 num(dus[0]));
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Identify(*screen, dus[0]);
    EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and huid = " + num(dus[0])), "1");
    // The despatch note and the consignment note still print.
    EXPECT_EQ(Jobs(), QStringLiteral("LP"));
    // The failures are gathered into one message after the confirmation, each on a line of its own
    // with the name of the print in front.
    ASSERT_EQ(messages->count(), 1) << messages->last().toStdString();
    const QString told = messages->last();
    EXPECT_TRUE(told.startsWith(QString::fromStdString("DU " + huNo(dus[0]) + " is confirmed, but these prints failed:")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("\r\nInvoice: "))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("\r\nDU manifest: "))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("Despatch note"))) << told.toStdString();
    // The invoice was not queued, so the order must not be marked as printed.
    EXPECT_EQ(Of("select invoiceprinted from orderheader where orderid = " + num(o)), "0");
    EXPECT_EQ(Of("select count(*) from reportspool where parameters = 'huid=" + num(dus[0]) + "'"), "0");
    EXPECT_EQ(Text(*screen, "lblDUCLastDUNo"), QString::fromStdString(huNo(dus[0])));
}

TEST_F(DUConfirmTab, TheShipmentInstructionFollowsTheOrdersState)
{
    setKey("DUCONF_DISPLAY_SENDTOSHIPMENT", "1");
    std::vector<int> picking, future, now;
    const int o = Order(1, 1, picking);
    const int pickLine = scalarInt("select orderlineid from orderline where orderid = " + num(o));
    // Puts the same order line into a second DU with status 1110 instead of 1300, so the order is
    // not complete when its first DU is confirmed and the goods have to wait for the rest.
    line(hu(HUSpec{binFrom, 4}), itemID, 1, 1110, pickLine);
    // This order and the next both ship from tomorrow and differ in their number of DUs.
    // Confirming future[0] leaves one of two open, which gives the future shipment text, while
    // now[0] completes its order and goes to shipment in spite of the date.
    Order(2, 1, future, "shipfromdate = now() + interval '1 day'");
    Order(1, 1, now, "shipfromdate = now() + interval '1 day'");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Identify(*screen, picking[0]);
    EXPECT_EQ(Text(*screen, "lblSendToShipmentMessage"), QStringLiteral("Send to consolidation"));
    Identify(*screen, future[0]);
    EXPECT_EQ(Text(*screen, "lblSendToShipmentMessage"), QStringLiteral("Send to future shipment"));
    Identify(*screen, now[0]);
    EXPECT_EQ(Text(*screen, "lblSendToShipmentMessage"), QStringLiteral("Send to shipment"));
}

TEST_F(DUConfirmTab, TheLookupListsOldUnitsInRedAndUnconfirmedLines)
{
    std::vector<int> dus, despatched;
    Order(2, 1, dus);
    // One DU on each side of the age limit: two days make a unit old, one day does not.
    testdb::exec("update huheader set createdate = now() - interval '2 days' where huid = " + num(dus[0]) +
                 "; update huheader set createdate = now() - interval '1 day' where huid = " + num(dus[1]));
    Order(1, 1, despatched);
    // Lines with status 1310 are the ones CONFIRM_DESPATCHED_DUS decides about: at 0 the
    // unconfirmed list leaves this DU out, at 1 it takes it in.
    testdb::exec("update huline set statusid = 1310 where huid = " + num(despatched[0]));
    ScopedScriptedMessages messages;
    auto screen = Screen();
    auto *du = child<QLineEdit>(screen.get(), QStringLiteral("edtDUConfirmDUNo"));
    auto *order = child<QLineEdit>(screen.get(), QStringLiteral("edtDUConfirmOrderNo"));
    du->setText(QStringLiteral("X"));
    order->setText(QStringLiteral("Y"));
    screen->DUConfirmTab()->btnDUConfirmLookupClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Enter only a DU or an order number for the lookup - not both."));
    // With both numbers filled in, the lookup stops before the query is opened.
    EXPECT_FALSE(screen->DUConfirmTab()->dtDUConfirm()->Active());
    order->clear();
    TDBGrid *grid = screen->DUConfirmTab()->grdDUConfirm();
    // Looks a DU up and calls the grid's drawing handler by hand for the single row found, so
    // nothing has to be painted. The cell starts out black, which means that red can come only
    // from the handler. The result joins the oldhu field and the colour, for example 1/red.
    auto oldAndRed = [&](int huID) {
        du->setText(QString::fromStdString(huNo(huID)));
        screen->DUConfirmTab()->btnDUConfirmLookupClick();
        EXPECT_EQ(screen->DUConfirmTab()->dtDUConfirm()->RecordCount(), 1);
        TGridDrawCell cell;
        cell.RecNo = 1;
        cell.Column = grid->FindColumn(QStringLiteral("huno"));
        cell.Foreground = Qt::black;
        grid->VisitRecord(1, [&](TPgQuery &q) { grid->OnDrawColumnCell(*grid, q, cell); });
        return screen->DUConfirmTab()->dtDUConfirm()->FieldByName("oldhu").AsString() + u'/'
               + (cell.Foreground == QColor(Qt::red) ? QStringLiteral("red") : QStringLiteral("black"));
    };
    EXPECT_EQ(oldAndRed(dus[0]), QStringLiteral("1/red"));
    EXPECT_EQ(oldAndRed(dus[1]), QStringLiteral("0/black"));
    EXPECT_EQ(screen->DUConfirmTab()->LookupMode(), 1);

    // Walks through the list row by row, since it can also hold unconfirmed DUs that are not part
    // of this test.
    auto listed = [&](int huID) {
        TPgQuery *q = screen->DUConfirmTab()->dtDUConfirm();
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName("huid").AsInteger() == huID)
                return true;
        return false;
    };
    screen->DUConfirmTab()->btnDUConfirmUnConfirmedClick();
    EXPECT_EQ(screen->DUConfirmTab()->LookupMode(), 2);
    EXPECT_TRUE(listed(dus[0]));
    EXPECT_FALSE(listed(despatched[0]));
    setKey("CONFIRM_DESPATCHED_DUS", "1");
    // The list is not reloaded by the change of the setting, hence the second click before looking
    // again.
    screen->DUConfirmTab()->btnDUConfirmUnConfirmedClick();
    EXPECT_TRUE(listed(despatched[0]));
}

TEST_F(DUConfirmTab, TheNoteListsConfirmedLinesInTheClientsLayout)
{
    std::vector<int> dus;
    const int o = Order(1, 2, dus, "destname1 = 'DT Shop', note1 = 'DT note'");
    // Adds a second line like the one Order() made, with the same item, quantity and order line,
    // so that the note has something to merge.
    line(dus[0], itemID, 2, 1300, scalarInt("select orderlineid from orderline where orderid = " + num(o)));
    const QString no = QString::fromStdString(huNo(dus[0]));
    TfrmRepDUConfirmNote note(nullptr, &dm->dbMain());
    EXPECT_FALSE(note.PrintDUConfirmNote(no, true, QStringLiteral("Default")));
    EXPECT_EQ(note.LastError(), QStringLiteral("Order does not exist"));

    // Up to here the lines were at 1300 and the note found no order. At 1320 they count as
    // confirmed, so the refusals that follow come from the client's layout name.
    testdb::exec("update huline set statusid = 1320 where huid = " + num(dus[0]));
    testdb::exec("update clients set duconfirmnote_componentname = 'frxDUConfXYZ' where clientid = 97181");
    EXPECT_FALSE(note.PrintDUConfirmNote(no, true, QStringLiteral("Default")));
    EXPECT_EQ(note.LastError(), QStringLiteral("SYSERR483: Component frxDUConfXYZ not found"));
    // A blank name counts as none and has its own error, different from that of an unknown name.
    testdb::exec("update clients set duconfirmnote_componentname = ' ' where clientid = 97181");
    EXPECT_FALSE(note.PrintDUConfirmNote(no, true, QStringLiteral("Default")));
    EXPECT_EQ(note.LastError(),
              QStringLiteral("SYSERR342: Component name for DU confirmation note not specified for this client"));

    QStringList texts;
    QString total;
    // Receives the rendered pages in place of a preview window. It stays installed for the forms
    // at the end of the test and refers to local variables, which is why TearDown() clears it.
    SetReportPreviewHandler([&](const TRenderedReport &report, const TReportPreviewOptions &) {
        for (const TRenderedPage &page : report.pages) {
            texts += page.Texts();
            if (const TRenderedItem *item = page.Find(QStringLiteral("mmTotal")))
                total = item->text;
        }
    });
    for (const char *layout : {"frxDUConfirmNote", "frxDUConfQ7R", "frxDUConfTalmi", "frxDUConfBlenmar"}) {
        SCOPED_TRACE(layout);
        texts.clear();
        testdb::exec(std::string("update clients set duconfirmnote_componentname = '") + layout +
                     "' where clientid = 97181");
        ASSERT_TRUE(note.PrintDUConfirmNote(no, true, QStringLiteral("Default"))) << note.LastError().toStdString();
        // Two equal lines are one row of Ctn 2.
        EXPECT_EQ(note.frxConfirmedStock().RowCount(), 1);
        // HUCOUNT carries the number of merged lines, here two.
        EXPECT_EQ(note.frxConfirmedStock().Value(0, QStringLiteral("HUCOUNT")).toInt(), 2);
        EXPECT_TRUE(texts.contains(QStringLiteral("DESPATCH NOTE")));
        EXPECT_TRUE(texts.contains(no));
        EXPECT_TRUE(texts.contains(QStringLiteral("DT note")));
        // The total sums the rows' unit quantity, as the layouts always have.
        EXPECT_EQ(total, QStringLiteral("2"));
    }

    // The form: a successful preview closes it with OK, a refused one leaves it open.
    TfrmRepDUConfirmNote form(nullptr, &dm->dbMain());
    // Setting the number before show() is enough to fill the key field, so the preview can be
    // started without typing.
    form.SetPresetDUNo(no);
    form.show();
    EXPECT_EQ(form.KeyEdit()->text(), no);
    form.btnPreview()->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    TfrmRepDUConfirmNote refused(nullptr, &dm->dbMain());
    refused.SetPresetDUNo(QStringLiteral("DTNONE"));
    refused.show();
    {
        // Records the refusal instead of showing a box, which would wait for someone to close it.
        ScopedScriptedMessages messages;
        refused.btnPreview()->click();
    }
    EXPECT_TRUE(refused.isVisible());
}

} // namespace
