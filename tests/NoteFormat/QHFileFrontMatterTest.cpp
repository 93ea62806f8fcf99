/*
 * Checks the reader and the writer of the front matter block, the lines between two "---" lines at
 * the top of a note file. Small helpers build a note from block lines, parse it and cut the
 * property lines or keys out of what the writer made. The tests send text through the readers,
 * write the result with serialize or serializeOver, and compare it to the exact text or read it
 * back once more. Many expectations depend on line order, since a line belongs to the entry above
 * it when it is indented or reads like a list item. The tests share constants and fixture files
 * but no changing state.
 */
#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "tests/support/QHTestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The same id twice: the writer puts ids in upper case without braces, while QUuid's own text form
// is lower case with braces. Both constants have to change together.
const QUuid kNoteID(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));
const QString kNoteIDText = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC);
}

// Only the id and the creation time are set. The writer adds the cursor and hash lines by itself,
// so tests that skip four keys of a written block count on no title or flag being set here.
QHFileFrontMatter minimal()
{
    return QHFileFrontMatter { .id = kNoteID, .created = utc(2024, 5, 1, 9, 30) };
}

// A file whose block holds the id, the created line and the given lines.
QString note(const QStringList &blockLines, const QString &body = QStringLiteral("Body\n"))
{
    // The id and created lines are there because parseDocument throws when either is missing; a
    // test then adds only the lines it is about.
    QStringList lines = { QStringLiteral("---"), QStringLiteral("id: ") + kNoteIDText,
        QStringLiteral("created: 2024-05-01T09:30:00Z") };
    lines.append(blockLines);
    lines.append(QStringLiteral("---"));
    return lines.join(u'\n') + u'\n' + body;
}

// Drops the body. A damaged block makes parseDocument throw, and the exception passes through to
// the caller.
QHFileFrontMatter read(const QString &text)
{
    return QHFileFrontMatter::parseDocument(text).frontMatter;
}

// The user-property lines the writer puts between the fixed lines and the closing delimiter.
QStringList propertyLines(const QHFileFrontMatter &fm)
{
    // The empty body makes the text end in "---" and a line feed, so the split leaves the closing
    // line and one empty string at the end. A minimal note gives 7 parts with the hash at index 4,
    // and 7 - 4 - 3 = 0 property lines. Tag ranks and kept "qh-" entries also stand after the hash
    // and would be part of the result.
    QStringList lines = fm.serialize(QString(), QHCollectionMode::quillhive).split(u'\n');
    const qsizetype hash = lines.indexOf(QRegularExpression(QStringLiteral("^qh-hash: .*")));
    return lines.mid(hash + 1, lines.size() - hash - 3);
}

// The keys of the block of a written file, in order, as the reader groups them.
QStringList writtenKeys(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // The search starts at 1 to pass the opening line. If a value had broken out and written a
    // "---" of its own, the block would end there and the keys after it would be missing from the
    // result.
    const qsizetype closing = lines.indexOf(QStringLiteral("---"), 1);
    QStringList keys;
    for (const auto &entry : QHFileFrontMatter::splitEntries(lines.mid(1, closing - 1)))
        keys.append(entry.key);
    return keys;
}

} // namespace

TEST(FrontMatterWriter, MinimalBlockIsSixLinesInEveryMode)
{
    const QString hash = QHFileFrontMatter::computeContentHash(QStringLiteral("Body"));
    const QString expected
        = QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\nqh-cursor: 0\nqh-hash: %2\n---\nBody")
              .arg(kNoteIDText, hash);
    // The mode makes no difference to a block without properties. The body has no line feed at its
    // end and gets none.
    for (auto mode : { QHCollectionMode::quillhive, QHCollectionMode::compatible, QHCollectionMode::readOnly })
        EXPECT_EQ(minimal().serialize(QStringLiteral("Body"), mode), expected);

    // An empty body still gets a hash line; its value is the start of the SHA-256 digest of no
    // bytes.
    const QString empty = minimal().serialize(QString(), QHCollectionMode::quillhive);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("qh-hash: e3b0c44298fc1c14\n---\n")));
}

TEST(FrontMatterWriter, EveryFieldInItsPlace)
{
    const QUuid first(QStringLiteral("{9b2c4a1e-0000-4000-8000-00000000aaaa}"));
    const QUuid second(QStringLiteral("{0a1b2c3d-1111-4000-8000-00000000bbbb}"));
    // The folded indices keep the order given, 3 before 1, while properties and tag ranks come out
    // in the order of their map keys: "A", "a", "b". An empty third part of a task entry is
    // written without its colon. The content hash set here is ignored, because the writer computes
    // it from the body it is given.
    QHFileFrontMatter fm {
        .id = kNoteID,
        .created = utc(2024, 5, 1, 9, 30, 0, 750), // the fraction is not written
        .title = QStringLiteral("Plan"),
        .foldedIndices = { 3, 1 },
        .cursorIndex = 12,
        .dailyDate = utc(2024, 5, 1),
        .taskEntries = { { 0, first, QStringLiteral("abcd1234") }, { 2, second, QString() } },
        .userProperties = { { QStringLiteral("b"), QStringLiteral("2") }, { QStringLiteral("A"), QStringLiteral("1") },
            { QStringLiteral("a"), QStringLiteral("x") } },
        .nameLocked = true,
        .isFavourite = true,
        .isArchived = true,
        .isBook = true,
        .contentHash = QStringLiteral("never written back"),
        .tagRanks = { { QStringLiteral("work"), QStringLiteral("m_0001") },
            { QStringLiteral("Alpha"), QStringLiteral("a_0002") } },
    };
    const QString expected = QStringList{
        QStringLiteral("---"),
        QStringLiteral("id: ") + kNoteIDText,
        QStringLiteral("created: 2024-05-01T09:30:00Z"),
        QStringLiteral("title: Plan"),
        QStringLiteral("qh-folded: 3,1"),
        QStringLiteral("qh-cursor: 12"),
        QStringLiteral("qh-daily: 2024-05-01"),
        QStringLiteral("qh-tasks: 0:9B2C4A1E-0000-4000-8000-00000000AAAA:abcd1234,2:0A1B2C3D-1111-4000-8000-00000000BBBB"),
        QStringLiteral("qh-name-locked: true"),
        QStringLiteral("qh-favourite: true"),
        QStringLiteral("qh-archived: true"),
        QStringLiteral("qh-book: true"),
        QStringLiteral("qh-hash: ") + QHFileFrontMatter::computeContentHash(QStringLiteral("body\n")),
        QStringLiteral("qh-tag-rank:"),
        QStringLiteral("  Alpha: a_0002"),
        QStringLiteral("  work: m_0001"),
        QStringLiteral("A: 1"),
        QStringLiteral("a: x"),
        QStringLiteral("b: 2"),
        QStringLiteral("---"),
        QStringLiteral("body\n"),
    }.join(u'\n');
    EXPECT_EQ(fm.serialize(QStringLiteral("body\n"), QHCollectionMode::quillhive), expected);

    // An empty title writes no line; the flags that are false write none either.
    fm = minimal().with({ .title = QString() });
    EXPECT_FALSE(fm.serialize(QString(), QHCollectionMode::quillhive).contains(QStringLiteral("title")));
}

