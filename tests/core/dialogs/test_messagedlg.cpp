#include <gtest/gtest.h>

#include "scriptedmessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

TEST(MessageDialogs, ScriptedRecordsAndAnswersInOrder)
{
    ScopedScriptedMessages msgs;
    msgs->answer(mrNo);
    msgs->answer(mrYesToAll);
    EXPECT_FALSE(Confirm(QStringLiteral("Delete it?")));
    EXPECT_EQ(ConfirmYesNoAll(QStringLiteral("Again?")), mrYesToAll);
    EXPECT_TRUE(Confirm(QStringLiteral("Unplanned answers Yes")));
    ShowError(QStringLiteral("Broken"));
    ASSERT_EQ(msgs->count(), 4);
    EXPECT_EQ(msgs->shown()[0].text, QStringLiteral("Delete it?"));
    EXPECT_EQ(msgs->shown()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(msgs->shown()[3].type, TMsgDlgType::mtError);
    EXPECT_EQ(msgs->last(), QStringLiteral("Broken"));
}

TEST(MessageDialogs, ScopeRestoresThePreviousDialogs)
{
    IMessageDialogs *before = &MessageDialogs();
    {
        ScopedScriptedMessages msgs;
        EXPECT_NE(&MessageDialogs(), before);
    }
    EXPECT_EQ(&MessageDialogs(), before);
}

// The real Qt dialog, answered from a timer so the test never waits on it.
TEST(MessageDialogs, QtDialogYesToAllButton)
{
    TQtMessageDialogs qt;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Yes to All")) {
                b->click();
                return;
            }
        box->reject();
    });
    answer.start(10);
    EXPECT_EQ(qt.show(QStringLiteral("Replace?"), TMsgDlgType::mtConfirmation,
                      TMsgDlgButtons::mbYesNoYesToAll, QString()),
              mrYesToAll);
}
