/*
 * Collects entries in a libzip archive under a temporary name and moves the finished file over the
 * destination. The constructor opens the archive, the add calls queue entries, and commit has
 * libzip write them and then renames the result. A non-null m_archive means that entries can still
 * be added; commit and discard reset it, and requireOpen throws once it is null. The destructor
 * calls discard, which does nothing after a successful commit.
 */
#include "QHZipArchiveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <zip.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

QHZipArchiveWriter::QHZipArchiveWriter(const QString &destination)
    : m_destination(destination)
{
    const QFileInfo info(destination);
    // Staying in the destination's folder keeps the later rename within one directory. "a.zip"
    // gives ".a.zip.", a fresh UUID and ".partial".
    m_temporary = info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial"));
    int code = 0;
    m_archive = zip_open(QFile::encodeName(m_temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!m_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text is copied before zip_error_fini, which releases the error's own string.
        const QString description = zipErrorText(&error);
        zip_error_fini(&error);
        throw QHZipArchiveError(QHZipArchiveError::Stage::open, {}, QStringLiteral("libzip"), code, description);
    }
}

QHZipArchiveWriter::~QHZipArchiveWriter()
{
    discard();
}

void QHZipArchiveWriter::addBytes(const QString &name, QByteArray bytes, Compression compression,
    const std::optional<QDateTime> &modified, Existing existing)
{
    // libzip does not copy this buffer and reads it only in zip_close. A std::list never moves its
    // elements, so the pointers of earlier entries stay valid as more are added.
    const QByteArray &kept = m_kept.emplace_back(std::move(bytes));
    add(name, zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0), compression, modified,
        existing);
}

void QHZipArchiveWriter::addFile(const QString &name, const QString &path, Compression compression,
    const std::optional<QDateTime> &modified, Existing existing)
{
    // A length of -1 means up to the end of the file, which must still be there when commit runs.
    add(name, zip_source_file(m_archive, QFile::encodeName(path).constData(), 0, -1), compression, modified, existing);
}

void QHZipArchiveWriter::addFolder(const QString &name)
{
    requireOpen(QHZipArchiveError::Stage::entry, name);
    if (zip_dir_add(m_archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0
        && zip_error_code_zip(zip_get_error(m_archive)) != ZIP_ER_EXISTS)
        fail(QHZipArchiveError::Stage::entry, name);
}

void QHZipArchiveWriter::commit()
{
    requireOpen(QHZipArchiveError::Stage::write);
    if (zip_close(m_archive) < 0) {
        // Code and text are copied out before discard, because the error lives inside the archive
        // that zip_discard frees. A failed zip_close leaves the archive open, so it still has to
        // be discarded.
        zip_error_t *error = zip_get_error(m_archive);
        const QHZipArchiveError failure(QHZipArchiveError::Stage::write, {}, QStringLiteral("libzip"),
            zip_error_code_zip(error), zipErrorText(error));
        discard();
        throw failure;
    }
    // A successful zip_close has freed the handle; clearing it keeps discard from freeing it
    // again.
    m_archive = nullptr;
    // libzip writes nothing for an archive without entries: such an archive is its end record.
    if (!QFileInfo::exists(m_temporary)) {
        QFile empty(m_temporary);
        // Cleared so that an old errno is not reported; if it stays zero, failWithErrno uses EIO.
        errno = 0;
        if (!empty.open(QIODevice::WriteOnly) || empty.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) != 22
            || !empty.flush())
            failWithErrno(QHZipArchiveError::Stage::place);
    }
    const QByteArray temporary = QFile::encodeName(m_temporary);
    const QByteArray destination = QFile::encodeName(m_destination);
    // A file replaced keeps the permission bits it had.
    struct stat existing { };
    if (::stat(destination.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::chmod(temporary.constData(), existing.st_mode & 07777);
    errno = 0;
    if (std::rename(temporary.constData(), destination.constData()) != 0)
        failWithErrno(QHZipArchiveError::Stage::place);
    m_committed = true;
}

void QHZipArchiveWriter::discard()
{
    if (m_archive) {
        zip_discard(m_archive);
        m_archive = nullptr;
    }
    // Clearing the name makes a second discard do nothing.
    if (!m_committed && !m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

void QHZipArchiveWriter::add(const QString &name, zip_source_t *source, Compression compression,
    const std::optional<QDateTime> &modified, Existing existing)
{
    requireOpen(QHZipArchiveError::Stage::entry, name);
    if (!source)
        fail(QHZipArchiveError::Stage::entry, name);
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source,
        (existing == Existing::replace ? ZIP_FL_OVERWRITE : 0) | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive owns the source only after a successful add, so a refused one is freed here.
        zip_source_free(source);
        fail(QHZipArchiveError::Stage::entry, name);
    }
    if (zip_set_file_compression(
            m_archive, zip_uint64_t(index), compression == Compression::deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0)
        < 0)
        fail(QHZipArchiveError::Stage::entry, name);
    if (modified && zip_file_set_mtime(m_archive, zip_uint64_t(index), time_t(modified->toSecsSinceEpoch()), 0) < 0)
        fail(QHZipArchiveError::Stage::entry, name);
}

void QHZipArchiveWriter::requireOpen(QHZipArchiveError::Stage stage, const QString &entry) const
{
    if (!m_archive)
        throw QHZipArchiveError(
            stage, entry, QStringLiteral("libzip"), ZIP_ER_INVAL, QStringLiteral("The archive is already closed"));
}

// Leaves the archive open, unlike failWithErrno; the caller's discard or the destructor cleans up.
void QHZipArchiveWriter::fail(QHZipArchiveError::Stage stage, const QString &entry)
{
    zip_error_t *error = zip_get_error(m_archive);
    throw QHZipArchiveError(stage, entry, QStringLiteral("libzip"), zip_error_code_zip(error), zipErrorText(error));
}

void QHZipArchiveWriter::failWithErrno(QHZipArchiveError::Stage stage)
{
    // Read before discard, whose own system calls may change errno.
    const int error = errno != 0 ? errno : EIO;
    discard();
    throw QHZipArchiveError(stage, {}, QStringLiteral("POSIX"), error, QString::fromLocal8Bit(std::strerror(error)));
}
