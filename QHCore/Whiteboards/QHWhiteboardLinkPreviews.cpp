/*
 * Finds a title and picture for a web address: first in memory, then in a folder on disk, then
 * over the network. preview() answers at once from memory, or queues a pool job for an address not
 * yet asked for. That job reads the kept files or starts a fetch, whose result is saved,
 * remembered and announced on the main thread. Network requests run on a thread of their own,
 * while picture decoding and disk work go to the pool. The shared State outlives a single call,
 * and its lock guards the addresses known and asked for.
 */
#include "QHCore/Whiteboards/QHWhiteboardLinkPreviews.h"

#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include <gumbo.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

namespace {

constexpr int keptPictureSide = 800;
constexpr int keptJPEGQuality = 82;

// The gate for page addresses, redirect targets and picture addresses alike. A host is required
// too, so a relative address or one such as "http:name" is refused.
bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One GET on the fetch thread, held to its limits.
struct Get {
    QUrl url;
    // Counted in body bytes. When reading to the end of the head, it bounds where that end may
    // lie, not the length of the whole page.
    qint64 maxBytes = 0;
    // The page is read only as far as the end of its head.
    bool untilHeadEnds = false;
    int timeoutMilliseconds = 0;
    int redirects = 0;
};

// Lives on the fetch thread, and start() must run there, because the manager and its replies
// belong to the thread that creates them. Every request reports through one completion, called
// once with the body or with nothing.
class Fetcher : public QObject {
public:
    void start(const Get &get, std::function<void(std::optional<QByteArray>)> completion)
    {
        // Made on first use rather than in a constructor, since the Fetcher is built on another
        // thread and moved afterwards.
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        QNetworkRequest request(get.url);
        // Under this policy a redirect waits until redirectAllowed is emitted, which lets the
        // handler below check each target before it is contacted.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(get.redirects);
        // No cookies go out and none are kept.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QNetworkReply *reply = m_manager->get(request);

        // Shared by the handlers of one reply. It stays alive as long as one of their lambdas
        // holds it, and goes when the reply and its connections are deleted.
        struct Progress {
            QByteArray body;
            bool ended = false;
            std::function<void(std::optional<QByteArray>)> completion;
        };
        auto progress = std::make_shared<Progress>();
        progress->completion = std::move(completion);
        // The single way out, for success and failure alike. The flag is set before abort(),
        // because abort() makes the reply emit finished at once, and that handler would otherwise
        // report a second time. The reply is deleted later, as this runs inside its own signals.
        const auto end = [reply, progress](std::optional<QByteArray> answer) {
            if (progress->ended)
                return;
            progress->ended = true;
            reply->abort();
            reply->deleteLater();
            progress->completion(std::move(answer));
        };

        // One clock for the whole request, redirects included: it is started once and not
        // restarted when data arrives. As a child of the reply it goes away with it.
        auto *clock = new QTimer(reply);
        clock->setSingleShot(true);
        QObject::connect(clock, &QTimer::timeout, reply, [end] { end(std::nullopt); });
        clock->start(get.timeoutMilliseconds);

        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, end](const QUrl &target) {
            if (isWeb(target))
                emit reply->redirectAllowed();
            else
                end(std::nullopt);
        });
        const qint64 maxBytes = get.maxBytes;
        const bool untilHeadEnds = get.untilHeadEnds;
        // Refuses a body announced as too long before it is downloaded. A page read for its head
        // is exempt, since a long page may still have a short head.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, end, maxBytes, untilHeadEnds] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!untilHeadEnds && length.isValid() && length.toLongLong() > maxBytes)
                end(std::nullopt);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, end, maxBytes, untilHeadEnds] {
            if (progress->ended)
                return;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // The body of a redirect answer is left out, so that it is not put in front of the
            // final page.
            if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400)
                return;
            // The end tag may be split between two chunks, so the search starts six bytes before
            // the new data, the length of "</head". With 100 bytes held, it starts at 94 and finds
            // a tag whose first part came earlier.
            const qsizetype searchFrom = std::max<qsizetype>(0, progress->body.size() - 6);
            progress->body += reply->readAll();
            if (untilHeadEnds) {
                const qsizetype headEnd = progress->body.indexOf("</head", searchFrom);
                const qsizetype upperEnd = progress->body.indexOf("</HEAD", searchFrom);
                const qsizetype found = headEnd < 0 ? upperEnd : (upperEnd < 0 ? headEnd : std::min(headEnd, upperEnd));
                // The position of the tag counts, not the bytes received: with a limit of 100, a
                // chunk that brings the body to 130 is still accepted when the head ends at 90.
                // The tag itself is cut off.
                if (found >= 0 && found <= maxBytes) {
                    end(progress->body.left(found));
                    return;
                }
            }
            if (progress->body.size() > maxBytes)
                end(std::nullopt);
        });
        // Reached when the server closes the answer before end() was called, as for oEmbed answers
        // and for pages without a closing head tag, which are then handed over whole. Without an
        // HTTP status of 200 to 299 the body is discarded.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, progress, end] {
            if (progress->ended)
                return;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() < 200
                || status.toInt() > 299 || !isWeb(reply->url())) {
                end(std::nullopt);
                return;
            }
            progress->body += reply->readAll();
            end(progress->body);
        });
    }

