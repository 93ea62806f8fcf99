/*
 * Serves the pictures and files of a note to the web engine from the open text package or the
 * collection. A request's address is turned into a relative path, then into a file that must exist
 * inside an allowed folder, then into bytes with a type. requestStarted gathers the settings on
 * its own thread, does the file work on a pool thread and replies on the application's thread. The
 * scheme has to be registered at startup, before any of this can work.
 */
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

// The canonical path when the file exists, is a regular file and lies inside the folder.
std::optional<QString> regularFileInside(const QString &path, const QString &folder)
{
    // Canonical paths have links and ".." resolved, so a link inside the folder that points
    // outside it is refused.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that doesn't exist, which ends the search here;
    // directories are turned away too.
    if (canonicalFolder.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return std::nullopt;
    // The slash matters: without it the folder "/n/assets" would also admit "/n/assets2/a.png".
    if (!canonical.startsWith(canonicalFolder + u'/'))
        return std::nullopt;
    return canonical;
}

QString collectionFolderOf(const QString &attachmentsFolder)
{
    // cleanPath drops a trailing slash first. "/c/Files/" thus gives "/c"; with the slash left on,
    // the result would be "/c/Files" itself.
    return QFileInfo(QDir::cleanPath(attachmentsFolder)).absolutePath();
}

} // namespace

// Call this before the application object is created, since Qt WebEngine expects custom schemes to
// be registered by then.
void QHAttachmentSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme assets(scheme);
    assets.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // As a local scheme it can be loaded only from schemes with local access, so its own pages
    // need LocalAccessAllowed to show their pictures.
    assets.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed
        | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(assets);
    // The schemes of links in note pages: known to the engine, their clicks reach each page's
    // navigation policy instead of being handed to the desktop.
    for (const QByteArray &name : { QByteArrayLiteral("quillhive"), QByteArrayLiteral("quillhive-blocked") }) {
        QWebEngineUrlScheme link(name);
        link.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        link.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(link);
    }
}

// The folder is passed as a function and asked for at each request, so a handler made earlier
// follows a change of the attachments directory.
QHAttachmentSchemeHandler::QHAttachmentSchemeHandler(QObject *parent)
    : QHAttachmentSchemeHandler([] { return QHAttachmentManager::shared().attachmentsDirectory(); }, parent)
{
}

