#pragma once
// The scheduled export of collections into the export folder: whether one is due, the run that
// writes an archive and keeps only the newest few, and their order. Log lines go to the process
// log with the "[QHExport]" mark.

#include "Quillhive/Settings/QHExportFrequency.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QHScheduledExport {
public:
    enum class Decision {
        // Nothing to do and nothing logged: scheduled exports are off or run at quit.
        idle,
        // Logged why not: one is running, the last is recent or today's attempt was made.
        notNow,
        // An export should start now.
        due,
    };
    struct DueCheck {
        bool enabled = false;
        QHExportFrequency frequency = QHExportFrequency::weekly;
        bool inProgress = false;
        std::optional<QDateTime> lastExport;
        std::optional<QDateTime> lastAttempt;
    };
    // Whether an export is due at `now` (local calendar days); logs the reason when it is not.
    static Decision decide(const DueCheck &check, const QDateTime &now);

    // "Quillhive Export yyyy-MM-dd HHmm.zip" at the moment given.
    static QString archiveName(const QDateTime &at);

    // Runs the work that writes folder/archiveName and, when it succeeds, prunes the folder down
    // to the newest retentionCount archives. Logs the start (where it runs), a failure or the
    // completion with the seconds it took. True when the work succeeded; never throws.
    static bool perform(const QString &folder, const QString &archiveName, qint64 retentionCount,
        const std::function<void()> &work);
    // Removes the scheduled archives of the folder beyond the newest `keeping` (at least one is
    // kept), oldest last in the listing order of removal; files of other names stay.
    static void prune(const QString &folder, qint64 keeping);
    // Whether archive a was made after archive b; an undated file counts as the oldest.
    static bool isCreatedLater(const QString &a, const QString &b);
};
