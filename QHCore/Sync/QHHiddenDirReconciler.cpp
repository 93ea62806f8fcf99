/*
 * Works through a collection root in one pass: reconcile groups the dot entries that parseForkName
 * accepts by base name, sees to the real folder and hands each fork's items to mergeItem. An item
 * is moved over, dropped as a byte-for-byte duplicate, moved under a recovered name, or left
 * behind with an error. The fork is then listed again to decide whether it can go. Outcomes gather
 * in one Report; with dryRun set they are recorded without changing the disk.
 */
#include "QHHiddenDirReconciler.h"

#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHFolderListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>

#include <algorithm>

Q_LOGGING_CATEGORY(qhReconcileLog, "com.quillhive.reconcile", QtInfoMsg)

namespace {

const QString dsStore = QStringLiteral(".DS_Store");

// None means the folder is not there; an empty list means nothing was found in it. Hidden and
// System bring in dot files and broken links, so that a fork holding only those is not taken for
// an empty one and removed.
std::optional<QStringList> entryNames(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// The names in the folder that start with a dot: the forks of the managed folders are among them.
std::optional<QStringList> hiddenEntryNames(const QString &folder)
{
    const auto entries
        = QHFolderListing::entries(folder, [](std::string_view name, bool) { return name.starts_with('.'); });
    if (!entries)
        return std::nullopt;
    QStringList names;
    for (const QHFolderListing::Entry &entry : *entries)
        names.append(entry.name);
    return names;
}

// A link whose target is gone fails QFileInfo::exists() yet still occupies its name, so it counts
// as existing here; otherwise a move could aim at a taken name.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

int QHHiddenDirReconciler::Report::count(Move::Kind kind) const
{
    return int(std::count_if(moves.begin(), moves.end(), [kind](const Move &move) { return move.kind == kind; }));
}

const QStringList &QHHiddenDirReconciler::managedHiddenDirectories()
{
    static const QStringList names { ".daily", ".queries", ".dbviews", ".attachments", ".templates", ".config",
        ".searches", ".properties" };
    return names;
}

QString QHHiddenDirReconciler::kindName(Move::Kind kind)
{
    switch (kind) {
    case Move::Kind::moved:
        return QStringLiteral("moved");
    case Move::Kind::deletedDuplicate:
        return QStringLiteral("deletedDuplicate");
    case Move::Kind::recoveredCollision:
        return QStringLiteral("recoveredCollision");
    }
    return {};
}

// Splits at the last space and reads the rest as the number: ".daily 2" gives (".daily", 2). A
// name without a space, a number below 2 or a base that is not a managed folder gives none, so the
// real ".daily" is never taken for a fork.
std::optional<std::pair<QString, int>> QHHiddenDirReconciler::parseForkName(const QString &name)
{
    const qsizetype space = name.lastIndexOf(u' ');
    if (space < 0)
        return std::nullopt;
    bool ok = false;
    const int number = name.mid(space + 1).toInt(&ok);
    if (!ok || number <= 1)
        return std::nullopt;
    const QString base = name.left(space);
    if (!managedHiddenDirectories().contains(base))
        return std::nullopt;
    return std::make_pair(base, number);
}

QHHiddenDirReconciler::Report QHHiddenDirReconciler::reconcile(const QString &containerURL, bool dryRun)
{
    Report report;
    const auto names = hiddenEntryNames(containerURL);
    if (!names)
        return report;
    QMap<QString, QStringList> forks;
    int total = 0;
    for (const QString &name : *names) {
        if (const auto fork = parseForkName(name)) {
            forks[fork->first].append(name);
            ++total;
        }
    }
    if (forks.isEmpty())
        return report;
    qCInfo(qhReconcileLog, "Reconciling %d forked hidden dir(s)%s", total, dryRun ? " (DRY RUN)" : "");

    const QDir root(containerURL);
    for (auto entry = forks.begin(); entry != forks.end(); ++entry) {
        const QString &baseName = entry.key();
        const QString realFolder = root.filePath(baseName);
        if (!dryRun)
            ensureDirectoryExists(realFolder);
        QStringList names = entry.value();
        // Fixes the order, since the first fork to bring an item gets its plain name and later
        // ones meet a collision. This is text order: ".daily 10" comes before ".daily 2".
        std::sort(names.begin(), names.end());
        for (const QString &forkName : names) {
            report.forksProcessed.append(forkName);
            const QString fork = root.filePath(forkName);
            for (const QString &itemName : entryNames(fork).value_or(QStringList())) {
                if (itemName == dsStore)
                    continue;
                // Caught per item, so one that cannot be merged becomes an error line and the rest
                // of the fork is still tried.
                try {
                    mergeItem(QDir(fork).filePath(itemName), realFolder, baseName, dryRun, report);
                } catch (const std::exception &error) {
                    report.errors.append(
                        forkName + u'/' + itemName + QStringLiteral(": ") + QString::fromUtf8(error.what()));
                }
            }
            // Listed again because removal is recursive: an item left by an error, or one that
            // appeared meanwhile, must keep the fork. No list means the entry is not a folder or
            // is gone, and nothing is removed.
            const auto remaining = entryNames(fork);
            if (!remaining)
                continue;
            const qsizetype left = std::count_if(
                remaining->begin(), remaining->end(), [](const QString &name) { return name != dsStore; });
            if (left > 0) {
                report.errors.append(QStringLiteral("%1: left in place — %2 unmerged item(s)").arg(forkName).arg(left));
                continue;
            }
            if (!dryRun)
                removeFork(fork);
            report.forksRemoved.append(forkName);
        }
    }
    qCInfo(qhReconcileLog, "Reconcile done: moved=%d dupes=%d recovered=%d forksRemoved=%d errors=%d",
        report.movedCount(), report.duplicateCount(), report.recoveredCount(), int(report.forksRemoved.size()),
        int(report.errors.size()));
    return report;
}

void QHHiddenDirReconciler::mergeItem(
    const QString &item, const QString &realFolder, const QString &baseName, bool dryRun, Report &report)
{
    const QString name = QFileInfo(item).fileName();
    const QString destination = QDir(realFolder).filePath(name);
    if (!exists(destination)) {
        if (!dryRun)
            coordinatedMove(item, destination);
        report.moves.append({ item, destination, Move::Kind::moved });
        return;
    }
    // Gives no bytes for a folder, and the comparison below needs bytes from both sides. Folders
    // of the same name are therefore never duplicates and go on to the collision handling.
    const auto bytesOf = [](const QString &path) -> std::optional<QByteArray> {
        if (QFileInfo(path).isDir())
            return std::nullopt;
        return QHFileAvailability::dataIfSafeToReadNow(path);
    };
    const auto mine = bytesOf(item);
    const auto theirs = bytesOf(destination);
    if (mine && theirs && *mine == *theirs) {
        if (!dryRun)
            QFile::remove(item);
        report.moves.append({ item, destination, Move::Kind::deletedDuplicate });
        return;
    }
    // The item stays in the fork, so reconcile finds it left over and keeps that fork.
    if (baseName == u".daily") {
        report.errors.append(QStringLiteral(".daily/") + name
            + QStringLiteral(": differs from the existing daily note — left in the conflict copy for manual review "
                             "(daily notes can't be renamed)"));
        return;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
    // Looks for a free name: a differing plan.md becomes "plan (recovered).md", or "plan
    // (recovered 2).md" if that is taken, and so on. Only the last suffix is split off, so
    // a.tar.gz gives "a.tar (recovered).gz".
    QString candidate = QDir(realFolder).filePath(stem + QStringLiteral(" (recovered)") + suffix);
    for (int number = 2; exists(candidate); ++number)
        candidate = QDir(realFolder).filePath(stem + QStringLiteral(" (recovered %1)").arg(number) + suffix);
    if (!dryRun)
        coordinatedMove(item, candidate);
    report.moves.append({ item, candidate, Move::Kind::recoveredCollision });
}

void QHHiddenDirReconciler::coordinatedMove(const QString &from, const QString &to)
{
    // Both ends are held in one fixed order, as every two-path operation does.
    const bool fromFirst = QHFileCoordinator::coordinationKey(from) <= QHFileCoordinator::coordinationKey(to);
    const QString &first = fromFirst ? from : to;
    const QString &second = fromFirst ? to : from;
    // Carries a refusal for the second path out of the callback, to be thrown after the outer call
    // has returned.
    std::optional<QHSystemError> inner;
    const auto refused = QHFileCoordinator::coordinateWriting(first, [&](const QString &) {
        inner = QHFileCoordinator::coordinateWriting(
            second, [&](const QString &) { QHFileCreate::moveWithoutReplacing(from, to); });
    });
    if (refused)
        throw *refused;
    if (inner)
        throw *inner;
}

void QHHiddenDirReconciler::removeFork(const QString &fork)
{
    try {
        QHFileCoordinator::coordinateWriting(fork, [](const QString &path) { QDir(path).removeRecursively(); });
    } catch (const std::exception &) {
    }
}

// Outside a cloud container the folder is simply made. Inside one, a folder missing from the disk
// may still be known to the container, so the parent's names are read through the coordinator
// first.
bool QHHiddenDirReconciler::ensureDirectoryExists(const QString &folder)
{
    if (exists(folder))
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    const auto ubiquity = QHUbiquity::shared();
    if (!ubiquity || !ubiquity->isUbiquitousItem(parent)) {
        QDir().mkpath(folder);
        return exists(folder);
    }
    std::optional<QStringList> listed;
    QHFileCoordinator::coordinateReading(parent, [&](const QString &path) { listed = entryNames(path); });
    const QString name = QFileInfo(folder).fileName();
    // Without a listing it is unknown whether the container has the folder, so none is made.
    if (!listed) {
        qCInfo(qhReconcileLog, "ensureDirectoryExists: container unreadable, skipping create of %s", qPrintable(name));
        return false;
    }
    // True here means that the name is known and its download was requested, not that the folder
    // is on the disk yet.
    if (listed->contains(name)) {
        ubiquity->startDownloading(folder);
        return true;
    }
    QHFileCoordinator::coordinateWriting(folder, [](const QString &path) { QDir().mkpath(path); });
    return exists(folder);
}
