// Folds and the hoist across a reload of the whole text: described by text and place before it,
// found again in a fresh core after it, the hoist restored without undo and the folds in one batch.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

const QString kNote = QStringLiteral("intro\n# A\ntext\n## A1\n- x\n\t- y\n# B\nb\n");

TEST(FoldReload, ANestedHoistAndAFoldInsideComeBackAfterLinesAreAddedAbove)
{
    Editor old(kNote);
    ASSERT_TRUE(old.core().hoist(old.indexOf(QStringLiteral("# A"))));
    ASSERT_TRUE(old.core().hoist(old.indexOf(QStringLiteral("## A1"))));
    old.core().fold(old.indexOf(QStringLiteral("- x")));
    const std::optional<QHDocumentCore::PendingHoistRestoration> hoist = old.core().captureHoistForReload();
    ASSERT_TRUE(hoist);
    EXPECT_EQ(hoist->rootText, QStringLiteral("## A1"));
    EXPECT_EQ(hoist->approximateIndex, 3);
    const QList<QHDocumentCore::PendingFoldRestoration> folds = old.core().captureFoldsForReload();
    ASSERT_EQ(folds.size(), 1);
    EXPECT_EQ(folds[0].parentText, QStringLiteral("- x"));
    EXPECT_EQ(folds[0].approximateIndex, 4);

    Editor reloaded(QStringLiteral("new line\n") + kNote);
    reloaded.core().restoreHoist(hoist);
    EXPECT_EQ(reloaded.core().hoistStack().size(), 1);
    EXPECT_EQ(reloaded.text(), QStringLiteral("## A1\n- x\n\t- y\n"));
    EXPECT_FALSE(reloaded.mutator.undoManager().canUndo());
    const QList<int> indices = reloaded.core().resolveFoldsAfterReload(folds);
    EXPECT_EQ(indices, QList<int>({ 1 }));
    const int rounds = reloaded.mutator.characterEditRounds();
    reloaded.core().restoreFoldStateBatched(indices);
    EXPECT_EQ(reloaded.mutator.characterEditRounds() - rounds, 1);
    EXPECT_EQ(reloaded.text(), QStringLiteral("## A1\n- x\n"));
    EXPECT_EQ(reloaded.difference(), QString());
}

TEST(FoldReload, RowsAreMatchedByTextAndNearestPlace)
{
    const QString twice = QStringLiteral("# Same\na\n# Same\nb\n# Other\nc\n# End\n");
    Editor old(twice);
    EXPECT_TRUE(old.core().captureFoldsForReload().isEmpty());
    EXPECT_TRUE(old.core().resolveFoldsAfterReload({}).isEmpty());
    old.core().fold(4);
    old.core().fold(2);
    old.core().fold(0);
    const QList<QHDocumentCore::PendingFoldRestoration> folds = old.core().captureFoldsForReload();
    ASSERT_EQ(folds.size(), 3);

    // Each finds the row with its text nearest its own place.
    Editor same(twice);
    EXPECT_EQ(same.core().resolveFoldsAfterReload(folds), QList<int>({ 0, 2, 4 }));
    // A line added above: both "# Same" entries pick the nearer row, listed once; a row whose
    // text changed is not found.
    Editor shifted(QStringLiteral("top\n# Same\na\n# Same\nb\n# Changed\nc\n# End\n"));
    EXPECT_EQ(shifted.core().resolveFoldsAfterReload(folds), QList<int>({ 1 }));
}

TEST(FoldReload, FoldsKeptByAHoistAreNotCapturedAndEmptyHoistsAreNotRestored)
{
    Editor editor(kNote);
    editor.core().fold(editor.indexOf(QStringLiteral("# B")));
    ASSERT_TRUE(editor.core().hoist(editor.indexOf(QStringLiteral("# A"))));
    EXPECT_TRUE(editor.core().captureFoldsForReload().isEmpty());

    Editor plain(kNote);
    EXPECT_FALSE(plain.core().captureHoistForReload());
    plain.core().restoreHoist(std::nullopt);
    plain.core().restoreHoist(QHDocumentCore::PendingHoistRestoration { QStringLiteral("# Missing"), 1 });
    EXPECT_FALSE(plain.core().isHoisted());
    EXPECT_EQ(plain.text(), kNote);
}

} // namespace
