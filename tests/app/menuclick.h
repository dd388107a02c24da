#pragma once
// Every menu item that opens a screen, clicked through the main window as a user's click
// does: the program's libraries registered, a session with every right on the demo site,
// each window checked as it opens and closed again by the test.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uCoreRegistration.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uMainWindowSetup.h"
#include "core/shell/uScreenRegistry.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "despatch/uDespatchRegistration.h"
#include "imports/uImportsRegistration.h"
#include "inventory/uInventoryRegistration.h"
#include "labels/uLabelsRegistration.h"
#include "orders/uOrdersRegistration.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/uReceivingRegistration.h"
#include "reports/uReportsRegistration.h"
#include "scriptedmessages.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTabWidget>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>

namespace menuclick {

// Pairs "parent: a / b" of visible sibling controls under window whose rectangles share
// more than slack pixels both ways. The parts Qt lays out inside its own compound
// controls (spin boxes, combo boxes, item views, tab bars, splitters, the MDI area) are
// left to Qt.
inline QStringList Overlaps(QWidget *window, int slack = 4)
{
    const auto compound = [](QWidget *w) {
        return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
               qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTabBar *>(w) || qobject_cast<QSplitter *>(w) ||
               qobject_cast<QMdiArea *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QCalendarWidget *>(w) ||
               qobject_cast<QToolBar *>(w) || qobject_cast<QMenuBar *>(w) || qobject_cast<QStatusBar *>(w);
    };
    const auto name = [](QWidget *w) {
        return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    };
    QStringList out;
    std::function<void(QWidget *)> visit = [&](QWidget *parent) {
        if (compound(parent))
            return;
        QList<QWidget *> kids;
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && !w->isWindow() && w->isVisibleTo(window))
                kids << w;
        }
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                const QRect shared = kids[i]->geometry().intersected(kids[j]->geometry());
                if (shared.width() > slack && shared.height() > slack)
                    out << name(parent) + QStringLiteral(": ") + name(kids[i]) + QStringLiteral(" / ") + name(kids[j]);
            }
        for (QWidget *w : kids)
            visit(w);
    };
    visit(window);
    return out;
}

// "parent: what (text)" of every visible text under window that its box cuts: grid titles
// and the cells of the rows in view (a wrapped cell counts as cut), and the current text
// of combo boxes. Tab pages are brought forward one by one, as a user looks at them.
inline QStringList CutTexts(QWidget *window)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
    QStringList cut;
    const auto name = [](QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    const auto check = [&](QWidget *root) {
        for (QTableView *grid : root->findChildren<QTableView *>()) {
            if (!grid->isVisible() || !grid->model())
                continue;
            QAbstractItemModel *model = grid->model();
            QHeaderView *titles = grid->horizontalHeader();
            const QFontMetrics values = grid->fontMetrics();
            const int firstRow = grid->rowAt(0) < 0 ? 0 : grid->rowAt(0);
            int lastRow = grid->rowAt(grid->viewport()->height() - 1);
            if (lastRow < 0)
                lastRow = model->rowCount() - 1;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
                    continue;
                // The last column may stretch past the viewport's edge; its width is what it shows.
                const int width = grid->columnWidth(c);
                if (titles->isVisible()) {
                    QStyleOptionHeader header;
                    header.initFrom(titles);
                    header.fontMetrics = titles->fontMetrics();
                    header.text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                    const int need = titles->fontMetrics().horizontalAdvance(header.text) + 8;
                    if (!header.text.isEmpty() && width < need)
                        cut << name(grid) + QStringLiteral(": title ") + header.text +
                                   QStringLiteral(" %1 of %2 px").arg(width).arg(need);
                }
                for (int r = firstRow; r <= lastRow && r < model->rowCount(); ++r) {
                    if (grid->isRowHidden(r))
                        continue;
                    const QModelIndex at = model->index(r, c);
                    const QVariant shown = model->data(at, Qt::DisplayRole);
                    if (shown.userType() == QMetaType::Bool)
                        continue;
                    QString text = shown.toString();
                    if (shown.typeId() == QMetaType::QDateTime || shown.typeId() == QMetaType::QDate)
                        text = QLocale().toString(shown.toDateTime(), QLocale::ShortFormat);
                    if (text.isEmpty())
                        continue;
                    const QVariant font = model->data(at, Qt::FontRole);
                    const QFontMetrics metrics = font.isValid() ? QFontMetrics(font.value<QFont>()) : values;
                    // A data grid widens a column up to its cap: a longer value (a whole file
                    // record) is cut there by the grid's rule, not by a narrow column.
                    if (width < metrics.horizontalAdvance(text) + 6 &&
                        !(qobject_cast<TDBGrid *>(grid) && width >= TDBGrid::MaxAutoWidth)) {
                        cut << name(grid) + QStringLiteral(": ") +
                                   model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() +
                                   QStringLiteral(" (") + text + u')';
                        break; // one cut value names its column
                    }
                }
            }
        }
        for (QComboBox *box : root->findChildren<QComboBox *>()) {
            if (!box->isVisible() || box->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.frame = box->hasFrame();
            const int room = box->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                                 .width();
            const int need = box->fontMetrics().horizontalAdvance(box->currentText());
            if (room < need)
                cut << name(box) + QStringLiteral(" (") + box->currentText() +
                           QStringLiteral(") %1 of %2 px").arg(room).arg(need);
        }
    };
    QList<QTabWidget *> tabsOf = window->findChildren<QTabWidget *>();
    if (tabsOf.isEmpty()) {
        check(window);
    } else {
        // Each page as it shows, then what lies outside the tabs.
        QTabWidget *tabs = tabsOf.first();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            check(window);
        }
        tabs->setCurrentIndex(0);
    }
    cut.removeDuplicates();
    return cut;
}

