/*
 * Checks the settings catalogue, the table that ties each stored key to a page, a control and its
 * default. The tests walk SettingBindings() and look keys up again through FindSettingBinding, so
 * the list and the lookup have to agree. The expected counts and codes are written out here, so
 * adding, moving or dropping a binding means changing these numbers too. Only the last test reads
 * the database, to compare the seeded keys with what the catalogue knows.
 */
#include <gtest/gtest.h>

#include "core/business/uSettingsCatalogue.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QSet>
#include <QStringList>

#include <map>

// Counts bindings per page while collecting keys, then compares with fixed totals. A key must be
// either bound or code-only, never both, which is why each code-only key has to give a null
// lookup.
TEST(SettingsCatalogue, EveryPageBindsItsKeysOnceAndTheCodeOnlyKeysStayOff)
{
    std::map<QString, int> perPage;
    QSet<QString> keys;
    for (const TSettingBinding &b : SettingBindings()) {
        EXPECT_FALSE(keys.contains(b.Key)) << b.Key.toStdString();
        keys.insert(b.Key);
        ++perPage[b.Page];
        EXPECT_TRUE(SettingPages().contains(b.Page)) << b.Key.toStdString();
        // Compares addresses, not contents. The lookup has to return the very element being
        // walked, so a second binding with the same key would fail here as well as in the
        // duplicate check.
        EXPECT_EQ(FindSettingBinding(b.Key), &b);
    }
    // The page counts add up to the total checked below: 31 + 22 + 39 + 33 + 51 + 51 + 15 = 242. A
    // binding moved between pages changes two of these and leaves the total alone.
    const std::pair<const char *, int> expected[] = {{"Receiving 1", 31}, {"Receiving 2", 22}, {"Inventory 1", 39},
                                                     {"Inventory 2", 33}, {"Orders 1", 51},    {"Orders 2", 51},
                                                     {"Other", 15}};
    for (const auto &[page, count] : expected)
        EXPECT_EQ(perPage[QString::fromLatin1(page)], count) << page;
    EXPECT_EQ(SettingBindings().size(), 242);
    EXPECT_EQ(CodeOnlySettingKeys().size(), 22);
    for (const QString &key : CodeOnlySettingKeys())
        EXPECT_EQ(FindSettingBinding(key), nullptr) << key.toStdString();
    // Mixed-case names are compared exactly.
    EXPECT_NE(FindSettingBinding("AutoAssignOrders"), nullptr);
    EXPECT_EQ(FindSettingBinding("AUTOASSIGNORDERS"), nullptr);
}

// Follows Partner from each radio button and back again. Since the two DefaultOn values must
// differ, exactly one button of a pair starts checked.
TEST(SettingsCatalogue, RadioPairsPointAtEachOtherWithOneCheckedByDefault)
{
    int pairs = 0;
    for (const TSettingBinding &b : SettingBindings()) {
        if (b.Control != TSettingControl::RadioButton)
            continue;
        const TSettingBinding *partner = FindSettingBinding(b.Partner);
        // Has to be an ASSERT, because the lines below dereference partner.
        ASSERT_NE(partner, nullptr) << b.Key.toStdString();
        EXPECT_EQ(partner->Partner, b.Key);
        EXPECT_EQ(partner->Group, b.Group);
        EXPECT_NE(partner->DefaultOn, b.DefaultOn) << b.Key.toStdString();
        ++pairs;
    }
    // Counts buttons, not pairs: each pair is met twice, once from either side, so 6 means three
    // pairs.
    EXPECT_EQ(pairs, 6);
    EXPECT_TRUE(FindSettingBinding("DELIVERY_ALLOW_QTY_CAPTURE")->DefaultOn);
    EXPECT_TRUE(FindSettingBinding("REC_ITEMID_EXACT_ITEM")->DefaultOn);
    EXPECT_TRUE(FindSettingBinding("INV_RPL_ALG_DEFAULT")->DefaultOn);
}

