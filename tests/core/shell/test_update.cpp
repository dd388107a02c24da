/*
 * Runs the self-update end to end against a local endpoint and compares the whole installed folder
 * before and after. UpdateFixture lays out an old installation and serves a zip with its digest;
 * TUpdater then downloads, checks and swaps the files, either completely or not at all. The dialog
 * tests put TfrmUpdate on top, with process start, termination and link opening replaced by
 * recorders. The locations are filled in when the endpoint starts, so serve or start has to come
 * before they are handed to an updater or a dialog.
 */
#include <gtest/gtest.h>

#include "core/shell/uStartup.h"
#include "core/shell/uUpdater.h"
#include "core/shell/ufrmUpdate.h"
#include "platform/os/processstart.h"
#include "scriptedmessages.h"
#include "tools/standin/standinprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <zip.h>

#include <memory>

namespace {

struct PackageFile
{
    QString name;      // a folder ends in "/"
    QByteArray data;
    int mode = -1;     // Unix permission bits, -1 for none
};

// The ASSERT checks in here leave just this helper: the failure is recorded, but the calling test
// goes on.
void writeZip(const QString &path, const QList<PackageFile> &files)
{
    int error = 0;
    // ZIP_TRUNCATE makes an existing archive start empty, so entries of an earlier package cannot
    // remain in it.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const PackageFile &f : files) {
        const QByteArray name = f.name.toUtf8();
        zip_int64_t index;
        if (f.name.endsWith('/')) {
            index = zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffer at zip_close; it keeps its own copy.
            void *copy = malloc(size_t(f.data.size()) + 1);
            memcpy(copy, f.data.constData(), size_t(f.data.size()));
            // The last argument 1 passes ownership of the copy to libzip, which releases it with
            // free; that is why it comes from malloc.
            zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(f.data.size()), 1);
            index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        }
        // libzip reports a failed add with a negative index.
        ASSERT_GE(index, 0) << zip_strerror(z);
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes, and 0100000
        // marks a regular file. For 0644 this gives 0100644, or 0x81A4, and shifted 0x81A40000.
        // With mode -1 the entry keeps libzip's default attributes.
        if (f.mode >= 0)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(0100000 | f.mode) << 16);
    }
    // The archive is written here, so errors in reading the sources or writing the file show up at
    // this point.
    ASSERT_EQ(zip_close(z), 0);
}

// Everything below a folder: relative path -> contents ("<dir>" for folders).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included so that a leftover working file or folder shows up in
    // a comparison, whatever its name.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys such as "Archive/zarn5" let a snapshot be compared with a literal map,
        // although the temporary folder has a different path in each run.
        const QString rel = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // Folders get an entry of their own, so an empty one left behind is noticed too.
            files.insert(rel, "<dir>");
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            files.insert(rel, f.readAll());
        }
    }
    return files;
}

// Readable in a failure message.
[[maybe_unused]] void PrintTo(const QMap<QString, QByteArray> &files, std::ostream *os)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        *os << "\n  " << it.key().toStdString() << " = " << it.value().toStdString();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // Missing parent folders are created first; this is how "Archive/zarn5" brings the Archive
    // folder into being.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Covers the kinds of change an update makes: two files that replace installed ones, and a folder
// with a file that the installation lacks.
QList<PackageFile> goodPackage()
{
    return {{"zarn5", "new program", 0755},
            {"libfoo.so", "new library", 0644},
            {"plugins/", {}, 0755},
            {"plugins/libbar.so", "new plugin", 0644}};
}

// An installed program folder and an update endpoint serving one package.
class UpdateFixture : public ::testing::Test
{
public:
    // A fatal failure in here makes GoogleTest skip the test body. The contents are all different,
    // so a snapshot tells which copy of a file ended up where.
    void SetUp() override
    {
        ASSERT_TRUE(installed.isValid() && served.isValid());
        program = installed.filePath("zarn5");
        writeFile(program, "old program");
        // Adds the execute bits to whatever the new file got, so that the tests can check that the
        // program is still executable after the swap.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
        writeFile(installed.filePath("libfoo.so"), "old library");
        writeFile(installed.filePath("settings.ini"), "kept");
        // An archive from an earlier update is already there, so a successful run has to overwrite
        // it.
        writeFile(installed.filePath("Archive/zarn5"), "program of an earlier update");
    }

