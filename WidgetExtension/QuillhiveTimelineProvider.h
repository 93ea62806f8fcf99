#pragma once
// What a widget window shows and when it changes: each entry carries a whole snapshot and the
// moment it was read. The provider reads the snapshot afresh whenever Quillhive replaces the file
// (it renames a new file over the old one, so the group folder is watched, not the file) and every
// 15 minutes, and ticks at each new minute so that relative times and due sections follow the
// clock between snapshots.

#include "QHWidgetData.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

struct QuillhiveEntry {
    QDateTime date;
    QHWidgetData data;
};

class QuillhiveTimelineProvider : public QObject {
    Q_OBJECT

public:
    // A preview shows the sample data and reads no file.
    explicit QuillhiveTimelineProvider(bool preview, QObject *parent = nullptr);

    // The sample entry, made now; touches no file.
    static QuillhiveEntry placeholder();
    // The sample when previewing, else the file's snapshot; not on the main thread.
    static QuillhiveEntry snapshot(bool preview);

    // Whether this program's own executable has been deleted while it runs.
    static bool executableDeleted();

    // The latest entry: the sample or the empty snapshot until the first read has come back.
    const QuillhiveEntry &entry() const { return m_entry; }
    // Reads the file again, off the main thread; called by the watch and the timer.
    void reload();

    static constexpr int kReloadMinutes = 15;

signals:
    void entryChanged();
    void minutePassed();

private:
    void watch();
    void armMinuteTick();
    void take(quint64 generation, const QuillhiveEntry &entry, bool executableGone);

    const bool m_preview;
    QuillhiveEntry m_entry;
    QFileSystemWatcher m_watcher;
    QTimer m_reloadTimer;
    QTimer m_minuteTimer;
    // Each read is numbered; a read that comes back after a later one has started is dropped.
    quint64 m_started = 0;
    quint64 m_taken = 0;
};
