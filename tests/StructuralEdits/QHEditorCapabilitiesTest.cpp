// Which editor features each kind of document allows.

#include "QHCore/StructuralEdits/QHEditorCapabilities.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Switches = std::array<bool, 9>;

// The order of this list is the order of the nine expected values in each row below, so a switch
// added or moved here has to be added or moved in every row too.
Switches switches(const QHEditorCapabilities &c)
{
    return { c.collectionFeatures, c.tables, c.richTaskStates, c.taskDueAndPriority, c.footnotesAndComments,
        c.autoDoneTimestamp, c.nativeTaskAttributes, c.admonitions, c.attachments };
}

TEST(EditorCapabilities, PerKind)
{
    EXPECT_EQ(switches(QHEditorCapabilities::forKind(QHDocumentKind::collectionNote)),
        (Switches { true, true, true, true, true, false, false, true, true }));
    EXPECT_EQ(switches(QHEditorCapabilities::forKind(QHDocumentKind::externalMarkdown)),
        (Switches { false, true, false, false, true, false, false, true, false }));
    // A Bike outline is the only kind here with native task attributes and automatic done
    // timestamps, while it has no tables, footnotes or comments.
    EXPECT_EQ(switches(QHEditorCapabilities::forKind(QHDocumentKind::externalBike)),
        (Switches { false, false, true, false, false, true, true, true, false }));
    // The full set is the collection note's set, not nine times true: the done timestamp and the
    // native task attributes are off in it.
    EXPECT_EQ(QHEditorCapabilities::all(), QHEditorCapabilities::forKind(QHDocumentKind::collectionNote));
    EXPECT_NE(QHEditorCapabilities::all(), QHEditorCapabilities::forKind(QHDocumentKind::externalBike));
    EXPECT_EQ(QHEditorCapabilities(), QHEditorCapabilities::all());
}

TEST(EditorCapabilities, Attachments)
{
    const QHEditorCapabilities markdown = QHEditorCapabilities::forKind(QHDocumentKind::externalMarkdown);
    // Starting from a copy and changing one switch shows that allowingAttachments() leaves the
    // other eight as they were.
    QHEditorCapabilities expected = markdown;
    expected.attachments = true;
    EXPECT_EQ(markdown.allowingAttachments(), expected);

    // With eight arguments the attachments switch follows the first argument, true here and false
    // in the next line; a ninth argument overrides it.
    EXPECT_TRUE(QHEditorCapabilities(true, true, true, true, true, false, false, true).attachments);
    EXPECT_FALSE(QHEditorCapabilities(false, true, true, true, true, false, false, true).attachments);
    EXPECT_FALSE(QHEditorCapabilities(true, true, true, true, true, false, false, true, false).attachments);
}

} // namespace
