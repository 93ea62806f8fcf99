// The fold consistency checks write exactly these lines to the "FoldIntegrity" log and repair
// nothing.

#include "QHDocumentModelTestSupport.h"

#include "QHPlatform/QHUuidText.h"

#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Each test writes its fold state straight into the core instead of folding rows, so that sections
// and row flags can be made to agree or disagree at will. The checks are then run under a made-up
// context name, and what they wrote is compared with the expected text, order included. A mismatch
// has two directions: an orphan is a section whose id no row carries, and a dangling row is
// flagged as folded but has no section. The capture object is created after the state is set and
// before the first check.
const QString kCategory = QStringLiteral("com.quillhive.FoldIntegrity: ");

// Keeps the captured lines of this one category, in the order they were logged, with the prefix
// cut off, so messages from other categories can't upset the exact comparisons.
QStringList integrityLines(const QHTest::LoggedLines &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (line.startsWith(kCategory))
            lines.append(line.mid(kCategory.size()));
    }
    return lines;
}

// Builds a section directly, with no matching row needed; the number of children is what the
// checks print as children=N.
FoldedSection hiddenUnder(const std::optional<QUuid> &owner, int children)
{
    FoldedSection section(owner.value_or(QUuid()));
    // The constructor was given a null id when there is no owner; assigning the optional itself is
    // what makes such a section have no id at all.
    section.id = owner;
    for (int i = 0; i < children; ++i)
        section.appendParagraph(row(QStringLiteral("child %1\n").arg(i)));
    return section;
}

TEST(FoldIntegrity, AConsistentModelLogsNothing)
{
    Editor editor(QStringLiteral("# A\nb\n"));
    editor.core().setFoldedSections({ hiddenUnder(editor.rows().at(0).id, 2) });
    // The section above supplies one half of a fold and this flag the other; the flag alone would
    // make row 0 dangling.
    editor.core().paragraphs().update(0, [](Paragraph &paragraph) { paragraph.childrenAreFolded = true; });
    QHTest::LoggedLines log;
    editor.core().checkFoldedSectionsIntegrity(QStringLiteral("didProcessEditing"));
    editor.core().logFoldIntegrityIfBroken(QStringLiteral("after unhoist"));
    EXPECT_EQ(editor.core().reportFoldIntegrity(QStringLiteral("savableState")), 0);
    EXPECT_TRUE(integrityLines(log).isEmpty());
}

TEST(FoldIntegrity, AnOrphanedSection)
{
    Editor editor(QStringLiteral("only\n"));
    // A freshly created id belongs to no row, which makes the section an orphan.
    const QUuid gone = QUuid::createUuid();
    const QString id = QHUuidText::canonical(gone);
    editor.core().setFoldedSections({ hiddenUnder(gone, 2) });
    QHTest::LoggedLines log;
    editor.core().checkFoldedSectionsIntegrity(QStringLiteral("detachFromDocument"));
    EXPECT_EQ(editor.core().reportFoldIntegrity(QStringLiteral("savableState")), 1);
    editor.core().logFoldIntegrityIfBroken(QStringLiteral("after drag drop"));
    // The four lines follow the calls: the first check writes a detail line and a totals line, the
    // other two write one line each. Only the fold-break line shortens the id, to its first 8
    // characters.
    EXPECT_EQ(integrityLines(log),
        QStringList({
            QStringLiteral("fold integrity (detachFromDocument): ORPHAN foldedSection %1 — no paragraph with this id "
                           "(children=2)")
                .arg(id),
            QStringLiteral(
                "fold integrity (detachFromDocument): 1 orphan(s), 0 dangling — paragraphs=1 foldedSections=1 "
                "hoistStack.depth=0"),
            QStringLiteral("integrity (savableState): ORPHAN foldedSection %1 (children=2)").arg(id),
            QStringLiteral("fold-break (after drag drop): orphanFS=1 orphanChildren=2 orphanIDs=%1 dangling=0 "
                           "danglingIdx= → RECOVERABLE (orphan section holds content)")
                .arg(id.left(8)),
        }));
}

