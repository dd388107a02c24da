/*
 * Checks how screens take translations and column colours from global tables and keep their grid
 * layouts in an ini file between openings. Most tests create a screen, show it, close it and flush
 * its deferred deletion, then read the ini file, the messages or a second screen of the same kind.
 * The dictionary, the colours and the path of the settings file are shared state that has to be
 * set before a screen is created. Sections are named after the form and the grid, so the object
 * names are part of the file format.
 */
#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/grid/uFormSettings.h"
#include "core/shell/udmMain.h"
#include "core/widgets/ufrmBase.h"
#include "core/shell/ufrmConnections.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives an empty text when the file can't be opened, so a missing file shows up as a failed
// comparison of contents. Text mode turns line ends into \n on every platform.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// A small screen with one grid and two captions. Its object names make up the section
// frmOrders.grdOrderHeaders, and the HelpContext property of 1 marks the label and the check box
// for translation.
class TfrmOrders : public TfrmBase
{
public:
    explicit TfrmOrders(QWidget *owner = nullptr) : TfrmBase(owner)
    {
        setObjectName(QStringLiteral("frmOrders"));
        setWindowTitle(QStringLiteral("Orders"));
        grdOrderHeaders = new TDBGrid(this);
        grdOrderHeaders->setObjectName(QStringLiteral("grdOrderHeaders"));
        for (const char *field : {"ORDERNO", "SKUNO", "QTY", "SECRET"})
            grdOrderHeaders->AddColumn(QString::fromLatin1(field));
        lblClient = new QLabel(QStringLiteral("Client"), this);
        lblClient->setProperty("HelpContext", 1);
        chkSite = new QCheckBox(QStringLiteral("Site"), this);
        chkSite->setProperty("HelpContext", 1);
    }
    TDBGrid *grdOrderHeaders;
    QLabel *lblClient;
    QCheckBox *chkSite;
};

// Each test gets its own temporary folder for the settings file, so it starts without saved
// layouts and leaves the user's file alone.
class FormSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->SetSettingsFile(dir.filePath("Zarn5.ini"));
    }
    void TearDown() override
    {
        // The description set by addWord picks out the test's own words, so other dictionary rows
        // stay. The colours are global and would reach the next test.
        testdb::exec("delete from systemkeys where key_desc = 'form settings test'");
        gColumnColours.clear();
    }
    // Only writes the table; gDictionary sees the word after LoadDictionaryList. The value [none]
    // switches an item off instead of renaming it.
    void addWord(const char *name, const char *value)
    {
        testdb::exec(std::string("insert into systemkeys (key_name, key_type, key_value, key_desc) values ('") + name
                     + "', 'Dictionary', '" + value + "', 'form settings test')");
    }

    // Declared first and so destroyed last, which keeps messages scripted while the data module
    // goes.
    ScopedScriptedMessages messages;
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
};

} // namespace

