// Stand-in of the site's outside interface-file service: it watches a folder and logs
// every file dropped there into the import log, as the service does, for the desktop's
// Import Server screen to run.
//   zarn5-inbox-standin --folder DIR --db-host H --db-port P --db-name D --db-user U
//                       [--once]
// DIR gets one sub-folder per file type the desktop runs, named by the type's
// description ("Standard orders"). A file dropped into one is logged with that type:
// one LOGFILES row and one LOGDETAIL row per non-blank line, all new (1010), in one
// transaction; then it moves to DIR/queued/<type>/ (DIR/failed/<type>/ when it cannot
// be logged). Names starting with "." or ending in ".part" are left alone, so a file
// written there and renamed arrives whole. --once logs what is there and ends. The
// first line on standard output names the folder.
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

struct TFileType {
    int id = 0;
    QString folder; // the sub-folder's name
};

// A folder name of the type's description: no separators, no leading dot.
QString FolderName(const QString &description)
{
    QString name = description.trimmed();
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            c = u'-';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

void Say(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

class TInbox
{
public:
    TInbox(TPgConnection &db, const QString &folder) : m_db(db), m_root(QDir(folder).absolutePath()) {}

    // The types the desktop runs ("Line" and "File"), each with its folder.
    void ReadTypes()
    {
        TPgQuery q(&m_db, nullptr);
        q.SetSQL(QStringLiteral("select FILETYPEID, FILETYPEDESC from FILETYPEHEADER where PROCESSTYPE in ('Line', "
                                "'File') and nullif(trim(FILETYPEDESC), '') is not null order by FILETYPEID"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString folder = FolderName(q.Fields(1).AsString());
            if (folder.isEmpty() || folder == QLatin1String("queued") || folder == QLatin1String("failed")
                || m_types.contains(folder))
                continue;
            m_types.insert(folder, {q.Fields(0).AsInteger(), folder});
        }
        q.Close();
        for (const TFileType &t : std::as_const(m_types))
            QDir(m_root).mkpath(t.folder);
    }

    QStringList Folders() const
    {
        QStringList out;
        for (const TFileType &t : m_types)
            out << m_root + u'/' + t.folder;
        return out;
    }

    // Logs every file waiting in the type folders.
    void Scan()
    {
        for (const TFileType &t : std::as_const(m_types)) {
            const QDir dir(m_root + u'/' + t.folder);
            for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
                if (file.fileName().startsWith(u'.') || file.fileName().endsWith(QLatin1String(".part")))
                    continue;
                Queue(t, file);
            }
        }
    }

private:
    void Queue(const TFileType &type, const QFileInfo &file)
    {
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) {
            Say(QStringLiteral("Cannot read ") + file.absoluteFilePath() + QStringLiteral(": ") + in.errorString());
            return;
        }
        QStringList lines;
        for (QString line : QString::fromUtf8(in.readAll()).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (!line.trimmed().isEmpty())
                lines << line;
        }
        in.close();
        QString failure;
        int logFileID = 0;
        try {
            TPgTransaction transaction(m_db);
            TPgQuery q(&m_db, nullptr);
            q.SetSQL(QStringLiteral("insert into LOGFILES (FILETYPEID, FILENAME, FOLDER, LINECOUNT, STATUSID) values "
                                    "(:TYPE, :NAME, :FOLDER, :LINES, 1010) returning LOGFILEID"));
            q.ParamByName("TYPE").SetAsInteger(type.id);
            q.ParamByName("NAME").SetAsString(file.fileName());
            q.ParamByName("FOLDER").SetAsString(QDir::toNativeSeparators(file.absolutePath()));
            q.ParamByName("LINES").SetAsInteger(lines.size());
            q.Open();
            logFileID = q.Fields(0).AsInteger();
            q.Close();
            q.SetSQL(QStringLiteral("insert into LOGDETAIL (LOGFILEID, LINENO, INPUTLINE, STATUSID) values (:FILE, "
                                    ":LINENO, :LINE, 1010)"));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                q.ParamByName("FILE").SetAsInteger(logFileID);
                q.ParamByName("LINENO").SetAsInteger(i + 1);
                q.ParamByName("LINE").SetAsString(lines.at(i));
                q.Execute();
            }
            transaction.Commit();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        const QString kept = Move(file, failure.isEmpty() ? QStringLiteral("queued") : QStringLiteral("failed"), type);
        if (failure.isEmpty())
            Say(QStringLiteral("Queued %1 as log file %2 (%3, %4 lines)")
                    .arg(file.fileName())
                    .arg(logFileID)
                    .arg(type.folder)
                    .arg(lines.size()));
        else
            Say(QStringLiteral("Not queued %1: %2 (kept in %3)").arg(file.fileName(), failure, kept));
    }

    // Moves the file out of the watched folder, under a free name.
    QString Move(const QFileInfo &file, const QString &where, const TFileType &type)
    {
        const QString dir = m_root + u'/' + where + u'/' + type.folder;
        QDir().mkpath(dir);
        QString target = dir + u'/' + file.fileName();
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = dir + u'/' + file.completeBaseName() + u'-' + QString::number(n)
                     + (file.suffix().isEmpty() ? QString() : u'.' + file.suffix());
        if (!QFile::rename(file.absoluteFilePath(), target))
            QFile::remove(file.absoluteFilePath());
        return target;
    }

    TPgConnection &m_db;
    QString m_root;
    QHash<QString, TFileType> m_types;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in of the Zarn5 interface-file service (logs dropped files).");
    parser.addHelpOption();
    parser.addOption({"folder", "The folder watched for files.", "dir"});
    parser.addOption({"db-host", "Host or socket folder of the site database.", "host", "127.0.0.1"});
    parser.addOption({"db-port", "Port of the site database.", "port", "5432"});
    parser.addOption({"db-name", "Name of the site database.", "name", "zarn5"});
    parser.addOption({"db-user", "Database user (no password: a local trusted login).", "user", "postgres"});
    parser.addOption({"once", "Log the files that are there and end."});
    parser.process(app);
    if (parser.value("folder").isEmpty()) {
        std::fprintf(stderr, "--folder is required\n");
        return 2;
    }

    TPgConnection db;
    db.SetServer(parser.value("db-host"));
    db.SetPort(parser.value("db-port").toInt());
    db.SetDatabase(parser.value("db-name"));
    db.SetUsername(parser.value("db-user"));
    TInbox inbox(db, parser.value("folder"));
    try {
        db.Open();
        inbox.ReadTypes();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cannot read the file types: %s\n", e.what());
        return 2;
    }
    if (parser.isSet("once")) {
        Say(QStringLiteral("Watching ") + QDir(parser.value("folder")).absolutePath());
        inbox.Scan();
        return 0;
    }
    // Watched before it says so: a file dropped once it has said so is seen.
    // A change is looked at a moment later, once, however many events it made.
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(300);
    QObject::connect(&settle, &QTimer::timeout, [&] { inbox.Scan(); });
    QFileSystemWatcher watcher(inbox.Folders());
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] { settle.start(); });
    Say(QStringLiteral("Watching ") + QDir(parser.value("folder")).absolutePath());
    inbox.Scan();
    return app.exec();
}
