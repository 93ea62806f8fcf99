/*
 * Checks the cache of whiteboard pictures and, at the end, the decoding beneath it. Tests write
 * real PNG, JPEG and PDF files into a temporary folder, ask for a picture at a size in pixels, and
 * turn the main loop until the bitmap or a change report is there. Asking and reading are separate
 * steps: want() may start a job, while image() and size() only tell what is already known. The
 * count of started jobs shows whether a request was joined, served from the cache or refused.
 * Decodes run in the background, so tests hold them with semaphores or wait for them before their
 * local state goes away.
 */
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"

#include "QHCore/Whiteboards/QHWhiteboardPictureDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPageSize>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Change = QHWhiteboardPictures::Change;

// Runs the main loop until the condition holds or five seconds pass.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// A failed assertion in this helper returns from the helper only; the calling test runs on and
// fails later for want of the file. The same holds for the JPEG writer.
void writePNG(const QString &path, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A JPEG whose EXIF orientation is the given one (6: stored landscape, shown turned right).
void writeOrientedJPEG(const QString &path, const QSize &stored, int orientation)
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG", 80));
    // APP1 with a big-endian TIFF header and one IFD entry: Orientation (0x0112), SHORT.
    QByteArray exif = QByteArray::fromHex("FFE10022") + QByteArray("Exif\0\0", 6)
        + QByteArray::fromHex("4D4D002A00000008" "0001" "011200030000000100") + char(orientation)
        + QByteArray::fromHex("0000" "00000000");
    // The first two bytes are the marker that starts a JPEG; the segment has to follow directly
    // after them.
    jpeg.insert(2, exif);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
}

void writePDF(const QString &path, const QSizeF &points)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the black square below measures 50 ×
    // 50 points. Without margins it sits in the very corner of the page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer and so destroyed before it, which ends the painting and leaves a
    // finished file when the function returns.
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 50, 50), Qt::black);
}

// The pictures are declared last, so the fixture lets go of them before the list, the counter and
// the folder that their callbacks reach.
struct Fixture {
    QTemporaryDir folder;
    std::atomic<int> fetches { 0 };
    bool remoteAllowed = false;
    QList<Change> changes;
    std::shared_ptr<QHWhiteboardPictures> pictures;

    explicit Fixture(QHWhiteboardPictures::Options options = {})
    {
        const QString root = folder.path();
        // A test may bring its own resolver or fetch, and these stand in only where it did not.
        // The permission for web pictures is always the fixture's own flag.
        if (!options.resolve)
            options.resolve = [root](const QString &name) -> std::optional<QUrl> {
                if (name.startsWith(u"http"))
                    return QUrl(name);
                // A local name resolves only while its file exists, which is how removing a file
                // makes the picture disappear for the cache.
                const QString path = QDir(root).filePath(name);
                return QFile::exists(path) ? std::optional(QUrl::fromLocalFile(path)) : std::nullopt;
            };
        options.allowsRemote = [this] { return remoteAllowed; };
        if (!options.fetchRemote)
            options.fetchRemote = [this](const QString &, std::function<void(std::optional<QByteArray>)> done) {
                ++fetches;
                QImage image(640, 480, QImage::Format_RGB32);
                image.fill(Qt::blue);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                // Answers before the fetch function itself returns, so the cache also has to cope
                // with an immediate answer.
                done(bytes);
            };
        pictures = QHWhiteboardPictures::create(std::move(options));
        pictures->setOnChange([this](const Change &change) { changes.append(change); });
    }
    QString path(const QString &name) const { return folder.filePath(name); }
};

