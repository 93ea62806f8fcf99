/*
 * Checks how trained data names map to language codes, and that the shared recogniser reads a
 * drawn word from an image but finds nothing on a blank one.
 */
#include "Quillhive/Drawings/QHTesseractRecogniser.h"

#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

TEST(TesseractRecogniser, TrainedDataNamesAsLanguages)
{
    EXPECT_EQ(QHTesseractRecogniser::identifier("eng"), "en");
    EXPECT_EQ(QHTesseractRecogniser::identifier("deu"), "de");
    EXPECT_EQ(QHTesseractRecogniser::identifier("chi_sim"), "zh-Hans");
    EXPECT_TRUE(QHTesseractRecogniser().supportedLanguages().contains("en"));
}

TEST(TesseractRecogniser, ReadsPenStrokesAsText)
{
    QHTesseractRecogniser::registerShared();
    const QImage hello(QHTest::fixturePath("Drawings/hello.png"));
    ASSERT_FALSE(hello.isNull());
    const std::optional<QHHandwritingReader::Words> words = QHHandwritingReader::words(11, [&] { return hello; });
    ASSERT_TRUE(words);
    EXPECT_EQ(words->text.toUpper(), "HELLO");
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(QHHandwritingReader::text(blank), std::nullopt);
    // The recogniser is registered for the whole process, so it is taken away again to keep later
    // tests from using it.
    QHHandwritingReader::setRecogniser(nullptr);
}
