/*
 * Tests the behaviour that screens inherit from TfrmBase: opening from the main menu, tracking
 * changes, filtering numeric keys and placing a window. The fixture registers a small screen,
 * TfrmZones, and offers separate steps to open the test database, build the main window and click
 * the menu item. Tests that open the screen from the menu need the connection first, and one
 * leaves it out on purpose to see the message instead. Keys are sent as events, so they pass the
 * same filters as real typing.
 */
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/ufrmBase.h"
#include "core/shell/ufrmMDIMain.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Key presses as the user types them, through the widget's event filters.
void typeKey(QWidget *widget, int key, const QString &text)
{
    // sendEvent delivers at once and does not take ownership, so events on the stack are fine, and
    // the effect can be checked as soon as the call returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void typeText(QWidget *widget, const QString &text)
{
    // For plain letters and digits Qt's key code equals the upper-case character. Anything else
    // goes out as an unknown key, so a filter can recognise a dot or a minus only by the event's
    // text.
    for (QChar ch : text)
        typeKey(widget, ch.isLetterOrNumber() ? ch.toUpper().unicode() : int(Qt::Key_unknown), QString(ch));
}

// Counts the Escape presses that reach the widget it watches.
struct EscapeCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++count;
        // Returning false lets the event go on to the watched widget; the counter only looks.
        return false;
    }
};

// A working screen as the menu opens it: "Zones" under Setup.
class TfrmZones : public TfrmBase
{
public:
    explicit TfrmZones(QWidget *owner) : TfrmBase(owner)
    {
        setObjectName(QStringLiteral("frmZones"));
        edtName = new QLineEdit(this);
        edtQty = new QLineEdit(this);
        edtWeight = new QLineEdit(this);
        btnSave = new QPushButton(QStringLiteral("Save"), this);
        // textEdited fires for typing but not for setText, so filling the field from code does not
        // count as a change. Only this field reports changes.
        connect(edtName, &QLineEdit::textEdited, this, &TfrmBase::CheckDataChange);
        // Ties the button's enabled state to the change flag; the SetDataChanged(false) below then
        // turns it off for a start.
        AddDataControl(btnSave);
        RestrictNumerics(edtQty);
        RestrictFloats(edtWeight);
        SetDataChanged(false);
    }
    QLineEdit *edtName, *edtQty, *edtWeight;
    QPushButton *btnSave;
};

class BaseFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the data module without opening a connection, so each test decides whether there
        // is one.
        dm = std::make_unique<TdmMain>();
        screens.registerScreen(QStringLiteral("TfrmZones"), &TfrmBase::CreateScreen<TfrmZones>);
    }

    void connect()
    {
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    void makeWindow()
    {
        window = std::make_unique<TfrmMDIMain>(screens);
        // Both rights callbacks say yes, so no menu item is held back for lack of rights. They
        // must be set before ApplyAccessRights asks them.
        window->setRights({[](const QString &) { return true; }, [] { return true; }});
        window->ApplyAccessRights();
        window->show();
    }

    TfrmZones *openZones()
    {
        // Gives null if the click opened nothing or the last child screen is of another class, so
        // callers check the result first.
        window->clickItem(QStringLiteral("mnuZones"));
        const QList<QWidget *> open = window->childScreens();
        return open.isEmpty() ? nullptr : dynamic_cast<TfrmZones *>(open.back());
    }

    // Members are destroyed in reverse order: the window goes first, while the registry it was
    // built with, the data module and the scripted messages still exist.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
};

} // namespace

TEST_F(BaseFormTest, NoConnectionShowsTheMessageAndNoScreen)
{
    makeWindow();
    EXPECT_EQ(openZones(), nullptr);
    EXPECT_TRUE(window->childScreens().isEmpty());
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(),
              "Lost connection to the database. Please wait while a reconnect is attempted and try again.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
}

TEST_F(BaseFormTest, OwnMenuItemIsDisabledWhileOpen)
{
    connect();
    makeWindow();
    QAction *item = window->menuItem(QStringLiteral("mnuZones"));
    ASSERT_TRUE(item->isEnabled());

    // A QPointer turns null when its object is deleted, which is how the test sees that a closed
    // screen is really gone.
    QPointer<TfrmZones> zones = openZones();
    ASSERT_TRUE(zones);
    EXPECT_EQ(messages->count(), 0);
    EXPECT_FALSE(item->isEnabled());

    // A screen opened by another screen leaves the main menu alone.
    item->setEnabled(true);
    // The item was switched on by hand just before, so that the inner screen disabling it would be
    // noticed.
    QPointer<TfrmZones> inner = new TfrmZones(zones.data());
    inner->show();
    EXPECT_TRUE(item->isEnabled());
    inner->close();
    // A closed screen is deleted through a posted event. No event loop runs in the test, so that
    // event has to be delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(inner);
    EXPECT_TRUE(item->isEnabled());
    // Back to the state the open screen had set, so that the check below proves closing the screen
    // enables the item.
    item->setEnabled(false);

    zones->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(zones);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(window->childScreens().isEmpty());
}

