/*
 * Turns a note's Markdown into a bundle folder on disk. write() gives replacingFolder() a callback
 * that fills a staging folder: first the info file, then the attachments that references() finds,
 * and last the text, since pointingIntoAssets() may change only the links of attachments that were
 * really copied. The finished folder then takes its place by rename, which needs staging and
 * target on one file system, hence the shared parent. Failures of the folder steps are thrown,
 * while a failed attachment copy becomes a line in Written::failures.
 */
#include "QHCore/Export/QHTextBundleWriter.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString attachmentsPrefix = QStringLiteral(".attachments/");

QString lastComponent(const QString &reference)
{
    return reference.mid(reference.lastIndexOf(u'/') + 1);
}

[[noreturn]] void throwErrno(int error)
{
    throw QHSystemError::fromErrno(error);
}

// Removes a file, a link or a whole folder; a missing path is no error. lstat() looks at the link
// itself, so a symbolic link to a folder is unlinked and the folder behind it keeps its content.
void removeEntry(const QString &path)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

bool exists(const QByteArray &path)
{
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0;
}

} // namespace

namespace QHTextBundleWriter {

QByteArray infoJSON()
{
    const QJsonObject info { { QStringLiteral("creatorIdentifier"), QStringLiteral("com.quillhive") },
        { QStringLiteral("type"), QStringLiteral("net.daringfireball.markdown") }, { QStringLiteral("version"), 2 } };
    return QJsonDocument(info).toJson(QJsonDocument::Indented);
}

QStringList references(const QString &markdown)
{
    static const QHRegex linkTarget(QStringLiteral("!?\\[[^\\]]*\\]\\((?!https?://)([^)]+)\\)"));
    QStringList found;
    for (const QHRegex::Match &match : linkTarget.allMatches(markdown)) {
        QString reference = match.captured(markdown, 1);
        // The fragment goes before the type test: ".attachments/plan.pdf#page=2" ends as
        // "plan.pdf", while "#intro" becomes empty and is skipped below.
        if (const qsizetype hash = reference.indexOf(u'#'); hash >= 0)
            reference.truncate(hash);
        if (reference.startsWith(attachmentsPrefix))
            reference.remove(0, attachmentsPrefix.size());
        if (reference.isEmpty() || found.contains(reference) || !QHAttachmentTypes::isAttachable(reference))
            continue;
        found.append(reference);
    }
    return found;
}

QString pointingIntoAssets(const QString &markdown, const QStringList &copied)
{
    QString text = markdown;
    for (const QString &reference : copied) {
        // Names may hold characters that are special to a regex, so both sides are escaped. The
        // pattern also takes in a fragment, which the replacement drops: with "img/a.png" copied,
        // "(.attachments/img/a.png#x)" becomes "(assets/a.png)".
        const QString replacement = QHRegex::escapedTemplate(QStringLiteral("(assets/") + lastComponent(reference) + u')');
        for (const QString &prefix : { attachmentsPrefix, QString() }) {
            const QHRegex target(
                QStringLiteral("\\(") + QHRegex::escapedPattern(prefix + reference) + QStringLiteral("(#[^)]*)?\\)"));
            text = target.replace(text, replacement);
        }
    }
    return text;
}

Written write(const QString &bundlePath, const QString &markdown, const Resolve &resolve)
{
    Written written;
    replacingFolder(bundlePath, [&](const QString &staging) {
        QHFileWrite::atomically(infoJSON(), QDir(staging).filePath(QStringLiteral("info.json")));
        const QString assets = QDir(staging).filePath(QStringLiteral("assets"));
        QStringList copied;
        for (const QString &reference : references(markdown)) {
            // Links are written percent-encoded; the files carry their names as they are.
            const QString decoded = QUrl::fromPercentEncoding(reference.toUtf8());
            // A name that resolve() does not find is passed over: its link stays as written and no
            // failure is listed.
            const std::optional<QString> file = resolve(decoded);
            if (!file)
                continue;
            // Made for the first attachment that resolves, so a note without attachments gets no
            // such folder.
            if (!QFileInfo(assets).isDir() && !QDir().mkpath(assets))
                throw QHSystemError(QStringLiteral("POSIX"), EACCES,
                    QStringLiteral("The folder \u201Cassets\u201D could not be created."));
            const QString name = lastComponent(decoded);
            QFile source(*file);
            // QFile::copy() does not overwrite, so of "a/x.png" and "b/x.png" the second fails and
            // its link is left alone. copied takes the reference still percent-encoded, since that
            // is how the Markdown spells it.
            if (source.copy(QDir(assets).filePath(name)))
                copied.append(reference);
            else
                written.failures.append(name + QStringLiteral(" \u2014 ") + source.errorString());
        }
        QHFileWrite::atomically(
            pointingIntoAssets(markdown, copied).toUtf8(), QDir(staging).filePath(QStringLiteral("text.md")));
    });
    return written;
}

QString copyFailureMessage(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 attachment couldn\u2019t be copied into the bundle")
                      : QStringLiteral("%1 attachments couldn\u2019t be copied into the bundle").arg(count);
}

void replacingFolder(const QString &path, const std::function<void(const QString &staging)> &build)
{
    const QFileInfo place(path);
    const QString parent = place.absolutePath();
    if (!QDir().mkpath(parent))
        throwErrno(EACCES);
    const QString tag = QHRandomUuid::make().toString(QUuid::WithoutBraces).left(8);
    // Hidden, and ending as the package does, since package code checks its kind by the name.
    const QString suffix = place.suffix().isEmpty() ? QString() : u'.' + place.suffix();
    // "Trip.v2.textbundle" is staged as, for example, ".Trip.v2.qh-1a2b3c4d.textbundle".
    const QString staging
        = QDir(parent).filePath(u'.' + place.completeBaseName() + QStringLiteral(".qh-") + tag + suffix);
    const QByteArray stagingPath = QFile::encodeName(staging);
    // mkdir() fails on an existing entry, so the folder that the cleanup removes is one made here.
    if (::mkdir(stagingPath.constData(), 0755) != 0)
        throwErrno(errno);
    try {
        build(staging);
    } catch (...) {
        removeEntry(staging);
        throw;
    }
    const QByteArray target = QFile::encodeName(place.absoluteFilePath());
    if (!exists(target)) {
        if (::rename(stagingPath.constData(), target.constData()) != 0) {
            // errno is saved first, as the calls in removeEntry() can change it.
            const int error = errno;
            removeEntry(staging);
            throwErrno(error);
        }
        return;
    }
    // One atomic exchange where the file system has it; else the old entry steps aside first.
    if (::syscall(SYS_renameat2, AT_FDCWD, stagingPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
        == 0) {
        // After the exchange the staging path holds the old entry, so this removes what stood at
        // the target.
        removeEntry(staging);
        return;
    }
    int error = errno;
    // These two errors are taken to mean that the exchange is not supported; others go straight to
    // the cleanup. If the second rename fails, a third one tries to bring the old entry back.
    if (error == EINVAL || error == ENOSYS) {
        const QByteArray aside = QFile::encodeName(staging + QStringLiteral("-old"));
        if (::rename(target.constData(), aside.constData()) == 0) {
            if (::rename(stagingPath.constData(), target.constData()) == 0) {
                removeEntry(QFile::decodeName(aside));
                return;
            }
            error = errno;
            ::rename(aside.constData(), target.constData());
        } else {
            error = errno;
        }
    }
    removeEntry(staging);
    throwErrno(error);
}

} // namespace QHTextBundleWriter
