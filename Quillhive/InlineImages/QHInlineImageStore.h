#pragma once
// The application's one cache and loader of the pictures the editor draws under paragraphs: the
// natural size of each referenced file, and bitmaps of it at the sizes it is drawn at. It answers
// from memory; otherwise it starts a load off the main thread and answers nothing for now. Every
// finished load is announced with "qhInlineImageDidLoad" (user info "reference"), upon which the
// layout measures and draws the paragraphs showing it again.
//
// A reference is an attachment name or a path inside the collection's ".attachments" folder, an
// absolute path, or a web address. Whether a local file is there is asked of the shared presence
// checker; a monitor of the attachments folder reloads pictures whose files change. Main thread
// only, but for the presence checker, which any thread may ask.

#include "QHCore/Attachments/QHAttachmentPresence.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "Quillhive/Documents/QHAttachmentManager.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QHFileWatcher;
class QIODevice;

inline const QString qhInlineImageDidLoad = QStringLiteral("qhInlineImageDidLoad");
inline const QString qhAttachmentPresenceDidChange = QStringLiteral("qhAttachmentPresenceDidChange");

class QHInlineImageStore : public QObject {
    Q_OBJECT
public:
    using Presence = QHAttachmentPresence<QHAttachmentManager::ResolveContext>;

    struct Entry {
        QImage image;
        // The size in points the image is drawn at.
        QSizeF displaySize;
    };

    static QHInlineImageStore &shared();
    // The application's presence checker of attachment files: checks on a queue of its own,
    // answers changed delivered on the main thread as "qhAttachmentPresenceDidChange".
    static Presence &attachmentPresence();
    // The context references are resolved against: the active collection's attachments folder.
    static QHAttachmentManager::ResolveContext resolveContext();

    // Starts a load of the reference's size (intrinsicOnly) or of its bitmap at the size, unless
    // one runs for it or the reference failed.
    void requestLoad(const QString &reference, QSizeF size, bool intrinsicOnly);
    // The image drawn at the width available, when cached; otherwise starts what is missing.
    std::optional<Entry> image(const QHInlineImage &image, qreal availableWidth);
    // Drops the reference's bitmaps and moves it to a new generation.
    void invalidate(const QString &reference);
    // Reloads the measured references whose files changed since they were loaded.
    void revalidateLoadedImages();
    // Lets the web references refused or failed be loaded again.
    void retryRemoteImages();
    // Forgets all the store and the presence checker know of the reference (a renamed or
    // rewritten file).
    void forget(const QString &reference);

    // What the layout reads.
    std::optional<QSizeF> intrinsicSize(const QString &reference) const;
    bool hasFailed(const QString &reference) const { return m_failed.contains(reference); }
    int generation(const QString &reference) const { return m_generation.value(reference, 0); }
    // The bitmap of the reference at the size, in its current generation.
    std::optional<Entry> bitmap(const QString &reference, QSizeF size) const;
    bool isInFlight(const QString &loadKey) const { return m_inFlight.contains(loadKey); }
    QString bitmapKey(const QString &reference, QSizeF size) const;

    // Stores a bitmap; at most two sizes of a reference stay, the oldest giving way.
    void cacheBitmap(const QImage &image, const QString &reference, QSizeF displaySize, QSizeF size);

    // Makes the monitor watch the active collection's attachments folder.
    void ensureAttachmentMonitor();
    std::optional<QString> monitoredDirectory() const { return m_monitoredDirectory; }
    // The main thread's handling of changed attachment files.
    void attachmentFilesChanged(const QStringList &paths);
    static void postPresenceChange(const QSet<QString> &references);

    // The bitmap scale: the primary screen's device pixel ratio, 2 without one.
    static qreal scale();

private:
    QHInlineImageStore();

    struct Measured {
        std::optional<QSizeF> intrinsic;
        QImage image;
    };
    // One load: what it is for and its key in the loads running.
    struct Load {
        QString reference;
        QString key;
        QSizeF size;
        bool intrinsicOnly = false;
        // Drawings are shown darkened.
        bool dark = false;
    };
    void startLocalLoad(const Load &load, const QString &path);
    void startWebLoad(const Load &load);
    // Off the main thread: the size from the header, the bitmap downsampled to the load's size
    // when it asks for one.
    static Measured measure(const std::function<std::unique_ptr<QIODevice>()> &open, const Load &load, qreal scale);
    // Hands a load's result back to the main thread.
    static void handBack(const QPointer<QHInlineImageStore> &self, const Load &load, const Measured &result);
    void finishLoad(const Load &load, const Measured &result);
    void announce(const QString &reference);
    // Drops and announces the pictures of the drawings whose files changed.
    void drawingsChanged(const QSet<QString> &names);

    QHash<QString, QSizeF> m_intrinsicSizes;
    QCache<QString, Entry> m_bitmaps;
    QHash<QString, QList<QSizeF>> m_recentWidths;
    QHash<QString, int> m_generation;
    QSet<QString> m_inFlight;
    QSet<QString> m_failed;
    QHash<QString, QDateTime> m_loadedModified;
    QHFileWatcher *m_attachmentMonitor = nullptr;
    std::optional<QString> m_monitoredDirectory;
    bool m_dark = false;
};
