/*
 * Covers message dialogs on two levels: the global Confirm, ConfirmYesNoAll and ShowError calls
 * against a scripted set that queues answers and records messages, and TQtMessageDialogs against
 * real QMessageBox windows. A real box blocks inside its own event loop, so those tests start a 10
 * ms repeating timer before the blocking call. The timer's handler looks for the open box, reads
 * what the test wants from it and closes it; if no box is up yet it returns and the next tick
 * tries again.
 */
#include <gtest/gtest.h>

#include "core/widgets/uWindowFit.h"
#include "scriptedmessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

TEST(MessageDialogs, ScriptedRecordsAndAnswersInOrder)
{
    ScopedScriptedMessages msgs;
    // Answers are used up in the order queued. Two are queued for three questions, so the third
    // falls back to Yes; the error is recorded as well, which makes four messages in all.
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
    // Only addresses are compared: the end of the scope must put back the very same object, not an
    // equal one.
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
        // The button is found by its exact caption, so a changed wording or an accelerator
        // ampersand in the text would miss it.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Yes to All")) {
                b->click();
                return;
            }
        // Without the button the box is still closed, so the test fails on the result instead of
        // hanging in show().
        box->reject();
    });
    answer.start(10);
    EXPECT_EQ(qt.show(QStringLiteral("Replace?"), TMsgDlgType::mtConfirmation,
                      TMsgDlgButtons::mbYesNoYesToAll, QString()),
              mrYesToAll);
}

// The Ignore sets show their buttons and give mrIgnore for Ignore.
TEST(MessageDialogs, QtDialogIgnoreButtons)
{
    for (const TMsgDlgButtons buttons : {TMsgDlgButtons::mbYesNoIgnore, TMsgDlgButtons::mbNoIgnore}) {
        TQtMessageDialogs qt;
        // Holds the standard button ids as numbers, not the visible texts.
        QStringList captions;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The timer can tick more than once while the box is up, so the list is started again
            // instead of growing.
            captions.clear();
            for (QAbstractButton *b : box->buttons())
                captions << QString::number(int(box->standardButton(b)));
            if (QAbstractButton *ignore = box->button(QMessageBox::Ignore))
                ignore->click();
            else
                box->reject();
        });
        answer.start(10);
        EXPECT_EQ(qt.show(QStringLiteral("Skip?"), TMsgDlgType::mtWarning, buttons, QString()), mrIgnore);
        // Yes belongs to mbYesNoIgnore alone and must be absent from mbNoIgnore; No belongs to
        // both.
        EXPECT_EQ(captions.contains(QString::number(int(QMessageBox::Yes))),
                  buttons == TMsgDlgButtons::mbYesNoIgnore);
        EXPECT_TRUE(captions.contains(QString::number(int(QMessageBox::No))));
    }
}

// A message box belongs to the modal window in front (the login before any main
// window), so it opens over it.
TEST(MessageDialogs, QtDialogOpensOverTheModalWindowInFront)
{
    QDialog front;
    front.setGeometry(400, 300, 300, 200);
    // Not made active, as a frameless window may not be under a window manager.
    front.setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget *parentSeen = nullptr;
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                parentSeen = box->parentWidget();
                box->accept();
                return;
            }
    });
    // A zero timer fires only once front.exec() runs its loop, so front is already the modal
    // window when the message opens. The show() call inside blocks until the other timer accepts
    // the box, and only then does front.accept() end exec().
    QTimer::singleShot(0, &front, [&] {
        asked = true;
        // Confirms the premise: with no active window, the parent cannot have come from
        // QApplication::activeWindow().
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
        TQtMessageDialogs().show(QStringLiteral("Over it?"), TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK,
                                 QString());
        front.accept();
    });
    answer.start(10);
    front.exec();
    EXPECT_TRUE(asked);
    EXPECT_EQ(parentSeen, &front);
}

// A short message still opens wide enough for its title and the program's name after it.
TEST(MessageDialogs, QtDialogShowsItsWholeTitle)
{
    // The display name is global to the application, so it is saved here and put back at the end
    // for the tests that follow.
    const QString name = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("Zarn5"));
    TQtMessageDialogs qt;
    int width = 0, need = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        width = box->width();
        need = TitleFitWidth(box);
        box->reject();
    });
    answer.start(10);
    for (TMsgDlgType type : {TMsgDlgType::mtInformation, TMsgDlgType::mtConfirmation}) {
        // Reset for each type, so measurements from the first box cannot pass for the second; a
        // need above 0 then proves that the handler saw this box.
        width = need = 0;
        qt.show(QStringLiteral("OK"), type, TMsgDlgButtons::mbOK, QString());
        EXPECT_GT(need, 0);
        EXPECT_GE(width, need);
    }
    QApplication::setApplicationDisplayName(name);
}
