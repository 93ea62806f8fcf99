/*
 * Fetches pictures over HTTP on one dedicated thread and hands each result to a callback. fetch()
 * checks the address, then looks in a memory cache under a lock, and on a miss queues the request
 * to the thread's Fetcher, whose network manager tries its disk cache before the network. A body
 * that arrives is stored in memory, if small enough, before the caller hears of it. Even immediate
 * answers are queued to that thread, so a callback does not run inside the call to fetch().
 */
#include "QHCore/Rendering/QHRemoteImageFetch.h"

#include "QHPlatform/QHXdgFolders.h"

#include <QCache>
#include <QDir>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

namespace {

// What the fetch thread owns: the access manager and its disk cache, made on that thread.
class Fetcher : public QObject {
public:
    void start(const QUrl &url, const QHRemoteImageFetch::Limits &limits,
        std::function<void(std::optional<QHRemoteImageFetch::Response>)> completion)
    {
        // Created on first use and not in a constructor, because start() runs on the fetch thread
        // while the Fetcher is constructed on the caller's. A network manager works only on the
        // thread it belongs to.
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            auto *cache = new QNetworkDiskCache(m_manager);
            cache->setCacheDirectory(QDir(QHXdgFolders::cacheDirectory()).filePath(QStringLiteral("qh-remote-images")));
            cache->setMaximumCacheSize(QHRemoteImageFetch::diskCacheBytes);
            m_manager->setCache(cache);
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setTransferTimeout(limits.timeoutMilliseconds);
        QNetworkReply *reply = m_manager->get(request);
        // Shared, because the handlers below outlive this call and must all see the same flag.
        auto refused = std::make_shared<bool>(false);
        const auto refuse = [reply, refused] {
            if (*refused)
                return;
            *refused = true;
            // Aborting leads to finished(), which reports the absent result. The flag is set
            // first, so a further signal cannot abort again.
            reply->abort();
        };
        // A declared length past the cap is refused before the body comes; a body that passes it
        // without declaring is cut off as it streams.
        const qint64 maxBytes = limits.maxBytes;
        // A length equal to the cap passes: with 20971520 allowed, 20971521 is the first to be
        // refused.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, maxBytes] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxBytes)
                refuse();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [refuse, maxBytes](qint64 received, qint64) {
            if (received > maxBytes)
                refuse();
        });
        // Each branch calls the completion once and returns. The reply is released with
        // deleteLater() because this runs inside one of its own signals.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, refused, maxBytes, completion = std::move(completion)] {
            reply->deleteLater();
            if (*refused || reply->error() != QNetworkReply::NoError) {
                completion(std::nullopt);
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
                completion(std::nullopt);
                return;
            }
            const QByteArray bytes = reply->readAll();
            // Tested again on the bytes really read, whatever was declared or reported on the way.
            if (bytes.isEmpty() || bytes.size() > maxBytes) {
                completion(std::nullopt);
                return;
            }
            completion(QHRemoteImageFetch::Response { bytes, reply->header(QNetworkRequest::ContentTypeHeader).toString() });
        });
    }

private:
    QNetworkAccessManager *m_manager = nullptr;
};

struct Service {
    QThread thread;
    Fetcher *fetcher = nullptr;
    QMutex lock;
    // An entry's cost is its body size, so the limit is in bytes and the least recently used
    // pictures go first.
    QCache<QString, QHRemoteImageFetch::Response> memory { int(QHRemoteImageFetch::memoryCacheBytes) };

    Service()
    {
        thread.setObjectName(QStringLiteral("qh-remote-images"));
        // Has no parent, since Qt refuses to move an object with a parent to another thread.
        fetcher = new Fetcher;
        fetcher->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, fetcher, &QObject::deleteLater);
        thread.start();
    }
    ~Service()
    {
        thread.quit();
        // Destroying a QThread that still runs ends the program, so the destructor waits here.
        thread.wait();
    }
};

Service &service()
{
    static Service instance;
    return instance;
}

} // namespace

bool QHRemoteImageFetch::isRemote(const QString &address)
{
    return address.startsWith(u"http://") || address.startsWith(u"https://");
}

void QHRemoteImageFetch::fetch(
    const QString &address, const Limits &limits, std::function<void(std::optional<Response>)> completion)
{
    Service &s = service();
    const auto absent = [&s, &completion] {
        QMetaObject::invokeMethod(
            s.fetcher, [completion] { completion(std::nullopt); }, Qt::QueuedConnection);
    };
    if (!isRemote(address)) {
        absent();
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        absent();
        return;
    }
    {
        // The cache owns the entry and another thread could evict it, so it is copied while the
        // lock is held.
        QMutexLocker lock(&s.lock);
        if (const Response *held = s.memory.object(address)) {
            std::optional<Response> answer;
            // The entry may have come in under wider limits: a held body of 5000000 bytes gives an
            // absent result to a caller that allows 1000000, without a new request.
            if (held->bytes.size() <= limits.maxBytes)
                answer = *held;
            QMetaObject::invokeMethod(
                s.fetcher, [completion, answer] { completion(answer); }, Qt::QueuedConnection);
            return;
        }
    }
    QMetaObject::invokeMethod(
        s.fetcher,
        [&s, url, address, limits, completion = std::move(completion)]() mutable {
            s.fetcher->start(
                url, limits, [&s, address, completion = std::move(completion)](std::optional<Response> response) {
                    // A 10 MiB body is within the default cap but over this tier's 8 MiB, so it is
                    // delivered without being kept in memory.
                    if (response && response->bytes.size() <= memoryCacheBytes) {
                        QMutexLocker lock(&s.lock);
                        s.memory.insert(address, new Response(*response), response->bytes.size());
                    }
                    // Runs after the lock is released, so the completion may itself call fetch();
                    // the mutex is not recursive.
                    completion(std::move(response));
                });
        },
        Qt::QueuedConnection);
}

void QHRemoteImageFetch::data(const QString &address, std::function<void(std::optional<QByteArray>)> completion)
{
    fetch(address, Limits {}, [completion = std::move(completion)](std::optional<Response> response) {
        completion(response ? std::optional<QByteArray>(std::move(response->bytes)) : std::nullopt);
    });
}

// A request still under way can put its picture back after this returns.
void QHRemoteImageFetch::dropMemoryTier()
{
    Service &s = service();
    QMutexLocker lock(&s.lock);
    s.memory.clear();
}
