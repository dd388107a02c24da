/*
 * Checks how the combo box and the check list pair a visible item with a key, and how TCore reads
 * a code or a list of keys back from them. AddItem stores text and key together, while the combo
 * box's inherited addItem adds text alone, which is how an item without a key is made there.
 * Selecting by code and selecting by a key press are tested apart, because only the second runs
 * the change handler by itself.
 */
#include <gtest/gtest.h>

#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/exception.h"
#include "testvalues.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// The key press of a user moving to the next item of a focused box.
void pressDown(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(JHComboBox, ActualFollowsTheSelectionAndIsEmptyWithoutOne)
{
    TJHComboBox box;
    EXPECT_EQ(box.Actual(), QString());
    EXPECT_EQ(box.ActualInt(), 0);

    box.AddItem(QStringLiteral("[all]"), QStringLiteral("0"));
    box.AddItem(QStringLiteral("Bay one"), QStringLiteral("17"));
    box.AddItem(QStringLiteral("Open"), QStringLiteral("OPEN"));
    box.addItem(QStringLiteral("No key")); // beyond the key list
    // ActualInt is 0 for no selection, for the key "0", for a key that is no number and for an
    // item past the keys. Actual separates some of these: "OPEN" and "0" come back as they are,
    // the other two as empty text.
    const struct {
        int index;
        const char *actual;
        int actualInt;
    } cases[] = {{-1, "", 0}, {0, "0", 0}, {1, "17", 17}, {2, "OPEN", 0}, {3, "", 0}};
    for (const auto &c : cases) {
        box.setCurrentIndex(c.index);
        EXPECT_EQ(str(box.Actual()), c.actual) << c.index;
        EXPECT_EQ(box.ActualInt(), c.actualInt) << c.index;
    }
}

TEST(JHComboBox, CountIsTheItemsOnlyWhileEveryItemHasItsKey)
{
    TJHComboBox box;
    box.AddItem(QStringLiteral("A"), QStringLiteral("1"));
    box.AddItem(QStringLiteral("B"), QStringLiteral("2"));
    EXPECT_EQ(box.Count(), 2);
    box.addItem(QStringLiteral("C"));
    EXPECT_EQ(box.Count(), 2); // three items, two keys
    // Four keys for three items: the count follows the key list, not the visible items.
    box.SetValueList({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")});
    EXPECT_EQ(box.Count(), 4);

    box.Clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(box.ValueList().isEmpty());
    EXPECT_EQ(box.Count(), 0);
}

TEST(JHComboBox, OnlyAUsersPickOrAnExplicitCallRunsTheChangeHandler)
{
    TJHComboBox box;
    int changes = 0;
    QObject::connect(&box, &TJHComboBox::changed, [&] { ++changes; });
    box.AddItem(QStringLiteral("A"), QStringLiteral("1"));
    box.AddItem(QStringLiteral("B"), QStringLiteral("2"));
    box.setCurrentIndex(0);
    box.setCurrentIndex(1);
    EXPECT_EQ(changes, 0);

    // Back to the first item, so that the Down key has a next one to move to.
    box.setCurrentIndex(0);
    pressDown(&box);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.Actual(), QStringLiteral("2"));
    EXPECT_EQ(changes, 1);

    box.Change();
    EXPECT_EQ(changes, 2);
}

TEST(JHComboBox, SelectedCodeIsTheTextBeforeTheFirstHyphen)
{
    // The cut is not trimmed: "B01 - Main bin" gives "B01 " with its space. A text starting with a
    // hyphen gives the same empty code as one without a hyphen.
    const struct {
        const char *text;
        const char *code;
    } cases[] = {{"B01 - Main bin", "B01 "}, {"A-B-C", "A"}, {"-X", ""}, {"No hyphen", ""},
                 {"[all]", ""},              {"[none]", ""}};
    TJHComboBox box;
    for (const auto &c : cases) {
        box.Clear();
        box.AddItem(QString::fromUtf8(c.text), QStringLiteral("1"));
        box.setCurrentIndex(0);
        EXPECT_EQ(str(TCore::GetSelectedCode(&box)), c.code) << c.text;
    }
    box.setCurrentIndex(-1);
    EXPECT_EQ(TCore::GetSelectedCode(&box), QString());
}

TEST(CheckListBox, CheckedIDsAreTheKeysOfEveryItemNotUnchecked)
{
    TCheckListBox box;
    box.AddItem(QStringLiteral("A01 - Bulk"), 11);
    box.AddItem(QStringLiteral("A02 - Pick"), 12);
    box.AddItem(QStringLiteral("A03 - Dock"), 13);
    box.AddItem(QStringLiteral("No key"));
    box.SetChecked(0, true);
    box.SetState(2, Qt::PartiallyChecked);
    // An item added without a key is reported as 0 when checked, not left out.
    box.SetChecked(3, true);
    EXPECT_FALSE(box.Checked(1));

    // The old entry must be gone afterwards, which shows that the list is replaced and not added
    // to.
    QStringList ids = {QStringLiteral("stale")};
    TCore::GetCheckedIDs(&box, &ids);
    EXPECT_EQ(ids, QStringList({"11", "13", "0"}));

    box.SetChecked(0, false);
    box.SetState(2, Qt::Unchecked);
    box.SetChecked(3, false);
    TCore::GetCheckedIDs(&box, &ids);
    EXPECT_TRUE(ids.isEmpty());
    TCore::GetCheckedIDs(&box, nullptr); // nothing to fill
}
