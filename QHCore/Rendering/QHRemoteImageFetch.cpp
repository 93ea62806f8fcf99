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
    void start(const QUrl &url, std::function<void(std::optional<QByteArray>)> completion)
    {
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            auto *cache = new QNetworkDiskCache(m_manager);
            cache->setCacheDirectory(QDir(QHXdgFolders::cacheDirectory()).filePath(QStringLiteral("qh-remote-images")));
            cache->setMaximumCacheSize(QHRemoteImageFetch::diskCacheBytes);
            m_manager->setCache(cache);
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setTransferTimeout(QHRemoteImageFetch::timeoutMilliseconds);
        QNetworkReply *reply = m_manager->get(request);
        auto refused = std::make_shared<bool>(false);
        const auto refuse = [reply, refused] {
            if (*refused)
                return;
            *refused = true;
            reply->abort();
        };
        // A declared length past the cap is refused before the body comes; a body that passes it
        // without declaring is cut off as it streams.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > QHRemoteImageFetch::maxBytes)
                refuse();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [refuse](qint64 received, qint64) {
            if (received > QHRemoteImageFetch::maxBytes)
                refuse();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, refused, completion = std::move(completion)] {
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
            if (bytes.isEmpty() || bytes.size() > QHRemoteImageFetch::maxBytes) {
                completion(std::nullopt);
                return;
            }
            completion(bytes);
        });
    }

private:
    QNetworkAccessManager *m_manager = nullptr;
};

struct Service {
    QThread thread;
    Fetcher *fetcher = nullptr;
    QMutex lock;
    QCache<QString, QByteArray> memory { int(QHRemoteImageFetch::memoryCacheBytes) };

    Service()
    {
        thread.setObjectName(QStringLiteral("qh-remote-images"));
        fetcher = new Fetcher;
        fetcher->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, fetcher, &QObject::deleteLater);
        thread.start();
    }
    ~Service()
    {
        thread.quit();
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

void QHRemoteImageFetch::data(const QString &address, std::function<void(std::optional<QByteArray>)> completion)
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
        QMutexLocker lock(&s.lock);
        if (const QByteArray *held = s.memory.object(address)) {
            const QByteArray bytes = *held;
            QMetaObject::invokeMethod(
                s.fetcher, [completion, bytes] { completion(bytes); }, Qt::QueuedConnection);
            return;
        }
    }
    QMetaObject::invokeMethod(
        s.fetcher,
        [&s, url, address, completion = std::move(completion)]() mutable {
            s.fetcher->start(url, [&s, address, completion = std::move(completion)](std::optional<QByteArray> bytes) {
                if (bytes && bytes->size() <= memoryCacheBytes) {
                    QMutexLocker lock(&s.lock);
                    s.memory.insert(address, new QByteArray(*bytes), bytes->size());
                }
                completion(std::move(bytes));
            });
        },
        Qt::QueuedConnection);
}

void QHRemoteImageFetch::dropMemoryTier()
{
    Service &s = service();
    QMutexLocker lock(&s.lock);
    s.memory.clear();
}
