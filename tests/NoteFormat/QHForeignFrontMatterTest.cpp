// Front matter that other applications wrote: how a note file reads whatever block it has, which
// tags its "tags" property adds, and what a save keeps of such a block.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"

#include <gtest/gtest.h>

namespace {

using Kind = QHFileFrontMatter::NoteText::Kind;

// Passed to readNote as the fallback id. A case that expects it back proves that the block gave no
// usable UUID of its own.
const QUuid kPathID(QStringLiteral("{0c1d2e3f-0000-5000-8000-000000000001}"));
// Written inside the blocks under test. It differs from kPathID, so an id comparison shows which
// of the two sources readNote used.
const QUuid kBlockID(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));

// Builds times in UTC, so they match the "Z" values in the blocks whatever the time zone of the
// machine running the tests.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// As an Obsidian vault holds them: lists in both forms, a quoted title, a comment, a blank line,
// a nested mapping.
const QString kForeign = QStringLiteral("---\n"
                                        "title: \"1.4.7\"\n"
                                        "tags: [release, \"#work\"]\n"
                                        "aliases:\n"
                                        "  - Release\n"
                                        "  - \"1.4.7: final\"\n"
                                        "# reviewed by Mei\n"
                                        "date: 2023-01-05\n"
                                        "\n"
                                        "publish: false\n"
                                        "author:\n"
                                        "  name: Mei\n"
                                        "---\n"
                                        "\n"
                                        "# Release\n"
                                        "- plan\n"
                                        "  - build\n"
                                        "\n"
                                        " > [!todo]- Check\n");

} // namespace

// Runs readNote over one table of blocks. Kind::own takes both a UUID id and a created value with
// a time. With only one of them the kind is foreign, yet the valid one is still used: an id
// without a date gives kBlockID, and a date beside the id 202301051430 gives that date with
// kPathID.
TEST(ForeignFrontMatter, EveryNoteFileReadsAsANote)
{
    const struct {
        const char *name;
        QString text;
        Kind kind;
        QUuid id;
        // Empty means that hasCreated must be false; the created value is then not compared.
        std::optional<QDateTime> created;
        // The body as read: line breaks become \n and a nested list's two spaces become a tab. For
        // an unclosed block it is the whole text, opening "---" included.
        QString body;
    } cases[] = {
        { "ours",
            QStringLiteral("---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\ncreated: 2024-05-01T09:30:00Z\n---\nB"),
            Kind::own, kBlockID, utc(2024, 5, 1, 9, 30), QStringLiteral("B") },
        { "another application's", QStringLiteral("---\ntags: [a, b]\n---\nB"), Kind::foreign, kPathID, std::nullopt,
            QStringLiteral("B") },
        { "an id of ours without a date", QStringLiteral("---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n---\nB"),
            Kind::foreign, kBlockID, std::nullopt, QStringLiteral("B") },
        { "an id that is no UUID", QStringLiteral("---\nid: 202301051430\ncreated: 2024-05-01T09:30:00Z\n---\nB"),
            Kind::foreign, kPathID, utc(2024, 5, 1, 9, 30), QStringLiteral("B") },
        { "a date without a time", QStringLiteral("---\ncreated: 2023-01-05\n---\nB"), Kind::foreign, kPathID,
            std::nullopt, QStringLiteral("B") },
        { "carriage returns", QStringLiteral("---\r\ntags: a\r\n---\r\nB\r\nC"), Kind::foreign, kPathID, std::nullopt,
            QStringLiteral("B\nC") },
        { "a block that never closes", QStringLiteral("---\ntitle: x\n\n- a\n  - b"), Kind::unclosed, kPathID,
            std::nullopt, QStringLiteral("---\ntitle: x\n\n- a\n\t- b") },
        { "no block", QStringLiteral("# Title\n- a\n  - b"), Kind::plain, kPathID, std::nullopt,
            QStringLiteral("# Title\n- a\n\t- b") },
    };
    for (const auto &c : cases) {
        const auto note = QHFileFrontMatter::readNote(c.text, kPathID);
        EXPECT_EQ(note.kind, c.kind) << c.name;
        EXPECT_EQ(note.frontMatter.id, c.id) << c.name;
        EXPECT_EQ(note.hasCreated, c.created.has_value()) << c.name;
        // Dereferencing an empty optional is undefined, so the date is compared only where the
        // case has one.
        if (c.created) {
            EXPECT_EQ(note.frontMatter.created, *c.created) << c.name;
        }
        EXPECT_EQ(note.body, c.body) << c.name;
    }
}