TEST(QHWhiteboardPictures, SizesFallIntoFiveBucketsAndNearbySizesShareOneJob)
{
    // The upper bound belongs to the bucket: 192 stays at 192, while 192.5 already takes 384.
    // Beyond the last bucket everything is held at 2048.
    const std::pair<qreal, int> table[] = { { 1, 192 }, { 192, 192 }, { 192.5, 384 }, { 384, 384 }, { 700, 768 },
        { 1536, 1536 }, { 1536.5, 2048 }, { 9000, 2048 } };
    for (const auto &[pixels, bucket] : table)
        EXPECT_EQ(QHWhiteboardPictures::bucket(pixels), bucket) << pixels;
    EXPECT_EQ(QHWhiteboardPictures::jobKey(2, 768, QStringLiteral("sketch.png")), QStringLiteral("2 768 sketch.png"));

    {
        // A web picture's job stays under way until its fetch ends: 350 joins the job of 300.
        std::function<void(std::optional<QByteArray>)> held;
        QHWhiteboardPictures::Options options;
        options.fetchRemote = [&](const QString &, std::function<void(std::optional<QByteArray>)> done) { held = done; };
        Fixture web(options);
        web.remoteAllowed = true;
        web.pictures->want(QStringLiteral("https://example.org/a.png"), 300);
        ASSERT_TRUE(waitFor([&] { return bool(held); }));
        // 300 and 350 both fall into the bucket of 384 and share a job; 100 falls into 192 and
        // needs its own.
        web.pictures->want(QStringLiteral("https://example.org/a.png"), 350);
        EXPECT_EQ(web.pictures->jobsStarted(), 1);
        web.pictures->want(QStringLiteral("https://example.org/a.png"), 100);
        EXPECT_EQ(web.pictures->jobsStarted(), 2);
        // Ends the fetch whose callback was stored last, and the wait then lets background work
        // finish before the fixture of this block is destroyed.
        held(std::nullopt);
        QHWhiteboardPictures::waitForDecodes();
    }

    Fixture f;
    writePNG(f.path("big.png"), QSize(1000, 800), Qt::red);
    f.pictures->want(QStringLiteral("big.png"), 300);
    ASSERT_TRUE(waitFor([&] { return !f.pictures->image(QStringLiteral("big.png"), 300, false).isNull(); }));
    EXPECT_EQ(f.pictures->image(QStringLiteral("big.png"), 300, false).width(), 384);
    // The presence's first answer comes after the first job: it asks again once, then no more.
    const int jobs = f.pictures->jobsStarted();
    // The bucket of 384 is cached by now, so the same request starts nothing.
    f.pictures->want(QStringLiteral("big.png"), 300);
    EXPECT_EQ(f.pictures->jobsStarted(), jobs);
    EXPECT_EQ(f.pictures->size(QStringLiteral("big.png")), QSize(1000, 800));
    // The first decode tells of a size; later buckets only of bitmaps.
    ASSERT_TRUE(waitFor([&] { return !f.changes.isEmpty(); }));
    EXPECT_EQ(f.changes.first().sizes, QSet<QString> { QStringLiteral("big.png") });
    f.changes.clear();
    f.pictures->want(QStringLiteral("big.png"), 700);
    // Until the larger bitmap is ready, image() answers with the one of 384, so the wait looks at
    // the width and not merely for a bitmap.
    ASSERT_TRUE(waitFor([&] { return f.pictures->image(QStringLiteral("big.png"), 700, false).width() == 768; }));
    ASSERT_TRUE(waitFor([&] { return !f.changes.isEmpty(); }));
    EXPECT_TRUE(f.changes.first().sizes.isEmpty());
    EXPECT_EQ(f.changes.first().bitmaps, QSet<QString> { QStringLiteral("big.png") });
    // The smallest cached bitmap covering the size, else the largest below it.
    EXPECT_EQ(f.pictures->image(QStringLiteral("big.png"), 300, false).width(), 384);
    EXPECT_EQ(f.pictures->image(QStringLiteral("big.png"), 2000, false).width(), 768);
    // Only the request for 700 added a job; reading at 300 and 2000 added none, although nothing
    // cached covers 2000.
    EXPECT_EQ(f.pictures->jobsStarted(), jobs + 1);
    EXPECT_TRUE(f.pictures->image(QStringLiteral("none.png"), 300, false).isNull());
}