// For each fixed list, checks the code behind the default entry and the code behind one other
// entry picked by its display text. For PACKING_LINE3_DISPLAY the default stores ORDER, and the
// entry shown as "Order VAS Text" stores VAS.
TEST(SettingsCatalogue, FixedListsStoreTheirCodesAndShowTheirDefaults)
{
    struct {
        const char *key;
        const char *defaultCode; // "" for none
        const char *someText;
        const char *itsCode;
    } cases[] = {
        {"AUTOASSIGNORDERBY", "oh.duedate, oh.priority, oh.firstpacktime NULLS LAST",
         "Due Date, First Pack Time, Order Priority", "oh.duedate, oh.firstpacktime NULLS LAST, oh.priority"},
        {"PACKING_LINE3_DISPLAY", "ORDER", "Order VAS Text", "VAS"},
        {"PACKING_LINE4_DISPLAY", "NOTE", "Store (Only applicable if sub packing is used)", "STORE"},
        {"PACKING_LINE5_DISPLAY", "VAS", "ItemAttValue3", "ITEMATTVAL3"},
        {"PACKING_ORDER_SORT", "a.JobUID NULLS LAST, a.JobPriority NULLS LAST, c.Priority, c.CreateDate, 4, c.CreateDate",
         "Job priority, Order sequence number, Order priority, Order create date, Bin priority",
         "a.JobUID NULLS LAST, a.JobPriority NULLS LAST, c.SequenceNo, c.Priority, c.CreateDate, 4, c.CreateDate"},
        {"PICKING_SUBSTITUTIONFIELD", "ITEMATT1", "ItemAttValue2", "ITEMATTVALUE2"},
        {"DUSEAL_ALLOWEDSTATUS", "1310", "Consolidated", "1308"},
        {"BACKTOSTOCK_ORDERQTYREVERT", "qtynw", "Cancelled", "qtyca"},
        {"HUMOVE_ROUTEDHU_SORTORDER", "", "JobPriority, BinPriority, JobCreateDate, BinNumber",
         "a.binpriority, c.createdate, a.BinNo"},
        {"HUMOVE_SORT_ROUTEDEST_DIR", "", "Descending", "DESC"},
        {"DEFAULT_LABELTEMPLATE_SOURCE", "", "Based on order courier", "COURIERS"},
        {"COMBINE_PALLET_RULE", "", "Use the setting on the delivery", "UseDeliverySetting"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const TSettingBinding *b = FindSettingBinding(QString::fromLatin1(c.key));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Control, TSettingControl::LookupCombo);
        EXPECT_EQ(b->List, TSettingList::None);
        // A negative DefaultIndex means no entry is preselected, so it must be tested before it is
        // used as an index into Values.
        const QString def = b->DefaultIndex < 0 ? QString() : b->Values[b->DefaultIndex].Code;
        EXPECT_EQ(def, QString::fromLatin1(c.defaultCode));
        // Without this flag a renamed display text would match nothing, and the code comparison in
        // the loop would be skipped without a failure.
        bool found = false;
        for (const TSettingValue &v : b->Values)
            if (v.Text == QLatin1String(c.someText)) {
                EXPECT_EQ(v.Code, QString::fromLatin1(c.itsCode));
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

TEST(SettingsCatalogue, SpinEditsCarryTheirBoundsAndPasswordsAreMasked)
{
    const std::tuple<const char *, int, int> bounded[] = {
        {"ORDER_SELECT_LIMIT", 10, 100}, {"DUCONF_MAXWEIGHT", 0, 100000}, {"SHIPMENTNOTE_COPIES", 0, 10}};
    for (const auto &[key, min, max] : bounded) {
        const TSettingBinding *b = FindSettingBinding(QString::fromLatin1(key));
        ASSERT_NE(b, nullptr) << key;
        EXPECT_EQ(b->Control, TSettingControl::SpinEdit) << key;
        EXPECT_EQ(b->Min, min) << key;
        EXPECT_EQ(b->Max, max) << key;
    }
    // Collected in catalogue order, and QStringList equality depends on order, so reordering these
    // three bindings fails the test just as a missing or extra password flag does.
    QStringList masked;
    for (const TSettingBinding &b : SettingBindings())
        if (b.Password)
            masked << b.Key;
    EXPECT_EQ(masked, (QStringList{"MANUAL_MOVE_PASSWORD", "MANUAL_PALLETMOVE_PASSWORD", "SMTP_SERVER_PASS"}));
}

// Every row the site database starts with is either bound by the editor, read by code
// only, or the dictionary's.
TEST(SettingsCatalogue, EverySeededSettingIsKnown)
{
    // The keys come back as one comma-joined string, so this relies on no key name containing a
    // comma. Skipping empty parts turns an empty result into an empty list, which the next check
    // then reports instead of letting the loop pass with nothing to do.
    const QStringList seeded =
        QString::fromStdString(testdb::scalar("select string_agg(key_name, ',' order by key_name) from systemkeys "
                                              "where key_type <> 'Dictionary'"))
            .split(',', Qt::SkipEmptyParts);
    EXPECT_FALSE(seeded.isEmpty());
    for (const QString &key : seeded)
        EXPECT_TRUE(FindSettingBinding(key) || CodeOnlySettingKeys().contains(key)) << key.toStdString();
}
