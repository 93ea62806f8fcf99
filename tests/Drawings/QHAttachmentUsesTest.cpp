/*
 * Checks how the notes and boards that use one attachment are gathered from data collected
 * beforehand. QHAttachmentUses::of takes a file name, a map from attachment names to notes and an
 * optional board scan, and the tests compare the result by value. Names are matched without their
 * extension, so a drawing's picture and its stroke files get the same answer.
 */
#include "QHCore/Drawings/QHAttachmentUses.h"

#include <gtest/gtest.h>

using Note = QHAttachmentUses::Note;

namespace {

// The identifiers differ only in the last digit, so a sorts before b; the tie between equal titles
// relies on that.
const QUuid a = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000a"));
const QUuid b = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000b"));
const QUuid c = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000c"));

QStringList titles(const QHAttachmentUses &uses)
{
    QStringList result;
    for (const Note &note : uses.notes)
        result.append(note.title);
    return result;
}

} // namespace

TEST(QHAttachmentUses, NotesMergedAndSorted)
{
    const QMap<QString, QList<Note>> notes { { "d.png",
        { { b, "Note 10", false, 1 }, { a, "note 2", true, 2 }, { c, "Note 1", false, 1 }, { a, "renamed", false, 3 } } } };
    const QHAttachmentUses uses = QHAttachmentUses::of("d.png", notes, std::nullopt);
    EXPECT_EQ(titles(uses), QStringList({ "Note 1", "note 2", "Note 10" }));
    // Note a is listed twice, with counts 2 and 3. The entries merge into one of 5 that keeps the
    // first title and flag.
    EXPECT_EQ(uses.notes.at(1), (Note { a, "note 2", true, 5 }));
    EXPECT_EQ(QHAttachmentUses::of("d.paperkit", notes, std::nullopt), uses);
    EXPECT_EQ(QHAttachmentUses::of("d.drawing", notes, std::nullopt), uses);
    EXPECT_TRUE(uses.boards.isEmpty());
    EXPECT_EQ(uses.unreadBoards, 0);
    EXPECT_TRUE(QHAttachmentUses::of("other.png", notes, std::nullopt).isEmpty());
    // Equal titles fall back to the identifiers.
    const QMap<QString, QList<Note>> same { { "x.pdf", { { b, "Same", false, 1 }, { a, "same", false, 1 } } } };
    EXPECT_EQ(QHAttachmentUses::of("x.pdf", same, std::nullopt).notes.first().id, a);
}

TEST(QHAttachmentUses, BoardsFromTheScan)
{
    QHWhiteboardReferences::Scan scan;
    scan.boards.insert("d.png", { { QUrl("file:///b/Plan 10.canvas"), "Plan 10" }, { QUrl("file:///b/plan 9.canvas"), "plan 9" } });
    scan.unreadBoards = 2;
    const QHAttachmentUses uses = QHAttachmentUses::of("d.paperkit", {}, scan);
    ASSERT_EQ(uses.boards.size(), 2);
    EXPECT_EQ(uses.boards.first().name, "plan 9");
    EXPECT_FALSE(uses.isEmpty());
    const QHAttachmentUses unused = QHAttachmentUses::of("e.png", {}, scan);
    EXPECT_EQ(unused.unreadBoards, 2);
    // Unread boards do not count as uses: with two of them the result is still empty.
    EXPECT_TRUE(unused.isEmpty());
}