TEST(FrontMatterWriter, PropertyValuesOnOneLineAndPreservedEntries)
{
    QHFileFrontMatter fm = minimal();
    // A run of line breaks with the white space around it becomes one space, so " \r\n\n" between
    // "second" and "third" leaves a single one. An empty value still writes its key, with the
    // space after the colon.
    fm.userProperties = { { QStringLiteral("note"), QStringLiteral("first\n  second \r\n\nthird") },
        { QStringLiteral("empty"), QString() } };
    // A preserved entry whose key is no longer a property is gone; the task dates are another matter.
    fm.preservedProperties.insert(
        QStringLiteral("gone"), { QStringLiteral("x"), { QStringLiteral("gone: x"), QStringLiteral("  y") }, {} });
    EXPECT_EQ(
        propertyLines(fm), (QStringList { QStringLiteral("empty: "), QStringLiteral("note: first second third") }));
}

TEST(FrontMatterReader, FieldsAsTheirLinesRead)
{
    const QUuid task(QStringLiteral("{9b2c4a1e-0000-4000-8000-00000000aaaa}"));
    // A mix of good and bad lines: a bad element costs only itself, and the rest of the block
    // still reads. The repeated key and the two spellings of title are there on purpose.
    const QHFileFrontMatter fm = read(note({
        QStringLiteral("title: \"Quoted\""),
        QStringLiteral("qh-folded: 3, x ,7"),
        QStringLiteral("qh-cursor: +5"),
        QStringLiteral("qh-daily: 2024-03-05"),
        QStringLiteral("qh-tasks: "
                       "4:9b2c4a1e-0000-4000-8000-00000000aaaa:abc:def,x:9B2C4A1E-0000-4000-8000-00000000AAAA,5::"
                       "9B2C4A1E-0000-4000-8000-00000000AAAA"),
        QStringLiteral("qh-name-locked: TRUE"),
        QStringLiteral("qh-favourite: yes"),
        QStringLiteral("a line without a colon"),
        QStringLiteral("Title: a user property"),
        QStringLiteral("dup: one"),
        QStringLiteral("dup: two"),
        QStringLiteral("qh-tag-rank: ignored"),
        QStringLiteral("  inbox: 3_ffff"),
        QStringLiteral("  bad"),
    }));
    EXPECT_EQ(fm.id, kNoteID);
    EXPECT_EQ(fm.created, utc(2024, 5, 1, 9, 30));
    EXPECT_EQ(fm.title, QStringLiteral("\"Quoted\""));
    // "3, x ,7" gives 3 and 7: white space around the elements does not matter, and one that is no
    // number is skipped.
    EXPECT_EQ(fm.foldedIndices, (QList<qint64> { 3, 7 }));
    EXPECT_EQ(fm.cursorIndex, 5);
    EXPECT_EQ(fm.dailyDate, utc(2024, 3, 5));
    // Only the first two parts of a task are split off, so "abc:def" keeps its colon. The entry
    // with index "x" is dropped, and in "5::" the empty piece before the id is passed over, which
    // leaves no third part.
    EXPECT_EQ(fm.taskEntries,
        (QList<QHFileFrontMatter::TaskEntry> { { 4, task, QStringLiteral("abc:def") }, { 5, task, std::nullopt } }));
    // "TRUE" counts whatever its case, but "yes" does not set a flag.
    EXPECT_TRUE(fm.nameLocked);
    EXPECT_FALSE(fm.isFavourite);
    // Keys are told apart by case, so "Title" is a user property beside our "title". Of two lines
    // with the same key the later one wins, and the line without a colon leaves nothing behind.
    EXPECT_EQ(fm.userProperties,
        (QMap<QString, QString> { { QStringLiteral("Title"), QStringLiteral("a user property") },
            { QStringLiteral("dup"), QStringLiteral("two") } }));
    // Ranks come from the indented lines alone: the text after "qh-tag-rank:" is ignored, and
    // "bad" is dropped because it has no colon.
    EXPECT_EQ(fm.tagRanks, (QMap<QString, QString> { { QStringLiteral("inbox"), QStringLiteral("3_ffff") } }));

    // A quoted title is written back as it was read; an empty title line reads as none.
    EXPECT_TRUE(fm.serialize(QString(), QHCollectionMode::quillhive).contains(QStringLiteral("\ntitle: \"Quoted\"\n")));
    EXPECT_FALSE(read(note({ QStringLiteral("title:") })).title.has_value());
}

TEST(FrontMatterReader, ManuscriptRoleOfABookBecomesTheBookFlag)
{
    // The role is matched without regard to case and used up: it sets the flag and does not show
    // up as a property too.
    const QHFileFrontMatter chapters = read(note({ QStringLiteral("manuscript-role: Chapters") }));
    EXPECT_TRUE(chapters.isBook);
    EXPECT_TRUE(chapters.userProperties.isEmpty());
    // The singular is another role. It sets no flag and stays an ordinary property with its value
    // untouched.
    const QHFileFrontMatter chapter = read(note({ QStringLiteral("manuscript-role: chapter") }));
    EXPECT_FALSE(chapter.isBook);
    EXPECT_EQ(chapter.userProperties.value(QStringLiteral("manuscript-role")), QStringLiteral("chapter"));
}

