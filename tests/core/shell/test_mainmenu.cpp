#include <gtest/gtest.h>

#include "core/shell/uMainMenu.h"

#include <QHash>
#include <QKeySequence>
#include <QSet>

// Every shortcut of the menu is one valid key and no two items share one.
TEST(MainMenu, ShortcutsAreValidAndUnique)
{
    QHash<QKeySequence, QString> owners;
    int count = 0;
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (def.shortcutText().isEmpty())
            continue;
        ++count;
        const QKeySequence key(def.shortcutText(), QKeySequence::PortableText);
        EXPECT_EQ(key.count(), 1) << def.name;
        // A misspelt modifier does not survive the round trip.
        EXPECT_EQ(key.toString(QKeySequence::PortableText), def.shortcutText()) << def.name;
        EXPECT_FALSE(owners.contains(key))
            << def.name << " and " << owners.value(key).toStdString() << " share " << def.shortcut;
        owners.insert(key, def.itemName());
    }
    EXPECT_GT(count, 30);
}

// One tree: names unique, each parent a sub-menu listed before its items, and
// the items that open screens name a class.
TEST(MainMenu, TableIsOneTree)
{
    QSet<QString> seen;
    for (const TMenuItemDef &def : MainMenuItems()) {
        const QString name = def.itemName();
        EXPECT_FALSE(seen.contains(name)) << def.name;
        seen.insert(name);
        if (def.parent[0]) {
            const TMenuItemDef *parent = FindMainMenuItem(def.parentName());
            ASSERT_NE(parent, nullptr) << def.name;
            EXPECT_EQ(parent->kind, TMenuItemKind::SubMenu) << def.name;
            EXPECT_TRUE(seen.contains(parent->itemName())) << def.name << " comes before its parent";
        } else {
            EXPECT_EQ(def.kind, TMenuItemKind::SubMenu) << def.name;
        }
        EXPECT_EQ(def.kind == TMenuItemKind::Separator, def.captionText() == QLatin1String("-")) << def.name;
        EXPECT_EQ(def.opensScreen(), def.screenClassName().startsWith(QLatin1String("Tfrm"))) << def.name;
        EXPECT_TRUE(def.tag == 0 || def.tag == 1) << def.name;
    }
    EXPECT_EQ(FindMainMenuItem(QStringLiteral("mnuNothing")), nullptr);
}

// An open child window finds its item by its own name, so every child-window
// item must open the screen named after it.
TEST(MainMenu, ChildWindowsAreNamedAfterTheirItems)
{
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (def.kind == TMenuItemKind::ChildWindow) {
            EXPECT_EQ(def.screenClassName(), QStringLiteral("Tfrm") + def.itemName().mid(3)) << def.name;
        }
    }
}
