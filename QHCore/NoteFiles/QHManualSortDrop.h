#pragma once
// Turns one drop in a hand-ordered note list into rank writes: the dropped note gets a rank
// between its new neighbours, after the list is first ranked in its shown order when it has no
// ranks, or ranked afresh when no rank fits between the neighbours.

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QHModelContext;
class QHModelStore;

class QHManualSortDrop {
public:
    struct Placement {
        QUuid primaryID;
        // The other notes in their shown order, without the dropped one.
        QList<QUuid> others;
        // Before which of the others the note goes; clamped to the list.
        qsizetype insertIndex = 0;
        // The list's key in the notes' rank maps.
        QString contextKey;
    };

    struct Entry {
        std::optional<QString> url;
        std::optional<QString> rank;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr qsizetype lookUpBatchSize = 500;

    static QHash<QUuid, Entry> lookUp(const QList<QUuid> &ids, const QString &contextKey, QHModelContext &context);
    // Whether the dropped note's new rank was written. Blocks on file input and output: call it
    // off the main thread.
    static bool perform(const Placement &placement, const std::shared_ptr<QHModelStore> &container);
};
