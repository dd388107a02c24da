/*
 * Drives the edit helpers with synthetic events sent straight to the widgets, then looks at the
 * text, cursor position and counters that result. QApplication::sendEvent delivers before it
 * returns, so an effect can be checked on the next line and no widget needs the focus. Typed text
 * goes through TypeKeys, one key press per character, which is another path than setText and lets
 * the tests tell the two apart.
 */
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uWaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void TypeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The edit inserts the event's text; the key code is the same for each character, so it
        // says nothing about which one was typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

} // namespace

TEST(EditHooks, EnterRunsTheActionOnceAndReachesNeitherTheWidgetNorTheDefaultButton)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(&dialog);
    auto *box = new QComboBox(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // An Enter that the field let through would reach the dialog and click this button, so oks at
    // 0 shows that the key was stopped.
    ok->setDefault(true);
    for (QWidget *w : std::initializer_list<QWidget *>{field, box, ok})
        layout->addWidget(w);
    int runs = 0, returns = 0, oks = 0;
    OnEnterKey(field, [&runs] { ++runs; });
    OnEnterKey(box, [&runs] { ++runs; });
    QObject::connect(field, &QLineEdit::returnPressed, [&returns] { ++returns; });
    QObject::connect(ok, &QPushButton::clicked, [&oks] { ++oks; });
    dialog.show();

    for (QWidget *w : std::initializer_list<QWidget *>{field, box})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // The keypad's Enter is a key code of its own with its own modifier. Two widgets times
            // two keys gives the 4 runs expected below.
            QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        }
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(oks, 0);
    EXPECT_TRUE(dialog.isVisible());

    // Other keys go on to the field.
    TypeKeys(field, QStringLiteral("a"));
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(runs, 4);
}

TEST(EditHooks, TypedTextTurnsUpperCaseCursorKeptAndSetTextOnlyWhereAsked)
{
    QLineEdit edit;
    MakeUpperCaseEdit(&edit);
    TypeKeys(&edit, QStringLiteral("ab1c"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB1C"));
    // Position 2 lies between B and 1, so x gives ABX1C and the cursor must end at 3, not at the
    // end of the text.
    edit.setCursorPosition(2);
    TypeKeys(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABX1C"));
    EXPECT_EQ(edit.cursorPosition(), 3);

    edit.setText(QStringLiteral("lower"));
    EXPECT_EQ(edit.text(), QStringLiteral("lower"));

    QLineEdit kept;
    KeepUpperCaseText(&kept);
    kept.setText(QStringLiteral("h12ab"));
    EXPECT_EQ(kept.text(), QStringLiteral("H12AB"));
    TypeKeys(&kept, QStringLiteral("c"));
    EXPECT_EQ(kept.text(), QStringLiteral("H12ABC"));
}

TEST(EditHooks, TheWaitCursorShowsForItsScopeOnly)
{
    const int before = QApplication::overrideCursor() ? 1 : 0;
    {
        const TWaitCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor() ? 1 : 0, before);
}

TEST(EditHooks, DoubleClickRunsTheActionAndStillReachesTheWidget)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("word"));
    int runs = 0;
    OnDoubleClick(&edit, [&runs] { ++runs; });
    const QPointF at(4, 4);
    QMouseEvent click(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &click);
    EXPECT_EQ(runs, 0);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &twice);
    EXPECT_EQ(runs, 1);
    // The edit's own double click (select the word) still happens.
    EXPECT_TRUE(edit.hasSelectedText());
}

TEST(EditHooks, LettersAToZAloneTurnUpperCaseAsTyped)
{
    QLineEdit edit;
    UpperCaseLettersAsTyped(&edit);
    // 0xE9 is a letter with an upper case form but outside A to Z, so it has to stay as typed.
    TypeKeys(&edit, QStringLiteral("ab1") + QChar(0xE9) + QStringLiteral("z"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB1") + QChar(0xE9) + QStringLiteral("Z"));
    edit.setCursorPosition(1);
    TypeKeys(&edit, QStringLiteral("q"));
    EXPECT_EQ(edit.text(), QStringLiteral("AQB1") + QChar(0xE9) + QStringLiteral("Z"));
    EXPECT_EQ(edit.cursorPosition(), 2);
}
