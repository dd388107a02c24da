/*
 * Tests the rejection of received stock, which turns a delivery's lines into available stock of
 * another customer. The service tests fill a TRejectRequest with a delivery, a scope and its keys,
 * call TCRejectStock within a transaction, and compare the lines, intake quantities, journal and
 * stock adjustments. The dialog tests go through TfrmRejectStock with scripted answers, up to the
 * same tables. A rejection counts as a whole: one refused line undoes the lines before it. The
 * last test checks how other code reaches the dialog, by class name, properties and action hooks.
 */
#include "stockcorrection_fixture.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/corrections/ufrmRejectStock.h"
#include "receiving/uReceivingRegistration.h"
#include "receiving/corrections/uRejectStock.h"
#include "scriptedmessages.h"

#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Adds to the shared fixture the rejection call and the queries that read its results. The target
// customer and the reason are the same in all service tests, so these vary only the request and
// the data.
class RejectStock : public stockcorrection::CorrectionFixture
{
protected:
    QString reject(const TRejectRequest &request)
    {
        // As in the dialog, a refusal is thrown out of Reject before Commit is reached, so nothing
        // of a partly done rejection is kept.
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCRejectStock(*core, *query).Reject(request, targetCustomer, kReason);
            transaction.Commit();
        });
    }

    TRejectRequest whole(const Delivery &d)
    {
        // Leaves the scope at its default, the complete delivery, which needs no key besides the
        // delivery's id.
        TRejectRequest request;
        request.DeliveryID = d.id;
        return request;
    }

    // The target customer's items of the product of itemId.
    int targetItems(int itemId)
    {
        return Int("select count(*) from items where customerid = " + num(targetCustomer) +
                   " and productid = (select productid from items where itemid = " + num(itemId) + ")");
    }

    std::string lineState(int huLineId)
    {
        // Gives status, item and quantity, such as "1062/7/10" for item 7. Status numbers have
        // four digits here, so tests that care only for the status compare the first five
        // characters, as in "1070/".
        return testdb::scalar("select statusid || '/' || itemid || '/' || unitqty from huline where hulineid = " +
                              num(huLineId));
    }

    std::string skuOf(int itemId)
    {
        return testdb::scalar("select p.skuno from items i join productmaster p on p.productid = i.productid "
                              "where i.itemid = " +
                              num(itemId));
    }
};

TEST_F(RejectStock, AStagedLineBecomesAvailableStockOfTheTargetCustomersItem)
{
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    const int u = unit(d);
    // One note with text and one of only a blank, to show that a blank note is stored as null in
    // the adjustment.
    testdb::exec("update huheader set note1 = 'N1', note3 = ' ' where huid = " + num(u));
    const int l = line(u, itemA, 10, 1062);
    // The target customer must not have the product yet, or the test would not show that the
    // rejection makes the item.
    ASSERT_EQ(targetItems(itemA), 0);
    ASSERT_EQ(reject(whole(d)), QString());

    // The rejected 10 leave the first three quantities and appear in the fourth.
    EXPECT_EQ(intakeQty(il), "0/0/0/10");
    EXPECT_EQ(journal(d), num(il) + ":" + num(itemA) + ":-10/-10/-10:" + num(kClerk));
    // The new item belongs to the target customer but to the same product as item A. Its id is
    // known only now, so it is looked up for the checks below.
    const int target = Int("select itemid from items where customerid = " + num(targetCustomer) +
                           " and productid = (select productid from items where itemid = " + num(itemA) + ")");
    EXPECT_EQ(
        testdb::scalar("select coalesce(itematt1, '-') || '/' || coalesce(itematt2, '-') from items where itemid = " +
                       num(target)),
        "A1/-");
    // The line itself is kept: only its status and item change, so its id and quantity remain and
    // the stock stays on its unit.
    EXPECT_EQ(lineState(l), "1070/" + num(target) + "/10");
    // The adjustment names the new item, not the one received. Reason 100 is fixed, and the reason
    // chosen for the rejection goes into subreasonid.
    EXPECT_EQ(testdb::scalar("select tranuid || '/' || reasonid || '/' || subreasonid || '/' || itemid || '/' || "
                             "unitqty || '/' || binid || '/' || palletno || '/' || huno || '/' || note1 || '/' || "
                             "coalesce(note3, '-') || '/' || hulineid || '/' || deliveryid from stockadjustments "
                             "where huid = " +
                             num(u)),
              num(kClerk) + "/100/" + num(kReason) + "/" + num(target) + "/10/" + num(binId) + "/CORPAL/" + huNo(u) +
                  "/N1/-/" + num(l) + "/" + num(d.id));

    // The next rejection of the product finds the item made the first time.
    const Delivery next = delivery();
    const int il2 = intake(next, itemA, 4, 4);
    // Status 1061 this time, so the journal takes back only the first two quantities, as it does
    // for a correction.
    const int l2 = line(unit(next), itemA, 4, 1061);
    ASSERT_EQ(reject(whole(next)), QString());
    EXPECT_EQ(targetItems(itemA), 1);
    EXPECT_EQ(lineState(l2), "1070/" + num(target) + "/4");
    EXPECT_EQ(journal(next), num(il2) + ":" + num(itemA) + ":-4/-4/0:" + num(kClerk));
}

