#pragma once

// Pictures of the top of rendered notes for the gallery's cards. Notes are rendered off screen in
// a small pool of reused web views, one note per view, and the finished pictures are kept in a
// memory cache keyed by note, content, lightness and zoom. Main thread only.

#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHAssetPageHandler;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

class QHGallerySnapshotRenderer : public QObject {
public:
    // Receives the picture, or a null image when the note could not be rendered.
    using Completion = std::function<void(const QImage &)>;

    struct RenderRequest {
        QUuid noteID;
        QString contentHash;
        QString markdownText;
        Completion completion;
        // Renders of this request that gave no picture so far.
        int failures = 0;
    };

    struct RenderSlot {
        QWebEngineView *webView = nullptr;
        std::optional<RenderRequest> currentRequest;
        bool isRendering = false;
        // The address of the card page this slot is loading; tells its own load from a stopped one.
        QUrl pageURL;
    };

    struct CacheKey {
        QUuid noteID;
        QString contentHash;
        bool isDark = false;
        int scalePercent = 100;

        friend bool operator==(const CacheKey &, const CacheKey &) = default;
        // "<NOTE-ID>-<hash>-<true|false>-<percent>", the id in upper case.
        QString text() const;
    };

    static constexpr int cacheCountLimit = 60;
    static constexpr int snapshotHeight = 500;

    // The pictures of notes are served from the active collection's attachments.
    explicit QHGallerySnapshotRenderer(QObject *parent = nullptr);
    QHGallerySnapshotRenderer(QHAttachmentSchemeHandler::FolderSource attachmentsFolder, QObject *parent = nullptr);
    ~QHGallerySnapshotRenderer() override;

    // Width of every web view and every picture.
    double snapshotWidth = 300;
    double pageZoom = 1.0;
    const int slotCount = 4;
    QCache<QString, QImage> imageCache;
    // Requests waiting for a free web view, oldest first.
    QList<RenderRequest> pendingRequests;
    // The pool, made on first demand ("slots" is a keyword of Qt's).
    std::vector<RenderSlot> renderSlots;

    // Calls back at once from the cache, or after rendering. A request for a note and content
    // already waiting or rendering is dropped and never calls back; so is a cancelled one.
    void snapshot(const QUuid &noteID, const QString &contentHash, const QString &markdownText, Completion completion);
    // Drops the waiting requests and stops every busy web view; their callbacks never run.
    void cancelAll();
    // How long a card's page may take to load before its render is given up and tried again.
    int loadTimeoutMS = 15000;

    // Whether the current theme counts as dark.
    static bool currentIsDark();
    int scalePercent() const;
    CacheKey cacheKey(const QUuid &noteID, const QString &contentHash) const;

    // The card page of a note's Markdown, in the current theme.
    static QString cardPage(const QString &markdownText);
    // Points every picture source that is not a web address or already in the attachment scheme
    // into the attachment scheme.
    static QString rewriteImageSources(const QString &body);

private:

    void serveQueue();
    void loadingChanged(QWebEngineView *view, const QWebEngineLoadingInfo &info);
    // A loaded page is drawn a little later; it is grabbed until two pictures in a row agree.
    struct Settling {
        QImage previous;
        int grabs = 0;
        int agreeing = 0;
        // Whether any grab differed from what the view showed when the load finished.
        bool changed = false;
    };
    void takeSnapshot(QWebEngineView *view, const QUrl &pageURL, Settling settling);
    void finishSlot(QWebEngineView *view, const QUrl &pageURL, const QImage &picture);
    RenderSlot *slotFor(QWebEngineView *view);

    QWebEngineProfile *m_profile = nullptr;
    QHAssetPageHandler *m_pageHandler = nullptr;
    QHAttachmentSchemeHandler::FolderSource m_attachmentsFolder;
    quint64 m_pageSerial = 0;
};
