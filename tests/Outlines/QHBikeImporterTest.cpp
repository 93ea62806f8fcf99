// Outlines read into Markdown: the kitchen-sink outline against its golden Markdown and record,
// the documents that are refused and why, and the row rules (depths, numbering, fences, task
// markers and fields) on small outlines.

#include "QHOutlineTestSupport.h"

#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikeImporter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using QHBikeImporter::BikeImportError;

// Both arguments go in unescaped, so a test can pass broken markup on purpose. Root attributes
// need their leading space, since they are joined straight to the tag name.
QByteArray outline(const QString &rows, const QString &rootAttributes = QStringLiteral(" id=\"r\""))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                           "<head><meta charset=\"utf-8\"/></head><body><ul")
        + rootAttributes + QStringLiteral(">") + rows + QStringLiteral("</ul></body></html>"))
        .toUtf8();
}

QString roundTripBody(const QString &rows)
{
    return QHBikeImporter::roundTripResult(outline(rows), false).body;
}

// One line per entry, in line order, as the golden record writes it.
QString dump(const QHBikeDocument::BikeRoundTrip &record)
{
    // The order of entries must be fixed, or the comparison with the golden record could fail by
    // chance, so done entries and line numbers are sorted below. A missing rootID or head shows as
    // a dash, which keeps it apart from an empty one.
    QStringList out;
    out << QStringLiteral("rootID ") + record.rootID.value_or(QStringLiteral("-"));
    for (const auto &[name, value] : record.rootExtraAttributes)
        out << QStringLiteral("root ") + name + u'=' + value;
    out << QStringLiteral("head ") + record.headInner.value_or(QStringLiteral("-"));
    QStringList done;
    for (auto it = record.doneTimestamps.cbegin(); it != record.doneTimestamps.cend(); ++it)
        done << QStringLiteral("done ") + it.key() + u' ' + it.value();
    std::sort(done.begin(), done.end());
    out << done;
    // Four maps are keyed by line, and a line may be in some and not in others. Their keys are
    // pooled, sorted and made unique, in that order, because std::unique drops only neighbours.
    // Keys 3, 1, 3 become 1, 3, and each line gives one entry with just the parts it has.
    QList<qsizetype> lines;
    for (const auto *map : { &record.lineRowIDs, &record.lineRowTypes })
        lines << map->keys();
    lines << record.lineExtraAttributes.keys() << record.lineAttachmentModes.keys();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const qsizetype line : lines) {
        QString entry = QStringLiteral("line ") + QString::number(line);
        if (record.lineRowIDs.contains(line))
            entry += QStringLiteral(" id=") + record.lineRowIDs.value(line);
        if (record.lineRowTypes.contains(line))
            entry += QStringLiteral(" type=") + record.lineRowTypes.value(line);
        if (record.lineAttachmentModes.contains(line)) {
            QStringList modes;
            const auto map = record.lineAttachmentModes.value(line);
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                modes << it.key() + u':' + it.value();
            entry += QStringLiteral(" modes=") + modes.join(u',');
        }
        if (record.lineExtraAttributes.contains(line)) {
            QStringList extra;
            for (const auto &[name, value] : record.lineExtraAttributes.value(line))
                extra << name + u':' + value;
            entry += QStringLiteral(" extra=") + extra.join(u',');
        }
        out << entry;
    }
    return out.join(u'\n') + u'\n';
}