// Checks two steps in turn: readNote turns the block's keys into text properties, then
// propertyTags splits the "tags" text into single tags.
TEST(ForeignFrontMatter, TheBlocksKeysAreUserPropertiesAndItsTagsJoinTheNotes)
{
    const auto note = QHFileFrontMatter::readNote(kForeign, kPathID);
    ASSERT_EQ(note.kind, Kind::foreign);
    // The title keeps its quotes: the value is the text after the key, not the unquoted string.
    EXPECT_EQ(note.frontMatter.title, QStringLiteral("\"1.4.7\""));
    // Lists in either form end up as one bracketed line, so the two "aliases" items become
    // [Release, "1.4.7: final"], with quotes kept where the block had them. The nested mapping
    // under "author" leaves an empty value, and "title" is absent because it has a field of its
    // own.
    EXPECT_EQ(note.frontMatter.userProperties,
        (QMap<QString, QString> { { "tags", "[release, \"#work\"]" }, { "aliases", "[Release, \"1.4.7: final\"]" },
            { "date", "2023-01-05" }, { "publish", "false" }, { "author", "" } }));
    // The blank line after the closing "---" is not part of the body. The list's two spaces become
    // a tab, while the single space before the quote stays.
    EXPECT_EQ(note.body, QStringLiteral("# Release\n- plan\n\t- build\n\n > [!todo]- Check\n"));

    // A value may be a bracketed list, a comma-separated line or one word; quotes and a leading #
    // are stripped. In the last row nothing is left to add: "two words" contains a space, the
    // quoted item is empty and # has no name after it.
    const struct {
        QString value;
        QSet<QString> tags;
    } values[] = {
        { "[release, \"#work\"]", { "release", "work" } },
        { "[a/b, 'c']", { "a/b", "c" } },
        { "one, #two", { "one", "two" } },
        { "solo", { "solo" } },
        { "[two words, \"\", #]", {} },
    };
    for (const auto &v : values)
        EXPECT_EQ(QHTagExtractor::propertyTags({ { "tags", v.value } }), v.tags) << qPrintable(v.value);
    // The property name is matched by case, so "Tags" adds nothing.
    EXPECT_TRUE(QHTagExtractor::propertyTags({ { "Tags", "a" } }).isEmpty());
}

// Saves a changed title, date and body over a foreign block, then saves again to show that the
// result is stable.
TEST(ForeignFrontMatter, ASaveAddsOurIdAndCreatedAndKeepsEveryOtherLine)
{
    QHFileFrontMatter fm = QHFileFrontMatter::readNote(kForeign, kPathID).frontMatter;
    // The block has "date" but no "created", so the time to be written has to be set here.
    fm.created = utc(2023, 6, 1, 8);
    // The new title must not reach the file: the expected text below still has the block's own
    // title line.
    fm.title = QStringLiteral("Release 1.4.7");
    // The edited body has no leading blank line, as readNote returns it, yet the written file must
    // still have the one after the block.
    const QString edited = QStringLiteral("# Release\n- plan\n\t- build\n\t- ship\n\n > [!todo]- Check\n");
    const QString written = fm.serializeOver(kForeign, edited, QHCollectionMode::quillhive);

    // The expected text is the original with two replacements, so a difference in any other line
    // fails the comparison. The alias items keep their two spaces, since only the body's
    // indentation is converted.
    QString expected = kForeign;
    expected.replace(QStringLiteral("---\ntitle:"),
        QStringLiteral("---\nid: 0C1D2E3F-0000-5000-8000-000000000001\ncreated: 2023-06-01T08:00:00Z\ntitle:"));
    expected.replace(QStringLiteral("  - build\n"), QStringLiteral("\t- build\n\t- ship\n"));
    EXPECT_EQ(written, expected);

    // Read back, it is a note of ours, and a second save changes nothing.
    const auto back = QHFileFrontMatter::readNote(written, QUuid());
    // The read above gets a null fallback id, so kPathID can now only come from the line the save
    // wrote.
    EXPECT_EQ(back.kind, Kind::own);
    EXPECT_EQ(back.frontMatter.id, kPathID);
    EXPECT_EQ(back.frontMatter.serializeOver(written, back.body, QHCollectionMode::quillhive), written);
}

