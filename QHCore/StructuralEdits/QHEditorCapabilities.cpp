/*
 * Maps a document kind to a fixed set of editor switches; all() is the collection-note set, and
 * allowingAttachments() changes a copy, leaving the original as it was.
 */
#include "QHCore/StructuralEdits/QHEditorCapabilities.h"

QHEditorCapabilities::QHEditorCapabilities(bool collectionFeatures, bool tables, bool richTaskStates,
    bool taskDueAndPriority, bool footnotesAndComments, bool autoDoneTimestamp, bool nativeTaskAttributes,
    bool admonitions, std::optional<bool> attachments)
    : collectionFeatures(collectionFeatures)
    , tables(tables)
    , richTaskStates(richTaskStates)
    , taskDueAndPriority(taskDueAndPriority)
    , footnotesAndComments(footnotesAndComments)
    , autoDoneTimestamp(autoDoneTimestamp)
    , nativeTaskAttributes(nativeTaskAttributes)
    , admonitions(admonitions)
    , attachments(attachments.value_or(collectionFeatures))
{
}

QHEditorCapabilities QHEditorCapabilities::all()
{
    return forKind(QHDocumentKind::collectionNote);
}

QHEditorCapabilities QHEditorCapabilities::forKind(QHDocumentKind kind)
{
    switch (kind) {
    case QHDocumentKind::collectionNote:
        // The flags are matched by position in the constructor's order, so two swapped ones still
        // compile and switch the wrong features.
        return { true, true, true, true, true, false, false, true, true };
    case QHDocumentKind::externalMarkdown:
        return { false, true, false, false, true, false, false, true, false };
    case QHDocumentKind::externalBike:
        return { false, false, true, false, false, true, true, true, false };
    }
    // Reached only by a value outside the enum; the member defaults then equal the collection-note
    // set.
    return {};
}

QHEditorCapabilities QHEditorCapabilities::allowingAttachments() const
{
    QHEditorCapabilities copy = *this;
    copy.attachments = true;
    return copy;
}
