#include "QHOnboardingManifest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// A member that may be absent: missing and null mean absent, any other non-text is a fault.
bool readOptionalString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readString(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

QString QHOnboardingPlatformText::rawValue(QHOnboardingPlatform platform)
{
    switch (platform) {
    case QHOnboardingPlatform::macOS:
        return QStringLiteral("macOS");
    case QHOnboardingPlatform::iOS:
        return QStringLiteral("iOS");
    case QHOnboardingPlatform::all:
        break;
    }
    return QStringLiteral("all");
}

std::optional<QHOnboardingPlatform> QHOnboardingPlatformText::fromRawValue(const QString &text)
{
    for (const QHOnboardingPlatform platform :
        { QHOnboardingPlatform::macOS, QHOnboardingPlatform::iOS, QHOnboardingPlatform::all })
        if (rawValue(platform) == text)
            return platform;
    return std::nullopt;
}

int qhCompareVersions(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd]))
                ++jEnd;
            // Leading zeros carry no value; then the longer run is the larger number.
            qsizetype iStart = i;
            qsizetype jStart = j;
            while (iStart < iEnd - 1 && a[iStart] == u'0')
                ++iStart;
            while (jStart < jEnd - 1 && b[jStart] == u'0')
                ++jStart;
            const qsizetype iLength = iEnd - iStart;
            const qsizetype jLength = jEnd - jStart;
            if (iLength != jLength)
                return iLength < jLength ? -1 : 1;
            const int digits = QStringView(a).sliced(iStart, iLength).compare(QStringView(b).sliced(jStart, jLength));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QJsonObject QHOnboardingImage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("url"), url);
    insertOptional(object, QStringLiteral("alt"), alt);
    insertOptional(object, QStringLiteral("caption"), caption);
    insertOptional(object, QStringLiteral("darkUrl"), darkURL);
    return object;
}

std::optional<QHOnboardingImage> QHOnboardingImage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QHOnboardingImage image;
    if (!readString(object, QStringLiteral("url"), image.url)
        || !readOptionalString(object, QStringLiteral("alt"), image.alt)
        || !readOptionalString(object, QStringLiteral("caption"), image.caption)
        || !readOptionalString(object, QStringLiteral("darkUrl"), image.darkURL))
        return std::nullopt;
    return image;
}

bool QHOnboardingPage::isAvailable(const QString &appVersion) const
{
    return !minAppVersion || qhCompareVersions(appVersion, *minAppVersion) >= 0;
}

QJsonObject QHOnboardingPage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("markdown"), markdown);
    QJsonArray platformArray;
    for (const QHOnboardingPlatform platform : platforms)
        platformArray.append(QHOnboardingPlatformText::rawValue(platform));
    object.insert(QStringLiteral("platforms"), platformArray);
    insertOptional(object, QStringLiteral("minAppVersion"), minAppVersion);
    insertOptional(object, QStringLiteral("videoURL"), videoURL);
    if (images) {
        QJsonArray imageArray;
        for (const QHOnboardingImage &image : *images)
            imageArray.append(image.toJson());
        object.insert(QStringLiteral("images"), imageArray);
    }
    return object;
}

std::optional<QHOnboardingPage> QHOnboardingPage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QHOnboardingPage page;
    if (!readString(object, QStringLiteral("id"), page.id) || !readString(object, QStringLiteral("title"), page.title)
        || !readString(object, QStringLiteral("markdown"), page.markdown)
        || !readOptionalString(object, QStringLiteral("minAppVersion"), page.minAppVersion)
        || !readOptionalString(object, QStringLiteral("videoURL"), page.videoURL))
        return std::nullopt;

    const QJsonValue platforms = object.value(QStringLiteral("platforms"));
    if (!platforms.isArray())
        return std::nullopt;
    for (const QJsonValue &text : platforms.toArray()) {
        const auto platform = text.isString() ? QHOnboardingPlatformText::fromRawValue(text.toString()) : std::nullopt;
        if (!platform)
            return std::nullopt;
        page.platforms.append(*platform);
    }

    const QJsonValue images = object.value(QStringLiteral("images"));
    if (!images.isUndefined() && !images.isNull()) {
        if (!images.isArray())
            return std::nullopt;
        QList<QHOnboardingImage> list;
        for (const QJsonValue &imageValue : images.toArray()) {
            const auto image = QHOnboardingImage::fromJson(imageValue);
            if (!image)
                return std::nullopt;
            list.append(*image);
        }
        page.images = list;
    }
    return page;
}

QList<QHOnboardingPage> QHOnboardingManifest::pagesFor(
    QHOnboardingPlatform platform, const std::optional<QString> &appVersion) const
{
    QList<QHOnboardingPage> chosen;
    for (const QHOnboardingPage &page : pages) {
        if (!page.platforms.contains(platform) && !page.platforms.contains(QHOnboardingPlatform::all))
            continue;
        if (appVersion && !page.isAvailable(*appVersion))
            continue;
        chosen.append(page);
    }
    return chosen;
}

QJsonObject QHOnboardingManifest::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    insertOptional(object, QStringLiteral("baseURL"), baseURL);
    QJsonArray pageArray;
    for (const QHOnboardingPage &page : pages)
        pageArray.append(page.toJson());
    object.insert(QStringLiteral("pages"), pageArray);
    return object;
}

QByteArray QHOnboardingManifest::encoded() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<QHOnboardingManifest> QHOnboardingManifest::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::optional<QHOnboardingManifest> QHOnboardingManifest::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QHOnboardingManifest manifest;

    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isDouble())
        return std::nullopt;
    const double number = version.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 2147483647.0)
        return std::nullopt;
    manifest.version = static_cast<int>(number);

    if (!readOptionalString(object, QStringLiteral("baseURL"), manifest.baseURL))
        return std::nullopt;

    const QJsonValue pages = object.value(QStringLiteral("pages"));
    if (!pages.isArray())
        return std::nullopt;
    for (const QJsonValue &pageValue : pages.toArray()) {
        const auto page = QHOnboardingPage::fromJson(pageValue);
        if (!page)
            return std::nullopt;
        manifest.pages.append(*page);
    }
    return manifest;
}
