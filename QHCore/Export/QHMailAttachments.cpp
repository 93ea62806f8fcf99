/*
 * Makes what a mail of a note needs: shrunken pictures, diagram images, a plain text body, a
 * notice about size and the arguments of a mail command. Pictures and diagrams are written into a
 * new folder for each call, below one folder in the user's cache, and a separate call clears out
 * those older than a given time. A picture that can't be made or written is left out without
 * stopping the rest. The pictures are scaled on several threads but written one after another, so
 * that the size limit is applied in a fixed order.
 */
#include "QHCore/Export/QHMailAttachments.h"

#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

namespace {

// Shared by the code that makes the folders and the code that removes them: a folder named
// otherwise would not be cleared.
const QString folderPrefix = QStringLiteral("qh-email-");

QString lastComponent(const QString &reference)
{
    // Without a slash lastIndexOf gives -1, so the text is taken from 0, which is the whole of it.
    return reference.mid(reference.lastIndexOf(u'/') + 1);
}

QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place is no extension, so ".png" keeps its name, while "a.tar.gz" becomes
    // "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

std::optional<QString> writeInto(const QString &folder, const QString &name, const QByteArray &data)
{
    const QString path = QDir(folder).filePath(name);
    try {
        QHFileWrite::atomically(data, path);
    } catch (const QHError &) {
        // A failed write becomes an empty result, and the callers pass over that file.
        return std::nullopt;
    }
    return path;
}

} // namespace

