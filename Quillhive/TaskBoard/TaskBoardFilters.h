#pragma once
// What the board's control strip keeps of the tasks, and the plain values a refresh reads off the
// main thread: every card of the index, the tag texts with their icons, and which cards pass the
// filters. Touches nothing of the board, so it runs on any thread.

#include "Quillhive/TaskBoard/TaskCard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct TaskBoardFilters {
    // Raw statuses; empty keeps every status.
    QSet<qint64> statuses;
    // Projects, each with the projects under it; the empty name stands for no project.
    QSet<QString> projects;
    // A tag path with the tags under it.
    std::optional<QString> tagPath;
    // Contexts without their "@"; the empty name stands for no context.
    QSet<QString> contexts;
    // As typed; it filters trimmed of spaces and tabs.
    QString text;
    // Set when the board is embedded for a fixed set of tasks.
    std::optional<QSet<QUuid>> scope;

    // The text the free-text filter looks for.
    QString needle() const;
};

// One tag of the index as the board's tag box and tag filter use it.
struct TaskBoardTag {
    QString text;
    std::optional<QString> symbolName;
    std::optional<QString> tintColorName;
    friend bool operator==(const TaskBoardTag &, const TaskBoardTag &) = default;
};

namespace TaskBoardFiltering {

// The cards that pass every filter but the scope, in their order. The notes carrying the tag
// filter's tags are given when a tag filter is set.
QList<TaskCard> filtered(const QList<TaskCard> &cards, const TaskBoardFilters &filters, const QSet<QUuid> &tagNotes);
// The filtered cards within the scope, when one is set.
QList<TaskCard> scoped(const QList<TaskCard> &cards, const std::optional<QSet<QUuid>> &scope);
// How many cards carry each context; empty contexts are not counted.
QHash<QString, int> contextCounts(const QList<TaskCard> &cards);
// Whether a tag text is the path or lies under it: "a" takes "a" and "a/b", not "ab".
bool tagIsUnder(const QString &tag, const QString &path);
// Every tag path with its ancestors, once each, in the user's order without regard to case.
QStringList tagPaths(const QList<TaskBoardTag> &tags);
// The tag box's text as a tag filter: none when blank, a known path as typed, else the first
// known path that contains it without regard to case, else the text itself (which no note has).
std::optional<QString> tagFilter(const QString &typed, const QStringList &knownPaths);

} // namespace TaskBoardFiltering
