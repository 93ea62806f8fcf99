/*
 * Checks thumbnails made from small files that the tests draw or assemble byte by byte. Calls to
 * picture() return at once and are used for exact sizes and colours, while thumbnailOf() goes
 * through the asynchronous thumbnail() and waits for its completion. Sides are given in points and
 * multiplied by the pixel ratio, so tests compare both the pixel size and the device-independent
 * size. The last test covers which pictures are handed out in darkened form.
 */
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"

#include "QHCore/Drawings/QHDrawingPaper.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Filled in by the completion. The thread has to be noted there, since it can't be told
// afterwards, and the count reveals a completion that runs twice.
struct Result {
    bool called = false;
    int calls = 0;
    bool onMainThread = false;
    QImage image;
};

// Asks for a thumbnail and waits for its completion.
Result thumbnailOf(const QString &path, qreal side)
{
    // Shared with the completion, which may still run after the wait has timed out and this
    // function has returned.
    auto result = std::make_shared<Result>();
    QHAttachmentThumbnailer::thumbnail(path, side, [result](const QImage &image) {
        result->called = true;
        ++result->calls;
        result->onMainThread = QThread::currentThread() == qApp->thread();
        result->image = image;
    });
    // EXPECT is needed because ASSERT can't be used in a function that returns a value. After a
    // timeout the image is null, just as for an unreadable picture, so this failure is what tells
    // the two apart.
    EXPECT_TRUE(QHEventWait::until([&] { return result->called; }, 10000)) << "no completion";
    // A second delivery would show up now.
    QHEventWait::wait(20);
    return *result;
}

// A JPEG whose stored picture is 40 x 20, red on the left and blue on the right, that asks to be
// turned a quarter to the right when shown (orientation 6).
QByteArray rotatedJpeg()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The temporary painter is gone at the end of the statement, so painting is finished before
    // the image is saved.
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
    // An APP1 segment with one TIFF entry: Orientation (0x0112), SHORT, 1 value: 6.
    const QByteArray tiff = QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray("\0\x01", 2)
        + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray(4, '\0');
    // The explicit lengths are needed here and above because the data contains zero bytes, at
    // which a plain C string would end.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 bytes of payload
    // give 34, stored big-endian.
    const quint16 length = qToBigEndian<quint16>(quint16(payload.size() + 2));
    segment.append(reinterpret_cast<const char *>(&length), 2);
    segment.append(payload);
    // The segment goes straight after the two-byte start marker, ahead of the rest of the encoded
    // file.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The checksum that PNG chunks carry, worked out bit by bit without a table, which is fast enough
// for a few bytes.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        // The cast stops a negative char from being sign-extended and disturbing the upper 24
        // bits.
        crc ^= quint8(byte);
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that declares a picture of the given size and holds no pixels.
QByteArray declaredPng(quint32 width, quint32 height)
{
    QByteArray header("IHDR", 4);
    const quint32 w = qToBigEndian(width), h = qToBigEndian(height);
    header.append(reinterpret_cast<const char *>(&w), 4);
    header.append(reinterpret_cast<const char *>(&h), 4);
    header.append(QByteArray("\x08\x06\0\0\0", 5));
    // The length counts only the 13 data bytes (4 + 4 + 5), while the checksum also covers the
    // four letters of the chunk type. It has to be right, or a reader could reject the header
    // before looking at the declared size.
    const quint32 length = qToBigEndian<quint32>(13), crc = qToBigEndian(crc32(header));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(reinterpret_cast<const char *>(&length), 4);
    png.append(header);
    png.append(reinterpret_cast<const char *>(&crc), 4);
    return png;
}

// Four times as wide as high, so a side of 44 must give a height of 11.
const char *svg400x100 = "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='100'>"
                         "<rect width='400' height='100' fill='green'/></svg>";

} // namespace

