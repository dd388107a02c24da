/*
 * Drives the delivery editor against a real test database, through booking, editing, locking and
 * its refusals. The fixture writes a small set of master data and orders, opens a connection and
 * fills the session in gCore. A test then opens the dialog through book() or edit(), changes its
 * widgets by object name, calls the button handlers directly and checks the recorded messages,
 * ModalResult and the stored rows. The last test leaves the dialog out and runs three save classes
 * through the shared savecases runner, starting from rows loaded beforehand. Fixed ids tie the
 * SQL, the helpers and the expected values together, so a changed id has to change in all of them.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "receiving/deliveries/ufrmEditDelivery.h"
#include "receiving/intake/uContainerLog.h"
#include "receiving/intake/uEditPO.h"
#include "savecases.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <memory>
#include <string>

namespace {


// Receiving area EDA1 with doors D1 and D2, receiving area EDA2 without bins, storage
// area EDA3 with bin S1. PO 959001 has a line without notice and lines on ASNs 959001
// and 959002; every line of PO 959002 is on ASN 959003; PO 959003 is on delivery 959001
// (unique reference U1, door S1). The customer's auto-route is EDR.
class EditDeliveryTest : public ::testing::Test
{
protected:
    // The SQL in SetUp and TearDown spells this number out, so the two must stay equal. The
    // booking test expects it back as createuid.
    static constexpr int kUser = 5901;

    void SetUp() override
    {
        // Rows left by an aborted run would collide with the fixed ids below, so they are removed
        // first. On this first call dialog and dm are still null, and resetting a null unique_ptr
        // does nothing.
        TearDown();
        // The data is uneven on purpose. Bin D2 goes in before D1, so the expected door order D1,
        // D2 is not the insertion order. The customer row carries route 5902 (EDR2) while delivery
        // 959001 carries 5901 (EDR), which tells the two sources of the route apart. Product cubes
        // are null, 0 and 0.5. PO 959003 and its delivery point at each other, so the PO is
        // inserted without the link and updated last. The area types may already exist and are
        // left in place by TearDown.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (5901, 'EDL', 'Ed', 'Livery');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (5901, 'EDC', 'ED', 'ED Client');"
            "insert into autoroute (autorouteid, autorouteno, description, createuid) values (5901, 'EDR', 'ED', 0), "
            "(5902, 'EDR2', 'ED 2', 0);"
            "insert into customers (customerid, clientid, customerno, customerdesc, autorouteid) values "
            "(5901, 5901, 'EDK', 'ED Customer', 5902);"
            "insert into sysusers_clients (uid, clientid) values (5901, 5901);"
            "insert into areatypes (areatypeid, areatypedesc) values (5, 'Receiving'), (1, 'Storage') "
            "on conflict do nothing;"
            "insert into buildings (buildingid, buildingno) values (5901, 'EDB');"
            "insert into areas (areaid, areano, buildingid, areatypeid) values (5901, 'EDA1', 5901, 5), "
            "(5902, 'EDA2', 5901, 5), (5903, 'EDA3', 5901, 1);"
            "insert into bins (binid, binno, areaid, statusid) values (5902, 'D2', 5901, 1700), "
            "(5901, 'D1', 5901, 1700), (5903, 'S1', 5903, 1700);"
            "insert into productmaster (productid, styleno, skuno, productcube) values (5901, 'EDS', 'ED1', null), "
            "(5902, 'EDS', 'ED2', 0), (5903, 'EDS', 'ED3', 0.5);"
            "insert into items (itemid, productid, customerid) values (5901, 5901, 5901), (5902, 5902, 5901), "
            "(5903, 5903, 5901);"
            "insert into poheader (poid, clientid, pono, statusid, ref1, ref2, ref3) values "
            "(959001, 5901, 'EDPO1', 1020, 'PR1', 'PR2', 'PR3'), (959002, 5901, 'EDPO2', 1020, null, null, null), "
            "(959003, 5901, 'EDPO3', 1020, null, null, null);"
            "insert into asnheader (asnid, asnno, clientid, statusid) values (959001, 'EDASN1', 5901, 1022), "
            "(959002, 'EDASN2', 5901, 1022), (959003, 'EDASN3', 5901, 1022);"
            "insert into intakeline (intakelineid, poid, asnid, itemid, orderedqty, statusid) values "
            "(959001, 959001, null, 5901, 5, 1030), (959002, 959001, 959001, 5902, 5, 1030), "
            "(959003, 959001, 959002, 5903, 5, 1030), (959004, 959002, 959003, 5901, 5, 1030), "
            "(959005, 959003, null, 5901, 5, 1030);"
            "insert into deliveryheader (deliveryid, poid, binid, uref1, arrivaldate, statusid, allowqtycapture, "
            "autorouteid, expirydate) values (959001, 959003, 5903, 'U1', '2026-03-04 05:06:07', 1042, 0, 5901, "
            "'2026-05-06');"
            "update poheader set deliveryid = 959001 where poid = 959003");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // These three lines write to the global session, which outlives a test. They restore the
        // action that the locking test clears. The user id goes in first because LoadUserClients
        // takes no user as an argument.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
        gCore->User().FActions = QStringList{"AUTOROUTE_CUSTOMER_SELECT"};
    }

    // Deliveries are deleted by poid, not by deliveryid, because a booking gets an id that is not
    // known beforehand. The range up to 959009 also covers the extra PO of the last test. The
    // settings are removed too, since one left behind would change the next booking.
    void TearDown() override
    {
        // The dialog goes before the data module and its connection, and both go before the rows
        // they may have read are deleted.
        dialog.reset();
        dm.reset();
        testdb::exec("update intakeline set deliveryid = null where poid between 959001 and 959009;"
                     "delete from intakeline where poid between 959001 and 959009;"
                     "delete from deliveryheader where poid between 959001 and 959009;"
                     "delete from asnheader where asnid between 959001 and 959009;"
                     "delete from poheader where poid between 959001 and 959009;"
                     "delete from items where itemid between 5901 and 5903;"
                     "delete from productmaster where productid between 5901 and 5903;"
                     "delete from bins where binid between 5901 and 5903;"
                     "delete from areas where areaid between 5901 and 5903;"
                     "delete from buildings where buildingid = 5901;"
                     "delete from sysusers_clients where uid = 5901;"
                     "delete from customers where customerid = 5901;"
                     "delete from autoroute where autorouteid in (5901, 5902);"
                     "delete from clients where clientid = 5901;"
                     "delete from sysusers where uid = 5901;"
                     "delete from systemkeys where key_name in ('PRODUCTMUSTHAVECUBE', 'COPY_POREF_TO_DELIVERY', "
                     "'DELIVERY_ALLOW_QTY_CAPTURE')");
    }

    // Opens the dialog for a new booking of one PO. The inputs are set before show(), because the
    // tests find title, lists and defaults filled right after it. BlindReceive and
    // DefaultOverReceive are both true here, which is where the 1/1 in the stored booking comes
    // from. The returned pointer is owned by the fixture and ends with the next book(), edit() or
    // TearDown.
    TfrmEditDelivery *book(int poID, const QString &poNo, bool blanket = false)
    {
        dialog = std::make_unique<TfrmEditDelivery>();
        dialog->Mode = QStringLiteral("CREATE");
        PODetails po;
        po.POID = poID;
        po.PONo = poNo;
        dialog->POList = {po};
        dialog->CustomerID = 5901;
        dialog->BlanketPO = blanket;
        dialog->BlindReceive = true;
        dialog->DefaultOverReceive = true;
        dialog->show();
        return dialog.get();
    }

    // Opens an existing delivery. Unlike book() it passes the PO id without its number, so the
    // EDPO3 that a test finds in edtPO has to be looked up by the dialog.
    TfrmEditDelivery *edit(int deliveryID, int poID, bool readOnly)
    {
        dialog = std::make_unique<TfrmEditDelivery>();
        dialog->Mode = QStringLiteral("EDIT");
        dialog->DeliveryID = deliveryID;
        dialog->ReadOnly = readOnly;
        PODetails po;
        po.POID = poID;
        dialog->POList = {po};
        dialog->show();
        return dialog.get();
    }

    TJHComboBox *combo(const char *name) { return child<TJHComboBox>(dialog.get(), QLatin1String(name)); }
    QStringList items(const char *name)
    {
        QStringList list;
        for (int i = 0; i < combo(name)->count(); ++i)
            list << combo(name)->itemText(i);
        return list;
    }
    // An ASSERT in a helper leaves the helper, not the test. When the text is missing, the combo
    // keeps its old selection and the test runs on, so the first failure reported here is the one
    // to read.
    void pickText(const char *name, const QString &text)
    {
        const int at = combo(name)->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        combo(name)->setCurrentIndex(at);
    }

    // Members are destroyed in reverse order, so with dm declared before dialog the dialog would
    // still go first even without the resets in TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmEditDelivery> dialog;
    ScopedScriptedMessages messages;
};

TEST_F(EditDeliveryTest, BookingWithAnASNLinksThatASNsLinesOnly)
{
    book(959001, QStringLiteral("EDPO1"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Schedule a new delivery"));
    EXPECT_EQ(items("cmbASN"), (QStringList{"[po only]", "EDASN1", "EDASN2"}));
    EXPECT_EQ(combo("cmbASN")->currentText(), QStringLiteral("[po only]"));
    EXPECT_EQ(items("cmbDoor"), (QStringList{"EDA1 - D1", "EDA1 - D2"})); // no door without a bin
    // EDR2 is route 5902 from the customer row. The PO rows in the fixture carry no route.
    EXPECT_EQ(combo("cmbAutoRoute")->currentText(), QStringLiteral("EDR2"));
    pickText("cmbASN", QStringLiteral("EDASN1"));
    pickText("cmbDoor", QStringLiteral("EDA1 - D2"));
    // The blanks around the text test the trimming: the row below must hold plain R1.
    child<QLineEdit>(dialog.get(), QStringLiteral("edtRef1"))->setText(QStringLiteral("  R1  "));
    dialog->btnOKClick();
    ASSERT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    const int id = dialog->DeliveryID;
    EXPECT_GT(id, 0);
    // The new id is also written back into the caller's PO list, not just into the dialog's own
    // DeliveryID.
    EXPECT_EQ(dialog->POList.first().DeliveryID, id);
    const std::string d = std::to_string(id);
    // In SQL, joining a null makes the whole string null, so the empty ref2 is tested with "is
    // null" instead of being joined itself. Read from the left, the expected text is PO, ASN, bin
    // 5902 (door D2), trimmed reference, status 1040, creator, the two receive flags, route 5902,
    // and true for an untouched ref2 stored as null.
    EXPECT_EQ(testdb::scalar("select poid || '/' || asnid || '/' || binid || '/' || ref1 || '/' || statusid || '/' || "
                             "createuid || '/' || blindreceive || '/' || allowoverreceive || '/' || autorouteid || '/' "
                             "|| (ref2 is null) from deliveryheader where deliveryid = " + d),
              "959001/959001/5902/R1/1040/5901/1/1/5902/true");
    EXPECT_EQ(testdb::scalar("select string_agg(intakelineid::text, ',' order by intakelineid) from intakeline "
                             "where deliveryid = " + d),
              "959002");
    EXPECT_EQ(Int("select deliveryid from asnheader where asnid = 959001"), id);
    EXPECT_EQ(Int("select count(*) from asnheader where asnid = 959002 and deliveryid is not null"), 0);
    EXPECT_EQ(Int("select deliveryid from poheader where poid = 959001"), id);
}

TEST_F(EditDeliveryTest, BookingPOOnlyLinksOnlyThePO)
{
    // The ASN combo is left alone, so the preselected "[po only]" is what gets saved.
    book(959001, QStringLiteral("EDPO1"));
    pickText("cmbDoor", QStringLiteral("EDA1 - D1"));
    dialog->btnOKClick();
    ASSERT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    const std::string d = std::to_string(dialog->DeliveryID);
    EXPECT_EQ(testdb::scalar("select coalesce(asnid::text, 'null') from deliveryheader where deliveryid = " + d),
              "null");
    EXPECT_EQ(Int("select count(*) from intakeline where deliveryid = " + d), 0);
    EXPECT_EQ(Int("select count(*) from asnheader where deliveryid = " + d), 0);
    EXPECT_EQ(Int("select deliveryid from poheader where poid = 959001"), dialog->DeliveryID);
}

TEST_F(EditDeliveryTest, APOWhollyOnNoticesNeedsAChoiceUnlessBlanket)
{
    book(959002, QStringLiteral("EDPO2"));
    // With each line on a notice there is no "[po only]" entry. The single ASN is not preselected
    // either, hence index -1.
    EXPECT_EQ(items("cmbASN"), (QStringList{"EDASN3"}));
    EXPECT_EQ(combo("cmbASN")->currentIndex(), -1);
    // A door is picked so that the missing ASN is the one thing left to stop the save.
    pickText("cmbDoor", QStringLiteral("EDA1 - D1"));
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please make a selection in the ASN dropdown first."));
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
    EXPECT_EQ(Int("select count(*) from deliveryheader where poid = 959002"), 0);

    // The same PO can be booked again without a cleanup because the refused save wrote nothing. As
    // a blanket PO it is saved with the ASN still unselected: asnid stays null and no intake line
    // is linked.
    book(959002, QStringLiteral("EDPO2"), true);
    pickText("cmbDoor", QStringLiteral("EDA1 - D1"));
    dialog->btnOKClick();
    ASSERT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select coalesce(asnid::text, 'null') from deliveryheader where poid = 959002"), "null");
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 959002 and deliveryid is not null"), 0);
}

TEST_F(EditDeliveryTest, TheChecksStopTheSave)
{
    // One dialog runs through the checks in turn. Each step first cures the refusal before it, so
    // the order of the steps follows the order in which the save makes its checks.
    book(959001, QStringLiteral("EDPO1"));
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a receiving bin first."));
    pickText("cmbDoor", QStringLiteral("EDA1 - D1"));
    // Delivery 959001 already has U1. The blanks show that the text is trimmed before it is
    // compared; compared as typed, " U1 " would pass as unique.
    child<QLineEdit>(dialog.get(), QStringLiteral("edtURef1"))->setText(QStringLiteral(" U1 "));
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Unique reference 1 is not unique across all deliveries"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    child<QLineEdit>(dialog.get(), QStringLiteral("edtURef1"))->setText(QStringLiteral("U2"));

    // Booked meanwhile on another workstation.
    testdb::exec("update poheader set deliveryid = 959001 where poid = 959001");
    // The PO was free when the dialog opened, so this refusal depends on the save reading the PO
    // again. It is told as an error, while the duplicate reference above was told as information.
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("PO already has an active delivery. Multiple active deliveries on a "
                                               "single PO is not possible."));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
    EXPECT_EQ(Int("select count(*) from deliveryheader where poid = 959001"), 0);
    // The link is taken away again, or the next save would stop at the same check and not reach
    // the cube question.
    testdb::exec("update poheader set deliveryid = null where poid = 959001");

    // The setting is added while the dialog is open, so the save has to read it afresh. The count
    // in the message is 2: product 5901 has a null cube and 5902 a cube of 0, while 5903 with 0.5
    // passes.
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('PRODUCTMUSTHAVECUBE', 'General', "
                 "'True')");
    messages->setStrict(true);
    messages->answer(mrNo);
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("2 product(s) linked to this PO does not have valid product cube data."
                                               "\r\nAre you sure you want to continue?"));
    // Answering No must leave neither a delivery row nor a link on the PO header. The Yes that
    // follows saves from the same dialog, with the U2 typed earlier.
    EXPECT_EQ(Int("select count(*) from deliveryheader where poid = 959001"), 0);
    EXPECT_EQ(Int("select count(*) from poheader where poid = 959001 and deliveryid is not null"), 0);
    messages->answer(mrYes);
    dialog->btnOKClick();
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    EXPECT_EQ(Int("select count(*) from deliveryheader where poid = 959001 and uref1 = 'U2'"), 1);
}

TEST_F(EditDeliveryTest, BookingTakesTheSettings)
{
    // The settings are in place before book(), as the dialog takes them over while it opens. They
    // are written '1' and 'TRUE' here and 'True' in the test above, so more than one spelling has
    // to count as on.
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('COPY_POREF_TO_DELIVERY', 'General', "
                 "'1'), ('DELIVERY_ALLOW_QTY_CAPTURE', 'General', 'TRUE')");
    book(959001, QStringLiteral("EDPO1"));
    // PR2 is ref2 of the PO header, copied because of COPY_POREF_TO_DELIVERY. The keypad button
    // checked next follows DELIVERY_ALLOW_QTY_CAPTURE, and the over-receive box follows
    // DefaultOverReceive from book().
    EXPECT_EQ(child<QLineEdit>(dialog.get(), QStringLiteral("edtRef2"))->text(), QStringLiteral("PR2"));
    EXPECT_TRUE(child<QRadioButton>(dialog.get(), QStringLiteral("rbKeypad"))->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog.get(), QStringLiteral("chkAllowOverReceive"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog.get(), QStringLiteral("chkAllowMixedItemPallet"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog.get(), QStringLiteral("chkUseExpiryDate"))->isChecked());
    EXPECT_FALSE(child<QDateEdit>(dialog.get(), QStringLiteral("dtpExpiryDate"))->isEnabled());
    // click() acts as a user would, toggling the box and sending its clicked signal, so the picker
    // is enabled whichever signal the dialog listens to.
    child<QCheckBox>(dialog.get(), QStringLiteral("chkUseExpiryDate"))->click();
    EXPECT_TRUE(child<QDateEdit>(dialog.get(), QStringLiteral("dtpExpiryDate"))->isEnabled());
}

TEST_F(EditDeliveryTest, EditingKeepsItsOwnReferenceAndCombinesTheArrival)
{
    edit(959001, 959003, false);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit delivery 959001"));
    EXPECT_EQ(items("cmbASN"), (QStringList{"[po only]"}));
    EXPECT_EQ(child<QLineEdit>(dialog.get(), QStringLiteral("edtPO"))->text(), QStringLiteral("EDPO3"));
    // The route comes from the delivery itself (5901, EDR), not from the customer, whose route is
    // EDR2.
    EXPECT_EQ(combo("cmbAutoRoute")->currentText(), QStringLiteral("EDR"));
    // The delivery has allowqtycapture 0, which selects scanning. The expiry box is ticked because
    // the row has an expiry date.
    EXPECT_TRUE(child<QRadioButton>(dialog.get(), QStringLiteral("rbScanning"))->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog.get(), QStringLiteral("chkUseExpiryDate"))->isChecked());
    EXPECT_EQ(child<QDateEdit>(dialog.get(), QStringLiteral("dtpExpiryDate"))->date(), QDate(2026, 5, 6));
    EXPECT_EQ(child<QTimeEdit>(dialog.get(), QStringLiteral("dtpArrivalTime"))->time(), QTime(5, 6, 7));
    // Its bin S1 is no door: none is shown and the save waits for one.
    EXPECT_EQ(combo("cmbDoor")->currentIndex(), -1);
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a receiving bin first."));

    pickText("cmbDoor", QStringLiteral("EDA1 - D2"));
    // Date and time are set in separate pickers and must reach the database as one timestamp,
    // 2026-07-08 09:10:11.
    child<QDateEdit>(dialog.get(), QStringLiteral("dtpArrivalDate"))->setDate(QDate(2026, 7, 8));
    child<QTimeEdit>(dialog.get(), QStringLiteral("dtpArrivalTime"))->setTime(QTime(9, 10, 11));
    child<QLineEdit>(dialog.get(), QStringLiteral("edtBOE"))->setText(QStringLiteral(" B1 "));
    // This click unticks the box. The picker still holds a date, but the row must end with a null
    // expirydate.
    child<QCheckBox>(dialog.get(), QStringLiteral("chkUseExpiryDate"))->click();
    dialog->btnOKClick();
    ASSERT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    // U1 is kept, so the uniqueness check does not count the delivery's own row as a duplicate.
    // Status 1042 is left as it was, where a new booking gets 1040.
    EXPECT_EQ(testdb::scalar("select arrivaldate || '/' || binid || '/' || uref1 || '/' || boe || '/' || statusid || "
                             "'/' || (expirydate is null) from deliveryheader where deliveryid = 959001"),
              "2026-07-08 09:10:11/5902/U1/B1/1042/true");

    // "now" sets both pickers.
    edit(959001, 959003, false);
    // The clock is read on both sides of the click, so a click at midnight passes too.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dialog->btnNowClick();
    // The second of slack at either end allows for pickers that drop the fraction of a second.
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QDateTime shown(child<QDateEdit>(dialog.get(), QStringLiteral("dtpArrivalDate"))->date(),
                          child<QTimeEdit>(dialog.get(), QStringLiteral("dtpArrivalTime"))->time());
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after);
}

TEST_F(EditDeliveryTest, AnAcceptedDeliveryIsLocked)
{
    // A read-only delivery locks the fields in the first list, but the references, the expiry box
    // and the route in the second list stay editable. The name is streamed into the failure, since
    // the loop would otherwise not tell which widget failed.
    edit(959001, 959003, true);
    for (const char *name : {"chkRequireStacking", "chkAllowMixedHU", "chkAllowMixedItemPallet", "chkAllowOverReceive",
                             "chkCombinePallet", "rbKeypad", "rbScanning", "btnNow", "cmbASN", "cmbDoor", "edtBOE",
                             "dtpArrivalDate", "dtpArrivalTime", "edtPO"})
        EXPECT_FALSE(child<QWidget>(dialog.get(), QLatin1String(name))->isEnabled()) << name;
    for (const char *name : {"edtRef1", "edtURef1", "chkUseExpiryDate", "cmbAutoRoute"})
        EXPECT_TRUE(child<QWidget>(dialog.get(), QLatin1String(name))->isEnabled()) << name;

    // Now the delivery is not read-only and the user has no actions, so the disabled route combo
    // is down to the missing permission alone.
    gCore->User().FActions.clear();
    edit(959001, 959003, false);
    EXPECT_FALSE(combo("cmbAutoRoute")->isEnabled());
}

TEST_F(EditDeliveryTest, NoPOMeansNoDialog)
{
    // POList stays empty. ShowModal has to return by itself here, because nobody would close a
    // dialog that had opened.
    TfrmEditDelivery empty;
    empty.Mode = QStringLiteral("CREATE");
    EXPECT_EQ(empty.ShowModal(), mrCancel);
    EXPECT_EQ(messages->last(), QStringLiteral("No POs specified for Editing or Creation!"));
}

} // namespace

// The delivery editor's save and the PO editor's header save, each over a row another
// station changed or deleted after the editor read it.
TEST_F(EditDeliveryTest, TheEditorsRefuseAnotherStationsChangeAndADeletedRow)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    // Loads one row with the editor's own SQL, so the snapshot given to the save holds the columns
    // that editor reads.
    const auto shown = [&](const QString &sql, const char *key, int id) {
        TPgQuery read(&dm->dbMain(), nullptr);
        RunSQL(read, sql, {{QLatin1String(key), id}});
        return TLoadedRows::Current(read);
    };
    std::vector<savecases::TSaveCase> cases;
    // The case is filled by position: name, setup, load, save, a change to holdforqc, a change to
    // ref2, the delete, the check query with its expected value, and the cleanup. The save does
    // not set Ref2, so "Theirs" still being there shows the other station's value was not
    // overwritten.
    cases.push_back(savecases::TSaveCase{
        "delivery",
        [] {
            testdb::exec("insert into deliveryheader (deliveryid, poid, binid, uref1, arrivaldate, statusid, "
                         "allowqtycapture, ref1) values (959009, 959002, 5901, 'U9', '2026-03-04 05:06:07', 1042, 0, "
                         "'Old')");
        },
        [&] { return shown(TCEditDelivery::DeliverySQL(), "DELIVERYID", 959009); },
        [&](const TLoadedRows &loaded) {
            // Arrival, bin and unique reference repeat the stored row. Ref1 is the real edit, from
            // Old to Mine.
            TDeliveryFields fields;
            fields.Arrival = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
            fields.BinID = 5901;
            fields.URef1 = QStringLiteral("U9");
            fields.Ref1 = QStringLiteral("Mine");
            TCEditDelivery(*gCore, q).Update(959009, fields, loaded);
        },
        "update deliveryheader set holdforqc = 1 where deliveryid = 959009",
        "update deliveryheader set ref2 = 'Theirs' where deliveryid = 959009",
        "delete from deliveryheader where deliveryid = 959009",
        "select ref2 from deliveryheader where deliveryid = 959009", "Theirs",
        [] { testdb::exec("delete from deliveryheader where deliveryid = 959009"); }});
    cases.push_back(savecases::TSaveCase{
        "purchase order header",
        [] {
            testdb::exec("insert into poheader (poid, clientid, pono, statusid, ref1) values (959008, 5901, 'EDPO8', "
                         "1020, 'Old')");
        },
        [&] { return shown(TCEditPO::HeaderSQL(), "POID", 959008); },
        [&](const TLoadedRows &loaded) {
            TPOHeaderInput header;
            header.ClientID = 5901;
            header.PONo = QStringLiteral("EDPO8");
            header.Ref1 = QStringLiteral("Mine");
            TCEditPO(*gCore, q).SaveHeader(959008, header, loaded);
        },
        "update poheader set autoallocate = 1 where poid = 959008",
        "update poheader set ref2 = 'Theirs' where poid = 959008", "delete from poheader where poid = 959008",
        "select ref2 from poheader where poid = 959008", "Theirs",
        [] { testdb::exec("delete from poheader where poid = 959008"); }});
    // Containers are loaded through a list, not by id, and this case adds a last entry: its own
    // text for a deleted row. TearDown does not know container 959101, so the cleanup here is what
    // removes it.
    cases.push_back(savecases::TSaveCase{
        "container",
        [] {
            testdb::exec("insert into containers (containerid, containerno, comment, createdate, createuid, "
                         "modifyuid) values (959101, 'CL-RACE', 'Old', '2026-01-05 10:00', 5901, 5901)");
        },
        [&] {
            // The range has to include the createdate of 2026-01-05 from the setup, or the row
            // would not be listed.
            TContainerFilter filter;
            filter.StartDate = QDate(2026, 1, 1);
            filter.EndDate = QDate(2026, 1, 31);
            TSqlParams params;
            TPgQuery list(&dm->dbMain(), nullptr);
            RunSQL(list, TCContainerLog::ContainersSQL(filter, params), params);
            // The list may hold other containers of that month, so the cursor is moved to this one
            // before Current takes the row.
            EXPECT_TRUE(list.Locate(QStringLiteral("CONTAINERID"), 959101));
            return TLoadedRows::Current(list);
        },
        [&](const TLoadedRows &loaded) {
            TContainerValues values;
            values.ContainerNo = QStringLiteral("CL-RACE");
            values.Comment = QStringLiteral("Mine");
            // One id is passed with one loaded row, so the two lists match in length.
            TCContainerLog(*gCore, q).EditContainers({959101}, values, true, true, {loaded});
        },
        "update containers set exportid = 3 where containerid = 959101",
        "update containers set onsitedate = '2026-01-06 08:00' where containerid = 959101",
        "delete from containers where containerid = 959101",
        "select to_char(onsitedate, 'YYYY-MM-DD HH24:MI') from containers where containerid = 959101",
        "2026-01-06 08:00", [] { testdb::exec("delete from containers where containerid = 959101"); },
        QStringLiteral("A selected container no longer exists. Please show the containers again.")});
    // The callables hold q and shown by reference, so the cases must run before this body ends.
    savecases::Run(cases);
}