TEST(FrontMatterReader, BlockListsKeepTheirStyle)
{
    const QString text = note({ QStringLiteral("tags:"), QStringLiteral("  - a"), QStringLiteral("  - b") });
    const QHFileFrontMatter fm = read(text);
    // The property holds the list in its one-line form. The indentation and dash of the items are
    // remembered beside it, so the writer can lay the list out as it was.
    EXPECT_EQ(fm.userProperties.value(QStringLiteral("tags")), QStringLiteral("[a, b]"));
    EXPECT_EQ(fm.preservedProperties.value(QStringLiteral("tags")).listItemPrefix, QStringLiteral("  - "));
    EXPECT_EQ(
        propertyLines(fm), (QStringList { QStringLiteral("tags:"), QStringLiteral("  - a"), QStringLiteral("  - b") }));

    // New items take the remembered prefix. Those that YAML could read as something other than
    // text, such as yes, 12 or -1, get quotes, and "plain" stays bare. An empty list has no item
    // lines to write, and "a, b" without brackets is no list, so both go on the key's line.
    const struct {
        QString value;
        QStringList lines;
    } changes[] = {
        { QStringLiteral("[x, y]"), { QStringLiteral("tags:"), QStringLiteral("  - x"), QStringLiteral("  - y") } },
        { QStringLiteral("[\"a: b\", yes, 12, -1, plain]"),
            { QStringLiteral("tags:"), QStringLiteral("  - \"a: b\""), QStringLiteral("  - \"yes\""),
                QStringLiteral("  - \"12\""), QStringLiteral("  - \"-1\""), QStringLiteral("  - plain") } },
        { QStringLiteral("[]"), { QStringLiteral("tags: []") } },
        { QStringLiteral("a, b"), { QStringLiteral("tags: a, b") } },
    };
    for (const auto &change : changes) {
        // The copy replaces the whole property map but keeps the preserved entries, and that is
        // where the writer finds the item prefix.
        const QHFileFrontMatter changed
            = fm.with({ .userProperties = QMap<QString, QString> { { QStringLiteral("tags"), change.value } } });
        EXPECT_EQ(propertyLines(changed), change.lines) << qPrintable(change.value);
    }

    // A multi-line value that is no list is kept line for line until it changes.
    const QHFileFrontMatter summary = read(note({ QStringLiteral("summary: one"), QStringLiteral("  two") }));
    // The property holds only the text of the key's own line. The second line lives in the
    // preserved entry alone, so it goes as soon as the value changes.
    EXPECT_EQ(summary.userProperties.value(QStringLiteral("summary")), QStringLiteral("one"));
    EXPECT_EQ(propertyLines(summary), (QStringList { QStringLiteral("summary: one"), QStringLiteral("  two") }));
    const auto edited = summary.with(
        { .userProperties = QMap<QString, QString> { { QStringLiteral("summary"), QStringLiteral("new") } } });
    EXPECT_EQ(propertyLines(edited), QStringList { QStringLiteral("summary: new") });
}

TEST(FrontMatterReader, DamagedBlocksFailButSalvage)
{
    // In turn: no id, no created line, a date without a time, and a time without seconds. One of
    // these is enough to refuse the block, though its delimiters are in order.
    const QString lines[] = {
        QStringLiteral("---\ncreated: 2024-05-01T09:30:00Z\ntopic: kept\n---\nBody"),
        QStringLiteral("---\nid: %1\ntopic: kept\n---\nBody").arg(kNoteIDText),
        QStringLiteral("---\nid: %1\ncreated: 2024-05-01\ntopic: kept\n---\nBody").arg(kNoteIDText),
        QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30Z\ntopic: kept\n---\nBody").arg(kNoteIDText),
    };
    for (const QString &text : lines) {
        try {
            QHFileFrontMatter::parseDocument(text);
            // Reached only when nothing was thrown; without it, a block that parsed would pass
            // unnoticed.
            ADD_FAILURE() << qPrintable(text);
        } catch (const QHSyncError &error) {
            EXPECT_EQ(error.errorCase(), QHSyncError::Case::invalidFrontMatter);
            // The parser gets the text but no path, so the message says "unknown" where a file
            // would be named.
            EXPECT_EQ(
                error.errorDescription(), QStringLiteral("Invalid front matter in unknown. File may be corrupted."));
        }
        // Salvage reads the same text without throwing and still returns the body and the user's
        // properties. Its result is empty only when there is no block to read.
        const auto salvage = QHFileFrontMatter::extractSalvageableFields(text);
        ASSERT_TRUE(salvage.has_value());
        EXPECT_EQ(salvage->body, QStringLiteral("Body"));
        EXPECT_EQ(salvage->fields.userProperties.value(QStringLiteral("topic")), QStringLiteral("kept"));
    }
    // Without both delimiters there is nothing to salvage; a blank first line is no delimiter.
    for (const QString &text :
        { QStringLiteral("\n---\nid: x\n---\n"), QStringLiteral("---\nid: x\n"), QStringLiteral("Plain") }) {
        EXPECT_THROW(QHFileFrontMatter::parseDocument(text), QHSyncError);
        EXPECT_FALSE(QHFileFrontMatter::extractSalvageableFields(text).has_value());
    }
}

// Equal moments must read as equal dates, however they are written. The date that is refused is
// half past midnight on 1 January 10000 once moved to UTC, a year of five digits.
TEST(FrontMatterReader, CreatedWithFractionalSecondsOrAnOffsetReads)
{
    // Of the six digits the first three are kept, as QDateTime holds no more than milliseconds.
    EXPECT_EQ(read(note({}).replace(QStringLiteral("09:30:00Z"), QStringLiteral("09:30:00.123456Z"))).created,
        utc(2024, 5, 1, 9, 30, 0, 123));
    // 11:30 at two hours ahead of UTC is 09:30 in UTC.
    EXPECT_EQ(read(note({}).replace(QStringLiteral("09:30:00Z"), QStringLiteral("11:30:00+02:00"))).created,
        utc(2024, 5, 1, 9, 30));
    // A date that no date-time of four-digit years can write does not read.
    EXPECT_THROW(
        read(note({}).replace(QStringLiteral("2024-05-01T09:30:00Z"), QStringLiteral("9999-12-31T23:30:00-01:00"))),
        QHSyncError);
    // The fraction is lost with the first write: the created line has whole seconds only.
    const QString written = read(QHTest::readFixture(QStringLiteral("NoteFiles/fractional-seconds.md")))
                                .serialize(QString(), QHCollectionMode::quillhive);
    EXPECT_TRUE(written.contains(QStringLiteral("\ncreated: 2024-03-05T14:07:09Z\n")));
}

TEST(FrontMatterReader, AnIndentedBlockIsWrittenFromTheLeftEdge)
{
    // The whole block is indented by two spaces. Only the key lines move to the left edge; the
    // lines below them keep their spaces, "    b" all four, because without any they would no
    // longer belong to the entry above.
    const QString text = QStringLiteral("---\n  id: %1\n  created: 2024-05-01T09:30:00Z\n  qh-later: a\n    b\n"
                                        "  summary: one\n    two\n  tags:\n  - x\n---\nBody")
                             .arg(kNoteIDText);
    const QHFileFrontMatter fm = read(text);
    const QString written = fm.serialize(QStringLiteral("Body"), QHCollectionMode::quillhive);
    EXPECT_TRUE(written.contains(QStringLiteral("\nqh-later: a\n    b\nsummary: one\n    two\ntags:\n  - x\n---\n")))
        << qPrintable(written);
    // Reading the result again shows that the move changed no value and that no line turned into
    // an entry of its own.
    const QHFileFrontMatter back = read(written);
    EXPECT_EQ(back.userProperties, fm.userProperties);
    EXPECT_EQ(back.preservedProperties.keys(), fm.preservedProperties.keys());
}

