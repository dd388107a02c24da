/*
 * Exercises how TCore keeps the text of an integration file, either in the filedata column of its
 * intfiles row or in a file below a base folder, with the row then holding "@" and the relative
 * path. Two systemkeys entries choose the place, and tests switch them through setKeys. The save
 * helper updates the row in a transaction and afterwards tells the TIntFileSave object how it
 * ended, so that file and row agree; reading follows the reference back. Other tests cover file
 * naming, refused references, missing rows and missing settings. Rows use ids from 9100 to 9199,
 * the range that TearDown clears.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// The result already includes the surrounding apostrophes, and one inside the text, as in O'Brien,
// is escaped. Callers must not add their own.
std::string quoted(const QString &s)
{
    return str(TPgConnection::QuoteLiteral(s));
}

// The history checks spell this number out, as in "4711 Contents Updated", so both must change
// together.
constexpr int kUser = 4711;

class IntFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a temporary folder the fatal failure ends SetUp and the test body is skipped.
        // TearDown still runs, and resetting an empty dm does no harm.
        ASSERT_TRUE(base.isValid());
        dm = std::make_unique<TdmMain>();
        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.Open();
        // Read after the data module has been built. The fixture borrows this pointer and does not
        // delete it.
        core = gCore;
        core->User().FUID = kUser;
        // Starts with external storage off and no base folder, whatever an earlier run left in
        // systemkeys.
        setKeys("False", "");
    }

    void TearDown() override
    {
        // The data module goes before the clean-up, so its connection is out of use when testdb
        // deletes the rows.
        dm.reset();
        // History rows refer to intfiles by intfileid and are therefore deleted first.
        testdb::exec("delete from intfilehistory where intfileid between 9100 and 9199;"
                     "delete from intfiles where intfileid between 9100 and 9199");
        setKeys("False", "");
        // The default locale is process-wide, and the month folder test sets it to German.
        QLocale::setDefault(QLocale::c());
    }

    // Both statements are updates, so the two keys must already exist in systemkeys; a missing one
    // would leave the setting unchanged without an error. The storage text is pasted in raw, while
    // the path is quoted because a temporary folder's name can hold any character.
    static void setKeys(const std::string &storage, const QString &path)
    {
        testdb::exec("update systemkeys set key_value = '" + storage
                     + "' where key_name = 'EXTERNAL_INTFILES_BLOB_STORAGE';"
                       "update systemkeys set key_value = " + quoted(path)
                     + " where key_name = 'EXTERNAL_INTFILES_BLOB_PATH'");
    }

    // The upload date decides the folder of an external file: the default gives 2024\02_FEB. The
    // row starts with status 1012 and the saves write 1014, so the status shows whether a save
    // reached the row.
    static void addRow(int id, const QString &data, const std::string &uploaded = "2024-02-03 10:15:00")
    {
        testdb::exec("insert into intfiles (intfileid, filedata, uploaddate, statusid) values (" + std::to_string(id)
                     + ", " + quoted(data) + ", '" + uploaded + "', 1012)");
    }

    // Joins text and status so that one comparison covers both, for example "third|1014". The
    // coalesce is needed because joining a null in SQL would make the whole result null.
    static std::string rowOf(int id)
    {
        return testdb::scalar("select coalesce(filedata, 'NULL') || '|' || statusid from intfiles where intfileid = "
                              + std::to_string(id));
    }

    // Rows without a trandate are left out, so an entry in the result also proves that its date
    // was set. No order is requested; the tests expect entries with identical text, where order
    // makes no difference.
    static std::string historyOf(int id)
    {
        return testdb::scalar("select string_agg(tranuid || ' ' || trandesc, ', ') from intfilehistory "
                              "where intfileid = " + std::to_string(id) + " and trandate is not null");
    }

    // Saves in a transaction of its own and settles the files as a caller does.
    QString save(int id, const QString &contents, bool commit = true)
    {
        // The database decides first and the files follow: Committed() after Commit(),
        // RolledBack() after Rollback(). Settling the files earlier could remove one that the row
        // still refers to if the commit then failed.
        TPgTransaction transaction(dm->dbMain());
        TCore::TIntFileSave files;
        QString name;
        const QString returned = core->UpdateIntFileData(core->Query(), id, name, 1014, contents, &files);
        // The name comes back twice, as the return value and through the reference argument, and
        // both must agree.
        EXPECT_EQ(returned, name);
        if (commit) {
            transaction.Commit();
            files.Committed();
        } else {
            transaction.Rollback();
            files.RolledBack();
        }
        return name;
    }

    // References are stored with backslashes, so the path is joined with one and IntFileLocalPath
    // turns it into a path that this system can open.
    QString local(const QString &relative) const { return TCore::IntFileLocalPath(base.path() + "\\" + relative); }

    // A file that cannot be opened gives "<missing>", which keeps it apart from an empty file.
    static QString fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    static void writeFile(const QString &path, const QByteArray &data)
    {
        // Opening a file for writing does not create its folder, so the parent path is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QStringList filesIn(const QString &relativeFolder) const
    {
        return QDir(local(relativeFolder)).entryList(QDir::Files);
    }

    // Folds both outcomes into one string, "read: " plus the contents or the exception's message,
    // so that a table of cases needs just one expected value.
    QString readError(int id)
    {
        QString contents, fullName;
        try {
            core->ReadIntFileData(core->Query(), id, contents, fullName);
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("read: ") + contents;
    }

    // Declared first and so destroyed last: the temporary folder is deleted after the members that
    // may have used it.
    QTemporaryDir base;
    std::unique_ptr<TdmMain> dm;
    TCore *core = nullptr;
};

} // namespace

TEST_F(IntFilesTest, WithoutExternalStorageTheTextStaysInTheRow)
{
    addRow(9101, "old");
    // Umlauts, an apostrophe and CR LF line ends must all survive the trip through the SQL literal
    // and back.
    const QString text = QStringLiteral("H|1|ÄÖÜ\r\nD|2|O'Brien\r\n");
    EXPECT_EQ(save(9101, text), "");
    EXPECT_EQ(rowOf(9101), str(text) + "|1014");
    EXPECT_EQ(historyOf(9101), "4711 Contents Updated");

    // Both start as "x" so that an output argument the call left untouched would show.
    QString contents = "x", fullName = "x";
    EXPECT_EQ(core->ReadIntFileData(core->Query(), 9101, contents, fullName), text);
    EXPECT_EQ(contents, text);
    EXPECT_EQ(fullName, "");

    // With a base folder set the full name of a text kept in the row is that folder.
    setKeys("False", base.path());
    core->ReadIntFileData(core->Query(), 9101, contents, fullName);
    EXPECT_EQ(contents, text);
    EXPECT_EQ(fullName, TCore::IntFileLocalPath(base.path() + "\\"));
}

TEST_F(IntFilesTest, ExternalStorageFilesUnderYearAndMonthAndEachSaveReplacesTheFile)
{
    setKeys("True", base.path()); // no trailing separator: one is added
    addRow(9102, "inline text");

    const QString first = save(9102, "first");
    // Year, month number with English abbreviation, then 32 digits or capital letters. The upload
    // date 2024-02-03 gives 2024\02_FEB.
    const QRegularExpression form(QStringLiteral("^2024\\\\02_FEB\\\\[0-9A-Z]{32}\\.TXT$"));
    EXPECT_TRUE(form.match(first).hasMatch()) << str(first);
    EXPECT_TRUE(QFileInfo(local("2024")).isDir());
    EXPECT_TRUE(QFileInfo(local("2024\\02_FEB")).isDir());
    EXPECT_EQ(rowOf(9102), "@" + str(first) + "|1014");
    EXPECT_EQ(fileText(local(first)), "first");

    QString contents, fullName;
    core->ReadIntFileData(core->Query(), 9102, contents, fullName);
    EXPECT_EQ(contents, "first");
    EXPECT_EQ(fullName, local(first));

    // The second save keeps the reference: the one file now holds the new text.
    const QString second = save(9102, "second");
    EXPECT_EQ(second, first);
    // Section 2 of the reference is the bare file name, after year and month. Comparing the whole
    // listing also proves that the second save left no extra file.
    EXPECT_EQ(filesIn("2024\\02_FEB"), QStringList{first.section('\\', 2)});
    EXPECT_EQ(fileText(local(first)), "second");
    EXPECT_EQ(rowOf(9102), "@" + str(first) + "|1014");
    EXPECT_EQ(historyOf(9102), "4711 Contents Updated, 4711 Contents Updated");

    // Switching external storage off puts the text back into the row; the file goes.
    setKeys("False", base.path());
    // Only the switch was changed: the base folder stays set, because the row still refers to a
    // file below it that this save has to remove.
    EXPECT_EQ(save(9102, "third"), "");
    EXPECT_EQ(rowOf(9102), "third|1014");
    EXPECT_TRUE(filesIn("2024\\02_FEB").isEmpty());
}

TEST_F(IntFilesTest, SavingTwiceWithoutSettlingWritesOneFile)
{
    setKeys("True", base.path());
    addRow(9105, "inline text");
    QString names[2];
    const char *texts[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        TPgTransaction transaction(dm->dbMain());
        // No TIntFileSave is passed, so nobody reports the commit. The second save must still
        // reuse the stored reference and write into the same file.
        core->UpdateIntFileData(core->Query(), 9105, names[i], 1014, texts[i]);
        transaction.Commit();
    }
    EXPECT_FALSE(names[0].isEmpty());
    EXPECT_EQ(names[1], names[0]);
    EXPECT_EQ(filesIn("2024\\02_FEB"), QStringList{names[0].section('\\', 2)});
    EXPECT_EQ(fileText(local(names[0])), "second");
    EXPECT_EQ(rowOf(9105), "@" + str(names[0]) + "|1014");
    EXPECT_EQ(readError(9105), "read: second");
}

TEST_F(IntFilesTest, ARolledBackSaveLeavesTheOldFileAndRow)
{
    // The base folder ends with a separator here, the counterpart to the test that passes it
    // without one.
    setKeys("True", base.path() + "/");
    addRow(9103, "inline");
    const QString first = save(9103, "committed");

    // Under rollback a name still comes back, since the text had been given an external file by
    // then. The checks below show that this file is gone and the committed one is untouched.
    EXPECT_FALSE(save(9103, "rolled back", false).isEmpty());
    EXPECT_EQ(rowOf(9103), "@" + str(first) + "|1014");
    EXPECT_EQ(filesIn("2024\\02_FEB"), QStringList{first.section('\\', 2)});
    EXPECT_EQ(fileText(local(first)), "committed");
    EXPECT_EQ(historyOf(9103), "4711 Contents Updated");

    // A save whose history row the database refuses removes the file it had written.
    testdb::exec("create or replace function intfiles_test_refuse() returns trigger language plpgsql as "
                 "$$ begin raise exception 'refused'; end $$;"
                 "create trigger intfiles_test_refuse before insert on intfilehistory for each row "
                 "when (new.intfileid = 9103) execute function intfiles_test_refuse()");
    {
        // The extra scope ends this transaction, which is neither committed nor rolled back by
        // hand, before the trigger is dropped and the row is read through testdb.
        TPgTransaction transaction(dm->dbMain());
        QString name;
        TCore::TIntFileSave files;
        EXPECT_THROW(core->UpdateIntFileData(core->Query(), 9103, name, 1014, "refused", &files), Exception);
        // The caller's name stays empty when the save throws.
        EXPECT_EQ(name, "");
    }
    testdb::exec("drop trigger intfiles_test_refuse on intfilehistory; drop function intfiles_test_refuse()");
    EXPECT_EQ(rowOf(9103), "@" + str(first) + "|1014");
    EXPECT_EQ(filesIn("2024\\02_FEB"), QStringList{first.section('\\', 2)});
}

TEST_F(IntFilesTest, ReferencesAreReadFromTheBaseFolderOnly)
{
    setKeys("False", base.path());
    // UTF-8 bytes with a byte order mark in front; reading must drop the mark and decode the last
    // two bytes to é. A hex escape runs on over hex digits, so the text after \xBF must not begin
    // with 0-9 or A-F.
    writeFile(local("2024\\01_JAN\\ABC.TXT"), "\xEF\xBB\xBFH|from file|\xC3\xA9\r\n");
    const QString outside = QStringLiteral("Integration file reference refused: \"%1\" does not name a file "
                                           "inside EXTERNAL_INTFILES_BLOB_PATH.");
    struct Case
    {
        QString data;
        QString expected;
    };
    // A row whose file is missing is the file's error: the row itself is there.
    const QString missing = QStringLiteral("Cannot open file \"%1\". ")
                                .arg(QDir::toNativeSeparators(local("2024\\01_JAN\\NONE.TXT")));
    // The refused references climb out with "..", at the start or further in and with either
    // slash, or begin at a root, a network share or a drive. A lone "@" names no file and is
    // refused too, whereas an empty column is simply an empty text.
    const Case cases[] = {
        {"@2024\\01_JAN\\ABC.TXT", "read: H|from file|é\r\n"},
        {"@2024\\01_JAN\\NONE.TXT", missing},
        {"@..\\..\\etc\\passwd", outside.arg("@..\\..\\etc\\passwd")},
        {"@2024\\..\\..\\x.TXT", outside.arg("@2024\\..\\..\\x.TXT")},
        {"@2024/../../x.TXT", outside.arg("@2024/../../x.TXT")},
        {"@/etc/passwd", outside.arg("@/etc/passwd")},
        {"@\\\\server\\share\\x.TXT", outside.arg("@\\\\server\\share\\x.TXT")},
        {"@C:\\Windows\\win.ini", outside.arg("@C:\\Windows\\win.ini")},
        {"@", outside.arg("@")},
        {"", "read: "},
    };
    // Rows are numbered in table order, so the third case gets 9112. The save at the end of this
    // test relies on that id, and a case inserted before it would shift it.
    int id = 9110;
    for (const Case &c : cases) {
        addRow(id, c.data);
        const QString error = readError(id);
        if (c.expected == missing) // followed by the system's reason
            EXPECT_TRUE(error.startsWith(missing) && error.size() > missing.size()) << str(error);
        else
            EXPECT_EQ(error, c.expected) << str(c.data);
        ++id;
    }
    EXPECT_EQ(readError(9199), "Integration file not found.");

    // A refused reference is not replaced by a save either.
    QString name;
    TPgTransaction transaction(dm->dbMain());
    EXPECT_THROW(core->UpdateIntFileData(core->Query(), 9112, name, 1014, "x", nullptr), Exception);
}

TEST_F(IntFilesTest, AMissingBaseFolderSettingIsNamed)
{
    // The row points to an external file while SetUp has left the base folder empty.
    addRow(9104, "@2024\\01_JAN\\ABC.TXT");
    EXPECT_EQ(readError(9104), "EXTERNAL_INTFILES_BLOB_PATH not defined in SYSTEMKEYS.");

    // A path of blanks counts as not set.
    setKeys("True", "  ");
    TPgTransaction transaction(dm->dbMain());
    QString name;
    try {
        core->UpdateIntFileData(core->Query(), 9104, name, 1014, "x", nullptr);
        FAIL() << "saved without a base folder";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "EXTERNAL_INTFILES_BLOB_PATH not defined in SYSTEMKEYS.");
    }
}

TEST_F(IntFilesTest, SavingAMissingRowWritesNothing)
{
    // Row 9198 is never added. Both kinds of storage are tried, because with external storage a
    // file could be written before the row is missed.
    for (const std::string storage : {"False", "True"}) {
        setKeys(storage, base.path());
        TPgTransaction transaction(dm->dbMain());
        QString name;
        try {
            core->UpdateIntFileData(core->Query(), 9198, name, 1014, "x", nullptr);
            // ADD_FAILURE rather than FAIL, so the loop goes on to the other kind of storage.
            ADD_FAILURE() << storage << ": saved a missing row";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "Integration file not found.") << storage;
        }
    }
    EXPECT_EQ(testdb::scalar("select count(*) from intfilehistory where intfileid = 9198"), "0");
    // Not even a year folder may exist, so the row has to be checked before any folder is made.
    EXPECT_TRUE(QDir(base.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(IntFilesTest, MonthFoldersUseEnglishNamesWhateverTheLanguage)
{
    // German abbreviations would differ for several months, such as MAI for MAY or DEZ for DEC, so
    // a name taken from the default locale would be noticed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int month = 1; month <= 12; ++month) {
        QString relative;
        // The year 987 shows the padding to four digits: March must give 0987\03_MAR.
        core->MakeExternalFileName(8, base.path(), relative, true, ".TXT", QDate(987, month, 28));
        const QString folder = QStringLiteral("0987\\%1_%2").arg(month, 2, 10, QChar('0')).arg(names[month - 1]);
        EXPECT_EQ(relative.section('\\', 0, 1), folder);
        EXPECT_TRUE(QFileInfo(local(folder)).isDir()) << str(folder);
    }
}

TEST_F(IntFilesTest, ANewNameAvoidsExistingFiles)
{
    const QString chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Names of one character leave 36 possibilities, and starting at 1 occupies all of them except
    // 0.
    for (int i = 1; i < chars.size(); ++i)
        writeFile(local(QStringLiteral("2024\\03_MAR\\%1.TXT").arg(chars[i])), "taken");
    // A name picked without looking at the folder would be 0 once in 36 tries, so five hits in a
    // row are no accident. The name stays free between rounds because making it does not create
    // the file.
    for (int round = 0; round < 5; ++round) {
        QString relative;
        core->MakeExternalFileName(1, base.path(), relative, true, ".TXT", QDate(2024, 3, 9));
        EXPECT_EQ(relative, "2024\\03_MAR\\0.TXT");
    }
}

TEST_F(IntFilesTest, AFolderThatCannotBeMadeIsNamed)
{
    // A plain file with the year's name blocks the folder. The message must name the year folder,
    // the level that failed, and not the month below it.
    writeFile(local("2024"), "a file where the year folder goes");
    QString relative;
    try {
        core->MakeExternalFileName(32, base.path(), relative, true, ".TXT", QDate(2024, 2, 3));
        FAIL() << "made a folder over a file";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Could not Create " + QDir::toNativeSeparators(local("2024")));
    }
}
