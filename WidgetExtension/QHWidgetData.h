#pragma once
// The snapshot the application writes for quillhive-widget ("widget-data.json" in the group
// folder): its three records, their JSON form and where the file lives. One source, compiled into
// the application (which writes it) and the widget (which only reads it), so the two cannot drift.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One of the most recently modified notes.
struct WidgetNote {
    QUuid id;
    QString title;
    // The first meaningful line of the body; empty when there is none, but always written.
    QString subtitle;
    QDateTime modifiedDate;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 overdueTaskCount = 0;

    friend bool operator==(const WidgetNote &, const WidgetNote &) = default;
};

// One due task: overdue, due today or due in the week after.
struct WidgetTask {
    QUuid id;
    std::optional<QUuid> noteID;
    QString noteTitle;
    QString text;
    std::optional<QDateTime> dateDue;
    // As the index stores it.
    qint64 priority = 0;
    // At the moment the snapshot was built.
    bool isOverdue = false;

    friend bool operator==(const WidgetTask &, const WidgetTask &) = default;
};

struct QHWidgetData {
    QDateTime lastUpdated;
    // Newest first.
    QList<WidgetNote> recentNotes;
    // The overdue tasks, then today's, then the upcoming ones, each by due date.
    QList<WidgetTask> dueSoonTasks;
    // Totals of the three groups, not only of the listed tasks; the application always writes
    // them, the format lets them be absent.
    std::optional<qint64> overdueCount;
    std::optional<qint64> todayCount;
    std::optional<qint64> upcomingCount;

    friend bool operator==(const QHWidgetData &, const QHWidgetData &) = default;

    // Compact UTF-8 JSON: dates as "2026-03-01T09:05:00Z", identifiers upper case, absent
    // optional fields left out.
    QByteArray encoded() const;
    // The snapshot the bytes hold; none when they are not one: not JSON, a required key missing
    // or null, a value of the wrong JSON type, a date with a fraction of a second. Keys the
    // records do not define are ignored.
    static std::optional<QHWidgetData> decode(const QByteArray &bytes);

    // What the widget shows without a usable file: no notes, no tasks, the three counts 0. Built
    // once, at first use, so its moment stays the same for the rest of the run.
    static const QHWidgetData &empty();
    // The sample the widget shows as a preview: three notes and three tasks dated from the moment
    // of first use, no counts, identifiers made once per run.
    static const QHWidgetData &placeholder();
};

// "widget-data.json" in the group folder (~/.local/share/Quillhive/group, following
// XDG_DATA_HOME), which is made when missing; none when there is no such folder and none can be made.
std::optional<QString> widgetDataURL();

// The snapshot in the file; none when there is no file or it does not decode.
std::optional<QHWidgetData> readWidgetDataFile();
// The snapshot in the file, or QHWidgetData::empty() when there is none.
QHWidgetData readWidgetData();

// The links a widget opens: the note by its identifier; the task with its note, or, when the note
// is unknown, the note by its title, sent as one query value.
QUrl widgetNoteLink(const WidgetNote &note);
QUrl widgetTaskLink(const WidgetTask &task);