TEST(FoldIntegrity, ADanglingRow)
{
    Editor editor(QStringLiteral("a\nb\n"));
    const QString id = QHUuidText::canonical(editor.rows().at(1).id);
    // Flags row 1, counted from 0, without adding a section. With no orphan section holding rows
    // either, the verdict is DESTROYED rather than RECOVERABLE.
    editor.core().paragraphs().update(1, [](Paragraph &paragraph) { paragraph.childrenAreFolded = true; });
    QHTest::LoggedLines log;
    editor.core().checkFoldedSectionsIntegrity(QStringLiteral("didProcessEditing"));
    EXPECT_EQ(editor.core().reportFoldIntegrity(QStringLiteral("savableState")), 1);
    editor.core().logFoldIntegrityIfBroken(QStringLiteral("after unhoist"));
    EXPECT_EQ(integrityLines(log),
        QStringList({
            QStringLiteral(
                "fold integrity (didProcessEditing): DANGLING paragraph 1 (id %1) has childrenAreFolded=true "
                "but no foldedSection")
                .arg(id),
            QStringLiteral(
                "fold integrity (didProcessEditing): 0 orphan(s), 1 dangling — paragraphs=2 foldedSections=0 "
                "hoistStack.depth=0"),
            QStringLiteral("integrity (savableState): DANGLING paragraph 1 (id %1) has childrenAreFolded=true but no "
                           "foldedSection")
                .arg(id),
            QStringLiteral(
                "fold-break (after unhoist): orphanFS=0 orphanChildren=0 orphanIDs= dangling=1 danglingIdx=1 → "
                "DESTROYED (dangling, no orphan section)"),
        }));
}

TEST(FoldIntegrity, EmptyAndOwnerlessSections)
{
    Editor editor(QStringLiteral("a\n"));
    // One section has an id that no row carries, the other has no id; neither holds children.
    editor.core().setFoldedSections({ hiddenUnder(QUuid::createUuid(), 0), hiddenUnder(std::nullopt, 0) });
    QHTest::LoggedLines log;
    editor.core().logFoldIntegrityIfBroken(QStringLiteral("after drag drop"));
    editor.core().checkFoldedSectionsIntegrity(QStringLiteral("didProcessEditing"));
    const QStringList lines = integrityLines(log);
    ASSERT_EQ(lines.size(), 4);
    // The section without an id counts among the orphans but adds no id.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("fold-break (after drag drop): orphanFS=2 orphanChildren=0 ")));
    // Two orphans with no children and no dangling row give the mildest verdict, where the orphan
    // with 2 children above was RECOVERABLE.
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" dangling=0 danglingIdx= → flags-only")));
    // The fixed wording of this line has no comma, so one could come only from the list of ids.
    EXPECT_EQ(lines.first().count(u','), 0);
    EXPECT_EQ(
        lines.at(2), QStringLiteral("fold integrity (didProcessEditing): foldedSection with nil id (children=0)"));
}

TEST(FoldIntegrity, WithoutRowsEveryKeyedSectionIsAnOrphan)
{
    QHHeadlessTextMutator mutator;
    mutator.core().setFoldedSections({ hiddenUnder(QUuid::createUuid(), 1), hiddenUnder(QUuid::createUuid(), 1) });
    // The result counts sections, not children: a single orphan with 2 children gave 1 earlier.
    EXPECT_EQ(mutator.core().reportFoldIntegrity(QStringLiteral("savableState")), 2);
}

TEST(FoldIntegrity, FoldsStashedByAHoistAreNotExamined)
{
    Editor editor(QStringLiteral("root\n"));
    HoistState hoist(editor.rows().at(0).id);
    // This section has an unknown owner and 3 children, so it would be reported as an orphan if it
    // were among the core's own folded sections.
    hoist.stashedFoldedSections = { hiddenUnder(QUuid::createUuid(), 3) };
    editor.core().setHoistStack({ hoist });
    EXPECT_EQ(editor.core().reportFoldIntegrity(QStringLiteral("savableState")), 0);
}

} // namespace