TEST(QHAttachmentThumbnailer, PicturesComeOutUprightAndNeverEnlarged)
{
    QTemporaryDir folder;
    const QString jpeg = folder.filePath("portrait.jpg");
    QHTest::writeFile(jpeg, rotatedJpeg());

    const QImage upright = QHAttachmentThumbnailer::picture(jpeg, 100, 1);
    ASSERT_FALSE(upright.isNull());
    // The stored 40 x 20 has become 20 x 40, and it stays that size although 100 would leave room
    // for more.
    EXPECT_EQ(upright.size(), QSize(20, 40));
    // JPEG is lossy, so the colours are compared with a threshold, well away from the edge between
    // the halves.
    EXPECT_GT(qRed(upright.pixel(10, 5)), 200) << "the left of the stored picture is the top";
    EXPECT_GT(qBlue(upright.pixel(10, 35)), 200);

    // 10 points at a ratio of 2 allow 20 pixels. The upright 20 x 40 is halved to 10 x 20 pixels,
    // which is 5 x 10 points.
    const QImage small = QHAttachmentThumbnailer::picture(jpeg, 10, 2);
    EXPECT_EQ(small.size(), QSize(10, 20));
    EXPECT_EQ(small.deviceIndependentSize(), QSizeF(5, 10));

    const QString svg = folder.filePath("wide.svg");
    QHTest::writeFile(svg, svg400x100);
    EXPECT_EQ(QHAttachmentThumbnailer::picture(svg, 44, 1).deviceIndependentSize(), QSizeF(44, 11));
    EXPECT_EQ(QHAttachmentThumbnailer::picture(svg, 44, 2).size(), QSize(88, 22));
    // Even a vector picture, which could be drawn sharply at any size, stops at its own 400 x 100.
    EXPECT_EQ(QHAttachmentThumbnailer::picture(svg, 1000, 1).deviceIndependentSize(), QSizeF(400, 100));

    QImage big(300, 150, QImage::Format_RGB32);
    big.fill(Qt::gray);
    const QString png = folder.filePath("big.png");
    ASSERT_TRUE(big.save(png));
    // The longer side gets 64 * 2 = 128 pixels, so 300 x 150 comes out as 128 x 64.
    const QImage fitted = QHAttachmentThumbnailer::picture(png, 64, 2);
    EXPECT_EQ(fitted.size(), QSize(128, 64));
    EXPECT_EQ(fitted.deviceIndependentSize(), QSizeF(64, 32));
}

TEST(QHAttachmentThumbnailer, UnreadablePicturesGiveNothing)
{
    QTemporaryDir folder;
    // huge.png has a valid header that declares ten thousand million pixels, so it must be turned
    // down before memory is set aside for them.
    const std::pair<const char *, QByteArray> files[] = {
        { "damaged.png", QByteArray("\x89PNG\r\n\x1a\nrubbish", 15) },
        { "empty.jpg", QByteArray() },
        { "text.jpg", QByteArray("plain text, not a picture") },
        { "huge.png", declaredPng(100'000, 100'000) },
        { "broken.svg", QByteArray("<svg") },
        { "broken.pdf", QByteArray("%PDF-1.4 nothing") },
    };
    for (const auto &[name, bytes] : files) {
        const QString path = folder.filePath(name);
        QHTest::writeFile(path, bytes);
        const Result result = thumbnailOf(path, 44);
        // A failure still has to be delivered, once and with a null image, or a caller would wait
        // for ever.
        EXPECT_EQ(result.calls, 1) << name;
        EXPECT_TRUE(result.onMainThread) << name;
        EXPECT_TRUE(result.image.isNull()) << name;
    }
    EXPECT_TRUE(thumbnailOf(folder.filePath("missing.png"), 44).image.isNull());
    // A named pipe gives nothing at once instead of holding a decoding thread.
    const QString pipe = folder.filePath("pipe.png");
    // No writer opens the pipe, so an ordinary blocking open would never return and the wait would
    // time out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(thumbnailOf(pipe, 44).image.isNull());
}

