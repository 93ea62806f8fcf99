/*
 * Checks how note texts become card pictures, from the cache key and the page to the finished
 * image drawn by a real web view. A request made through snapshot() is answered at once from
 * imageCache, starts in a render slot, or waits in pendingRequests until a slot is free. The tests
 * look into those members directly and pump the event loop while pages load. The shared theme is
 * part of the cache key, so tests that depend on it hold a LightTheme, declared ahead of the
 * renderer so that it outlasts it.
 */
#include "Quillhive/DocList/QHGallerySnapshotRenderer.h"

#include "Quillhive/Themes/QHTheme.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Pages only know the scheme when it is registered before the application object exists.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// An upper limit for real page loads, in milliseconds; a wait ends as soon as its condition holds.
constexpr int waitMS = 60000;

// A collection whose attachments hold a red picture.
struct Collection {
    QTemporaryDir root;
    QString attachments() const { return root.filePath(QStringLiteral("notes/.attachments")); }

    Collection()
    {
        // Saving a picture does not create folders, so the path is made first.
        QDir().mkpath(attachments());
        QImage red(120, 80, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        red.save(attachments() + QStringLiteral("/red.png"), "PNG");
    }
};

// Sets the shared theme to light on entry and again on exit, so a test may switch themes freely.
// It does not bring back whatever theme was set before.
struct LightTheme {
    LightTheme() { QHTheme::shared().setTheme(QHMacThemeName::light); }
    ~LightTheme() { QHTheme::shared().setTheme(QHMacThemeName::light); }
};

// Counts the busy slots. Slots stay in the pool when their work ends, so its size alone does not
// tell how many are rendering.
int renderingCount(const QHGallerySnapshotRenderer &renderer)
{
    return int(std::count_if(renderer.renderSlots.cbegin(), renderer.renderSlots.cend(),
        [](const QHGallerySnapshotRenderer::RenderSlot &slot) { return slot.isRendering; }));
}

// The limits leave some room around pure red, so slightly blended pixels still count while text
// and background do not.
int redPixels(const QImage &image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 230 && qGreen(pixel) < 30 && qBlue(pixel) < 30)
                ++red;
        }
    }
    return red;
}

} // namespace

TEST(GallerySnapshotRenderer, KeyTexts)
{
    LightTheme light;
    QHGallerySnapshotRenderer renderer;
    // The key is made of the id in capitals without braces, the content hash, whether the theme is
    // dark, and the zoom in percent.
    const QUuid id = QUuid::fromString(QStringLiteral("{0e4a5b1c-2d3f-4a5b-8c6d-7e8f9a0b1c2d}"));
    EXPECT_EQ(renderer.cacheKey(id, QStringLiteral("abc")).text(),
        QStringLiteral("0E4A5B1C-2D3F-4A5B-8C6D-7E8F9A0B1C2D-abc-false-100"));
    // The zoom is rounded, not cut off: 0.005 is 0.5 percent and gives 1, where cutting off would
    // give 0.
    for (const auto &[zoom, suffix] : { std::pair { 0.65, "-abc-false-65" }, { 1.2, "-abc-false-120" },
             { 0.005, "-abc-false-1" }, { 1.0, "-abc-false-100" } }) {
        renderer.pageZoom = zoom;
        EXPECT_TRUE(renderer.cacheKey(id, QStringLiteral("abc")).text().endsWith(QLatin1String(suffix))) << zoom;
    }
    QHTheme::shared().setTheme(QHMacThemeName::nord);
    EXPECT_TRUE(renderer.cacheKey(id, QStringLiteral("abc")).text().endsWith(QStringLiteral("-abc-true-100")));
    // Another light theme counts as not dark: the key follows lightness, not the theme's name.
    QHTheme::shared().setTheme(QHMacThemeName::gruvboxLight);
    EXPECT_FALSE(QHGallerySnapshotRenderer::currentIsDark());
}

