/*
 * Holds the whiteboard reader and writer to their promises by decoding bytes, checking the fields,
 * and encoding again. Three small helpers feed the tests: one loads a fixture, one decodes bytes,
 * one prints a single JSON value compactly. The round trips cover two sources, a board that must
 * come back byte for byte and a foreign one whose unknown parts must survive. Other tests cover
 * defaults and repairs, refused input, the exact output layout and numbers a double cannot hold.
 * The tests share no state, so they can run in any order.
 */
#include "QHCore/Canvas/QHCanvasDocument.h"

#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A failed open is reported without stopping the test, so the caller goes on with an empty array,
// which the decoder then refuses as not JSON.
QByteArray fixture(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Canvas/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QHCanvasDocument decode(const QByteArray &text)
{
    return QHCanvasDocument::decode(text);
}

// The value appends itself to the buffer it is given, so an empty one is needed to get this
// value's text alone.
QByteArray compact(const QHCanvasJSON &value)
{
    QByteArray out;
    value.appendCompact(out);
    return out;
}

} // namespace

TEST(QHCanvasFile, OwnBoardRoundTripsByteForByte)
{
    const QByteArray bytes = fixture("own.canvas");
    const QHCanvasDocument document = decode(bytes);
    // The size is asserted first because the lines below index the list, and an index past its end
    // would break the run instead of failing one check.
    ASSERT_EQ(document.nodes.size(), 6);
    EXPECT_EQ(document.nodes[4].height, 400);
    EXPECT_TRUE(document.nodes[4].taskList());
    EXPECT_TRUE(document.nodes[1].isNoteCard());
    EXPECT_EQ(document.nodes[0].qhTextSize, 13.5);
    // Comparing bytes is stricter than comparing documents: it also catches a changed key order,
    // spacing or number form.
    EXPECT_EQ(document.encoded(), bytes);
    EXPECT_EQ(decode(document.encoded()), document);
}

TEST(QHCanvasFile, ForeignBoardKeepsWhatItDoesNotKnow)
{
    const QHCanvasDocument document = decode(fixture("foreign.canvas"));
    ASSERT_EQ(document.nodes.size(), 3);
    ASSERT_EQ(document.edges.size(), 1);
    // The repeated key: the last one wins.
    EXPECT_EQ(compact(document.extras.at("metadata")), R"({"repeated":true,"version":"1.0"})");
    // The file gives x as the string "10". The field falls back to 0 and the source value is held
    // in extras under the same key, so that the writer can put it back.
    EXPECT_EQ(document.nodes[0].x, 0);
    EXPECT_EQ(compact(document.nodes[0].extras.at("x")), R"("10")");
    EXPECT_EQ(document.nodes[1].type, "portal");

    const QByteArray written = document.encoded();
    // The kept string stands in x's usual place between text and y, not at the end with the
    // unknown keys.
    EXPECT_TRUE(written.contains(R"({"id":"a1","type":"text","text":"Hello","x":"10","y":20,)")) << written.constData();
    EXPECT_TRUE(written.contains(R"("portalToFile":"Other.canvas")"));
    EXPECT_TRUE(written.contains(R"("styleAttributes":{"border":"dashed"})"));
    // This is 2^53 + 1; passing through a double would turn it into 9007199254740992. The long
    // fraction below would likewise shrink to 0.3.
    EXPECT_TRUE(written.contains("9007199254740993"));
    EXPECT_TRUE(written.contains("0.30000000000000000001"));
    EXPECT_TRUE(written.contains("    \"a loose string\"\n"));
    // This element has no toNode, so it is not counted as an edge. It goes back as plain JSON with
    // sorted keys, while a real edge writes its id first.
    EXPECT_TRUE(written.contains(R"({"fromNode":"a1","id":"e2"})"));
    const QHCanvasDocument again = decode(written);
    EXPECT_EQ(again, document);
    // The first write may differ from the foreign bytes, but from then on the text must be stable,
    // or each save would change the file again.
    EXPECT_EQ(again.encoded(), written);
}

