#include "QHCore/Drawings/QHInkDrawing.h"

#include <gtest/gtest.h>

TEST(QHInkDrawing, WritesAndReadsBack)
{
    QHInkDrawing drawing;
    drawing.strokes.append({ QStringLiteral("pen"), qRgba(255, 0, 16, 128), 2.5, { { 1, 2, 0.5 }, { 3.25, -4, 1 } } });
    drawing.strokes.append({ QStringLiteral("marker"), qRgba(0, 0, 0, 255), 8, {} });
    const QByteArray bytes = drawing.write();
    EXPECT_TRUE(bytes.contains("\"format\":\"quillhive-ink\""));
    EXPECT_TRUE(bytes.contains("\"colour\":\"#ff001080\""));
    EXPECT_EQ(QHInkDrawing::read(bytes), drawing);
}

TEST(QHInkDrawing, AnotherFormIsNotOurs)
{
    const char *cases[] = {
        "",
        "bplist00\x01\x02",
        "{\"format\":\"quillhive-ink\",\"version\":2,\"strokes\":[]}",
        "{\"format\":\"other\",\"version\":1,\"strokes\":[]}",
        "{\"format\":\"quillhive-ink\",\"version\":1}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[{\"tool\":\"pen\",\"colour\":\"red\",\"width\":1,\"points\":[]}]}",
        "{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[{\"tool\":\"pen\",\"colour\":\"#000000ff\",\"width\":1,"
        "\"points\":[{\"x\":1,\"y\":2}]}]}",
    };
    for (const char *bytes : cases)
        EXPECT_EQ(QHInkDrawing::read(QByteArray(bytes)), std::nullopt) << bytes;
    EXPECT_EQ(QHInkDrawing::read("{\"format\":\"quillhive-ink\",\"version\":1,\"strokes\":[]}"), QHInkDrawing {});
}