private:
    QNetworkAccessManager *m_manager = nullptr;
};

// Owns the fetch thread. The Fetcher has no parent, as an object with one cannot be moved to
// another thread; it is deleted when the thread finishes. The destructor ends the event loop and
// waits, so the QThread is not destroyed while running.
struct FetchThread {
    QThread thread;
    Fetcher *fetcher = nullptr;

    FetchThread()
    {
        thread.setObjectName(QStringLiteral("qh-link-previews"));
        fetcher = new Fetcher;
        fetcher->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, fetcher, &QObject::deleteLater);
        thread.start();
    }
    ~FetchThread()
    {
        thread.quit();
        thread.wait();
    }
};

// Callable from any thread, and never completes before it returns: a refused address is answered
// from the pool, others from the fetch thread. A completion must therefore not assume which thread
// it runs on.
void get(const Get &request, std::function<void(std::optional<QByteArray>)> completion)
{
    static FetchThread instance;
    if (!isWeb(request.url)) {
        QThreadPool::globalInstance()->start([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    QMetaObject::invokeMethod(
        instance.fetcher,
        [request, completion = std::move(completion)]() mutable { instance.fetcher->start(request, std::move(completion)); },
        Qt::QueuedConnection);
}

// The picture of a preview, when it has an address we may fetch.
void withPicture(const std::optional<QString> &address, std::optional<QString> title,
    std::function<void(std::optional<QHWhiteboardLinkPreviews::Fetched>)> completion)
{
    // Without a usable picture address the title alone is a valid result. The same holds when the
    // picture download yields nothing: the title is passed on with empty image data.
    if (!address || !isWeb(QUrl(*address, QUrl::StrictMode))) {
        completion(QHWhiteboardLinkPreviews::Fetched { std::move(title), std::nullopt });
        return;
    }
    QHRemoteImageFetch::data(*address, [title = std::move(title), completion = std::move(completion)](
                                           std::optional<QByteArray> bytes) {
        completion(QHWhiteboardLinkPreviews::Fetched { title, std::move(bytes) });
    });
}

// Fails only when the page could not be read. A page that was read but has neither title nor
// picture still gives a result, with both empty, which State::load later discards.
void fetchPage(const QUrl &url, const QHWhiteboardLinkPreviews::Limits &limits,
    std::function<void(std::optional<QHWhiteboardLinkPreviews::Fetched>)> completion)
{
    get(Get { url, limits.pageBytes, true, limits.timeoutMilliseconds, limits.redirects },
        [url, completion = std::move(completion)](std::optional<QByteArray> head) {
            if (!head) {
                completion(std::nullopt);
                return;
            }
            const auto page = QHWhiteboardLinkPreviews::readPageHead(*head, url);
            withPicture(page.image, page.title, completion);
        });
}

QString oEmbedEndpoint()
{
    const auto stored = QHUserDefaults::standard().stringForKey(QHWhiteboardLinkPreviews::oEmbedEndpointKey);
    // An empty stored value counts as unset.
    return stored && !stored->isEmpty() ? *stored : QHWhiteboardLinkPreviews::defaultOEmbedEndpoint;
}

// Nothing when the endpoint gave nothing usable; an answer without title or picture still counts.
void fetchOEmbed(const QUrl &page, const QHWhiteboardLinkPreviews::Limits &limits,
    std::function<void(std::optional<QHWhiteboardLinkPreviews::Fetched>)> completion)
{
    QUrl endpoint(oEmbedEndpoint(), QUrl::StrictMode);
    QUrlQuery query(endpoint);
    // The page address is encoded before it becomes a query value, so its own separators stay part
    // of it: "?v=a&t=5" travels as "%3Fv%3Da%26t%3D5". Unencoded, "t=5" would be read as a
    // parameter of the endpoint.
    query.addQueryItem(QStringLiteral("url"), QString::fromUtf8(QUrl::toPercentEncoding(page.toString(QUrl::FullyEncoded))));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    endpoint.setQuery(query);
    get(Get { endpoint, limits.oEmbedBytes, false, limits.timeoutMilliseconds, limits.redirects },
        [completion = std::move(completion)](std::optional<QByteArray> body) {
            // A failed request and a body that is not a JSON object end the same way, with
            // nothing, and this is what makes the caller fall back to the page itself.
            const QJsonDocument json = body ? QJsonDocument::fromJson(*body) : QJsonDocument();
            if (!json.isObject()) {
                completion(std::nullopt);
                return;
            }
            const QJsonObject answer = json.object();
            std::optional<QString> title;
            if (answer.value(QStringLiteral("title")).isString())
                title = answer.value(QStringLiteral("title")).toString();
            std::optional<QString> thumbnail;
            if (answer.value(QStringLiteral("thumbnail_url")).isString())
                thumbnail = answer.value(QStringLiteral("thumbnail_url")).toString();
            withPicture(thumbnail, title, completion);
        });
}

// Gumbo's text of an element's children.
QString textOf(const GumboNode *node)
{
    QByteArray text;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            text += child->v.text.text;
    }
    return QString::fromUtf8(text);
}

// The result is a copy of Gumbo's string, so it stays valid after the parse tree is destroyed. An
// attribute without a value gives an empty string, not none.
std::optional<QString> attribute(const GumboNode *node, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&node->v.element.attributes, name);
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found->value);
}

