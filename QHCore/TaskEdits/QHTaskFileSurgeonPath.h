#pragma once
// What the task edits of this folder share with the one edit path beyond the surgeon's own
// interface: the object results come back to, the hooks and download wait in force, the reports
// of the last edit, and the index update of a written note. Not for use outside the folder.

#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"

#include <QByteArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(qhTaskEditsLog)

class QObject;

namespace QHTaskFileSurgeonPath {

// The object on whose thread results and completions arrive.
QObject *mainContext();
// The write hook and the download wait in force now (main thread); the waiter may run on the pool.
QHTaskFileSurgeon::PrepareForWrite prepareForWrite();
QHTaskFileSurgeon::DownloadWaiter downloadWaiter();
// Waits for the file with the waiter (none: the real wait). Pool.
QHTaskFileSurgeon::DownloadWait waitForDownload(const QString &path, const QHTaskFileSurgeon::DownloadWaiter &waiter);
// Sets what the last edit reports (main thread).
void report(const std::optional<QString> &reason, const std::optional<QHTaskFileSurgeon::DownloadWait> &notDownloaded);
std::optional<QByteArray> encoded(const QString &text);
// Runs the row update in a fresh context on the store of the collection (none: the one that holds
// the file) and saves it; a failure is logged and left for the note's next sync. Pool.
void updateRow(const QString &path, const std::optional<QUuid> &collectionID,
    const QHTaskFileSurgeon::IndexUpdate &update, const QHTaskFileMap &map);
// Reads the note's task rows again from the written map, when the map knows its note and tracks
// tasks (a "qh-tasks:" line or entries) and the file lies in a collection. Pool.
void syncNoteTasks(const QString &path, const QHTaskFileMap &map);

} // namespace QHTaskFileSurgeonPath
