/*
 * Checks the text side of label printing without a database: name/value lists, the merge that puts
 * their values into a template, and the table of template types. The merge cases go through
 * makeList, merge and expectMerges, so a case is just a template, its pairs and the expected text.
 * Pair order is part of the input, because a later pair can still fill what an earlier value put
 * in. Placeholders left without a value come out as one space.
 */
#include <gtest/gtest.h>

#include "labels/uDataStringList.h"
#include "labels/uLabelMapping.h"
#include "labels/uTemplateTypes.h"

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

std::unique_ptr<TCDataStringList> makeList(const Pairs &pairs)
{
    auto list = std::make_unique<TCDataStringList>();
    for (const auto &[name, value] : pairs)
        list->Add(name, value);
    return list;
}

QString merge(const QString &templateText, const Pairs &pairs)
{
    return TCLabelMapping::MergeLabel(templateText, *makeList(pairs));
}

struct MergeCase
{
    const char *templateText;
    Pairs pairs;
    const char *merged;
};

void expectMerges(const std::vector<MergeCase> &cases)
{
    // The template is streamed into the failure message because all cases share this assertion,
    // whose position would not tell which one failed.
    for (const MergeCase &c : cases)
        EXPECT_EQ(merge(QString::fromUtf8(c.templateText), c.pairs), QString::fromUtf8(c.merged)) << c.templateText;
}

} // namespace

// Duplicate names stay separate entries, but a lookup returns the first match: [A] gives x from
// entry 0, not y from entry 1. An unknown name gives an empty string.
TEST(DataStringList, KeepsPairsInOrderAndLooksUpTheFirstIgnoringCase)
{
    TCDataStringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetValue("[a]"), "");
    list.Add("[a]", "x");
    list.Add("[A]", "y");
    list.Add("[b]", "z");
    list.Add("[a]", "w");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetName(1), "[A]");
    EXPECT_EQ(list.GetName(3), "[a]");
    EXPECT_EQ(list.GetValue("[A]"), "x");
    EXPECT_EQ(list.GetValue("[B]"), "z");
    EXPECT_EQ(list.GetValue("[c]"), "");
}

TEST(LabelMapping, MergeFollowsPairOrderFirstWinsAndChainedValues)
{
    // A blanked placeholder runs from an open bracket to the next closing one and swallows open
    // brackets in between: in "x [a [b] y" the part "[a [b]" becomes one space. A bracket without
    // a partner stays as text. If error1=A is applied first, error10 turns into A0 and no longer
    // matches its own pair.
    expectMerges({
        {"Order [orderno] to [destname1]", {{"[orderno]", "123"}}, "Order 123 to  "},
        {"[a]", {{"[a]", "x"}, {"[a]", "y"}}, "x"},
        {"[a]", {{"[a]", "[b]"}, {"[b]", "z"}}, "z"},
        {"[a]/[A]", {{"[a]", "x"}, {"[A]", "y"}}, "x/x"},
        // A later duplicate still fills what a value in between put in.
        {"[b]", {{"[a]", "x"}, {"[b]", "[a]"}, {"[a]", "y"}}, "x"},
        // An earlier pair's value does not see the pairs before it; its brackets are text.
        {"[b]", {{"[a]", "x"}, {"[b]", "[a]"}}, "[a]"},
        {"^FDerror1^FS^FDerror2^FS", {{"error1", "Disk full"}}, "^FDDisk full^FS^FDerror2^FS"},
        {"error10", {{"error1", "A"}, {"error10", "B"}}, "A0"},
        {"error10", {{"error10", "B"}, {"error1", "A"}}, "B"},
        // Inserted text is not searched again by the pair that put it in.
        {"[a]", {{"[a]", "[a][a]"}}, "[a][a]"},
        {"a ] b [c", {}, "a ] b [c"},
        {"] [x] [y", {}, "]   [y"},
        {"x [a [b] y [a [b] z", {}, "x   y   z"},
        {"[[a]", {{"[a]", "v"}}, "[v"},
        {"no tokens", {{"", "ignored"}, {"[a]", "x"}}, "no tokens"},
        {"", {{"[a]", "x"}}, ""},
    });
}