QHAttachmentSchemeHandler::QHAttachmentSchemeHandler(FolderSource attachmentsFolder, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , packageAssets(&QHAttachmentSchemeHandler::defaultPackageAsset)
    , m_attachmentsFolder(std::move(attachmentsFolder))
{
}

std::optional<QString> QHAttachmentSchemeHandler::relativePath(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    QString relative;
    if (!path.isEmpty() && path != u"/")
        relative = path.mid(1);
    else if (const QString host = url.host(QUrl::FullyEncoded); !host.isEmpty())
        relative = host;
    else
        return std::nullopt;
    relative = QUrl::fromPercentEncoding(relative.toUtf8());
    if (relative.isEmpty())
        return std::nullopt;
    return relative;
}

// Works on the text of the path alone and does not look at the disk. "a/../b.png#x" gives b.png in
// the assets folder, while "../x.png" ends up outside it and gives nothing.
std::optional<QUrl> QHAttachmentSchemeHandler::defaultPackageAsset(const QString &path, const QString &packageFolder)
{
    QString relative = path.section(u'#', 0, 0);
    relative = QUrl::fromPercentEncoding(relative.toUtf8());
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return std::nullopt;
    const QString assets = QDir(packageFolder).filePath(QStringLiteral("assets"));
    const QString candidate = QDir::cleanPath(QDir(assets).filePath(relative));
    if (!candidate.startsWith(QDir::cleanPath(assets) + u'/'))
        return std::nullopt;
    return QUrl::fromLocalFile(candidate);
}

std::optional<QString> QHAttachmentSchemeHandler::filePath(
    const QString &relativePath, const Folders &folders, const PackageAssetLocator &packageAssets)
{
    if (relativePath.isEmpty())
        return std::nullopt;
    // The package is tried first, so its asset wins over a collection file of the same name. If it
    // has no such file, the search goes on in the collection.
    if (folders.packageFolder && packageAssets) {
        const QString assets = QDir(*folders.packageFolder).filePath(QStringLiteral("assets"));
        if (const auto url = packageAssets(relativePath, *folders.packageFolder); url && url->isLocalFile()) {
            // The locator can be replaced, so its answer is checked again here against the real
            // assets folder.
            if (auto inside = regularFileInside(url->toLocalFile(), assets))
                return inside;
        }
    }
    if (folders.attachmentsFolder.isEmpty())
        return std::nullopt;
    // Web addresses are never fetched; every file must really lie inside the collection.
    const auto url = QHAttachmentManager::resolve(relativePath, { folders.attachmentsFolder });
    if (!url || !url->isLocalFile())
        return std::nullopt;
    // The limit is the folder that holds the attachments folder, not the attachments folder
    // itself, so a file stored beside it in the collection can be shown too.
    return regularFileInside(url->toLocalFile(), collectionFolderOf(folders.attachmentsFolder));
}

std::optional<QString> QHAttachmentSchemeHandler::filePath(const QString &relativePath) const
{
    return filePath(relativePath, { m_attachmentsFolder ? m_attachmentsFolder() : QString(), packageFolder },
        packageAssets);
}

// Goes by the extension alone, in any letter case; the content is not examined. Unknown extensions
// get the general binary type.
QByteArray QHAttachmentSchemeHandler::mimeType(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower == u"png")
        return "image/png";
    if (lower == u"jpg" || lower == u"jpeg")
        return "image/jpeg";
    if (lower == u"gif")
        return "image/gif";
    if (lower == u"webp")
        return "image/webp";
    if (lower == u"svg")
        return "image/svg+xml";
    if (lower == u"tiff" || lower == u"tif")
        return "image/tiff";
    if (lower == u"heic" || lower == u"heif")
        return "image/heic";
    return "application/octet-stream";
}

void QHAttachmentSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto relative = relativePath(job->requestUrl());
    if (!relative) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    // The folders and the dark setting are read here, before the work moves to the pool, so their
    // callbacks run on this thread. The locator is only copied and runs on the pool thread, so a
    // replacement must be able to work there.
    const Folders folders { m_attachmentsFolder ? m_attachmentsFolder() : QString(), packageFolder };
    const PackageAssetLocator locator = packageAssets;
    const bool dark = drawingsShownDark && drawingsShownDark();
    // The engine may drop the job while the file is being read. The pointer is carried through the
    // pool thread but looked at only back on the application's thread.
    const QPointer<QWebEngineUrlRequestJob> guard(job);
    // Looking the file up, reading it and darkening a drawing stay off the main thread; the answer
    // goes back to it.
    QThreadPool::globalInstance()->start([relative = *relative, folders, locator, dark, guard] {
        const auto path = filePath(relative, folders, locator);
        // Kept apart from the path so that failures differ: no path ends in UrlNotFound, a file
        // that can't be opened in RequestFailed, and an empty file is still a valid reply.
        std::optional<QByteArray> data;
        QByteArray type;
        if (path) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly))
                data = file.readAll();
            type = mimeType(QFileInfo(*path).suffix());
            if (data) {
                // When a picture is supplied in place of the file's bytes, the type must change
                // with it, whatever the suffix says.
                if (auto shown = QHAttachmentThumbnailer::shownPictureData(*data, *path, dark)) {
                    data = std::move(shown);
                    type = QByteArrayLiteral("image/png");
                }
            }
        }
        // Queued to the application's thread, because the job may not be used from the pool. The
        // handler itself is not captured, so it may be deleted while the file is read.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, path, data, type] {
            if (!guard)
                return;
            if (!path) {
                guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            if (!data) {
                guard->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            }
            // The job is the buffer's parent, so the data stays readable until the job is done and
            // is then freed with it.
            auto *buffer = new QBuffer(guard);
            buffer->setData(*data);
            buffer->open(QIODevice::ReadOnly);
            guard->reply(type, buffer);
        });
    });
}