TEST(QHWhiteboardPictures, ASmallPictureIsNeverDecodedLargerThanItIs)
{
    Fixture f;
    writePNG(f.path("small.png"), QSize(150, 90), Qt::red);
    f.pictures->want(QStringLiteral("small.png"), 100);
    ASSERT_TRUE(waitFor([&] { return !f.pictures->image(QStringLiteral("small.png"), 100, false).isNull(); }));
    EXPECT_EQ(f.pictures->image(QStringLiteral("small.png"), 100, false).size(), QSize(150, 90));
    const int jobs = f.pictures->jobsStarted();
    // These sizes fall into the buckets 384, 1536 and 2048. The cached bitmap of 150 × 90 is
    // already the whole picture, so no larger decode could add anything.
    for (qreal pixels : { 300.0, 800.0, 2000.0 })
        f.pictures->want(QStringLiteral("small.png"), pixels);
    EXPECT_EQ(f.pictures->jobsStarted(), jobs);
}

TEST(QHWhiteboardPictures, OnlyDrawingsGetADarkForm)
{
    Fixture f;
    writePNG(f.path("photo.png"), QSize(40, 40), Qt::white);
    writePNG(f.path("sketch.png"), QSize(40, 40), Qt::white);
    // The file of the same base name beside it is what makes sketch.png a drawing; photo.png has
    // the same pixels but no such companion.
    QFile ink(f.path("sketch.drawing"));
    ASSERT_TRUE(ink.open(QIODevice::WriteOnly));
    ink.write(R"({"format":"quillhive-ink","version":1,"strokes":[]})");
    ink.close();
    for (const char *name : { "photo.png", "sketch.png" })
        f.pictures->want(QString::fromLatin1(name), 40);
    ASSERT_TRUE(waitFor([&] {
        return !f.pictures->image(QStringLiteral("photo.png"), 40, false).isNull()
            && !f.pictures->image(QStringLiteral("sketch.png"), 40, false).isNull();
    }));
    EXPECT_EQ(f.pictures->image(QStringLiteral("photo.png"), 40, true).pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(f.pictures->image(QStringLiteral("sketch.png"), 40, false).pixelColor(5, 5), QColor(Qt::white));
    // The dark form turns the white ground black, while the light form read just before stays as
    // it was.
    EXPECT_EQ(f.pictures->image(QStringLiteral("sketch.png"), 40, true).pixelColor(5, 5), QColor(Qt::black));
}

TEST(QHWhiteboardPictures, AResultOfAnOlderGenerationIsDropped)
{
    // The decode hook uses both semaphores, so they are declared before the fixture and outlive
    // it. The first tells the test that a decode has begun, the second holds that decode until the
    // test lets it go.
    QSemaphore entered;
    QSemaphore release;
    QHWhiteboardPictures::Options options;
    // The file coming back is not looked for again within the test.
    options.presenceRetryIntervals = { 600 };
    options.beforeDecode = [&](const QString &) {
        entered.release();
        release.acquire();
    };
    Fixture f(options);
    writePNG(f.path("gone.png"), QSize(1000, 600), Qt::red);
    f.pictures->want(QStringLiteral("gone.png"), 300);
    // The test polls instead of simply acquiring: that would block the main thread, and the loop
    // has to keep turning for the job to get this far.
    ASSERT_TRUE(waitFor([&] { return entered.available() > 0; }));
    entered.acquire();
    // Decoded once under generation 0 while a second decode is held.
    release.release();
    ASSERT_TRUE(waitFor([&] { return f.pictures->size(QStringLiteral("gone.png")).has_value(); }));
    f.pictures->want(QStringLiteral("gone.png"), 700);
    ASSERT_TRUE(waitFor([&] { return entered.available() > 0; }));
    entered.acquire();
    // The file goes: its size is forgotten and its generation raised while the decode is held.
    QFile::remove(f.path("gone.png"));
    f.pictures->refresh();
    ASSERT_TRUE(waitFor([&] { return !f.pictures->size(QStringLiteral("gone.png")).has_value(); }));
    f.changes.clear();
    // The file is back before the held decode goes on, so the decode can succeed. Its result must
    // then be dropped for its old generation and not because the file is missing.
    writePNG(f.path("gone.png"), QSize(1000, 600), Qt::red);
    release.release();
    QHWhiteboardPictures::waitForDecodes();
    // Results come back through the main loop; without this turn the checks below would pass
    // before a stale result had its chance to arrive.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.pictures->size(QStringLiteral("gone.png")).has_value());
    EXPECT_TRUE(f.pictures->image(QStringLiteral("gone.png"), 700, false).isNull());
    EXPECT_TRUE(f.changes.isEmpty());
    // Lets through any decode that is still to reach the hook, then waits for it, so that none is
    // left blocked on a semaphore about to be destroyed.
    release.release(100);
    QHWhiteboardPictures::waitForDecodes();
}

TEST(QHWhiteboardPictures, ACorruptFileFailsOnceAndIsNotTriedAgain)
{
    Fixture f;
    QFile bad(f.path("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture at all");
    bad.close();
    // Settled once a further want starts no job: the decode failed and the name is marked.
    ASSERT_TRUE(waitFor([&] {
        QHWhiteboardPictures::waitForDecodes();
        QCoreApplication::processEvents();
        const int before = f.pictures->jobsStarted();
        f.pictures->want(QStringLiteral("bad.png"), 300);
        // Asking for at least two earlier jobs keeps the first pass from ending the wait: there
        // the count is still zero before the want.
        return before >= 2 && f.pictures->jobsStarted() == before;
    }));
    const int jobs = f.pictures->jobsStarted();
    for (int i = 0; i < 5; ++i)
        f.pictures->want(QStringLiteral("bad.png"), 300 + i * 300);
    QHWhiteboardPictures::waitForDecodes();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pictures->jobsStarted(), jobs);
    EXPECT_TRUE(f.changes.isEmpty());
    EXPECT_FALSE(f.pictures->size(QStringLiteral("bad.png")).has_value());
}

TEST(QHWhiteboardPictures, WebPicturesAreNotFetchedWhileNotAllowedAndComeAfterARefresh)
{
    Fixture f;
    const QString address = QStringLiteral("https://example.org/p.png");
    f.pictures->want(address, 300);
    QHWhiteboardPictures::waitForDecodes();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.fetches, 0);
    // Neither fetched nor failed: allowed now, the next refresh fetches it.
    f.remoteAllowed = true;
    // There is no second want here: the refresh alone has to take up the address that was asked
    // for earlier.
    f.pictures->refresh();
    ASSERT_TRUE(waitFor([&] { return !f.pictures->image(address, 300, false).isNull(); }));
    EXPECT_EQ(f.fetches, 1);
    EXPECT_EQ(f.pictures->size(address), QSize(640, 480));
}

