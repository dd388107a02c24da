// The rule-type chooser of the rules editor.
#include <gtest/gtest.h>

#include "receiving/routing/ufrmSelectRuleType.h"

#include <QPushButton>
#include <QRadioButton>

// Fills the rule-type chooser with codes and checks which radio button is preselected and what OK
// and Cancel leave behind. RuleTypes and SelectedRuleType are set first, since LoadRuleTypes
// builds the buttons from them. OK writes the checked code back to SelectedRuleType.
TEST(SelectRuleType, ListsTheCodesSelectsThePresetAndReturnsTheChoice)
{
    struct Case
    {
        const char *preset;
        const char *checked;
    };
    // A preset found in the list is checked; otherwise the first code is. CROSSDOCK is not among
    // the three codes, so PICKING is expected.
    for (const Case &c : {Case{"BULK", "BULK"}, Case{"", "PICKING"}, Case{"CROSSDOCK", "PICKING"}}) {
        SCOPED_TRACE(c.preset);
        TfrmSelectRuleType f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Select Rule Type"));
        f.RuleTypes = {QStringLiteral("PICKING"), QStringLiteral("BULK"), QStringLiteral("PUTAWAY")};
        f.SelectedRuleType = QString::fromLatin1(c.preset);
        f.LoadRuleTypes();
        const QList<QRadioButton *> buttons = f.findChildren<QRadioButton *>();
        ASSERT_EQ(buttons.size(), 3);
        // Comparing both ways proves that one button is checked and the other two are not.
        for (QRadioButton *b : buttons)
            EXPECT_EQ(b->isChecked(), b->text() == QString::fromLatin1(c.checked)) << b->text().toStdString();
    }

    TfrmSelectRuleType f;
    f.RuleTypes = {QStringLiteral("PICKING"), QStringLiteral("BULK")};
    f.LoadRuleTypes();
    // The last button is BULK, which differs from the default and so shows that the choice is
    // returned.
    f.findChildren<QRadioButton *>().last()->setChecked(true);
    f.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedRuleType, QStringLiteral("BULK"));

    TfrmSelectRuleType cancelled;
    cancelled.RuleTypes = {QStringLiteral("PICKING")};
    cancelled.SelectedRuleType = QStringLiteral("PICKING");
    cancelled.LoadRuleTypes();
    cancelled.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}
