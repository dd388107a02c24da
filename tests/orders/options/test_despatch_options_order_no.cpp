/*
 * Prepares the despatch options dialog for a single order and checks that its order number box
 * shows the number stored in orderheader, is coloured like the window behind it and cannot be
 * changed from the keyboard.
 */
#include "stockfixture.h"

#include "orders/options/ufrmOrderDespatchOptions.h"
#include "scriptedmessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace despatch_options_order_no_test {

class DespatchOptionsOrderNo : public stockfixture::StockFixture
{
};

// The order number is shown, not edited: it looks unlike the boxes to type in, takes no
// focus and no typing.
TEST_F(DespatchOptionsOrderNo, TheOrderNumberIsShownReadOnly)
{
    ScopedScriptedMessages messages;
    const int o = stockfixture::scalarInt("select orderid from orderline where orderlineid = " + num(orderLine()));
    const std::string no = testdb::scalar("select orderno from orderheader where orderid = " + num(o));
    TfrmOrderDespatchOptions dialog;
    dialog.Prepare(o);
    QLineEdit *edit = dialog.edtOrderNo();
    EXPECT_EQ(edit->text(), QString::fromStdString(no));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(edit->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window));
    // sendEvent hands the key straight to the box, whether it has focus or not. The unchanged text
    // therefore shows that the box itself turns typing away, which the NoFocus policy alone would
    // not prove.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(edit->text(), QString::fromStdString(no));
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

} // namespace despatch_options_order_no_test
