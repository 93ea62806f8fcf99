/*
 * Pins down the geometry, colours and storage of the paper behind a drawing. A paper is a small
 * value of style, colour, a stays-light flag and a margin flag; from it come the lines on a page,
 * the height of the saved sheet and a thumbnail. The same value travels as an XMP record inside
 * the PNG and as strings in the user defaults, and the tests take it out and back through both.
 * Unknown stored values fall back to defaults or to no paper at all, as the cases spell out.
 */
#include "QHCore/Drawings/QHDrawingPaper.h"
#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHPlatform/QHUserDefaults.h"

#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Paper = QHDrawingPaper;
using Kind = QHDrawingPaper::Line::Kind;

namespace {

const QRectF page(0, 0, 1200, 800);

// Drops the margin line and keeps the order of lines(), so first() and last() on the result are
// the top and bottom rules.
QList<qreal> ruleYs(const Paper &paper, const QRectF &rect)
{
    QList<qreal> ys;
    for (const Paper::Line &line : paper.lines(rect))
        if (line.kind == Kind::rule)
            ys.append(line.from.y());
    return ys;
}

// Qt writes this PNG without a paper record, which makes it a picture the reader must not take for
// a drawing.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// The properties go in unescaped as child elements, so callers pass whole elements that use the
// quillhive prefix bound here.
QByteArray packet(const QString &properties)
{
    return QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                          "xmlns:quillhive=\"http://example.org/drawing/1.0/\">%1</rdf:Description></rdf:RDF></x:xmpmeta>")
        .arg(properties)
        .toUtf8();
}

} // namespace

TEST(QHDrawingPaper, RulesOnATwelveHundredByEightHundredPage)
{
    struct Case {
        Paper::Style style;
        int count;
        qreal first;
        qreal last;
    };
    // The spacings follow from the numbers: (756 - 72) / 19 is 36 for narrow, and likewise 48 for
    // medium and 64 for wide. The first rule sits two spacings down, at 72, 96 and 128. Narrow
    // paper would have room for one more at 792, but that is only 8 above the bottom edge of 800
    // and is left out.
    for (const Case &c : { Case { Paper::Style::narrowLines, 20, 72, 756 }, Case { Paper::Style::mediumLines, 15, 96, 768 },
             Case { Paper::Style::wideLines, 11, 128, 768 } }) {
        const QList<qreal> ys = ruleYs({ c.style }, page);
        ASSERT_EQ(ys.size(), c.count) << Paper::rawValue(c.style).toStdString();
        EXPECT_EQ(ys.first(), c.first);
        EXPECT_EQ(ys.last(), c.last);
    }
    const QList<Paper::Line> lines = Paper { Paper::Style::narrowLines }.lines(page);
    // The margin follows the rules in the list and runs the full height of the page.
    EXPECT_EQ(lines.last(), (Paper::Line { QPointF(120, 0), QPointF(120, 800), Kind::margin }));
    // Plain paper has no lines even with a margin; a page too short for a rule has only the margin.
    EXPECT_TRUE(Paper {}.lines(page).isEmpty());
    // The first narrow rule would be at 72, only 9 above the bottom of this page, so it is
    // dropped.
    const QList<Paper::Line> shortPage = Paper { Paper::Style::narrowLines }.lines(QRectF(0, 0, 100, 81));
    ASSERT_EQ(shortPage.size(), 1);
    EXPECT_EQ(shortPage.first().kind, Kind::margin);
    const QList<Paper::Path> paths = Paper { Paper::Style::narrowLines }.paths(page, 2);
    // The 20 rules and the margin are gathered into one path for each kind, rules first.
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths.first().kind, Kind::rule);
}

TEST(QHDrawingPaper, TheSheetEndsALineAndAHalfBelowTheContent)
{
    const Paper narrow { Paper::Style::narrowLines };
    // The content ends at 200. The next narrow rule below it is at 216, and one and a half
    // spacings of 36 more give 270. The sheet starts at the page's origin and takes its full
    // width, wherever the content lies.
    EXPECT_EQ(narrow.sheet(QRectF(10, 100, 100, 100), page), QRectF(0, 0, 1200, 270));
    // Content down to 800 would need a sheet taller than the page, so the page's height is the
    // limit.
    EXPECT_EQ(narrow.sheet(QRectF(10, 100, 100, 700), page), page);
    // Without a sheet the caller has to find another area: this happens for content that is not
    // finite, for plain paper and for an empty page.
    EXPECT_EQ(narrow.sheet(QRectF(10, 100, 100, qInf()), page), std::nullopt);
    EXPECT_EQ(Paper {}.sheet(QRectF(10, 100, 100, 100), page), std::nullopt);
    EXPECT_EQ(narrow.sheet(QRectF(10, 10, 100, 100), QRectF()), std::nullopt);
}

