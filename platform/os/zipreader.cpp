/*
 * Opens a zip archive, lists its entries up front and copies single entries out to files. The
 * constructor fills m_entries in archive order, so a position in that list is also the libzip
 * index that extractTo uses. The archive handle stays open for the life of the object, and libzip
 * errors are turned into Exception with their text.
 */
#include "platform/os/zipreader.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace platform {

namespace {

// A failed zip_open leaves no archive to ask for a message, only a code. The text belongs to the
// error object, so it is copied before zip_error_fini.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipReader::ZipReader(const QString &path) : m_path(QDir::toNativeSeparators(path))
{
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive with contradictory headers is
    // refused here.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        throw Exception(QStringLiteral("Cannot open the archive \"%1\": %2").arg(m_path, zipErrorText(code)));

    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            // The text belongs to the archive and must be copied before the discard. The discard
            // is needed because the destructor does not run when the constructor throws.
            const QString reason = QString::fromUtf8(zip_strerror(m_zip));
            zip_discard(m_zip);
            throw Exception(QStringLiteral("Cannot read the archive \"%1\": %2").arg(m_path, reason));
        }
        ZipEntry e;
        const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        e.name = QString::fromUtf8(name ? name : st.name);
        e.isDirectory = e.name.endsWith(QLatin1Char('/'));
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits. The mask drops the file type
            // and keeps the permission bits with setuid, setgid and sticky: 0100644 becomes 0644.
            e.unixMode = static_cast<int>((attributes >> 16) & 07777);
        }
        m_entries.append(e);
    }
}

ZipReader::~ZipReader()
{
    // Discard closes the archive without trying to write anything back.
    if (m_zip)
        zip_discard(m_zip);
}

void ZipReader::extractTo(int index, const QString &filePath) const
{
    if (index < 0 || index >= m_entries.size())
        throw Exception(QStringLiteral("The archive \"%1\" has no entry %2").arg(m_path).arg(index));
    const QString entry = m_entries[index].name;
    zip_file_t *in = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!in)
        throw Exception(QStringLiteral("Cannot read \"%1\" from the archive \"%2\": %3")
                            .arg(entry, m_path, QString::fromUtf8(zip_strerror(m_zip))));
    QFile out(filePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(in);
        throw Exception(QStringLiteral("Cannot write \"%1\": %2")
                            .arg(QDir::toNativeSeparators(filePath), out.errorString()));
    }
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        // A checksum mismatch also shows up here, once the data has been read to its end. The
        // target may then already hold part of the entry, so after an Exception its content must
        // not be used.
        if (n < 0) {
            const QString reason = QString::fromUtf8(zip_file_strerror(in));
            zip_fclose(in);
            throw Exception(QStringLiteral("Cannot read \"%1\" from the archive \"%2\": %3")
                                .arg(entry, m_path, reason));
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            zip_fclose(in);
            throw Exception(QStringLiteral("Cannot write \"%1\": %2")
                                .arg(QDir::toNativeSeparators(filePath), out.errorString()));
        }
    }
    zip_fclose(in);
    // QFile buffers its writes, so a full disk may only show now; the destructor's implicit close
    // could not report it.
    if (!out.flush())
        throw Exception(QStringLiteral("Cannot write \"%1\": %2")
                            .arg(QDir::toNativeSeparators(filePath), out.errorString()));
}

} // namespace platform