TEST(QHWhiteboardPictures, AfterCloseNothingIsWantedButCachedBitmapsStillShow)
{
    Fixture f;
    writePNG(f.path("a.png"), QSize(500, 400), Qt::red);
    f.pictures->want(QStringLiteral("a.png"), 300);
    ASSERT_TRUE(waitFor([&] { return !f.pictures->image(QStringLiteral("a.png"), 300, false).isNull(); }));
    f.pictures->close();
    const int jobs = f.pictures->jobsStarted();
    // The picture is 500 pixels wide and was asked for at 300, which the bucket of 384 serves. A
    // request for 1000 would call for a larger decode if the cache were still open.
    f.pictures->want(QStringLiteral("a.png"), 1000);
    EXPECT_EQ(f.pictures->jobsStarted(), jobs);
    EXPECT_FALSE(f.pictures->image(QStringLiteral("a.png"), 300, false).isNull());
}

TEST(QHWhiteboardPictures, MeasureReadsTheSizeWithoutTheCache)
{
    Fixture f;
    writeOrientedJPEG(f.path("photo.jpg"), QSize(400, 300), 6);
    // Stored as 400 × 300 with orientation 6, the photo is shown turned by a quarter, so width and
    // height change places. The answer is given at once, leaves no size in the cache and starts no
    // job.
    EXPECT_EQ(f.pictures->measure(QStringLiteral("photo.jpg")), QSizeF(300, 400));
    EXPECT_FALSE(f.pictures->measure(QStringLiteral("missing.jpg")));
    EXPECT_FALSE(f.pictures->size(QStringLiteral("photo.jpg")));
    EXPECT_EQ(f.pictures->jobsStarted(), 0);
}