    // Serves the package (or bytes as it) with its own or the given digest.
    void serve(const QList<PackageFile> &files, const QString &digest = QString())
    {
        // The package is on disk before the endpoint is started with its path.
        writeZip(served.filePath(kUpdatePackageFileName), files);
        start(digest);
    }

    // Kept apart from serve so that a test can put bytes that are no zip file under the package
    // name first.
    void start(const QString &digest)
    {
        QStringList args{"--package", served.filePath(kUpdatePackageFileName)};
        // Without a given digest the option is left off and the endpoint publishes the digest of
        // the package itself.
        if (!digest.isEmpty())
            args << "--digest" << digest;
        endpoint = std::make_unique<standin::StandinProcess>("zarn5-update-standin", args);
        // The port is asked from the running endpoint, so the addresses can be built only after it
        // was created.
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(endpoint->port());
        locations.PackageURL = base + kUpdatePackageFileName;
        locations.DigestURL = base + kUpdatePackageFileName + ".sha256";
        locations.ReleaseNotesURL = base + "notes";
    }

    QTemporaryDir installed;
    QTemporaryDir served;
    QString program;
    std::unique_ptr<standin::StandinProcess> endpoint;
    // Public, like the members above, because the failure cases change it from outside the class.
    TUpdateLocations locations;
};

// One way to make an update fail. The name becomes part of the test name, so it may hold only
// letters, digits and underscores, and must be unique in the list.
struct FailureCase
{
    const char *what;
    std::function<void(UpdateFixture &)> arrange;
};

class UpdateFailure : public UpdateFixture, public ::testing::WithParamInterface<FailureCase>
{
};

} // namespace