// Goes through the tree in document order and keeps the first title and the first value of each
// meta key; later duplicates are ignored. Keys are stored in lower case, so "OG:Title" is found as
// "og:title".
void walk(const GumboNode *node, QHash<QString, QString> &meta, std::optional<QString> &title)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    if (node->v.element.tag == GUMBO_TAG_TITLE && !title) {
        title = textOf(node);
    } else if (node->v.element.tag == GUMBO_TAG_META) {
        // "property" goes before "name" when an element has both.
        const auto key = attribute(node, "property") ? attribute(node, "property") : attribute(node, "name");
        const auto content = attribute(node, "content");
        if (key && content && !meta.contains(key->toLower()))
            meta.insert(key->toLower(), *content);
    }
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        walk(static_cast<const GumboNode *>(children.data[i]), meta, title);
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Runs of white space become one space, so a title broken over two lines reads as one, and a
    // title of blanks counts as none.
    const QString trimmed = text->simplified();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// The picture at most 800 pixels on its longer side: JPEG when opaque, else PNG. Its path, or
// none.
std::optional<QString> keepPicture(const QByteArray &bytes, const QString &folder, const QString &key)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is read before decoding, so a large picture is scaled while it is read: 1600 by
    // 1200 becomes 800 by 600. A smaller picture is not enlarged. Rotation by the stored
    // orientation does not matter here, since the longer side stays the same.
    if (size.isValid() && std::max(size.width(), size.height()) > keptPictureSide)
        reader.setScaledSize(size.scaled(keptPictureSide, keptPictureSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // The decoded image decides, not the format it came in: a PNG without an alpha channel is kept
    // as JPEG, which has no transparency.
    const bool opaque = !image.hasAlphaChannel();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(key + (opaque ? QStringLiteral(".jpg") : QStringLiteral(".png")));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&file, opaque ? "jpeg" : "png");
    if (opaque)
        writer.setQuality(keptJPEGQuality);
    // QSaveFile puts the file in place only on commit, so a failed write leaves an earlier picture
    // under this name as it was.
    if (!writer.write(image) || !file.commit())
        return std::nullopt;
    return path;
}

} // namespace

// Held by shared pointer so that pool jobs can outlast the object that started them. The folder
// and the two functions are set in the constructor before any job starts and are read without the
// lock; "known" and "asked" need it.
struct QHWhiteboardLinkPreviews::State {
    QString folder;
    Fetch fetch;
    std::function<bool()> enabled;
    QMutex lock;
    QHash<QString, QHLinkPreview> known;
    // Addresses for which a lookup was started or ruled out. An address stays here after a failed
    // fetch, so repeated calls to preview() do not start the same request again.
    QSet<QString> asked;

