// Integration-file contents: in the INTFILES row or in a file under the site's folder.
#include "core/business/uCore.h"

#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace {

const QString kStorageKey = QStringLiteral("EXTERNAL_INTFILES_BLOB_STORAGE");
const QString kPathKey = QStringLiteral("EXTERNAL_INTFILES_BLOB_PATH");

// Fixed, not the workstation's locale: outside programs find the folders by these names.
const char *const kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

[[noreturn]] void NotFound()
{
    throw Exception(QStringLiteral("Integration file not found."));
}

[[noreturn]] void NoPath()
{
    throw Exception(QStringLiteral("EXTERNAL_INTFILES_BLOB_PATH not defined in SYSTEMKEYS."));
}

QString WithTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// The reference comes from the database, so it may name only a file below the base
// folder: no "..", no root, no drive (nor any other ":").
void CheckReference(const QString &relativeName)
{
    bool refused = relativeName.isEmpty() || relativeName.contains(QLatin1Char(':'))
                   || relativeName.startsWith(QLatin1Char('\\')) || relativeName.startsWith(QLatin1Char('/'));
    if (!refused) {
        const QStringList parts = QString(relativeName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
        refused = parts.contains(QStringLiteral(".."));
    }
    if (refused)
        throw Exception(QStringLiteral("Integration file reference refused: \"@%1\" does not name a file inside "
                                       "EXTERNAL_INTFILES_BLOB_PATH.")
                            .arg(relativeName));
}

// A file that is missing or cannot be opened is the file's error, not the row's.
QString ReadTextFile(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(localPath), file.errorString()));
    const QByteArray data = file.readAll();
    // UTF-8 unless a byte-order mark says otherwise; the mark itself is not text.
    QStringDecoder decoder(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    return decoder(data);
}

// Writes a file that must not exist yet, so no file that a row refers to is overwritten.
void WriteNewTextFile(const QString &localPath, const QString &contents)
{
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(localPath), file.errorString()));
    const QByteArray bytes = contents.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(localPath), error));
    }
}

// New contents for a referenced file are written beside it first and put in its place
// only once they are safe to keep.
const QString kStagingExtension = QStringLiteral(".NEW");

QString StagingFileFor(const QString &target)
{
    static const QString kChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QRandomGenerator *random = QRandomGenerator::system();
    for (;;) {
        QString tag;
        for (int i = 0; i < 8; ++i)
            tag += kChars[int(random->bounded(quint32(kChars.size())))];
        const QString staging = target + QLatin1Char('.') + tag + kStagingExtension;
        if (!QFileInfo::exists(staging))
            return staging;
    }
}

bool IsStagingFor(const QString &file, const QString &target)
{
    return !target.isEmpty() && file.startsWith(target + QLatin1Char('.')) && file.endsWith(kStagingExtension);
}

// Replaces target by staging in one step, so a reader sees the old or the new text.
void PutInPlace(const QString &staging, const QString &target)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(staging.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        QFile::remove(staging);
        throw Exception(QStringLiteral("Cannot replace file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
    }
}

void MakeFolder(const QString &storedPath)
{
    const QString local = TCore::IntFileLocalPath(storedPath);
    if (QFileInfo(local).isDir())
        return;
    // Another workstation may have made it meanwhile.
    if (!QDir().mkdir(local) && !QFileInfo(local).isDir())
        throw Exception(QStringLiteral("Could not Create ") + QDir::toNativeSeparators(local));
}

} // namespace

