// The delegate's fixed sort orders and the small list transforms its index operations share.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/NoteFormat/QHFileDates.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Orders files and note references by date and reshapes lists for the delegate's index work. The
// four sorts work in place and send missing dates through one far-past fallback, so undated
// entries land at the end. The other functions leave their inputs alone and return new lists,
// apart from the last, which tests the active collection.
QDateTime distantPast()
{
    // This negative count lies far before 1970, so an entry without a date ranks behind ordinary
    // file dates.
    return QDateTime::fromMSecsSinceEpoch(-62135596800000LL, Qt::UTC);
}

QDateTime orDistantPast(const QDateTime &date)
{
    return date.isValid() ? date : distantPast();
}

} // namespace

void AppDelegate::newestCreatedFirst(QStringList &files)
{
    // Equal dates, including several missing ones, keep their incoming order. A file system that
    // records no birth time yields an invalid date, which the fallback turns into a comparable
    // one.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return orDistantPast(QFileInfo(a).birthTime()) > orDistantPast(QFileInfo(b).birthTime());
    });
}

void AppDelegate::newestModifiedFirst(QStringList &files)
{
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return qhContentModificationDate(a).value_or(distantPast())
            > qhContentModificationDate(b).value_or(distantPast());
    });
}

bool AppDelegate::isNewer(const QHDocumentReference &a, const QHDocumentReference &b)
{
    // The comparison must stay strict: for two undated references it answers false both ways, as
    // std::stable_sort requires of equal elements.
    return orDistantPast(a.modifiedDate) > orDistantPast(b.modifiedDate);
}

void AppDelegate::referencesNewestFirst(QList<QHDocumentReference> &references)
{
    std::stable_sort(references.begin(), references.end(), isNewer);
}

void AppDelegate::scannedFilesNewestFirst(QList<ScannedFile> &files)
{
    std::stable_sort(files.begin(), files.end(), [](const ScannedFile &a, const ScannedFile &b) {
        return orDistantPast(std::get<2>(a)) > orDistantPast(std::get<2>(b));
    });
}

QList<std::pair<QString, std::optional<QString>>> AppDelegate::linkContexts(
    const QList<QString> &titles, const QStringList &lines)
{
    QList<std::pair<QString, std::optional<QString>>> result;
    for (const QString &title : titles) {
        std::optional<QString> context;
        for (const QString &line : lines) {
            // The first matching line wins. A title without a match still gets an entry, with no
            // context, so the result has one entry per title in the same order.
            if (QHWikiLink::firstLinkTo(line, title)) {
                qsizetype start = 0;
                qsizetype end = line.size();
                // Only spaces and tabs are trimmed: for "  see A " start stops at 2 and end at 7,
                // leaving "see A".
                const auto horizontal = [](QChar c) { return c == u' ' || c == u'\t'; };
                while (start < end && horizontal(line[start]))
                    ++start;
                while (end > start && horizontal(line[end - 1]))
                    --end;
                context = line.mid(start, end - start);
                break;
            }
        }
        result.append({ title, context });
    }
    return result;
}

QList<QHFileFrontMatter::TaskEntry> AppDelegate::taskEntries(const QHash<qint64, QUuid> &ids)
{
    QList<QHFileFrontMatter::TaskEntry> entries;
    entries.reserve(ids.size());
    // QHash iterates in no particular order, so callers can't rely on the order of the entries.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        entries.append({ it.key(), it.value(), std::nullopt });
    return entries;
}

QStringList AppDelegate::referencePaths(const QHash<QUuid, QHDocumentReference> &references)
{
    QStringList paths;
    for (const QHDocumentReference &reference : references)
        paths.append(QFileInfo(reference.fileURL).filePath());
    return paths;
}

QStringList AppDelegate::nonEmptyStrings(const QStringList &texts)
{
    QStringList kept;
    std::copy_if(texts.cbegin(), texts.cend(), std::back_inserter(kept), [](const QString &t) { return !t.isEmpty(); });
    return kept;
}

bool AppDelegate::isDefaultCollectionLocal()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    // Testing active first keeps the two dereferences from running when no collection is active.
    return active && active->isDefault && !active->isCloudSynced;
}

