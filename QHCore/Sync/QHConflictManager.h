#pragma once
// The queue of sync conflicts waiting for the user: one entry per note file, holding both texts,
// both front matters and their comparisons. It only records and hands out conflicts; callers
// read and write the files and their versions.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class QHConflictManager : public QObject {
    Q_OBJECT
public:
    struct PendingConflict {
        QUuid id {};
        // "Untitled" when the note has no name.
        QString noteTitle {};
        QString fileURL {};
        // The bodies below the front matters: mine is the local note, theirs the conflict version.
        QString myText {};
        QString theirText {};
        QHFileFrontMatter myFrontMatter {};
        QHFileFrontMatter theirFrontMatter {};
        std::optional<QDateTime> theirModDate {};
        std::optional<QString> theirDevice {};
        QList<QHLineDiff::DiffLine> diffLines {};
        QHLineDiff::DiffSummary diffSummary {};
        QList<QHPropertyDiff::PropertyChange> propertyChanges {};
        QHPropertyDiff::PropertyDiffSummary propertySummary {};
        QDateTime dateDetected {};
        bool isSnoozed = false;
    };

    // "qhConflictsChanged", posted on the default center with the manager as object.
    static const QString conflictsChangedNotification;

    // Lives for the run; used on the main thread only.
    static QHConflictManager &shared();

    explicit QHConflictManager(QObject *parent = nullptr);

    // In the order of enqueuing; no two entries share a file.
    const QList<PendingConflict> &pending() const { return m_pending; }
    int activeCount() const;
    int totalCount() const;

    // Replaces the entry of the same file in its place, or appends.
    void enqueue(const PendingConflict &conflict);
    void resolve(const QUuid &id);
    void snooze(const QUuid &id);
    void snoozeAll();
    // The whole queue, snoozed entries included, leaving it empty; the caller applies the choice.
    QList<PendingConflict> resolveAllKeepMine();
    QList<PendingConflict> resolveAllKeepTheirs();
    std::optional<PendingConflict> conflict(const QString &fileURL) const;
    bool hasConflict(const QString &fileURL) const;
    std::optional<PendingConflict> resolveByFileURL(const QString &fileURL);
    // Empties the queue without telling anyone (a collection switch redraws everything anyway).
    void clearAll();

private:
    void postChanged();
    QList<PendingConflict> takeAll();

    QList<PendingConflict> m_pending;
};
