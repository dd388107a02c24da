/*
 * Runs the main window: a table of menu definitions becomes menus and actions, and each triggered
 * command goes through one dispatcher to a screen, a window command or a grid tool. Rights, login
 * and session work come in as callbacks, so setRights and setHooks must precede Login. An item's
 * enabled state combines the user's rights, the registration of its screen class and whether that
 * screen is already open. Login and logoff rewrite the status panels, the title and those states
 * together, while mouse hints share panel 0 with the grid tools' messages.
 */
#include "core/shell/ufrmMDIMain.h"

#include "core/grid/uGridTools.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uModalScreen.h"
#include "core/shell/uSKULabelsDialog.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/util/uVersion.h"
#include "core/grid/ufrmFind.h"
#include "core/dialogs/ufrmQRCode.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStatusTipEvent>

#include <algorithm>

namespace {

const char *const TagProperty = "Tag";
// The SKU-label dialog, registered by the labels library.
const QString SKULabelsClass = QStringLiteral("TfrmPrintSKULabels");

QString NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Enabled without a rights test, even for a user without client access.
const QSet<QString> &ReportHeadings()
{
    static const QSet<QString> names{
        QStringLiteral("mnuReportsOrder"),       QStringLiteral("mnuReportsPrintedNotes"),
        QStringLiteral("mnuReportsBin"),         QStringLiteral("mnuReportsPerformance"),
        QStringLiteral("mnuReportsDelivery"),    QStringLiteral("mnuReportsStockTake"),
    };
    return names;
}

// Menus that the rights pass shows as well as enables: the schema and data upkeep, the
// import log and the export register are not even offered to a user whose level lacks them.
const QSet<QString> &RightShownMenus()
{
    static const QSet<QString> names{QStringLiteral("mnuMaintenance"), QStringLiteral("mnuImportServer"),
                                     QStringLiteral("mnuExportedFiles")};
    return names;
}

// The separator above the import log and the export register shows with either of them.
void ShowFileServerSeparator(const QHash<QString, QAction *> &items)
{
    items.value(QStringLiteral("N12"))->setVisible(items.value(QStringLiteral("mnuImportServer"))->isVisible()
                                                   || items.value(QStringLiteral("mnuExportedFiles"))->isVisible());
}

// Menus whose direct items need client access.
const QSet<QString> &ClientMenus()
{
    // Only the direct parent is compared, so an item below mnuReportsOrder is not caught by the
    // mnuReports entry.
    static const QSet<QString> names{
        QStringLiteral("mnuProcess"),
        QStringLiteral("mnuEnquiries"),
        QStringLiteral("mnuOrderMenu"),
        QStringLiteral("mnuReports"),
    };
    return names;
}

} // namespace

// Works out the panel widths from the measured texts. With a bar of 800 and texts of 100, 80, 60,
// 90 and 70 in panels 1 to 5, these get 120, 100, 80, 110 and 70, and panel 0 gets 800 - 480 - 15
// = 305. Missing texts count as 0, and panel 0 never goes below 0 on a narrow bar.
QList<int> StatusPanelWidths(const QList<int> &textWidths, int barWidth)
{
    QList<int> widths(TMainStatusBar::PanelCount, 0);
    int others = 0;
    for (int i = 1; i < TMainStatusBar::PanelCount; ++i) {
        const int text = i < textWidths.size() ? textWidths[i] : 0;
        widths[i] = i == 5 ? text : text + 20;
        others += widths[i];
    }
    widths[0] = std::max(0, barWidth - others - 15);
    return widths;
}

// Splits the area into strips without gaps: Horizontal stacks them top to bottom, otherwise they
// stand side by side. A height of 100 for 3 windows gives a step of 33, so the strips start at 0,
// 33 and 66 with heights 33, 33 and 34. A count of zero or less gives an empty list.
QList<QRect> TileRects(const QRect &area, int count, Qt::Orientation orientation)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const bool stacked = orientation == Qt::Horizontal;
    const int total = stacked ? area.height() : area.width();
    const int step = total / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * step;
        const int size = i == count - 1 ? total - start : step; // the last takes the remainder
        rects.append(stacked ? QRect(area.left(), area.top() + start, area.width(), size)
                             : QRect(area.left() + start, area.top(), size, area.height()));
    }
    return rects;
}

// --- status bar -----------------------------------------------------------

TStatusPanel::TStatusPanel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TStatusPanel::setPanelWidth(int width)
{
    // An unchanged width must not trigger another layout pass, since resizePanels runs on each
    // resize of the bar.
    if (width == m_width)
        return;
    m_width = width;
    updateGeometry();
}