TEST(FrontMatterReader, BodyKeepsTheIndentationOfItsFirstLine)
{
    // Only whole blank lines are dropped before the body, the one of two spaces among them.
    // Trimming the text instead would also take the four spaces before "Indented".
    const auto document = QHFileFrontMatter::parseDocument(note({}, QStringLiteral("\n  \n    Indented\n  second")));
    // Outside a list the spaces are the note's own: here they make code and a paragraph.
    EXPECT_EQ(document.body, QStringLiteral("    Indented\n  second"));
}

TEST(FrontMatterReader, CarriageReturnLineFeedIsOneLineBreak)
{
    const QString text = QHTest::readFixture(QStringLiteral("NoteFiles/crlf.md"));
    // A checkout or an editor that converts line ends would leave the test passing without testing
    // anything.
    ASSERT_TRUE(text.contains(QStringLiteral("\r\n"))) << "the fixture must keep its CR LF line ends";
    const auto document = QHFileFrontMatter::parseDocument(text);
    EXPECT_EQ(document.frontMatter.title, QStringLiteral("Written on Windows"));
    EXPECT_EQ(document.frontMatter.userProperties.value(QStringLiteral("items")), QStringLiteral("[one, two]"));
    EXPECT_EQ(document.body, QStringLiteral("First line\n\n- [ ] A task\n\tindented line\n"));
    const QString written = document.frontMatter.serialize(document.body, QHCollectionMode::quillhive);
    EXPECT_FALSE(written.contains(u'\r'));
    // If CR and LF counted as two breaks, the single blank line in the body would come out as
    // several.
    EXPECT_FALSE(written.contains(QStringLiteral("\n\n\n")));
}

// The body is everything after the block's closing line but the blank lines before it, every line
// break in it (CR LF as one) read as a line feed, whatever else the text holds.
TEST(FrontMatterReader, BodyIsTheTextAfterTheBlockWithLineFeedsForBreaks)
{
    // The closing line is left out here, because how it ends is what the cases vary.
    const QString block
        = QStringLiteral("---\nid: ") + kNoteIDText + QStringLiteral("\ncreated: 2024-05-01T09:30:00Z\n");
    // A CR LF pair is one break, but two CRs are two: "third\r\rlast" gets an empty line between.
    // The vertical tab, the form feed and U+2028 become line feeds as well. The ideographic space
    // U+3000 counts as white space, so a line of it is blank. The first "---" after the opening
    // one ends the block, and a further one is body.
    const struct {
        const char *name;
        QString after;
        QString body;
    } cases[] = {
        { "closing line ends the text", QStringLiteral("---"), QString() },
        { "closing line and a break", QStringLiteral("---\n"), QString() },
        { "only blank lines follow", QStringLiteral("---\n  \n\t\n \u3000"), QString() },
        { "closing line with spaces", QStringLiteral("---  \nBody"), QStringLiteral("Body") },
        { "CR LF throughout", QStringLiteral("---\r\n\r\nBody\r\nmore\r\n"), QStringLiteral("Body\nmore\n") },
        { "lone CR and other breaks", QStringLiteral("---\nBody\u2028next\vthird\r\rlast\x0c"),
            QStringLiteral("Body\nnext\nthird\n\nlast\n") },
        { "blank line ended by a paragraph separator", QStringLiteral("---\n\u2029  Body"), QStringLiteral("  Body") },
        { "a second delimiter is body", QStringLiteral("---\n---\nBody"), QStringLiteral("---\nBody") },
    };
    for (const auto &c : cases) {
        const QString text = block + c.after;
        EXPECT_EQ(QHFileFrontMatter::parseDocument(text).body, c.body) << c.name;
        EXPECT_EQ(QHFileFrontMatter::readNote(text, QUuid()).body, c.body) << c.name;
        EXPECT_EQ(QHFileFrontMatter::extractSalvageableFields(text)->body, c.body) << c.name;
        // Taking empties the string it is given when the note is our own, so it works on a copy
        // and the later checks do not see a changed text.
        QString taken = text;
        EXPECT_EQ(QHFileFrontMatter::takeNote(taken, QUuid()).body, c.body) << c.name;
        EXPECT_TRUE(taken.isEmpty()) << c.name;
    }
}

// A break other than a line feed is found wherever it stands in a long body, and the reader that
// takes the text reads every note as the one that copies it.
TEST(FrontMatterReader, TakingTheTextReadsAsCopyingIt)
{
    const QString block
        = QStringLiteral("---\nid: ") + kNoteIDText + QStringLiteral("\ncreated: 2024-05-01T09:30:00Z\n---\n\n");
    const QString line = QStringLiteral("- a list line of some length\n  - with a nested item\n");
    const QString plain = line.repeated(3);
    // These are the breaks other than a line feed that the reader turns into one, so none of them
    // may be left in the body.
    for (const char16_t other : { u'\r', u'\v', u'\f', char16_t(0x85), char16_t(0x2028), char16_t(0x2029) }) {
        // The text has 156 characters, so steps of 7 give 23 places for each break. One copy of
        // the line pair has 52 characters, which 7 does not divide, so the places fall on
        // different offsets in the three copies.
        for (qsizetype at = 0; at < plain.size(); at += 7) {
            QString body = plain;
            body.insert(at, QChar(other));
            QString text = block + body;
            // The copying reader has to come first, as takeNote empties the text.
            const QString expected = QHFileFrontMatter::readNote(text, QUuid()).body;
            EXPECT_FALSE(expected.contains(QChar(other))) << int(other) << " at " << at;
            EXPECT_EQ(QHFileFrontMatter::takeNote(text, QUuid()).body, expected) << int(other) << " at " << at;
        }
    }
    QString text = block + plain;
    const QHFileFrontMatter::NoteText taken = QHFileFrontMatter::takeNote(text, QUuid());
    EXPECT_EQ(taken.kind, QHFileFrontMatter::NoteText::Kind::own);
    // Reading also changes list indentation: the two spaces before the nested item become a tab.
    EXPECT_EQ(taken.body, QStringLiteral("- a list line of some length\n\t- with a nested item\n").repeated(3));

    // Any kind but our own leaves the text as it was.
    const QUuid pathID = QUuid::createUuid();
    // In turn: a block of another application, a block with our id that is never closed, and a
    // text with no block.
    for (const QString &other : { QStringLiteral("---\ntitle: Theirs\n---\n") + plain,
             QStringLiteral("---\nid: ") + kNoteIDText + QStringLiteral("\n") + plain, plain }) {
        QString kept = other;
        const QHFileFrontMatter::NoteText note = QHFileFrontMatter::takeNote(kept, pathID);
        // Both readers get the same id for the path, so a difference between the results can only
        // come from the reading itself.
        const QHFileFrontMatter::NoteText copied = QHFileFrontMatter::readNote(other, pathID);
        EXPECT_EQ(kept, other);
        EXPECT_EQ(note.kind, copied.kind);
        EXPECT_EQ(note.body, copied.body);
        EXPECT_EQ(note.frontMatter, copied.frontMatter);
    }
}

