#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uModalForm.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Counts the Show events of the widget it watches.
struct ShowCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

// A form whose opening is refused (or not) before it shows, as a dialog missing its data.
class TRefusingForm : public TModalForm
{
public:
    explicit TRefusingForm(QWidget *owner = nullptr) : TModalForm(owner) {}
    QString Refusal;
    int Prepared = 0;
    void Close() { CloseWith(mrOk); }

protected:
    void PrepareShow() override
    {
        ++Prepared;
        if (!Refusal.isEmpty())
            throw std::runtime_error(Refusal.toStdString());
    }
};

// What a message box does besides showing its text: it runs an event loop of its own.
void RunAnEventLoopAsABoxDoes()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

class ModalFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
};

} // namespace

// The caller reads a modal form after it closed and mostly holds it on the stack: an
// event loop that runs later (a message box's) must not free it under the caller.
TEST_F(ModalFormTest, AClosedFormIsStillTheCallersAfterTheNextEventLoop)
{
    QWidget owner;
    QPointer<TRefusingForm> form = new TRefusingForm(&owner);
    form->show();
    form->Close();
    EXPECT_FALSE(form->isVisible());
    RunAnEventLoopAsABoxDoes();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ModalResult(), mrOk);
    delete form.data();
}

// A refusal of what the form needs is decided before it shows: the text is told as an
// error, no window opens (so none is left blocking input) and ShowModal returns at once.
TEST_F(ModalFormTest, ARefusalBeforeShowingOpensNoWindow)
{
    QWidget owner;
    TRefusingForm form(&owner);
    ShowCounter shows;
    form.installEventFilter(&shows);
    form.Refusal = QStringLiteral("Nothing to show");
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(shows.count, 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Nothing to show"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);

    // Prepared once: a caller that prepared it first does not ask again.
    TRefusingForm ready(&owner);
    EXPECT_TRUE(ready.ReadyToShow());
    EXPECT_TRUE(ready.ReadyToShow());
    EXPECT_EQ(ready.Prepared, 1);
}