// A kept panel is fixed at shownWidth, so the layout can neither squeeze nor stretch it; the
// others may be shrunk when space runs out.
void TStatusPanel::setKeepsWidth(bool keeps)
{
    m_keeps = keeps;
    setSizePolicy(keeps ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
}

// The text's width plus the label's own margins and a pixel either side for rounding.
int TStatusPanel::shownWidth() const
{
    // A text of 100 pixels with no margins gives 102. A negative label margin counts as 0, so it
    // cannot make the panel narrower than its text.
    const QMargins m = contentsMargins();
    return m_width + m.left() + m.right() + 2 * std::max(margin(), 0) + 2;
}

QSize TStatusPanel::sizeHint() const
{
    return {m_keeps ? shownWidth() : m_width, QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const
{
    // A minimum of 0 lets the hint panel give way, so a long hint cannot force the main window to
    // stay wide.
    return {m_keeps ? shownWidth() : 0, QLabel::minimumSizeHint().height()};
}

TMainStatusBar::TMainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("staMain"));
    const Qt::Alignment alignments[PanelCount] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter,
                                                  Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft};
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new TStatusPanel(this);
        panel->setObjectName(QStringLiteral("staMainPanel%1").arg(i));
        panel->setAlignment(alignments[i] | Qt::AlignVCenter);
        panel->setKeepsWidth(i > 0); // panel 0 (the hints) takes what is left
        addWidget(panel);
        m_panels.append(panel);
    }
}

QString TMainStatusBar::panelText(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[index]->text() : QString();
}

// Changes the text only. The widths stay as they were until resizePanels runs, so callers that
// change several panels call it once at the end. An index out of range is ignored.
void TMainStatusBar::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount)
        m_panels[index]->setText(text);
}

int TMainStatusBar::panelWidth(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[index]->panelWidth() : 0;
}

// Measures each text in its own panel's font, then hands all widths out in one go, because the
// width of panel 0 depends on the sum of the others.
void TMainStatusBar::resizePanels()
{
    QList<int> textWidths;
    for (TStatusPanel *panel : m_panels)
        textWidths.append(panel->fontMetrics().horizontalAdvance(panel->text()));
    const QList<int> widths = StatusPanelWidths(textWidths, width());
    for (int i = 0; i < PanelCount; ++i)
        m_panels[i]->setPanelWidth(widths[i]);
}

void TMainStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    resizePanels();
}

// --- main window ----------------------------------------------------------

TfrmMDIMain::TfrmMDIMain(QWidget *parent) : TfrmMDIMain(gScreenRegistry(), parent) {}

// The registry is kept by reference and must outlive the window. The order matters: the status bar
// exists before the event filter that writes to it, and the menus exist before they are wired,
// before a registration can enable their items and before the closing call disables them for the
// logged-off state.
TfrmMDIMain::TfrmMDIMain(TScreenRegistry &screens, QWidget *parent) : QMainWindow(parent), m_screens(screens)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QStringLiteral("Zarn"));
    menuBar()->setObjectName(QStringLiteral("MainMenu"));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    m_staMain = new TMainStatusBar(this);
    setStatusBar(m_staMain);

    m_ppGridColumns = new QMenu(this);
    m_ppGridColumns->setObjectName(QStringLiteral("ppGridColumns"));

    buildMenu();
    wireCommands();
    connect(&m_screens, &TScreenRegistry::screenRegistered, this, &TfrmMDIMain::onScreenRegistered);

    setWindowState(windowState() | Qt::WindowMaximized);
    // Installed on the application rather than on this window, so that hints of dialogs and other
    // top-level windows arrive here too.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    DisableMenuItems();
}