// Another application's block keeps the blank lines after it as they stood, CR LF or not.
TEST(FrontMatterWriter, BlankLinesAfterAnotherApplicationsBlockStay)
{
    const QString existing = QStringLiteral("---\r\ntitle: Plan\r\n---\r\n\r\n  \r\nOld body\r\n");
    QHFileFrontMatter fm = minimal();
    // The title equals the one in the block, so its line has no reason to change.
    fm.title = QStringLiteral("Plan");
    const QString written = fm.serializeOver(existing, QStringLiteral("New body\n"), QHCollectionMode::quillhive);
    // With the line breaks they had, as the block's own lines.
    EXPECT_TRUE(written.endsWith(QStringLiteral("\r\ntitle: Plan\r\n---\r\n\r\n  \r\nNew body\n")))
        << qPrintable(written);
    // parseDocument succeeds only because the write put our id and created lines into the block.
    // The blank lines that were kept are not part of the body when it is read.
    EXPECT_EQ(QHFileFrontMatter::parseDocument(written).body, QStringLiteral("New body\n"));
}

TEST(FrontMatterReader, UnknownApplicationKeysSurviveAWrite)
{
    const QHFileFrontMatter fm = read(QHTest::readFixture(QStringLiteral("NoteFiles/unknown-qh-key.md")));
    // Keys that start with "qh-" but are not known stay out of the user's properties. They are
    // carried along as preserved lines, nested ones included.
    EXPECT_EQ(fm.userProperties, (QMap<QString, QString> { { QStringLiteral("topic"), QStringLiteral("gardening") } }));
    const QString written = fm.serialize(QStringLiteral("Seeds arrive in March.\n"), QHCollectionMode::quillhive);
    EXPECT_TRUE(written.contains(
        QStringLiteral("\nqh-colour: teal\nqh-layout:\n  columns: 2\n  width: wide\ntopic: gardening\n")))
        << qPrintable(written);
    // Everything has to come back equal except the hash, which the writer computed for the body
    // given here.
    EXPECT_EQ(read(written),
        fm.with({ .contentHash = QHFileFrontMatter::computeContentHash(QStringLiteral("Seeds arrive in March.\n")) }));
}

TEST(FrontMatterWriter, HostileTitlesNeverAddOrEndEntries)
{
    // The titles use U+2028, the vertical tab and the form feed beside the plain breaks, because
    // the reader ends a line at each of them.
    const QString titles[] = {
        QStringLiteral("Plan\nqh-archived: true"),
        QStringLiteral("Plan\r\n---\r\nbody"),
        QStringLiteral("---"),
        QStringLiteral("qh-archived: true"),
        QStringLiteral("Plan\u2028qh-book: true"),
        QStringLiteral("Plan\x0b\x0cid: 00000000-0000-0000-0000-000000000000"),
        QStringLiteral("\nqh-favourite: true\n"),
    };
    for (const QString &title : titles) {
        const QString written
            = minimal().with({ .title = title }).serialize(QStringLiteral("Body"), QHCollectionMode::quillhive);
        // The exact list catches both ways out: a break left in the title would add a key, and a
        // "---" on a line of its own would cut off the keys after it.
        EXPECT_EQ(writtenKeys(written),
            (QStringList { QStringLiteral("id"), QStringLiteral("created"), QStringLiteral("title"),
                QStringLiteral("qh-cursor"), QStringLiteral("qh-hash") }))
            << qPrintable(title);
        const QHFileFrontMatter back = read(written);
        EXPECT_EQ(back.id, kNoteID);
        EXPECT_FALSE(back.isArchived || back.isBook || back.isFavourite);
        EXPECT_FALSE(back.title->contains(u'\n'));
    }
}

TEST(FrontMatterWriter, HostileKeysAreCleanedOrRefused)
{
    // Keys that stay one key of their own once line breaks, control characters and the white space
    // at their ends (which would continue the entry before them) are gone.
    const struct {
        QString key;
        QString written;
    } cleaned[] = {
        { QStringLiteral("a\nqh-archived"), QStringLiteral("a qh-archived") },
        { QStringLiteral("due\r\ndate"), QStringLiteral("due date") },
        { QStringLiteral("bell\x07"), QStringLiteral("bell") },
        { QStringLiteral("-"), QStringLiteral("-") },
        { QStringLiteral(" indented "), QStringLiteral("indented") },
        { QStringLiteral("\tindented"), QStringLiteral("indented") },
    };
    for (const auto &c : cleaned) {
        QHFileFrontMatter fm = minimal();
        // The entry with an empty value is a neighbour that a badly written key could join, as an
        // indented line or a list item would.
        fm.userProperties = { { QStringLiteral("first"), QString() }, { c.key, QStringLiteral("true") } };
        const QString written = fm.serialize(QString(), QHCollectionMode::quillhive);
        // The four keys skipped are id, created, qh-cursor and qh-hash, which every minimal note
        // has.
        QStringList keys = writtenKeys(written).mid(4);
        // Only which keys come out matters here, not their place, so both lists are sorted.
        keys.sort();
        QStringList expected { QStringLiteral("first"), c.written };
        expected.sort();
        EXPECT_EQ(keys, expected) << qPrintable(c.key);
        // The first key holds "qh-archived" after a line break. Joined to "a" by a space it is
        // part of a name and must not set the flag.
        EXPECT_FALSE(read(written).isArchived);
    }

    // Keys that would merge into another entry, change name at a colon or stand for our fields.
    const QString refused[] = {
        QStringLiteral("x: y"),
        QStringLiteral("title:x"),
        QStringLiteral("---"),
        QStringLiteral("--- x"),
        QStringLiteral("- item"),
        QStringLiteral("qh-archived"),
        QStringLiteral("id"),
        QStringLiteral("created"),
        QStringLiteral("title"),
        QStringLiteral("\n"),
        QString(),
    };
    for (const QString &key : refused) {
        QHFileFrontMatter fm = minimal();
        fm.userProperties = { { QStringLiteral("first"), QString() }, { key, QStringLiteral("true") } };
        try {
            // One bad key refuses the whole write: the exception leaves no text behind, not even
            // the part with the good property.
            fm.serialize(QString(), QHCollectionMode::quillhive);
            ADD_FAILURE() << "accepted " << qPrintable(key);
        } catch (const QHFrontMatterError &error) {
            EXPECT_EQ(error.errorCase(), QHFrontMatterError::Case::unsafePropertyKey);
            EXPECT_FALSE(error.errorDescription().isEmpty());
        }
    }
}

