/*
 * Checks how serial numbers of items are added, renamed, checked out and searched, on three
 * levels: the service class without a window, the enquiry screen, and the dialog that collects the
 * numbers. The three groups of tests share one fixture, which writes a fixed set of rows to a
 * PostgreSQL database, signs a user in through the global core object and removes the rows again.
 * Two rows that point at each other through correspitemserialid represent a number that has been
 * checked out. Screen tests replace the dialog and the comment prompt with callbacks that record
 * what was asked, while scripted message boxes supply the answers. What was written is then read
 * back with SQL, independently of the code that wrote it.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "platform/os/regex.h"
#include "receiving/receipt/uItemSerials.h"
#include "receiving/uReceivingRegistration.h"
#include "receiving/receipt/ufrmItemSerials.h"
#include "receiving/receipt/ufrmSerials.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>

using namespace testvalues;

namespace {

// User 7601 (Serena) sees client SERC1 with customers SERK1 (items) and SERK2 (none);
// client SERC2 with customer SEROTHER is not hers. Products: SERSKU1 serial-controlled
// with the template "^[A-Z]{2}[0-9]{2}$", SERSKU2 serial-controlled without one,
// SERSKU3 not serial-controlled. Items 7601 (SERSKU1), 7602 (SERSKU2), 7604 (SERSKU3)
// of SERK1; 7603 (SERSKU1) of SEROTHER. HUs: SERHU1 current, received on PO SERPO1;
// SERHU2 archived; SERHU3 a current despatch unit of order SERORD1.
class ItemSerialsFixture : public ::testing::Test
{
protected:
    // The same id doubles as recorduid in the rows the helpers insert, so expected values such as
    // "7601/7601" mix user, item and HU ids that happen to be equal.
    static constexpr int kUser = 7601;

    // Writes the rows first and signs the user in afterwards, because LoadUserClients depends on
    // the sysusers_clients row and on FUID being set already.
    void SetUp() override
    {
        // Clears what an aborted earlier run may have left behind; otherwise the inserts with
        // fixed ids below would collide with it.
        TearDown();
        // Parents come before the rows that refer to them: clients before customers, products
        // before items, the PO before its delivery, the delivery before its HUs. Keep that order
        // when adding rows, and add a matching delete to TearDown.
        for (const char *sql : {
                 "insert into sysusers (uid, userno, username, usersurname) values (7601, 'SER', 'Serena', 'Ial')",
                 "insert into clients (clientid, clientno, clientname, clientdesc) values "
                 "(7601, 'SERC1', 'SER', 'SER Client'), (7602, 'SERC2', 'SER2', 'SER Other')",
                 "insert into customers (customerid, clientid, customerno, customerdesc) values "
                 "(7601, 7601, 'SERK1', 'SER Customer'), (7602, 7601, 'SERK2', 'SER Empty'), "
                 "(7603, 7602, 'SEROTHER', 'Other customer')",
                 "insert into sysusers_clients (uid, clientid) values (7601, 7601)",
                 "insert into productmaster (productid, styleno, styledesc, colourcode, sizecode, skuno, "
                 "serialcontrolled, serialtemplateregex) values "
                 "(7601, 'SERSTY1', 'Serial style', 'RED', 'M', 'SERSKU1', 1, '^[A-Z]{2}[0-9]{2}$'), "
                 "(7602, 'SERSTY2', 'Plain style', 'BLU', 'L', 'SERSKU2', 1, null), "
                 "(7603, 'SERSTY3', 'Loose style', 'GRN', 'S', 'SERSKU3', 0, null)",
                 "insert into items (itemid, productid, customerid, itematt1) values (7601, 7601, 7601, 'A'), "
                 "(7602, 7602, 7601, null), (7603, 7601, 7603, null), (7604, 7603, 7601, null)",
                 "insert into poheader (poid, clientid, pono, statusid) values (7601, 7601, 'SERPO1', 1020)",
                 "insert into deliveryheader (deliveryid, poid, statusid) values (7601, 7601, 1040)",
                 "insert into huheader (huid, huno, hutypeid, deliveryid, statusid) values "
                 "(7601, 'SERHU1', 1, 7601, 1053), (7603, 'SERHU3', 4, null, 1053)",
                 "insert into huarchive (huid, huno, hutypeid, deliveryid, statusid, archivedate) values "
                 "(7602, 'SERHU2', 1, 7601, 1053, now())",
                 "insert into orderheader (orderid, orderno, clientid) values (7601, 'SERORD1', 7601)",
                 "insert into orderline (orderlineid, orderid, lineno, customerid, productid, qtyordered) values "
                 "(7601, 7601, 1, 7601, 7601, 1)",
             })
            testdb::exec(sql);
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        // This name ends up in the change log entries, so the expected texts with USR="Serena"
        // depend on it.
        gCore->User().FUserName = QStringLiteral("Serena");
        gCore->LoadUserClients();
        // All three rights are granted by default, so a test that expects a refusal has to take
        // one away, as the popup test does with a TestSession.
        gCore->User().FActions = QStringList{"SERIALS_ADD", "SERIALS_EDIT", "SERIALS_REMOVE"};
        // Uses the day/month/year layout of the change log's DT part, so tests can build the
        // expected entry by concatenation.
        today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    }

    // Runs both as clean-up after a test and as the first step of SetUp, so it has to work when
    // nothing exists yet. The screen goes first because it holds a raw pointer to the dialog, and
    // the data module goes last because both windows work on its connection.
    void TearDown() override
    {
        screen.reset();
        dialog.reset();
        dm.reset();
        // Children are deleted before their parents, the reverse of SetUp. Serial rows are matched
        // by item id, which also catches the paired and checked-out rows that the tests created
        // without knowing their ids beforehand.
        for (const char *sql : {
                 "delete from itemserials where itemid between 7601 and 7604",
                 "delete from orderline where orderid = 7601", "delete from orderheader where orderid = 7601",
                 "delete from huheader where huid between 7601 and 7603",
                 "delete from huarchive where huid between 7601 and 7603",
                 "delete from deliveryheader where deliveryid = 7601", "delete from poheader where poid = 7601",
                 "delete from items where itemid between 7601 and 7604",
                 "delete from productmaster where productid between 7601 and 7603",
                 "delete from sysusers_clients where uid = 7601",
                 "delete from customers where customerid between 7601 and 7603",
                 "delete from clients where clientid in (7601, 7602)", "delete from sysusers where uid = 7601",
                 "delete from systemkeys where key_name = 'USE_ADVANCED_SERIALS'",
             })
            testdb::exec(sql);
    }

    // A serial row as the other programs write it (no override type), or a desktop one.
    int addRow(int itemID, int huID, const std::string &serial, const std::string &override = "",
               int orderLineID = 0, const std::string &comments = "")
    {
        // Zero for the order line and an empty string for the override or comment become SQL null,
        // not 0 or ''. The distinction matters because the tests tell rows apart with "is null"
        // and "is not null". The serial number itself is written even when empty, which one test
        // uses. The returned value is the new itemserialid.
        return Int("insert into itemserials (huid, itemid, orderlineid, serialnumber, recorduid, overridetype, "
                   "comments) values (" + S(huID) + ", " + S(itemID) + ", "
                   + (orderLineID ? S(orderLineID) : std::string("null")) + ", '" + serial + "', 7601, "
                   + (override.empty() ? std::string("null") : "'" + override + "'") + ", "
                   + (comments.empty() ? std::string("null") : "'" + comments + "'") + ") returning itemserialid");
    }

    // Checks out the row the way a despatch does: a paired row on the despatch unit.
    int pairRow(int rowID, int huID, int orderLineID)
    {
        // Copies item and number from the source row, so the pair differs in HU and order line,
        // and points the new row at its source. The new id has to be known before the source can
        // point back, hence the insert first and the update second.
        const int du = Int("insert into itemserials (huid, itemid, orderlineid, serialnumber, recorduid, "
                           "correspitemserialid) select " + S(huID) + ", itemid, " + S(orderLineID)
                           + ", serialnumber, 7601, itemserialid from itemserials where itemserialid = " + S(rowID)
                           + " returning itemserialid");
        // Completes the link in the other direction. With both columns filled, the source and the
        // despatch row are both listed as UNAVAILABLE, and the number may be added to the item
        // again.
        testdb::exec("update itemserials set correspitemserialid = " + S(du) + " where itemserialid = " + S(rowID));
        return du;
    }

    // Deletes before inserting, so repeated calls leave at most one row for the key. Switching off
    // means having no row at all, not a row with a false value.
    void setAdvanced(bool on)
    {
        testdb::exec("delete from systemkeys where key_name = 'USE_ADVANCED_SERIALS'");
        if (on)
            testdb::exec("insert into systemkeys (key_name, key_type, key_value) values "
                         "('USE_ADVANCED_SERIALS', 'General', 'TRUE')");
    }

    // Builds the enquiry screen in the simple or the advanced form. The setting is stored before
    // the screen is constructed, so calling setAdvanced on a screen that is already open is not
    // covered by this helper. The dialog is created first because the screen receives a plain
    // pointer to it, while the fixture keeps ownership of both.
    TfrmItemSerials *open(bool advanced)
    {
        setAdvanced(advanced);
        dialog = std::make_unique<TfrmSerials>();
        screen = std::make_unique<TfrmItemSerials>();
        screen->SerialsDialog = dialog.get();
        // Takes the place of running the dialog and copies the fields the screen filled in. The
        // values are copied at call time, so later changes to the dialog do not alter what a test
        // compares.
        screen->OnShowSerials = [this](TfrmSerials &d) {
            ++dialogShown;
            shownAddMode = d.AddMode;
            shownItem = d.ItemID;
            shownHU = d.HUNo;
            shownSerial = d.SerialNo;
            shownComments = d.Comments;
        };
        // Records the request as "caption/message/default" and hands back the prepared answer. The
        // text is returned even when promptResult is mrCancel, which lets a test prove that a
        // cancelled text is dropped.
        screen->OnInputText = [this](QString &result, const QString &caption, const QString &message,
                                     const QString &defaultText) {
            prompts << caption + u'/' + message + u'/' + defaultText;
            result = promptAnswer;
            return promptResult;
        };
        screen->show();
        return screen.get();
    }

    // Creates the dialog without calling Prepare, because in edit mode the item, HU, number and
    // comment must be set before it. A second call destroys the dialog returned earlier, so
    // pointers from a previous call must not be used again.
    TfrmSerials *openDialog(bool addMode)
    {
        dialog = std::make_unique<TfrmSerials>();
        dialog->AddMode = addMode;
        return dialog.get();
    }

    // The listed rows as "serial:stock:HU:type:PO:order", in the grid's order.
    QStringList listed() const
    {
        // An empty list can mean that no search has run or that the search found nothing; tests
        // that care about the difference check Active() themselves.
        QStringList rows;
        TPgQuery *q = screen->qrySerials();
        if (!q->Active())
            return rows;
        // Walks the screen's own query, so the cursor stands at the end afterwards. A test that
        // needs a current row after calling this has to move to it again with Locate.
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringList{q->FieldByName("SERIALNUMBER").AsString(), q->FieldByName("STATUSDESC").AsString(),
                                q->FieldByName("HUNO").AsString(), q->FieldByName("HUTYPENO").AsString(),
                                q->FieldByName("PONO").AsString(), q->FieldByName("ORDERNO").AsString()}
                        .join(u':');
        return rows;
    }

    // The entries are read in the box's order, so comparisons with this result also check the
    // sorting and the position of "<SHOW ALL>".
    QStringList items(QComboBox *box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Selects the available rows of the numbers in order; the last stays current.
    void select(const QList<QString> &serials)
    {
        // Selecting adds to what is already selected: a call with CD34 followed by one with AB12
        // leaves both rows selected. The check-out test relies on this to get its question about 2
        // numbers.
        TPgQuery *q = screen->qrySerials();
        int id = 0;
        for (const QString &serial : serials) {
            int recNo = 0;
            for (q->First(); !q->Eof(); q->Next())
                if (q->FieldByName("SERIALNUMBER").AsString() == serial
                    && q->FieldByName("STATUSDESC").AsString() == QLatin1String("AVAILABLE")) {
                    // The scan does not stop at the first hit, so with two available rows of the
                    // same number the later one in the grid's order is taken. Unavailable rows of
                    // that number are passed over.
                    recNo = q->RecNo();
                    id = q->FieldByName("ITEMSERIALID").AsInteger();
                }
            // A fatal assertion in a helper returns from the helper alone, so the calling test
            // carries on after reporting the failure.
            ASSERT_NE(recNo, 0) << serial.toStdString();
            screen->grdSerials()->SelectRecord(recNo);
        }
        // The scan left the cursor at the end. This puts it on the row of the last number in the
        // list, which is the row the screen treats as current. An empty list would leave id at 0
        // and fail here.
        ASSERT_TRUE(q->Locate(QStringLiteral("ITEMSERIALID"), id));
    }

    // Declared before the windows so that, even without TearDown, members destroyed in reverse
    // order would let go of the windows before the data module.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmSerials> dialog;
    std::unique_ptr<TfrmItemSerials> screen;
    ScopedScriptedMessages messages;
    QString today;
    // GoogleTest constructs a new fixture object for each test, so these counters and recorded
    // values start afresh without being reset in SetUp.
    int dialogShown = 0;
    bool shownAddMode = false;
    int shownItem = 0;
    QString shownHU, shownSerial, shownComments;
    QStringList prompts;
    QString promptAnswer;
    // The default is a confirmed prompt; a test sets mrCancel when it wants the user to back out.
    TModalResult promptResult = mrOk;
};

// ---------- the work without a window

using ItemSerials = ItemSerialsFixture;

// The alias gives these tests their own suite name while they run on the shared fixture. The table
// covers one number and lists separately, because the refusal text names the failing number in the
// list form alone.
TEST_F(ItemSerials, TheTemplateSearchesEachNumberCaseSensitivelyAndUnanchored)
{
    // The rows below build on three rules. A match anywhere in the number is enough, so "[0-9]{2}"
    // accepts AB12CD because of its "12". An empty match does not count, so even ".*" refuses an
    // empty number. In a list the first failure is reported: A12 passes, B3 is named, and C is not
    // mentioned.
    const QString single = QStringLiteral("Provided Serial Number does not match the Expression!");
    // This suffix is expected when the search gives up, not when it finds no match. In the last
    // case the plain "b" fails normally first, so the message names it without the suffix,
    // although the number after it would hit the limit.
    const QString tooComplex = QStringLiteral(" (the template is too complex to check this number)");
    struct Case
    {
        QString pattern;
        QStringList numbers;
        bool asList;
        QString refusal;
    } cases[] = {
        {QStringLiteral(".*"), {QStringLiteral("anything at all")}, false, {}},
        {QStringLiteral(".*"), {QString()}, false, single},
        {QStringLiteral("[0-9]{2}"), {QStringLiteral("AB12CD")}, false, {}},
        {QStringLiteral("^[A-Z]{2}[0-9]{2}$"), {QStringLiteral("AB12CD")}, false, single},
        {QStringLiteral("^[A-Z]{2}[0-9]{2}$"), {QStringLiteral("ab12")}, false, single},
        {QStringLiteral("^[A-Z]{2}[0-9]{2}$"), {QStringLiteral("AB12")}, false, {}},
        {QStringLiteral("[0-9]{2}"),
         {QStringLiteral("A12"), QStringLiteral("B3"), QStringLiteral("C")},
         true,
         QStringLiteral("One of the provided Serial Numbers (B3) does not match the Expression!")},
        {QStringLiteral(".*"), {QStringLiteral("A1"), QString()}, true,
         QStringLiteral("One of the provided Serial Numbers () does not match the Expression!")},
        {QStringLiteral("(a+)+$"), {QString(40, u'a') + u'b'}, false, single + tooComplex},
        {QStringLiteral("(a+)+$"), {QStringLiteral("b"), QString(40, u'a') + u'b'}, true,
         QStringLiteral("One of the provided Serial Numbers (b) does not match the Expression!")},
    };
    // An empty refusal means that the call has to return without throwing; failureOf turns the
    // exception's message into a value that can be compared.
    for (const Case &c : cases)
        EXPECT_EQ(failureOf([&] { TCItemSerials::CheckTemplate(c.pattern, c.numbers, c.asList); }), c.refusal)
            << str(c.pattern) << " on " << str(c.numbers.join(u','));

    // What stops the pathological template is the match limit of the search.
    TRegEx runaway(QStringLiteral("(a+)+$"), TRegEx::roNewlineAny | TRegEx::roNotEmpty);
    // Forty letters can be cut into non-empty groups in 2^39 ways, and the final "b" makes "$"
    // fail for each of them. Without a limit the search could run practically without end, so the
    // limit has to surface as its own exception type for CheckTemplate to add its suffix.
    EXPECT_THROW(runaway.Match(QString(40, u'a') + u'b'), ERegExMatchLimitError);

    // A template that does not compile names its offset and reason.
    const QString broken = failureOf([] { TCItemSerials::CheckTemplate(QStringLiteral("AB[0-9"), {"AB1"}, false); });
    // The pattern has six characters and its bracket is still open at the end, hence offset 6. The
    // reason after the colon comes from the regex library and is deliberately not compared.
    EXPECT_TRUE(broken.startsWith(QStringLiteral("Regular expression error at offset 6: "))) << str(broken);
}

// Pins the exact text of the log, since entries are stored as plain strings in one column and
// appended to later.
TEST_F(ItemSerials, ChangeLogEntriesAndTheirJoining)
{
    // Day and month are both below ten and different, so the expected 05/03/2026 shows the leading
    // zeros and the day-first order.
    const QDate date(2026, 3, 5);
    EXPECT_EQ(TCItemSerials::ChangeLogEntry("INS", "Serena", date), R"(USR="Serena";OP="INS";DT="05/03/2026")");
    EXPECT_EQ(TCItemSerials::ChangeLogEntry("REM", "Serena", date), R"(USR="Serena";OP="REM";DT="05/03/2026")");
    // An edit adds the two numbers to the common part. The old number stands without quotes and
    // the new one with them, and the stored format depends on exactly this.
    EXPECT_EQ(TCItemSerials::ChangeLogEntry("EDT", "Serena", date, "AB12", "AB13"),
              R"(USR="Serena";OP="EDT";DT="05/03/2026";OLD_SN=AB12;NEW_SN="AB13")");
    // A user name is cut to 25 characters: thirty letters go in, twenty-five come out, and the
    // closing quote still follows.
    EXPECT_EQ(TCItemSerials::ChangeLogEntry("INS", QString(30, u'n'), date),
              "USR=\"" + QString(25, u'n') + R"(";OP="INS";DT="05/03/2026")");
    // The bar separates entries and is left out when the log is still empty, so a log does not
    // begin with a separator.
    EXPECT_EQ(TCItemSerials::AppendChangeLog("", "B"), "B");
    EXPECT_EQ(TCItemSerials::AppendChangeLog("A", "B"), "A|B");
}

// Runs the refusals first and checks that they left no rows behind, then performs one successful
// addition whose three numbers each look like a duplicate but are not one.
TEST_F(ItemSerials, AddRefusesDuplicatesAndWritesInsertedRows)
{
    // XY01 is available twice, a state the service itself would refuse but which other programs
    // can write. Together with the pair for XY02 this makes four rows for item 7601; XY03 belongs
    // to item 7603 and is not counted.
    addRow(7601, 7601, "XY01");
    addRow(7601, 7601, "XY01");
    pairRow(addRow(7601, 7601, "XY02"), 7603, 7601); // checked out: may come again
    addRow(7603, 7601, "XY03");                        // another item's number
    TCItemSerials service(*gCore, gCore->Query());
    const QDate date = QDate::currentDate();
    struct Case
    {
        // Each case breaks one condition while the others hold, so the message shows which check
        // fired. In the list a1, B2, A1 the repetition is found regardless of case, and the later
        // spelling, A1, is the one reported.
        QString sku, customer, hu;
        QStringList numbers;
        bool asList;
        QString refusal;
    } refused[] = {
        {"NOSUCH", "SERK1", "SERHU1", {"AB12"}, false, "Cannot find ItemID!"},
        {"SERSKU1", "SEROTHER", "SERHU1", {"AB12"}, false, "Cannot find ItemID!"}, // not her client
        {"SERSKU1", "SERK1", "SERHU2", {"AB12"}, false, "Cannot find HUID!"},      // archived
        {"SERSKU1", "SERK1", "SERHU1", {"a1", "B2", "A1"}, true, "Provided list contains a duplicate Serial Number (A1)!"},
        {"SERSKU1", "SERK1", "SERHU1", {"XY01"}, false, "Cannot add a duplicate available Serial Number!"},
        {"SERSKU1", "SERK1", "SERHU1", {"NEW1", "XY01"}, true, "Cannot add a duplicate available Serial Number (XY01)!"},
    };
    for (const Case &c : refused) {
        // Started but not committed, so leaving the block discards whatever the service may have
        // written before it threw, for example for NEW1 ahead of the refused XY01.
        TQueryTransaction transaction = StartQueryTransaction(gCore->Query(), false);
        EXPECT_EQ(failureOf([&] { service.AddSerials(c.sku, c.customer, c.hu, c.numbers, c.asList, "", date); }),
                  c.refusal)
            << str(c.numbers.join(u','));
    }
    // Still the four rows from the set-up: two for XY01 and two for XY02.
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7601"), 4);

    // In single mode the case of a number plays no part: "xy01" is another number.
    {
        TQueryTransaction transaction = StartQueryTransaction(gCore->Query(), false);
        // The HU number arrives with blanks around it and is still found. XY02 is accepted because
        // its existing rows are paired, XY03 because its existing row belongs to another item, and
        // xy01 because the comparison with stored rows respects case, unlike the one within the
        // list.
        service.AddSerials("SERSKU1", "SERK1", " SERHU1 ", {"XY02", "XY03", "xy01"}, true, "Recount", date);
        transaction.Commit();
    }
    const std::string entry = "USR=\"Serena\";OP=\"INS\";DT=\"" + str(today) + "\"";
    // Concatenating a null gives null in SQL, and string_agg skips nulls, so a missing column
    // value would drop the whole row and fail the comparison. The "C" collation sorts capitals
    // before small letters whatever the database's locale, which puts xy01 last.
    EXPECT_EQ(testdb::scalar("select string_agg(serialnumber || '/' || huid || '/' || recorduid || '/' || overridetype "
                             "|| '/' || comments || '/' || changelog || '/' || (orderlineid is null) || '/' || "
                             "(recorddate is not null) || '/' || (correspitemserialid is null), ',' order by serialnumber collate \"C\") "
                             "from itemserials where itemid = 7601 and overridetype = 'INSERTED'"),
              "XY02/7601/7601/INSERTED/Recount/" + entry + "/true/true/true,XY03/7601/7601/INSERTED/Recount/" + entry
                  + "/true/true/true,xy01/7601/7601/INSERTED/Recount/" + entry + "/true/true/true");
}

// The steps build on each other: the rename to EF56 in the middle is what makes the later edits of
// EF56 possible, so their order cannot be changed freely.
TEST_F(ItemSerials, EditChangesTheAvailableRowAndAppendsToItsLog)
{
    const int row = addRow(7601, 7601, "AB12");
    // Gives the row a history by another user, so the test can see that an edit appends to it and
    // does not replace it.
    testdb::exec("update itemserials set changelog = 'USR=\"Old\";OP=\"INS\";DT=\"01/01/2026\"' where itemserialid = "
                 + S(row));
    addRow(7601, 7601, "CD34");
    pairRow(addRow(7601, 7601, "EF56"), 7603, 7601);
    TCItemSerials service(*gCore, gCore->Query());
    const QDate date = QDate::currentDate();
    // Returns the refusal text, or an empty string on success. When EditSerial throws, Commit is
    // skipped and the transaction ends without it, so a refused edit leaves the row as it was for
    // the next step.
    auto edit = [&](const QString &from, const QString &to, const QString &comments) {
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(gCore->Query(), false);
            service.EditSerial("SERSKU1", "SERK1", from, to, comments, date);
            transaction.Commit();
        });
    };
    // CD34 has an available row on the same item, so taking that number would create a second one.
    EXPECT_EQ(edit("AB12", "CD34", "x"), "Cannot change to an existing Serial Number!");
    EXPECT_EQ(edit("EF56", "EF57", "x"), "Cannot find the existing Serial Number!"); // unavailable
    EXPECT_EQ(edit("AB12", "EF56", "Relabelled"), ""); // a checked-out number may be taken again
    const std::string first = "USR=\"Old\";OP=\"INS\";DT=\"01/01/2026\"|USR=\"Serena\";OP=\"EDT\";DT=\"" + str(today)
                              + "\";OLD_SN=AB12;NEW_SN=\"EF56\"";
    EXPECT_EQ(testdb::scalar("select serialnumber || '/' || comments || '/' || changelog from itemserials "
                             "where itemserialid = " + S(row)),
              "EF56/Relabelled/" + first);
    // Unchanged number: the comment is rewritten and the entry names the number twice.
    EXPECT_EQ(edit("EF56", "EF56", "Checked"), "");
    // Both EF56 rows of the pair are unavailable, so the renamed row is the one available EF56 and
    // is found without doubt. Its own number does not count as an existing one when old and new
    // are equal.
    EXPECT_EQ(Text("select comments || '/' || changelog from itemserials where itemserialid = " + S(row)),
              QString::fromStdString("Checked/" + first + "|USR=\"Serena\";OP=\"EDT\";DT=\"" + str(today)
                                     + "\";OLD_SN=EF56;NEW_SN=\"EF56\""));
    // A second available CD34 makes the old number ambiguous; the edit refuses because it cannot
    // tell which of the two rows is meant.
    addRow(7601, 7601, "CD34");
    EXPECT_EQ(edit("CD34", "CD34", "y"), "Serial Number collision!");
}

// Follows a single row through a check-out and then tries both halves of the pair again, which has
// to fail without an exception.
TEST_F(ItemSerials, CheckOutPairsTheRowsOnlyWhileAvailable)
{
    const int row = addRow(7601, 7601, "AB12");
    TCItemSerials service(*gCore, gCore->Query());
    // Unlike the add and edit calls, an unavailable row is reported by a false return value, so
    // the transaction is committed in both outcomes; with false there is nothing to store.
    auto checkOut = [&](int id, const QString &comment) {
        TQueryTransaction transaction = StartQueryTransaction(gCore->Query(), false);
        const bool done = service.CheckOut(id, comment, QDate::currentDate());
        transaction.Commit();
        return done;
    };
    EXPECT_TRUE(checkOut(row, "Sold"));
    // The query has no item condition, so it relies on this being the one REMOVED row in the
    // table.
    const int removed = Int("select itemserialid from itemserials where overridetype = 'REMOVED'");
    EXPECT_EQ(Int("select correspitemserialid from itemserials where itemserialid = " + S(row)), removed);
    // The new row keeps the HU of its source and has no order line. That separates a desktop
    // check-out from a despatch, where pairRow puts the second row on the despatch unit with its
    // order line.
    EXPECT_EQ(testdb::scalar("select huid || '/' || itemid || '/' || serialnumber || '/' || recorduid || '/' || "
                             "comments || '/' || correspitemserialid || '/' || changelog || '/' || (orderlineid is null) "
                             "from itemserials where itemserialid = " + S(removed)),
              "7601/7601/AB12/7601/Sold/" + S(row) + "/USR=\"Serena\";OP=\"REM\";DT=\"" + str(today) + "\"/true");
    // The source now has a partner and the REMOVED row was created with one, so neither is
    // available. The count of 2 below confirms that the refused attempts added no rows.
    EXPECT_FALSE(checkOut(row, ""));
    EXPECT_FALSE(checkOut(removed, ""));
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7601"), 2);
    // Without a comment the new row has none.
    const int other = addRow(7601, 7601, "CD34");
    EXPECT_TRUE(checkOut(other, ""));
    // An empty comment is stored as null, not as an empty string.
    EXPECT_EQ(Int("select count(*) from itemserials where correspitemserialid = " + S(other)
                  + " and comments is null"),
              1);
}

// ---------- the enquiry screen

using ItemSerialsScreen = ItemSerialsFixture;

// Contrasts the two search paths of the simple form: the Show button lists raw rows in every
// status, while Enter goes through the advanced search with its hidden filters and derived
// columns.
TEST_F(ItemSerialsScreen, TheSimpleFormHidesTheExtrasAndKeepsToTheUsersClients)
{
    // Sold on a despatch unit, so AB12 yields two rows, one per HU. The AB12 added for item 7603
    // further down belongs to another client and must not appear in any result.
    const int sold = addRow(7601, 7601, "AB12");
    pairRow(sold, 7603, 7601);
    addRow(7601, 7602, "CD34");            // on the archived HU
    addRow(7602, 7601, "EF56", "INSERTED");
    addRow(7603, 7601, "AB12");            // of the other client
    open(false);
    EXPECT_FALSE(screen->Advanced());
    // isHidden() reports the widget's own state, so the check does not depend on whether its
    // parents are on screen.
    for (const char *name : {"cmbStatus", "cmbOrderBy", "cmbClient", "cmbCustomer", "edtStyleNo", "edtSKUNo"})
        EXPECT_TRUE(child<QWidget>(screen.get(), QLatin1String(name))->isHidden()) << name;
    for (const char *field : {"CUSTOMERNO", "COMMENTS", "CHANGELOG"})
        EXPECT_FALSE(screen->grdSerials()->FindColumn(QLatin1String(field))->Visible()) << field;
    EXPECT_TRUE(screen->grdSerials()->FindColumn(QStringLiteral("SERIALNUMBER"))->Visible());
    EXPECT_EQ(screen->grdSerials()->contextMenuPolicy(), Qt::NoContextMenu);
    // The column count and the title of the last column guard the grid's layout. The title is
    // compared exactly as it is displayed.
    EXPECT_EQ(screen->grdSerials()->ColumnCount(), 29);
    EXPECT_EQ(screen->grdSerials()->Columns(28).Title(), QStringLiteral("Corresponding ItemSeriaID"));

    // Show: the raw numbers, every status, no sort; the user's clients only.
    child<QLineEdit>(screen.get(), QStringLiteral("edtSerialNo"))->setText(QStringLiteral("AB12"));
    screen->ShowClick();
    QStringList rows = listed();
    // The simple search has no sort order, so the database may return the rows in any sequence;
    // sorting makes the comparison stable.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QStringList{"AB12:UNAVAILABLE:SERHU1:HU:SERPO1:", "AB12:UNAVAILABLE:SERHU3:DU::SERORD1"}));
    child<QLineEdit>(screen.get(), QStringLiteral("edtSerialNo"))->clear();
    child<QLineEdit>(screen.get(), QStringLiteral("edtHUNo"))->setText(QStringLiteral("SERHU1"));
    screen->ShowClick();
    rows = listed();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QStringList{"AB12:UNAVAILABLE:SERHU1:HU:SERPO1:", "EF56:AVAILABLE:SERHU1:HU:SERPO1:"}));

    // Enter runs the advanced search with the hidden filters as they stand: available only.
    emit child<QLineEdit>(screen.get(), QStringLiteral("edtHUNo"))->returnPressed();
    EXPECT_EQ(listed(), (QStringList{"EF56:AVAILABLE:SERHU1:SU:<OVERRIDE>:"}));
    child<QLineEdit>(screen.get(), QStringLiteral("edtHUNo"))->clear();
    child<QLineEdit>(screen.get(), QStringLiteral("edtSerialNo"))->setText(QStringLiteral("CD34"));
    emit child<QLineEdit>(screen.get(), QStringLiteral("edtSerialNo"))->returnPressed();
    EXPECT_EQ(listed(), (QStringList{"CD34:AVAILABLE:SERHU2:HU:SERPO1:"})); // the archived HU's number
}

// Uses a fixed stock of rows that covers each source of a serial number, then runs a table of
// filter combinations against it and compares complete, ordered lists.
TEST_F(ItemSerialsScreen, AdvancedFiltersDerivedColumnsAndSortOrders)
{
    const int sold = addRow(7601, 7601, "AB12");
    const int du = pairRow(sold, 7603, 7601);
    addRow(7601, 7602, "CD34");
    addRow(7602, 7601, "EF56", "INSERTED");
    const int removedSource = addRow(7602, 7601, "GH78", "INSERTED");
    // A row with an empty number is listed as UNAVAILABLE although it has no partner, as the first
    // case of the table expects.
    addRow(7601, 7601, "", "");
    addRow(7603, 7601, "AB12");
    // A desktop check-out of GH78.
    {
        // Uses the service and not pairRow, because the REMOVED row it writes is displayed
        // differently: <OVERRIDE> instead of an HU number and an order number, and type DU.
        TQueryTransaction transaction = StartQueryTransaction(gCore->Query(), false);
        TCItemSerials(*gCore, gCore->Query()).CheckOut(removedSource, "", QDate::currentDate());
        transaction.Commit();
    }
    open(true);
    EXPECT_TRUE(screen->Advanced());
    EXPECT_FALSE(child<QWidget>(screen.get(), QStringLiteral("cmbStatus"))->isHidden());
    EXPECT_TRUE(screen->grdSerials()->FindColumn(QStringLiteral("CHANGELOG"))->Visible());
    EXPECT_EQ(screen->grdSerials()->contextMenuPolicy(), Qt::CustomContextMenu);
    auto *client = child<TJHComboBox>(screen.get(), QStringLiteral("cmbClient"));
    auto *customer = child<TJHComboBox>(screen.get(), QStringLiteral("cmbCustomer"));
    // SERC2 and its customer SEROTHER are missing because the user is not assigned to them. SERK2
    // is offered although it has no items, which differs from the customer list of the serial
    // dialog.
    EXPECT_EQ(items(client), (QStringList{"<SHOW ALL>", "SERC1"}));
    EXPECT_EQ(items(customer), (QStringList{"<SHOW ALL>", "SERK1", "SERK2"}));
    // Calls Change() explicitly to run the handler that refills the customer box. Both customers
    // belong to SERC1, so the list stays the same and the selection returns to <SHOW ALL>.
    client->setCurrentIndex(1);
    client->Change();
    EXPECT_EQ(items(customer), (QStringList{"<SHOW ALL>", "SERK1", "SERK2"}));
    EXPECT_EQ(customer->currentIndex(), 0);
    EXPECT_EQ(items(child<TJHComboBox>(screen.get(), QStringLiteral("cmbStatus"))),
              (QStringList{"AVAILABLE", "UNAVAILABLE", "ALL"}));

    // Finds the widget by name and tries line edit, text area and combo box in turn. For a box the
    // text must be an existing entry, since findText returns -1 for an unknown one and that would
    // clear the selection.
    auto set = [&](const char *name, const QString &text) {
        if (auto *e = screen->findChild<QLineEdit *>(QLatin1String(name)))
            e->setText(text);
        else if (auto *m = screen->findChild<QPlainTextEdit *>(QLatin1String(name)))
            m->setPlainText(text);
        else {
            auto *box = child<TJHComboBox>(screen.get(), QLatin1String(name));
            box->setCurrentIndex(box->findText(text));
        }
    };
    struct Case
    {
        // Filters not named in a case keep the defaults set in the loop: status AVAILABLE, sorted
        // by serial. In the list "CD34, blank line, GH78 with a trailing blank, ZZ99" the blank
        // line does not bring in the row with the empty number, the trailing blank is ignored, and
        // the unknown ZZ99 simply matches nothing.
        QList<std::pair<const char *, QString>> filters;
        QStringList rows;
    } cases[] = {
        {{{"cmbStatus", "ALL"}},
         {":UNAVAILABLE:SERHU1:HU:SERPO1:", "AB12:UNAVAILABLE:SERHU3:DU::SERORD1", "AB12:UNAVAILABLE:SERHU1:HU:SERPO1:",
          "CD34:AVAILABLE:SERHU2:HU:SERPO1:", "EF56:AVAILABLE:SERHU1:SU:<OVERRIDE>:",
          "GH78:UNAVAILABLE:SERHU1:SU:<OVERRIDE>:", "GH78:UNAVAILABLE:<OVERRIDE>:DU::<OVERRIDE>"}},
        {{}, {"CD34:AVAILABLE:SERHU2:HU:SERPO1:", "EF56:AVAILABLE:SERHU1:SU:<OVERRIDE>:"}},
        // PO descending puts a row without a PO first.
        {{{"cmbStatus", "UNAVAILABLE"}, {"edtSerialNo", "AB12"}},
         {"AB12:UNAVAILABLE:SERHU3:DU::SERORD1", "AB12:UNAVAILABLE:SERHU1:HU:SERPO1:"}},
        {{{"cmbStatus", "ALL"}, {"memSerialNumbers", "CD34\n\nGH78 \nZZ99"}},
         {"CD34:AVAILABLE:SERHU2:HU:SERPO1:", "GH78:UNAVAILABLE:SERHU1:SU:<OVERRIDE>:",
          "GH78:UNAVAILABLE:<OVERRIDE>:DU::<OVERRIDE>"}},
        {{{"cmbStatus", "ALL"}, {"edtHUNo", "SERHU2"}}, {}}, // the archived HU is no current one
        {{{"cmbStatus", "ALL"}, {"edtOrderNo", "SERORD1"}}, {"AB12:UNAVAILABLE:SERHU3:DU::SERORD1"}},
        {{{"cmbStatus", "ALL"}, {"edtSKUNo", "SERSKU2"}, {"cmbOrderBy", "HU"}},
         {"GH78:UNAVAILABLE:<OVERRIDE>:DU::<OVERRIDE>", "EF56:AVAILABLE:SERHU1:SU:<OVERRIDE>:",
          "GH78:UNAVAILABLE:SERHU1:SU:<OVERRIDE>:"}},
        {{{"edtStyleNo", "SERSTY1"}, {"cmbCustomer", "SERK1"}, {"cmbClient", "SERC1"}},
         {"CD34:AVAILABLE:SERHU2:HU:SERPO1:"}},
        {{{"cmbCustomer", "SERK2"}}, {}},
        {{{"cmbStatus", "ALL"}, {"edtSerialNo", "GH78"}, {"cmbOrderBy", "Order"}},
         {"GH78:UNAVAILABLE:SERHU1:SU:<OVERRIDE>:", "GH78:UNAVAILABLE:<OVERRIDE>:DU::<OVERRIDE>"}},
    };
    for (const Case &c : cases) {
        // Puts the form back to its defaults before each case; without this the filters of the
        // previous case would narrow the next result.
        for (const char *name : {"edtSerialNo", "memSerialNumbers", "edtHUNo", "edtOrderNo", "edtStyleNo", "edtSKUNo"})
            set(name, QString());
        set("cmbStatus", "AVAILABLE");
        set("cmbOrderBy", "Serial");
        set("cmbClient", "<SHOW ALL>");
        set("cmbCustomer", "<SHOW ALL>");
        QString what;
        for (const auto &[name, value] : c.filters) {
            set(name, value);
            what += QLatin1String(name) + u'=' + value + u' ';
        }
        screen->ShowSerials();
        EXPECT_EQ(listed(), c.rows) << str(what);
    }
    // The other columns of a row: user, customer and the pairing.
    set("cmbStatus", "ALL");
    set("edtSerialNo", "AB12");
    // The search returns both halves of the AB12 pair, so the test goes to the source row by its
    // id before reading single columns.
    screen->ShowSerials();
    TPgQuery *q = screen->qrySerials();
    ASSERT_TRUE(q->Locate(QStringLiteral("ITEMSERIALID"), sold));
    // Built from the user name and surname of the row's recorduid: "Serena" and "Ial".
    EXPECT_EQ(q->FieldByName("CREATEDBY").AsString(), QStringLiteral("Serena Ial"));
    EXPECT_EQ(q->FieldByName("CUSTOMERNO").AsString(), QStringLiteral("SERK1"));
    EXPECT_EQ(q->FieldByName("CLIENTNO").AsString(), QStringLiteral("SERC1"));
    EXPECT_EQ(q->FieldByName("CORRESPITEMSERIALID").AsInteger(), du);
    EXPECT_EQ(q->FieldByName("ITEMATT1").AsString(), QStringLiteral("A"));
}

// The first half covers the warning for a search without any filter, the second the limits and
// interplay of the input fields.
TEST_F(ItemSerialsScreen, ShowAsksBeforeALongSearchAndTheSerialBoxesClearEachOther)
{
    addRow(7601, 7601, "AB12");
    open(true);
    messages->setStrict(true);
    // The answer has to be queued before the click, because the question is asked and answered
    // within ShowClick. After No the query must not even have been opened.
    messages->answer(mrNo);
    screen->ShowClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Your current search selection may cause long load times.")));
    EXPECT_FALSE(screen->qrySerials()->Active());
    messages->answer(mrYes);
    // Goes through the real button this time, so its connection to the search is covered as well
    // as the Yes branch.
    child<QPushButton>(screen.get(), QStringLiteral("btnShow"))->click();
    EXPECT_EQ(listed(), (QStringList{"AB12:AVAILABLE:SERHU1:HU:SERPO1:"}));

    auto *serial = child<QLineEdit>(screen.get(), QStringLiteral("edtSerialNo"));
    auto *list = child<QPlainTextEdit>(screen.get(), QStringLiteral("memSerialNumbers"));
    auto *hu = child<QLineEdit>(screen.get(), QStringLiteral("edtHUNo"));
    EXPECT_EQ(serial->maxLength(), 15);
    EXPECT_EQ(hu->maxLength(), 15);
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtOrderNo"))->maxLength(), 30);
    // The conversion to capitals also applies to text set by code, not just to typed text.
    hu->setText(QStringLiteral("serhu1"));
    EXPECT_EQ(hu->text(), QStringLiteral("SERHU1"));
    list->setPlainText(QStringLiteral("AB12"));
    serial->setText(QStringLiteral("X"));
    // Qt does not emit textEdited for setText, so the signal is sent by hand to imitate typing.
    // The text area below needs no such help, as setPlainText triggers its own change signal.
    emit serial->textEdited(QStringLiteral("X"));
    EXPECT_TRUE(list->toPlainText().isEmpty());
    list->setPlainText(QStringLiteral("AB12"));
    EXPECT_TRUE(serial->text().isEmpty());
}

// Checks first which entries the popup enables for no row, one row and two rows, then calls the
// actions directly to show that each one tests its right itself, whatever the menu allows.
TEST_F(ItemSerialsScreen, ThePopupFollowsTheRowsAndEachActionItsRight)
{
    addRow(7601, 7601, "AB12");
    addRow(7601, 7601, "CD34");
    open(true);
    QMenu *popup = screen->ppSerials();
    EXPECT_EQ(popup->actions().size(), 4);
    screen->ppSerialsPopup();
    EXPECT_TRUE(screen->MenuItem("mnuAddSerials")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("mnuEditSerial")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("mnuRemoveSerials")->isEnabled());
    screen->ShowSerials();
    screen->ppSerialsPopup();
    EXPECT_TRUE(screen->MenuItem("mnuEditSerial")->isEnabled()); // the current row alone
    // Editing works on a single row, so a second selected row disables both edit entries while
    // removal stays possible.
    select({"AB12", "CD34"});
    screen->ppSerialsPopup();
    EXPECT_FALSE(screen->MenuItem("mnuEditSerial")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("mnuEditComments")->isEnabled());
    EXPECT_TRUE(screen->MenuItem("mnuRemoveSerials")->isEnabled());

    const QString refusal =
        QStringLiteral("Your user account does not have the required permissions to use this function.");
    struct Case
    {
        QString right;
        void (TfrmItemSerials::*action)();
    } cases[] = {
        {"Serials_Add", &TfrmItemSerials::mnuAddSerialsClick},
        {"Serials_Edit", &TfrmItemSerials::mnuEditSerialClick},
        {"Serials_Edit", &TfrmItemSerials::mnuEditCommentsClick},
        {"Serials_Remove", &TfrmItemSerials::mnuRemoveSerialsClick},
    };
    for (const Case &c : cases) {
        // The user keeps the two other rights, so a refusal proves that the action looks for its
        // own right and does not accept just any serial right.
        QStringList others{"Serials_Add", "Serials_Edit", "Serials_Remove"};
        others.removeAll(c.right);
        // Keeps the user id and the client list and changes the rights, so the refusal cannot come
        // from missing clients.
        TestSession session(100, others, gCore->User().FClientIDs, kUser);
        messages->clear();
        (screen.get()->*c.action)();
        ASSERT_EQ(messages->count(), 1) << str(c.right);
        EXPECT_EQ(messages->last(), refusal);
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    }
    // The refusals came before anything else happened: no dialog, no prompt and no change to the
    // two rows.
    EXPECT_EQ(dialogShown, 0);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7601"), 2);
}

// The edit passes the current row's data to the dialog, while adding just sets the mode. The
// recorder shows no real dialog, so the test covers what surrounds it: the checks, the handed-over
// values and the new search.
TEST_F(ItemSerialsScreen, AddAndEditOpenTheDialogAndSearchAgain)
{
    const int row = addRow(7601, 7601, "AB12", "", 0, "Boxed");
    pairRow(addRow(7601, 7601, "CD34"), 7603, 7601);
    open(true);
    // Index 2 is ALL; the unavailable CD34 rows would otherwise not be listed for the second part
    // of the test.
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbStatus"))->setCurrentIndex(2);
    screen->ShowSerials();
    select({"AB12"});
    screen->mnuEditSerialClick();
    EXPECT_EQ(dialogShown, 1);
    EXPECT_FALSE(shownAddMode);
    EXPECT_EQ(shownItem, 7601);
    EXPECT_EQ(shownHU, QStringLiteral("SERHU1"));
    EXPECT_EQ(shownSerial, QStringLiteral("AB12"));
    EXPECT_EQ(shownComments, QStringLiteral("Boxed"));
    EXPECT_EQ(screen->qrySerials()->FieldByName("ITEMSERIALID").AsInteger(), row); // searched again, row kept

    // An unavailable row is refused before the dialog.
    screen->grdSerials()->SelectRecord(screen->qrySerials()->RecNo(), false);
    TPgQuery *q = screen->qrySerials();
    // Leaves the cursor on the first unavailable row; the assertion after the loop makes sure that
    // one was found.
    for (q->First(); !q->Eof(); q->Next())
        if (q->FieldByName("STATUSDESC").AsString() == QLatin1String("UNAVAILABLE"))
            break;
    ASSERT_FALSE(q->Eof());
    messages->clear();
    screen->mnuEditSerialClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Cannot edit the S/N on an item which is UNAVAILABLE"));
    EXPECT_EQ(dialogShown, 1);

    // Adding does not depend on the row under the cursor, so it opens the dialog although that row
    // is unavailable.
    screen->mnuAddSerialsClick();
    EXPECT_EQ(dialogShown, 2);
    EXPECT_TRUE(shownAddMode);
}

// Runs the prompt three times: confirmed without a change, cancelled with a new text, and
// confirmed with a new text. Only the last may write.
TEST_F(ItemSerialsScreen, EditCommentsWritesOnlyTheCommentOfAnyRow)
{
    const int row = addRow(7601, 7601, "AB12", "", 0, "Boxed");
    pairRow(row, 7603, 7601); // unavailable rows take comments too
    open(true);
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbStatus"))->setCurrentIndex(2);
    // The partner created by pairRow sits on SERHU3, so this filter reduces the result to the one
    // row whose comment is edited.
    child<QLineEdit>(screen.get(), QStringLiteral("edtHUNo"))->setText(QStringLiteral("SERHU1"));
    screen->ShowSerials();
    ASSERT_EQ(screen->qrySerials()->RecordCount(), 1);
    promptAnswer = QStringLiteral("Boxed");
    screen->mnuEditCommentsClick(); // unchanged: nothing written
    promptAnswer = QStringLiteral("Dented box");
    promptResult = mrCancel;
    screen->mnuEditCommentsClick();
    // One check covers the first two prompts, since either of them writing something would change
    // the row or its comment.
    EXPECT_EQ(Text("select comments from itemserials where itemserialid = " + S(row)), QStringLiteral("Boxed"));
    promptResult = mrOk;
    screen->mnuEditCommentsClick();
    EXPECT_EQ(prompts.value(0), QStringLiteral("Edit Comment/Comments/Boxed"));
    // The log must remain null: a comment edited this way leaves no entry, unlike an edit through
    // the dialog. The coalesce is needed because a null log would turn the whole concatenated text
    // into null.
    EXPECT_EQ(testdb::scalar("select comments || '/' || coalesce(changelog, 'no log') from itemserials "
                             "where itemserialid = " + S(row)),
              "Dented box/no log");
    EXPECT_EQ(screen->qrySerials()->FieldByName("COMMENTS").AsString(), QStringLiteral("Dented box"));
}

// Simulates two workstations: the grid still shows a number as available while another program has
// already taken it. The check-out has to trust the database and not the list.
TEST_F(ItemSerialsScreen, CheckOutSkipsARowThatIsNoLongerAvailable)
{
    const int first = addRow(7601, 7601, "AB12");
    const int second = addRow(7601, 7601, "CD34");
    open(true);
    screen->ShowSerials();
    ASSERT_EQ(screen->qrySerials()->RecordCount(), 2);

    // One row: the question names it; No ends the action.
    select({"CD34"});
    messages->setStrict(true);
    messages->answer(mrNo);
    screen->mnuRemoveSerialsClick();
    // With one row the question names the number and its SKU; with more rows it gives just their
    // count, as seen in the second half.
    EXPECT_EQ(messages->last(), QStringLiteral("Please click \"YES\" to confirm you want to check out S/N CD34 for "
                                               "SKUNo SERSKU1"));
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(prompts.isEmpty());

    // CD34 is still selected from before, so the selection now holds both rows.
    select({"AB12"});
    // Meanwhile another workstation checks out CD34.
    pairRow(second, 7603, 7601);
    messages->clear();
    messages->answer(mrYes);
    // Cancelling the comment does not cancel the check-out, which was already confirmed; the typed
    // text is thrown away and the comment stays null.
    promptResult = mrCancel; // no comment, still a check-out
    promptAnswer = QStringLiteral("typed then cancelled");
    screen->mnuRemoveSerialsClick();
    // The first message is the question and the second the warning for CD34. The failure of that
    // row does not stop AB12 from being checked out, and the comment is asked once for both rows.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Please click \"YES\" to confirm you want to check 2 S/N"));
    EXPECT_EQ(messages->shown()[1].text, QStringLiteral("The Serial Number CD34 is no longer available for checkout!"));
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(prompts, (QStringList{"Edit Comment/Comments/"}));
    const int removed = Int("select itemserialid from itemserials where overridetype = 'REMOVED'");
    EXPECT_EQ(testdb::scalar("select correspitemserialid || '/' || coalesce(comments, 'none') from itemserials "
                             "where itemserialid = " + S(removed)),
              S(first) + "/none");
    EXPECT_EQ(Int("select correspitemserialid from itemserials where itemserialid = " + S(first)), removed);
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7601"), 4); // two rows each for AB12 and CD34
    // The status box stands on AVAILABLE, and both numbers are now paired, so the repeated search
    // finds nothing.
    EXPECT_EQ(listed(), QStringList{}); // searched again: nothing is available now
}

// The dialog is looked up by name and does not exist until createProcessDialogs runs. It belongs
// to the given owner, starts hidden, and a second call must not create another one.
TEST_F(ItemSerialsScreen, TheScreenAndTheProcessDialogAreRegistered)
{
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("TfrmItemSerials")));
    EXPECT_EQ(registry.processDialog(QStringLiteral("frmSerials")), nullptr);
    QWidget owner;
    registry.createProcessDialogs(&owner);
    auto *made = qobject_cast<TfrmSerials *>(registry.processDialog(QStringLiteral("frmSerials")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), &owner);
    EXPECT_TRUE(made->isHidden());
    registry.createProcessDialogs(&owner); // made once
    EXPECT_EQ(owner.findChildren<TfrmSerials *>().size(), 1);
    // In LIKE an underscore stands for any character, so it is escaped; the doubled backslash is
    // how C++ writes the single one that reaches SQL.
    EXPECT_EQ(Text("select string_agg(actname, ',' order by actname) from actions where actname like 'Serials\\_%'"),
              QStringLiteral("Serials_Add,Serials_Edit,Serials_Remove"));
}

// ---------- the serial dialog

using SerialsDialog = ItemSerialsFixture;

// Walks through the dialog's state as the item changes: the item is looked up from SKU and
// customer together, and without a match the inputs and the OK button are locked.
TEST_F(SerialsDialog, AddModeListsAndTheItemLookUp)
{
    TfrmSerials *d = openDialog(true);
    d->Prepare();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Item Serial Number"));
    EXPECT_FALSE(d->rbSingle()->isHidden());
    EXPECT_TRUE(d->rbSingle()->isChecked());
    // SERSKU3 has an item but is not serial-controlled, so it is not offered. SERK2 is missing
    // from the customers below because it has no items.
    EXPECT_EQ(items(d->cmbSKU()), (QStringList{"SERSKU1", "SERSKU2"}));
    EXPECT_EQ(items(d->cmbCustomer()), (QStringList{"SERK1"}));
    // Prepare picks the first SKU and customer, and that pair already identifies item 7601 with
    // its template.
    EXPECT_EQ(d->lblItemID()->text(), QStringLiteral("7601"));
    EXPECT_EQ(d->lblTemplate()->text(), QStringLiteral("^[A-Z]{2}[0-9]{2}$"));
    EXPECT_FALSE(d->btnOK()->isEnabled()); // no HU yet
    d->edtHU()->setText(QStringLiteral("SERHU1"));
    EXPECT_TRUE(d->btnOK()->isEnabled());

    d->cmbSKU()->setCurrentText(QStringLiteral("SERSKU2"));
    EXPECT_EQ(d->lblItemID()->text(), QStringLiteral("7602"));
    // A product without a template gets ".*", which accepts anything but an empty number.
    EXPECT_EQ(d->lblTemplate()->text(), QStringLiteral(".*"));

    d->edtSerialNo()->setText(QStringLiteral("typed"));
    d->cmbSKU()->setCurrentText(QStringLiteral("SERSKU9"));
    EXPECT_EQ(d->lblItemID()->text(), QStringLiteral("<NOT FOUND>"));
    EXPECT_EQ(d->lblTemplate()->text(), QStringLiteral("<PLEASE SELECT A VALID ITEM FIRST>"));
    EXPECT_TRUE(d->edtSerialNo()->text().isEmpty());
    EXPECT_FALSE(d->edtSerialNo()->isEnabled());
    EXPECT_FALSE(d->memSerialNumbers()->isEnabled());
    EXPECT_FALSE(d->edtHU()->isEnabled());
    EXPECT_FALSE(d->btnOK()->isEnabled());
    // Typing a comment causes the button to be evaluated again; it has to stay disabled as long as
    // no item is found.
    d->edtComments()->setText(QStringLiteral("x"));
    EXPECT_FALSE(d->btnOK()->isEnabled());

    // The other client's customer has no items for this user.
    d->cmbSKU()->setCurrentText(QStringLiteral("SERSKU1"));
    // Typed in by hand, because the list does not offer this customer. Item 7603 exists for the
    // pair, but the look-up respects the user's clients.
    d->cmbCustomer()->setCurrentText(QStringLiteral("SEROTHER"));
    EXPECT_EQ(d->lblItemID()->text(), QStringLiteral("<NOT FOUND>"));

    // Multiple widens the dialog with its list, single narrows it again.
    d->SetMultiple(true);
    EXPECT_TRUE(d->rbMultiple()->isChecked());
    EXPECT_FALSE(child<QWidget>(d, QStringLiteral("pnlMultiple"))->isHidden());
    EXPECT_EQ(child<QLabel>(d, QStringLiteral("lblMultiple"))->text(),
              QStringLiteral("Provide all desired Serial Numbers, one per line"));
    // Uses the radio button here, so both ways of switching, by method and by click target, end in
    // the same layout.
    d->rbSingle()->setChecked(true);
    EXPECT_TRUE(child<QWidget>(d, QStringLiteral("pnlMultiple"))->isHidden());
}

// Refusals must leave the dialog open, the table unchanged and the transaction closed; the
// successful runs that follow reuse the same dialog.
TEST_F(SerialsDialog, OkChecksTheTemplateThenWritesAllOrNothing)
{
    addRow(7601, 7601, "XY01");
    TfrmSerials *d = openDialog(true);
    d->Prepare();
    d->edtHU()->setText(QStringLiteral("SERHU1"));
    d->edtComments()->setText(QStringLiteral("Recount"));

    struct Case
    {
        // A line break at the end does not add an empty number, as "AB12, ab13, line break" names
        // ab13. An entirely empty list, however, counts as one empty number and is refused with
        // "()". The repeated AB12 matches the template, so the duplicate check is reached after
        // it.
        bool multiple;
        QString text;
        QString refusal;
    } refused[] = {
        {false, "AB12CD", "Provided Serial Number does not match the Expression!"},
        {false, "", "Provided Serial Number does not match the Expression!"},
        {true, "AB12\nab13\n", "One of the provided Serial Numbers (ab13) does not match the Expression!"},
        {true, "", "One of the provided Serial Numbers () does not match the Expression!"},
        {true, "AB12\nCD34\nAB12", "Provided list contains a duplicate Serial Number (AB12)!"},
        {true, "AB12\nXY01", "Cannot add a duplicate available Serial Number (XY01)!"},
        {false, "XY01", "Cannot add a duplicate available Serial Number!"},
    };
    for (const Case &c : refused) {
        d->SetMultiple(c.multiple);
        if (c.multiple)
            d->memSerialNumbers()->setPlainText(c.text);
        else
            d->edtSerialNo()->setText(c.text);
        messages->clear();
        EXPECT_FALSE(d->OkClick()) << str(c.text);
        EXPECT_EQ(messages->last(), c.refusal) << str(c.text);
        EXPECT_EQ(messages->shown().value(0).type, TMsgDlgType::mtError);
        // A result of 0 means that the dialog has been neither accepted nor closed, so the user
        // can correct the input.
        EXPECT_EQ(d->result(), 0);
    }
    // Just XY01 from the set-up is left. AB12 was refused together with XY01 in the same list, so
    // a valid number must not survive when its neighbour fails.
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7601"), 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // The single number leaves the list out of it, and the other way round.
    d->SetMultiple(false);
    d->edtSerialNo()->setText(QStringLiteral("AB12"));
    EXPECT_TRUE(d->OkClick());
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(testdb::scalar("select string_agg(serialnumber || '/' || overridetype || '/' || comments, ',') "
                             "from itemserials where itemid = 7601 and overridetype is not null"),
              "AB12/INSERTED/Recount");

    // Calling Prepare again makes the dialog usable for another entry; the HU is filled in once
    // more before confirming.
    d->Prepare();
    d->edtHU()->setText(QStringLiteral("SERHU1"));
    d->SetMultiple(true);
    // Windows line ends must not leave a carriage return on the number; the query below expects a
    // plain CD34.
    d->memSerialNumbers()->setPlainText(QStringLiteral("CD34\r\nEF56\n"));
    EXPECT_TRUE(d->OkClick());
    EXPECT_EQ(Text("select string_agg(serialnumber, ',' order by serialnumber) from itemserials where itemid = 7601"),
              QStringLiteral("AB12,CD34,EF56,XY01"));

    // Without a template any non-empty number passes.
    d->Prepare();
    d->cmbSKU()->setCurrentText(QStringLiteral("SERSKU2"));
    d->edtHU()->setText(QStringLiteral("SERHU1"));
    d->edtSerialNo()->setText(QStringLiteral("any thing-1"));
    EXPECT_TRUE(d->OkClick());
    EXPECT_EQ(Int("select count(*) from itemserials where itemid = 7602 and serialnumber = 'any thing-1'"), 1);
}

// The template comes from the product's data, so a bad one must end in an error message at OK and
// not in a stored number or an escaping exception.
TEST_F(SerialsDialog, ATemplateThatDoesNotCompileOrIsTooComplexWritesNothing)
{
    struct Case
    {
        std::string pattern;
        QString number;
        QString refusalStart;
    } cases[] = {
        {"^[A-Z", "AB12", "Regular expression error at offset 5: "},
        {"(a+)+$", QString(40, u'a') + u'b',
         "Provided Serial Number does not match the Expression! (the template is too complex to check this number)"},
    };
    for (const Case &c : cases) {
        // Changed before the dialog is built, because Prepare reads the template. The next
        // assertion shows that a broken pattern is displayed as it is and not replaced or rejected
        // at that point.
        testdb::exec("update productmaster set serialtemplateregex = '" + c.pattern + "' where productid = 7601");
        TfrmSerials *d = openDialog(true);
        d->Prepare();
        EXPECT_EQ(d->lblTemplate()->text(), QString::fromStdString(c.pattern));
        d->edtHU()->setText(QStringLiteral("SERHU1"));
        d->edtSerialNo()->setText(c.number);
        messages->clear();
        EXPECT_FALSE(d->OkClick());
        // Compares the beginning, since the text after the offset is the library's wording. The
        // offset 5 is the length of the unfinished pattern "^[A-Z".
        EXPECT_TRUE(messages->last().startsWith(c.refusalStart)) << str(messages->last());
    }
    // Counts the whole table, so this test also relies on no other item having serial rows.
    EXPECT_EQ(Int("select count(*) from itemserials"), 0);
}

// In edit mode the caller's fields identify the row, while SKU, customer and HU are shown but
// locked. The number and the comment are what the user can change.
TEST_F(SerialsDialog, EditModeShowsTheRowAndChangesItsNumber)
{
    const int row = addRow(7601, 7601, "AB12", "", 0, "Boxed");
    addRow(7601, 7601, "CD34");
    TfrmSerials *d = openDialog(false);
    // These four fields have to be filled before Prepare, which looks the item up by its id and
    // copies the other values into the inputs.
    d->ItemID = 7601;
    d->HUNo = QStringLiteral("SERHU1");
    d->SerialNo = QStringLiteral("AB12");
    d->Comments = QStringLiteral("Boxed");
    d->Prepare();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Item Serial Number"));
    EXPECT_TRUE(child<QWidget>(d, QStringLiteral("rgSingleMultiple"))->isHidden());
    EXPECT_TRUE(child<QWidget>(d, QStringLiteral("pnlMultiple"))->isHidden());
    EXPECT_EQ(items(d->cmbSKU()), QStringList{"SERSKU1"});
    EXPECT_EQ(items(d->cmbCustomer()), QStringList{"SERK1"});
    EXPECT_FALSE(d->cmbSKU()->isEnabled());
    EXPECT_FALSE(d->cmbCustomer()->isEnabled());
    EXPECT_EQ(d->edtHU()->text(), QStringLiteral("SERHU1"));
    EXPECT_FALSE(d->edtHU()->isEnabled());
    EXPECT_EQ(d->edtSerialNo()->text(), QStringLiteral("AB12"));
    EXPECT_EQ(d->edtComments()->text(), QStringLiteral("Boxed"));
    EXPECT_TRUE(d->btnOK()->isEnabled());

    // Two refusals in a row, one from the service and one from the template check, leave the
    // dialog open, and the third attempt succeeds with the same object.
    d->edtSerialNo()->setText(QStringLiteral("CD34"));
    messages->clear();
    EXPECT_FALSE(d->OkClick());
    EXPECT_EQ(messages->last(), QStringLiteral("Cannot change to an existing Serial Number!"));
    d->edtSerialNo()->setText(QStringLiteral("AB1"));
    EXPECT_FALSE(d->OkClick());
    EXPECT_EQ(messages->last(), QStringLiteral("Provided Serial Number does not match the Expression!"));
    d->edtSerialNo()->setText(QStringLiteral("AB99"));
    d->edtComments()->setText(QStringLiteral("Relabelled"));
    EXPECT_TRUE(d->OkClick());
    // OLD_SN is AB12, the number given in SerialNo, although the input field held CD34 and AB1 in
    // between.
    EXPECT_EQ(testdb::scalar("select serialnumber || '/' || comments || '/' || changelog from itemserials "
                             "where itemserialid = " + S(row)),
              "AB99/Relabelled/USR=\"Serena\";OP=\"EDT\";DT=\"" + str(today) + "\";OLD_SN=AB12;NEW_SN=\"AB99\"");

    // A row without an HU number cannot be confirmed.
    d->HUNo.clear();
    d->SerialNo = QStringLiteral("AB99");
    d->Prepare();
    EXPECT_FALSE(d->btnOK()->isEnabled());
}

} // namespace