// Each refusal rolls back the whole rejection: the line before it in the same delivery
// stays as it was, and no item is made.
TEST_F(RejectStock, TheFirstRefusedLineRollsBackTheWholeRejection)
{
    struct Case {
        const char *what;
        int huStatus, lineStatus;
        bool notice, unitAnnounced;
        int intakeLines;
        QString message; // "%1" for the HU number
    };
    // Each case spoils one thing about the second unit or its intake lines. The first unit stays
    // acceptable throughout, so whatever was done for it must be undone by the refusal of the
    // second.
    const Case cases[] = {
        {"available", 1053, 1070, false, false, 1, TCRejectStock::NotRejectableMessage},
        {"in QC", 1053, 1057, false, false, 1, TCRejectStock::NotRejectableMessage},
        {"allocated", 1053, 1100, false, false, 1,
         QStringLiteral(
             "HU %1 contains stock that is not in RECEIVED, STACKED, STAGED, ON HOLD or QC CHECKED status.")},
        {"moving", 1055, 1062, false, false, 1, QStringLiteral("HU %1 is not in an IDLE status.")},
        {"not announced", 1053, 1062, true, false, 1, QStringLiteral("[003] Could not locate ASN HU Header record.")},
        {"no intake line", 1053, 1062, false, false, 0,
         QStringLiteral("[001] Could not locate the intakeline record.")},
        {"two intake lines", 1053, 1062, false, false, 2, QStringLiteral("[002] Multiple records found for an item.")},
    };
    for (const Case &c : cases) {
        const Delivery d = delivery(c.notice);
        const int firstUnitNo = Int("select nextval('gen_huid')");
        const std::string firstNo = "CORF" + num(firstUnitNo);
        // Only the first unit is announced. In the "not announced" case the second unit's number
        // is therefore not among the announced ones, which gives message [003].
        const int announced = c.notice ? asnUnit(d, firstNo) : 0;
        const int ilB = intake(d, itemB, 5, 5, announced);
        const int first = unit(d, firstNo);
        const int lb = line(first, itemB, 5, 1062);
        const int second = unit(d, "", c.huStatus);
        // Creates none, one or two intake lines for item A. Only exactly one can be booked: none
        // gives message [001] and two give [002].
        for (int n = 0; n < c.intakeLines; ++n)
            intake(d, itemA, 5, 5, c.unitAnnounced ? announced : 0);
        const int la = line(second, itemA, 5, c.lineStatus);
        // Only texts with a place marker get the unit number, since QString::arg warns when there
        // is no marker to replace.
        const QString expected =
            c.message.contains(QLatin1String("%1")) ? c.message.arg(QString::fromStdString(huNo(second))) : c.message;
        EXPECT_EQ(reject(whole(d)), expected) << c.what;
        EXPECT_EQ(lineState(lb), "1062/" + num(itemB) + "/5") << c.what;
        EXPECT_EQ(lineState(la), num(c.lineStatus) + "/" + num(itemA) + "/5") << c.what;
        EXPECT_EQ(intakeQty(ilB), "5/5/5/0") << c.what;
        EXPECT_EQ(journal(d), "") << c.what;
        // Items made for the target customer during the rejection must vanish with the rollback as
        // well.
        EXPECT_EQ(targetItems(itemA) + targetItems(itemB), 0) << c.what;
        EXPECT_EQ(Int("select count(*) from stockadjustments where deliveryid = " + num(d.id)), 0) << c.what;
    }
}