namespace {
// A function-local static is built on first use, so a hook can be added during the static
// initialisation of another source file.
QList<std::function<void()>> &releaseHooks()
{
    static QList<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void AddMainWindowReleaseHook(std::function<void()> hook)
{
    releaseHooks().append(std::move(hook));
}

// The hooks run in the order they were added, while the window's members and child widgets still
// exist. They stay in the list afterwards, and none may throw, because an exception leaving a
// destructor ends the program.
TfrmMDIMain::~TfrmMDIMain()
{
    for (const std::function<void()> &hook : releaseHooks())
        hook();
}

// Stores the callbacks without touching the menu; new rights show only after the next
// ApplyAccessRights.
void TfrmMDIMain::setRights(TRightsView rights)
{
    m_rights = std::move(rights);
}

// Replaces the whole set of callbacks. Each one may be left empty, as every use tests it first.
void TfrmMDIMain::setHooks(TMainWindowHooks hooks)
{
    m_hooks = std::move(hooks);
}

// Creates the actions in table order. A sub-menu must come before its own items, because the
// parent is looked up among the menus made so far, and separators and commands need a parent while
// a sub-menu without one goes on the menu bar.
void TfrmMDIMain::buildMenu()
{
    for (const TMenuItemDef &def : MainMenuItems()) {
        const QString name = def.itemName();
        QMenu *parentMenu = def.parent[0] ? m_menus.value(def.parentName()) : nullptr;
        QAction *action = nullptr;
        switch (def.kind) {
        case TMenuItemKind::SubMenu: {
            QMenu *menu = parentMenu ? parentMenu->addMenu(def.captionText())
                                     : menuBar()->addMenu(def.captionText());
            menu->setObjectName(name);
            m_menus.insert(name, menu);
            // The sub-menu's own action goes into m_items, so headings are enabled, hidden and
            // tested by the same code as ordinary commands.
            action = menu->menuAction();
            break;
        }
        case TMenuItemKind::Separator:
            action = parentMenu->addSeparator();
            break;
        default:
            action = parentMenu->addAction(def.captionText());
            if (def.shortcut[0])
                action->setShortcut(QKeySequence(def.shortcutText(), QKeySequence::PortableText));
            break;
        }
        action->setObjectName(name);
        action->setProperty(TagProperty, def.tag);
        action->setVisible(def.visible);
        // An item enabled in the table still starts disabled when it opens a screen whose class is
        // not registered yet; onScreenRegistered can enable it later.
        action->setEnabled(def.enabled && available(def));
        m_items.insert(name, action);
    }
    m_items.value(QStringLiteral("mnuRestoreGridSettings"))->setCheckable(true);
    // Export needs the workbook writer the reports library installs; the SKU labels
    // their dialog's registration.
    m_items.value(QStringLiteral("mnuExport"))->setEnabled(HasGridExporter());
    for (const char *name : {"mnuPrintSKULabels", "mnuPrintGridSKUs", "mnuPrintHUSKUs"})
        m_items.value(QLatin1String(name))->setEnabled(m_screens.isRegistered(SKULabelsClass));
}

// Connects the commands to the dispatcher and the menus to the work they need just before opening.
void TfrmMDIMain::wireCommands()
{
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (def.kind == TMenuItemKind::SubMenu || def.kind == TMenuItemKind::Separator)
            continue;
        // The lambda keeps a pointer into the menu table, so MainMenuItems() must hand out the
        // same lasting table on every call.
        const TMenuItemDef *item = &def;
        connect(m_items.value(def.itemName()), &QAction::triggered, this, [this, item] { onItemTriggered(*item); });
    }

    // The connection is checked as the menu opens, ahead of any command chosen from it.
    for (const char *name : {"mnuProcess", "mnuEnquiries", "mnuOrderMenu", "mnuBasedata", "mnuSetup"})
        connect(subMenu(QLatin1String(name)), &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { CheckConnection(); }); });
    connect(subMenu(QStringLiteral("mnuReports")), &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { onReportsShow(); }); });
    connect(subMenu(QStringLiteral("mnuWindows")), &QMenu::aboutToShow, this, &TfrmMDIMain::onWindowsShow);
    connect(subMenu(QStringLiteral("mnuPrintSKULabels")), &QMenu::aboutToShow, this, [this] {
        // Grid printing depends on the focused grid, which changes between openings, so the state
        // is worked out afresh each time.
        m_items.value(QStringLiteral("mnuPrintGridSKUs"))->setEnabled(ActiveGrid() != nullptr);
    });
}

// Screen items are recognised by their definition and go to openScreen; the rest are matched by
// name. Everything runs inside ShowErrorsOf, so exceptions from screens and tools arrive there
// instead of going straight into Qt's signal delivery.
void TfrmMDIMain::onItemTriggered(const TMenuItemDef &def)
{
    ShowErrorsOf([&] {
        if (!reachable(def))
            return;
        if (def.opensScreen()) {
            openScreen(def);
            return;
        }
        const QString name = def.itemName();
        if (name == QLatin1String("mnuLogin"))
            Login();
        else if (name == QLatin1String("mnuLogoff"))
            Logoff();
        else if (name == QLatin1String("mnuExit"))
            exitApplication();
        else if (name == QLatin1String("mnuNextWindow"))
            m_mdi->activateNextSubWindow();
        else if (name == QLatin1String("mnuCascade"))
            m_mdi->cascadeSubWindows();
        else if (name == QLatin1String("mnuTileHorizontal"))
            tile(Qt::Horizontal);
        else if (name == QLatin1String("mnuTileVertical"))
            tile(Qt::Vertical);
        else if (name == QLatin1String("mnuPrintGridSKUs"))
            printSKULabels(true);
        else if (name == QLatin1String("mnuPrintHUSKUs"))
            printSKULabels(false);
        else
            runGridTool(name); // the Edit menu; Replication has no action here
    });
}

// --- grid tools of the Edit menu ------------------------------------------------------------

