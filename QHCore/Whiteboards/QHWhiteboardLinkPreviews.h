#pragma once
// The previews of link cards: a page's title and picture, answered from memory at once, loaded
// from the previews kept on disk, and otherwise fetched in the background and kept. Each address
// is loaded at most once per run; an arrival is announced as "QHWhiteboardLinkPreviewArrived".
// A board file comes from anywhere, so fetching is held short: only http and https (redirects
// too, at most five), no cookies, 20 seconds, a page read only to the end of its head and at most
// 1 MiB, an oEmbed answer at most 64 KiB, pictures through the picture fetch (15 s, 20 MiB);
// nothing at all is fetched while "QHWhiteboardLinkPreviews" is off, though kept previews show.
// Every operation may be called from any thread.

#include "QHCore/CanvasCards/QHCanvasLinkPreview.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QHWhiteboardLinkPreviews {
public:
    struct Fetched {
        std::optional<QString> title;
        std::optional<QByteArray> imageData;
    };
    // Runs the completion once, on any thread; none when nothing came.
    using Fetch = std::function<void(const QUrl &url, std::function<void(std::optional<Fetched>)> completion)>;

    struct Limits {
        qint64 pageBytes = 1048576;
        qint64 oEmbedBytes = 65536;
        int timeoutMilliseconds = 20000;
        int redirects = 5;
    };

    static inline const QString arrivedNotification = QStringLiteral("QHWhiteboardLinkPreviewArrived");
    static inline const QString enabledKey = QStringLiteral("QHWhiteboardLinkPreviews");
    static inline const QString oEmbedEndpointKey = QStringLiteral("QHWhiteboardOEmbedEndpoint");
    static inline const QString defaultOEmbedEndpoint = QStringLiteral("https://www.youtube.com/oembed");

    // No folder: "Whiteboard Link Previews" in the cache folder. No fetch: the standard one. No
    // switch: the setting, on unless turned off.
    explicit QHWhiteboardLinkPreviews(std::optional<QString> folder = std::nullopt, Fetch fetch = {},
        std::function<bool()> enabled = {});
    ~QHWhiteboardLinkPreviews();

    static QHWhiteboardLinkPreviews &shared();

    // The preview known now, else none; the first call for an address starts loading it.
    std::optional<QHLinkPreview> preview(const QString &address);
    QString folder() const;

    // The name kept files start with: the first 16 bytes of the address's SHA-256, in hex.
    static QString fileKey(const QString &address);
    // The page's title (og:title, else <title>) and picture (og:image, made absolute; only http
    // or https), read from its head as plain text.
    struct PageHead {
        std::optional<QString> title;
        std::optional<QString> image;
    };
    static PageHead readPageHead(const QByteArray &html, const QUrl &base);
    // The fetch behind shared(): oEmbed for video addresses (the endpoint is a setting), else the
    // page's head.
    static Fetch standardFetch();
    static Fetch standardFetch(Limits limits);
    // Whether previews are fetched: the setting, on unless turned off.
    static bool fetchingIsOn();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
