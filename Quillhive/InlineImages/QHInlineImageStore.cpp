/*
 * Loads pictures in two rounds: a request keyed by the reference alone learns the natural size,
 * and one keyed by reference, size and generation yields the bitmap. requestLoad records the key
 * as running and hands the work to the local or the web loader; both end in finishLoad, which
 * releases the key, stores the outcome and announces the reference, so that whoever draws it asks
 * again. Changes of theme, settings or attachment files lead to the same announcement. The tables
 * have no lock and belong to the main thread; pool jobs work on copies and post their results
 * back.
 */
#include "Quillhive/InlineImages/QHInlineImageStore.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHFileWatcher.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>

// Created on the first call, which has to come from the main thread, and kept for the life of the
// process, so references to it stay valid.
QHInlineImageStore &QHInlineImageStore::shared()
{
    static QHInlineImageStore *store = new QHInlineImageStore;
    return *store;
}

QHInlineImageStore::Presence &QHInlineImageStore::attachmentPresence()
{
    // A local static is initialised once even when several threads ask at the same moment, which
    // matters because the checker may be asked from outside the main thread.
    static Presence *presence = new Presence(
        [](const QString &reference, const QHAttachmentManager::ResolveContext &context) {
            return QHAttachmentManager::resolve(reference, context);
        },
        QHWorkQueue::main(), QHWorkQueue::serial(), { 2, 4, 8, 10 }, 300);
    return *presence;
}

QHAttachmentManager::ResolveContext QHInlineImageStore::resolveContext()
{
    return { QHAttachmentManager::shared().attachmentsDirectory() };
}

qreal QHInlineImageStore::scale()
{
    return QHAttachmentThumbnailer::screenScale();
}

QHInlineImageStore::QHInlineImageStore()
    : m_bitmaps(QHInlineImageLayoutRules::bitmapByteBudget)
{
    attachmentPresence().setChangeHandler([](const QSet<QString> &changed) { postPresenceChange(changed); });
    // Without an application object there is no state to follow, and the store works without this
    // refresh.
    if (qApp) {
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            revalidateLoadedImages();
            attachmentPresence().recheckAll();
        });
    }
    // Web references refused by the setting sit among the failed ones, where requestLoad ignores
    // them, so a settings change has to take them out.
    QHNotificationCenter::defaultCenter().addObserver(qhEditorSettingsChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { retryRemoteImages(); });
    // Drawings look different in a dark theme: every picture is drawn again in the new one.
    m_dark = QHAttachmentThumbnailer::drawingsShownDark();
    QHNotificationCenter::defaultCenter().addObserver(
        qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            const bool dark = QHAttachmentThumbnailer::drawingsShownDark();
            // A change between two themes of the same darkness leaves the bitmaps right, so
            // nothing is drawn again.
            if (dark == m_dark)
                return;
            m_dark = dark;
            // The loop runs over a copy of the keys, as observers of an announcement may ask for
            // loads or forget references. The natural sizes stay, because only the colours differ.
            const QList<QString> references = m_intrinsicSizes.keys();
            for (const QString &reference : references) {
                invalidate(reference);
                announce(reference);
            }
        });
}

void QHInlineImageStore::postPresenceChange(const QSet<QString> &references)
{
    QHNotificationCenter::defaultCenter().post(qhAttachmentPresenceDidChange, nullptr,
        { { QStringLiteral("references"), QStringList(references.cbegin(), references.cend()) } });
}

QString QHInlineImageStore::bitmapKey(const QString &reference, QSizeF size) const
{
    return QHInlineImageLayoutRules::bitmapKey(reference, size, generation(reference));
}

std::optional<QSizeF> QHInlineImageStore::intrinsicSize(const QString &reference) const
{
    const auto it = m_intrinsicSizes.constFind(reference);
    return it == m_intrinsicSizes.constEnd() ? std::nullopt : std::optional<QSizeF>(*it);
}

