/*
 * Checks, for six list-with-edit screens, that Return pressed in the edit panel reaches its Save
 * button. One parameterised test opens each screen, starts an add, empties the first usable field
 * and sends the key. The single refusal message that follows is the proof that a save was
 * attempted.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/ufrmListEdit.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/codes/ufrmCustomStatuses.h"
#include "setup/codes/ufrmOrderTypes.h"
#include "setup/codes/ufrmProductTypes.h"
#include "setup/couriers/ufrmServiceLevels.h"
#include "setup/measures/ufrmDimensions.h"
#include "setup/measures/ufrmProductDimensions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

struct TListEditScreen {
    const char *name;
    std::function<std::unique_ptr<TfrmListEdit>()> make;
};

// Stores only a factory, so no widget is built when the parameters are registered; the screen is
// created when the running test calls make().
template <class T> TListEditScreen Screen(const char *name)
{
    return {name, [] { return std::make_unique<T>(); }};
}

class ListEditEnter : public ::testing::TestWithParam<TListEditScreen>
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 0;
    }
    void TearDown() override { dm.reset(); }

    std::unique_ptr<TdmMain> dm;
    ScopedScriptedMessages messages;
};

// The panel's Save is drawn as the default button, so Enter in its first field saves:
// with the fields empty, the save's refusal shows and nothing is added.
TEST_P(ListEditEnter, EnterInAFieldOfTheEditPanelSaves)
{
    std::unique_ptr<TfrmListEdit> screen = GetParam().make();
    screen->show();
    QApplication::processEvents();
    auto *save = screen->pnlEdit()->findChild<QPushButton *>(QStringLiteral("btnSave"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isDefault());
    messages->clear();
    screen->PopupItem(QStringLiteral("miAdd"))->trigger();
    ASSERT_TRUE(screen->pnlEdit()->isVisible());
    QWidget *field = nullptr;
    // A spin box holds an inner line edit of its own. Skipping children of spin boxes makes the
    // key go to the spin box itself, as the field the user sees.
    for (QWidget *w : screen->pnlEdit()->findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)) && w->isVisible() &&
            w->isEnabled() && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())) {
            field = w;
            break;
        }
    ASSERT_NE(field, nullptr);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->clear();
    // The event goes straight to the field, so the test does not depend on which widget has
    // keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    ASSERT_EQ(messages->count(), 1) << "Enter in " << field->objectName().toStdString() << " did not save";
    EXPECT_TRUE(screen->pnlEdit()->isVisible()); // refused: still editing
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // Ends the refused add before the screen is closed.
    screen->CancelClick();
    screen->close();
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CodeScreens, ListEditEnter,
    ::testing::Values(Screen<TfrmOrderTypes>("OrderTypes"), Screen<TfrmProductTypes>("ProductTypes"),
                      Screen<TfrmCustomStatuses>("CustomStatuses"), Screen<TfrmServiceLevels>("ServiceLevels"),
                      Screen<TfrmDimensions>("Dimensions"), Screen<TfrmProductDimensions>("ProductDimensions")),
    [](const ::testing::TestParamInfo<TListEditScreen> &info) { return std::string(info.param.name); });

} // namespace
