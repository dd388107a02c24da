/*
 * Tests creating and editing shipments through the edit dialog, and the save beneath it, against a
 * PostgreSQL database. A test fills the dialog's public fields as a caller would, shows it,
 * changes its controls, calls the OK handler directly and then compares ModalResult, the last
 * message and the stored row. The fields must be set before show(), which prepares the dialog from
 * them; for a new shipment the id can be read after that. Ids of shipments are collected in
 * m_shipments so that TearDown can delete them and then set the shipment sequence back. The last
 * two tests cover two stations working from the same list row, where the later save must be
 * refused.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "despatch/shipments/ufrmEditShipment.h"
#include "core/db/uDatabasePG.h"
#include "despatch/shipments/uShipmentBuilding.h"
#include "platform/db/pgquery.h"
#include "savecases.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace stockfixture;

// A shipping area (type 97186) with one bin; couriers 97186 and 97187; cross-dock
// locations 97186 (top level) and 97187 (its child).
class EditShipment : public StockFixture
{
protected:
    // Creates the couriers and a bin in a shipping area, and turns off the rules that limit which
    // DUs may share a shipment, so that two clients can be combined.
    void SetUp() override
    {
        StockFixture::SetUp();
        testdb::exec("insert into areatypes (areatypeid, areatypedesc) values (97186, 'Shipping') on conflict do nothing;"
                     "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97186, 'ES one', 'ES one', 0, now()), (97187, 'ES two', 'ES two', 0, now()) "
                     "on conflict do nothing");
        shipBin = bin(area(building(), "areatypeid = 97186"));
        for (const char *key : {"DUSHIP_DUCONFIRMED", "DUSHIP_SINGLEDEST", "DUSHIP_SINGLEORDER", "DUSHIP_SINGLEHUB"})
            setKey(key, "0");
        setKey("SHIPMENT_AREAID", "1");
        // Kept because a test moves the sequence to chosen values; TearDown needs the old position
        // to return to.
        saved = Of("select last_value from gen_shipmentid");
    }

    void TearDown() override
    {
        // The fixture removes the clients before the orders that now name them.
        testdb::exec("update orderheader set clientid = null, courierid = null where orderid in (" + join(myOrders) + ");"
                     "update huheader set shipmentid = null where huid in (" + join(m_hus) + ");"
                     "delete from shipments where shipmentid in (" + join(m_shipments) + ")");
        // The sequence goes back to its old position but not below the highest shipment left: with
        // 40 saved and 35 as the highest id it returns to 40. The test's shipments must be deleted
        // first, or an id such as 97190 would become the new position.
        testdb::exec("select setval('gen_shipmentid', greatest(" + saved + ", (select coalesce(max(shipmentid), 1) "
                     "from shipments)))");
        StockFixture::TearDown();
        // The area type is removed after the base TearDown, because the fixture's area refers to
        // it until then.
        testdb::exec("delete from couriers where courierid in (97186, 97187);"
                     "delete from areatypes where areatypeid = 97186");
    }

    // A confirmed DU of a new order of its own client with the courier.
    int DU(const std::string &courier)
    {
        const int it = item();
        const int ol = orderLine();
        // Kept for TearDown, which clears client and courier on these orders.
        myOrders.push_back(scalarInt("select orderid from orderline where orderlineid = " + num(ol)));
        testdb::exec("update orderheader set courierid = " + courier + ", clientid = (select c.clientid from items i "
                     "join customers c on c.customerid = i.customerid where i.itemid = " + num(it) + ") where orderid = "
                     "(select orderid from orderline where orderlineid = " + num(ol) + ")");
        const int du = hu(HUSpec{shipBin, 4});
        line(du, it, 1, 1320, ol);
        return du;
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    std::string saved;
    std::vector<int> m_shipments, myOrders;
    int shipBin = 0;
};

// Moves the sequence so that the next key is known, then reads the name the dialog proposes for
// it.
TEST_F(EditShipment, TheProposedNameIsTheKeyPaddedToSevenDigits)
{
    ScopedScriptedMessages messages;
    // After setval to 6 the next key is 7, shown as S0000007. After 12345677 it is 12345678, which
    // has eight digits already and is neither padded nor cut.
    for (const auto &[last, name] : {std::pair{"6", "S0000007"}, std::pair{"12345677", "S12345678"}}) {
        testdb::exec(std::string("select setval('gen_shipmentid', ") + last + ")");
        TfrmEditShipment dialog;
        dialog.show();
        EXPECT_EQ(dialog.edtShipmentDesc()->text(), QLatin1String(name));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create shipment"));
        EXPECT_TRUE(dialog.btnOK()->isEnabled());
    }
    // No message so far means that the text read next can come only from the dialog without a
    // shipping area.
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();

    setKey("SHIPMENT_AREAID", "");
    TfrmEditShipment unset;
    unset.show();
    EXPECT_EQ(messages->last(), QStringLiteral("Shipping area is not set up"));
    EXPECT_FALSE(unset.btnOK()->isEnabled());
}

// The caller names the first DU's client, but the second DU belongs to another, so the saved
// shipment must not carry the client that was passed in.
TEST_F(EditShipment, CreatingWithDUsOfTwoClientsMarksMultipleClients)
{
    const int a = DU("97186"), b = DU("97186");
    ScopedScriptedMessages messages;
    TfrmEditShipment dialog;
    dialog.DUList = {QString::number(a), QString::number(b)};
    dialog.HasClient = true;
    // Finds the client by going from the DU's line to its order line and on to the order.
    dialog.ClientID = std::stoi(Of("select clientid from orderheader oh join orderline ol on ol.orderid = oh.orderid "
                                   "join huline hl on hl.orderlineid = ol.orderlineid where hl.huid = " + num(a)));
    dialog.show();
    // The key exists once the dialog is shown; noting it before the save lets TearDown remove the
    // row even if a later check fails.
    m_shipments.push_back(dialog.ShipmentID);
    // The courier of the first DU's order is proposed; the one shipping bin is chosen.
    EXPECT_EQ(dialog.cmbCouriers()->Actual(), QStringLiteral("97186"));
    EXPECT_EQ(dialog.cmbBins()->Actual(), QString::number(shipBin));
    // A reference of spaces counts as no reference and must be stored as null.
    dialog.edtShipmentRef(1)->setText(QStringLiteral("  "));
    dialog.btnOKClick();
    ASSERT_EQ(dialog.ModalResult(), mrOk) << messages->last().toStdString();
    // The -1 in tmpclientid marks several clients, although ClientID was given. The null reference
    // is turned into a word because joining a null would make the whole result null.
    EXPECT_EQ(Of("select statusid || '/' || tmpclientid || '/' || coalesce(shipmentref, 'null') || '/' || createuid from "
                 "shipments where shipmentid = " + num(dialog.ShipmentID)),
              "1500/-1/null/" + num(kUser));
    EXPECT_EQ(Of("select count(*) from huheader where shipmentid = " + num(dialog.ShipmentID)), "2");
}

// The shipment holds one DU bound to courier 97186 and one without a courier. The first must block
// a change to 97187, the second must not.
TEST_F(EditShipment, ACourierChangeIsRefusedWhileADUOfAnotherCourierIsOnIt)
{
    const int du = DU("97186"), free = DU("null");
    testdb::exec("insert into shipments (shipmentid, shipmentdesc, binid, courierid, statusid) values "
                 "(nextval('gen_shipmentid'), 'ESHIP', " + num(shipBin) + ", 97186, 1500)");
    // currval returns the key this connection drew last, so an insert by another session cannot be
    // picked up by mistake.
    const int shipment = std::stoi(Of("select currval('gen_shipmentid')"));
    m_shipments.push_back(shipment);
    testdb::exec("update huheader set shipmentid = " + num(shipment) + " where huid in (" + num(du) + ", " + num(free) +
                 ")");
    ScopedScriptedMessages messages;
    // Opens a fresh dialog for each attempt, so the second one starts without the first one's
    // result or selection.
    auto edit = [&] {
        auto dialog = std::make_unique<TfrmEditShipment>();
        dialog->Mode = QStringLiteral("EDIT");
        dialog->ShipmentID = shipment;
        dialog->ShipmentDesc = QStringLiteral("ESHIP");
        dialog->BinID = shipBin;
        dialog->CourierID = 97186;
        dialog->show();
        // The box is set by position, so the courier's id is first looked up in the list of values
        // behind the captions.
        dialog->cmbCouriers()->setCurrentIndex(int(dialog->cmbCouriers()->ValueList().indexOf(QStringLiteral("97187"))));
        dialog->btnOKClick();
        return dialog->ModalResult();
    };
    EXPECT_EQ(edit(), mrCancel);
    EXPECT_EQ(messages->last(),
              QStringLiteral("There are DU(s) in this shipment that cannot be shipped with the selected courier"));
    // The refusal must leave the stored courier as it was, not merely show a message.
    EXPECT_EQ(Of("select courierid from shipments where shipmentid = " + num(shipment)), "97186");
    // Only the DU without a courier left: the change goes through.
    testdb::exec("update huheader set shipmentid = null where huid = " + num(du));
    EXPECT_EQ(edit(), mrOk) << messages->last().toStdString();
    EXPECT_EQ(Of("select courierid from shipments where shipmentid = " + num(shipment)), "97187");
}

// The status changes after the dialog was opened, so the check has to be made against the database
// at save time and not when the editor opens.
TEST_F(EditShipment, AShipmentThatLeftTheOpenListIsNotChanged)
{
    testdb::exec("insert into shipments (shipmentid, shipmentdesc, binid, courierid, statusid) values "
                 "(nextval('gen_shipmentid'), 'ESTALE', " + num(shipBin) + ", 97186, 1500)");
    const int shipment = std::stoi(Of("select currval('gen_shipmentid')"));
    m_shipments.push_back(shipment);
    ScopedScriptedMessages messages;
    // The editor opens from the list's row; meanwhile another station starts or ends
    // the completion.
    for (const char *status : {"1525", "1550"}) {
        TfrmEditShipment dialog;
        dialog.Mode = QStringLiteral("EDIT");
        dialog.ShipmentID = shipment;
        dialog.ShipmentDesc = QStringLiteral("ESTALE");
        dialog.BinID = shipBin;
        dialog.CourierID = 97186;
        dialog.show();
        // Written through testdb after show(), as another station would do it; the open dialog is
        // not told.
        testdb::exec(std::string("update shipments set statusid = ") + status + " where shipmentid = " + num(shipment));
        // Courier and reference are both changed, so if either were written despite the refusal
        // the comparison below would show it.
        dialog.cmbCouriers()->setCurrentIndex(int(dialog.cmbCouriers()->ValueList().indexOf(QStringLiteral("97187"))));
        child<QLineEdit>(&dialog, QStringLiteral("edtShipmentRef1"))->setText(QStringLiteral("LATE"));
        dialog.btnOKClick();
        EXPECT_EQ(dialog.ModalResult(), mrCancel) << status;
        EXPECT_EQ(messages->last(), QStringLiteral("Shipment not open. Cannot edit.")) << status;
        EXPECT_EQ(Of("select courierid || '/' || coalesce(shipmentref, '') from shipments where shipmentid = " +
                     num(shipment)),
                  "97186/")
            << status;
    }
}

// The location box can be used while the cross-dock box is ticked, and unticking clears the choice
// as well, so no hidden location can be saved.
TEST_F(EditShipment, TheCrossDockListFollowsItsBox)
{
    ScopedScriptedMessages messages;
    TfrmEditShipment dialog;
    dialog.show();
    m_shipments.push_back(dialog.ShipmentID);
    EXPECT_FALSE(dialog.cmbXDockLocation()->isEnabled());
    dialog.chkIsXDock()->setChecked(true);
    EXPECT_TRUE(dialog.cmbXDockLocation()->isEnabled());
    dialog.chkIsXDock()->setChecked(false);
    EXPECT_FALSE(dialog.cmbXDockLocation()->isEnabled());
    EXPECT_EQ(dialog.cmbXDockLocation()->currentIndex(), -1);
    // Index -1 means that nothing is selected; OK must then ask for a bin and not accept the
    // dialog.
    dialog.cmbBins()->setCurrentIndex(-1);
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a bin for this shipment"));
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
}

} // namespace

// Two stations edit one open shipment: the list row each opened the editor from is the
// save's check. A DU linked meanwhile (its client stamp) refuses nothing.
TEST_F(EditShipment, TheSecondOfTwoEditsAndAnEditOfADeletedShipmentAreRefused)
{
    ScopedScriptedMessages messages;
    const std::string bin = num(shipBin);
    // Registered before any insert, so TearDown removes the row whichever step fails.
    m_shipments.push_back(97190);
    // Saves as a station that opened the row early: Ref1 still repeats the value first inserted
    // and Ref2 is the new entry. If Edit() throws, Commit() is not reached and nothing of the save
    // is kept.
    const auto save = [&](const TLoadedRows &loaded) {
        TShipmentFields fields;
        fields.Desc = QStringLiteral("ES race");
        fields.BinID = shipBin;
        fields.CourierID = 97186;
        fields.Ref1 = QStringLiteral("R1 old");
        fields.Ref2 = QStringLiteral("R2 mine");
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        TCShipmentBuilding(*core, *query).Edit(97190, fields, loaded);
        transaction.Commit();
    };
    // The members are filled by position, so their order must match the struct. One update touches
    // just exportid, the other changes the reference; the final select must give 'R1 theirs',
    // which shows that the stale 'R1 old' did not overwrite it.
    savecases::TSaveCase shipment{
        "shipment",
        [&] {
            testdb::exec("insert into shipments (shipmentid, shipmentdesc, binid, courierid, statusid, shipmentref) "
                         "values (97190, 'ES race', " + bin + ", 97186, 1500, 'R1 old')");
        },
        [&] {
            // A query object of its own on the same connection, so that reading the list does not
            // disturb the one the save uses.
            TPgQuery list(query->Connection(), nullptr);
            RunSQL(list, TCShipmentBuilding::OpenShipmentsSQL({}),
                   {{"DESC", QVariant()}, {"FROM", QVariant()}, {"CLIENTS", QStringLiteral("{}")}});
            // Current() takes the row under the cursor, so the shipment has to be located before
            // the row is captured.
            EXPECT_TRUE(list.Locate(QStringLiteral("shipmentid"), 97190));
            return TLoadedRows::Current(list);
        },
        save,
        "update shipments set exportid = 5 where shipmentid = 97190",
        "update shipments set shipmentref = 'R1 theirs' where shipmentid = 97190",
        "delete from shipments where shipmentid = 97190",
        "select shipmentref from shipments where shipmentid = 97190", "R1 theirs",
        [] { testdb::exec("delete from shipments where shipmentid = 97190"); }};
    shipment.versioned = false;
    savecases::Run({shipment});
}

// Edit shipment opened on one open shipment at two stations, each from its list row as
// the order-processing screen opens it: A sets Reference 1, then B's Reference 2 is
// refused and A's reference stays.
TEST_F(EditShipment, TheSecondOfTwoOpenEditorsIsRefusedAndTheFirstReferenceKept)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into shipments (shipmentid, shipmentdesc, binid, courierid, statusid) values "
                 "(97191, 'ES refs', " + num(shipBin) + ", 97186, 1500)");
    m_shipments.push_back(97191);
    // Fills the dialog from the list row, and Loaded from that same row, so that the save can
    // compare it with what is stored by then. The ASSERT here leaves only this lambda, not the
    // whole test.
    const auto open = [&](TfrmEditShipment &dialog) {
        TPgQuery list(query->Connection(), nullptr);
        RunSQL(list, TCShipmentBuilding::OpenShipmentsSQL({}),
               {{"DESC", QVariant()}, {"FROM", QVariant()}, {"CLIENTS", QStringLiteral("{}")}});
        ASSERT_TRUE(list.Locate(QStringLiteral("shipmentid"), 97191));
        dialog.Mode = QStringLiteral("EDIT");
        dialog.ShipmentID = 97191;
        dialog.ShipmentDesc = list.FieldByName("shipmentdesc").AsString();
        dialog.BinID = list.FieldByName("binid").AsInteger();
        dialog.CourierID = list.FieldByName("courierid").AsInteger();
        dialog.Loaded = TLoadedRows::Current(list);
        dialog.show();
    };
    TfrmEditShipment a, b;
    // Both dialogs are opened before either one saves, so they hold the same version of the row.
    open(a);
    open(b);
    a.edtShipmentRef(1)->setText(QStringLiteral("A ref"));
    a.btnOKClick();
    EXPECT_EQ(a.ModalResult(), mrOk) << messages->last().toStdString();
    // B changes a different field from A and is refused all the same: what counts is that the row
    // changed since it was loaded, not whether the two edits overlap.
    b.edtShipmentRef(2)->setText(QStringLiteral("B ref"));
    b.btnOKClick();
    EXPECT_EQ(b.ModalResult(), mrCancel);
    EXPECT_EQ(messages->last(), RecordChangedText);
    // "A ref/" shows A's reference kept and nothing stored from B after the slash.
    EXPECT_EQ(Of("select coalesce(shipmentref, '') || '/' || coalesce(shipmentref2, '') from shipments "
                 "where shipmentid = 97191"),
              "A ref/");
}