QString TCore::IntFileLocalPath(const QString &storedPath)
{
    return QDir::toNativeSeparators(QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void TCore::TIntFileSave::Committed()
{
    if (IsStagingFor(NewFile, OldFile)) {
        try {
            PutInPlace(NewFile, OldFile);
        } catch (const Exception &e) {
            // The row is committed already: nothing left to undo, so it is told.
            qWarning("Integration file contents not put in place: %s", qPrintable(e.message()));
        }
    } else if (!OldFile.isEmpty() && OldFile != NewFile) {
        QFile::remove(OldFile);
    }
    NewFile.clear();
    OldFile.clear();
}

void TCore::TIntFileSave::RolledBack()
{
    if (!NewFile.isEmpty() && NewFile != OldFile)
        QFile::remove(NewFile);
    NewFile.clear();
    OldFile.clear();
}

QString TCore::ReadIntFileData(TPgQuery &query, int intFileID, QString &contents, QString &fullFileName)
{
    query.Close();
    query.SetSQL(QStringLiteral("SELECT filedata FROM intfiles WHERE intfileid = :INTFILEID"));
    query.ParamByName("INTFILEID").SetAsInteger(intFileID);
    query.Execute();
    if (query.Eof()) {
        query.Close();
        NotFound();
    }
    QString text = query.FieldByName("filedata").AsString();
    query.Close();

    QString path = GetSystemKey(query, kPathKey);
    query.Close();
    fullFileName.clear();
    const bool reference = text.startsWith(QLatin1Char('@'));
    if (path.trimmed().isEmpty()) {
        // Handing the reference on as if it were the text would let it be saved as such.
        if (reference)
            NoPath();
    } else {
        path = WithTrailingSeparator(path);
        if (reference) {
            const QString relativeName = text.mid(1);
            CheckReference(relativeName);
            fullFileName = IntFileLocalPath(path + relativeName);
            text = ReadTextFile(fullFileName);
        } else {
            fullFileName = IntFileLocalPath(path);
        }
    }
    contents = text;
    return text;
}

QString TCore::UpdateIntFileData(TPgQuery &query, int intFileID, QString &fileName, int statusID,
                                 const QString &contents, TIntFileSave *save)
{
    fileName.clear();
    const bool external = GetSystemKey(query, kStorageKey) == QLatin1String("True");
    QString path = GetSystemKey(query, kPathKey);
    query.Close();
    const bool hasPath = !path.trimmed().isEmpty();
    if (external && !hasPath)
        NoPath();
    if (hasPath)
        path = WithTrailingSeparator(path);

    query.SetSQL(QStringLiteral("SELECT filedata, uploaddate FROM intfiles WHERE intfileid = :INTFILEID"));
    query.ParamByName("INTFILEID").SetAsInteger(intFileID);
    query.Execute();
    if (query.Eof()) {
        query.Close();
        NotFound();
    }
    const QString oldData = query.FieldByName("filedata").AsString();
    const QDate uploadDate = query.FieldByName("uploaddate").AsDateTime().date();
    query.Close();

    TIntFileSave files;
    const bool reference = oldData.startsWith(QLatin1Char('@'));
    if (reference) {
        CheckReference(oldData.mid(1));
        if (hasPath)
            files.OldFile = IntFileLocalPath(path + oldData.mid(1));
    }

    QString stored = contents;
    if (external) {
        if (reference) {
            // The row keeps its reference: the new text goes beside the file and
            // replaces it once the save is settled.
            fileName = oldData.mid(1);
            files.NewFile = StagingFileFor(files.OldFile);
            WriteNewTextFile(files.NewFile, contents);
        } else {
            MakeExternalFileName(32, path, fileName, true, QStringLiteral(".TXT"), uploadDate);
            files.NewFile = IntFileLocalPath(path + fileName);
            WriteNewTextFile(files.NewFile, contents);
        }
        stored = QLatin1Char('@') + fileName;
    }

    try {
        query.SetSQL(QStringLiteral("update intfiles set filedata = :filedata, statusid = :statusid "
                                    "where intfileid = :intfileid"));
        query.ParamByName("filedata").SetAsString(stored);
        query.ParamByName("statusid").SetAsInteger(statusID);
        query.ParamByName("intfileid").SetAsInteger(intFileID);
        query.Execute();
        if (query.RowsAffected() == 0)
            NotFound();

        query.SetSQL(QStringLiteral("INSERT INTO intfilehistory (intfileid, trandate, tranuid, trandesc) "
                                    "VALUES (:intfileid, 'NOW', :tranuid, 'Contents Updated')"));
        query.ParamByName("intfileid").SetAsInteger(intFileID);
        query.ParamByName("tranuid").SetAsInteger(FUser.FUID);
        query.Execute();
    } catch (...) {
        // The caller rolls back; the file just written would be referred to by nothing.
        if (!files.NewFile.isEmpty())
            QFile::remove(files.NewFile);
        fileName.clear();
        throw;
    }

    if (save) {
        *save = files;
    } else if (IsStagingFor(files.NewFile, files.OldFile)) {
        // A caller that settles nothing gets the file replaced now, as soon as the row
        // is written; a failure here still reaches it before its commit.
        try {
            PutInPlace(files.NewFile, files.OldFile);
        } catch (...) {
            fileName.clear();
            throw;
        }
    }
    return fileName;
}

void TCore::MakeExternalFileName(int nameLength, const QString &baseFolder, QString &relativeName, bool mustBeNew,
                                 const QString &extension, const QDate &date)
{
    // A row without an upload date is filed under the day it is saved.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    const QString base = WithTrailingSeparator(baseFolder);

    const QString yearFolder = QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0'));
    MakeFolder(base + yearFolder);
    const QString monthFolder = yearFolder + QLatin1Char('\\') + QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'))
                                + QLatin1Char('_') + QLatin1String(kMonthNames[day.month() - 1]);
    MakeFolder(base + monthFolder);

    static const QString kChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QRandomGenerator *random = QRandomGenerator::system();
    for (;;) {
        QString name;
        name.reserve(nameLength);
        for (int i = 0; i < nameLength; ++i)
            name += kChars[int(random->bounded(quint32(kChars.size())))];
        relativeName = monthFolder + QLatin1Char('\\') + name + extension;
        if (!mustBeNew || !QFileInfo::exists(IntFileLocalPath(base + relativeName)))
            return;
    }
}
