/*
 * Covers the dark appearance of drawings, the link between a picture and its stroke files, and the
 * one-time ink warning. A picture counts as a drawing when a .paperkit or .drawing file with the
 * same base name lies beside it, so the tests build such pairs in temporary folders. Darkening
 * then depends on that link and on the paper record inside the PNG. The warning keeps its state in
 * the user defaults.
 */
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Drawings/QHDrawingPaper.h"
#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHCore/Drawings/QHDrawingTheme.h"
#include "QHPlatform/QHUserDefaults.h"

#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// The format holds colours that are not premultiplied by alpha, so a half-transparent colour goes
// in and comes out with its channels intact.
QColor darkenedPixel(const QColor &colour)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(colour);
    return QHDrawingTheme::darkened(image).pixelColor(0, 0);
}

} // namespace

TEST(QHDrawingTheme, DarkenedMirrorsBrightness)
{
    EXPECT_EQ(darkenedPixel(Qt::white), QColor(Qt::black));
    EXPECT_EQ(darkenedPixel(Qt::black), QColor(Qt::white));
    // Red has a luma of 0.299, so each channel gains 1 - 0.598 = 0.402, or 102.5 of 255. Green and
    // blue round to 103, while red is already full and is clipped at 255.
    EXPECT_EQ(darkenedPixel(QColor(255, 0, 0)), QColor(255, 103, 103));
    EXPECT_EQ(darkenedPixel(QColor(0, 0, 0, 0)).alpha(), 0);
    // Half-covered white: un-premultiplied, mirrored to black, covered again.
    const QColor half = darkenedPixel(QColor(255, 255, 255, 128));
    EXPECT_EQ(half.alpha(), 128);
    EXPECT_EQ(half.red(), 0);
    // A null image comes back null, so a picture that failed to load can be passed in.
    EXPECT_TRUE(QHDrawingTheme::darkened(QImage()).isNull());
}

TEST(QHDrawingTheme, OnlyDrawingsThatDoNotStayLightAreDarkened)
{
    QTemporaryDir folder;
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QByteArray plainPicture = pngOf(white);
    const QByteArray lightPicture = *QHDrawingPaper { QHDrawingPaper::Style::plain, QHDrawingPaper::Colour::white, true }
                                         .withMetadata(plainPicture);
    const auto path = [&](const char *name) { return folder.filePath(QString::fromUtf8(name)); };
    // The photo and the bare drawing have identical bytes and differ only in the stroke file
    // beside the second. That file's content is a dummy, as its presence is what matters.
    QHTest::writeFile(path("photo.png"), plainPicture);
    QHTest::writeFile(path("bare.png"), plainPicture);
    QHTest::writeFile(path("bare.paperkit"), "{}");
    QHTest::writeFile(path("light.png"), lightPicture);
    QHTest::writeFile(path("light.drawing"), "x");
    QHTest::writeFile(path("ruled.png"), *QHDrawingPaper { QHDrawingPaper::Style::narrowLines }.withMetadata(plainPicture));
    QHTest::writeFile(path("ruled.paperkit"), "{}");
    EXPECT_FALSE(QHDrawingTheme::darkens(path("photo.png")));
    // A drawing with no paper record is darkened; it takes an explicit stays-light flag to prevent
    // that.
    EXPECT_TRUE(QHDrawingTheme::darkens(path("bare.png")));
    EXPECT_FALSE(QHDrawingTheme::darkens(path("light.png")));
    // This form takes the picture's bytes from the caller and must agree with the one that has
    // only the path.
    EXPECT_FALSE(QHDrawingTheme::darkens(path("light.png"), lightPicture));
    EXPECT_TRUE(QHDrawingTheme::darkens(path("ruled.png")));
}

TEST(QHDrawingFiles, ChangedFilesReportTheirDrawings)
{
    QTemporaryDir folder;
    const auto path = [&](const char *name) { return folder.filePath(QString::fromUtf8(name)); };
    // Here d.png has no stroke file and photo.drawing.txt merely looks like one, because its last
    // extension is txt.
    for (const char *name : { "d.png", "e.png", "e.paperkit", "plain.png", "photo.jpg", "photo.drawing.txt" })
        QHTest::writeFile(path(name), "x");
    struct Case {
        QStringList changed;
        QSet<QString> drawings;
    };
    // A changed stroke file reports its picture if that still exists, even when the stroke file
    // itself is gone. A changed picture is reported only with a stroke file beside it. Two changes
    // to one drawing give one entry, since the result is a set.
    const Case cases[] = {
        { { path("d.drawing") }, { "d.png" } }, // deleted stroke file of a present picture
        { { path("e.png") }, { "e.png" } },
        { { path("e.paperkit"), path("e.png") }, { "e.png" } },
        { { path("plain.png") }, {} },
        { { path("photo.jpg") }, {} },
        { { path("gone.paperkit") }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHDrawingAttachment::drawings(c.changed), c.drawings) << c.changed.join(u',').toStdString();
    EXPECT_TRUE(QHDrawingAttachment::isDrawing(path("e.png")));
    // Unlike drawings(), this looks at the present state only: with no stroke file left, d.png is
    // an ordinary picture.
    EXPECT_FALSE(QHDrawingAttachment::isDrawing(path("d.png")));
}

TEST(QHDrawingFiles, TheInkWarningIsShownOnce)
{
    QTemporaryDir folder;
    QHUserDefaults defaults(folder.filePath(QStringLiteral("settings.json")));
    EXPECT_TRUE(QHInkWarning::isNeeded(defaults));
    // Asking does not count as showing, so the caller must mark the warning itself or it stays
    // needed.
    QHInkWarning::markShown(defaults);
    EXPECT_FALSE(QHInkWarning::isNeeded(defaults));
    EXPECT_TRUE(QHInkWarning::message().startsWith(
        "Drawings now keep their strokes in a second file. Earlier versions of Quillhive can delete"));
    EXPECT_TRUE(QHInkWarning::message().endsWith("converts it.\n\nIf you're sure it's safe, continue."));
}