TEST(BikeImport, KitchenSinkReadsAsItsGoldenMarkdownAndRecord)
{
    // With false as second argument, rows without an id stay without one, which is why the unsaved
    // set is empty below.
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.bike")), false);
    EXPECT_EQ(loaded.markdown.toStdString(), QString::fromUtf8(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.md"))).toStdString());
    EXPECT_EQ(dump(loaded.roundTrip).toStdString(),
        QString::fromUtf8(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.record.txt"))).toStdString());
    EXPECT_TRUE(loaded.roundTrip.unsavedRowIDs.isEmpty());
    EXPECT_FALSE(loaded.roundTrip.trailingBlankLineIndex);
}

TEST(BikeImport, ForEditingGivesRowsWithoutIdsFreshIdsListedAsUnsaved)
{
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.bike")), true);
    const QString first = loaded.roundTrip.lineRowIDs.value(19);
    const QString second = loaded.roundTrip.lineRowIDs.value(20);
    EXPECT_EQ(first.size(), 21);
    EXPECT_EQ(second.size(), 21);
    EXPECT_NE(first, second);
    for (const QChar c : first + second)
        EXPECT_TRUE(QHBikeDocument::rowIdentifierAlphabet.contains(c));
    EXPECT_EQ(loaded.roundTrip.unsavedRowIDs, (QSet<QString> { first, second }));
    EXPECT_EQ(loaded.roundTrip.lineRowIDs.value(0), QStringLiteral("h1"));
}

TEST(BikeImport, PlainImportAddsBlankLinesDoneDatesAndDropsEmptyRows)
{
    const QHBikeImporter::PlainImport plain
        = QHBikeImporter::markdownFromBike(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.bike")));
    EXPECT_EQ(plain.title, QStringLiteral("Everything"));
    // Unlike the round trip, the plain import cuts the timestamp to its day and appends it as a
    // field, and a blank line stands before the heading that follows. The title is not taken out
    // of the body, which still starts with it.
    EXPECT_TRUE(plain.body.contains(QStringLiteral("- [x] Done task done:2025-03-14\n")));
    EXPECT_TRUE(plain.body.contains(QStringLiteral("\tIts child, without an id too\n\n# Depth 1")));
    EXPECT_TRUE(plain.body.startsWith(QStringLiteral("# Everything\n")));
}

TEST(BikeImport, RefusesWhatIsNoOutlineWithItsMessage)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        // Null marks the case that must be read without an error instead of being refused.
        const char *messageStart;
    };
    const Case cases[] = {
        { "an HTML-only entity", QHOutlineTest::fixture(QStringLiteral("nbsp.bike")), "Invalid XML: " },
        { "nested entities past the limit", QHOutlineTest::fixture(QStringLiteral("laughs.bike")), "Invalid XML: " },
        { "a page without a list", QHOutlineTest::fixture(QStringLiteral("page.html")),
            "No outline found \u2014 expected <ul> inside <body>." },
        { "an unclosed row", outline(QStringLiteral("<li><p>x</p>")), "Invalid XML: " },
        { "an external entity", QByteArray("<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                                           "<html><body><ul><li><p>&x;</p></li></ul></body></html>"),
            nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto result = QHBikeImporter::roundTripResult(c.bytes, false);
            // An entity that names a file is never read: its row stays without text.
            EXPECT_EQ(c.messageStart, nullptr);
            EXPECT_EQ(result.body, QString());
        } catch (const BikeImportError &error) {
            // Without this check a null start would become an empty string, which any message
            // starts with, and an unexpected refusal would pass.
            ASSERT_NE(c.messageStart, nullptr) << error.errorDescription().toStdString();
            EXPECT_TRUE(error.errorDescription().startsWith(QString::fromUtf8(c.messageStart)))
                << error.errorDescription().toStdString();
        }
    }
    // The same text with a numeric reference reads.
    EXPECT_EQ(roundTripBody(QStringLiteral("<li><p>Non&#160;breaking</p></li>")), QStringLiteral("Non\u00a0breaking"));
}

TEST(BikeImport, RowRulesGiveTheirLines)
{
    struct Case {
        const char *name;
        const char *rows;
        const char *body;
    };
    // Depth counts the rows around a row: a row without a paragraph gives no line, yet its child
    // gets a tab, while a list directly inside a list adds none. Numbers are kept per level, so
    // child c leaves b at 2, but a body row beside them sends b back to 1. data-qh-status beats
    // data-status, so in-progress gives the slash marker although the other says done. A field
    // counts as present by its name: due:x in the text keeps data-qh-due out, whatever its value.
    const Case cases[] = {
        { "a row without a paragraph still has its children", "<li><ul><li><p>child</p></li></ul></li>", "\tchild" },
        { "ordered rows keep counting over a child", "<li data-type=\"ordered\"><p>a</p><ul><li><p>c</p></li></ul></li>"
                                                       "<li data-type=\"ordered\"><p>b</p></li>",
            "1. a\n\tc\n2. b" },
        { "a body row restarts the count", "<li data-type=\"ordered\"><p>a</p></li><li><p>x</p></li>"
                                             "<li data-type=\"ordered\"><p>b</p></li>",
            "1. a\nx\n1. b" },
        { "a status in our words wins", "<li data-type=\"task\" data-status=\"done\" data-qh-status=\"in-progress\"><p>t</p></li>",
            "- [/] t" },
        { "a field already in the text is not added twice", "<li data-type=\"task\" data-qh-due=\"2025-01-02\"><p>t due:x</p></li>",
            "- [ ] t due:x" },
        { "fields are appended", "<li data-type=\"task\" data-qh-due=\"2025-01-02\" data-qh-priority=\"1\"><p>t</p></li>",
            "- [ ] t due:2025-01-02 priority:1" },
        { "a link without a target", "<li><p><a>text</a></p></li>", "[text]()" },
        { "an image without a source gives nothing", "<li><p>a<img alt=\"x\"/>b</p></li>", "ab" },
        { "a list right inside a list does not deepen", "<li><p>a</p></li><ul><li><p>b</p></li></ul>", "a\nb" },
        { "a code row after an empty row opens a new fence",
            "<li data-type=\"code\"><p>x</p></li><li><p></p></li><li data-type=\"code\"><p>y</p></li>",
            "```\nx\n```\n\n```\ny\n```" },
        { "line breaks outside code and quotes are spaces", "<li><p>a<br/>b&#x2028;c</p></li>", "a b c" },
        { "names are read in any letter case", "<LI><P>a<B>b</B></P></LI>", "a**b**" },
        { "unknown elements keep their text", "<li><p>a<u>b</u>c</p></li>", "abc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines are joined and not terminated, so a body of one row has no newline at its end.
        EXPECT_EQ(roundTripBody(QString::fromUtf8(c.rows)), QString::fromUtf8(c.body));
    }
}

TEST(BikeImport, RowsPastTwentyLevelsStayAtTwentyTabs)
{
    // The 25 rows, each inside the one before, sit at depths 0 to 24. Those from depth 20 on all
    // get twenty tabs, and none is lost over the limit: there are still 25 lines.
    QString rows;
    for (int i = 0; i < 25; ++i)
        rows += QStringLiteral("<li><p>r</p><ul>");
    for (int i = 0; i < 25; ++i)
        rows += QStringLiteral("</ul></li>");
    const QStringList lines = roundTripBody(rows).split(u'\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines.last(), QString(20, u'\t') + u'r');
}

TEST(BikeImport, KeepsStatusAmongAttributesOnlyBesideADoneTimestamp)
{
    const auto result = QHBikeImporter::roundTripResult(
        outline(QStringLiteral("<li id=\"a\" data-type=\"task\" data-status=\"todo\" data-done=\"2025-01-01T00:00:00Z\"><p>x</p></li>"
                               "<li id=\"b\" data-type=\"task\" data-status=\"todo\"><p>y</p></li>"
                               "<li id=\"c\" data-qh-id=\"U\" data-qh-note-id=\"N\" data-z=\"1\" data-a=\"2\"><p>z</p></li>")),
        false);
    EXPECT_EQ(result.rowExtraAttributes.value(0), (QHBikeImporter::Attributes { { "data-status", "todo" } }));
    EXPECT_FALSE(result.rowExtraAttributes.contains(1));
    EXPECT_EQ(result.rowExtraAttributes.value(2), (QHBikeImporter::Attributes { { "data-a", "2" }, { "data-z", "1" } }));
    // Timestamps are filed under the id of their row.
    EXPECT_EQ(result.doneTimestamps, (QHash<QString, QString> { { "a", "2025-01-01T00:00:00Z" } }));
}

TEST(BikeImport, ASecondTopListReplacesTheRootAndTheHeadIsKeptVerbatim)
{
    const QByteArray bytes("<?xml version=\"1.0\"?><html><head><title>A &amp; B</title></head><body>"
                           "<ul id=\"one\" data-x=\"1\"><li><p>a</p></li></ul><ul id=\"two\"><li><p>b</p></li></ul></body></html>");
    // Both top lists give their rows, a then b, but the root is described by the second alone, so
    // data-x of the first is gone. The head is the text between its tags as it stands in the
    // bytes: the ampersand is still an entity.
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, false);
    EXPECT_EQ(loaded.roundTrip.rootID, QStringLiteral("two"));
    EXPECT_TRUE(loaded.roundTrip.rootExtraAttributes.isEmpty());
    EXPECT_EQ(loaded.roundTrip.headInner, QStringLiteral("<title>A &amp; B</title>"));
    EXPECT_EQ(loaded.markdown, QStringLiteral("a\nb"));
    // A head written in capitals, or none, is not kept.
    EXPECT_FALSE(QHBikeDocument::headInner("<html><HEAD><title>x</title></HEAD><body/></html>"));
    EXPECT_FALSE(QHBikeDocument::headInner("<html><body/></html>"));
}

TEST(BikeImport, AnEmptyLastRowMarksTheTrailingBlankLine)
{
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(outline(QStringLiteral("<li id=\"a\"><p>a</p></li><li id=\"b\"><p></p></li>")), false);
    EXPECT_EQ(loaded.markdown, QStringLiteral("a\n"));
    EXPECT_EQ(loaded.roundTrip.trailingBlankLineIndex, 1);
}

} // namespace