TEST(QHDrawingPaper, ReadsItsRecordUnderAnyDrawingNamespace)
{
    struct Case {
        const char *properties;
        std::optional<Paper> paper;
    };
    // The style decides whether there is a record: a missing or unknown one gives no paper, while
    // an unknown colour only falls back to the default. The names cornell and margin are read as
    // medium lines with a margin. The margin goes away only for the exact text true, so yes leaves
    // it in place.
    const Case cases[] = {
        { "<quillhive:paperStyle>cornell</quillhive:paperStyle>", Paper { Paper::Style::mediumLines } },
        { "<quillhive:paperStyle>margin</quillhive:paperStyle>", Paper { Paper::Style::mediumLines } },
        { "<quillhive:paperStyle>dotted</quillhive:paperStyle>", std::nullopt },
        { "<quillhive:paperColour>cream</quillhive:paperColour>", std::nullopt },
        { "<quillhive:paperStyle>plain</quillhive:paperStyle><quillhive:paperColour>pink</quillhive:paperColour>", Paper {} },
        { "<quillhive:paperStyle>wideLines</quillhive:paperStyle><quillhive:paperNoMargin>yes</quillhive:paperNoMargin>",
            Paper { Paper::Style::wideLines } },
        { "<quillhive:paperStyle>wideLines</quillhive:paperStyle><quillhive:paperNoMargin>true</quillhive:paperNoMargin>"
          "<quillhive:paperStaysLight>true</quillhive:paperStaysLight><quillhive:paperColour>blue</quillhive:paperColour>",
            Paper { Paper::Style::wideLines, Paper::Colour::blue, true, false } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Paper::readMetadata(packet(QString::fromUtf8(c.properties))), c.paper) << c.properties;
    // The attribute form of the same properties.
    const QByteArray attributes = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                  "22-rdf-syntax-ns#\"><rdf:Description xmlns:quillhive=\"http://elsewhere.example/drawing/"
                                  "1.0/\" quillhive:paperStyle=\"narrowLines\" quillhive:paperColour=\"grey\"/></rdf:RDF>"
                                  "</x:xmpmeta>";
    // The host in the namespace differs from the one in packet(), yet the record is read: the
    // ending of the namespace is what counts.
    EXPECT_EQ(Paper::readMetadata(attributes), (Paper { Paper::Style::narrowLines, Paper::Colour::grey }));
    // Another namespace's property of the same name is not ours.
    EXPECT_EQ(Paper::readMetadata(QByteArray(attributes).replace("/drawing/1.0/", "/other/1.0/")), std::nullopt);
    // Flags at their default values are left out of the record, while style and colour are written
    // even for plain white.
    const QByteArray plain = Paper::plainWhite().metadata();
    EXPECT_TRUE(plain.contains("<quillhive:paperStyle>plain<"));
    EXPECT_TRUE(plain.contains("<quillhive:paperColour>white<"));
    EXPECT_FALSE(plain.contains("paperStaysLight"));
    EXPECT_FALSE(plain.contains("paperNoMargin"));
}

TEST(QHDrawingPaper, ARenderedRuledDrawingKeepsItsPaper)
{
    const Paper ruled { Paper::Style::narrowLines, Paper::Colour::yellow, true, false };
    // The first rectangle is the extent of the ink, not of the picture; the ruled paper widens it
    // to the sheet.
    const QByteArray png = QHDrawingRenderer::pngData(QRectF(100, 100, 400, 100), page, ruled, [](QPainter &painter) {
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(QPointF(100, 150), QPointF(500, 150));
    });
    EXPECT_EQ(Paper::read(png), ruled);
    // In a PNG the chunk type is followed directly by the chunk's data, so this run of bytes shows
    // that the record is an iTXt chunk with the XMP keyword.
    EXPECT_TRUE(png.contains("iTXtXML:com.adobe.xmp"));
    EXPECT_TRUE(png.contains("quillhive:paperStyle"));
    const QImage image = QImage::fromData(png);
    // The ink ends at 200, so the sheet is 1200 by 270, drawn at scale 3.
    EXPECT_EQ(image.size(), QSize(3600, 810));
    // The picture goes to a lasting folder, not a temporary one, so that it can be looked at after
    // the run. The environment variable moves that folder.
    const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts + QStringLiteral("/Drawings"));
    QHTest::writeFile(artifacts + QStringLiteral("/Drawings/ruled.png"), png);
    EXPECT_EQ(Paper::readFile(artifacts + QStringLiteral("/Drawings/ruled.png")), ruled);

    // Writing the record again replaces the old one.
    const Paper other { Paper::Style::wideLines };
    const std::optional<QByteArray> rewritten = other.withMetadata(png);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(Paper::read(*rewritten), other);
    // A second record beside the first would leave it to the reader which one wins, so the count
    // must stay at one.
    EXPECT_EQ(rewritten->count("XML:com.adobe.xmp"), 1);
    EXPECT_FALSE(QImage::fromData(*rewritten).isNull());
    // A picture of another origin has none.
    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::red);
    EXPECT_EQ(Paper::read(pngOf(photo)), std::nullopt);
    EXPECT_EQ(Paper::read(QByteArray("not a picture")), std::nullopt);
}