// The demo site in a database of its own, loaded once per process.
inline const std::string &DemoDatabase(QString &error)
{
    static QString loadError;
    static const std::string db = [] {
        const std::string name = testdb::createTemplateDatabase("menus");
        QProcess p;
        p.setWorkingDirectory(qEnvironmentVariable("ZARN5_SOURCE_DIR") + QStringLiteral("/db"));
        p.start(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                         QString::fromStdString(testdb::conninfoFor(name)), "-f", "demo/demo.sql"});
        p.waitForFinished(120000);
        if (p.exitCode() != 0)
            loadError = QString::fromUtf8(p.readAllStandardError());
        // The client report pack's menu shows where the site asks for it.
        testdb::execIn(name, "insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) "
                             "select 'EnableVIXReports', 'General', 'True' where not exists "
                             "(select 1 from SYSTEMKEYS where KEY_NAME = 'EnableVIXReports')");
        return name;
    }();
    error = loadError;
    return db;
}

// The program's libraries, registered once per process as the program registers them.
// Runs the event loop for ms milliseconds, as a person looking at the screen lets it.
inline void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Closes every screen of the work area and lets the closed ones be freed.
inline void CloseSubWindows(TfrmMDIMain &window)
{
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
        sub->close();
    Settle(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void RegisterEveryLibrary()
{
    static const bool registered = [] {
        TScreenRegistry &r = gScreenRegistry();
        RegisterCoreScreens(r);
        RegisterSetupScreens(r);
        RegisterLabelsScreens(r);
        RegisterDbAdminScreens(r);
        RegisterImportsScreens(r);
        RegisterOrdersScreens(r);
        RegisterReceivingScreens(r);
        RegisterReportsScreens(r);
        RegisterInventoryScreens(r);
        RegisterDespatchScreens(r);
        return true;
    }();
    (void)registered;
}

// What one click opened and showed.
struct TClickResult {
    QStringList windows;   // class names of the windows that opened
    bool expected = false; // one of them is (or derives from) the item's screen class
    QStringList errors;    // error messages shown
    QStringList overlaps;  // "window: parent: a / b"
    QStringList cut;       // "window: grid: column (value)" of texts cut short
};

class MenuClickTest : public ::testing::Test
{
protected:
    static constexpr int DemoAdmin = 101;

    void SetUp() override
    {
        QString error;
        m_db = DemoDatabase(error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        RegisterEveryLibrary();
        dm = std::make_unique<TdmMain>();
        window = std::make_unique<TfrmMDIMain>(gScreenRegistry());
        SetupMainWindow(*window, *dm);
        TMainWindowHooks hooks = window->hooks();
        hooks.login = [this](QWidget *) {
            TPgConnection &db = dm->dbMain();
            ConfigureTestConnection(db);
            db.SetDatabase(QString::fromStdString(m_db));
            db.Open();
            TUser &user = gCore->User();
            user.FUID = DemoAdmin;
            user.FUserNo = QStringLiteral("0101");
            user.FUserName = QStringLiteral("Ada");
            user.FUserSurname = QStringLiteral("Admin");
            gCore->LoadUserClients();
            // Every right there is, whatever the demo's access levels hold.
            TPgQuery q(&db, nullptr);
            user.FActions.clear();
            RunSQL(q, QStringLiteral("select upper(ACTNAME) from ACTIONS"));
            for (; !q.Eof(); q.Next())
                user.FActions << q.Fields(0).AsString();
            q.Close();
            user.FConnectionID =
                SelectInt(q,
                          QStringLiteral("insert into CONNECTIONS (CONNECTIONID, CLIENTGUID, APPVERSION, UID, PID) "
                                         "values (nextval('gen_connectionid'), '{menus}', '5.0.0.1', :U, 1) "
                                         "returning CONNECTIONID"),
                          {{QStringLiteral("U"), DemoAdmin}});
            q.Close();
            gDictionary->LoadDictionaryList();
            TLoginResult result;
            result.accepted = true;
            return result;
        };
        window->setHooks(hooks);
        window->resize(1600, 1000);
        window->show();
        window->Login();
        ASSERT_TRUE(dm->dbMain().Connected());
        // Closes whatever modal window is up, once it has been shown a moment and looked at.
        m_closer = new QTimer;
        m_closer->setInterval(10);
        QObject::connect(m_closer, &QTimer::timeout, [this] { closeModal(); });
        m_closer->start();
    }

    void TearDown() override
    {
        delete m_closer;
        if (window)
            closeChildren();
        window.reset();
        dm.reset();
        if (!m_db.empty())
            testdb::execIn(m_db, "delete from CONNECTIONS where CLIENTGUID = '{menus}'");
    }

    // The items under the top menu that open a screen, in menu order.
    static QList<const TMenuItemDef *> ScreenItems(const QString &topMenu)
    {
        QList<const TMenuItemDef *> items;
        for (const TMenuItemDef &def : MainMenuItems()) {
            if (!def.opensScreen())
                continue;
            const TMenuItemDef *top = &def;
            while (top->parent[0])
                top = FindMainMenuItem(top->parentName());
            if (top->itemName() == topMenu)
                items << &def;
        }
        return items;
    }

    // Opens the item's menus as a user does (each runs its own checks as it drops down)
    // and says whether the item can then be reached.
    bool dropDownTo(const TMenuItemDef &def)
    {
        QList<const TMenuItemDef *> chain;
        for (const TMenuItemDef *d = def.parent[0] ? FindMainMenuItem(def.parentName()) : nullptr; d;
             d = d->parent[0] ? FindMainMenuItem(d->parentName()) : nullptr)
            chain.prepend(d);
        for (const TMenuItemDef *d : chain) {
            QAction *action = window->menuItem(d->itemName());
            if (!action || !action->isVisible() || !action->isEnabled())
                return false;
            emit window->subMenu(d->itemName())->aboutToShow();
        }
        QAction *item = window->menuItem(def.itemName());
        return item && item->isVisible();
    }

    TClickResult click(const TMenuItemDef &def)
    {
        m_seen = {};
        m_expected = def.screenClassName().toLatin1();
        messages->clear();
        const QList<QWidget *> before = window->childScreens();
        window->clickItem(def.itemName());
        settle(100);
        for (QWidget *screen : window->childScreens()) {
            if (before.contains(screen))
                continue;
            m_seen.windows << QString::fromLatin1(screen->metaObject()->className());
            m_seen.expected = m_seen.expected || screen->inherits(m_expected.constData());
            for (const QString &o : Overlaps(screen))
                m_seen.overlaps << m_seen.windows.last() + QStringLiteral(": ") + o;
            for (const QString &c : CutTexts(screen))
                m_seen.cut << m_seen.windows.last() + QStringLiteral(": ") + c;
        }
        closeChildren();
        for (const ScriptedMessages::Entry &e : messages->shown())
            if (e.type == TMsgDlgType::mtError)
                m_seen.errors << e.text;
        return m_seen;
    }

    // Clicks every reachable screen item under the top menu; the items named in
    // knownOverlaps may overlap (being mended elsewhere). Gives the items it could not reach.
    QStringList clickEvery(const QString &topMenu, const QStringList &knownOverlaps = {})
    {
        QStringList unreachable;
        for (const TMenuItemDef *def : ScreenItems(topMenu)) {
            if (!dropDownTo(*def)) {
                unreachable << def->itemName();
                continue;
            }
            const QString name = def->itemName();
            EXPECT_TRUE(window->menuItem(name)->isEnabled()) << name.toStdString() << " is disabled with every right";
            const TClickResult r = click(*def);
            EXPECT_TRUE(r.expected) << name.toStdString() << " opened no " << def->screenClass << " but "
                                    << r.windows.join(", ").toStdString();
            EXPECT_TRUE(r.errors.isEmpty()) << name.toStdString() << ": " << r.errors.join('\n').toStdString();
            if (!knownOverlaps.contains(name)) {
                EXPECT_TRUE(r.overlaps.isEmpty()) << name.toStdString() << ":\n" << r.overlaps.join('\n').toStdString();
            }
            QStringList cut = r.cut;
            // The stock take screen's look-up lists are fitted on their own.
            cut.removeIf([](const QString &c) { return c.startsWith(QLatin1String("TfrmStocktake: cmb")); });
            EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << " cuts:\n" << cut.join('\n').toStdString();
        }
        return unreachable;
    }

    // Processes events for ms milliseconds, so that deferred work of an opening screen runs.
    static void settle(int ms) { Settle(ms); }

    void closeChildren() { CloseSubWindows(*window); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmMDIMain> window;

private:
    void closeModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            m_ticks = 0;
            return;
        }
        // Its layout settles in the events after it shows.
        if (m_current != modal) {
            m_current = modal;
            m_ticks = 0;
        }
        if (++m_ticks < 3)
            return;
        if (m_ticks == 3) {
            m_seen.windows << QString::fromLatin1(modal->metaObject()->className());
            m_seen.expected = m_seen.expected || modal->inherits(m_expected.constData());
            for (const QString &o : Overlaps(modal))
                m_seen.overlaps << m_seen.windows.last() + QStringLiteral(": ") + o;
            for (const QString &c : CutTexts(modal))
                m_seen.cut << m_seen.windows.last() + QStringLiteral(": ") + c;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::string m_db;
    QByteArray m_expected;
    QTimer *m_closer = nullptr;
    QPointer<QWidget> m_current;
    int m_ticks = 0;
    TClickResult m_seen;
};

} // namespace menuclick