// Returns a copy, since the cache owns its entries and may delete one at the next insertion.
// QImage shares its pixels, so the copy is cheap. The lookup also marks the entry as recently
// used, which delays its eviction.
std::optional<QHInlineImageStore::Entry> QHInlineImageStore::bitmap(const QString &reference, QSizeF size) const
{
    if (const Entry *entry = m_bitmaps.object(bitmapKey(reference, size)))
        return *entry;
    return std::nullopt;
}

void QHInlineImageStore::requestLoad(const QString &reference, QSizeF size, bool intrinsicOnly)
{
    // A size load and bitmap loads of one reference have different keys and may run side by side.
    // After invalidate the generation differs, so a new bitmap load can start while an older one
    // is still running.
    const QString key = intrinsicOnly ? reference : bitmapKey(reference, size);
    // Failure is kept per reference, not per key: after one failed load no size of it is tried
    // until forget or retryRemoteImages removes it.
    if (m_inFlight.contains(key) || m_failed.contains(reference))
        return;
    if (QHRemoteImageFetch::isRemote(reference)) {
        // Refused quietly; a change of the setting lets it be asked again.
        if (!QHEditorSettings::shared().showExternalImages()) {
            m_failed.insert(reference);
            return;
        }
        m_inFlight.insert(key);
        startWebLoad({ reference, key, size, intrinsicOnly });
        return;
    }
    // A file that is not present is recorded neither as running nor as failed, so the next request
    // asks the checker again.
    const Presence::Answer answer = attachmentPresence().answer(reference, resolveContext());
    if (!answer.isPresent())
        return;
    m_inFlight.insert(key);
    const QString path = answer.url().toLocalFile();
    // The time is taken before the file is read. Were it taken afterwards, a write during the load
    // would be recorded as already loaded and revalidateLoadedImages would not notice it.
    const QDateTime modified = QFileInfo(path).lastModified();
    if (modified.isValid())
        m_loadedModified.insert(reference, modified);
    else
        m_loadedModified.remove(reference);
    ensureAttachmentMonitor();
    // The theme's darkness travels in the load, so the pool job need not read a member of the
    // store.
    startLocalLoad({ reference, key, size, intrinsicOnly, m_dark }, path);
}

// The source is opened twice because reading the header moves the device's position; the decoder
// gets a fresh one. A source that cannot be opened leaves both results empty, which finishLoad
// takes as a failure.
QHInlineImageStore::Measured QHInlineImageStore::measure(
    const std::function<std::unique_ptr<QIODevice>()> &open, const Load &load, qreal scale)
{
    Measured result;
    if (const std::unique_ptr<QIODevice> device = open()) {
        if (const std::optional<QSize> pixels = QHAttachmentThumbnailer::pictureSize(device.get()))
            result.intrinsic = QSizeF(*pixels);
    }
    const QSizeF size = load.size;
    if (!load.intrinsicOnly && size.width() > 0 && size.height() > 0) {
        // The thumbnailer is given one length, the longer side: 300 for a load of 300 by 200.
        if (const std::unique_ptr<QIODevice> device = open())
            result.image = QHAttachmentThumbnailer::picture(device.get(), std::max(size.width(), size.height()), scale);
    }
    return result;
}

void QHInlineImageStore::handBack(const QPointer<QHInlineImageStore> &self, const Load &load, const Measured &result)
{
    // The pointer is tested again when the queued call runs, since the store could have gone
    // between posting and running.
    QMetaObject::invokeMethod(
        self.data(),
        [self, load, result] {
            if (self)
                self->finishLoad(load, result);
        },
        Qt::QueuedConnection);
}