// The parts are compared as numbers: 5.2.9 is below 5.2.10 and 99 below 100, though a text
// comparison would say the opposite. An equal version is not below, and an empty or blank minimum
// asks for nothing.
TEST(UpdateCheck, OnlyAClientBelowASetMinimumIsAskedToUpdate)
{
    struct Case
    {
        const char *client, *minimum;
        bool needed;
    } cases[] = {
        {"5.2.9.100", "5.2.10.1", true},
        {"5.2.10.100", "5.2.9.200", false},
        {"5.2.9.100", "5.2.9.100", false},
        {"5.2.9.99", "5.2.9.100", true},
        {"5.2.9.100", "", false},
        {"5.2.9.100", "  ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClientNeedsUpdate(c.client, c.minimum), c.needed) << c.client << " / " << c.minimum;
}

// Arguments beginning with "-p" are dropped, a bare "-p" included, and the second-instance value
// is added at the end. The last case shows that reading stops at the first empty argument: the
// "-u" after it is lost as well.
TEST(UpdateCheck, TheRestartKeepsTheParametersButThePassword)
{
    // This value lets the new program pass the single-instance check while the old one may still
    // be running.
    const QString second = SecondInstanceValue();
    struct Case
    {
        QStringList original, restart;
    } cases[] = {
        {{}, {second}},
        {{"-ume@example.com", "-pSecret", "/x"}, {"-ume@example.com", "/x", second}},
        {{"-p", "-ume@example.com"}, {"-ume@example.com", second}},
        {{"", "-ume@example.com"}, {second}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RestartArguments(c.original), c.restart) << c.original.join(' ').toStdString();
}

TEST_F(UpdateFixture, AGoodPackageReplacesTheProgramAndKeepsTheOldOneInTheArchive)
{
    serve(goodPackage());
    TUpdater updater(program, locations);
    ASSERT_EQ(updater.Run(), kUpdateSucceeded) << updater.LastError().toStdString();

    // The whole folder is compared, so a file too many fails the test just like a missing one.
    // Replaced files have their old contents in Archive, the new plugin has no counterpart there,
    // and settings.ini is neither changed nor archived.
    const QMap<QString, QByteArray> after = snapshot(installed.path());
    const QMap<QString, QByteArray> expected{
        {"zarn5", "new program"},
        {"libfoo.so", "new library"},
        {"plugins", "<dir>"},
        {"plugins/libbar.so", "new plugin"},
        {"settings.ini", "kept"},
        {"Archive", "<dir>"},
        {"Archive/zarn5", "old program"},
        {"Archive/libfoo.so", "old library"},
    };
    EXPECT_EQ(after, expected); // the package and the working folder are gone
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}

TEST_F(UpdateFixture, TheProgramMayComeInAnotherLetterCaseAndKeepsItsPermissions)
{
    // The mode 0644 has no execute bit, so the program can be executable afterwards only if the
    // installed file's permissions were carried over.
    serve({{"ZARN5", "new program", 0644}});
    TUpdater updater(program, locations);
    ASSERT_EQ(updater.Run(), kUpdateSucceeded) << updater.LastError().toStdString();
    EXPECT_EQ(snapshot(installed.path()).value("zarn5"), "new program");
    // Checks that the file was stored under the installed name and not added beside it under the
    // package's spelling.
    EXPECT_FALSE(QFileInfo::exists(installed.filePath("ZARN5")));
    EXPECT_TRUE(QFileInfo(program).isExecutable()); // the installed program's permissions
}

TEST_P(UpdateFailure, LeavesTheInstalledProgramAsItWas)
{
    // Runs before the first snapshot, because a case may change the installed folder itself, as
    // the one with the file named "plugins" does.
    GetParam().arrange(*this);
    const QMap<QString, QByteArray> before = snapshot(installed.path());
    TUpdater updater(program, locations);
    EXPECT_EQ(updater.Run(), kUpdateFailed);
    // A failed run must also leave a text that can be shown to the user.
    EXPECT_FALSE(updater.LastError().isEmpty());
    EXPECT_EQ(snapshot(installed.path()), before);
}

// The lambda at the end names each instance after its case, so a failure reads as
// ".../DownloadFails" rather than as a number.
INSTANTIATE_TEST_SUITE_P(
    Update, UpdateFailure,
    ::testing::Values(
        FailureCase{"DigestDoesNotMatch",
                    [](UpdateFixture &f) { f.serve(goodPackage(), QString(64, '0')); }},
        FailureCase{"DownloadFails",
                    [](UpdateFixture &f) {
                        f.serve(goodPackage());
                        // The endpoint runs normally and only the address is wrong. The
                        // replacement relies on kUpdatePackageFileName containing
                        // "DesktopClient.zip"; if that constant changes, nothing is replaced and
                        // the update would succeed.
                        f.locations.PackageURL.replace("DesktopClient.zip", "Missing.zip");
                    }},
        FailureCase{"NoDigestPublished",
                    [](UpdateFixture &f) {
                        f.serve(goodPackage());
                        // The package itself can still be downloaded, so this shows that an update
                        // without a digest is refused rather than installed unchecked.
                        f.locations.DigestURL.replace(".sha256", ".md5");
                    }},
        FailureCase{"NotAZipFile",
                    [](UpdateFixture &f) {
                        // The digest published for these bytes is their own, so the failure has to
                        // come from opening the archive and not from the digest check.
                        writeFile(f.served.filePath(kUpdatePackageFileName), "not a zip at all");
                        f.start(QString());
                    }},
        FailureCase{"PackageWithoutTheProgram",
                    [](UpdateFixture &f) { f.serve({{"libfoo.so", "new library", 0644}}); }},
        FailureCase{"AFileOfThePackageCannotBePutInPlace",
                    [](UpdateFixture &f) {
                        // The program and the library are already swapped when this fails.
                        writeFile(f.installed.filePath("plugins"), "a file where the package has a folder");
                        // The plugin comes last and needs a folder where a file stands, so the
                        // updater has two swapped files to put back.
                        f.serve({{"zarn5", "new program", 0755},
                                 {"libfoo.so", "new library", 0644},
                                 {"plugins/libbar.so", "new plugin", 0644}});
                    }},
        FailureCase{"ANameOutsideTheFolder",
                    [](UpdateFixture &f) { f.serve({{"zarn5", "new program", 0755}, {"../../evil", "x", 0644}}); }},
        FailureCase{"PlainHttpToAnotherComputer",
                    [](UpdateFixture &f) {
                        f.serve(goodPackage());
                        f.locations.PackageURL = "http://update.example.com/DesktopClient.zip";
                    }}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.what); });

// ---- the dialog

namespace {

// Takes the place of the real process starter: it starts nothing, notes what was asked for and
// answers with the value of starts.
class RecordingStarter : public platform::ProcessStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        // Noted before the answer is given, so a start that is reported as failed is still
        // counted.
        started.append({program, arguments, workingDirectory});
        return starts;
    }
    bool starts = true;
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    QList<Start> started;
};

// Adds a dialog set up for the installed program. The locations are not passed on here; a test
// that downloads calls serve and then SetLocations.
class UpdateDialog : public UpdateFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, since it sets the program path that the dialog gets below.
        UpdateFixture::SetUp();
        platform::setProcessStarter(&starter);
        dialog = std::make_unique<TfrmUpdate>();
        dialog->SetMinVersion("5.3.0.1");
        dialog->SetProgramFile(program);
        dialog->SetArguments({"-ume@example.com", "-pSecret"});
        // Replaces the end of the application with a counter, so the test process survives a
        // successful update.
        dialog->OnTerminate = [this] { ++terminated; };
        dialog->OnOpenURL = [this](const QUrl &url) { opened << url.toString(); };
    }
    // The starter is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { platform::setProcessStarter(nullptr); }

    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(name); }
    // True only if all four controls are enabled; a false result therefore means that at least one
    // is disabled.
    bool controlsEnabled()
    {
        return button("btnUpdate")->isEnabled() && button("btnCancel")->isEnabled()
            && dialog->findChild<QLabel *>("lblReleaseNotes")->isEnabled()
            && dialog->findChild<QLabel *>("lblDownloadFiles")->isEnabled();
    }

    RecordingStarter starter;
    // Declared after starter and so destroyed before it.
    std::unique_ptr<TfrmUpdate> dialog;
    int terminated = 0;
    QStringList opened;
};

