/*
 * Builds small windows with the screen helpers and checks the names, links and order of what they
 * make, then where Enter goes in a dialog. Objects are looked up by name under their owner, so a
 * check covers both the name and the place in the object tree. The Enter test sends key presses
 * directly to the fields and counts which action or button each one set off.
 */
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenParts, MakeDataGridNamesAndWiresTheQuerySourceAndGrid)
{
    QWidget owner;
    TPgConnection connection;
    // A column is given as field, title, width and check box. The last one leaves out the width
    // and gets 64, as the expected table below shows; the check box is off unless asked for.
    const TDataGrid parts = MakeDataGrid(&owner, &connection, "qryThings", "grdThings",
                                         {{"THINGID", "ID", 50}, {"ACTIVE", "Active", 40, true}, {"NAME", "Name"}});
    ASSERT_NE(parts.Query, nullptr);
    EXPECT_EQ(owner.findChild<TPgQuery *>("qryThings"), parts.Query);
    EXPECT_EQ(owner.findChild<TDBGrid *>("grdThings"), parts.Grid);
    EXPECT_EQ(parts.Query->Connection(), &connection);
    // The links run from grid to source to query to connection; a break in any of them would leave
    // the grid without rows.
    EXPECT_EQ(parts.Source->DataSet(), parts.Query);
    EXPECT_EQ(parts.Grid->DataSource(), parts.Source);
    EXPECT_TRUE(parts.Grid->RowSelect());
    EXPECT_TRUE(parts.Grid->AlternateRows());
    ASSERT_EQ(parts.Grid->ColumnCount(), 3);
    struct {
        const char *field, *title;
        int width;
        bool checkBox;
    } expected[] = {{"THINGID", "ID", 50, false}, {"ACTIVE", "Active", 40, true}, {"NAME", "Name", 64, false}};
    for (int i = 0; i < 3; ++i) {
        const TDBGridColumn &column = parts.Grid->Columns(i);
        EXPECT_EQ(column.FieldName(), expected[i].field);
        EXPECT_EQ(column.Title(), expected[i].title);
        EXPECT_EQ(column.Width(), expected[i].width);
        EXPECT_EQ(column.CheckBox(), expected[i].checkBox);
    }
}

TEST(ScreenParts, BannerAndButtonRowGoIntoTheLayoutInOrder)
{
    QWidget owner;
    auto *layout = new QVBoxLayout(&owner);
    QLabel *title = AddTitleBanner(layout, &owner, "Things", "All the things");
    EXPECT_EQ(title->objectName(), "lblTitle");
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(owner.findChild<QLabel *>("lblSubTitle")->text(), "All the things");
    const QList<QPushButton *> buttons = AddButtonRow(layout, &owner, {{"btnOK", "OK", true}, {"btnCancel", "Cancel"}});
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->objectName(), "btnOK");
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_EQ(buttons[1]->text(), "Cancel");
    EXPECT_FALSE(buttons[1]->isDefault());
    // This counts entries of the outer layout, so a helper that adds a spacer or another wrapper
    // changes the number.
    EXPECT_EQ(layout->count(), 3);

    QWidget bare;
    auto *bareLayout = new QVBoxLayout(&bare);
    AddTitleBanner(bareLayout, &bare, "Only a title");
    // Without a second text no label is made at all, so code that looks it up by name must expect
    // null.
    EXPECT_EQ(bare.findChild<QLabel *>("lblSubTitle"), nullptr);
}

} // namespace

TEST(ScreenParts, EnterInAFieldRunsItsActionOnceAndNeverTheDialogsDefaultButton)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *search = new QLineEdit(&dialog);
    // The field and its button sit in a container of their own. ClickOnEnter gets only the
    // container and the button, so it has to cover the field inside without being told of it.
    auto *filter = new QWidget(&dialog);
    auto *filterField = new QLineEdit(filter);
    auto *show = new QPushButton(QStringLiteral("Show"), filter);
    layout->addWidget(search);
    layout->addWidget(filter);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, &dialog, {{"btnAdd", QStringLiteral("Add"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    int searches = 0, shows = 0, adds = 0;
    RunOnEnter(search, &dialog, [&searches] { ++searches; });
    QObject::connect(show, &QPushButton::clicked, [&shows] { ++shows; });
    ClickOnEnter(filter, show);
    QObject::connect(buttons[0], &QPushButton::clicked, [&adds] { ++adds; });
    dialog.show();

    for (QLineEdit *field : {search, filterField})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QApplication::sendEvent(field, &press);
        }
    // Two keys for each of two fields give 2 and 2. Add is the default button, so its 0 shows that
    // no Enter went on to the dialog.
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(adds, 0);
    EXPECT_TRUE(dialog.isVisible());

    // Any other field of the dialog still takes Enter as the default button.
    auto *plain = new QLineEdit(&dialog);
    // This field lies outside the filter container and has no action of its own. A line edit
    // passes Enter on to its parent, and the dialog then clicks its default button.
    layout->insertWidget(0, plain);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(plain, &press);
    EXPECT_EQ(adds, 1);
}
