#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "receiving/deliveries/ufrmEditDelivery.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QApplication>

#include <memory>

namespace {

// Counts the Show events of the widget it watches.
struct Shows : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

} // namespace

// A delivery that is not there (any more) is refused before the dialog would show: the
// error is told and no window opens and closes again.
TEST(EditDeliveryRefusal, AMissingDeliveryNeverOpensTheDialog)
{
    ScopedScriptedMessages messages;
    TdmMain dm;
    ConfigureTestConnection(dm.dbMain());
    dm.dbMain().Open();
    TestSession session(0, {}, {}, 0);
    TfrmEditDelivery dialog;
    Shows shows;
    dialog.installEventFilter(&shows);
    dialog.Mode = QStringLiteral("EDIT");
    dialog.DeliveryID = 959999;
    PODetails po;
    po.POID = 959999;
    dialog.POList = {po};
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(shows.count, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Prepared());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Delivery 959999 not found."));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
}
