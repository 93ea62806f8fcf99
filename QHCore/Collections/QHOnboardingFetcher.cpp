/*
 * Supplies the onboarding manifest, preferring the server's copy and falling back to what is on
 * this machine. Requests go through one fetch routine that hands its callback a decoded manifest
 * or none; the public calls wrap it in futures. The full route saves a fetched manifest for later
 * and otherwise tries the saved copy, the bundled data and finally a built-in page. The
 * remote-only route does neither. The preview helpers stand apart and build an address or a page
 * without fetching.
 */
#include "QHOnboardingFetcher.h"

#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>

namespace {

template <typename T> QFuture<T> finished(const T &value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

} // namespace

QHOnboardingFetcher::Configuration QHOnboardingFetcher::applicationConfiguration()
{
    Configuration configuration;
    // Strict parsing turns a malformed address into an invalid QUrl, which remoteFetch treats like
    // having no address.
    if (const auto address = QHUserDefaults::standard().stringForKey(manifestURLKey))
        configuration.remoteURL = QUrl(*address, QUrl::StrictMode);
    QFile shipped(QStringLiteral(":/onboarding.json"));
    if (shipped.open(QIODevice::ReadOnly))
        configuration.bundledManifestData = shipped.readAll();
    return configuration;
}

QHOnboardingFetcher::QHOnboardingFetcher(const Configuration &configuration, QObject *parent)
    : QObject(parent)
    , m_config(configuration)
    , m_network(new QNetworkAccessManager(this))
{
    const QString folder = QHXdgFolders::applicationDataDirectory();
    // The result isn't checked: if the folder can't be made, saving the cache fails later and
    // manifest() carries on without it.
    QDir().mkpath(folder);
    m_cacheURL = QDir(folder).filePath(QStringLiteral("onboarding-cache.json"));
}

void QHOnboardingFetcher::remoteFetch(std::function<void(std::optional<QHOnboardingManifest>)> done)
{
    const QUrl url = m_config.remoteURL;
    // Here the callback runs before remoteFetch returns, so a future from manifest() may already
    // be finished when the caller gets it. Callbacks can't rely on running later.
    if (!url.isValid() || url.isRelative()) {
        done(std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    // A transfer that runs out of time is aborted and still emits finished, with an error set, so
    // the callback gets none instead of waiting forever.
    request.setTransferTimeout(requestTimeoutMilliseconds);
    // The answer must come from the server, never from a cache on the way.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = m_network->get(request);
    // Passing this as the context drops the connection when the fetcher is destroyed, which
    // matters because the handler uses m_decoder and manifest()'s callback uses this.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Only status 200 counts. A reply without an HTTP status, such as one for a file address,
        // is refused even if it had no error.
        if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200) {
            done(std::nullopt);
            return;
        }
        done(m_decoder(reply->readAll()));
    });
}

QHOnboardingManifest QHOnboardingFetcher::localManifest() const
{
    // Each source that is missing or doesn't decode gives way to the next, so a damaged cache file
    // doesn't block the bundled manifest. The last step needs neither file nor network, so there
    // is a result in every case.
    QFile cache(m_cacheURL);
    if (cache.exists() && cache.open(QIODevice::ReadOnly)) {
        if (const auto cached = m_decoder(cache.readAll()))
            return *cached;
    }
    if (m_config.bundledManifestData) {
        if (const auto bundled = m_decoder(*m_config.bundledManifestData))
            return *bundled;
    }
    return fallbackManifest();
}

QFuture<QHOnboardingManifest> QHOnboardingFetcher::manifest()
{
    // Shared because std::function needs a copyable callback and QPromise can only be moved. The
    // shared pointer also keeps the promise alive until the reply arrives.
    auto promise = std::make_shared<QPromise<QHOnboardingManifest>>();
    promise->start();
    QFuture<QHOnboardingManifest> future = promise->future();
    remoteFetch([this, promise](std::optional<QHOnboardingManifest> fetched) {
        if (fetched) {
            // A failed save is ignored on purpose of delivery: the fetched manifest still reaches
            // the caller, and the earlier cache is simply not renewed.
            try {
                // The cache holds our own re-encoding, so it never carries members we do not read.
                QHFileWrite::atomically(fetched->encoded(), m_cacheURL);
            } catch (const QHError &) {
            }
            promise->addResult(*fetched);
        } else {
            promise->addResult(localManifest());
        }
        promise->finish();
    });
    return future;
}

QFuture<QHOnboardingManifest> QHOnboardingFetcher::refreshManifest()
{
    // Nothing more is needed, since manifest() asks the server on each call and uses the cache
    // when that fails.
    return manifest();
}

QFuture<std::optional<QHOnboardingManifest>> QHOnboardingFetcher::remoteManifestOnly()
{
    auto promise = std::make_shared<QPromise<std::optional<QHOnboardingManifest>>>();
    promise->start();
    QFuture<std::optional<QHOnboardingManifest>> future = promise->future();
    // A failed fetch is delivered as a result holding none, not as a cancelled future, so callers
    // must test the value.
    remoteFetch([promise](std::optional<QHOnboardingManifest> fetched) {
        promise->addResult(fetched);
        promise->finish();
    });
    return future;
}

std::optional<QUrl> QHOnboardingFetcher::previewManifestURL(const QString &fileName)
{
    QString base;
    // The environment variable wins over the stored setting; with neither there is no preview.
    if (qEnvironmentVariableIsSet(previewBaseVariable))
        base = qEnvironmentVariable(previewBaseVariable);
    else if (const auto setting = QHUserDefaults::standard().stringForKey(previewBaseKey))
        base = *setting;
    else
        return std::nullopt;
    // Without the slash, a base ending in "preview" and the file "a.json" would join to
    // "previewa.json".
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    const QUrl url(base + fileName, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QHOnboardingPage QHOnboardingFetcher::previewUnavailablePage(const QUrl &url)
{
    QHOnboardingPage page;
    page.id = QStringLiteral("preview-unavailable");
    page.title = QStringLiteral("Preview not available");
    page.platforms = { QHOnboardingPlatform::all };
    page.markdown = QStringLiteral("# Preview not available\n\nNo onboarding pages at `") + url.toString()
        + QStringLiteral("`.\n\nIs the website's `onboarding-preview` branch pushed, and built?");
    return page;
}

QHOnboardingManifest QHOnboardingFetcher::fallbackManifest()
{
    QHOnboardingPage page;
    page.id = QStringLiteral("fallback");
    page.title = QStringLiteral("Welcome to Quillhive");
    page.markdown = QStringLiteral("# Welcome to Quillhive\n\nA fast Markdown outliner whose notes are plain files.");
    page.platforms = { QHOnboardingPlatform::all };
    return QHOnboardingManifest { 0, std::nullopt, { page } };
}