TEST_F(FormSettingsTest, SavedLayoutReadsBackAndSkipsLostFields)
{
    TDBGrid grid;
    for (const char *field : {"ORDERNO", "SKUNO", "QTY"})
        grid.AddColumn(QString::fromLatin1(field));
    // Moves QTY to the front, giving QTY, ORDERNO, SKUNO. The indexes in the next lines count in
    // this new order.
    grid.MoveColumn(2, 0);
    grid.Columns(0).SetWidth(120);
    grid.Columns(1).SetVisible(false);
    grid.Columns(2).SetExpanded(true);
    grid.SetSortFields(QStringLiteral("QTY DESC,SKUNO"));

    TIniFile ini(dir.filePath("layout.ini"));
    ini.WriteString(QStringLiteral("frmOther.grdOther"), QStringLiteral("Columns"), QStringLiteral("0"));
    SaveGridLayout(grid, ini, QStringLiteral("frmOrders.grdOrderHeaders"));
    // Saving twice has to give the same section once, and the section of the other form above it
    // has to stay.
    SaveGridLayout(grid, ini, QStringLiteral("frmOrders.grdOrderHeaders")); // erased and written again
    ASSERT_TRUE(ini.UpdateFile());
    // Each entry is field, width, visible and expanded, in display order: QTY,120,1,0 is 120 wide,
    // shown and not expanded. The untouched columns keep their width of 64.
    EXPECT_EQ(readAll(ini.FileName()), "[frmOther.grdOther]\nColumns=0\n\n"
                                       "[frmOrders.grdOrderHeaders]\nColumns=3\n"
                                       "Column1=QTY,120,1,0\nColumn2=ORDERNO,64,0,0\nColumn3=SKUNO,64,1,1\n"
                                       "OrderFields=QTY DESC,SKUNO\n\n");

    // The grid lost ORDERNO and gained NOTES since: the rest still follows the layout.
    TDBGrid later;
    for (const char *field : {"NOTES", "SKUNO", "QTY"})
        later.AddColumn(QString::fromLatin1(field));
    // Read from disk through a new TIniFile, so the values come from what UpdateFile wrote.
    LoadGridLayout(later, TIniFile(ini.FileName()), QStringLiteral("frmOrders.grdOrderHeaders"));
    ASSERT_EQ(later.ColumnCount(), 3);
    // ORDERNO is skipped and SKUNO moves up to its place; NOTES, unknown to the layout, goes to
    // the end.
    EXPECT_EQ(later.Columns(0).FieldName(), "QTY");
    EXPECT_EQ(later.Columns(0).Width(), 120);
    EXPECT_EQ(later.Columns(1).FieldName(), "SKUNO");
    EXPECT_TRUE(later.Columns(1).Expanded());
    EXPECT_TRUE(later.Columns(1).Visible());
    EXPECT_EQ(later.Columns(2).FieldName(), "NOTES");
    EXPECT_EQ(later.SortFields(), "QTY DESC,SKUNO");
}

TEST_F(FormSettingsTest, ColumnColours)
{
    const QStringList colours{QStringLiteral("SKUNO=$000080FF"), QStringLiteral("QTY=$00FF0000")};
    // The bytes run blue, green, red from the left: $000080FF has blue 00, green 80 and red FF,
    // which is 255, 128, 0. Field names are compared without case, and a field not listed gives an
    // invalid colour.
    EXPECT_EQ(ColumnColour(colours, QStringLiteral("SKUNO")), QColor(255, 128, 0));
    EXPECT_EQ(ColumnColour(colours, QStringLiteral("qty")), QColor(0, 0, 255));
    EXPECT_FALSE(ColumnColour(colours, QStringLiteral("ORDERNO")).isValid());
}

TEST_F(FormSettingsTest, ShownScreenIsTranslatedColouredAndKeepsItsLayout)
{
    addWord("SECRET", "[none]");
    addWord("QTY", "Amount");
    addWord("CLIENT", "Principal");
    addWord("SITE", "[none]");
    addWord("ORDERS", "Jobs");
    // The dictionary and the colours have to be in place before the screen is created, as nothing
    // tells it of changes afterwards.
    gDictionary->LoadDictionaryList();
    gColumnColours = QStringList{QStringLiteral("SKUNO=$000080FF")};

    auto *orders = new TfrmOrders;
    ASSERT_TRUE(orders->Opened());
    orders->show();
    TDBGrid *grid = orders->grdOrderHeaders;
    EXPECT_EQ(orders->windowTitle(), "Jobs");
    // What [none] does depends on the item: the column is hidden, while the check box further down
    // is disabled.
    EXPECT_FALSE(grid->FindColumn(QStringLiteral("SECRET"))->Visible());
    EXPECT_EQ(grid->FindColumn(QStringLiteral("QTY"))->Title(), "Amount");
    EXPECT_EQ(grid->FindColumn(QStringLiteral("SKUNO"))->Color(), QColor(255, 128, 0));
    EXPECT_FALSE(grid->FindColumn(QStringLiteral("ORDERNO"))->Color().isValid());
    EXPECT_EQ(orders->lblClient->text(), "Principal");
    EXPECT_FALSE(orders->chkSite->isEnabled());

    // SKUNO goes from second to first place, so Columns(0) is SKUNO in the lines that follow.
    grid->MoveColumn(1, 0);
    grid->Columns(0).SetWidth(99);
    grid->SetSortFields(QStringLiteral("SKUNO DESC"));
    orders->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out. Sending the
    // deferred deletes by hand makes sure the screen is gone before the file is read.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString saved = readAll(gCore->SettingsFile());
    EXPECT_TRUE(saved.contains("[frmOrders.grdOrderHeaders]\nColumns=4\nColumn1=SKUNO,99,1,0\n")) << saved.toStdString();

    auto *again = new TfrmOrders;
    again->show();
    EXPECT_EQ(again->grdOrderHeaders->Columns(0).FieldName(), "SKUNO");
    EXPECT_EQ(again->grdOrderHeaders->Columns(0).Width(), 99);
    EXPECT_EQ(again->grdOrderHeaders->SortFields(), "SKUNO DESC");
    again->close();
}