TEST(FrontMatterWriter, HostileValuesStayInsideTheirEntry)
{
    // Reading a real list first gives "tags" its item prefix, so the values below go through the
    // code that writes one line for each item.
    QHFileFrontMatter fm = read(note({ QStringLiteral("tags:"), QStringLiteral("  - a") }));
    fm = fm.with({ .userProperties
        = QMap<QString, QString> { { QStringLiteral("tags"), QStringLiteral("[\"x\nqh-archived: true\", \"y\n---\"]") },
            { QStringLiteral("v"), QStringLiteral("1\n---\nqh-book: true") } } });
    const QString written = fm.serialize(QStringLiteral("Body"), QHCollectionMode::quillhive);
    EXPECT_EQ(writtenKeys(written).mid(4), (QStringList { QStringLiteral("tags"), QStringLiteral("v") }));
    const QHFileFrontMatter back = read(written);
    EXPECT_FALSE(back.isArchived || back.isBook);
    // A "---" that got out of a value would end the block early and push the remaining lines into
    // the body.
    EXPECT_EQ(QHFileFrontMatter::parseDocument(written).body, QStringLiteral("Body"));
}

// An entry whose key line reads like a list item ("- :", the key "-") written after an entry with
// an empty value (the tag ranks, a list, an empty property) would become an item of that entry.
TEST(FrontMatterWriter, KeyLinesThatReadLikeListItemsStayEntriesOfTheirOwn)
{
    // Ranks are written before the properties, so in the first case "- :" lands right below them.
    // In the third, "!" sorts before "-", so the entry with the dash follows one with an empty
    // value, although the source has them the other way round. The em space in the last case is
    // indentation like any other.
    const struct {
        QString block;
        QMap<QString, QString> properties;
        QMap<QString, QString> ranks;
    } cases[] = {
        { QStringLiteral("- :\n 8\nqh-tag-rank:\n o:-"), { { QStringLiteral("-"), QString() } },
            { { QStringLiteral("o"), QStringLiteral("-") } } },
        { QStringLiteral("- : x\n  more\nqh-tag-rank:\n  a: b"), { { QStringLiteral("-"), QStringLiteral("x") } },
            { { QStringLiteral("a"), QStringLiteral("b") } } },
        { QStringLiteral("- : x\n  more\n!:"),
            { { QStringLiteral("!"), QString() }, { QStringLiteral("-"), QStringLiteral("x") } }, {} },
        { QStringLiteral("\u2003- : x\n  y\nqh-tag-rank:\n  a: b"), { { QStringLiteral("-"), QStringLiteral("x") } },
            { { QStringLiteral("a"), QStringLiteral("b") } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        // These blocks have no id and no created line, so parseDocument would refuse them; salvage
        // reads them all the same.
        const auto salvage = QHFileFrontMatter::extractSalvageableFields(
            QStringLiteral("---\n") + c.block + QStringLiteral("\n---\nBody\n"));
        ASSERT_TRUE(salvage);
        // A minimal note supplies the id and the date the written text needs to be parsed again.
        QHFileFrontMatter fm = minimal();
        fm.userProperties = salvage->fields.userProperties;
        fm.preservedProperties = salvage->fields.preservedProperties;
        fm.tagRanks = salvage->fields.tagRanks;
        // Stops here if the block was not read as meant, since comparing the written text would
        // then prove nothing.
        ASSERT_EQ(fm.userProperties, c.properties);
        ASSERT_EQ(fm.tagRanks, c.ranks);
        const QString once = fm.serialize(salvage->body, QHCollectionMode::quillhive);
        const auto back = QHFileFrontMatter::parseDocument(once);
        EXPECT_EQ(back.frontMatter.userProperties, fm.userProperties) << qPrintable(once);
        EXPECT_EQ(back.frontMatter.tagRanks, fm.tagRanks) << qPrintable(once);
        // A second write must give the same text, so that saving a note again and again does not
        // change it.
        EXPECT_EQ(back.frontMatter.serialize(back.body, QHCollectionMode::quillhive), once);
    }
}

TEST(FrontMatterFormat, Digests)
{
    // The digest is the first 8 bytes of SHA-256, written as 16 hexadecimal digits in lower case.
    EXPECT_EQ(QHFileFrontMatter::computeContentHash(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea"));
    EXPECT_EQ(QHFileFrontMatter::computeRawDigest(QByteArray("abc")), QStringLiteral("ba7816bf8f01cfea"));
    EXPECT_EQ(QHFileFrontMatter::computeContentHash(QString()), QStringLiteral("e3b0c44298fc1c14"));
    // Large data, where the processor's own instructions do the work: the same digest as Qt's.
    QByteArray large(3 * 1024 * 1024 + 17, '\0');
    // The values repeat after 251 bytes, so no two neighbouring blocks of 64 bytes are alike and a
    // block skipped or read twice changes the digest. The 17 bytes over leave a last block that is
    // not full.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 131 % 251);
    EXPECT_EQ(QHFileFrontMatter::computeRawDigest(large),
        QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).first(8).toHex()));
}

TEST(FrontMatterFormat, TabsToSpacesOutsideFencedCode)
{
    // A tab becomes four spaces: two of them give eight, and a tab before a space gives five.
    // Between the fences the tab stays, and after the closing fence replacing starts again.
    EXPECT_EQ(QHFileFrontMatter::tabsToSpaces(QStringLiteral("\t\tx\n```\n\tcode\n```\n\t y")),
        QStringLiteral("        x\n```\n\tcode\n```\n     y"));
    const QString noTab = QStringLiteral("a b");
    EXPECT_EQ(QHFileFrontMatter::tabsToSpaces(noTab), noTab);
}

TEST(FrontMatterFormat, ForeignFrontMatterAndOwnKeys)
{
    // Unlike parseDocument, this takes the quotes off a title, and a title of empty quotes counts
    // as none. The body keeps its first indentation, but the nested list item gets a tab. Without
    // a complete block the text comes back whole.
    const struct {
        QString text;
        std::optional<QString> title;
        QString body;
    } foreign[] = {
        { QStringLiteral("---\ntitle: \"Imported\"\ntags: [a]\n---\n\n  Body\n- a\n  - b"), QStringLiteral("Imported"),
            QStringLiteral("  Body\n- a\n\t- b") },
        { QStringLiteral("---\n title: 'x'\n---\nB"), QStringLiteral("x"), QStringLiteral("B") },
        { QStringLiteral("---\ntitle: \"\"\n---\nB"), std::nullopt, QStringLiteral("B") },
        { QStringLiteral("no block\n---\n"), std::nullopt, QStringLiteral("no block\n---\n") },
        { QStringLiteral("---\nnever closed"), std::nullopt, QStringLiteral("---\nnever closed") },
    };
    for (const auto &c : foreign) {
        const auto stripped = QHFileFrontMatter::stripForeignFrontMatter(c.text);
        EXPECT_EQ(stripped.title, c.title) << qPrintable(c.text);
        EXPECT_EQ(stripped.body, c.body) << qPrintable(c.text);
    }

    // This check is looser than the parser: a blank line before the block and indentation before
    // its lines do not matter.
    EXPECT_TRUE(QHFileFrontMatter::hasQuillhiveFrontMatterKey(QStringLiteral("\n ---\nid: x\n  qh-cursor: 1\n---\n")));
    EXPECT_TRUE(
        QHFileFrontMatter::hasQuillhiveFrontMatterKey(QStringLiteral("---\r\nid: x\r\nqh-cursor: 1\r\n---\r\n")));
    // The key stands below the closing line and so belongs to the body.
    EXPECT_FALSE(QHFileFrontMatter::hasQuillhiveFrontMatterKey(QStringLiteral("---\nid: x\n---\nqh-cursor: 1\n")));
    EXPECT_FALSE(QHFileFrontMatter::hasQuillhiveFrontMatterKey(QStringLiteral("text\n---\nqh-cursor: 1\n---\n")));
}

// What an exported copy keeps of a block: the user's lines as they stood, without ours.
TEST(FrontMatterFormat, RemovingOurEntriesKeepsTheUsersLinesAsTheyStood)
{
    // In these rows the title goes from the blocks that hold a "qh-hash" line and stays in those
    // without one. An id goes if it is a UUID and a created line if it has a time: "id: 20240301"
    // and "created: 2024-03-01" stay. Blank lines before the body stay as long as a block is left.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        // Our own block: the id, created and title go with every "qh-" entry, however many lines.
        { "---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\ncreated: 2024-05-01T09:30:00Z\ntitle: Plan\nqh-cursor: 3\n"
          "qh-hash: 0123456789abcdef\nqh-tag-rank:\n  work: 1\n  home: 2\nstatus:   draft  \nreviewers:\n  - Ann\n"
          "  - Bo\n---\n\nBody\n",
            "---\nstatus:   draft  \nreviewers:\n  - Ann\n  - Bo\n---\n\nBody\n" },
        // Nothing of the user's left: the block goes with the breaks after it.
        { "---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\ncreated: 2024-05-01T09:30:00Z\n\nqh-hash: 0123456789abcdef\n"
          "---\n\n\nBody\n",
            "Body\n" },
        { "---\nqh-cursor: 1\n---\n", "" },
        // Another application's block: its title, and an id or a date that are none of ours, stay.
        { "---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\ntitle: Project plan\nid: 20240301\ncreated: 2024-03-01\n"
          "created: 2024-05-01T09:30:00Z\naliases: [Plan, \"The plan\"]\nsummary: >\n  two\n  lines\nqh-cursor: 4\n"
          "---\nBody",
            "---\ntitle: Project plan\nid: 20240301\ncreated: 2024-03-01\naliases: [Plan, \"The plan\"]\nsummary: >\n"
            "  two\n  lines\n---\nBody" },
        { "---\ntitle: A\ntags:\n- x\n---\nB", "---\ntitle: A\ntags:\n- x\n---\nB" },
        // Line breaks, indentation and lines that are no entry stay as they were.
        { "---\r\nqh-cursor: 1\r\ntags: [a]\r\n# kept\r\n---\r\nOne\r\nTwo",
            "---\r\ntags: [a]\r\n# kept\r\n---\r\nOne\r\nTwo" },
        { " ---\n\ttitle: x\n\tqh-hash: 1\n\tkey: v\n --- \nB", " ---\n\tkey: v\n --- \nB" },
        { "---\u2028qh-cursor: 1\u2028k: v\u2028---\u2029Body", "---\u2028k: v\u2028---\u2029Body" },
        // No block: nothing changes.
        { "---\nqh-cursor: 1\nnever closed", "---\nqh-cursor: 1\nnever closed" },
        { "\n---\nqh-cursor: 1\n---\nB", "\n---\nqh-cursor: 1\n---\nB" },
        { "Plain", "Plain" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            QHFileFrontMatter::removingApplicationEntries(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;

    // A note as the writer writes it keeps its user properties alone.
    const QHFileFrontMatter fm = minimal().with({ .title = QStringLiteral("Plan"),
        .cursorIndex = 7,
        .userProperties = QMap<QString, QString> { { QStringLiteral("status"), QStringLiteral("draft") } },
        .isFavourite = true });
    // The id, created, title, cursor, favourite and hash lines are gone, which leaves the one
    // property between the delimiters.
    EXPECT_EQ(QHFileFrontMatter::removingApplicationEntries(
                  fm.serialize(QStringLiteral("Body\n"), QHCollectionMode::quillhive)),
        QStringLiteral("---\nstatus: draft\n---\nBody\n"));
}

TEST(FrontMatterFormat, KeyClasses)
{
    EXPECT_TRUE(QHFileFrontMatter::isProtectedKey(QStringLiteral("title")));
    EXPECT_TRUE(QHFileFrontMatter::isProtectedKey(QStringLiteral("qh-anything")));
    // Case matters here as it does in the reader, where "Title" is a user property.
    EXPECT_FALSE(QHFileFrontMatter::isProtectedKey(QStringLiteral("Title")));
    // Not protected, because a role other than that of a book is read and written as a user
    // property.
    EXPECT_FALSE(QHFileFrontMatter::isProtectedKey(QStringLiteral("manuscript-role")));
    EXPECT_TRUE(QHFileFrontMatter::isUIManagedKey(QStringLiteral("manuscript-role")));
    EXPECT_EQ(
        QHFileFrontMatter::manuscriptRolePropertyID(), QUuid(QStringLiteral("00000000-0000-4000-8000-000000000001")));
}

TEST(FrontMatterFormat, ChangedCopies)
{
    QHFileFrontMatter fm = minimal().with({ .dailyDate = utc(2024, 1, 2), .contentHash = QStringLiteral("abc") });
    fm.preservedProperties.insert(QStringLiteral("k"), { QStringLiteral("v"), { QStringLiteral("k: v") }, {} });
    EXPECT_EQ(fm.dailyDate, utc(2024, 1, 2));
    // An empty optional clears a field, while a field that is not named keeps its value.
    // std::nullopt in its place would count as not named and clear nothing.
    const QHFileFrontMatter cleared
        = fm.with({ .dailyDate = std::optional<QDateTime>(), .contentHash = std::optional<QString>() });
    EXPECT_FALSE(cleared.dailyDate.has_value());
    EXPECT_FALSE(cleared.contentHash.has_value());
    // The list of changes says nothing of the preserved entries, so they have to come along by
    // themselves.
    EXPECT_EQ(cleared.preservedProperties, fm.preservedProperties);
    EXPECT_EQ(fm.with({}), fm);

    // The title comes from the file name without folder and extension. A name that is only an id
    // is no title for a reader, so it gives "Untitled".
    EXPECT_EQ(fm.refreshingTitle(QStringLiteral("/notes/Groceries.md")).title, QStringLiteral("Groceries"));
    EXPECT_EQ(fm.refreshingTitle(QStringLiteral("/notes/3f2504e0-4f89-41d3-9a0c-0305e82c3301.md")).title,
        QStringLiteral("Untitled"));
}

TEST(FrontMatterFormat, CodedFormRoundTrips)
{
    const QHFileFrontMatter fm = read(QHTest::readFixture(QStringLiteral("NoteFiles/full-note.md")));
    const QJsonObject coded = fm.toJson();
    // The object goes through JSON text and back, so whatever that text could not hold would show
    // as a difference.
    EXPECT_EQ(QHFileFrontMatter::fromJson(QJsonDocument::fromJson(QJsonDocument(coded).toJson()).object()), fm);
    QJsonObject missing = coded;
    // A missing flag makes the whole object unreadable instead of counting as false; a missing
    // title, below, is simply no title.
    missing.remove(QStringLiteral("isBook"));
    EXPECT_FALSE(QHFileFrontMatter::fromJson(missing).has_value());
    QJsonObject optional = coded;
    optional.remove(QStringLiteral("title"));
    EXPECT_FALSE(QHFileFrontMatter::fromJson(optional)->title.has_value());
}

TEST(FrontMatterFormat, EveryFixtureIsAFixedPointAfterOneWrite)
{
    for (const char *name :
        { "full-note.md", "crlf.md", "indented-first-line.md", "unknown-qh-key.md", "fractional-seconds.md" }) {
        const QString original = QHTest::readFixture(QStringLiteral("NoteFiles/") + QLatin1String(name));
        // Names the fixture that could not be read, before the parser throws on a text without a
        // block.
        ASSERT_FALSE(original.isEmpty()) << name;
        const auto first = QHFileFrontMatter::parseDocument(original);
        // The first write may change the original, for instance its line ends or the fraction of
        // its date. From then on, reading and writing must give the same text.
        const QString once = first.frontMatter.serialize(first.body, QHCollectionMode::quillhive);
        const auto second = QHFileFrontMatter::parseDocument(once);
        EXPECT_EQ(second.body, first.body) << name;
        EXPECT_EQ(second.frontMatter.serialize(second.body, QHCollectionMode::quillhive), once) << name;
    }
}

TEST(FrontMatterFormat, FullFixtureReadsAsWritten)
{
    const auto document
        = QHFileFrontMatter::parseDocument(QHTest::readFixture(QStringLiteral("NoteFiles/full-note.md")));
    const QHFileFrontMatter &fm = document.frontMatter;
    EXPECT_EQ(fm.title, QStringLiteral("\"Quarterly plan\""));
    EXPECT_EQ(fm.userProperties.value(QStringLiteral("Status")), QStringLiteral("draft # kept as written"));
    // The file has a bare yes as its third item. The one-line form quotes it, and the untouched
    // list is still written back below with the bare word.
    EXPECT_EQ(fm.userProperties.value(QStringLiteral("tags")), QStringLiteral("[planning, \"q: two\", \"yes\"]"));
    // Only the first line is in the value; the rest of the entry, its blank line included, comes
    // back from the preserved lines when the note is written.
    EXPECT_EQ(fm.userProperties.value(QStringLiteral("summary")), QStringLiteral("First line"));
    EXPECT_TRUE(document.body.startsWith(QStringLiteral("# Plan\n\n    Indented paragraph\n")));
    EXPECT_TRUE(document.body.endsWith(QStringLiteral("```\n    code keeps its spaces\n```\n")));

    const QString written = fm.serialize(document.body, QHCollectionMode::quillhive);
    // Days of tasks that are gone are dropped; the lines of untouched entries stay as they were.
    EXPECT_TRUE(written.contains(QStringLiteral("\nqh-task-dates: 9B2C4A1E:2024-05-01\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\nsummary: First line\n  continues here\n\n  and here\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\ntags:\n  - planning\n  - \"q: two\"\n  - yes\n")));
}

// A key another application wrote with a control character in it reads as the writer writes it:
// saving over the note keeps each property under the name it read with.
TEST(FrontMatterReader, KeysWithControlCharactersReadAsTheyAreWritten)
{
    // Without its control character the second key is a bare "-", which reads like a list item
    // below the empty "qh-hash:" line. The block has no id, so the reader is handed one.
    const QString text = QStringLiteral("---\nqh-hash:\n\x03-:\nbell\x07: ring\n---\nBody\n");
    const QUuid placeID(QStringLiteral("{0c1d2e3f-0000-5000-8000-000000000001}"));
    const auto note = QHFileFrontMatter::readNote(text, placeID);
    ASSERT_TRUE(note.hasBlock());
    const QMap<QString, QString> expected { { QStringLiteral("-"), QString() },
        { QStringLiteral("bell"), QStringLiteral("ring") } };
    EXPECT_EQ(note.frontMatter.userProperties, expected);
    QHFileFrontMatter frontMatter = note.frontMatter;
    // The block has no created line either; a fixed date keeps the saved text the same from run to
    // run.
    frontMatter.created = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // Saving over the old text has to match its keys to the cleaned names. Otherwise a property
    // could be written a second time beside its old line, or be lost.
    const QString saved = frontMatter.serializeOver(text, note.body, QHCollectionMode::quillhive);
    const auto again = QHFileFrontMatter::readNote(saved, placeID);
    EXPECT_EQ(again.frontMatter.userProperties, expected);
    EXPECT_EQ(again.body, note.body);
}