TEST_F(RejectStock, ANoticeDeliveryBooksTheAnnouncedUnitsLine)
{
    const Delivery d = delivery(true);
    const int unitNo = Int("select nextval('gen_huid')");
    const std::string no = "CORN" + num(unitNo);
    // Both announced units have an intake line for the same item. Searching by delivery and item
    // alone would find two, so the line must be picked through the announced unit with the same
    // number as the real one.
    const int other = asnUnit(d, "CORX" + num(unitNo));
    const int announced = asnUnit(d, no);
    intake(d, itemA, 3, 3, other);
    const int il = intake(d, itemA, 3, 3, announced);
    // The unit line has status 1064 here, which takes back all three quantities just as 1062 does.
    const int l = line(unit(d, no), itemA, 3, 1064);
    ASSERT_EQ(reject(whole(d)), QString());
    EXPECT_EQ(journal(d), num(il) + ":" + num(itemA) + ":-3/-3/-3:" + num(kClerk));
    EXPECT_EQ(intakeQty(il), "0/0/0/3");
    EXPECT_EQ(lineState(l).substr(0, 5), "1070/");
}

// Two units, the first holding items A and B, the second A; keys with a quote in them.
TEST_F(RejectStock, EachScopeCoversItsOwnLines)
{
    const Delivery d = delivery();
    const int ilA = intake(d, itemA, 20, 7);
    intake(d, itemB, 20, 2);
    const int first = unit(d);
    // The quote is doubled only in the SQL text below. The stored number, and so the key in the
    // request, has a single one.
    const std::string firstNo = "COR'Q" + num(first);
    testdb::exec("update huheader set huno = 'COR''Q" + num(first) + "' where huid = " + num(first));
    const int a1 = line(first, itemA, 4, 1062);
    const int b1 = line(first, itemB, 2, 1062);
    const int a2 = line(unit(d), itemA, 3, 1062);
    // These 50 units are of the same item and style, so any scope that forgot to limit itself to
    // the delivery would show a much larger count.
    line(unit(delivery()), itemA, 50, 1062); // another delivery's stock
    TRejectRequest request = whole(d);
    request.HUNo = QString::fromStdString(firstNo);
    request.StyleNo = QStringLiteral("CORA");
    request.SKUNo = QString::fromStdString(skuOf(itemA));

    TCRejectStock service(*core, *query);
    const QString sku = request.SKUNo;
    const QString hu = request.HUNo;
    struct Case {
        TRejectScope scope;
        qint64 units;
        QString caption;
    };
    // The first unit holds 4 of A and 2 of B, the second 3 of A. This gives 9 for the delivery, 6
    // for the first unit, 7 for the style or SKU of A, and 4 for that SKU in the first unit.
    const Case cases[] = {
        {TRejectScope::Delivery, 9, QStringLiteral("For the complete delivery  %1 (9 units)").arg(d.id)},
        {TRejectScope::HU, 6, QStringLiteral("For HU  ") + hu + QStringLiteral(" (6 units)")},
        {TRejectScope::Style, 7, QStringLiteral("For Style  CORA (7 units)")},
        {TRejectScope::SKU, 7, QStringLiteral("For SKU  ") + sku + QStringLiteral(" (7 units)")},
        {TRejectScope::SKUInHU, 4,
         QStringLiteral("For SKU  ") + sku + QStringLiteral(" in HU ") + hu + QStringLiteral(" (4 units)")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(TCRejectStock::ScopeEnabled(c.scope, request));
        const qint64 units = service.ScopeUnits(request, c.scope);
        EXPECT_EQ(units, c.units) << int(c.scope);
        EXPECT_EQ(TCRejectStock::ScopeCaption(c.scope, request, units), c.caption);
    }
    // With no units the caption leaves out both the key and the count, even though the request has
    // a style.
    EXPECT_EQ(TCRejectStock::ScopeCaption(TRejectScope::Style, request, 0), QStringLiteral("For Style "));

    // The narrowest scope: of the three lines only a1 matches both keys. b1 shares the unit and a2
    // the SKU, and both must stay as they are.
    request.Scope = TRejectScope::SKUInHU;
    ASSERT_EQ(reject(request), QString());
    EXPECT_EQ(lineState(a1).substr(0, 5), "1070/");
    EXPECT_EQ(lineState(b1), "1062/" + num(itemB) + "/2");
    EXPECT_EQ(lineState(a2), "1062/" + num(itemA) + "/3");
    // 4 of the 7 received are rejected, which leaves 3 and moves 4 to the last quantity.
    EXPECT_EQ(intakeQty(ilA), "3/3/3/4");
}

// Needs no database, as ScopeEnabled looks only at the request. It has its own suite name because
// googletest does not allow TEST and TEST_F in one suite.
TEST(RejectStockScopes, WithoutKeysOnlyTheCompleteDeliveryCanBeChosen)
{
    TRejectRequest request;
    // Writes one digit for each scope in the order listed: "10010" means that the delivery and the
    // SKU can be chosen.
    const auto enabled = [&] {
        QString flags;
        for (TRejectScope s :
             {TRejectScope::Delivery, TRejectScope::HU, TRejectScope::Style, TRejectScope::SKU, TRejectScope::SKUInHU})
            flags += TCRejectStock::ScopeEnabled(s, request) ? u'1' : u'0';
        return flags;
    };
    EXPECT_EQ(enabled(), QStringLiteral("10000"));
    request.SKUNo = QStringLiteral("S");
    EXPECT_EQ(enabled(), QStringLiteral("10010"));
    request.HUNo = QStringLiteral("H");
    // The unit key enables two scopes at once, the unit alone and the SKU within it, which needs
    // both keys.
    EXPECT_EQ(enabled(), QStringLiteral("11011"));
    // A style of only a blank counts as no key, so the flags stay the same.
    request.StyleNo = QStringLiteral(" ");
    EXPECT_EQ(enabled(), QStringLiteral("11011"));
}

using RejectStockScreen = RejectStock;

TEST_F(RejectStockScreen, RejectsTheChosenScopeToTheChosenCustomer)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    const int u = unit(d);
    const int l = line(u, itemA, 10, 1062);
    line(u, itemB, 1, 1070); // available: the dialog opens, the rejection of it fails
    intake(d, itemB, 1, 1);
    TfrmRejectStock dialog;
    dialog.DeliveryID = d.id;
    dialog.HUNo = QString::fromStdString(huNo(u));
    dialog.SKUNo = QString::fromStdString(skuOf(itemA));
    dialog.FormShow();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_TRUE(dialog.btnOK()->isEnabled());
    EXPECT_TRUE(dialog.rbScope(TRejectScope::Delivery)->isChecked());
    // StyleNo was not set on the dialog, so its scope cannot be chosen, while the unit and SKU
    // keys enable the scopes that use them.
    EXPECT_FALSE(dialog.rbScope(TRejectScope::Style)->isEnabled());
    EXPECT_TRUE(dialog.rbScope(TRejectScope::SKUInHU)->isEnabled());
    EXPECT_EQ(dialog.rbScope(TRejectScope::Delivery)->text(),
              QStringLiteral("For the complete delivery  %1 (11 units)").arg(d.id));
    // Both lines are on one unit, so the list has one row, with the sum 10 + 1 = 11.
    EXPECT_EQ(dialog.qryAffectedHUs()->RecordCount(), 1);
    EXPECT_EQ(dialog.qryAffectedHUs()->FieldByName("QTY").AsInteger(), 11);
    EXPECT_EQ(dialog.qryAffectedHUs()->FieldByName("BINNO").AsString(), QStringLiteral("CORBIN"));
    // The only client of the clerk is chosen and its customers listed; nothing else is.
    EXPECT_EQ(dialog.cmbClients()->currentText(), QStringLiteral("COR Target"));
    EXPECT_EQ(dialog.cmbCustomers()->currentIndex(), -1);
    ASSERT_GE(dialog.cmbCustomers()->findText(QStringLiteral("COR Target Customer")), 0);
    EXPECT_GE(dialog.cmbReasons()->findText(QStringLiteral("COR damaged")), 0);
    EXPECT_EQ(dialog.cmbReasons()->findText(QStringLiteral("Receipt")), -1) << "hidden reasons are not offered";

    // OK checks the entries in order and stops at the first one missing: the target customer, then
    // the reason, and only then the question. The test fills them in one by one to meet each
    // message.
    dialog.btnOK()->click();
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("Please select a target ")));
    EXPECT_TRUE(messages->last().endsWith(QLatin1String(" first.")));
    dialog.cmbCustomers()->setCurrentIndex(dialog.cmbCustomers()->findText(QStringLiteral("COR Target Customer")));
    dialog.btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a reason"));
    dialog.cmbReasons()->setCurrentIndex(dialog.cmbReasons()->findText(QStringLiteral("COR damaged")));

    // The scope still is the complete delivery, which includes the line that is already available.
    // The service refuses it, the dialog is not accepted and nothing is journaled.
    messages->answer(mrYes);
    dialog.btnOK()->click();
    EXPECT_EQ(messages->last(), TCRejectStock::NotRejectableMessage);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(journal(d), "");

    // Narrowing the scope leaves out item B's line. The list follows at once and shows 10, and the
    // same dialog can then finish the rejection.
    dialog.rbScope(TRejectScope::SKUInHU)->click();
    EXPECT_EQ(dialog.qryAffectedHUs()->FieldByName("QTY").AsInteger(), 10);
    messages->answer(mrYes);
    dialog.btnOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(intakeQty(il), "0/0/0/10");
    EXPECT_EQ(testdb::scalar("select subreasonid from stockadjustments where hulineid = " + num(l)), num(kReason));
}