namespace QHMailAttachments {

QString mailFolder()
{
    // The cache folder is the user's own; the folder inside it is closed to everyone else.
    const QString folder
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("Quillhive/mail"));
    // Does nothing when the folder exists already; the mode below is set again on every call.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

std::optional<QString> newFolder()
{
    // The random part gives each call a folder of its own, so files of the same name from two
    // mails don't meet.
    const QString folder = QDir(mailFolder())
                               .filePath(folderPrefix + QHRandomUuid::make().toString(QUuid::WithoutBraces).toUpper());
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return folder;
}

void removeOldFolders(const QDateTime &before)
{
    const QDir base(mailFolder());
    for (const QFileInfo &entry : base.entryInfoList({ folderPrefix + u'*' }, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Links are left alone, so only real folders directly inside the mail folder are emptied
        // and removed.
        if (!entry.isSymLink() && entry.lastModified() < before)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

std::optional<QByteArray> scaledPNGData(const QString &path, int maxEdge)
{
    const QImage image(path);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // Capped at 1 so that a small picture isn't enlarged. With an edge of 1000, 4000 by 3000 gives
    // 0.25 and so 1000 by 750.
    const double factor = std::min(1.0, double(maxEdge) / std::max(image.width(), image.height()));
    const QSize size(int(std::lround(image.width() * factor)), int(std::lround(image.height() * factor)));
    QImage bitmap(size, QImage::Format_ARGB32);
    // A very thin picture can round to nothing: 10000 by 1 at an edge of 1000 has a height of 0,
    // and the result is none.
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the bitmap before this
        // is saved.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG"))
        return std::nullopt;
    return data;
}

// Makes a JPEG no larger than the edge, or the PNG of scaledPNGData when the reader can't handle
// the file.
std::optional<QByteArray> pictureData(const QString &path, int maxEdge)
{
    QImageReader reader(path);
    // Applies the orientation stored in the picture, which a JPEG written from the bare pixels
    // would lose.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return scaledPNGData(path, maxEdge);
    // The decoder scales as it reads (a JPEG by its own factors), so the full picture never
    // has to be held.
    QSize size = reader.size();
    // An invalid size means the format doesn't tell it in advance, and the picture is then read
    // unscaled. The limit is a square, so it holds whether or not the picture is turned
    // afterwards.
    if (size.isValid() && std::max(size.width(), size.height()) > maxEdge) {
        size.scale(maxEdge, maxEdge, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage thumbnail = reader.read();
    if (thumbnail.isNull())
        return scaledPNGData(path, maxEdge);
    if (thumbnail.hasAlphaChannel()) {
        // JPEG has no transparency: what shows through becomes white, as on a page.
        QImage opaque(thumbnail.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The painter is a temporary and ends with this statement, before the image is handed on.
        QPainter(&opaque).drawImage(0, 0, thumbnail);
        thumbnail = opaque;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(80);
    if (!writer.write(thumbnail))
        return std::nullopt;
    return data;
}

QStringList pictureFiles(const QMap<QString, QString> &filesByReference, int maxEdge, qint64 byteLimit)
{
    if (filesByReference.isEmpty())
        return {};
    const std::optional<QString> folder = newFolder();
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    // The map's keys come sorted and blockingMapped keeps their order, so made[i] belongs to
    // references[i] whichever thread ends first.
    const QList<QString> references = filesByReference.keys();
    const QList<std::optional<QByteArray>> made = QtConcurrent::blockingMapped<QList<std::optional<QByteArray>>>(
        &pool, references, [&](const QString &reference) { return pictureData(filesByReference.value(reference), maxEdge); });
    QStringList written;
    if (!folder)
        return written;
    qint64 used = 0;
    for (qsizetype i = 0; i < references.size(); ++i) {
        if (!made[i])
            continue;
        const QByteArray &data = *made[i];
        // Passes over what doesn't fit and goes on: with a limit of 10 MB and 7 used, a picture of
        // 4 is skipped and a later one of 2 still goes in.
        if (data.size() > byteLimit - used)
            continue;
        // The data may come from either way of making it, so its first bytes, not the reference's
        // extension, decide the suffix.
        const QString suffix = data.startsWith("\x89PNG") ? QStringLiteral(".png") : QStringLiteral(".jpg");
        if (const std::optional<QString> path
            = writeInto(*folder, withoutExtension(lastComponent(references[i])) + suffix, data)) {
            // Only a file that was written uses up the limit.
            used += data.size();
            written.append(*path);
        }
    }
    return written;
}

QStringList diagramFiles(
    const QHash<QString, QHBindMermaidRenderer::Rendered> &renders, const QStringList &sources, const QString &title)
{
    if (renders.isEmpty())
        return {};
    const std::optional<QString> folder = newFolder();
    // Throws here, where pictureFiles would return an empty list.
    if (!folder)
        throw QHSystemError::fromErrno(EACCES);
    QString base = title;
    // A slash would be taken for a folder in the path. "Plan 3/4: draft" becomes "Plan 3-4-
    // draft".
    base.replace(u'/', u'-').replace(u':', u'-');
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Note");
    QStringList written;
    QSet<QString> seen;
    int count = 0;
    for (const QString &source : sources) {
        // A diagram used twice in the note gives one file, and a source without a render takes no
        // number.
        if (seen.contains(source) || !renders.contains(source))
            continue;
        seen.insert(source);
        // Counted before the write, so a failed file leaves a gap and the later diagrams keep
        // their numbers.
        ++count;
        if (const std::optional<QString> path = writeInto(
                *folder, base + QStringLiteral(" diagram ") + QString::number(count) + QStringLiteral(".png"),
                renders.value(source).png))
            written.append(*path);
    }
    return written;
}

QString bodyText(const QString &pageHTML)
{
    // Stops at the first closing tag, so the text between two figures is kept.
    static const QHRegex figure(
        QStringLiteral("<figure class=\"qh-figure\">(?:(?!</figure>).)*?</figure>"), QHRegex::DotMatchesLineSeparators);
    static const QHRegex picture(QStringLiteral("<img\\s[^>]*>"));
    static const QHRegex emptyParagraph(QStringLiteral("<p>\\s*</p>"));
    // The order matters: taking the picture out of "<p><img></p>" leaves an empty paragraph, which
    // the last step then removes.
    QString html = figure.replace(pageHTML, QString());
    html = picture.replace(html, QString());
    html = emptyParagraph.replace(html, QString());
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString largeMailText(qsizetype count, qint64 totalBytes)
{
    const QString start = count == 1 ? QStringLiteral("The file attached to this note is")
                                     : QStringLiteral("The %1 files attached to this note come to").arg(count);
    // Whole decimal megabytes, rounded down: 20,999,999 bytes are shown as 20 MB.
    return start + QStringLiteral(" %1 MB. Many mail servers refuse messages above about 20 MB.\n\nPhotos will be left "
                                  "out to save room. The files themselves are always included.")
                       .arg(totalBytes / 1'000'000);
}

QStringList mailCommandArguments(const QString &subject, const QString &body, const QStringList &files)
{
    // Each value is an argument of its own, so spaces need no quoting here. Two files give nine
    // entries: five fixed ones and two for each file.
    QStringList arguments { QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
        body };
    for (const QString &file : files)
        arguments << QStringLiteral("--attach") << file;
    return arguments;
}

} // namespace QHMailAttachments