const QString kDownloadFilesLine = "by clicking on the \"Download Files\" link.";

} // namespace

TEST_F(UpdateDialog, OffersTheUpdateWithTheMinimumVersion)
{
    EXPECT_EQ(dialog->Heading(), "Your Client is out of date");
    EXPECT_EQ(dialog->Lines(), QStringList({"The site you are connecting to requires", "a minimum version of 5.3.0.1",
                                            "Update to the latest stable release now?", ""}));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(controlsEnabled());
}

TEST_F(UpdateDialog, AFailedUpdateShowsTheErrorAndEnablesTheControlsAgain)
{
    // A well-formed digest that does not belong to the package: the download works and the check
    // after it fails.
    serve(goodPackage(), QString(64, 'a'));
    dialog->SetLocations(locations);
    const QMap<QString, QByteArray> before = snapshot(installed.path());

    QString headingWhileRunning;
    // Starts as true so that the test fails if the timer below never fires.
    bool enabledWhileRunning = true;
    // The zero timer fires the next time events are processed. As click() returns only after the
    // update has ended, that has to happen inside the update, which gives a look at the dialog
    // while it is working.
    QTimer::singleShot(0, dialog.get(), [&] {
        headingWhileRunning = dialog->Heading();
        enabledWhileRunning = controlsEnabled();
    });
    button("btnUpdate")->click();

    EXPECT_EQ(headingWhileRunning, "Downloading Update...");
    EXPECT_FALSE(enabledWhileRunning);
    EXPECT_EQ(dialog->State(), TfrmUpdate::TState::Failed);
    EXPECT_EQ(dialog->Heading(), "An error occured while updating");
    EXPECT_EQ(dialog->Lines(), QStringList({"Check your connection and try again.",
                                            "If the error persists contact an Administrator.",
                                            "Alternativly, download and overwrite the files manually",
                                            kDownloadFilesLine}));
    EXPECT_TRUE(controlsEnabled());
    // Nothing was installed, so there is no restart and the running program is not ended either.
    EXPECT_EQ(snapshot(installed.path()), before);
    EXPECT_TRUE(starter.started.isEmpty());
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdateDialog, AGoodUpdateRestartsWithTheOldParametersLessThePassword)
{
    serve(goodPackage());
    dialog->SetLocations(locations);
    button("btnUpdate")->click();

    // The click has run the complete update by the time it returns, so the result can be checked
    // without waiting.
    EXPECT_EQ(dialog->State(), TfrmUpdate::TState::Restarting);
    ASSERT_EQ(starter.started.size(), 1);
    EXPECT_EQ(starter.started[0].program, program);
    // Two arguments went in: "-u" is kept, "-p" is dropped, and the second-instance value is
    // added.
    EXPECT_EQ(starter.started[0].arguments, QStringList({"-ume@example.com", SecondInstanceValue()}));
    EXPECT_EQ(starter.started[0].workingDirectory, installed.path());
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(snapshot(installed.path()).value("Archive/zarn5"), "old program");
    EXPECT_EQ(snapshot(installed.path()).value("zarn5"), "new program");
}