void QHInlineImageStore::startLocalLoad(const Load &load, const QString &path)
{
    // Read here, on the main thread, because the scale comes from the screen; the job captures the
    // number.
    const qreal scale = QHInlineImageStore::scale();
    const QPointer<QHInlineImageStore> self(this);
    if (QHAttachmentTypes::isImage(load.reference)) {
        QThreadPool::globalInstance()->start([self, load, path, scale] {
            Measured result;
            if (QHAttachmentTypes::extensionOf(path) == u"svg") {
                // Vector pictures are read by name: their renderer draws at any size.
                if (const std::optional<QSize> natural = QHAttachmentThumbnailer::pictureSize(path))
                    result.intrinsic = QSizeF(*natural);
                if (!load.intrinsicOnly && load.size.width() > 0 && load.size.height() > 0)
                    result.image = QHAttachmentThumbnailer::picture(
                        path, std::max(load.size.width(), load.size.height()), scale);
            } else {
                // The opener may hold the path by reference, as measure calls it before returning
                // and keeps nothing of it.
                result = measure(
                    [&path]() -> std::unique_ptr<QIODevice> {
                        // A folder whose name ends like a picture counts as unreadable.
                        if (!QFileInfo(path).isFile())
                            return nullptr;
                        auto file = std::make_unique<QFile>(path);
                        return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
                    },
                    load, scale);
            }
            result.image = QHAttachmentThumbnailer::shownPicture(result.image, path, load.dark);
            handBack(self, load, result);
        });
        return;
    }
    // Other attachments are measured from their thumbnail, in a box of 320 by 120 points.
    const QSizeF box = load.intrinsicOnly ? QSizeF(320, 120) : load.size;
    // Only the longer side of the box is passed on, 320 for 320 by 120, so a thumbnail can come
    // back taller than the box and has to be fitted below.
    QHAttachmentThumbnailer::thumbnail(
        path, std::max(box.width(), box.height()),
        [self, load, box](const QImage &thumbnail) {
            if (!self)
                return;
            Measured result;
            if (!thumbnail.isNull()) {
                QImage image = thumbnail;
                const qreal ratio = image.devicePixelRatio();
                // The limit is in pixels: at ratio 2 the box of 320 by 120 allows 640 by 240. A
                // thumbnail of 640 by 640 pixels shrinks to 240 by 240, and its natural size
                // becomes 120 by 120 points.
                const QSize limit = (box * ratio).toSize();
                if (image.width() > limit.width() || image.height() > limit.height()) {
                    image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    image.setDevicePixelRatio(ratio);
                }
                result.intrinsic = QSizeF(image.size()) / ratio;
                result.image = image;
            }
            self->finishLoad(load, result);
        },
        this);
}

void QHInlineImageStore::startWebLoad(const Load &load)
{
    const qreal scale = QHInlineImageStore::scale();
    const QPointer<QHInlineImageStore> self(this);
    QHRemoteImageFetch::data(load.reference, [self, load, scale](std::optional<QByteArray> bytes) {
        // Decoding waits for no download: it runs on the pool, from memory.
        QThreadPool::globalInstance()->start([self, load, scale, bytes] {
            Measured result;
            // A download without bytes skips decoding and hands back an empty result, so the
            // reference is marked as failed. The job holds its own share of the bytes, which keeps
            // them alive while the buffer reads them.
            if (bytes) {
                result = measure(
                    [&bytes]() -> std::unique_ptr<QIODevice> {
                        auto buffer = std::make_unique<QBuffer>();
                        buffer->setData(*bytes);
                        return buffer->open(QIODevice::ReadOnly) ? std::move(buffer) : nullptr;
                    },
                    load, scale);
            }
            handBack(self, load, result);
        });
    });
}

void QHInlineImageStore::finishLoad(const Load &load, const Measured &result)
{
    // Released before the announcement: an observer may request the same key at once, and
    // requestLoad would turn it away if it were still listed.
    m_inFlight.remove(load.key);
    if (result.intrinsic) {
        m_intrinsicSizes.insert(load.reference, *result.intrinsic);
        // A size request can also bring an image, as thumbnails do, but its size is no display
        // size, so the image is dropped.
        if (!result.image.isNull() && !load.intrinsicOnly)
            cacheBitmap(result.image, load.reference, load.size, load.size);
    } else if (result.image.isNull()) {
        // Neither a size nor an image was obtained. The failure is announced like a success, so
        // that the loading placeholder gives way.
        m_failed.insert(load.reference);
    } else if (!load.intrinsicOnly) {
        cacheBitmap(result.image, load.reference, load.size, load.size);
    }
    announce(load.reference);
}

