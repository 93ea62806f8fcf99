/*
 * Checks the pairing of a rendered drawing, a .png, with the editable ink stored beside it as
 * .drawing or .paperkit. The pairing is purely by name: the stem is shared and the extension is
 * swapped. Functions that need to know which files exist ask a predicate passed in by the caller,
 * so the tests describe a folder as a list of names. On top of this rest the choice of the live
 * ink, hiding sidecars in listings, carrying over reference counts and planning renames.
 */
#include "QHCore/Attachments/QHDrawingAttachment.h"

#include <gtest/gtest.h>

using namespace QHDrawingAttachment;

namespace {

NameTest presentIn(const QStringList &names)
{
    // The list is captured by value, so the predicate stays valid after the temporary list of the
    // call is gone.
    return [names](const QString &name) { return names.contains(name); };
}

} // namespace

TEST(QHDrawingAttachment, Names)
{
    EXPECT_TRUE(isSidecar("a.DRAWING"));
    EXPECT_TRUE(isSidecar("a.paperkit"));
    EXPECT_FALSE(isSidecar("notes.txt"));
    // Without a stem there is no drawing it could belong to.
    EXPECT_FALSE(isSidecar(".paperkit"));
    EXPECT_EQ(renderedName("a.paperkit"), "a.png");
    // Only the last extension is swapped, so the inner ".b" stays part of the stem.
    EXPECT_EQ(sidecarName("a.b.PNG"), "a.b.drawing");
    EXPECT_EQ(paperKitName("a.png"), "a.paperkit");
    EXPECT_EQ(inkName("a.png", Ink::pencilKit), "a.drawing");
    EXPECT_EQ(sidecarNames("a.jpg"), QStringList({ "a.drawing", "a.paperkit" }));
    EXPECT_TRUE(canHaveSidecar("x.PNG"));
    EXPECT_FALSE(canHaveSidecar("x.jpg"));
    EXPECT_EQ(effectiveName("a.drawing"), "a.png");
    EXPECT_EQ(effectiveName("a.png"), "a.png");

    const QString stem = generatedStem();
    EXPECT_TRUE(stem.startsWith("drawing-"));
    // The prefix "drawing-" has 8 characters and is followed by 8 more.
    EXPECT_EQ(stem.size(), 16);
    EXPECT_EQ(stem, stem.toLower());
    EXPECT_TRUE(hasGeneratedName(stem + ".png"));
    // Upper-case hex digits are accepted although generated stems are lower case. Seven digits, or
    // a "g" among eight, are refused below.
    EXPECT_TRUE(hasGeneratedName("drawing-3F9A0C1E.png"));
    EXPECT_FALSE(hasGeneratedName("drawing-3f9a0c1.png"));
    EXPECT_FALSE(hasGeneratedName("drawing-3f9a0c1g.png"));
}

TEST(QHDrawingAttachment, LiveInk)
{
    // With both kinds of ink present, PaperKit wins whatever the order of the list.
    EXPECT_EQ(liveInk("x.PNG", presentIn({ "x.paperkit", "x.drawing" })), Ink::paperKit);
    EXPECT_EQ(liveInk("x.png", presentIn({ "x.drawing" })), Ink::pencilKit);
    EXPECT_EQ(liveInk("x.png", presentIn({})), std::nullopt);
    bool asked = false;
    // The predicate would say yes to anything, so both the empty result and the untouched flag
    // show that a .jpg is ruled out before a lookup.
    EXPECT_EQ(liveInk("x.jpg", [&](const QString &) { return asked = true; }), std::nullopt);
    EXPECT_FALSE(asked);

    const auto file = liveInkFile("/c/.attachments/x.png", presentIn({ "/c/.attachments/x.drawing" }));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->first, "/c/.attachments/x.drawing");
    EXPECT_EQ(file->second, Ink::pencilKit);
    // The predicate is asked about the full path, so a bare file name does not match.
    EXPECT_EQ(liveInkFile("/c/.attachments/x.png", presentIn({ "x.paperkit" })), std::nullopt);
}

TEST(QHDrawingAttachment, ListingsAndCounts)
{
    // A sidecar is hidden only when its .png is in the same listing; b.paperkit has none and stays
    // visible.
    EXPECT_EQ(hiddenSidecars({ "a.png", "a.drawing", "b.paperkit" }), QSet<QString>({ "a.drawing" }));
    const auto counts = propagatingSidecarCounts({ { "a.png", 3 } }, { "a.drawing", "b.drawing" });
    EXPECT_EQ(counts.value("a.drawing"), 3);
    // A sidecar whose image has no count gets an entry of 0. The default of -1 tells that entry
    // from a missing one.
    EXPECT_EQ(counts.value("b.drawing", -1), 0);
    EXPECT_EQ(counts.value("a.png"), 3);
}

TEST(QHDrawingAttachment, SidecarMoves)
{
    // An empty list means there is nothing to move along, while no value means the rename must not
    // go ahead. Only sidecars that exist are listed.
    const auto moves = sidecarMoves("a.png", "b.png", presentIn({ "a.png", "a.paperkit" }));
    ASSERT_TRUE(moves);
    EXPECT_EQ(*moves, QList<Move>({ { "a.paperkit", "b.paperkit" } }));
    const auto both = sidecarMoves("a.png", "b.PNG", presentIn({ "a.paperkit", "a.drawing" }));
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, QList<Move>({ { "a.drawing", "b.drawing" }, { "a.paperkit", "b.paperkit" } }));
    // b.paperkit is already there and would be overwritten, so no moves are given.
    EXPECT_EQ(sidecarMoves("a.png", "b.png", presentIn({ "a.paperkit", "b.paperkit" })), std::nullopt);
    // A .jpg cannot have a sidecar, so the ink of a.png would lose its image. Without ink, as in
    // the last case, the same rename is fine.
    EXPECT_EQ(sidecarMoves("a.png", "b.jpg", presentIn({ "a.paperkit" })), std::nullopt);
    EXPECT_EQ(sidecarMoves("a.jpg", "b.jpg", presentIn({ "a.paperkit" })), QList<Move>());
    EXPECT_EQ(sidecarMoves("a.png", "b.jpg", presentIn({})), QList<Move>());
}

TEST(QHDrawingAttachment, PairedNames)
{
    // The name asked about comes first, followed by its partners; a file that cannot be part of a
    // pair stands alone.
    EXPECT_EQ(pairedNames("a.paperkit"), QStringList({ "a.paperkit", "a.png", "a.drawing" }));
    EXPECT_EQ(pairedNames("a.png"), QStringList({ "a.png", "a.drawing", "a.paperkit" }));
    EXPECT_EQ(pairedNames("a.pdf"), QStringList({ "a.pdf" }));
}