TEST(QHDrawingPaper, DefaultsAndColours)
{
    QTemporaryDir folder;
    QHUserDefaults defaults(folder.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(Paper::defaultPaper(defaults), Paper::plainWhite());
    defaults.setString(Paper::marginKey, QStringLiteral("false"));
    defaults.setString(Paper::styleKey, QStringLiteral("cornell"));
    // The old style name brings its margin along, even though false is stored under the margin
    // key.
    EXPECT_EQ(Paper::defaultPaper(defaults), Paper { Paper::Style::mediumLines });
    defaults.setString(Paper::styleKey, QStringLiteral("dotted"));
    defaults.setString(Paper::colourKey, QStringLiteral("pink"));
    // An unknown style discards the other stored choices too and gives plain white.
    EXPECT_EQ(Paper::defaultPaper(defaults), Paper::plainWhite());
    const Paper chosen { Paper::Style::wideLines, Paper::Colour::green, true, false };
    Paper::setDefaultPaper(chosen, defaults);
    // A second defaults object on the same file shows that the choice reached the disk, not just
    // memory.
    EXPECT_EQ(Paper::defaultPaper(QHUserDefaults(defaults.filePath())), chosen);

    using RGB = QHDrawingTheme::RGB;
    const RGB white = RGB { 1, 1, 1 }.darkened();
    EXPECT_NEAR(white.r + white.g + white.b, 0, 1e-9);
    // Darkening adds 1 - 2 × luma to each channel, which mirrors the brightness and keeps the
    // differences between channels. Here the luma is 0.299 × 0.62 + 0.587 × 0.75 + 0.114 × 0.92 =
    // 0.73051, so each channel moves by -0.46102 and red becomes 0.15898.
    const RGB rule = RGB { 0.62, 0.75, 0.92 }.darkened();
    EXPECT_NEAR(rule.r, 0.15898, 1e-9);
    EXPECT_NEAR(rule.g, 0.28898, 1e-9);
    EXPECT_NEAR(rule.b, 0.45898, 1e-9);
    EXPECT_NEAR(Paper {}.ink(true).margin.r, 0.58874, 1e-9);
    const RGB yellowSwatch = Paper::swatch(Paper::Colour::yellow);
    EXPECT_NEAR(yellowSwatch.g, 0.91, 1e-9);
    EXPECT_NEAR(yellowSwatch.b, 0.28, 1e-9);

    const QImage thumbnail = Paper { Paper::Style::narrowLines }.thumbnail(120, 2, false);
    // A width of 120 at scale 2 gives 240 pixels, and the height keeps the 3 to 2 shape of the
    // 1200 by 800 page.
    EXPECT_EQ(thumbnail.size(), QSize(240, 160));
    EXPECT_EQ(thumbnail.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(Paper {}.thumbnail(120, 2, true).pixelColor(2, 2), QColor(Qt::black));
    // A width of zero gives a null image, so callers must be ready for one.
    EXPECT_TRUE(Paper {}.thumbnail(0, 2, false).isNull());
}