void QHInlineImageStore::announce(const QString &reference)
{
    QHNotificationCenter::defaultCenter().post(
        qhInlineImageDidLoad, nullptr, { { QStringLiteral("reference"), reference } });
}

void QHInlineImageStore::cacheBitmap(const QImage &image, const QString &reference, QSizeF displaySize, QSizeF size)
{
    const qint64 cost = QHInlineImageLayoutRules::bitmapCost(size, scale());
    // The cache takes ownership of the entry and deletes it at once when its cost exceeds the
    // whole budget, so a bitmap just stored need not be found afterwards.
    m_bitmaps.insert(bitmapKey(reference, size), new Entry { image, displaySize }, cost);
    QList<QSizeF> &recent = m_recentWidths[reference];
    // Removing before appending moves a repeated size to the end. With two sizes allowed, storing
    // A, B, A leaves B, A, and storing C then drops B.
    recent.removeAll(size);
    recent.append(size);
    while (recent.size() > QHInlineImageLayoutRules::widthsPerReference)
        m_bitmaps.remove(bitmapKey(reference, recent.takeFirst()));
}

void QHInlineImageStore::invalidate(const QString &reference)
{
    // The bitmaps are removed while the old generation still counts. Raised first, the generation
    // would give keys that match nothing, and the old bitmaps would go on using up the budget.
    for (const QSizeF &size : m_recentWidths.value(reference))
        m_bitmaps.remove(bitmapKey(reference, size));
    m_recentWidths.remove(reference);
    m_generation[reference] += 1;
}

// The recorded modification time stays, and nothing is announced: callers that want a redraw
// announce it themselves, as revalidateLoadedImages does.
void QHInlineImageStore::forget(const QString &reference)
{
    m_intrinsicSizes.remove(reference);
    m_failed.remove(reference);
    attachmentPresence().forget(reference);
    invalidate(reference);
}

// A new picture takes three calls: the first requests its natural size, the next, after the
// announcement, requests the bitmap fitted to the width, and the one after that returns it. A
// width of zero or less starts nothing.
std::optional<QHInlineImageStore::Entry> QHInlineImageStore::image(const QHInlineImage &image, qreal availableWidth)
{
    if (availableWidth <= 0)
        return std::nullopt;
    if (const std::optional<QSizeF> intrinsic = intrinsicSize(image.reference)) {
        const QSizeF display = QHInlineImageLayoutRules::fittedSize(*intrinsic, image, availableWidth);
        if (std::optional<Entry> entry = bitmap(image.reference, display))
            return entry;
        requestLoad(image.reference, display, false);
        return std::nullopt;
    }
    requestLoad(image.reference, {}, true);
    return std::nullopt;
}

void QHInlineImageStore::revalidateLoadedImages()
{
    const QList<QString> references = m_intrinsicSizes.keys();
    for (const QString &reference : references) {
        const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
        if (!url || !url->isLocalFile())
            continue;
        const QDateTime modified = QFileInfo(url->toLocalFile()).lastModified();
        // A file that is gone has no valid time; its picture stays in memory.
        if (!modified.isValid())
            continue;
        const auto loaded = m_loadedModified.constFind(reference);
        // Any difference counts, not just a later time, so an older copy put back in place is
        // loaded too. Without a recorded time there is nothing to compare.
        if (loaded == m_loadedModified.constEnd() || *loaded == modified)
            continue;
        m_loadedModified.insert(reference, modified);
        forget(reference);
        announce(reference);
    }
}

void QHInlineImageStore::retryRemoteImages()
{
    // The references are collected first, since the set must not shrink while it is walked. All
    // are removed before the first announcement, so a paragraph with several web pictures can
    // request every one of them when it is redrawn.
    QList<QString> web;
    for (const QString &reference : std::as_const(m_failed))
        if (QHRemoteImageFetch::isRemote(reference))
            web.append(reference);
    for (const QString &reference : web)
        m_failed.remove(reference);
    for (const QString &reference : web)
        announce(reference);
}

