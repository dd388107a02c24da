// The shared test helpers fail where they should, so a test built on them cannot pass
// by accident.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "scriptedmessages.h"
#include "sqlscript.h"
#include "testhelpers.h"

#include <QLineEdit>
#include <QWidget>

TEST(TestSupport, StrictMessagesFailOnAnUnplannedQuestionOnly)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // A notice with only OK is no question, so it needs no answer even in strict mode.
    MessageDlg(QStringLiteral("Saved."), TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
    // Answers are queued before the dialog appears. This one is used up by "Planned?", so the next
    // question finds none and fails.
    messages->answer(mrNo);
    EXPECT_EQ(MessageDlg(QStringLiteral("Planned?"), TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo), mrNo);
    EXPECT_NONFATAL_FAILURE(
        MessageDlg(QStringLiteral("Delete it?"), TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo),
        "unplanned question: Delete it?");
    // All three dialogs are counted, including the one that failed.
    EXPECT_EQ(messages->count(), 3);
}

namespace {
QWidget *gForm = nullptr; // the failure checks below cannot see locals

void lookForMissingChild()
{
    // child records a test failure and then throws. The exception is swallowed here so that
    // EXPECT_NONFATAL_FAILURE can look at the recorded failure.
    try {
        child<QLineEdit>(gForm, QStringLiteral("edtMissing"));
    } catch (const std::runtime_error &) {
    }
}
} // namespace

TEST(TestSupport, ChildFailsNamingTheMissingChild)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmTest"));
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edtName"));
    EXPECT_EQ(child<QLineEdit>(&form, QStringLiteral("edtName")), edit);
    gForm = &form;
    EXPECT_NONFATAL_FAILURE(lookForMissingChild(), "no child 'edtMissing'");
    // form is a local widget, so the global pointer must not outlive this test.
    gForm = nullptr;
}

TEST(TestSupport, QStringsPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("abc")), "\"abc\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("b")}), "{\"a\", \"b\"}");
}

TEST(TestSupport, ScriptsSplitOutsideQuotesAndBodies)
{
    // The semicolons inside the single quotes, the double quotes and the $$ body do not split. The
    // empty statement between ;; and the trailing blanks are dropped, which leaves three.
    const QStringList parts = SplitSqlScript(QStringLiteral(
        "insert into t values ('a;b'); create function f() returns int as $$ select 1; $$ language sql;\n"
        "select \"x;y\" from t;;  "));
    ASSERT_EQ(parts.size(), 3) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("insert into t values ('a;b')"));
    EXPECT_EQ(parts[1], QStringLiteral("create function f() returns int as $$ select 1; $$ language sql"));
    EXPECT_EQ(parts[2], QStringLiteral("select \"x;y\" from t"));
}
