/*
 * Tests the steps from handwriting to typed text: choosing languages, reading a picture through a
 * replaceable recogniser, joining the pieces into lines, and placing and sizing the text box. Most
 * steps are plain functions of their arguments. The recogniser is shared state set by
 * setRecogniser, so the last test clears it before and after use.
 */
#include "QHCore/Drawings/QHHandwritingReader.h"

#include <gtest/gtest.h>

using namespace QHHandwritingReader;

TEST(QHHandwritingReader, PiecesIntoLines)
{
    // Origin at the lower left: a higher y is higher on the page.
    const Piece right { "world", QRectF(0.5, 0.8, 0.3, 0.1) };
    const Piece left { "hello", QRectF(0.1, 0.81, 0.3, 0.1) };
    // The pieces arrive out of order, and 0.01 apart in height still makes one line, read from
    // left to right.
    EXPECT_EQ(assemble({ right, left }), "hello world");
    const Piece lower { "again", QRectF(0.1, 0.74, 0.3, 0.1) };
    EXPECT_EQ(assemble({ lower, right, left }), "hello world\nagain");
    const Piece close { "too", QRectF(0.9, 0.77, 0.1, 0.1) };
    // At a height of 0.1, a piece 0.03 below its neighbour joins the line, while one 0.06 below
    // starts a new line, as above.
    EXPECT_EQ(assemble({ right, close, left }), "hello world too");
    EXPECT_EQ(assemble({}), "");
}

TEST(QHHandwritingReader, BoxPlacementAndTypeSize)
{
    const QRectF page(0, 0, 800, 600);
    // In this test y grows downwards. The box goes below the ink, at 180 + 10 = 190. If it would
    // not fit there it goes above, at 500 - 10 - 50 = 440, and if neither fits it sits at the
    // bottom of the page. A box too wide is cut to the page, and one that sticks out is moved
    // left.
    EXPECT_EQ(textBoxFrame(QSizeF(200, 50), QRectF(100, 100, 300, 80), page, 10), QRectF(100, 190, 200, 50));
    EXPECT_EQ(textBoxFrame(QSizeF(200, 50), QRectF(100, 500, 300, 80), page, 10), QRectF(100, 440, 200, 50));
    EXPECT_EQ(textBoxFrame(QSizeF(200, 50), QRectF(100, 0, 300, 600), page, 10), QRectF(100, 550, 200, 50));
    EXPECT_EQ(textBoxFrame(QSizeF(1000, 50), QRectF(100, 100, 300, 80), page, 10), QRectF(0, 190, 800, 50));
    EXPECT_EQ(textBoxFrame(QSizeF(200, 50), QRectF(700, 100, 90, 80), page, 10), QRectF(600, 190, 200, 50));
    // The size is half the height of a line, kept between 14 and 64: 100 over 5 lines would give
    // 10 and is raised to 14. Zero lines must not divide by zero.
    EXPECT_EQ(fontSize(100, 1), 50);
    EXPECT_EQ(fontSize(100, 5), 14);
    EXPECT_EQ(fontSize(300, 0), 64);
}

TEST(QHHandwritingReader, PreferredLanguagesMatched)
{
    EXPECT_EQ(matchLanguages({ "en-AU", "de-CH" }, { "en-US", "de-DE", "fr-FR" }), QStringList({ "en-US", "de-DE" }));
    // The result uses the recogniser's spelling in the user's order. A full match that ignores
    // case beats another region of the same language, so fr-fr finds FR-FR although fr-CA is
    // listed first.
    EXPECT_EQ(matchLanguages({ "fr-fr", "fr-CA" }, { "en-US", "fr-CA", "FR-FR" }), QStringList({ "FR-FR", "fr-CA" }));
    EXPECT_EQ(matchLanguages({ "ja", "en_GB" }, { "en", "de" }), QStringList({ "en" }));
    EXPECT_EQ(matchLanguages({ "-" }, { "en" }), QStringList());
}

namespace {

// Stands in for a real engine and returns whatever the test puts in found.
struct FakeRecogniser : Recogniser {
    QList<Piece> found;
    mutable QStringList askedIn;
    QStringList supportedLanguages() const override { return { "en", "de" }; }
    std::optional<QList<Piece>> pieces(const QImage &, const QStringList &languages) const override
    {
        askedIn = languages;
        return found;
    }
};

} // namespace

TEST(QHHandwritingReader, WordsFromTheRegisteredRecogniser)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    setRecogniser(nullptr);
    EXPECT_FALSE(words(3, [&] { return picture; }));
    auto fake = std::make_shared<FakeRecogniser>();
    setRecogniser(fake);
    // The registered recogniser is the same object, so changing found here affects the next call.
    // Text of nothing but white space counts as no words.
    fake->found = { { " \n", QRectF(0, 0, 1, 1) } };
    EXPECT_FALSE(words(3, [&] { return picture; }));
    EXPECT_FALSE(words(3, [] { return std::nullopt; }));
    fake->found = { { "hi", QRectF(0, 0, 1, 1) } };
    const std::optional<Words> read = words(3, [&] { return picture; });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "hi");
    EXPECT_EQ(rawValue(read->reader), "Tesseract's text recognition");
    // Left in place, the fake would serve any later test in the same process.
    setRecogniser(nullptr);
}