TEST(QHWhiteboardPictureDecoding, ARotatedPhotoShowsUprightAtItsTurnedSize)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("photo.jpg");
    writeOrientedJPEG(path, QSize(4000, 3000), 6);
    const auto decoded = QHWhiteboardPictureDecoding::thumbnail(path, 768);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->naturalSize, QSizeF(3000, 4000));
    // The limit applies to the longer side after turning: 4000 shrinks to 768, and 3000 × 768 /
    // 4000 gives 576.
    EXPECT_EQ(decoded->image.size(), QSize(576, 768));
    EXPECT_EQ(QHWhiteboardPictureDecoding::naturalSize(path), QSizeF(3000, 4000));

    const QString plain = folder.filePath("plain.png");
    writePNG(plain, QSize(100, 50), Qt::red);
    // The limit of 192 is above both sides, so the picture keeps its 100 × 50 and is not enlarged.
    const auto small = QHWhiteboardPictureDecoding::thumbnail(plain, 192);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->naturalSize, QSizeF(100, 50));
    EXPECT_EQ(small->image.size(), QSize(100, 50));
    EXPECT_FALSE(QHWhiteboardPictureDecoding::modificationDate(folder.filePath("none")));
    EXPECT_TRUE(QHWhiteboardPictureDecoding::modificationDate(plain));
}

TEST(QHWhiteboardPictureDecoding, APDFsFirstPageIsDrawnOnWhiteAndTurnedWithThePage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("landscape.pdf");
    writePDF(path, QSizeF(842, 595));
    const auto page = QHWhiteboardPictureDecoding::firstPage(path, 384);
    ASSERT_TRUE(page);
    // The width of 842 points becomes 384 pixels, and 595 × 384 / 842 is about 271.4, which gives
    // 271.
    EXPECT_EQ(page->image.size(), QSize(384, 271));
    EXPECT_EQ(page->naturalSize, QSizeF(842, 595));
    EXPECT_EQ(page->image.pixelColor(300, 200), QColor(Qt::white));
    // At this scale the square of 50 points covers about 22 pixels, so (5, 5) lies inside it and
    // (300, 200) well outside on the white ground.
    EXPECT_EQ(page->image.pixelColor(5, 5), QColor(Qt::black));

    const QString turned = folder.filePath("turned.pdf");
    // Needs the qpdf program on the search path; if it cannot be started the result is not zero
    // and the test stops here. The rotation is recorded on the page and its content stays as
    // drawn, so the decoder has to apply the turn itself.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), { QStringLiteral("--rotate=+90"), path, turned }), 0);
    const auto rotated = QHWhiteboardPictureDecoding::firstPage(turned, 384);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->image.size(), QSize(271, 384));
    EXPECT_EQ(rotated->naturalSize, QSizeF(595, 842));
    EXPECT_EQ(QHWhiteboardPictureDecoding::naturalSize(turned), QSizeF(595, 842));
}

} // namespace