TEST(QHCanvasFile, ReaderDefaultsAndRepairs)
{
    const QHCanvasDocument empty = decode("{}");
    EXPECT_TRUE(empty.nodes.isEmpty() && empty.edges.isEmpty() && empty.extras.empty());
    // Both lists are written out even though the input had neither.
    EXPECT_EQ(empty.encoded(), "{\n  \"nodes\": [],\n  \"edges\": []\n}\n");

    const QHCanvasNode plain = decode(R"({"nodes":[{}]})").nodes.at(0);
    // A missing id is replaced by 16 lower-case hex digits. Since the id is made up on reading,
    // the test can check its form but not its value.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(plain.id).hasMatch());
    EXPECT_EQ(plain.type, "text");
    EXPECT_EQ(plain.frame(), QRectF(0, 0, 250, 60));
    EXPECT_TRUE(plain.extras.empty());

    // Here width 0.5 reads as 1, the number 4 becomes the colour "4", "Large" becomes 20 and the 3
    // drops out of the folded list. The second node repeats the id "a" and gets a new one; its
    // width is a string, so the default 250 stands, and "tiny" gives no size.
    const QHCanvasDocument doc = decode(R"({"nodes":[
        {"id":"a","width":0.5,"color":4,"qh-text-size":"Large","qh-folded":["A",3,"B"]},
        {"id":"a","width":"300","qh-text-size":"tiny"}],
        "edges":[{"fromNode":"a","toNode":"a"},{"fromNode":"a","toNode":3}]})");
    ASSERT_EQ(doc.nodes.size(), 2);
    EXPECT_EQ(doc.nodes[0].width, 1);
    EXPECT_EQ(doc.nodes[0].color, "4");
    EXPECT_EQ(doc.nodes[0].qhTextSize, 20);
    EXPECT_EQ(doc.nodes[0].qhFolded, QStringList({ "A", "B" }));
    EXPECT_EQ(doc.nodes[0].id, "a");
    EXPECT_NE(doc.nodes[1].id, "a");
    EXPECT_EQ(doc.nodes[1].width, 250);
    EXPECT_FALSE(doc.nodes[1].qhTextSize);
    // The lookup returns a pointer into the document's own list. As doc is const, indexing does
    // not detach the list, so the two addresses can be compared.
    EXPECT_EQ(doc.node("a"), &doc.nodes[0]);
    ASSERT_EQ(doc.edges.size(), 1);
    EXPECT_EQ(doc.edges[0].id.size(), 16);
    // An edge whose toNode is the number 3 cannot be an edge, so it is held aside here and written
    // back as it was.
    EXPECT_EQ(doc.otherEdgeElements.size(), 1u);
    // Values the fields cannot give back go back as they were while the fields are untouched...
    const QByteArray written = doc.encoded();
    for (const char *kept : { R"("width":0.5)", R"("color":4)", R"("qh-text-size":"Large")", R"("qh-folded":["A",3,"B"])",
             R"("width":"300")", R"("qh-text-size":"tiny")", R"({"fromNode":"a","toNode":3})" })
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
    // ...and give way once the user changes the field.
    QHCanvasDocument edited = doc;
    edited.nodes[1].width = 400;
    edited.nodes[0].qhFolded = { "C" };
    const QByteArray after = edited.encoded();
    EXPECT_TRUE(after.contains(R"("width":400,)")) << after.constData();
    // The old raw value must go once the field changes; if it still took precedence, the user's
    // edit would be lost on saving.
    EXPECT_FALSE(after.contains(R"("300")"));
    EXPECT_TRUE(after.contains(R"("qh-folded":["C"])"));

    // A "nodes" that is no list is kept in its place.
    EXPECT_EQ(decode(R"({"nodes":5})").encoded(), "{\n  \"nodes\": 5,\n  \"edges\": []\n}\n");
}

TEST(QHCanvasFile, ParserRefusesWhatIsNotJSON)
{
    using Case = QHCanvasDecodeError::Case;
    // Well-formed JSON whose top level is no object gives notACanvas; broken text, the empty one
    // included, gives notJSON. The tab case holds a raw control character, not an escape. The
    // three cases with hex bytes are invalid UTF-8: an overlong slash, an encoded surrogate, and a
    // byte that UTF-8 does not use.
    const std::pair<QByteArray, Case> cases[] = {
        { "[]", Case::notACanvas },
        { "\"board\"", Case::notACanvas },
        { "", Case::notJSON },
        { "{", Case::notJSON },
        { "{\"a\":1,}", Case::notJSON },
        { "{\"a\":01}", Case::notJSON },
        { "{\"a\":1.}", Case::notJSON },
        { "{\"a\":\"\\x\"}", Case::notJSON },
        { "{\"a\":\"\\ud800\"}", Case::notJSON },
        { "{\"a\":\"\xC0\xAF\"}", Case::notJSON },
        { "{\"a\":\"\xED\xA0\x80\"}", Case::notJSON },
        { "{\"a\":\"\xFF\"}", Case::notJSON },
        { "{\"a\":\"tab\there\"}", Case::notJSON },
        { "{} x", Case::notJSON },
        { "{\"a\":tru}", Case::notJSON },
    };
    for (const auto &[text, expected] : cases) {
        try {
            decode(text);
            // Reached only when decode did not throw, so accepting a bad text counts as a failure.
            ADD_FAILURE() << text.constData();
        } catch (const QHCanvasDecodeError &error) {
            EXPECT_EQ(error.which(), expected) << text.constData();
        }
    }
    // The outer object counts as one level, hence depth - 1 arrays: nested(3) gives {"a":[[]]}.
    const auto nested = [](int depth) {
        return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    };
    EXPECT_NO_THROW(decode(nested(512)));
    EXPECT_THROW(decode(nested(513)), QHCanvasDecodeError);
    // Far past the limit of 512 the parser must still throw its own error rather than recurse
    // until the stack runs out.
    EXPECT_THROW(decode(nested(100000)), QHCanvasDecodeError);

    const QHCanvasDocument escapes = decode("\xEF\xBB\xBF{\"t\":\"\\ud83d\\ude00 \\u00e9\\/\",\"e\\u0301\":1,\"\xC3\xA9\":2}");
    EXPECT_EQ(*escapes.extras.at("t").string(), QString::fromUtf8("😀 é/"));
    // Keys are NFC: the decomposed and composed e-acute are one key, and the last wins.
    EXPECT_EQ(escapes.extras.size(), 2u);
    EXPECT_EQ(escapes.extras.at(QString::fromUtf8("é")).number()->value, 2);
}

