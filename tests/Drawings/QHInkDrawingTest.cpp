/*
 * Checks that a drawing survives being written as JSON and read back, that malformed or foreign
 * input yields no drawing, and how strokes and text boxes together decide emptiness and bounds.
 */
#include "QHCore/Drawings/QHInkDrawing.h"

#include <gtest/gtest.h>

TEST(QHInkDrawing, WritesAndReadsBack)
{
    QHInkDrawing drawing;
    drawing.strokes.append({ QStringLiteral("pen"), qRgba(255, 0, 16, 128), 2.5, { { 1, 2, 0.5 }, { 3.25, -4, 1 } } });
    drawing.strokes.append({ QStringLiteral("marker"), qRgba(0, 0, 0, 255), 8, {} });
    // The page is optional and left out of the output while unset, so this has to run before page
    // is assigned below.
    EXPECT_FALSE(drawing.write().contains("\"page\""));
    EXPECT_EQ(QHInkDrawing::read(drawing.write()), drawing);
    drawing.page = QRectF(-20, 0, 1300, 800.5);
    drawing.textBoxes.append({ QStringLiteral("Two\nlines"), QRectF(10, 20, 300, 60), 18, qRgba(0, 0, 0, 255) });
    const QByteArray bytes = drawing.write();
    EXPECT_TRUE(bytes.contains("\"format\":\"quillhive-ink\""));
    // qRgba takes red, green, blue, alpha, and the text keeps that order: 255, 0, 16, 128 becomes
    // ff 00 10 80.
    EXPECT_TRUE(bytes.contains("\"colour\":\"#ff001080\""));
    EXPECT_EQ(QHInkDrawing::read(bytes), drawing);
}

TEST(QHInkDrawing, AnotherFormIsNotOurs)
{
    // Each case breaks a rule, such as version 2, a named colour, a point without its third value,
    // a page of negative width or a font size of 0; one bad part rejects the whole drawing.
    const char *cases[] = {
        "",
        "bplist00\x01\x02",
        "{\"format\":\"quillhive-ink\",\"version\":2,\"strokes\":[]}",
        "{\"format\":\"other\",\"version\":1,\"strokes\":[]}",
        "{\"format\":\"quillhive-ink\",\"version\":1}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[{\"tool\":\"pen\",\"colour\":\"red\",\"width\":1,\"points\":[]}]}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[{\"tool\":\"pen\",\"colour\":\"#000000ff\",\"width\":1,"
        "\"points\":[{\"x\":1,\"y\":2}]}]}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[],\"page\":{\"x\":0,\"y\":0,\"width\":-5,\"height\":8}}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[],\"textBoxes\":{}}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[],\"textBoxes\":[{\"text\":\"a\",\"fontSize\":0,"
        "\"colour\":\"#000000ff\",\"frame\":{\"x\":0,\"y\":0,\"width\":5,\"height\":8}}]}",
    };
    for (const char *bytes : cases)
        EXPECT_EQ(QHInkDrawing::read(QByteArray(bytes)), std::nullopt) << bytes;
    EXPECT_EQ(QHInkDrawing::read("{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[]}"), QHInkDrawing {});
}

TEST(QHInkDrawing, TextBoxesAreContentAndDrawnWithTheStrokes)
{
    QHInkDrawing drawing;
    EXPECT_TRUE(drawing.isEmpty());
    drawing.textBoxes.append({ QStringLiteral("HELLO"), QRectF(100, 50, 200, 40), 20, qRgba(0, 0, 0, 255) });
    EXPECT_FALSE(drawing.isEmpty());
    EXPECT_EQ(drawing.bounds(), QRectF(100, 50, 200, 40));
    drawing.strokes.append({ QStringLiteral("pen"), qRgba(0, 0, 0, 255), 2, { { 0, 0, 1 }, { 10, 10, 1 } } });
    // The stroke reaches half its width past its points, covering -1 to 11 both ways; united with
    // the box ending at 300, 90 that gives 301 by 91.
    EXPECT_EQ(drawing.bounds(), QRectF(-1, -1, 301, 91));
}