    // The kept preview; the picture only when it is a file of the folder named after the address.
    std::optional<QHLinkPreview> readKept(const QString &key) const
    {
        QFile file(QDir(folder).filePath(key + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Reads at most 1 MiB. A longer file is cut there, no longer parses as an object and
        // counts as not kept.
        const QJsonDocument json = QJsonDocument::fromJson(file.read(1048576));
        if (!json.isObject())
            return std::nullopt;
        const QJsonObject kept = json.object();
        QHLinkPreview preview;
        if (kept.value(QStringLiteral("title")).isString())
            preview.title = nonEmpty(kept.value(QStringLiteral("title")).toString());
        if (kept.value(QStringLiteral("image")).isString()) {
            const QString image = kept.value(QStringLiteral("image")).toString();
            // Only the address's own picture: a name written into the file ("../x") is never
            // joined to the folder.
            for (const QString &own : { key + QStringLiteral(".jpg"), key + QStringLiteral(".png") })
                if (image == own && QFileInfo(QDir(folder).filePath(own)).isFile())
                    preview.imagePath = QDir(folder).filePath(own);
        }
        // A kept file that yields neither part counts as missing, for example when it had no title
        // and its picture was deleted; load() then goes on to fetch again.
        if (!preview.title && !preview.imagePath)
            return std::nullopt;
        return preview;
    }

    void keep(const QString &key, const QHLinkPreview &preview) const
    {
        QJsonObject kept;
        if (preview.title)
            kept.insert(QStringLiteral("title"), *preview.title);
        // Stores the bare file name, which readKept() compares with the names it expects for the
        // key. A full path would not match.
        if (preview.imagePath)
            kept.insert(QStringLiteral("image"), QFileInfo(*preview.imagePath).fileName());
        QDir().mkpath(folder);
        QSaveFile file(QDir(folder).filePath(key + QStringLiteral(".json")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(kept).toJson());
            file.commit();
        }
    }

    // The preview is stored before the notification is queued, so an observer that calls preview()
    // in answer finds it. The lock is released first and is not held while observers run.
    static void remember(const std::shared_ptr<State> &state, const QString &address, const QHLinkPreview &preview)
    {
        {
            QMutexLocker locker(&state->lock);
            state->known.insert(address, preview);
        }
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [address] {
                    QHNotificationCenter::defaultCenter().post(
                        arrivedNotification, nullptr, { { QStringLiteral("address"), address } });
                },
                Qt::QueuedConnection);
    }

    // Runs on a pool thread. Kept files are tried before the setting is checked, so previews saved
    // earlier still appear while fetching is off.
    static void load(const std::shared_ptr<State> &state, const QString &address, const QUrl &url)
    {
        const QString key = fileKey(address);
        if (const auto kept = state->readKept(key)) {
            remember(state, address, *kept);
            return;
        }
        // Only web pages are ever fetched (a board names whatever it likes: file:, smb:, …).
        if (!isWeb(url))
            return;
        if (!state->enabled()) {
            // Asked again later: the setting may be turned on meanwhile.
            QMutexLocker locker(&state->lock);
            state->asked.remove(address);
            return;
        }
        // A fetch in flight does not keep the state alive: if the owner is gone when the answer
        // comes, the answer is dropped and nothing is written.
        const std::weak_ptr<State> weak = state;
        state->fetch(url, [weak, address, key](std::optional<Fetched> fetched) {
            if (!fetched)
                return;
            // Decoding and file work move to the pool, because the completion may arrive on the
            // fetch thread, where it would hold up the timers and data of other requests.
            QThreadPool::globalInstance()->start([weak, address, key, fetched = std::move(*fetched)] {
                const auto live = weak.lock();
                if (!live)
                    return;
                QHLinkPreview preview;
                preview.title = nonEmpty(fetched.title);
                // The picture is written before the JSON file that names it. If it cannot be
                // decoded or saved, the title is still kept alone.
                if (fetched.imageData)
                    preview.imagePath = keepPicture(*fetched.imageData, live->folder, key);
                if (!preview.title && !preview.imagePath)
                    return;
                live->keep(key, preview);
                remember(live, address, preview);
            });
        });
    }
};

QHWhiteboardLinkPreviews::QHWhiteboardLinkPreviews(
    std::optional<QString> folder, Fetch fetch, std::function<bool()> enabled)
    : m_state(std::make_shared<State>())
{
    m_state->folder = folder ? *folder : QDir(QHXdgFolders::cacheDirectory()).filePath(QStringLiteral("Whiteboard Link Previews"));
    m_state->fetch = fetch ? std::move(fetch) : standardFetch();
    // The function is stored, not its present answer, so load() asks again for each address and a
    // changed setting takes effect without a restart.
    m_state->enabled = enabled ? std::move(enabled) : &fetchingIsOn;
}

QHWhiteboardLinkPreviews::~QHWhiteboardLinkPreviews() = default;

QHWhiteboardLinkPreviews &QHWhiteboardLinkPreviews::shared()
{
    // Lives for the whole run; work in flight may still reach it at exit.
    static auto *previews = new QHWhiteboardLinkPreviews;
    return *previews;
}

QString QHWhiteboardLinkPreviews::folder() const
{
    return m_state->folder;
}

// Does not wait for disk or network. The first call for an unknown address returns nothing and
// starts the lookup; a later call returns the preview once remember() has stored it.
std::optional<QHLinkPreview> QHWhiteboardLinkPreviews::preview(const QString &address)
{
    {
        // Looking up and marking as asked happen under one lock, so two threads asking for the
        // same address at once start one job between them.
        QMutexLocker locker(&m_state->lock);
        if (const auto it = m_state->known.constFind(address); it != m_state->known.cend())
            return *it;
        if (m_state->asked.contains(address))
            return std::nullopt;
        m_state->asked.insert(address);
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const std::shared_ptr<State> state = m_state;
    QThreadPool::globalInstance()->start([state, address, url] { State::load(state, address, url); });
    return std::nullopt;
}

QString QHWhiteboardLinkPreviews::fileKey(const QString &address)
{
    // The first 16 bytes of the hash give 32 hexadecimal characters, a plain file name whatever
    // slashes or dots the address has. Kept files are found again by this name, so a different
    // scheme would leave the existing ones unread.
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).left(16).toHex());
}

