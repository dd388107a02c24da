/*
 * Drives four list-with-edit screens against a real PostgreSQL database, playing two stations at
 * once: the screen under test, and direct SQL that changes or removes its row behind its back.
 * Each case in the table names the query, key, field and SQL statements that one generic test body
 * needs, so adding a screen means adding a row. The fixture inserts one row per screen, opens the
 * edit panel on it and types new text. The tests then judge the save by the message shown, the
 * panel's visibility and the row as read back through SQL.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uLoadedRows.h"
#include "core/shell/udmMain.h"
#include "core/widgets/ufrmListEdit.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "setup/codes/ufrmCustomStatuses.h"
#include "setup/codes/ufrmOrderTypes.h"
#include "setup/codes/ufrmProductTypes.h"
#include "setup/couriers/ufrmServiceLevels.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>

// The list-with-edit screens: the panel opens on a listed row, another station saves or
// deletes that row, then this one presses Save.

namespace {

struct TScreenCase {
    const char *name;
    std::function<TfrmListEdit *()> make;
    const char *query, *key;
    // A variant because the keys differ in type: product types are located by a text code, the
    // other three by a number.
    QVariant id;
    const char *edit;   // the field this station types into
    const char *change; // another station's save of the row
    const char *remove;
    // For custom statuses this also filters on isvisible = 1, so a hidden row reads back as empty,
    // just as a deleted one does.
    const char *row; // the row as text afterwards
    const char *changed, *mine; // after the other's save; after this one's save read again
};

class ListEditSavesTest : public ::testing::Test
{
protected:
    // Also called by hand between cases, so it must work repeatedly within one test.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 9402;
        // The inserts below use fixed keys, so rows left over from an interrupted run have to go
        // first.
        Clean();
        // In the replica role PostgreSQL skips ordinary triggers, foreign-key checks among them,
        // so these rows need no supporting records. The role is set back to origin at the end of
        // the same batch.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into sysusers (uid, userno, username, usersurname, statusid) values (9402, 'LE942', 'LE', "
            "'Tester', 1001) on conflict do nothing;"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc, tranuid) values (94211, 'LEOT', 'LE type', 1);"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (94201, 'LESL', 'LE level');"
            "insert into producttypes (typeno, typedesc, createuid) values ('LEPT', 'LE product type', 1);"
            "insert into status (statusid, statusdesc, sortindex, statusgroup, statussubgroup, isvisible) values"
            " (94241, 'LE status', 1, 'Inventory', 'CUSTOM', 1);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The screen is destroyed before the data module, the same order the member declarations
        // give.
        screen.reset();
        Clean();
        dm.reset();
    }
    static void Clean()
    {
        testdb::exec("delete from ordertypes where ordertypeid = 94211; delete from servicelevels where "
                     "servicelevelid = 94201; delete from producttypes where typeno = 'LEPT';"
                     "delete from status where statusid = 94241; delete from sysusers where uid = 9402");
    }

    // The screen open with its panel on the case's row and this station's text typed.
    void OpenOnRow(const TScreenCase &c)
    {
        // The factory runs before reset() deletes the previous screen, so the two exist together
        // for a moment unless the caller has already reset it.
        screen.reset(c.make());
        screen->show();
        TPgQuery *list = screen->findChild<TPgQuery *>(QLatin1String(c.query));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Locate(QLatin1String(c.key), c.id));
        screen->PopupItem(QStringLiteral("miEdit"))->trigger();
        // isVisibleTo() asks whether the panel would show inside its screen, so the answer does
        // not depend on the window itself being on display.
        ASSERT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
        screen->findChild<QLineEdit *>(QLatin1String(c.edit))->setText(QStringLiteral("Mine"));
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmListEdit> screen;
};

// In each case the other station changes a column that this one does not type into. For order
// types the code becomes LEO2: a refused save leaves "LEO2/LE type", and the save after a fresh
// read gives "LEO2/Mine". The product type change touches only createuid, which the row text
// leaves out, so its expected text stays the original one.
const TScreenCase kCases[] = {
    {"order types", [] { return new TfrmOrderTypes; }, "qryOrderTypes", "ORDERTYPEID", 94211, "edtDescription",
     "update ordertypes set ordertypeno = 'LEO2' where ordertypeid = 94211",
     "delete from ordertypes where ordertypeid = 94211",
     "select ordertypeno || '/' || ordertypedesc from ordertypes where ordertypeid = 94211", "LEO2/LE type",
     "LEO2/Mine"},
    {"service levels", [] { return new TfrmServiceLevels; }, "qryServiceLevels", "SERVICELEVELID", 94201,
     "edtDescription", "update servicelevels set servicelevelcode = 'LES2' where servicelevelid = 94201",
     "delete from servicelevels where servicelevelid = 94201",
     "select servicelevelcode || '/' || serviceleveldesc from servicelevels where servicelevelid = 94201",
     "LES2/LE level", "LES2/Mine"},
    {"product types", [] { return new TfrmProductTypes; }, "qryTypes", "TYPENO", QStringLiteral("LEPT"),
     "edtDescription", "update producttypes set createuid = 2 where typeno = 'LEPT'",
     "delete from producttypes where typeno = 'LEPT'",
     "select typedesc from producttypes where typeno = 'LEPT'", "LE product type", "Mine"},
    {"custom statuses", [] { return new TfrmCustomStatuses; }, "qryStatuses", "STATUSID", 94241, "edtStatus",
     "update status set sortindex = 4 where statusid = 94241", "update status set isvisible = 0 where statusid = 94241",
     "select statusdesc || '/' || sortindex from status where statusid = 94241 and isvisible = 1", "LE status/4",
     "Mine/4"},
};

TEST_F(ListEditSavesTest, ASaveOverAnotherStationsSaveOrDeleteIsRefusedAndTheirsKept)
{
    for (const TScreenCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // Another station saves the row between this one's Edit and Save.
        OpenOnRow(c);
        testdb::exec(c.change);
        messages->clear();
        screen->SaveClick();
        EXPECT_EQ(messages->last(), RecordChangedText);
        EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
        // A refusal must not leave a transaction open on the screen's connection.
        EXPECT_FALSE(dm->dbMain().InTransaction());
        EXPECT_EQ(testdb::scalar(c.row), c.changed);

        // Read again, the same edit goes through.
        screen.reset();
        // A new screen reads the row with the other station's change in it, so the comparison at
        // save time now matches.
        OpenOnRow(c);
        messages->clear();
        screen->SaveClick();
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get()));
        EXPECT_EQ(testdb::scalar(c.row), c.mine);

        // Deleted by another station: said so, nothing written in its place.
        OpenOnRow(c);
        testdb::exec(c.remove);
        messages->clear();
        screen->SaveClick();
        EXPECT_EQ(messages->last(), RecordGoneText);
        EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
        // An empty result means the save neither revived the row nor inserted a new one.
        EXPECT_EQ(testdb::scalar(c.row), "");
        screen.reset();
        // Puts the deleted row back and starts the next case with a new data module.
        TearDown();
        SetUp();
    }
}

TEST_F(ListEditSavesTest, TheSaveComparesTheRowAsShownWhenThePanelOpenedEvenAfterTheListIsReadAgain)
{
    const TScreenCase &c = kCases[0];
    OpenOnRow(c);
    testdb::exec(c.change);
    // The cast relies on the first entry of kCases being the order types screen. The list now
    // holds LEO2, yet the save must still be refused, because the panel was opened on the earlier
    // values.
    static_cast<TfrmOrderTypes *>(screen.get())->ShowOrderTypes();
    messages->clear();
    screen->SaveClick();
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_EQ(testdb::scalar(c.row), c.changed);
}

} // namespace