TEST(QHCanvasFile, WriterForms)
{
    QHCanvasDocument document;
    QHCanvasNode node;
    node.id = "n";
    // Halves round away from zero, so 10.5 is written as 11 and -10.5 as -11. 2.4999 becomes 2,
    // and -0.2 becomes 0 without a minus sign.
    node.x = 10.5;
    node.y = -10.5;
    node.width = 2.4999;
    node.height = -0.2;
    // Of these characters the tab, quote, backslash and U+0001 are escaped; the slash, the
    // accented letter and 0x7f are written raw.
    node.text = QString("a\tb\"c\\d") + QChar(1) + QString::fromUtf8("/é\x7f");
    node.qhTextSize = 16;
    // Keys are put in out of order on purpose: the writer sorts them, upper case before lower,
    // giving Z, a, z. Extras follow the known fields and are sorted too, so "a" comes before "b".
    node.extras["b"] = QHCanvasJSON::Object { { "z", 3.0 }, { "Z", 0.1 }, { "a", QHCanvasJSON::Null {} } };
    node.extras["a"] = 1e15;
    document.nodes.append(node);
    for (const char *id : { "e1", "e2" }) {
        QHCanvasEdge edge;
        edge.id = id;
        edge.fromNode = "n";
        edge.toNode = "n";
        document.edges.append(edge);
    }
    document.extras["version"] = "1";
    EXPECT_EQ(document.encoded(),
        "{\n  \"nodes\": [\n"
        "    {\"id\":\"n\",\"type\":\"text\",\"text\":\"a\\tb\\\"c\\\\d\\u0001/\xC3\xA9\x7f\",\"x\":11,\"y\":-11,\"width\":2,"
        "\"height\":0,\"qh-text-size\":16,\"a\":1e+15,\"b\":{\"Z\":0.1,\"a\":null,\"z\":3}}\n"
        "  ],\n  \"edges\": [\n"
        "    {\"id\":\"e1\",\"fromNode\":\"n\",\"toNode\":\"n\"},\n"
        "    {\"id\":\"e2\",\"fromNode\":\"n\",\"toNode\":\"n\"}\n"
        "  ],\n  \"version\": \"1\"\n}\n");
}

TEST(QHCanvasFile, NumbersKeepTheirSourceWhereADoubleCannot)
{
    // Pairs of source and written form. 2^53 fits a double and 2^53 + 1 does not, so the latter
    // keeps its source text, as does 1e400, which would overflow. Where the double is exact the
    // short form is written: 3.0 gives 3 and 2.5e3 gives 2500.
    const std::pair<QByteArray, QByteArray> cases[] = {
        { "9007199254740993", "9007199254740993" },
        { "-9007199254740993", "-9007199254740993" },
        { "9007199254740992", "9007199254740992" },
        { "3.0", "3" },
        { "1e400", "1e400" },
        { "0.1", "0.1" },
        { "12345678901234567890123", "12345678901234567890123" },
        { "2.5e3", "2500" },
    };
    for (const auto &[source, written] : cases) {
        // The key "n" is unknown to the document, so the number lands in extras without passing
        // through a field.
        const QHCanvasDocument document = decode("{\"n\":" + source + "}");
        EXPECT_EQ(compact(document.extras.at("n")), written) << source.constData();
    }
}
