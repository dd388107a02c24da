#pragma once
#include "core/shell/uMainMenu.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStatusBar>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TDBGrid;
class TScreenRegistry;

// Widths of the six status panels from the pixel widths of their texts:
// panels 1 to 4 get their text plus 20, panel 5 its text exactly, and panel 0
// the rest of the bar less 15 (never below 0).
QList<int> StatusPanelWidths(const QList<int> &textWidths, int barWidth);

// Rectangles for count windows tiled in area: Qt::Horizontal stacks them one
// above the other at full width, Qt::Vertical puts them side by side.
QList<QRect> TileRects(const QRect &area, int count, Qt::Orientation orientation);

// One panel of the status bar: keeps the width it is given and may be squeezed
// when the bar is narrower than its panels.
class TStatusPanel : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *parent = nullptr);
    int panelWidth() const { return m_width; }
    void setPanelWidth(int width);
    // A panel that keeps its width is never squeezed below its text; the others give way.
    void setKeepsWidth(bool keeps);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int shownWidth() const;

    int m_width = 0;
    bool m_keeps = false;
};

// The status bar staMain with its panels 0 to 5.
class TMainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;

    explicit TMainStatusBar(QWidget *parent = nullptr);
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    int panelWidth(int index) const;
    // Sizes the panels by their texts and the bar's width.
    void resizePanels();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<TStatusPanel *> m_panels;
};

// What a finished login dialog hands back for the caption and status bar.
struct TLoginResult
{
    bool accepted = false;
    QString versionText;        // the program's full version
    QString datasetDescription; // the active dataset
    QString siteName;
    QString userName;
    QString userSurname;
    QString accessLevelName;
};

// The logged-in user's rights as the main window reads them.
struct TRightsView
{
    std::function<bool(const QString &name)> hasAction;
    std::function<bool()> hasClientAccess;
};

// The work the main window hands to the login, the data module and the
// business object. Any hook left empty does nothing (an empty login counts as
// cancelled, an empty setting reads false).
struct TMainWindowHooks
{
    std::function<TLoginResult(QWidget *owner)> login; // runs the login dialog modally
    std::function<void()> endSession;                  // the data module's EndSession
    std::function<void()> resetUser;                   // clears the user held by the business object
    std::function<void()> checkConnection;             // PingConnection with a minimum age of 5 seconds
    std::function<bool()> enableVIXReports;            // the setting "EnableVIXReports"
    std::function<void(QWidget *form)> translateMenus; // the dictionary's menu translation
    std::function<void(bool restore)> restoreGridSettingsOnExit; // handed over at Exit
    std::function<void(TDBGrid *grid)> showFilter;     // Edit > Filter: the filter dialog over the active grid
    std::function<void(const QString &printer)> printDespatchNotes; // the despatch-note run
};

// Work run when the main window is destroyed, in the order added: the libraries above
// core release there what they hold for the whole session.
void AddMainWindowReleaseHook(std::function<void()> hook);

// The main window frmMDIMain: menu bar built from the menu table, child
// windows in an MDI area, the status bar, and the logged-in and logged-off states.
class TdmMain;

class TfrmMDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMDIMain(TScreenRegistry &screens, QWidget *parent = nullptr);
    explicit TfrmMDIMain(QWidget *parent = nullptr); // uses gScreenRegistry()
    ~TfrmMDIMain() override;

    void setRights(TRightsView rights);
    void setHooks(TMainWindowHooks hooks);
    const TMainWindowHooks &hooks() const { return m_hooks; }
    // Tells the data module how to reach this window (menu states, status panels).
    void LinkDataModule(TdmMain &dm);

    // Enables the items by the user's rights; open screens keep their items disabled.
    void ApplyAccessRights();
    // Disables every item with Tag 0 and touches nothing else.
    void DisableMenuItems();
    // Closes the child windows (the last opened first), ends the session, resets
    // the user and shows the logged-off caption and panels.
    void DoLogoff();
    void CheckConnection();
    // Prints the despatch note of every order waiting for one on the printer named.
    void PrintDespatchNotes(const QString &printerName);
    void DisplayHint(const QString &hint);

    // File > Login and File > Log Off (Ctrl+L moves between them). They may
    // raise what the hooks raise; the menu shows it as an error.
    void Login();
    void Logoff();

    QAction *menuItem(const QString &name) const; // nullptr for an unknown name
    QMenu *subMenu(const QString &name) const;    // nullptr unless the item is a sub-menu
    TMainStatusBar *staMain() const { return m_staMain; }
    QMdiArea *mdiArea() const { return m_mdi; }

    // The open child screens in the order they were opened.
    QList<QWidget *> childScreens() const;

    // Runs the item as a click does; nothing when it cannot be reached.
    void clickItem(const QString &name);

    // The grid the Edit menu's tools work on: the focused control of the current child
    // window when it is a data grid with a dataset; null otherwise.
    TDBGrid *ActiveGrid() const;
    // The pop-up of the tools that ask for a column, refilled by each of them.
    QMenu *ppGridColumns() const { return m_ppGridColumns; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void wireCommands();
    void onItemTriggered(const TMenuItemDef &def);
    void openScreen(const TMenuItemDef &def);
    void onReportsShow();
    void onWindowsShow();
    void onScreenRegistered(const QString &className);
    void tile(Qt::Orientation orientation);
    void exitApplication();
    bool runGridTool(const QString &name);
    // Edit > Print SKU Labels: of the active grid's records, or of an HU's lines.
    void printSKULabels(bool fromGrid);
    void showColumnsPopup(TDBGrid *grid, const QList<QPair<QString, int>> &entries,
                          const std::function<void(TDBGrid *grid, int tag)> &action, bool checkVisible = false);
    void setStatusText(const QString &text);

    bool available(const TMenuItemDef &def) const;
    bool rightsAllow(const TMenuItemDef &def) const;
    bool reachable(const TMenuItemDef &def) const;
    bool screenIsOpen(const QString &itemName) const;
    void setItemEnabled(const TMenuItemDef &def, bool enabled);
    void moveLoginShortcut(bool loggedIn);
    QList<QMdiSubWindow *> openSubWindows() const;
    QString applicationTitle() const;

    TScreenRegistry &m_screens;
    TRightsView m_rights;
    TMainWindowHooks m_hooks;
    TMainStatusBar *m_staMain = nullptr;
    QMdiArea *m_mdi = nullptr;
    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QList<QAction *> m_windowEntries;
    QMenu *m_ppGridColumns = nullptr;
    bool m_rightsApplied = false;
};