TDBGrid *TfrmMDIMain::ActiveGrid() const
{
    // The current sub-window is used rather than the active one because it stays set when the main
    // window loses activation. Its screen's focusWidget() likewise remembers the last focused
    // child while a menu has the keyboard. A grid without a dataset counts as no grid.
    const QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (!sub || !sub->widget())
        return nullptr;
    auto *grid = qobject_cast<TDBGrid *>(sub->widget()->focusWidget());
    return grid && grid->DataSet() ? grid : nullptr;
}

// Shares panel 0 with the mouse hints, so a tool's message lasts until the next hint replaces it.
void TfrmMDIMain::setStatusText(const QString &text)
{
    m_staMain->setPanelText(0, text);
}

// Fills the shared popup with one action per entry, where the title "-" makes a separator. With
// checkVisible the tags must be valid column indexes, as each one is used to read its column's
// visibility; otherwise a tag only has to mean something to the action.
void TfrmMDIMain::showColumnsPopup(TDBGrid *grid, const QList<QPair<QString, int>> &entries,
                                   const std::function<void(TDBGrid *grid, int tag)> &action, bool checkVisible)
{
    m_ppGridColumns->clear();
    // The popup does not block, so the choice comes after this method has returned. The action is
    // therefore copied into the lambda, and the guarded pointer turns a choice into nothing if the
    // grid has gone meanwhile.
    QPointer<TDBGrid> target(grid);
    for (const auto &[title, tag] : entries) {
        if (title == QLatin1String("-")) {
            m_ppGridColumns->addSeparator();
            continue;
        }
        QAction *entry = m_ppGridColumns->addAction(title);
        entry->setData(tag);
        if (checkVisible) {
            entry->setCheckable(true);
            entry->setChecked(grid->Columns(tag).Visible());
        }
        connect(entry, &QAction::triggered, this, [this, target, action, tag] {
            ShowErrorsOf([&] {
                if (target)
                    action(target, tag);
            });
        });
    }
    m_ppGridColumns->popup(QCursor::pos());
}

// Tells whether the name belongs to a grid tool, not whether the tool did anything: with no active
// grid the result is still true. Only an unknown name gives false.
bool TfrmMDIMain::runGridTool(const QString &name)
{
    static const QSet<QString> tools{
        QStringLiteral("mnuCopyFieldToClipboard"), QStringLiteral("mnuFind"),           QStringLiteral("mnuFilter"),
        QStringLiteral("mnuRecordCount"),          QStringLiteral("mnuShowHideColumns"), QStringLiteral("mnuGrandTotalField"),
        QStringLiteral("mnuAutoSpaceColumns"),     QStringLiteral("mnuViewQRCode"),      QStringLiteral("mnuGenerateQRCode"),
        QStringLiteral("mnuSelectAll"),            QStringLiteral("mnuRefresh"),              QStringLiteral("mnuExport"),
    };
    if (!tools.contains(name))
        return false;
    // Handled before the grid lookup because this dialog starts without a grid value and must open
    // even with no grid focused.
    if (name == QLatin1String("mnuGenerateQRCode")) {
        TfrmQRCode window(this);
        window.exec();
        return true;
    }
    TDBGrid *grid = ActiveGrid();
    if (!grid)
        return true;
    const TToolStatus status = [this](const QString &text) { setStatusText(text); };

    auto visibleEntries = [grid] {
        QList<QPair<QString, int>> entries;
        for (int i : VisibleColumns(*grid))
            entries.append({grid->Columns(i).Title(), i});
        return entries;
    };

    if (name == QLatin1String("mnuCopyFieldToClipboard")) {
        // The two csv entries follow the columns and carry special tags instead of a column index,
        // which CopyColumnToClipboard receives the same way.
        auto entries = visibleEntries();
        entries.append({QStringLiteral("-"), 0});
        entries.append({QStringLiteral("&All fields (csv)"), kCopyAllFields});
        entries.append({QStringLiteral("All &records (csv)"), kCopyAllRecords});
        showColumnsPopup(grid, entries, [status](TDBGrid *g, int tag) { CopyColumnToClipboard(g, tag, status); });
    } else if (name == QLatin1String("mnuFind")) {
        const int column = grid->SelectedIndex();
        // The search is preset to a column only if the grid has a current one and does not select
        // whole rows; otherwise the caption stays empty.
        const QString caption = !grid->RowSelect() && column >= 0 ? grid->Columns(column).Title() : QString();
        // The dialog is a child of this window and could be destroyed with it during exec(). The
        // guarded pointer is then null, and deleting null does nothing.
        QPointer<TfrmFind> find = new TfrmFind(this, grid, caption);
        find->exec();
        delete find.data();
    } else if (name == QLatin1String("mnuFilter")) {
        if (m_hooks.showFilter)
            m_hooks.showFilter(grid);
    } else if (name == QLatin1String("mnuRecordCount")) {
        ShowRecordCount(grid, status);
    } else if (name == QLatin1String("mnuShowHideColumns")) {
        // Hidden columns are listed too, unlike in the other popups, since this is where they are
        // switched back on.
        QList<QPair<QString, int>> entries;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            entries.append({grid->Columns(i).Title(), i});
        showColumnsPopup(grid, entries, [](TDBGrid *g, int tag) { ToggleColumnVisible(g, tag); }, true);
    } else if (name == QLatin1String("mnuGrandTotalField")) {
        QList<QPair<QString, int>> entries;
        for (int i : TotalColumns(*grid))
            entries.append({grid->Columns(i).Title(), i});
        showColumnsPopup(grid, entries, [](TDBGrid *g, int tag) { ShowGrandTotal(g, tag); });
    } else if (name == QLatin1String("mnuAutoSpaceColumns")) {
        AutoSpaceColumns(grid, status);
    } else if (name == QLatin1String("mnuViewQRCode")) {
        auto entries = visibleEntries();
        entries.append({QStringLiteral("-"), 0});
        showColumnsPopup(grid, entries, [this](TDBGrid *g, int tag) {
            TfrmQRCode window(this, ColumnValueText(*g, tag));
            window.exec();
        });
    } else if (name == QLatin1String("mnuSelectAll")) {
        SelectAllRecords(grid, status);
    } else if (name == QLatin1String("mnuRefresh")) {
        RefreshGrid(grid, status);
    } else if (name == QLatin1String("mnuExport")) {
        ExportGridToWorkbook(grid, applicationTitle(), status);
    }
    return true;
}

