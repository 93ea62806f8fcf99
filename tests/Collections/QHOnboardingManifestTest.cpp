/*
 * Checks how an onboarding manifest is read from JSON, filtered for a platform and app version,
 * and written back. Helpers build short pages and manifests, so that each case shows only what it
 * varies. The version comparison is tested on its own first, and the page selection then expects
 * the same order, with 1.10 above 1.9. Decoding is all or nothing, and the last test sends a
 * manifest through encoding and decoding to show that nothing is lost.
 */
#include "QHCore/Collections/QHOnboardingManifest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The id also serves as title and heading, so a page can be recognised by its id alone; the last
// two optional members stay absent.
QHOnboardingPage page(
    const QString &id, QList<QHOnboardingPlatform> platforms, std::optional<QString> minAppVersion = std::nullopt)
{
    return QHOnboardingPage { id, id, QStringLiteral("# ") + id, platforms, minAppVersion, std::nullopt, std::nullopt };
}

// Keeps the order of the pages, so one comparison checks both which pages were chosen and how they
// are arranged.
QStringList ids(const QList<QHOnboardingPage> &pages)
{
    QStringList result;
    for (const QHOnboardingPage &p : pages)
        result.append(p.id);
    return result;
}

const QByteArray kGoodPage = R"({"id":"a","title":"A","markdown":"m","platforms":["macOS"]})";

// Puts the given page after a good one, so that a failed decode shows the bad page was not merely
// skipped.
QByteArray manifestWithPage(const QByteArray &pageJson)
{
    return R"({"version":3,"pages":[)" + kGoodPage + "," + pageJson + "]}";
}

} // namespace

