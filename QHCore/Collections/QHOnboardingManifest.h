#pragma once
// The onboarding pages of the welcome window as the published manifest describes them, their JSON
// form, and the choice of the pages that suit a platform and an application version.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

enum class QHOnboardingPlatform { macOS, iOS, linux, all };

namespace QHOnboardingPlatformText {
QString rawValue(QHOnboardingPlatform platform);
// None for any text but "macOS", "iOS", "linux" and "all", letter case included.
std::optional<QHOnboardingPlatform> fromRawValue(const QString &text);
} // namespace QHOnboardingPlatformText

struct QHOnboardingImage {
    QString url;
    std::optional<QString> alt;
    std::optional<QString> caption;
    std::optional<QString> darkURL;

    // The address to show in the dark appearance or the light one.
    QString urlFor(bool dark) const { return dark && darkURL ? *darkURL : url; }

    QJsonObject toJson() const;
    static std::optional<QHOnboardingImage> fromJson(const QJsonValue &value);

    friend bool operator==(const QHOnboardingImage &, const QHOnboardingImage &) = default;
};

struct QHOnboardingPage {
    QString id;
    QString title;
    QString markdown;
    QList<QHOnboardingPlatform> platforms;
    std::optional<QString> minAppVersion;
    std::optional<QString> videoURL;
    std::optional<QList<QHOnboardingImage>> images;

    // False only when the application version is earlier than the page's minimum.
    bool isAvailable(const QString &appVersion) const;

    // The page's Markdown as HTML fit to show although it came from the network: raw HTML is
    // omitted, and a link keeps its address only when that resolves (against the manifest's base)
    // to an https: address; other links stay as plain text. Relative picture addresses are
    // resolved against the base.
    QString safeHTML(const std::optional<QString> &baseURL) const;
    // Whether a click on the address may open it: https: only.
    static bool opensLink(const QUrl &url);

    QJsonObject toJson() const;
    static std::optional<QHOnboardingPage> fromJson(const QJsonValue &value);

    friend bool operator==(const QHOnboardingPage &, const QHOnboardingPage &) = default;
};

struct QHOnboardingManifest {
    int version = 0;
    std::optional<QString> baseURL;
    QList<QHOnboardingPage> pages;

    // The pages shown on the platform for this version (none: any version), in manifest order.
    QList<QHOnboardingPage> pagesFor(QHOnboardingPlatform platform, const std::optional<QString> &appVersion) const;

    QJsonObject toJson() const;
    QByteArray encoded() const;
    // None when any required member is missing, any member has the wrong type or any page names
    // an unknown platform: one faulty page rejects the whole manifest.
    static std::optional<QHOnboardingManifest> decode(const QByteArray &json);
    static std::optional<QHOnboardingManifest> fromJson(const QJsonValue &value);

    friend bool operator==(const QHOnboardingManifest &, const QHOnboardingManifest &) = default;
};

// Orders version texts with each run of digits compared by its value and every other character
// compared exactly: 1.9 < 1.10, 2.0 < 2.0.1. Negative, zero or positive.
int qhCompareVersions(const QString &a, const QString &b);