// With fromGrid the active grid's dataset goes to the dialog, and without a grid nothing opens.
// Otherwise the dialog gets a null dataset. The dialog is reached through an interface, so this
// code does not depend on its class.
void TfrmMDIMain::printSKULabels(bool fromGrid)
{
    TPgQuery *dataSet = nullptr;
    if (fromGrid) {
        TDBGrid *grid = ActiveGrid();
        if (!grid)
            return;
        dataSet = GridDataSet(grid);
    }
    QPointer<QWidget> screen = m_screens.create(SKULabelsClass, this);
    if (!screen)
        return;
    // The registered class may be any widget, so the cast is tested; on a mismatch the widget is
    // freed before the exception leaves.
    auto *dialog = qobject_cast<ISKULabelsDialog *>(screen.data());
    if (!dialog) {
        delete screen.data();
        throw Exception(SKULabelsClass + QStringLiteral(" is not a SKU label dialog."));
    }
    // The dialog is freed on both paths, and the guarded pointer covers the case that it has
    // already freed itself.
    try {
        dialog->ShowSKULabels(dataSet);
    } catch (...) {
        delete screen.data();
        throw;
    }
    delete screen.data();
}

namespace {

// Holds the one runner for modal screens that are not QDialogs. Until SetModalScreenRunner is
// called it is empty, and openScreen then throws for such a screen.
TModalScreenRunner &ModalScreenRunner()
{
    static TModalScreenRunner runner;
    return runner;
}

} // namespace

void SetModalScreenRunner(TModalScreenRunner runner)
{
    ModalScreenRunner() = std::move(runner);
}

// A child window is shown in the MDI area and outlives this call, while a modal screen is run and
// freed before it returns. If the registry creates nothing, the call ends quietly.
void TfrmMDIMain::openScreen(const TMenuItemDef &def)
{
    const QString className = def.screenClassName();
    QWidget *screen = m_screens.create(className, this);
    if (!screen)
        return;
    // The object name is what ties an open screen to its menu item later: frmOrders is turned into
    // mnuOrders by screenIsOpen and ApplyAccessRights. A name set by the screen itself is kept.
    if (screen->objectName().isEmpty())
        screen->setObjectName(className.mid(1)); // TfrmOrders -> frmOrders

    if (def.kind == TMenuItemKind::ChildWindow) {
        screen->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = m_mdi->addSubWindow(screen);
        // The screen and its frame are separate widgets, so each needs the attribute for a close
        // to free both.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A screen that frees itself takes its frame with it.
        connect(screen, &QObject::destroyed, sub, &QObject::deleteLater);
        sub->show();
        return;
    }

    // A modal screen is a dialog or a screen on the base form; both run here until closed.
    QPointer<QWidget> modal(screen);
    if (auto *dialog = qobject_cast<QDialog *>(screen)) {
        dialog->exec();
    } else if (const TModalScreenRunner &run = ModalScreenRunner()) {
        bool ran = false;
        try {
            // The runner returns false for a widget it cannot run, which is reported as an error
            // after the widget is freed.
            ran = run(screen);
        } catch (...) {
            delete modal.data();
            throw;
        }
        if (!ran) {
            delete modal.data();
            throw Exception(className + QStringLiteral(" is not a dialog."));
        }
    } else {
        delete screen;
        throw Exception(className + QStringLiteral(" is not a dialog."));
    }
    delete modal.data();
}