TEST_F(RejectStockScreen, AllocatedStockDisablesOK)
{
    ScopedScriptedMessages messages;
    const Delivery d = delivery();
    intake(d, itemA, 10, 10);
    line(unit(d), itemA, 10, 1100);
    TfrmRejectStock dialog;
    dialog.DeliveryID = d.id;
    dialog.FormShow();
    EXPECT_EQ(messages->last(), TCRejectStock::BlockedMessage);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_FALSE(dialog.btnOK()->isEnabled());
    // Only the delivery's id was given, so the scopes that need a key are disabled and keep their
    // plain captions.
    for (TRejectScope s : {TRejectScope::HU, TRejectScope::Style, TRejectScope::SKU, TRejectScope::SKUInHU}) {
        EXPECT_FALSE(dialog.rbScope(s)->isEnabled());
        EXPECT_EQ(dialog.rbScope(s)->text(), TCRejectStock::BaseCaption(s));
    }
}

// Other folders open the dialog by its class name and set its fields by property.
TEST_F(RejectStockScreen, IsRegisteredByClassNameAndForTheDeliveryList)
{
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    ASSERT_TRUE(registry.isRegistered(QStringLiteral("TfrmRejectStock")));
    // Created without a parent, so no other widget owns the screen and the unique_ptr has to
    // delete it.
    std::unique_ptr<QWidget> screen(registry.create(QStringLiteral("TfrmRejectStock"), nullptr));
    ASSERT_TRUE(screen);
    // setProperty returns true only for a property the class declares. A misspelt or missing one
    // would be added as a dynamic property and return false, so the result is checked each time.
    EXPECT_TRUE(screen->setProperty("DeliveryID", 42));
    EXPECT_TRUE(screen->setProperty("HUNo", QStringLiteral("H1")));
    EXPECT_TRUE(screen->setProperty("StyleNo", QStringLiteral("S1")));
    EXPECT_TRUE(screen->setProperty("SKUNo", QStringLiteral("K1")));
    auto *dialog = qobject_cast<TfrmRejectStock *>(screen.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->DeliveryID, 42);
    EXPECT_EQ(dialog->Request().SKUNo, QStringLiteral("K1"));
    // The hooks are looked up by action name. value() gives a null entry for a name that is not
    // there, so a hook that was not registered fails here.
    EXPECT_TRUE(DeliveryActionHooks().value(QStringLiteral("RejectStock")) != nullptr);
    EXPECT_TRUE(DeliveryActionHooks().value(QStringLiteral("DeliveryCorrection")) != nullptr);
}

} // namespace
