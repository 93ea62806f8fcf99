// Outlines written back from their Markdown: the bytes of a second write are those of the first,
// ids survive, a moved line keeps its row and a split line gets a new one, data that does not fit
// the text falls back without touching the record, and every written file is well-formed XML.

#include "QHOutlineTestSupport.h"

#include "QHCore/Outlines/QHBikeDocument.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using QHBikeDocument::BikeRoundTrip;

// The row ids of a written outline, in order.
QStringList rowIDs(const QByteArray &bytes)
{
    // Matches rows whose id is their first attribute. A row without an id is passed over, and the
    // id of the root list is not counted.
    static const QRegularExpression id(QStringLiteral(R"re(<li id="([^"]*)")re"));
    QStringList ids;
    for (auto it = id.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

// What the editor passes: its paragraphs' ids, and each line's length with its line feed.
struct EditorLines {
    // Runs parallel to the lengths: entry i of both belongs to line i.
    QList<QUuid> ids;
    QList<qint64> lengths;
};

// Changes the record: its paragraphs are bound to the ids made here, so the result fits only this
// record. The Markdown may separate lines by line feeds only, because typedParagraphs() also ends
// a line at other separators and the two lists would no longer match index by index.
EditorLines editorLines(const QString &markdown, BikeRoundTrip &record)
{
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(markdown);
    record.bind(paragraphs);
    EditorLines lines;
    const QStringList texts = markdown.split(u'\n');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        lines.ids << paragraphs[i].id;
        // Every line but the last counts its line feed, so the lengths add up to the whole text:
        // "a\nb" gives 2 and 1, together 3.
        lines.lengths << texts[i].size() + (i + 1 < texts.size() ? 1 : 0);
    }
    return lines;
}

TEST(BikeSerialize, ASecondWriteGivesTheSameBytesAndKeepsEveryIdAndTheHead)
{
    for (const char *name : { "example.bike", "package.biked/text.bike", "kitchen-sink.bike" }) {
        SCOPED_TRACE(name);
        const QByteArray original = QHOutlineTest::fixture(QString::fromLatin1(name));
        QHBikeDocument::Loaded first = QHBikeDocument::load(original, true);
        BikeRoundTrip record = first.roundTrip;
        const EditorLines lines = editorLines(first.markdown, record);
        const QByteArray written = QHBikeDocument::serialize(first.markdown, lines.ids, lines.lengths, record);
        // The slash in "package.biked/text.bike" would make the name a path, so it becomes a
        // hyphen. An empty complaint means well-formed XML.
        EXPECT_EQ(QHOutlineTest::xmllintComplaint(written, QString::fromLatin1(name).replace(u'/', u'-') + QStringLiteral(".1.bike")), QString());
        // Ids made along the way count as saved once they have been written.
        EXPECT_TRUE(record.unsavedRowIDs.isEmpty());

        const bool kitchenSink = QByteArrayView(name) == "kitchen-sink.bike";
        QHBikeDocument::Loaded second = QHBikeDocument::load(written, true);
        // Only the filler rows a write makes to hold a list have no id.
        EXPECT_EQ(second.roundTrip.unsavedRowIDs.size(), kitchenSink ? 1 : 0);
        // Binding and writing change the record they are given, so they work on a copy.
        BikeRoundTrip again = second.roundTrip;
        const EditorLines secondLines = editorLines(second.markdown, again);
        const QByteArray rewritten = QHBikeDocument::serialize(second.markdown, secondLines.ids, secondLines.lengths, again);
        EXPECT_EQ(QHOutlineTest::xmllintComplaint(rewritten, QString::fromLatin1(name).replace(u'/', u'-') + QStringLiteral(".2.bike")), QString());

        const QStringList before = rowIDs(written);
        const QStringList after = rowIDs(rewritten);
        // Starts from the ids of the fixture itself, so an id lost in the very first write is
        // noticed too.
        for (const QString &id : rowIDs(original)) {
            // Adjacent code rows share one fenced block, so the second is written into the first.
            if (id != u"c2") {
                EXPECT_TRUE(before.contains(id)) << id.toStdString();
            }
        }
        if (kitchenSink) {
            // The rows under the sixth heading level are held by a filler row the first write makes
            // and the second gives an id; from then on the bytes stay the same.
            EXPECT_TRUE(QSet<QString>(before.cbegin(), before.cend()).subtract(QSet<QString>(after.cbegin(), after.cend())).isEmpty());
            // A third round shows that the bytes have settled: what was read from the second write
            // is written back unchanged.
            QHBikeDocument::Loaded third = QHBikeDocument::load(rewritten, true);
            const EditorLines thirdLines = editorLines(third.markdown, third.roundTrip);
            EXPECT_EQ(QHBikeDocument::serialize(third.markdown, thirdLines.ids, thirdLines.lengths, third.roundTrip).toStdString(),
                rewritten.toStdString());
        } else {
            // Without a filler row the first write is already stable. Comparing as std::string
            // makes a difference readable in the test's output.
            EXPECT_EQ(rewritten.toStdString(), written.toStdString());
            EXPECT_EQ(after, before);
        }
        // The head is carried over as it stands in the source, not rebuilt. The fixtures must have
        // one, since the result is dereferenced.
        EXPECT_TRUE(written.contains("<head>" + QHBikeDocument::headInner(original)->toUtf8() + "</head>"));
    }
}

TEST(BikeSerialize, ATypedLineBecomesARowWithANewIdThatIsBoundAfterTheSave)
{
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(QHOutlineTest::fixture(QStringLiteral("example.bike")), true);
    const QString markdown = loaded.markdown + QStringLiteral("\nA new row");
    BikeRoundTrip record = loaded.roundTrip;
    // Binds the added line as well, which the next step takes back.
    const EditorLines lines = editorLines(markdown, record);
    // Leaves the last paragraph with an id but no row, the state of a line just typed in the
    // editor.
    record.paraToRow.remove(lines.ids.last());
    const QByteArray bytes = QHBikeDocument::serialize(markdown, lines.ids, lines.lengths, record);
    // The write made the row id and entered it in the record passed to it, so a later write would
    // find it there.
    const std::optional<QString> minted = record.rowID(lines.ids.last());
    ASSERT_TRUE(minted);
    // Generated row ids are 21 characters long, which also tells them from the short ids of the
    // fixtures.
    EXPECT_EQ(minted->size(), 21);
    EXPECT_FALSE(record.isRowIDUnsaved(lines.ids.last()));
    EXPECT_TRUE(rowIDs(bytes).contains(*minted));
    EXPECT_TRUE(bytes.contains("<p>A new row</p>"));
}

TEST(BikeSerialize, BindsLinesToRowsByTheEditorsIdsOrFallsBack)
{
    const QByteArray bytes = QHOutlineTest::fixture(QStringLiteral("example.bike"));
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, true);
    // "# Groceries", "Apples", "\tGreen ones", "Bread", "- [ ] Milk", "# Errands", "Post office"
    const QStringList original = loaded.markdown.split(u'\n');
    // Fatal, because the cases below address these lines by index.
    ASSERT_EQ(original.size(), 7);

    struct Case {
        const char *name;
        QStringList lines;
        // For each line of the new text, the original line whose paragraph id it carries; -1 for
        // a new paragraph.
        QList<int> from;
        // When false, each length is one too large, so seven lines add up to seven more than the
        // text and cannot be used to place the paragraphs.
        bool fitLengths;
        QStringList expectedIDs;
        bool recordUpdated;
    };
    QStringList moved = original;
    // "Bread" goes from index 3 to index 1, and "Apples" and "Green ones" move down by one. Its
    // row ex4 is therefore expected second.
    moved.move(3, 1);
    QStringList split = original;
    // "Bread" becomes "Bre" and "ad", which makes eight lines out of seven.
    split[3] = QStringLiteral("Bre");
    split.insert(4, QStringLiteral("ad"));
    const Case cases[] = {
        { "a moved line keeps its row", moved, { 0, 3, 1, 2, 4, 5, 6 }, true,
            { "ex1", "ex4", "ex2", "ex3", "ex5", "ex6", "ex7" }, true },
        { "lengths that do not add up fall back to the ids", moved, { 0, 3, 1, 2, 4, 5, 6 }, false,
            { "ex1", "ex4", "ex2", "ex3", "ex5", "ex6", "ex7" }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BikeRoundTrip record = loaded.roundTrip;
        // Taken from the unchanged text, so each id is still tied to its original row. The case
        // then puts the ids in the order of the new lines.
        const EditorLines lines = editorLines(loaded.markdown, record);
        QList<QUuid> ids;
        QList<qint64> lengths;
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            ids << (c.from[i] < 0 ? QUuid::createUuid() : lines.ids[c.from[i]]);
            lengths << c.lines[i].size() + (i + 1 < c.lines.size() ? 1 : 0) + (c.fitLengths ? 0 : 1);
        }
        const QByteArray written = QHBikeDocument::serialize(c.lines.join(u'\n'), ids, lengths, record);
        EXPECT_EQ(rowIDs(written), c.expectedIDs);
        EXPECT_EQ(record.lineRowIDs.value(1), c.expectedIDs[1]);
    }

    // A split line: the part that keeps the paragraph keeps the row; the other is a new row.
    {
        BikeRoundTrip record = loaded.roundTrip;
        const EditorLines lines = editorLines(loaded.markdown, record);
        QList<QUuid> ids = lines.ids;
        QList<qint64> lengths = lines.lengths;
        // "Bread\n" was 6 long; the two parts take 4 and 3. The lengths again add up to the text,
        // so seven ids can be placed over eight lines.
        lengths[3] = 4 + 3; // "Bre\nad\n" is one editor line until the editor splits its paragraph
        const QByteArray written = QHBikeDocument::serialize(split.join(u'\n'), ids, lengths, record);
        const QStringList written_ids = rowIDs(written);
        // One row more than before: "Bre" stays ex4, "ad" gets a generated id, and the task after
        // it is still ex5.
        ASSERT_EQ(written_ids.size(), 8);
        EXPECT_EQ(written_ids[3], QStringLiteral("ex4"));
        EXPECT_EQ(written_ids[4].size(), 21);
        EXPECT_EQ(written_ids[5], QStringLiteral("ex5"));
    }

    // Counts that fit neither: bound by position on a copy, the record left as it was.
    {
        BikeRoundTrip record = loaded.roundTrip;
        // Called for its binding alone; the lines it returns are not needed.
        editorLines(loaded.markdown, record);
        // Copied after the binding, so any difference found below comes from the write.
        const BikeRoundTrip before = record;
        // One id and two lengths adding up to 3, against eight lines: neither the number of ids
        // nor the sum of the lengths fits.
        const QByteArray written = QHBikeDocument::serialize(split.join(u'\n'), QList<QUuid> { QUuid::createUuid() },
            QList<qint64> { 1, 2 }, record);
        // By position the first four lines still meet their old rows, with "Bre" in the place of
        // "Bread".
        EXPECT_EQ(rowIDs(written).mid(0, 4), (QStringList { "ex1", "ex2", "ex3", "ex4" }));
        EXPECT_EQ(record.paraToRow, before.paraToRow);
        EXPECT_EQ(record.lineRowIDs, before.lineRowIDs);
        EXPECT_EQ(record.unsavedRowIDs, before.unsavedRowIDs);
    }
}

TEST(BikeSerialize, TwoLinesOfOneRowBecomeTwoRows)
{
    // One quote row with a line break in it, which turns into two lines of Markdown.
    const QByteArray bytes(
        "<?xml version=\"1.0\"?><html><head/><body><ul id=\"r\"><li id=\"q\" data-type=\"quote\"><p>a<br/>b</p></li></ul></body></html>");
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, true);
    ASSERT_EQ(loaded.markdown, QStringLiteral("> a\n> b"));
    const EditorLines lines = editorLines(loaded.markdown, loaded.roundTrip);
    // An id may occur only once in a file, so the first line keeps "q" and the second gets an id
    // of its own. The record learns it, and a later write can use it again.
    const QStringList ids = rowIDs(QHBikeDocument::serialize(loaded.markdown, lines.ids, lines.lengths, loaded.roundTrip));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], QStringLiteral("q"));
    EXPECT_EQ(loaded.roundTrip.rowID(lines.ids[1]), ids[1]);
    EXPECT_NE(ids[1], QStringLiteral("q"));
}