// Commands that open no screen are always available here; screen items need their class in the
// registry.
bool TfrmMDIMain::available(const TMenuItemDef &def) const
{
    return !def.opensScreen() || m_screens.isRegistered(def.screenClassName());
}

// The order of the tests decides. A report heading passes at once; then, without client access,
// direct items of the client menus are refused whatever hasAction would say; all others depend on
// hasAction. An empty callback counts as a refusal, so with no rights set only the headings pass.
bool TfrmMDIMain::rightsAllow(const TMenuItemDef &def) const
{
    const QString name = def.itemName();
    if (ReportHeadings().contains(name))
        return true;
    const bool clientAccess = m_rights.hasClientAccess && m_rights.hasClientAccess();
    if (!clientAccess && ClientMenus().contains(def.parentName()))
        return false;
    return m_rights.hasAction && m_rights.hasAction(name);
}

bool TfrmMDIMain::reachable(const TMenuItemDef &def) const
{
    // A shortcut must not reach an item inside a hidden or disabled sub-menu.
    for (const TMenuItemDef *d = &def; d; d = d->parent[0] ? FindMainMenuItem(d->parentName()) : nullptr) {
        const QAction *action = m_items.value(d->itemName());
        if (!action || !action->isVisible() || !action->isEnabled())
            return false;
    }
    return true;
}

// Compares by name: the first three letters of the screen's object name are replaced by mnu, so
// frmOrders matches mnuOrders.
bool TfrmMDIMain::screenIsOpen(const QString &itemName) const
{
    for (const QWidget *screen : childScreens())
        if (QStringLiteral("mnu") + screen->objectName().mid(3) == itemName)
            return true;
    return false;
}

// Rights alone cannot enable an item whose screen class is not registered, because both conditions
// are joined here.
void TfrmMDIMain::setItemEnabled(const TMenuItemDef &def, bool enabled)
{
    m_items.value(def.itemName())->setEnabled(enabled && available(def));
}

// Only items with tag 0 follow the rights; the others keep the state they were given elsewhere.
// The pass over the open screens must come last, since the first loop would enable their items
// again.
void TfrmMDIMain::ApplyAccessRights()
{
    // Remembered so that a screen registered later is judged by the rights at once.
    m_rightsApplied = true;
    for (const TMenuItemDef &def : MainMenuItems())
        if (def.tag == 0)
            setItemEnabled(def, rightsAllow(def));
    for (const QString &name : RightShownMenus())
        if (const TMenuItemDef *def = FindMainMenuItem(name))
            m_items.value(name)->setVisible(rightsAllow(*def));
    // Must follow the loop above, because the separator is derived from the visibility just set.
    ShowFileServerSeparator(m_items);
    // An open screen cannot be opened a second time.
    for (const QWidget *screen : childScreens())
        if (QAction *action = menuItem(QStringLiteral("mnu") + screen->objectName().mid(3)))
            action->setEnabled(false);
}

// Returns the menu to the logged-off state. Clearing the flag also keeps tag 0 items disabled when
// their screens register before the next login.
void TfrmMDIMain::DisableMenuItems()
{
    m_rightsApplied = false;
    for (const TMenuItemDef &def : MainMenuItems())
        if (def.tag == 0)
            m_items.value(def.itemName())->setEnabled(false);
    for (const QString &name : RightShownMenus())
        m_items.value(name)->setVisible(false);
    ShowFileServerSeparator(m_items);
}

// Re-evaluates the items that open the newly registered class. With a tag other than 0 the table's
// own setting applies; with tag 0 the item needs rights already applied and granted. In either
// case it stays disabled while its screen is open.
void TfrmMDIMain::onScreenRegistered(const QString &className)
{
    if (className == SKULabelsClass)
        for (const char *name : {"mnuPrintSKULabels", "mnuPrintGridSKUs", "mnuPrintHUSKUs"})
            m_items.value(QLatin1String(name))->setEnabled(true);
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (def.screenClassName() != className)
            continue;
        bool enabled = def.tag != 0 ? def.enabled : m_rightsApplied && rightsAllow(def);
        if (screenIsOpen(def.itemName()))
            enabled = false;
        setItemEnabled(def, enabled);
    }
}

void TfrmMDIMain::CheckConnection()
{
    if (m_hooks.checkConnection)
        m_hooks.checkConnection();
}

void TfrmMDIMain::PrintDespatchNotes(const QString &printerName)
{
    if (m_hooks.printDespatchNotes)
        m_hooks.printDespatchNotes(printerName);
}

