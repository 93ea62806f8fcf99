/*
 * Decides whether a periodic archive is due, runs the work that writes it and thins out older
 * archives. Apart from its log lines, decide depends only on the state it is given, so the caller
 * must keep the last export, the last attempt and the running flag up to date. perform brackets
 * the work with access to the folder, turns a QHError or standard exception into a false result
 * and calls prune only after success. prune picks archives by name and orders them with
 * isCreatedLater.
 */
#include "QHScheduledExport.h"

#include "QHCore/Export/QHCollectionExporter.h"
#include "QHPlatform/QHFolderBookmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

#include <algorithm>

namespace {

const QLatin1String archivePrefix("Quillhive Export");

QString frequencyName(QHExportFrequency frequency)
{
    switch (frequency) {
    case QHExportFrequency::daily:
        return QStringLiteral("daily");
    case QHExportFrequency::weekly:
        return QStringLiteral("weekly");
    case QHExportFrequency::onQuit:
        return QStringLiteral("onQuit");
    }
    return {};
}

// Whole days from one moment to a later one by the local calendar.
qint64 wholeDays(const QDateTime &from, const QDateTime &to)
{
    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    qint64 days = start.date().daysTo(end.date());
    // The date difference also counts a last day that is not complete yet: Monday 10:00 to the
    // next Monday 09:00 gives 7, but 10:00 on that Monday is later than the end, so 6 remain.
    if (days > 0 && start.addDays(days) > end)
        --days;
    else if (days < 0 && start.addDays(days) < end)
        ++days;
    return days;
}

bool sameLocalDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QDateTime creationDate(const QString &path)
{
    // Archives are written once: their last change is when they were made.
    const QDateTime modified = QFileInfo(path).lastModified();
    // Year 1 sorts behind real archive dates, so a file without a readable time is among the first
    // to be pruned.
    return modified.isValid() ? modified : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

QHScheduledExport::Decision QHScheduledExport::decide(const DueCheck &check, const QDateTime &now)
{
    if (!check.enabled || check.frequency == QHExportFrequency::onQuit)
        return Decision::idle;
    if (check.inProgress) {
        qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export: one is running \u2014 not checked");
        return Decision::notNow;
    }
    // Without a recorded export the schedule counts as due, subject to the check of today's
    // attempt.
    if (check.lastExport) {
        // Daily compares dates only, so an export at 23:50 makes the next one due at 00:05. Weekly
        // needs 7 full days: 6 days and 23 hours still count as 6.
        const bool due = check.frequency == QHExportFrequency::daily ? !sameLocalDay(*check.lastExport, now)
                                                                     : wholeDays(*check.lastExport, now) > 6;
        if (!due) {
            qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export not due (") + frequencyName(check.frequency)
                    + QStringLiteral("): the last one was ")
                    + check.lastExport->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
            return Decision::notNow;
        }
    }
    // An attempt that led to no recorded export blocks further tries until the local date changes,
    // so a failing export is not repeated at each check.
    if (check.lastAttempt && sameLocalDay(*check.lastAttempt, now)) {
        qInfo().noquote()
            << QStringLiteral("[QHExport] Scheduled export due, but already tried today \u2014 the next try is tomorrow");
        return Decision::notNow;
    }
    return Decision::due;
}

QString QHScheduledExport::archiveName(const QDateTime &at)
{
    return QHCollectionExporter::defaultExportName(std::nullopt, at) + QStringLiteral(".zip");
}

bool QHScheduledExport::perform(
    const QString &folder, const QString &archiveName, qint64 retentionCount, const std::function<void()> &work)
{
    QHFolderBookmark::startAccessing(folder);
    QElapsedTimer elapsed;
    elapsed.start();
    const QCoreApplication *application = QCoreApplication::instance();
    const bool onMain = application && QThread::currentThread() == application->thread();
    qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export started ")
            + (onMain ? QStringLiteral("on the main thread (quitting)") : QStringLiteral("in the background"))
            + QStringLiteral(": ") + archiveName;
    bool succeeded = false;
    try {
        work();
        succeeded = true;
    } catch (const QHError &error) {
        qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export failed: ") + error.errorDescription();
    } catch (const std::exception &error) {
        qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export failed: ") + QString::fromUtf8(error.what());
    }
    // Older archives go only after a new one was written; a failed run leaves them in place.
    if (succeeded) {
        prune(folder, retentionCount);
        qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export completed: ") + archiveName + QStringLiteral(" (")
                + QString::number(double(elapsed.elapsed()) / 1000.0, 'f', 1) + QStringLiteral(" s)");
    }
    QHFolderBookmark::stopAccessing(folder);
    return succeeded;
}

void QHScheduledExport::prune(const QString &folder, qint64 keeping)
{
    // A retention below one would remove the archive just written.
    keeping = std::max<qint64>(keeping, 1);
    QStringList archives;
    for (const QFileInfo &item : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (item.fileName().startsWith(archivePrefix) && item.suffix() == QLatin1String("zip"))
            archives.append(item.filePath());
    }
    if (archives.size() <= keeping)
        return;
    // Newest first; equal times keep the name order of the listing.
    std::stable_sort(archives.begin(), archives.end(), &QHScheduledExport::isCreatedLater);
    // With 5 archives and 3 to keep, indexes 3 and 4 are removed, the two oldest.
    for (qsizetype i = keeping; i < archives.size(); ++i) {
        if (QFile::remove(archives[i]))
            qInfo().noquote() << QStringLiteral("[QHExport] Pruned old export: ") + QFileInfo(archives[i]).fileName();
    }
}

bool QHScheduledExport::isCreatedLater(const QString &a, const QString &b)
{
    return creationDate(a) > creationDate(b);
}