TEST(BikeSerialize, ATrailingEmptyLineTakesTheFilesLastEmptyRow)
{
    const QByteArray bytes("<?xml version=\"1.0\"?><html><body><ul id=\"r\"><li id=\"a\"><p>a</p></li>"
                           "<li id=\"z\"><p></p></li></ul></body></html>");
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, true);
    // The text after the line feed is a second, empty line, which stands for row z.
    ASSERT_EQ(loaded.markdown, QStringLiteral("a\n"));
    // The editor holds one line; the text's empty last paragraph lies beyond it.
    const QUuid editorLine = QUuid::createUuid();
    loaded.roundTrip.bind(QHBikeDocument::typedParagraphs(QStringLiteral("a")));
    // Replaces the bound paragraphs by the single one the editor knows. Nothing in this table
    // leads to row z, so its id has to be found by other means.
    loaded.roundTrip.paraToRow.clear();
    loaded.roundTrip.paraToRow.insert(editorLine, QStringLiteral("a"));
    // The length 2 covers "a" and its line feed, which is the whole text. The empty last line is
    // left without a paragraph, yet must come out as z and not under a new id.
    const QByteArray written = QHBikeDocument::serialize(loaded.markdown, QList<QUuid> { editorLine }, QList<qint64> { 2 }, loaded.roundTrip);
    EXPECT_EQ(rowIDs(written), (QStringList { "a", "z" }));
}

