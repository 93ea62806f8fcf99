// The sidebar's counts read from a real index file.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHSidebarNoteCounts.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class SidebarNoteCounts : public ::testing::Test {
protected:
    QHModelContainer container { QUuid::createUuid() };
    std::unique_ptr<QHModelContext> context = container.newContext();
    // One tag object is kept per text, so notes given the same text share a tag instead of
    // inserting a second one.
    QHash<QString, std::shared_ptr<QHTag>> tags;

    std::shared_ptr<QHNote> note(const QStringList &tagTexts = {})
    {
        auto note = QHNote::create(QStringLiteral("Note"));
        context->insert(note);
        for (const QString &text : tagTexts) {
            // Indexing the hash adds a null pointer for an unseen text, and the reference then
            // fills that slot in place.
            std::shared_ptr<QHTag> &tag = tags[text];
            if (!tag) {
                tag = QHTag::create(text);
                context->insert(tag);
            }
            note->addTag(tag);
        }
        return note;
    }

    // Saves first, then computes from a context opened afterwards, so the numbers come from what
    // was saved and not from objects still held by the test's own context.
    QHSidebarNoteCounts counts()
    {
        context->save();
        auto fresh = container.newContext();
        return QHSidebarNoteCounts::compute(*fresh);
    }
};

} // namespace

TEST_F(SidebarNoteCounts, AnEmptyIndexGivesZeros)
{
    EXPECT_EQ(counts(), QHSidebarNoteCounts());
}

TEST_F(SidebarNoteCounts, EachRowCountsWhereItsFieldsPutIt)
{
    note({ "a/b", "a/c" });
    note();
    note()->setIsFavourite(true);
    note({ "d" })->setDailyDate(QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC));
    auto archived = note({ "old/x" });
    archived->setStatus(QStringLiteral("archived"));
    archived->setIsFavourite(true);
    note()->setStatus(QStringLiteral("Archived"));
    auto trashed = note({ "gone" });
    trashed->setIsTrashed(true);
    trashed->setIsFavourite(true);

    const QHSidebarNoteCounts c = counts();
    // Live, not daily, not archived: the tagged note, the plain one, the favourite and "Archived".
    EXPECT_EQ(c.allNotes, 4);
    EXPECT_EQ(c.untagged, 3);
    EXPECT_EQ(c.favourites, 1);
    EXPECT_EQ(c.dailyNotes, 1);
    EXPECT_EQ(c.archived, 1);
    EXPECT_EQ(c.trash, 1);
    // The first note counts once under "a" although two of its tags lie below it. The daily note
    // counts for "d", the archived note's tags stay listed at zero, and "gone", used only by a
    // trashed note, has no entry.
    const QHash<QString, int> expected { { "a", 1 }, { "a/b", 1 }, { "a/c", 1 }, { "d", 1 }, { "old", 0 },
        { "old/x", 0 } };
    EXPECT_EQ(c.tagNodes, expected);
}