// The check comes first, so if it throws, the visibility of the two items stays as it was. A
// missing callback hides both.
void TfrmMDIMain::onReportsShow()
{
    CheckConnection();
    const bool vix = m_hooks.enableVIXReports && m_hooks.enableVIXReports();
    menuItem(QStringLiteral("mnuVIXReports"))->setVisible(vix);
    menuItem(QStringLiteral("NVIXSep"))->setVisible(vix);
}

void TfrmMDIMain::DisplayHint(const QString &hint)
{
    m_staMain->setPanelText(0, hint);
}

namespace {

// The hint of the control under the mouse: its status tip or tool tip, else its
// parent's, up to its window.
QString HintOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty())
            return w->statusTip();
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        // A dialog's parent chain continues into its owner window. Stopping at the window keeps
        // the owner's hint from appearing for the dialog's controls.
        if (w->isWindow())
            break;
    }
    return QString();
}

} // namespace

// Observes only: every event goes on to the base class, so no control loses its own handling. A
// control without a hint clears the panel, as HintOf then returns an empty text.
bool TfrmMDIMain::eventFilter(QObject *watched, QEvent *event)
{
    // The application's hint handler: the hints of every window's controls and menu
    // items go to panel 0.
    switch (event->type()) {
    case QEvent::Enter:
        if (watched->isWidgetType())
            DisplayHint(HintOf(static_cast<QWidget *>(watched)));
        break;
    case QEvent::Leave:
        // Leaving a child usually means being back over its parent, which may get no new Enter
        // event, so the parent's hint is restored here.
        if (watched->isWidgetType() && !static_cast<QWidget *>(watched)->isWindow())
            DisplayHint(HintOf(static_cast<QWidget *>(watched)->parentWidget()));
        break;
    case QEvent::StatusTip:
        // Tips delivered to this window are handled in event() and would otherwise be written
        // twice.
        if (watched != this)
            DisplayHint(static_cast<QStatusTipEvent *>(event)->tip());
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMDIMain::event(QEvent *event)
{
    // Hints go to panel 0 instead of replacing the panels with a message.
    if (event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent *>(event)->tip());
        // Returning true ends the handling; QMainWindow would show the tip as a temporary status
        // bar message, which covers the panels.
        return true;
    }
    return QMainWindow::event(event);
}

QString TfrmMDIMain::applicationTitle() const
{
    return QGuiApplication::applicationDisplayName();
}

// Login and logoff share one key, and exactly one of them is enabled afterwards.
void TfrmMDIMain::moveLoginShortcut(bool loggedIn)
{
    QAction *login = m_items.value(QStringLiteral("mnuLogin"));
    QAction *logoff = m_items.value(QStringLiteral("mnuLogoff"));
    QAction *from = loggedIn ? login : logoff;
    QAction *to = loggedIn ? logoff : login;
    // The key is read from the table, not from the action, because the login action has none while
    // the user is logged in.
    const QKeySequence key(FindMainMenuItem(QStringLiteral("mnuLogin"))->shortcutText(), QKeySequence::PortableText);
    from->setEnabled(false);
    // Cleared before the other action receives it, since Qt treats a key held by two enabled
    // actions as ambiguous and triggers neither.
    from->setShortcut(QKeySequence());
    to->setEnabled(true);
    to->setShortcut(key);
}

// Without a login callback, or when the login is not accepted, title, panels and menus stay
// untouched. Otherwise the result is written to the window, with a title such as "Zarn - V2 -
// [Main dataset] - [North]" for an application title of Zarn.
void TfrmMDIMain::Login()
{
    if (!m_hooks.login)
        return;
    const TLoginResult r = m_hooks.login(this);
    if (!r.accepted)
        return;

    setWindowTitle(applicationTitle() + QStringLiteral(" - ") + r.versionText + QStringLiteral(" - [")
                   + r.datasetDescription + QStringLiteral(" dataset]") + QStringLiteral(" - [") + r.siteName
                   + QStringLiteral("]"));
    m_staMain->setPanelText(1, QStringLiteral("Connected 00:00:00"));
    m_staMain->setPanelText(2, r.userName + QStringLiteral(" ") + r.userSurname);
    m_staMain->setPanelText(3, r.accessLevelName);
    m_staMain->setPanelText(5, QStringLiteral("[STANDARD]"));
    m_staMain->setPanelText(4, NowText());
    // Runs once after all the texts are set, because the widths are measured from them.
    m_staMain->resizePanels();

    ApplyAccessRights();
    // Follows the rights pass so that its settings for the login and logoff items are the ones
    // that last; the translation then sees the finished menus.
    moveLoginShortcut(true);
    if (m_hooks.translateMenus)
        m_hooks.translateMenus(this);
}

// The menu pass inside DoLogoff may disable the login item, so the shortcut move, which enables
// it, has to come second.
void TfrmMDIMain::Logoff()
{
    DoLogoff();
    moveLoginShortcut(false);
}

void TfrmMDIMain::DoLogoff()
{
    // The screens close newest first, and before endSession, so that their closing code still runs
    // within the session. The loop walks a copied list, which closing windows do not alter.
    const QList<QMdiSubWindow *> open = openSubWindows();
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        (*it)->close();

    if (m_hooks.endSession)
        m_hooks.endSession();
    if (m_hooks.resetUser)
        m_hooks.resetUser();

    m_staMain->setPanelText(1, QStringLiteral("Disconnected"));
    m_staMain->setPanelText(2, QString());
    m_staMain->setPanelText(3, QString());
    m_staMain->setPanelText(5, QStringLiteral("[STANDARD]"));
    m_staMain->setPanelText(4, NowText());
    m_staMain->resizePanels();

    setWindowTitle(applicationTitle() + QStringLiteral(" - V") + GetVersionText(2)
                   + QStringLiteral(" - not connected"));
    DisableMenuItems();
}

void TfrmMDIMain::exitApplication()
{
    // The tick is handed over before quitting, as the menu item still exists here. With no
    // callback it has no effect.
    if (m_hooks.restoreGridSettingsOnExit)
        m_hooks.restoreGridSettingsOnExit(menuItem(QStringLiteral("mnuRestoreGridSettings"))->isChecked());
    QCoreApplication::quit();
}

// Lists the frames in creation order and skips those without a screen, such as a frame whose
// screen has gone but whose own deletion is still pending. Callers can therefore use widget()
// without a null test.
QList<QMdiSubWindow *> TfrmMDIMain::openSubWindows() const
{
    QList<QMdiSubWindow *> result;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            result.append(sub);
    return result;
}

QList<QWidget *> TfrmMDIMain::childScreens() const
{
    QList<QWidget *> result;
    for (QMdiSubWindow *sub : openSubWindows())
        result.append(sub->widget());
    return result;
}

// Minimised windows keep their place and are not counted, so the remaining ones fill the whole
// area.
void TfrmMDIMain::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : openSubWindows())
        if (!sub->isMinimized())
            windows.append(sub);
    const QList<QRect> rects = TileRects(m_mdi->viewport()->rect(), int(windows.size()), orientation);
    for (int i = 0; i < windows.size(); ++i) {
        // Restored first, because a maximised window would not keep the geometry set next.
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

// Rebuilds the window list each time the menu opens, so titles, order and the tick are current
// without tracking the windows in between.
void TfrmMDIMain::onWindowsShow()
{
    QMenu *menu = subMenu(QStringLiteral("mnuWindows"));
    // The separator is stored in the same list as the entries, so it goes as well and none is left
    // when no window is open.
    for (QAction *entry : std::as_const(m_windowEntries)) {
        menu->removeAction(entry);
        delete entry;
    }
    m_windowEntries.clear();

    const QList<QMdiSubWindow *> open = openSubWindows();
    if (open.isEmpty())
        return;
    m_windowEntries.append(menu->addSeparator());
    int number = 0;
    for (QMdiSubWindow *sub : open) {
        // The ampersand makes the number the access key: a second window titled Orders becomes "&2
        // Orders".
        QAction *entry = menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(sub->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(sub == m_mdi->activeSubWindow());
        // A window can close before its entry is chosen; the guarded pointer is then null and the
        // click does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowEntries.append(entry);
    }
}

QAction *TfrmMDIMain::menuItem(const QString &name) const
{
    return m_items.value(name);
}

QMenu *TfrmMDIMain::subMenu(const QString &name) const
{
    return m_menus.value(name);
}

// Goes the same way as a user's click. Qt does not trigger a disabled action, the dispatcher still
// tests the parent menus, and an unknown name is ignored.
void TfrmMDIMain::clickItem(const QString &name)
{
    if (QAction *action = menuItem(name))
        action->trigger();
}

// Gives the data module three callbacks into this window. They hold a guarded pointer, so once the
// window is destroyed a late call does nothing, and the module needs no knowledge of the window's
// lifetime.
void TfrmMDIMain::LinkDataModule(TdmMain &dm)
{
    QPointer<TfrmMDIMain> self(this);
    TdmMain::TMainFormLink link;
    link.disableMenuItems = [self] {
        if (self)
            self->DisableMenuItems();
    };
    link.applyAccessRights = [self] {
        if (self)
            self->ApplyAccessRights();
    };
    link.setPanelText = [self](int panel, const QString &text) {
        if (self && self->staMain())
            self->staMain()->setPanelText(panel, text);
    };
    dm.SetMainFormLink(std::move(link));
}