// Combines a changed, a removed and an added property with two fields of the application, to pin
// down where each one lands.
TEST(ForeignFrontMatter, ChangedEntriesAreRewrittenInPlaceAndNewFieldsFollowTheBlock)
{
    QHFileFrontMatter fm = QHFileFrontMatter::readNote(kForeign, kPathID).frontMatter;
    fm.created = utc(2023, 6, 1, 8);
    // The value is given in brackets but must be written as "  - " lines, the form this entry
    // already has in the block.
    fm.userProperties[QStringLiteral("aliases")] = QStringLiteral("[Release, Final]");
    fm.userProperties.remove(QStringLiteral("publish"));
    fm.userProperties[QStringLiteral("status")] = QStringLiteral("done");
    fm.isFavourite = true;
    fm.cursorIndex = 12;
    const QString written = fm.serializeOver(kForeign, QStringLiteral("Body\n"), QHCollectionMode::quillhive);
    // The id and created lines go first and the other new fields go just before the closing line.
    // Removing "publish" takes only its own line, so the blank line above it stays. "author" reads
    // as an empty value but was not changed, so its nested line survives.
    EXPECT_EQ(written,
        QStringLiteral("---\n"
                       "id: 0C1D2E3F-0000-5000-8000-000000000001\n"
                       "created: 2023-06-01T08:00:00Z\n"
                       "title: \"1.4.7\"\n"
                       "tags: [release, \"#work\"]\n"
                       "aliases:\n"
                       "  - Release\n"
                       "  - Final\n"
                       "# reviewed by Mei\n"
                       "date: 2023-01-05\n"
                       "\n"
                       "author:\n"
                       "  name: Mei\n"
                       "qh-cursor: 12\n"
                       "qh-favourite: true\n"
                       "status: done\n"
                       "---\n"
                       "\n"
                       "Body\n"));
    // Our fields are now the block's own lines: the next save leaves them where they are.
    const auto back = QHFileFrontMatter::readNote(written, QUuid());
    EXPECT_TRUE(back.frontMatter.isFavourite);
    EXPECT_EQ(back.frontMatter.serializeOver(written, back.body, QHCollectionMode::quillhive), written);
}

// Removing "key" in place would leave "list:" directly above "- stray", and the next read would
// give "list" a value it never had.
TEST(ForeignFrontMatter, ARemovalThatWouldRegroupTheBlocksLinesWritesItTheUsualWay)
{
    // Without "key" between them, the stray item would become a list item of "list".
    const QString text = QStringLiteral("---\nlist:\nkey: v\n- stray\n---\nB");
    QHFileFrontMatter fm = QHFileFrontMatter::readNote(text, kPathID).frontMatter;
    fm.created = utc(2023, 6, 1);
    fm.userProperties.remove(QStringLiteral("key"));
    const QString written = fm.serializeOver(text, QStringLiteral("B"), QHCollectionMode::quillhive);
    EXPECT_EQ(written, fm.serialize(QStringLiteral("B"), QHCollectionMode::quillhive));
    // The list is still empty after reading back, so the stray item was not taken over.
    EXPECT_EQ(QHFileFrontMatter::readNote(written, QUuid()).frontMatter.userProperties,
        (QMap<QString, QString> { { "list", "" } }));
}

// Covers keys that share our names but hold values we cannot use, then a refused save and the two
// cases where serializeOver must equal serialize.
TEST(ForeignFrontMatter, AnotherApplicationsIdOrDateStaysAndOursIsNotAddedTwice)
{
    const QString text = QStringLiteral("---\nid: 202301051430\ncreated: 2023-01-05\ntags: x\n---\nB");
    QHFileFrontMatter fm = QHFileFrontMatter::readNote(text, kPathID).frontMatter;
    fm.created = utc(2023, 6, 1);
    // Neither kPathID nor the date set above is written: a second "id" or "created" line would
    // duplicate a key of the block.
    EXPECT_EQ(fm.serializeOver(text, QStringLiteral("B2"), QHCollectionMode::quillhive),
        QStringLiteral("---\nid: 202301051430\ncreated: 2023-01-05\ntags: x\n---\nB2"));

    // A name this writer cannot write keeps the file as it was.
    fm.userProperties.insert(QStringLiteral("a: b"), QStringLiteral("x"));
    // Written as a line, this name would read back as key "a", so the save throws instead of
    // returning text.
    EXPECT_THROW(fm.serializeOver(text, QStringLiteral("B2"), QHCollectionMode::quillhive), QHFrontMatterError);

    // A block the application wrote, or none at all, is written the usual way.
    QHFileFrontMatter own { .id = kBlockID, .created = utc(2024, 1, 1) };
    const QString ours = own.serialize(QStringLiteral("B"), QHCollectionMode::quillhive);
    EXPECT_EQ(own.serializeOver(ours, QStringLiteral("B2"), QHCollectionMode::quillhive),
        own.serialize(QStringLiteral("B2"), QHCollectionMode::quillhive));
    EXPECT_EQ(own.serializeOver(QStringLiteral("plain"), QStringLiteral("B2"), QHCollectionMode::quillhive),
        own.serialize(QStringLiteral("B2"), QHCollectionMode::quillhive));
}

