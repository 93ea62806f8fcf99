#pragma once
// The editor features that a kind of document allows: the same editor opens notes of a
// collection, plain Markdown files from outside folders and Bike outlines.

#include <optional>

enum class QHDocumentKind { collectionNote, externalMarkdown, externalBike };

struct QHEditorCapabilities {
    bool collectionFeatures = true;
    // The paragraph cache groups table rows into tables only while this is on.
    bool tables = true;
    // Tasks cycle through open, in progress, done and cancelled instead of open and done.
    bool richTaskStates = true;
    bool taskDueAndPriority = true;
    bool footnotesAndComments = true;
    // The completion day of a task is reported to the application instead of stamped on the line.
    bool autoDoneTimestamp = false;
    bool nativeTaskAttributes = false;
    bool admonitions = true;
    bool attachments = true;

    QHEditorCapabilities() = default;
    // attachments left out follows collectionFeatures.
    QHEditorCapabilities(bool collectionFeatures, bool tables, bool richTaskStates, bool taskDueAndPriority,
        bool footnotesAndComments, bool autoDoneTimestamp, bool nativeTaskAttributes, bool admonitions,
        std::optional<bool> attachments = std::nullopt);

    // What a note of a collection allows; autoDoneTimestamp and nativeTaskAttributes stay off.
    static QHEditorCapabilities all();
    static QHEditorCapabilities forKind(QHDocumentKind kind);
    // A copy with attachments on (a Bike outline stored as a package).
    QHEditorCapabilities allowingAttachments() const;

    friend bool operator==(const QHEditorCapabilities &, const QHEditorCapabilities &) = default;
};