TEST_F(FormSettingsTest, SavingKeepsTheOtherFormsAndTheLinesItDoesNotWrite)
{
    const QString path = gCore->SettingsFile();
    {
        // The inner block closes the file, so the text is on disk before the screen opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("; written by hand\n[frmOther.grdOther]\n# keep this note\nColumns=1\nColumn1=A,50,1,0\n\n"
                "[frmOrders.grdOrderHeaders]\n; an old note of this grid\nColumns=0\n");
    }
    auto *orders = new TfrmOrders;
    orders->show();
    orders->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString saved = readAll(path);
    EXPECT_TRUE(saved.startsWith("; written by hand\n[frmOther.grdOther]\n# keep this note\nColumns=1\n"
                                 "Column1=A,50,1,0\n\n"))
        << saved.toStdString();
    // The hand-written section said Columns=0; it is replaced by one listing the four columns of
    // the screen.
    EXPECT_TRUE(saved.contains("[frmOrders.grdOrderHeaders]\nColumns=4\n")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("an old note")); // the grid's own section is written anew
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(FormSettingsTest, AFileThatCannotBeReadIsLeftAsItIs)
{
    // A folder where the file should be: it exists and cannot be read as a file.
    const QString path = dir.filePath("Unreadable.ini");
    ASSERT_TRUE(QDir().mkdir(path));
    gCore->SetSettingsFile(path);
    // Two screens, each opened and closed, so a warning given per screen would be counted twice.
    for (int i = 0; i < 2; ++i) {
        auto *orders = new TfrmOrders;
        orders->show();
        orders->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The folder must be neither replaced by a file nor given one inside.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    ASSERT_EQ(messages->count(), 1); // once, not at every screen
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(messages->last().contains(QDir::toNativeSeparators(path))) << messages->last().toStdString();
}

TEST_F(FormSettingsTest, AFileThatCannotBeWrittenIsReportedOnce)
{
    // QFile doesn't create missing folders, so writing fails. Unlike the folder in the test
    // before, this path doesn't exist at all, and the one message is about saving and not about
    // reading.
    const QString path = dir.filePath("missing-folder/Zarn5.ini");
    gCore->SetSettingsFile(path);
    for (int i = 0; i < 2; ++i) {
        auto *orders = new TfrmOrders;
        orders->show();
        orders->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(messages->last().startsWith("Your grid settings could not be saved to \""
                                            + QDir::toNativeSeparators(path) + "\"."))
        << messages->last().toStdString();
}

TEST_F(FormSettingsTest, NoSettingsFileSavesNothing)
{
    gCore->SetSettingsFile(QString());
    auto *orders = new TfrmOrders;
    orders->show();
    orders->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looks at every file in the folder, so one written under an unexpected name is caught too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(FormSettingsTest, MenusAreTranslated)
{
    addWord("ORDERS", "Jobs");
    addWord("ZONES", "[none]");
    gDictionary->LoadDictionaryList();
    QWidget form;
    auto *bar = new QMenuBar(&form);
    QMenu *top = bar->addMenu(QStringLiteral("Orders"));
    // Has no HelpContext, so its text stays although the dictionary knows the word Orders. The
    // title of the top menu is translated without such a mark.
    QAction *plain = top->addAction(QStringLiteral("Orders list"));
    QAction *marked = top->addAction(QStringLiteral("Orders"));
    marked->setProperty("HelpContext", 1);
    QAction *none = top->addAction(QStringLiteral("Zones"));
    none->setProperty("HelpContext", 1);
    TranslateMenus(&form);
    EXPECT_EQ(top->title(), "Jobs");
    EXPECT_EQ(plain->text(), "Orders list");
    EXPECT_EQ(marked->text(), "Jobs");
    // For a menu entry [none] must not end up as the caption: the text stays as it was.
    EXPECT_EQ(none->text(), "Zones");
}

TEST_F(FormSettingsTest, ConnectionsListKeepsItsLayoutAndSortOrder)
{
    // TearDown removes only dictionary words, so these rows are deleted at the end of this test.
    testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) "
                 "values (9101, 'T9101', 'Cora', 'Nett', 1001)");
    testdb::exec("insert into connections (connectionid, clientguid, clientip, appversion, uid, connectdate, "
                 "activitydate, activitydesc) values (9101, 'g1', '10.0.0.1', '5.0', 9101, now() - interval '2 hour', now(), 'Orders'), "
                 "(9102, 'g2', '10.0.0.2', '5.0', 9101, now() - interval '1 hour', now(), 'Zones')");
    auto *list = new TfrmConnections;
    ASSERT_TRUE(list->Opened());
    list->show();
    TDBGrid *grid = list->grdConnections();
    EXPECT_EQ(list->qryConnections()->RecordCount(), 2);
    grid->SetSortFields(QStringLiteral("CONNECTIONID DESC"));
    // The new order takes effect with the refresh: descending by id puts 9102 first.
    list->RefreshList();
    EXPECT_EQ(list->qryConnections()->FieldByName(QStringLiteral("CONNECTIONID")).AsInteger(), 9102);
    grid->FindColumn(QStringLiteral("CLIENTIP"))->SetVisible(false);
    list->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto *again = new TfrmConnections;
    again->show();
    EXPECT_FALSE(again->grdConnections()->FindColumn(QStringLiteral("CLIENTIP"))->Visible());
    EXPECT_EQ(again->grdConnections()->SortFields(), "CONNECTIONID DESC");
    // USERNAME in this query is the first name and surname joined, not the plain column of
    // sysusers.
    EXPECT_EQ(again->qryConnections()->FieldByName(QStringLiteral("USERNAME")).AsString(), "Cora Nett");
    again->close();
    // The list is destroyed before the rows it shows are deleted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testdb::exec("delete from connections where connectionid in (9101, 9102); delete from sysusers where uid = 9101");
}

TEST_F(FormSettingsTest, AHugeColumnCountOrManySectionsLoadAtOnce)
{
    const QString path = dir.filePath("hostile.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The count is the largest 32-bit int, but just two entries follow. A loader that trusted
        // the count would take over two billion steps, so it has to stop by the entries it finds.
        // NOSUCH is no column of the grid and is passed over.
        QByteArray text = "[frmOrders.grdOrderHeaders]\nColumns=2147483647\nColumn1=QTY,90,1,0\n"
                          "Column2=NOSUCH,10,1,0\nOrderFields=QTY\n";
        // Many sections, each read once: reading stays linear.
        for (int n = 0; n < 50000; ++n)
            text += "[frmOther" + QByteArray::number(n) + ".grd]\nColumns=1\nColumn1=X,1,1,0\n";
        file.write(text);
    }
    TDBGrid grid;
    for (const char *field : {"ORDERNO", "QTY"})
        grid.AddColumn(QString::fromLatin1(field));
    const TIniFile ini(path);
    // Section and key names are found regardless of case, here for the last of the 50000 sections.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("FRMOTHER49999.GRD")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("frmother123.grd"), QStringLiteral("column1")), "X,1,1,0");
    LoadGridLayout(grid, ini, QStringLiteral("frmOrders.grdOrderHeaders"));
    // QTY takes first place from the layout, and ORDERNO, which has no entry, follows it.
    EXPECT_EQ(grid.Columns(0).FieldName(), "QTY");
    EXPECT_EQ(grid.Columns(0).Width(), 90);
    EXPECT_EQ(grid.Columns(1).FieldName(), "ORDERNO");
    EXPECT_EQ(grid.SortFields(), "QTY");
}