TEST(OnboardingVersions, DigitRunsCompareByValueAndOtherCharactersExactly)
{
    struct Case {
        const char *a;
        const char *b;
        // Exactly -1, 0 or 1: the test compares the number itself, not just its sign.
        int expected;
    };
    // Digit runs count as numbers, so "1.10" is above "1.9" because 10 is more than 9, and "1.02"
    // equals "1.2". Letters compare with their case, which puts "1.0B" below "1.0b". When one text
    // is the beginning of the other, the shorter is lower, as "2.0" is below "2.0.1".
    const Case cases[] = {
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "2.0", "2.0.1", -1 },
        { "2.0", "2.0", 0 },
        { "1.02", "1.2", 0 },
        { "1.0b", "1.0a", 1 },
        { "1.0B", "1.0b", -1 },
        { "10", "9", 1 },
        { "", "1", -1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(qhCompareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

TEST(OnboardingManifest, ChoosesPagesByPlatformAndMinimumVersionInManifestOrder)
{
    using P = QHOnboardingPlatform;
    // The page with an empty platform list must never be chosen; an empty list does not mean all
    // platforms.
    const QHOnboardingManifest manifest { 1, std::nullopt,
        { page("ios", { P::iOS }), page("all", { P::all }), page("none", {}), page("mac", { P::macOS }),
            page("new", { P::macOS }, QStringLiteral("1.10")), page("old", { P::all }, QStringLiteral("1.9")) } };

    EXPECT_EQ(ids(manifest.pagesFor(P::macOS, QStringLiteral("1.10"))), QStringList({ "all", "mac", "new", "old" }));
    // The minimum is inclusive: at 1.9 the page asking for 1.9 stays, and the one asking for 1.10
    // drops out.
    EXPECT_EQ(ids(manifest.pagesFor(P::macOS, QStringLiteral("1.9"))), QStringList({ "all", "mac", "old" }));
    // "old" is meant for all platforms, but 1.0 is below its minimum of 1.9, so both conditions
    // have to hold.
    EXPECT_EQ(ids(manifest.pagesFor(P::iOS, QStringLiteral("1.0"))), QStringList({ "ios", "all" }));
    // Without a version every page of the platform is chosen, whatever its minimum.
    EXPECT_EQ(ids(manifest.pagesFor(P::macOS, std::nullopt)), QStringList({ "all", "mac", "new", "old" }));
}

TEST(OnboardingManifest, DecodesOptionalMembersAndRejectsTheWholeManifestForOneFaultyPage)
{
    // The unknown member "extra" is ignored, and a null "minAppVersion" reads the same as an
    // absent one.
    const auto decoded = QHOnboardingManifest::decode(R"({
        "version": 2, "extra": true,
        "pages": [{"id": "p", "title": "T", "markdown": "M", "platforms": ["all", "iOS"],
                   "minAppVersion": null, "videoURL": "v.mp4",
                   "images": [{"url": "a.png", "darkUrl": "a-dark.png", "alt": "A"}, {"url": "b.png"}]}]
    })");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->version, 2);
    EXPECT_FALSE(decoded->baseURL);
    ASSERT_EQ(decoded->pages.size(), 1);
    const QHOnboardingPage &p = decoded->pages.first();
    EXPECT_EQ(p.platforms, QList<QHOnboardingPlatform>({ QHOnboardingPlatform::all, QHOnboardingPlatform::iOS }));
    EXPECT_FALSE(p.minAppVersion);
    EXPECT_EQ(p.videoURL, QStringLiteral("v.mp4"));
    ASSERT_TRUE(p.images);
    EXPECT_EQ(p.images->at(0).urlFor(true), QStringLiteral("a-dark.png"));
    EXPECT_EQ(p.images->at(0).urlFor(false), QStringLiteral("a.png"));
    // An image with only "url" shows the same picture in the dark.
    EXPECT_EQ(p.images->at(1).urlFor(true), QStringLiteral("b.png"));

    // Platform names must match in case, so "MacOS" fails where "macOS" passes. An optional member
    // may be missing, but when present it needs the right type, so a "minAppVersion" of 1 fails
    // too.
    const QByteArray faulty[] = {
        R"({"id":"b","title":"B","markdown":"m","platforms":["MacOS"]})",
        R"({"id":"b","title":"B","markdown":"m","platforms":["windows"]})",
        R"({"id":"b","title":"B","markdown":"m","platforms":["Linux"]})",
        R"({"id":"b","title":"B","platforms":["all"]})",
        R"({"id":"b","title":"B","markdown":7,"platforms":["all"]})",
        R"({"id":"b","title":"B","markdown":"m","platforms":"all"})",
        R"({"id":"b","title":"B","markdown":"m","platforms":["all"],"images":[{"alt":"no url"}]})",
        R"({"id":"b","title":"B","markdown":"m","platforms":["all"],"minAppVersion":1})",
    };
    // The wrapped manifest is valid with a good page, so the failures below come from the page
    // alone. It also holds the id "a" twice, which decoding accepts.
    EXPECT_TRUE(QHOnboardingManifest::decode(manifestWithPage(kGoodPage)));
    for (const QByteArray &pageJson : faulty)
        EXPECT_FALSE(QHOnboardingManifest::decode(manifestWithPage(pageJson))) << pageJson.constData();

    // The version is required and must be a whole number, while the list of pages may be empty.
    EXPECT_FALSE(QHOnboardingManifest::decode(R"({"pages":[]})"));
    EXPECT_FALSE(QHOnboardingManifest::decode(R"({"version":1.5,"pages":[]})"));
    EXPECT_TRUE(QHOnboardingManifest::decode(R"({"version":1,"pages":[]})"));
    EXPECT_FALSE(QHOnboardingManifest::decode("not json"));
}

TEST(OnboardingManifest, EncodingLeavesOutAbsentMembersAndReadsBackEqual)
{
    QHOnboardingPage withImage = page("p", { QHOnboardingPlatform::macOS });
    // One optional member of the image is left empty and the others are filled, so the JSON has to
    // show both outcomes.
    withImage.images = QList<QHOnboardingImage> { { QStringLiteral("x.png"), std::nullopt, QStringLiteral("c"),
        QStringLiteral("x-dark.png") } };
    const QHOnboardingManifest manifest { 4, QStringLiteral("https://example.org/o/"), { withImage } };

    const QJsonObject pageJson = manifest.toJson().value("pages").toArray().first().toObject();
    EXPECT_FALSE(pageJson.contains("minAppVersion"));
    EXPECT_FALSE(pageJson.contains("videoURL"));
    const QJsonObject imageJson = pageJson.value("images").toArray().first().toObject();
    EXPECT_EQ(imageJson.value("darkUrl").toString(), QStringLiteral("x-dark.png"));
    EXPECT_FALSE(imageJson.contains("alt"));

    // A failed decode would give an empty optional, which equals no manifest, so this also checks
    // that decoding succeeds.
    EXPECT_EQ(QHOnboardingManifest::decode(manifest.encoded()), manifest);
}
