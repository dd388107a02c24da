/*
 * Checks the form that moves PO lines onto the units of a notice and takes them back off, working
 * on a PostgreSQL test database. load() fills the form's two lists, PO lines still free and lines
 * already on a notice; the current row of the matching list decides which line a button acts on,
 * so a line is picked before the click. moveLine() chains picking, opening the panel, filling it
 * and confirming. The tests then compare tables, lists and messages, and within a test the later
 * steps build on the rows that earlier ones left behind.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uCreateASN.h"
#include "receiving/intake/ufrmCreateASN.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QGroupBox>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

// User 7501 with clients 7501 and 7502; client 7503 is not the user's.
// PO 975001 "ASNPO1" of client 7501: line 975001 of 10 (input "IN1"), line 975002 of 5
// with a detail row, line 975003 of 8 with 2 received, line 975004 of 3.
// PO 975002 "ASNPO2" belongs to client 7503; "ASNSHARED" is a PO of 7501 and of 7502.
// Notices: "ASNX" of client 7503 (open), "ASNCLOSED" of 7501 (closed).
class CreateASNScreen : public ::testing::Test
{
protected:
    // The same 7501 is written out in the seed and clean-up SQL and expected as createuid on
    // whatever the form inserts.
    static constexpr int kUser = 7501;

    void SetUp() override
    {
        // Clears what a broken-off run may have left, as the seed uses fixed ids; the pointers are
        // still null on this first call.
        TearDown();
        // Items 7506 to 7508 have no line on the PO here, so the removal test can use them for
        // lines that find nothing to merge with. ASNSHARED sits under both of the user's clients,
        // which makes the number ambiguous, while ASNPO2 lies outside them.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (7501, 'CAS', 'Cas', 'Asn');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(7501, 'CASC1', 'CAS1', 'CAS Client'), (7502, 'CASC2', 'CAS2', 'CAS Second'), "
            "(7503, 'CASC3', 'CAS3', 'CAS Other');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(7501, 7501, 'CASK1', 'CAS Customer'), (7502, 7502, 'CASK2', 'CAS Second customer');"
            "insert into sysusers_clients (uid, clientid) values (7501, 7501), (7501, 7502);"
            "insert into productmaster (productid, styleno, skuno) values (7501, 'CASA', 'CAS-A'), "
            "(7502, 'CASB', 'CAS-B'), (7503, 'CASC', 'CAS-C'), (7504, 'CASD', 'CAS-D'), (7506, 'CASF', 'CAS-F'), "
            "(7507, 'CASG', 'CAS-G'), (7508, 'CASH', 'CAS-H');"
            "insert into items (itemid, productid, customerid) values (7501, 7501, 7501), (7502, 7502, 7501), "
            "(7503, 7503, 7501), (7504, 7504, 7501), (7506, 7506, 7501), (7507, 7507, 7501), (7508, 7508, 7501);"
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimtypebin) "
            "values (7501, 'CASDIM', 10, 20, 30, 1);"
            "insert into poheader (poid, clientid, pono, statusid) values (975001, 7501, 'ASNPO1', 1020), "
            "(975002, 7503, 'ASNPO2', 1020), (975003, 7501, 'ASNSHARED', 1020), (975004, 7502, 'ASNSHARED', 1020);"
            "insert into intakeline (intakelineid, poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, "
            "inputline, statusid) values (975001, 975001, 7501, 10, 0, 0, 0, 'IN1', 1030), "
            "(975002, 975001, 7502, 5, 0, 0, 0, null, 1030), (975003, 975001, 7503, 8, 2, 2, 2, null, 1030), "
            "(975004, 975001, 7504, 3, 0, 0, 0, null, 1030);"
            "insert into intakelinedetail (intakelineid, qtyordered, lineno, createuid) values (975002, 5, '1', 0);"
            "insert into asnheader (asnid, asnno, clientid, asnsource, statusid) values "
            "(975001, 'ASNX', 7503, 'Import', 1022), (975002, 'ASNCLOSED', 7501, 'Import', 1023)");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The user id has to be in place before the client list is loaded, since that call is not
        // told whose clients to load. PO numbers are later looked up among these clients only.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The form is destroyed before the data module, the reverse of how they were created.
        screen.reset();
        dm.reset();
        testdb::exec(
            "drop trigger if exists cas_refuse on intakeline;"
            "drop function if exists cas_refuse();"
            "delete from intakelinedetail where intakelineid in (select intakelineid from intakeline "
            "where poid between 975001 and 975004);"
            "delete from intakeline where poid between 975001 and 975004;"
            "delete from asnhuheader where asnid in (select asnid from asnheader where clientid between 7501 and 7503);"
            "delete from asnheader where clientid between 7501 and 7503;"
            "delete from poheader where poid between 975001 and 975004;"
            "delete from dimensions where dimensionid = 7501;"
            "delete from items where itemid between 7501 and 7508;"
            "delete from productmaster where productid between 7501 and 7508;"
            "delete from sysusers_clients where uid = 7501;"
            "delete from customers where customerid between 7501 and 7502;"
            "delete from clients where clientid between 7501 and 7503;"
            "delete from sysusers where uid = 7501");
    }

    // The fixture owns the form. Tests that need a second one reset the first beforehand, so that
    // two never exist together.
    TfrmCreateASN *open()
    {
        screen = std::make_unique<TfrmCreateASN>();
        screen->show();
        return screen.get();
    }

    // The number goes in through the edit box and the button's handler, spaces included, so
    // trimming is left to the form.
    void load(const QString &poNo)
    {
        child<QLineEdit>(screen.get(), QStringLiteral("edtPO"))->setText(poNo);
        screen->btnLoadClick();
    }

    // Puts the cursor of the PO list on the line, which is what the panel then works on. A failed
    // assertion ends only this helper, so the caller would go on with whatever row is current.
    void pickPOLine(int lineID)
    {
        ASSERT_TRUE(screen->dtPOIntakeLines()->Locate(QStringLiteral("INTAKELINEID"), lineID));
    }

    void pickASNLine(int lineID)
    {
        ASSERT_TRUE(screen->dtASNLines()->Locate(QStringLiteral("INTAKELINEID"), lineID));
    }

    // All five inputs are set on every call, so nothing from an earlier case lingers. The dim
    // argument acts as a switch: 0 picks the first entry, [none], and any other value picks the
    // seeded CASDIM by its display text, not by its id.
    void fill(const QString &asn, const QString &hu, const QString &qty, const QString &weight = {}, int dim = 0)
    {
        child<QLineEdit>(screen.get(), QStringLiteral("edtASN"))->setText(asn);
        child<QLineEdit>(screen.get(), QStringLiteral("edtHU"))->setText(hu);
        child<QLineEdit>(screen.get(), QStringLiteral("edtQty"))->setText(qty);
        child<QLineEdit>(screen.get(), QStringLiteral("edtWeight"))->setText(weight);
        auto *box = child<TJHComboBox>(screen.get(), QStringLiteral("cmbDim"));
        box->setCurrentIndex(dim == 0 ? 0 : box->findText(QStringLiteral("CASDIM - 10x20x30")));
    }

    // Opens the panel on the line and saves it with the values.
    void moveLine(int lineID, const QString &asn, const QString &hu, const QString &qty, const QString &weight = {},
                  int dim = 0)
    {
        pickPOLine(lineID);
        screen->btnCreateHUClick();
        // Stops here when the panel was refused, so that the fields are not filled and confirmed
        // for a line it was never opened on.
        ASSERT_TRUE(screen->pnlCreateHU()->isVisibleTo(screen.get()));
        fill(asn, hu, qty, weight, dim);
        screen->btnOKClick();
    }

    // Unlike a comparison of sorted ids, this keeps the order of the query, so the expected lists
    // check that as well. The cursor is left at the end, and a line has to be picked again before
    // the next button.
    QList<int> listed(TPgQuery *q) const
    {
        QList<int> ids;
        if (!q->Active())
            return ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("INTAKELINEID").AsInteger();
        return ids;
    }

    std::unique_ptr<TdmMain> dm;
    // Placed after dm because members are destroyed in reverse order, which takes the form down
    // first.
    std::unique_ptr<TfrmCreateASN> screen;
    ScopedScriptedMessages messages;
};

TEST_F(CreateASNScreen, LoadFindsOnlyAPOOfOneOfTheUsersClients)
{
    open();
    auto *dim = child<TJHComboBox>(screen.get(), QStringLiteral("cmbDim"));
    // The dimensions are offered as soon as the form opens, before any PO is loaded.
    EXPECT_EQ(dim->currentText(), QStringLiteral("[none]"));
    EXPECT_NE(dim->findText(QStringLiteral("CASDIM - 10x20x30")), -1);
    EXPECT_FALSE(screen->pnlCreateHU()->isVisibleTo(screen.get()));

    struct Case {
        QString typed;
        int poID;
        QString message;
    };
    // Spaces around the number are trimmed. A PO of a foreign client is reported as missing,
    // without a hint that it exists. Quotes in the typed text are part of the number and come back
    // unchanged in the message.
    const Case cases[] = {
        {QStringLiteral(" ASNPO1 "), 975001, {}},
        {QStringLiteral("ASNPO2"), 0, QStringLiteral("PO 'ASNPO2' does not exist")},
        {QStringLiteral("ASNSHARED"), 0, QStringLiteral("PO number ASNSHARED belongs to more than one client.")},
        {QStringLiteral("ASNPO1' or '1'='1"), 0, QStringLiteral("PO 'ASNPO1' or '1'='1' does not exist")},
    };
    for (const Case &c : cases) {
        // Every case gets a new form, because the expected POID of 0 would otherwise have to
        // compete with the 975001 loaded by the first case.
        screen.reset();
        open();
        messages->clear();
        ShowErrorsOf([&] { load(c.typed); });
        EXPECT_EQ(screen->POID(), c.poID) << str(c.typed);
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages->count(), 0) << str(c.typed);
        } else {
            ASSERT_EQ(messages->count(), 1) << str(c.typed);
            EXPECT_EQ(messages->last(), c.message);
            EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        }
    }
    // The loaded PO lists its lines that are on no notice.
    screen.reset();
    open();
    load(QStringLiteral("ASNPO1"));
    // Lines that cannot be moved are listed too: 975002 with its detail row and 975003 with
    // receipts are refused only later, when the panel is opened or confirmed.
    EXPECT_EQ(listed(screen->dtPOIntakeLines()), QList<int>({975001, 975002, 975003, 975004}));
    EXPECT_TRUE(listed(screen->dtASNLines()).isEmpty());
}

TEST_F(CreateASNScreen, PanelChecksComeInOrderAndWriteNothing)
{
    // No PO is loaded yet, so there is no current line for the first click to work on.
    open();
    // Without a line, and on a received line, the panel does not open.
    screen->btnCreateHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select an item first!"));
    load(QStringLiteral("ASNPO1"));
    // This line has 2 of its 8 received, which is refused already when the panel is opened, before
    // anything can be typed.
    pickPOLine(975003);
    screen->btnCreateHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("This item has already been received against - cannot convert to ASN"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_FALSE(screen->pnlCreateHU()->isVisibleTo(screen.get()));

    struct Case {
        int line;
        QString asn, hu, qty, weight;
        QString message;
        TMsgDlgType type;
    };
    const TMsgDlgType warn = TMsgDlgType::mtWarning;
    const Case cases[] = {
        {975001, {}, QStringLiteral("H1"), QStringLiteral("4"), {}, QStringLiteral("Please supply an ASN number"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral(" "), QStringLiteral("4"), {}, QStringLiteral("Please supply a HU number"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), {}, QStringLiteral("x"), QStringLiteral("Please supply a quantity"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("x"), QStringLiteral("1,5kg"), QStringLiteral("Invalid weight"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("4"), QStringLiteral("-2"), QStringLiteral("Invalid weight"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("4.5"), {}, QStringLiteral("Invalid quantity"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("0"), {}, QStringLiteral("Invalid quantity"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("-3"), {}, QStringLiteral("Invalid quantity"), warn},
        {975002, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("99"), {},
         QStringLiteral("Cannot create ASN HU on intakelines linked to integration detail"), warn},
        {975001, QStringLiteral("A1"), QStringLiteral("H1"), QStringLiteral("11"), {},
         QStringLiteral("Specified quantity cannot be greater than the intake line quantity."), TMsgDlgType::mtError},
        {975001, QStringLiteral("ASNX"), QStringLiteral("H1"), QStringLiteral("4"), {},
         QStringLiteral("ASN ASNX belongs to another client."), warn},
        {975001, QStringLiteral(" ASNCLOSED "), QStringLiteral("H1"), QStringLiteral("4"), {},
         QStringLiteral("ASN ASNCLOSED is not open."), warn},
    };
    for (const Case &c : cases) {
        // The panel is still open from the previous case. Picking the line and opening again
        // starts the case on its own line, as 975002 stands between cases on 975001.
        pickPOLine(c.line);
        screen->btnCreateHUClick();
        fill(c.asn, c.hu, c.qty, c.weight);
        messages->clear();
        screen->btnOKClick();
        ASSERT_EQ(messages->count(), 1) << str(c.message);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().back().type, c.type) << str(c.message);
        EXPECT_TRUE(screen->pnlCreateHU()->isVisibleTo(screen.get())) << str(c.message);
        // The text is compared exactly as typed, even the single space, so a refused entry is not
        // trimmed or cleared in the box.
        EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtHU"))->text(), c.hu);
    }
    // These two counts cover the whole tables, so they hold only while the test database has no
    // notices or units besides the seeded ones.
    EXPECT_EQ(Int("select count(*) from asnheader"), 2);
    EXPECT_EQ(Int("select count(*) from asnhuheader"), 0);
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 975001 and asnid is null"), 4);
    // The limit of 10 still stands: no refused case has split anything off the line.
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 975001"), 10);
}

TEST_F(CreateASNScreen, MovingSplitsOrMovesTheLineOntoTheUnit)
{
    open();
    load(QStringLiteral("ASNPO1"));

    // 4 of 10: the PO line keeps 6 and a new line of 4 goes onto a new unit of a new notice.
    moveLine(975001, QStringLiteral(" INT-ASN-1 "), QStringLiteral(" HU-1 "), QStringLiteral("4"), QStringLiteral("12.5"),
             7501);
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_FALSE(screen->pnlCreateHU()->isVisibleTo(screen.get()));
    // The notice number stays as typed, spaces included, ready for another unit of the same
    // notice, while the unit number and dimension are reset.
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtASN"))->text(), QStringLiteral(" INT-ASN-1 "));
    EXPECT_TRUE(child<QLineEdit>(screen.get(), QStringLiteral("edtHU"))->text().isEmpty());
    EXPECT_EQ(child<TJHComboBox>(screen.get(), QStringLiteral("cmbDim"))->currentIndex(), 0);
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 975001"), 6);
    const int asnID = Int("select asnid from asnheader where asnno = 'INT-ASN-1'");
    ASSERT_NE(asnID, 0);
    // The notice was stored under the trimmed number and belongs to the client of the PO. It
    // carries the same status as the seeded open notice, which is why the next move can still add
    // to it.
    EXPECT_EQ(Text("select asnsource || '|' || statusid || '|' || clientid || '|' || createuid || '|' "
                   "|| coalesce(documentid, 'null') from asnheader where asnid = " + S(asnID)),
              QStringLiteral("Internal|1022|7501|7501|null"));
    const int hu1 = Int("select asnhuid from asnhuheader where asnhuno = 'HU-1' and asnid = " + S(asnID));
    ASSERT_NE(hu1, 0);
    EXPECT_EQ(Text("select huweight || '|' || dimensionid || '|' || coalesce(containerno, 'null') || '|' || createuid "
                   "from asnhuheader where asnhuid = " + S(hu1)),
              QStringLiteral("12.5|7501|null|7501"));
    // The new line takes item, input line, status and PO from the line it was split from. The 000
    // is received, stacked and staged quantity written together without separators, so all three
    // start at zero.
    EXPECT_EQ(Text("select itemid || '|' || orderedqty || '|' || receivedqty || stackedqty || stagedqty || '|' || "
                   "inputline || '|' || statusid || '|' || poid || '|' || createuid from intakeline where asnhuid = "
                   + S(hu1)),
              QStringLiteral("7501|4|000|IN1|1030|975001|7501"));
    const int split = Int("select intakelineid from intakeline where asnhuid = " + S(hu1));
    EXPECT_EQ(listed(screen->dtASNLines()), QList<int>({split}));

    // The rest of the line onto a second unit of the same notice: the line itself moves.
    moveLine(975001, QStringLiteral("INT-ASN-1"), QStringLiteral("HU-2"), QStringLiteral("6"));
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(Int("select count(*) from asnheader where asnno = 'INT-ASN-1'"), 1);
    const int hu2 = Int("select asnhuid from asnhuheader where asnhuno = 'HU-2'");
    // The moved line is stamped like a new one. The seed gave it no createuid, and now it carries
    // the session user and a fresh createdate.
    EXPECT_EQ(Text("select asnid || '|' || asnhuid || '|' || orderedqty || '|' || createuid || '|' "
                   "|| (createdate > now() - interval '1 minute') from intakeline where intakelineid = 975001"),
              QString::number(asnID) + u'|' + QString::number(hu2) + QStringLiteral("|6|7501|true"));
    // An empty weight box is stored as null and not as 0; Text returns an empty string for a null.
    EXPECT_TRUE(Text("select huweight from asnhuheader where asnhuid = " + S(hu2)).isEmpty());
    EXPECT_EQ(listed(screen->dtPOIntakeLines()), QList<int>({975002, 975003, 975004}));

    // An existing unit number of the notice takes the line; the same number on another
    // notice is another unit.
    moveLine(975004, QStringLiteral("INT-ASN-1"), QStringLiteral("HU-1"), QStringLiteral("1"));
    EXPECT_EQ(Int("select count(*) from intakeline where asnhuid = " + S(hu1)), 2);
    moveLine(975004, QStringLiteral("INT-ASN-2"), QStringLiteral("HU-1"), QStringLiteral("2"));
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    const int asn2 = Int("select asnid from asnheader where asnno = 'INT-ASN-2'");
    // Unit numbers are looked up within one notice. Without that, the second HU-1 would not have
    // been created and the first would hold three lines and not two.
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuno = 'HU-1'"), 2);
    EXPECT_EQ(Int("select count(*) from intakeline where asnid = " + S(asn2) + " and itemid = 7504 and orderedqty = 2"), 1);
    EXPECT_EQ(Int("select count(*) from intakeline where asnhuid = " + S(hu1)), 2);
    EXPECT_EQ(listed(screen->dtASNLines()).size(), 4);
}

TEST_F(CreateASNScreen, AFailedCreateRollsBackWholeAndKeepsThePanel)
{
    // The line's own update fails after the notice and the unit were inserted.
    testdb::exec("create function cas_refuse() returns trigger language plpgsql as $$ begin "
                 "raise exception 'line write refused'; end $$;"
                 "create trigger cas_refuse before update on intakeline for each row "
                 "when (old.intakelineid = 975004) execute function cas_refuse()");
    open();
    load(QStringLiteral("ASNPO1"));
    // All 3 are moved, so the form has to update the line itself; by then there is something to
    // roll back.
    moveLine(975004, QStringLiteral("FAIL-ASN"), QStringLiteral("FAIL-HU"), QStringLiteral("3"));
    ASSERT_EQ(messages->count(), 1);
    // The form puts its own words in front and passes the database's text on, so the user sees the
    // actual cause.
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Error creating HU: "))) << str(messages->last());
    EXPECT_TRUE(messages->last().contains(QStringLiteral("line write refused"))) << str(messages->last());
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    // Neither insert may survive the failed update, or an empty notice and unit would be left
    // behind.
    EXPECT_EQ(Int("select count(*) from asnheader where asnno = 'FAIL-ASN'"), 0);
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuno = 'FAIL-HU'"), 0);
    // The panel stays open with its entries, which lets the same click be repeated below without
    // typing anything again.
    EXPECT_TRUE(screen->pnlCreateHU()->isVisibleTo(screen.get()));
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtHU"))->text(), QStringLiteral("FAIL-HU"));
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtQty"))->text(), QStringLiteral("3"));

    // A line put on a notice meanwhile by another workstation is not moved again.
    testdb::exec("drop trigger cas_refuse on intakeline");
    // Changed behind the form's back: its list still shows the line as free, so the form has to
    // notice at the moment of writing.
    testdb::exec("update intakeline set asnid = 975001 where intakelineid = 975004");
    messages->clear();
    // The trigger is gone, so this second try can fail only on the changed line. It must again
    // leave no FAIL-ASN behind.
    screen->btnOKClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Error creating HU: The PO line was changed by another user. Please load the PO again."));
    EXPECT_EQ(Int("select count(*) from asnheader where asnno = 'FAIL-ASN'"), 0);
}

TEST_F(CreateASNScreen, RemovingALineMergesItBackAndCleansUpEmptyUnits)
{
    // Notice 975010 with one unit and one line of an item not on the PO otherwise;
    // notice 975011 with a unit of three lines, one of them an item the PO still has.
    testdb::exec("insert into asnheader (asnid, asnno, clientid, asnsource, statusid) values "
                 "(975010, 'RMASN1', 7501, 'Internal', 1022), (975011, 'RMASN2', 7501, 'Internal', 1022);"
                 "insert into asnhuheader (asnhuid, asnhuno, asnid) values (975010, 'RMHU1', 975010), "
                 "(975011, 'RMHU2', 975011);"
                 "insert into intakeline (intakelineid, poid, asnid, asnhuid, itemid, orderedqty, receivedqty, "
                 "statusid) values (975010, 975001, 975010, 975010, 7506, 4, 0, 1030), "
                 "(975011, 975001, 975011, 975011, 7507, 2, 0, 1030), (975012, 975001, 975011, 975011, 7508, 3, 1, 1030), "
                 "(975013, 975001, 975011, 975011, 7501, 5, 0, 1030)");
    open();
    messages->setStrict(true);
    load(QStringLiteral("ASNPO1"));
    EXPECT_EQ(listed(screen->dtASNLines()).size(), 4);

    // Declined: nothing changes.
    pickASNLine(975010);
    // The answer has to be scripted before the click, because the question is asked and answered
    // while the handler runs.
    messages->answer(mrNo);
    screen->btnRemoveHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove this HU?"));
    EXPECT_EQ(Int("select asnid from intakeline where intakelineid = 975010"), 975010);

    // The only line of a notice: back on the PO, unit and notice gone.
    pickASNLine(975010);
    messages->answer(mrYes);
    screen->btnRemoveHUClick();
    // Item 7506 has no other line on the PO, so the row itself goes back with its quantity of 4
    // and only loses its notice and unit.
    EXPECT_EQ(Text("select coalesce(asnid, 0) || '|' || coalesce(asnhuid, 0) || '|' || orderedqty from intakeline "
                   "where intakelineid = 975010"),
              QStringLiteral("0|0|4"));
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuid = 975010"), 0);
    EXPECT_EQ(Int("select count(*) from asnheader where asnid = 975010"), 0);
    EXPECT_TRUE(listed(screen->dtPOIntakeLines()).contains(975010));

    // One of several lines of a unit: the unit and the notice stay.
    pickASNLine(975011);
    messages->answer(mrYes);
    screen->btnRemoveHUClick();
    EXPECT_TRUE(Text("select asnid from intakeline where intakelineid = 975011").isEmpty());
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuid = 975011"), 1);
    EXPECT_EQ(Int("select count(*) from asnheader where asnid = 975011"), 1);

    // An item the PO still has a line of: the quantity is merged and the notice line deleted.
    pickASNLine(975013);
    messages->answer(mrYes);
    screen->btnRemoveHUClick();
    // The PO line of item 7501 had 10 and takes over the 5. Keeping the notice line as well would
    // count those 5 twice, so it is deleted.
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 975001"), 15);
    EXPECT_EQ(Int("select count(*) from intakeline where intakelineid = 975013"), 0);

    // A received line keeps its place: moving it would lose what was booked on it.
    pickASNLine(975012);
    messages->answer(mrYes);
    screen->btnRemoveHUClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("This item has already been received against - cannot remove it from the ASN"));
    // Since the line stays, its unit and notice stay too; the clean-up of empty units must not run
    // on a refused removal.
    EXPECT_EQ(Int("select asnhuid from intakeline where intakelineid = 975012"), 975011);
    EXPECT_EQ(listed(screen->dtASNLines()), QList<int>({975012}));

    // Nothing listed: nothing to remove.
    screen.reset();
    // A new form with no PO loaded has an empty list, so the button finds no current line and asks
    // for one before any question about removal.
    open();
    messages->clear();
    screen->btnRemoveHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select an item first!"));
}

} // namespace