TEST(ForeignFrontMatter, TheBlocksLinesKeepTheirLineBreaksAndOursTakeTheFilesMostCommon)
{
    // Both %1 markers are filled by a single arg call, so the two added lines end in the same
    // break.
    const QString ours = QStringLiteral("id: 0C1D2E3F-0000-5000-8000-000000000001%1created: 2023-06-01T08:00:00Z%1");
    const struct {
        const char *name;
        QString text;
        // In the mixed case five breaks are CR LF and one is LF, so the added lines take CR LF
        // while "tags: a" keeps its LF. A closing line that ended the file gains a break.
        QString written;
    } cases[] = {
        { "CR LF", QStringLiteral("---\r\ntags: [a]\r\n---\r\n\r\nB\r\n"),
            QStringLiteral("---\r\n") + ours.arg(QStringLiteral("\r\n"))
                + QStringLiteral("tags: [a]\r\n---\r\n\r\nB\r\n") },
        { "CR", QStringLiteral("---\rtags: a\r---\rB"),
            QStringLiteral("---\r") + ours.arg(QStringLiteral("\r")) + QStringLiteral("tags: a\r---\rB") },
        { "mixed", QStringLiteral("---\r\ntags: a\nkind: b\r\n---\r\nB\r\nC\r\n"),
            QStringLiteral("---\r\n") + ours.arg(QStringLiteral("\r\n"))
                + QStringLiteral("tags: a\nkind: b\r\n---\r\nB\r\nC\r\n") },
        { "a closing line that ends the file", QStringLiteral("---\r\ntags: a\r\n---"),
            QStringLiteral("---\r\n") + ours.arg(QStringLiteral("\r\n")) + QStringLiteral("tags: a\r\n---\r\n") },
    };
    for (const auto &c : cases) {
        QHFileFrontMatter fm = QHFileFrontMatter::readNote(c.text, kPathID).frontMatter;
        fm.created = utc(2023, 6, 1, 8);
        EXPECT_EQ(fm.serializeOver(c.text, QHFileFrontMatter::fileBody(c.text), QHCollectionMode::quillhive), c.written)
            << c.name;
    }

    // A block of ours, or one put before a note without any, is written with the file's break and
    // the digest of the body as it reads back.
    QHFileFrontMatter own { .id = kBlockID, .created = utc(2024, 1, 1) };
    const QString plain = QStringLiteral("- a\r\n  - b\r\n");
    // The digest covers the body with \n and a tab, although the file holds \r\n and two spaces.
    const QString digest = QHFileFrontMatter::computeContentHash(QStringLiteral("- a\n\t- b\n"));
    // The first text has no block; the second has one of ours, already written with CR LF.
    for (const QString &text :
        { plain, own.serialize(plain, QHCollectionMode::quillhive, QStringLiteral("\r\n"), std::nullopt) }) {
        const QString written = own.serializeOver(text, plain, QHCollectionMode::quillhive, digest);
        // Each CR LF contains one line feed, so equal counts mean that no line feed stands alone.
        EXPECT_EQ(written.count(QStringLiteral("\r\n")), written.count(u'\n')) << qPrintable(written);
        EXPECT_TRUE(written.contains(QStringLiteral("\r\nqh-hash: ") + digest + QStringLiteral("\r\n")));
        // The body follows the closing line with its spaces and breaks as passed in, not in the
        // converted form the digest was taken from.
        EXPECT_TRUE(written.endsWith(QStringLiteral("\r\n---\r\n") + plain));
    }
}
