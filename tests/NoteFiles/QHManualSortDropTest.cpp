/*
 * Checks how dropping a note among others with the same tag turns into rank strings in their front
 * matter. DropList writes the files and index rows with chosen ranks, drop() runs the operation,
 * and rank() and order() read the outcome from the files instead of the index. The last test
 * leaves files aside and checks the look-up of ranks in the index alone.
 */
#include "QHNoteServiceTestSupport.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFiles/QHManualSortDrop.h"
#include "QHCore/NoteFormat/QHRank.h"

namespace {

// A note is named by its index throughout: ids[i] belongs to the file "N<i>.md", so ids must keep
// the order in which the files were made.
struct DropList {
    QHTestCollection c;
    QList<QUuid> ids;

    // Notes named N0, N1, ... with the given ranks under "work" (none: unranked).
    explicit DropList(const QList<std::optional<QString>> &ranks)
    {
        for (qsizetype i = 0; i < ranks.size(); ++i) {
            const QUuid id = QUuid::createUuid();
            const QString name = QStringLiteral("N%1.md").arg(i);
            const QString extra = ranks[i] ? QStringLiteral("qh-tag-rank:\n  work: %1\n").arg(*ranks[i]) : QString();
            c.write(name, QHTestCollection::note(id, name, extra));
            c.addRow(id, name);
            // The rank is put into the index row as well as the file, so that both agree before
            // the drop.
            if (ranks[i]) {
                auto context = c.context();
                auto stored = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
                stored[0]->setTagRanks({ { QStringLiteral("work"), *ranks[i] } });
                context->save();
            }
            ids.append(id);
        }
    }
    std::optional<QString> rank(qsizetype i) const
    {
        QFile file(c.path(QStringLiteral("N%1.md").arg(i)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const auto ranks = QHFileFrontMatter::parseDocument(QString::fromUtf8(file.readAll())).frontMatter.tagRanks;
        return ranks.contains(QStringLiteral("work")) ? std::optional(ranks.value(QStringLiteral("work")))
                                                      : std::nullopt;
    }
    // insertIndex counts positions in the list without the dropped note: with four notes, primary
    // 3 and index 2 mean between notes 1 and 2.
    bool drop(qsizetype primary, qsizetype insertIndex) const
    {
        QList<QUuid> others = ids;
        others.removeAt(primary);
        return QHManualSortDrop::perform({ ids[primary], others, insertIndex, QStringLiteral("work") },
            QHModelContainer::shared().container(c.record.id));
    }
    // The notes in the order their ranks give.
    QList<qsizetype> order() const
    {
        QList<qsizetype> out;
        for (qsizetype i = 0; i < ids.size(); ++i)
            out.append(i);
        // An unranked note is compared as "~", and the stable sort keeps notes of equal rank in
        // index order.
        std::stable_sort(out.begin(), out.end(), [&](qsizetype a, qsizetype b) {
            return QHRank::compare(rank(a).value_or(QStringLiteral("~")), rank(b).value_or(QStringLiteral("~"))) < 0;
        });
        return out;
    }
};

} // namespace

TEST(QHManualSortDrop, DropIntoUnrankedListSeedsTheOthersInShownOrder)
{
    struct Case {
        qsizetype insertIndex;
        QList<qsizetype> expected; // note 3 is dropped among notes 0, 1, 2
    };
    // An index out of range is clamped: -5 acts as 0, and 9 as 3, the end of the three other
    // notes.
    for (const Case &test : { Case { 0, { 3, 0, 1, 2 } }, Case { 2, { 0, 1, 3, 2 } }, Case { 3, { 0, 1, 2, 3 } },
             Case { -5, { 3, 0, 1, 2 } }, Case { 9, { 0, 1, 2, 3 } } }) {
        DropList list({ std::nullopt, std::nullopt, std::nullopt, std::nullopt });
        EXPECT_TRUE(list.drop(3, test.insertIndex));
        EXPECT_EQ(list.order(), test.expected) << test.insertIndex;
        for (qsizetype i = 0; i < 4; ++i)
            EXPECT_TRUE(list.rank(i)) << i;
    }
}

TEST(QHManualSortDrop, NoRoomRebalancesTheWholeList)
{
    struct Case {
        QList<std::optional<QString>> ranks;
        qsizetype primary;
        qsizetype insertIndex;
        QList<qsizetype> expected;
    };
    const QList<Case> cases = {
        // Same base between the neighbours.
        { { QStringLiteral("i_0001"), QStringLiteral("i_0002"), std::nullopt }, 2, 1, { 0, 2, 1 } },
        // Nothing sorts before "0".
        { { QStringLiteral("0_0000"), std::nullopt }, 1, 0, { 1, 0 } },
        // A base the user typed with characters outside the alphabet.
        { { QStringLiteral("I_0000"), std::nullopt }, 1, 0, { 1, 0 } },
    };
    for (const Case &test : cases) {
        DropList list(test.ranks);
        EXPECT_TRUE(list.drop(test.primary, test.insertIndex));
        EXPECT_EQ(list.order(), test.expected);
    }
}

TEST(QHManualSortDrop, EmptyListWrongOrderAndMissingRow)
{
    DropList single({ std::nullopt });
    EXPECT_TRUE(single.drop(0, 0));
    EXPECT_EQ(QHRank::base(*single.rank(0)), QStringLiteral("i"));

    // The neighbours stand in falling order, "r" above "i", so no rank fits after the first and
    // before the second. The drop must still succeed and place the note after the one above it.
    DropList reversed({ QStringLiteral("r_0000"), QStringLiteral("i_0000"), std::nullopt });
    EXPECT_TRUE(reversed.drop(2, 1));
    EXPECT_GT(QHRank::compare(*reversed.rank(2), *reversed.rank(0)), 0);

    DropList list({ std::nullopt });
    EXPECT_FALSE(QHManualSortDrop::perform({ QUuid::createUuid(), list.ids, 0, QStringLiteral("work") },
        QHModelContainer::shared().container(list.c.record.id)));
}

TEST(QHManualSortDrop, LookUpWorksInBatches)
{
    QHTestCollection c;
    QList<QUuid> ids;
    // Only every hundredth id gets a row, so 12 of the 1200 are found and ids without a row are
    // left out of the result. Index 1100 is the last one with a row, so finding it shows that the
    // look-up goes on past its first ids.
    for (int i = 0; i < 1200; ++i)
        ids.append(QUuid::createUuid());
    auto context = c.context();
    for (int i = 0; i < 1200; i += 100) {
        auto note = QHNote::create(QStringLiteral("n"));
        note->setId(ids[i]);
        note->setFileURL(QStringLiteral("/n%1.md").arg(i));
        note->setTagRanks({ { QStringLiteral("k"), QStringLiteral("i") } });
        context->insert(note);
    }
    context->save();
    const auto entries = QHManualSortDrop::lookUp(ids, QStringLiteral("k"), *context);
    EXPECT_EQ(entries.size(), 12);
    EXPECT_EQ(entries.value(ids[1100]), (QHManualSortDrop::Entry { QStringLiteral("/n1100.md"), QStringLiteral("i") }));
}
