/*
 * Turns onboarding manifests into JSON and back, orders version texts and picks the pages to show.
 * Reading goes down from decode through the fromJson of manifest, page and image, and a fault at a
 * lower level travels up as an empty result; writing goes down the same levels from encoded
 * through toJson. Both directions rely on the same member names and platform spellings, so a key
 * changed on one side must change on the other. pagesFor works on a manifest already in memory and
 * leans on isAvailable, which leaves the ordering to qhCompareVersions.
 */
#include "QHOnboardingManifest.h"

#include "QHPlatform/QHJsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // An absent value leaves its key out instead of writing null, while an empty string counts as
    // present and is written.
    if (value)
        object.insert(key, *value);
}

} // namespace

QString QHOnboardingPlatformText::rawValue(QHOnboardingPlatform platform)
{
    // Without a default branch the compiler can warn when a new platform has no case here.
    switch (platform) {
    case QHOnboardingPlatform::macOS:
        return QStringLiteral("macOS");
    case QHOnboardingPlatform::iOS:
        return QStringLiteral("iOS");
    case QHOnboardingPlatform::linux:
        return QStringLiteral("linux");
    case QHOnboardingPlatform::all:
        break;
    }
    return QStringLiteral("all");
}

std::optional<QHOnboardingPlatform> QHOnboardingPlatformText::fromRawValue(const QString &text)
{
    // Goes through rawValue so that each spelling stands in one place. A new platform must join
    // this list too, or its text is written but not read back.
    for (const QHOnboardingPlatform platform :
        { QHOnboardingPlatform::macOS, QHOnboardingPlatform::iOS, QHOnboardingPlatform::linux, QHOnboardingPlatform::all })
        if (rawValue(platform) == text)
            return platform;
    return std::nullopt;
}

int qhCompareVersions(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    // Both indexes pass over equal stretches only, so the first difference decides. For 1.9 and
    // 1.10 the 1 and the dot match, then the runs 9 and 10 are one and two digits long, which
    // gives -1.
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
            // Stops before the last digit, so 0 and 000 both keep a single 0 and compare equal.
            while (iStart < iEnd - 1 && a[iStart] == u'0')
                ++iStart;
            while (jStart < jEnd - 1 && b[jStart] == u'0')
                ++jStart;
            const qsizetype iLength = iEnd - iStart;
            const qsizetype jLength = jEnd - jStart;
            if (iLength != jLength)
                return iLength < jLength ? -1 : 1;
            // Digit runs of equal length order as text just as they do as numbers, so nothing is
            // converted and a very long run cannot overflow.
            const int digits = QStringView(a).sliced(iStart, iLength).compare(QStringView(b).sliced(jStart, jLength));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = iEnd;
            j = jEnd;
            continue;
        }
        // Also reached when only one side has a digit: in 1.2 against 1.b the 2 (code 50) is below
        // the b (code 98), giving -1.
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything up to here was equal, so the text with something left is the later one: 1.0 comes
    // after 1. Texts such as 1.05 and 1.5 run out together and give 0.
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
    QHJsonFields read(value.toObject());
    QHOnboardingImage image;
    image.url = read.string("url");
    image.alt = read.optionalString("alt");
    image.caption = read.optionalString("caption");
    image.darkURL = read.optionalString("darkUrl");
    // The fields are filled before it is known whether every read succeeded, so the image may
    // leave only after this check.
    if (!read.ok())
        return std::nullopt;
    return image;
}

bool QHOnboardingPage::isAvailable(const QString &appVersion) const
{
    // A page without a minimum suits every version and an equal version passes; a minimum of 1.10
    // keeps the page from 1.9.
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
    // An empty list is written as an empty array and an absent one not at all, so the two stay
    // apart in the JSON.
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
    QHJsonFields read(value.toObject());
    QHOnboardingPage page;
    page.id = read.string("id");
    page.title = read.string("title");
    page.markdown = read.string("markdown");
    page.minAppVersion = read.optionalString("minAppVersion");
    page.videoURL = read.optionalString("videoURL");
    // An entry that is not text ends up empty just like an unknown platform name, so both count as
    // the same fault.
    page.platforms = read.list("platforms", [](const QJsonValue &text) {
        return text.isString() ? QHOnboardingPlatformText::fromRawValue(text.toString()) : std::nullopt;
    });
    page.images = read.optionalList("images", QHOnboardingImage::fromJson);
    if (!read.ok())
        return std::nullopt;
    return page;
}

QList<QHOnboardingPage> QHOnboardingManifest::pagesFor(
    QHOnboardingPlatform platform, const std::optional<QString> &appVersion) const
{
    QList<QHOnboardingPage> chosen;
    for (const QHOnboardingPage &page : pages) {
        // A page with an empty platform list matches neither test and is left out.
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
    // Valid JSON with an array at the top level is refused here as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::optional<QHOnboardingManifest> QHOnboardingManifest::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHJsonFields read(value.toObject());
    QHOnboardingManifest manifest;
    // Versions have always been read within ±2147483647, so the lowest int stays out.
    manifest.version = static_cast<int>(read.integer("version", -2147483647, 2147483647));
    manifest.baseURL = read.optionalString("baseURL");
    manifest.pages = read.list("pages", QHOnboardingPage::fromJson);
    if (!read.ok())
        return std::nullopt;
    return manifest;
}