TEST(BikeSerialize, TypedParagraphsEndLinesAtEverySeparator)
{
    // Seven separators of six kinds give eight paragraphs, the last one empty. The carriage return
    // with line feed counts as one separator; otherwise there would be an empty paragraph after
    // the task.
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(
        QStringLiteral("# H\n- [x] done\r\n\t- item\r* * *\u2028--\u20291. one\u0085> q\n"));
    QList<ParagraphType::Case> kinds;
    QList<int> tabs;
    for (const Paragraph &p : paragraphs) {
        kinds << p.type.kind;
        tabs << p.tabLevel;
    }
    using C = ParagraphType::Case;
    // Three spaced asterisks make a rule, two hyphens are plain text.
    EXPECT_EQ(kinds, (QList<C> { C::heading, C::doneTask, C::unordered, C::horizontalRule, C::undefined, C::ordered,
                         C::blockQuote, C::isEmpty }));
    EXPECT_EQ(tabs[2], 1);
    // "# H" and its line feed take positions 0 to 3. The text of a paragraph leaves its separator
    // out, as the next check shows.
    EXPECT_EQ(paragraphs[1].range.location, 4);
    EXPECT_EQ(*paragraphs[1].text, QStringLiteral("- [x] done"));
    // Without a separator at the end there is no empty last paragraph.
    EXPECT_EQ(QHBikeDocument::typedParagraphs(QStringLiteral("a\nb")).size(), 2);
}