TEST(GallerySnapshotRenderer, PictureSourcesPointIntoTheAttachmentScheme)
{
    struct Case {
        QString body;
        QString expected;
    };
    // Sources in double quotes get the scheme put in front, with a space in the name left as it
    // is. Web addresses and sources that already have the scheme stay unchanged, so a second pass
    // adds nothing, and sources in single quotes are not touched. The last case shows that two
    // pictures in one text are rewritten separately.
    const QList<Case> cases {
        { QStringLiteral(R"(<img src=".attachments/a.png">)"),
            QStringLiteral(R"(<img src="quillhive-asset:///.attachments/a.png">)") },
        { QStringLiteral(R"(<img src="http://x/a.png"><img src="https://x/b.png">)"),
            QStringLiteral(R"(<img src="http://x/a.png"><img src="https://x/b.png">)") },
        { QStringLiteral(R"(<img src="quillhive-asset:///a.png">)"),
            QStringLiteral(R"(<img src="quillhive-asset:///a.png">)") },
        { QStringLiteral("<img src='a.png'>"), QStringLiteral("<img src='a.png'>") },
        { QStringLiteral(R"(<img src="a.png"> and <img src="b c.png">)"),
            QStringLiteral(R"(<img src="quillhive-asset:///a.png"> and <img src="quillhive-asset:///b c.png">)") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHGallerySnapshotRenderer::rewriteImageSources(c.body), c.expected) << c.body.toStdString();
}

TEST(GallerySnapshotRenderer, CardPage)
{
    LightTheme light;
    const QString page = QHGallerySnapshotRenderer::cardPage(QStringLiteral("# Title\n\n![](.attachments/red.png)"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("\n</body>\n</html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Content-Security-Policy")));
    EXPECT_TRUE(page.contains(QStringLiteral("quillhive-asset:///.attachments/red.png")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1")));
    // A note's script never reaches the card.
    EXPECT_FALSE(QHGallerySnapshotRenderer::cardPage(QStringLiteral("<script>alert(1)</script>"))
                     .contains(QStringLiteral("<script>")));
}

TEST(GallerySnapshotRenderer, CachedPictureCallsBackAtOnce)
{
    LightTheme light;
    QHGallerySnapshotRenderer renderer;
    const QUuid id = QUuid::createUuid();
    QImage picture(3, 3, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // The cache takes ownership of the new image. The key is built with the theme and zoom in
    // force now, so it matches the one snapshot() looks up.
    renderer.imageCache.insert(renderer.cacheKey(id, QStringLiteral("abc")).text(), new QImage(picture));
    std::optional<QImage> received;
    renderer.snapshot(
        id, QStringLiteral("abc"), QStringLiteral("text"), [&](const QImage &image) { received = image; });
    // No events have run since the call, so a cached picture must be delivered before snapshot()
    // returns, without taking a slot or joining the queue.
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, picture);
    EXPECT_TRUE(renderer.renderSlots.empty());
    EXPECT_TRUE(renderer.pendingRequests.isEmpty());

    // Under the other lightness the picture is not the note's.
    QHTheme::shared().setTheme(QHMacThemeName::dark);
    received.reset();
    renderer.snapshot(
        id, QStringLiteral("abc"), QStringLiteral("text"), [&](const QImage &image) { received = image; });
    EXPECT_FALSE(received.has_value());
    EXPECT_EQ(renderingCount(renderer), 1);
    // Drops the request just started, whose callback writes to a local variable of this test.
    renderer.cancelAll();
}

TEST(GallerySnapshotRenderer, PoolOfFourDuplicatesAndCancelling)
{
    LightTheme light;
    Collection c;
    QHGallerySnapshotRenderer renderer([&] { return c.attachments(); });
    QList<QUuid> ids;
    QHash<QUuid, int> calls;
    for (int i = 0; i < 5; ++i) {
        ids.append(QUuid::createUuid());
        renderer.snapshot(ids.last(), QStringLiteral("h"), QStringLiteral("Note %1").arg(i),
            [&calls, id = ids.last()](const QImage &) { ++calls[id]; });
    }
    // Five requests meet a pool of four: four start at once and the fifth is left waiting.
    EXPECT_EQ(renderer.renderSlots.size(), 4u);
    EXPECT_EQ(renderingCount(renderer), 4);
    ASSERT_EQ(renderer.pendingRequests.size(), 1);
    EXPECT_EQ(renderer.pendingRequests.first().noteID, ids[4]);

    // Duplicates of a rendering and of a waiting request are dropped.
    renderer.snapshot(ids[0], QStringLiteral("h"), QStringLiteral("Note 0"), [&](const QImage &) { ++calls[ids[0]]; });
    renderer.snapshot(ids[4], QStringLiteral("h"), QStringLiteral("Note 4"), [&](const QImage &) { ++calls[ids[4]]; });
    EXPECT_EQ(renderer.pendingRequests.size(), 1);

    // The fifth starts once one of the four is done; every one calls back once, with a picture.
    ASSERT_TRUE(QHEventWait::until([&] { return calls.size() == 5 && renderingCount(renderer) == 0; }, waitMS));
    // Extra time for a second callback to turn up before the counts are checked.
    QHEventWait::wait(300);
    for (const QUuid &id : ids)
        EXPECT_EQ(calls.value(id), 1);
    for (const QUuid &id : ids) {
        const QImage *picture = renderer.imageCache.object(renderer.cacheKey(id, QStringLiteral("h")).text());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(300, 500));
    }

    // After cancelling, nothing asked for before calls back; the next request starts at once.
    calls.clear();
    // Six requests put four in slots and two in the queue, so cancelling has to deal with both
    // kinds.
    for (int i = 0; i < 6; ++i) {
        const QUuid id = QUuid::createUuid();
        renderer.snapshot(
            id, QStringLiteral("c"), QStringLiteral("Later %1").arg(i), [&calls, id](const QImage &) { ++calls[id]; });
    }
    renderer.cancelAll();
    EXPECT_TRUE(renderer.pendingRequests.isEmpty());
    EXPECT_EQ(renderingCount(renderer), 0);
    const QUuid next = QUuid::createUuid();
    std::optional<QImage> nextPicture;
    renderer.snapshot(
        next, QStringLiteral("n"), QStringLiteral("Next"), [&](const QImage &image) { nextPicture = image; });
    EXPECT_EQ(renderingCount(renderer), 1);
    // Cancelling frees the slots but keeps them, so the next request takes one of the four and no
    // fifth is made.
    EXPECT_EQ(renderer.renderSlots.size(), 4u);
    ASSERT_TRUE(QHEventWait::until([&] { return nextPicture.has_value(); }, waitMS));
    EXPECT_FALSE(nextPicture->isNull());
    // Gives pages from the cancelled requests time to finish late. Their results must not reach
    // the old callbacks, nor may they be taken for the new one's.
    QHEventWait::wait(500);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(GallerySnapshotRenderer, PictureOfANoteShowsItsAttachment)
{
    LightTheme light;
    Collection c;
    QHGallerySnapshotRenderer renderer([&] { return c.attachments(); });
    std::optional<QImage> received;
    const QUuid id = QUuid::createUuid();
    renderer.snapshot(id, QStringLiteral("abc"), QStringLiteral("Picture\n\n![](.attachments/red.png)"),
        [&](const QImage &image) { received = image; });
    ASSERT_TRUE(QHEventWait::until([&] { return received.has_value(); }, waitMS));
    ASSERT_FALSE(received->isNull());

    // The image is encoded and read back, so size and colours are checked as they would be stored.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(received->save(&buffer, "PNG"));
    const QImage decoded = QImage::fromData(png, "PNG");
    EXPECT_EQ(decoded.size(), QSize(300, 500));
    // Most of the 120 × 80 picture shows (it may be scaled down to the card's text width).
    EXPECT_GT(redPixels(decoded), 3000);

    // A picture outside the attachments is refused by the page's scheme: nothing red.
    Collection other;
    received.reset();
    // An absolute path into the attachments of a second collection, which this renderer's provider
    // does not return. The file exists and is red, so red pixels would mean it had been loaded.
    const QString outside = other.attachments() + QStringLiteral("/red.png");
    renderer.snapshot(QUuid::createUuid(), QStringLiteral("x"), QStringLiteral("Outside\n\n![](") + outside + u')',
        [&](const QImage &image) { received = image; });
    // The callback still has to come: a refused picture leaves a gap in the card but does not hold
    // it up.
    ASSERT_TRUE(QHEventWait::until([&] { return received.has_value(); }, waitMS));
    EXPECT_EQ(redPixels(*received), 0);
}

TEST(GallerySnapshotRenderer, GoneRendererCallsNothing)
{
    LightTheme light;
    Collection c;
    int calls = 0;
    {
        QHGallerySnapshotRenderer renderer([&] { return c.attachments(); });
        // More requests than slots, so the renderer goes away with work both in progress and
        // waiting.
        for (int i = 0; i < 6; ++i)
            renderer.snapshot(QUuid::createUuid(), QStringLiteral("g"), QStringLiteral("Gone %1").arg(i),
                [&](const QImage &) { ++calls; });
        // Lets the loads get under way without leaving them time to finish.
        QHEventWait::wait(30);
    }
    // Late results would arrive in this second. The counter lives outside the inner block, so a
    // stray callback would be counted.
    QHEventWait::wait(1000);
    EXPECT_EQ(calls, 0);
}

TEST(GallerySnapshotRenderer, APageThatStopsLoadingIsRenderedAgain)
{
    LightTheme light;
    Collection c;
    QHGallerySnapshotRenderer renderer([&] { return c.attachments(); });
    // Set before the request so that the stalled load is given up after one second.
    renderer.loadTimeoutMS = 1000;
    const QUuid id = QUuid::createUuid();
    QList<QImage> pictures;
    renderer.snapshot(id, QStringLiteral("h"), QStringLiteral("Stopped"), [&](const QImage &image) { pictures.append(image); });
    ASSERT_EQ(renderingCount(renderer), 1);
    // The load ends before it began and never reports back, as a stalled page process does.
    for (const auto &slot : renderer.renderSlots)
        if (slot.isRendering)
            slot.webView->stop();
    ASSERT_TRUE(QHEventWait::until([&] { return !pictures.isEmpty(); }, waitMS));
    // The first attempt might still answer after the retry; this wait would show it as a second
    // picture.
    QHEventWait::wait(300);
    ASSERT_EQ(pictures.size(), 1) << "one answer, once the card is drawn";
    EXPECT_FALSE(pictures.first().isNull());
    // A card drawn on the second attempt is cached under its usual key like any other.
    EXPECT_NE(renderer.imageCache.object(renderer.cacheKey(id, QStringLiteral("h")).text()), nullptr);
}
