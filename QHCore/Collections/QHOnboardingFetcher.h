#pragma once
// Gets the onboarding manifest for the welcome window: from the configured web address first,
// else from the last good answer kept in "onboarding-cache.json", else from the manifest shipped
// with the application, else from one built-in page, so that there is always something to show.

#include "QHCore/Collections/QHOnboardingManifest.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

class QHOnboardingFetcher : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QUrl remoteURL;
        // Seconds; the cache stays a fallback whatever its age.
        double cacheTTL = 86400;
        std::optional<QByteArray> bundledManifestData;
    };

    // Settings that hold the web addresses; there is no built-in one.
    static inline const QString manifestURLKey = QStringLiteral("QHOnboardingManifestURL");
    static inline const QString previewBaseKey = QStringLiteral("QHOnboardingPreviewBase");
    // Set, even empty, it takes the place of the preview base setting.
    static inline const char *previewBaseVariable = "QH_ONBOARDING_PREVIEW_BASE";
    static constexpr int requestTimeoutMilliseconds = 8000;

    // What the welcome window fetches with: the manifest address of the settings (none: nothing
    // is fetched) and the shipped ":/onboarding.json" when the application carries one.
    static Configuration applicationConfiguration();

    explicit QHOnboardingFetcher(const Configuration &configuration, QObject *parent = nullptr);

    const Configuration &config() const { return m_config; }
    QString cacheURL() const { return m_cacheURL; }

    // Always a manifest; a fetched one replaces the cache. Run on the thread the fetcher lives in.
    QFuture<QHOnboardingManifest> manifest();
    QFuture<QHOnboardingManifest> refreshManifest();
    // The fetched manifest, or none; the cache is left alone.
    QFuture<std::optional<QHOnboardingManifest>> remoteManifestOnly();

    // The preview manifest's address under the preview base; none without a base or when the
    // text does not form an address.
    static std::optional<QUrl> previewManifestURL(const QString &fileName);
    // The page shown when a preview address yields no pages.
    static QHOnboardingPage previewUnavailablePage(const QUrl &url);
    // The one page shown when nothing else is at hand.
    static QHOnboardingManifest fallbackManifest();

private:
    void remoteFetch(std::function<void(std::optional<QHOnboardingManifest>)> done);
    QHOnboardingManifest localManifest() const;

    Configuration m_config;
    QString m_cacheURL;
    // Every manifest the fetcher reads goes through the one strict reader.
    std::function<std::optional<QHOnboardingManifest>(const QByteArray &)> m_decoder = &QHOnboardingManifest::decode;
    QNetworkAccessManager *m_network;
};