TEST(LabelMapping, BracketsInValuesAreTextAndOnlyTheTemplatesPlaceholdersBlank)
{
    // In the fifth case the template's own span is "[x [a] y]", so the inserted bracket vanishes
    // with it. In the last, the inserted halves "[b" and "x]" meet as "[bx]" but do not form a new
    // placeholder.
    expectMerges({
        {"^FD[d]^FS\r\n^XZ", {{"[d]", "x [unclosed"}}, "^FDx [unclosed^FS\r\n^XZ"},
        {"^FD[d]^FS[e]^FS", {{"[d]", "close] y"}}, "^FDclose] y^FS ^FS"},
        {"[z] [a] [y]", {{"[a]", "] ["}}, "  ] [  "},
        {"[a] [b] [c]", {{"[a]", "close]"}, {"[c]", "["}}, "close]   ["},
        // A template's own "[" is closed by its own "]", never by one a value brought.
        {"[x [a] y]", {{"[a]", "]"}}, " "},
        {"[a][b]", {{"[a]", "[b"}, {"[b]", "x]"}}, "[bx]"},
    });
}

TEST(LabelMapping, ValuesCannotInjectPrinterCommands)
{
    // In values, caret, tilde, tab, CR and LF each turn into a space, while quotes and backslashes
    // get a backslash in front. CR, LF and the caret before XZ therefore give three spaces.
    const QString merged = merge("^FD[desc]^FS", {{"[desc]", "Say \"hi\"\r\n^XZ~JA back\\slash\tend"}});
    EXPECT_EQ(merged, "^FDSay \\\"hi\\\"   XZ JA back\\\\slash end^FS");
    // The template and the names keep their own commands.
    EXPECT_EQ(merge("^XA[~x]^XZ", {{"[~x]", "1"}}), "^XA1^XZ");
}

TEST(LabelMapping, MergesOneTextPerListInOrder)
{
    TCDataStringLists labels;
    labels.push_back(makeList({{"[n]", "1"}}));
    labels.push_back(makeList({{"[n]", "2"}}));
    TCLabelMapping mapping;
    mapping.MergeLabels("No [n]", labels);
    EXPECT_EQ(mapping.MergedLabels(), QStringList({"No 1", "No 2"}));
    mapping.MergeLabels("No [n]", TCDataStringLists());
    EXPECT_TRUE(mapping.MergedLabels().isEmpty());
}

TEST(LabelMapping, UnclosedBracketsInLongTextsEnd)
{
    // Brackets arriving in values or templates never keep the merge from ending.
    const QString many = QString(20000, QLatin1Char('['));
    EXPECT_EQ(merge(many + "[a]", {{"[a]", "x"}}), many + "x");
    EXPECT_EQ(merge("[v]", {{"[v]", many}}), many);
}

TEST(LabelTemplateTypes, ElevenTypesInOrderWithTheirProposals)
{
    const auto &types = LabelTemplateTypes();
    ASSERT_EQ(types.size(), 11);
    QStringList names;
    for (const auto &t : types)
        names << t.Name;
    EXPECT_EQ(names, QStringList({"DESPATCH", "DU", "DU SUMMARY", "SKU", "SKU ORDER", "ERROR", "PALLET",
                                  "PALLET HU", "SHIPMENT", "HU PRODUCT", "PALLET PRODUCT"}));
    // The lookup is case-sensitive and gives a null pointer for an unknown name, so the pointer is
    // asserted before its fields are read.
    const TLabelTemplateType *despatch = FindLabelTemplateType("DESPATCH");
    ASSERT_NE(despatch, nullptr);
    EXPECT_TRUE(despatch->HasProposal);
    EXPECT_EQ(std::make_tuple(despatch->LabelLength, despatch->LabelWidth, despatch->LabelGap),
              std::make_tuple(97, 100, 3));
    const TLabelTemplateType *sku = FindLabelTemplateType("SKU");
    ASSERT_NE(sku, nullptr);
    EXPECT_EQ(std::make_tuple(sku->LabelLength, sku->LabelWidth, sku->LabelGap), std::make_tuple(34, 74, 3));
    ASSERT_NE(FindLabelTemplateType("SHIPMENT"), nullptr);
    EXPECT_FALSE(FindLabelTemplateType("SHIPMENT")->HasProposal);
    EXPECT_EQ(FindLabelTemplateType("sku"), nullptr);
}