TEST(BikeSerialize, NewEmptyOutlineIsOneEmptyRowUnderAFreshRoot)
{
    const QByteArray empty = QHBikeDocument::newEmptyDocumentData();
    // Nothing follows the closing tag, not even a line feed.
    EXPECT_TRUE(empty.endsWith("</html>"));
    EXPECT_EQ(QHOutlineTest::xmllintComplaint(empty, QStringLiteral("new-empty.bike")), QString());
    const QHBikeDocument::Loaded loaded = QHBikeDocument::load(empty, false);
    // The root list and its single row each get a generated id, and the two must differ.
    EXPECT_EQ(loaded.roundTrip.rootID->size(), 21);
    EXPECT_EQ(loaded.roundTrip.lineRowIDs.value(0).size(), 21);
    EXPECT_NE(loaded.roundTrip.rootID, loaded.roundTrip.lineRowIDs.value(0));
    // A plain row is written without a type.
    EXPECT_FALSE(empty.contains("data-type"));
}

TEST(BikeRecord, AttributesModesAndRenamesFollowTheirRules)
{
    BikeRoundTrip record;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // With true as the last argument data-status is refused, with false it is accepted below.
    // data-type is refused even with false. Neither call leaves an entry behind.
    record.setExtraAttribute(QStringLiteral("data-status"), QStringLiteral("x"), a, true);
    record.setExtraAttribute(QStringLiteral("data-type"), QStringLiteral("x"), a, false);
    EXPECT_FALSE(record.hasExtraAttributes(a));
    record.setExtraAttribute(QStringLiteral("data-z"), QStringLiteral("b"), a, false);
    record.setExtraAttribute(QStringLiteral("data-status"), QStringLiteral("todo"), a, false);
    // Ordered by name, although data-z was set first.
    EXPECT_EQ(record.extraAttributes(a), (QHBikeDocument::Attributes { { "data-status", "todo" }, { "data-z", "b" } }));
    record.setExtraAttribute(QStringLiteral("data-z"), QStringLiteral("a"), b, false);
    // Gathered over both paragraphs and sorted: "b" was set before "a".
    EXPECT_EQ(record.knownExtraAttributeValues(QStringLiteral("data-z")), (QStringList { "a", "b" }));

    // Decides what a rename makes of a paragraph that may already have the target name. Paragraph
    // a has both, "old" and "b", and gets "old+b"; b has no target and keeps "a" as it is.
    const auto merge = [](const QString &moved, const std::optional<QString> &target) {
        return target ? *target + u'+' + moved : moved;
    };
    record.setExtraAttribute(QStringLiteral("data-y"), QStringLiteral("old"), a, false);
    // Renaming a name to itself changes nothing and reports nothing.
    EXPECT_TRUE(record.renamingExtraAttribute(QStringLiteral("data-y"), QStringLiteral("data-y"), merge).isEmpty());
    const auto renames = record.renamingExtraAttribute(QStringLiteral("data-z"), QStringLiteral("data-y"), merge);
    EXPECT_EQ(renames.size(), 2);
    EXPECT_EQ(record.extraAttributeValue(QStringLiteral("data-y"), a), QStringLiteral("old+b"));
    EXPECT_FALSE(record.extraAttributeValue(QStringLiteral("data-z"), a));
    // An edit after the rename. Putting the rename back must not overwrite it, so only paragraph a
    // is restored and the count is 1.
    record.setExtraAttribute(QStringLiteral("data-y"), QStringLiteral("edited"), b, false);
    EXPECT_EQ(record.puttingBackExtraAttributeRename(renames, QStringLiteral("data-z"), QStringLiteral("data-y")), 1);
    EXPECT_EQ(record.extraAttributeValue(QStringLiteral("data-y"), a), QStringLiteral("old"));
    EXPECT_EQ(record.extraAttributeValue(QStringLiteral("data-z"), a), QStringLiteral("b"));

    // A missing value removes the attribute. It was the last one of b, since the rename had
    // already taken data-z away.
    record.setExtraAttribute(QStringLiteral("data-y"), std::nullopt, b, false);
    EXPECT_FALSE(record.hasExtraAttributes(b));
    record.setAttachmentMode(QStringLiteral("actual"), QStringLiteral("p.png"), a);
    // Taking back the only mode also removes the paragraph's entry, so no empty one stays behind.
    record.setAttachmentMode(std::nullopt, QStringLiteral("p.png"), a);
    EXPECT_FALSE(record.paraToAttachmentModes.contains(a));

    // Asking again gives the same id, and it counts as unsaved until an outline is written.
    // Paragraph b has no row id, so it is not unsaved either.
    const QString id = record.ensureRowID(a);
    EXPECT_EQ(record.ensureRowID(a), id);
    EXPECT_TRUE(record.isRowIDUnsaved(a));
    EXPECT_FALSE(record.isRowIDUnsaved(b));
}

TEST(BikeSerialize, UntitledPlaceholdersAreRecognised)
{
    // A number may follow with or without a space, and the extension may be in capitals. The word
    // itself must match in case, and other text after it or a longer extension rules the name out.
    for (const char *name : { "Untitled.bike", "Untitled 2.BIKE", "Untitled12.bike" })
        EXPECT_TRUE(QHBikeDocument::isUntitledPlaceholder(QString::fromLatin1(name))) << name;
    for (const char *name : { "untitled.bike", "Untitled notes.bike", "Untitled.biked" })
        EXPECT_FALSE(QHBikeDocument::isUntitledPlaceholder(QString::fromLatin1(name))) << name;
}

} // namespace