void QHInlineImageStore::ensureAttachmentMonitor()
{
    const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
    // On failure the monitored folder is left as it was, so the next local load tries again.
    if (!QHHiddenDirReconciler::ensureDirectoryExists(folder)) {
        qWarning().noquote() << "QHAttachmentManager: .attachments not confirmed (deferring, not forking)";
        return;
    }
    // Cleaning makes two spellings of one folder compare equal, so the watcher is not rebuilt for
    // each load.
    const QString clean = QDir::cleanPath(folder);
    if (m_monitoredDirectory == clean)
        return;
    // Reached for the first folder, when there is nothing to delete, and whenever the folder
    // changes; deleting the old watcher also ends its connection.
    delete m_attachmentMonitor;
    m_attachmentMonitor = new QHFileWatcher(this);
    m_attachmentMonitor->setBatchInterval(500);
    m_attachmentMonitor->addRoot(clean, false);
    connect(m_attachmentMonitor, &QHFileWatcher::eventsReady, this, [this](const QList<QHFileWatcher::Event> &events) {
        QStringList changed;
        for (const QHFileWatcher::Event &event : events) {
            if (event.isDirectory)
                continue;
            // A removed stroke file still changes its picture, which is no drawing any more.
            const bool sidecar = QHDrawingAttachment::isSidecar(QFileInfo(event.path).fileName());
            if (event.kind == QHFileWatcher::Event::Kind::removed && !sidecar)
                continue;
            if (sidecar || QHAttachmentTypes::all().contains(QHAttachmentTypes::extensionOf(event.path)))
                changed.append(event.path);
        }
        // Queued, so the watcher's signal returns before pictures are reloaded. An empty list is
        // passed on too, as the handler compares the times of all measured files whatever the
        // paths are.
        QMetaObject::invokeMethod(
            this, [this, changed] { attachmentFilesChanged(changed); }, Qt::QueuedConnection);
        // A file that has just arrived may be one a paragraph is waiting for.
        attachmentPresence().recheckMissing();
    });
    m_monitoredDirectory = clean;
}

void QHInlineImageStore::attachmentFilesChanged(const QStringList &paths)
{
    // A drawing's picture changes with its ink: whoever shows the drawing hears of it. Which
    // pictures are drawings is asked of the files, off the main thread.
    const QPointer<QHInlineImageStore> self(this);
    QThreadPool::globalInstance()->start([self, paths] {
        const QSet<QString> drawings = QHDrawingAttachment::drawings(paths);
        QMetaObject::invokeMethod(
            self.data(),
            [self, drawings] {
                if (self)
                    self->drawingsChanged(drawings);
            },
            Qt::QueuedConnection);
    });
    // Runs before the answer about drawings, which is queued behind it. It goes by modification
    // times and does not use the paths.
    revalidateLoadedImages();
}

void QHInlineImageStore::drawingsChanged(const QSet<QString> &names)
{
    if (names.isEmpty())
        return;
    // Its look follows its stroke files (a drawing no more is no longer darkened).
    const QList<QString> references = m_intrinsicSizes.keys();
    for (const QString &reference : references) {
        // Matched by file name alone, so a reference with a folder in front, such as sub/a.png, is
        // found for a.png.
        if (names.contains(QFileInfo(reference).fileName())) {
            invalidate(reference);
            announce(reference);
        }
    }
    QStringList sorted(names.cbegin(), names.cend());
    // A set has no fixed order; sorting makes the notifications go out in a steady one. They are
    // posted for drawings without a measured reference as well.
    sorted.sort();
    for (const QString &name : std::as_const(sorted))
        QHNotificationCenter::defaultCenter().post(
            QHDrawingAttachment::drawingUpdatedNotification, nullptr, { { QStringLiteral("filename"), name } });
}