TEST_F(UpdateDialog, AnUpdatedClientThatCannotBeStartedTellsTheUserToStartItAgain)
{
    ScopedScriptedMessages messages;
    serve(goodPackage());
    dialog->SetLocations(locations);
    // Makes the recorder report a failed start; the installation before it goes through normally.
    starter.starts = false;
    button("btnUpdate")->click();

    ASSERT_EQ(starter.started.size(), 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    EXPECT_EQ(messages->last(), "The update has been installed, but Zarn5 could not be restarted.\r\n\r\n"
                                "Please start Zarn5 again.");
    // The old program ends even though no new one was started, and the installed update stays in
    // place instead of being rolled back.
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(snapshot(installed.path()).value("zarn5"), "new program");
}

TEST_F(UpdateDialog, AFolderThatCannotBeWrittenIsReportedBeforeAnythingStarts)
{
    // Overrides the path from SetUp with one whose folder does not exist. No endpoint is needed,
    // because the folder is tried before the download.
    dialog->SetProgramFile(installed.filePath("missing-folder/zarn5"));
    button("btnUpdate")->click();
    EXPECT_EQ(dialog->Heading(), "Unable to create update script");
    EXPECT_EQ(dialog->Lines(), QStringList({"This is probably due to insufficient user rights.",
                                            "Please contact an Administrator.",
                                            "Alternativly, download and overwrite the files manually",
                                            kDownloadFilesLine}));
    EXPECT_TRUE(controlsEnabled());
    EXPECT_TRUE(starter.started.isEmpty());
}

TEST_F(UpdateDialog, TheLinksOpenTheReleaseNotesAndThePackage)
{
    // Needed here for the addresses it fills in; no update is run.
    serve(goodPackage());
    dialog->SetLocations(locations);
    auto *notes = dialog->findChild<TLinkLabel *>("lblReleaseNotes");
    auto *files = dialog->findChild<TLinkLabel *>("lblDownloadFiles");
    ASSERT_TRUE(notes && files);
    // The signals are emitted directly, so no mouse events or visible window are needed, and the
    // recorder receives the addresses in this order.
    emit notes->clicked();
    emit files->clicked();
    EXPECT_EQ(opened, QStringList({locations.ReleaseNotesURL, locations.PackageURL}));
}

TEST(UpdateDialogRunner, TheLoginsCallCanBeReplaced)
{
    QString asked;
    // The replacement refers to a local variable, so the previous runner must be put back before
    // the test returns.
    const TUpdateDialogRunner previous =
        SetUpdateDialogRunner([&](QWidget *, const QString &minVersion) { asked = minVersion; });
    RunUpdateDialog(nullptr, "5.3.0.1");
    SetUpdateDialogRunner(previous);
    EXPECT_EQ(asked, "5.3.0.1");
}