TEST_F(BaseFormTest, TypingWhileLoadingIsNoDataChange)
{
    connect();
    makeWindow();
    TfrmZones *zones = openZones();
    ASSERT_NE(zones, nullptr);
    // A screen opened from the menu stays in its loading state until SetFormLoading(false) is
    // called.
    EXPECT_TRUE(zones->FormLoading());
    EXPECT_FALSE(zones->btnSave->isEnabled());

    typeText(zones->edtName, "abc");
    EXPECT_FALSE(zones->DataChanged());
    EXPECT_FALSE(zones->btnSave->isEnabled());

    zones->SetFormLoading(false);
    typeText(zones->edtName, "d");
    EXPECT_TRUE(zones->DataChanged());
    EXPECT_TRUE(zones->btnSave->isEnabled());

    zones->SetDataChanged(false); // after a save
    EXPECT_FALSE(zones->btnSave->isEnabled());
}

TEST_F(BaseFormTest, NumericKeyFilters)
{
    connect();
    makeWindow();
    TfrmZones *zones = openZones();
    ASSERT_NE(zones, nullptr);
    struct Case
    {
        // The same typing goes to both fields: the quantity keeps digits only, 12345, and the
        // weight also keeps the dot, 12.345.
        QLineEdit *edit;
        const char *typed;
        const char *kept;
    } cases[] = {
        {zones->edtQty, "12a.3-4 5", "12345"},
        {zones->edtWeight, "12a.3-4 5", "12.345"},
    };
    for (const Case &c : cases) {
        typeText(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.kept);
        // Backspace carries a control character as its text; a filter that judged by text alone
        // would swallow it. It must remove one character, 12345 to 1234.
        typeKey(c.edit, Qt::Key_Backspace, QStringLiteral("\b"));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.kept).chopped(1));
    }

    // Editing and navigation keys are not characters to filter: they reach the field.
    for (QLineEdit *edit : {zones->edtQty, zones->edtWeight}) {
        edit->setText(QStringLiteral("123"));
        // setText leaves the cursor at the end, where Delete would have nothing to remove.
        edit->setCursorPosition(0);
        typeKey(edit, Qt::Key_Delete, QStringLiteral("\x7f"));
        EXPECT_EQ(edit->text(), QStringLiteral("23"));
        int returns = 0;
        const QMetaObject::Connection counting =
            QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
        typeKey(edit, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(returns, 1);
        // The lambda refers to the local counter, and the field lives on after this pass, so the
        // connection must end here.
        QObject::disconnect(counting);
        // Escape goes on to the screen (a dialog would close), Tab moves the focus on.
        EscapeCounter escapes;
        // Installed on the screen, not on the field, so it counts only an Escape that the field
        // has passed on to its parent.
        zones->installEventFilter(&escapes);
        typeKey(edit, Qt::Key_Escape, QStringLiteral("\x1b"));
        zones->removeEventFilter(&escapes);
        EXPECT_EQ(escapes.count, 1);
        edit->setFocus();
        ASSERT_EQ(edit->window()->focusWidget(), edit);
        typeKey(edit, Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_NE(edit->window()->focusWidget(), edit);
        // Neither Return, Escape nor Tab may leave its control character in the text.
        EXPECT_EQ(edit->text(), QStringLiteral("23"));
    }
}

// A screen's own window (an editor it opens) comes up centred over the owner's window,
// not in a corner of the screen.
TEST_F(BaseFormTest, AWindowOfItsOwnOpensCentredOverItsOwner)
{
    connect();
    QWidget owner;
    owner.setGeometry(300, 200, 640, 480);
    owner.show();
    // Declared after its owner, so it is destroyed first and removes itself from the owner's
    // children; the owner would otherwise delete an object on the stack.
    TfrmZones editor(&owner);
    editor.resize(200, 100);
    editor.show();
    const QPoint offset = editor.frameGeometry().center() - owner.frameGeometry().center();
    // Horizontal and vertical offsets are added, and 4 pixels in total are allowed for rounding.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}