TEST(QHAttachmentThumbnailer, AsyncResultsArriveOnceOnTheMainThread)
{
    QTemporaryDir folder;
    const QString svg = folder.filePath("wide.svg");
    QHTest::writeFile(svg, svg400x100);
    const Result picture = thumbnailOf(svg, 44);
    EXPECT_EQ(picture.calls, 1);
    EXPECT_TRUE(picture.onMainThread);
    EXPECT_EQ(picture.image.deviceIndependentSize(), QSizeF(44, 11));

    const QString pdf = folder.filePath("doc.pdf");
    {
        // Leaving the block ends the painter first and then the writer, so the PDF is complete on
        // disk before it is read.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(100, 100, "page");
    }
    const Result page = thumbnailOf(pdf, 64);
    ASSERT_FALSE(page.image.isNull());
    EXPECT_TRUE(page.onMainThread);
    const QSizeF points = page.image.deviceIndependentSize();
    // The half point leaves room for rounding to whole pixels.
    EXPECT_LE(std::max(points.width(), points.height()), 64.5);
    EXPECT_GT(points.height(), points.width()) << "A4 stands upright";

    // Other files get their type's icon, whatever the theme has (maybe nothing), later.
    const QString text = folder.filePath("notes.txt");
    QHTest::writeFile(text, "text");
    bool called = false;
    QHAttachmentThumbnailer::thumbnail(text, 44, [&](const QImage &) { called = true; });
    // The completion must not have run inside the call. It arrives once the event loop turns in
    // the wait below.
    EXPECT_FALSE(called);
    EXPECT_TRUE(QHEventWait::until([&] { return called; }, 5000));
}

TEST(QHAttachmentThumbnailer, AudioAnswersBeforeTheCallReturns)
{
    bool called = false;
    QImage image;
    // The file does not exist, so the answer rests on the extension alone, matched without case.
    // No event loop runs before the check, so the completion has to be called directly.
    QHAttachmentThumbnailer::thumbnail("/nowhere/song.MP3", 44, [&](const QImage &made) {
        called = true;
        image = made;
    });
    EXPECT_TRUE(called);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(44, 44));
    // The symbol is drawn in the middle and leaves the corners clear.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(QHAttachmentThumbnailer, AGoneReceiverGetsNothing)
{
    QTemporaryDir folder;
    const QString svg = folder.filePath("wide.svg");
    QHTest::writeFile(svg, svg400x100);
    bool called = false;
    auto *receiver = new QObject;
    QHAttachmentThumbnailer::thumbnail(
        svg, 44, [&](const QImage &) { called = true; }, receiver);
    // Deleted before the event loop has had a chance to deliver anything.
    delete receiver;
    // Waiting for the workers and then running the event loop gives a wrongly delivered result
    // every chance to show up.
    QHAttachmentThumbnailer::pool().waitForDone();
    QHEventWait::wait(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(QHAttachmentThumbnailer::pool().maxThreadCount(), QHAttachmentThumbnailer::poolWidth());
}

TEST(QHAttachmentThumbnailer, PictureBytesAreServedDarkenedOnlyForADrawingInTheDark)
{
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    // The left half is black and the right half white, so a darkened copy can be recognised by the
    // two having changed places.
    QImage paper(8, 4, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).fillRect(QRect(0, 0, 4, 4), Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(paper.save(&buffer, "PNG"));
    // The wish to stay light travels inside the PNG's own metadata, so these bytes differ from png
    // although the picture is the same.
    QHDrawingPaper light;
    light.staysLight = true;
    const QByteArray lightPng = *light.withMetadata(png);
    // Stroke files beside three of the pictures make them drawings.
    for (const char *name : { "d.paperkit", "light.paperkit", "broken.paperkit" })
        QHTest::writeFile(path(name), "{}");

    struct Case {
        const char *name;
        QByteArray data;
        bool dark;
        bool darkened;
    };
    // The first row meets every condition. The others each fail one: no dark mode, no stroke file,
    // a paper that stays light, and bytes that can't be decoded.
    const QList<Case> cases {
        { "d.png", png, true, true },
        { "d.png", png, false, false },
        { "photo.png", png, true, false },
        { "light.png", lightPng, true, false },
        { "broken.png", QByteArray("not a picture"), true, false },
    };
    for (const Case &c : cases) {
        QHTest::writeFile(path(c.name), c.data);
        const auto shown = QHAttachmentThumbnailer::shownPictureData(c.data, path(c.name), c.dark);
        // No value means that there is no darkened version. ASSERT is used because the code below
        // reads the value.
        ASSERT_EQ(shown.has_value(), c.darkened) << c.name << c.dark;
        if (!shown)
            continue;
        const QImage image = QImage::fromData(*shown, "PNG");
        ASSERT_EQ(image.size(), QSize(8, 4));
        // PNG keeps colours exactly, so the swapped black and white can be compared without a
        // tolerance.
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << c.name;
        EXPECT_EQ(image.pixelColor(6, 1), QColor(Qt::black)) << c.name;
    }
}
