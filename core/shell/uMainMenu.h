#pragma once
#include <QList>
#include <QString>

class QAction;
class QMenu;

// The main menu as data: one row per item, parents before their children, in
// the order the items appear. The main window builds its menu bar from this
// table and the rights pass walks it in the same order.

enum class TMenuItemKind {
    SubMenu,     // opens a sub-menu (top menus included)
    Separator,   // caption "-"
    Command,     // handled by the main window itself
    ChildWindow, // opens its screen as a child window of the main window
    ModalDialog  // opens its screen modally
};

struct TMenuItemDef
{
    const char *name;        // component name, also the right that enables it
    const char *parent;      // "" for a top menu
    const char *caption;     // "&" marks the accelerator
    const char *shortcut;    // portable key text ("Ctrl+Shift+D"), "" for none
    int tag;                 // 1 always available, 0 enabled by the right of its name
    bool visible;            // after the window's creation
    bool enabled;            // before any rights are applied
    TMenuItemKind kind;
    const char *screenClass; // class the item opens, "" for none

    QString itemName() const { return QString::fromLatin1(name); }
    QString parentName() const { return QString::fromLatin1(parent); }
    QString captionText() const { return QString::fromUtf8(caption); }
    QString shortcutText() const { return QString::fromLatin1(shortcut); }
    QString screenClassName() const { return QString::fromLatin1(screenClass); }
    bool opensScreen() const { return kind == TMenuItemKind::ChildWindow || kind == TMenuItemKind::ModalDialog; }
};

const QList<TMenuItemDef> &MainMenuItems();

// nullptr when the table has no item of that name.
const TMenuItemDef *FindMainMenuItem(const QString &name);

// Appends an item named as rights and tests find it.
QAction *AddMenuItem(QMenu *menu, const char *name, const QString &caption);
