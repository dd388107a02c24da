/*
 * Checks TDictionary against a live test database: systemkeys rows of type Dictionary are loaded
 * into memory and then used to look up a key, translate one term or rewrite the words of a text.
 * The fixture opens the connection that the dictionary points to. A test adds its rows before it
 * calls LoadDictionaryList, because look-ups answer from the last load and not from the table. The
 * closing test needs no database and checks the word splitter on its own.
 */
#include <gtest/gtest.h>

#include "core/business/uDictionary.h"
#include "platform/exception.h"
#include "platform/db/pgconnection.h"
#include "pgtest.h"
#include "testdb.h"

#include <string>

namespace {

// The site's standard dictionary plus the test's own entries, removed afterwards.
class DictionaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
    }

    // Matches on the key_desc that add() writes, so a test may pick any key name. It does not go
    // through db, which one test has closed by this time.
    void TearDown() override { testdb::exec("delete from systemkeys where key_desc = 'dictionary test'"); }

    // Both texts are pasted between apostrophes as they are, so neither may contain one.
    void add(const char *name, const char *value)
    {
        testdb::exec(std::string("insert into systemkeys (key_name, key_type, key_value, key_desc) values ('") + name
                     + "', 'Dictionary', '" + value + "', 'dictionary test')");
    }

    TPgConnection db;
    // Declared after db because it takes its address; it is also destroyed first.
    TDictionary dictionary{&db};
};

} // namespace

TEST_F(DictionaryTest, LookUpsCompareTheUpperCasedKey)
{
    add("CUSTOMER", "Store");
    // A look-up for this entry searches for ACCOUNT, which differs from the stored Account.
    add("Account", "Ledger");
    dictionary.LoadDictionaryList();
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("customer")), QStringLiteral("Store"));
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("CUSTOMER")), QStringLiteral("Store"));
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("skuno")), QStringLiteral("SKU")); // the standard set
    // A key stored in mixed case is never found.
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("Account")), QString());
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("ACCOUNT")), QString());

    EXPECT_EQ(dictionary.Translate(QStringLiteral("customer")), QStringLiteral("Store"));
    // Without an entry Translate hands back its argument unchanged, where GetValue gives an empty
    // string.
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Unknown Key")), QStringLiteral("Unknown Key"));
}

TEST_F(DictionaryTest, TranslateTextReplacesEveryWordThatContainsAKey)
{
    add("ORDER", "Job");
    dictionary.LoadDictionaryList();
    // The words are Reorder, Orders and now. REORDER and ORDERS both contain ORDER, so each whole
    // word becomes Job; the comma is lost as a separator and a space follows each word, the last
    // included.
    EXPECT_EQ(dictionary.TranslateText(QStringLiteral("Reorder Orders, now")), QStringLiteral("Job Job now "));
    EXPECT_EQ(dictionary.TranslateText(QString()), QString());
}

TEST_F(DictionaryTest, TheKeyThatSortsFirstWinsInAWord)
{
    add("ZORDER", "Late");
    add("ORDERNO", "Job number");
    add("ORD", "First");
    dictionary.LoadDictionaryList();
    // ZORDERNO contains all three keys. Sorted, they are ORD, ORDERNO, ZORDER, so ORD decides,
    // although it was added last and is the shortest match.
    EXPECT_EQ(dictionary.TranslateText(QStringLiteral("zorderno")), QStringLiteral("First "));
}

TEST_F(DictionaryTest, ReloadingDropsDeletedKeys)
{
    add("CUSTOMER", "Store");
    dictionary.LoadDictionaryList();
    ASSERT_EQ(dictionary.GetValue(QStringLiteral("CUSTOMER")), QStringLiteral("Store"));
    // Bypasses the dictionary, so the key can disappear only if the second load replaces the list
    // instead of adding to it.
    testdb::exec("delete from systemkeys where key_name = 'CUSTOMER'");
    dictionary.LoadDictionaryList();
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("CUSTOMER")), QString());
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Customer")), QStringLiteral("Customer"));
}

TEST_F(DictionaryTest, AnEmptyDictionaryChangesNoWord)
{
    // No load has run in this test, so even the standard entries are absent.
    EXPECT_TRUE(dictionary.Entries().isEmpty());
    EXPECT_EQ(dictionary.GetValue(QStringLiteral("SKUNO")), QString());
    EXPECT_EQ(dictionary.Translate(QStringLiteral("SkuNo")), QStringLiteral("SkuNo"));
    // The text is rebuilt from its words even when nothing is translated: runs of blanks, the tab
    // and the comma each shrink to one space, and one is added at the end.
    EXPECT_EQ(dictionary.TranslateText(QStringLiteral("  Sku  No,\tDesc")), QStringLiteral("Sku No Desc "));
}

TEST_F(DictionaryTest, AFailedLoadNamesTheRoutine)
{
    db.Close();
    try {
        dictionary.LoadDictionaryList();
        // FAIL records the failure and returns; it is reached only when the load did not throw.
        FAIL() << "a closed connection must fail the load";
    } catch (const Exception &e) {
        // The routine's name is put in front of the connection's own message.
        EXPECT_EQ(e.message(), QStringLiteral("TDictionary.LoadDictionaryList: Not connected to the database."));
    }
}

TEST(DictionaryWords, TextIsSplitAsACommaList)
{
    // Blanks and line ends separate words as commas do, quotes hold a word together, and a doubled
    // quote inside them stands for one. Neighbouring commas or a trailing one yield an empty word,
    // while an empty text yields no word at all.
    const struct {
        const char *text;
        QStringList words;
    } cases[] = {
        {"Reorder Orders, now", {"Reorder", "Orders", "now"}},
        {"  a\t\r\nb  ", {"a", "b"}},
        {"\"Sales order\", item", {"Sales order", "item"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitCommaText(QString::fromLatin1(c.text)), c.words) << c.text;
}