// Accepts a page cut off before its closing head tag, since Gumbo builds a tree from incomplete
// HTML too. The tree is freed once walk() has copied what is needed.
QHWhiteboardLinkPreviews::PageHead QHWhiteboardLinkPreviews::readPageHead(const QByteArray &html, const QUrl &base)
{
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    QHash<QString, QString> meta;
    std::optional<QString> title;
    walk(output->root, meta, title);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    PageHead head;
    head.title = nonEmpty(meta.contains(QStringLiteral("og:title")) ? meta.value(QStringLiteral("og:title")) : title);
    if (const auto image = nonEmpty(meta.value(QStringLiteral("og:image")))) {
        // A relative picture address is resolved against the page: "../a.png" on a page at /x/y/z
        // becomes /x/a.png. The result is fully encoded, so the strict parse in withPicture()
        // accepts it.
        const QUrl resolved = base.resolved(QUrl(*image));
        if (isWeb(resolved))
            head.image = resolved.toString(QUrl::FullyEncoded);
    }
    return head;
}

QHWhiteboardLinkPreviews::Fetch QHWhiteboardLinkPreviews::standardFetch()
{
    return standardFetch(Limits {});
}

QHWhiteboardLinkPreviews::Fetch QHWhiteboardLinkPreviews::standardFetch(Limits limits)
{
    return [limits](const QUrl &url, std::function<void(std::optional<Fetched>)> completion) {
        if (!isWeb(url)) {
            completion(std::nullopt);
            return;
        }
        if (QHWebAddress::youTubeVideoID(url.toString())) {
            // A video page is asked about through oEmbed first, and the page itself is read only
            // if that gives nothing. The completion is copied here, not moved, because either path
            // may need it.
            fetchOEmbed(url, limits, [url, limits, completion](std::optional<Fetched> answer) {
                if (answer)
                    completion(std::move(answer));
                else
                    fetchPage(url, limits, completion);
            });
            return;
        }
        fetchPage(url, limits, std::move(completion));
    };
}

bool QHWhiteboardLinkPreviews::fetchingIsOn()
{
    const auto stored = QHUserDefaults::standard().object(enabledKey);
    // With nothing stored, fetching is on.
    return !stored || stored->toBool(true);
}
