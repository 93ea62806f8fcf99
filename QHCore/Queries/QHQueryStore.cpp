/*
 * Keeps each saved query in a JSON file of its own and turns those files back into queries. A read
 * goes from path to bytes to JSON to query, and ends by laying the built-in definition's rules
 * over what the file held. Listing first pulls in files from the older folder, then leaves one
 * query per id and sorts by creation date. Saving and removing let their errors out, while moving
 * old files and installing defaults catch QHError file by file and go on. Besides the folder, a
 * settings list remembers which collections already got the built-in queries.
 */
#include "QHQueryStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/Queries/QHStoreForkHealer.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

QFileInfoList listing(const QString &folder)
{
    // Hidden files are listed too; a cloud placeholder then drops out by its extension.
    return QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// The stored rules of a built-in query give way to its definition's.
QHSavedQuery overlaid(QHSavedQuery query)
{
    // The match is by id, not by name or by the isBuiltIn flag, so a renamed built-in query still
    // gets its rules back, and a query with any other id passes through unchanged.
    for (const QHSavedQuery &definition : QHQueryStore::builtInDefinitions()) {
        if (definition.id == query.id) {
            query.combiner = definition.combiner;
            query.rules = definition.rules;
            query.taskGroup = definition.taskGroup;
            break;
        }
    }
    return query;
}

void report(const QByteArray &line)
{
    // Written by byte count, so the caller supplies the line break; the flush makes the line
    // appear at once even when standard output is a buffered pipe.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

QHQueryStore &QHQueryStore::shared()
{
    static QHQueryStore store;
    return store;
}

const QUuid &QHQueryStore::overdueQueryID()
{
    // The three ids name the files on disk and tie them to their definitions. Changing one would
    // turn the existing file into an ordinary query and leave the definition without its file.
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    return id;
}

const QUuid &QHQueryStore::dueTodayQueryID()
{
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-000000000002"));
    return id;
}

const QUuid &QHQueryStore::thisWeekQueryID()
{
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-000000000003"));
    return id;
}

const QSet<QUuid> &QHQueryStore::builtInQueryIDs()
{
    static const QSet<QUuid> ids { overdueQueryID(), dueTodayQueryID(), thisWeekQueryID() };
    return ids;
}

const QList<QHSavedQuery> &QHQueryStore::builtInDefinitions()
{
    static const QList<QHSavedQuery> definitions = [] {
        // The parsed date is dereferenced unchecked, so each text passed here must be a valid
        // internet date-time.
        const auto date = [](const char *text) { return *QHInternetDateTime::parse(QString::fromLatin1(text)); };
        // The three creation dates lie one second apart. Since loadAll sorts by that date, they
        // fix the order Overdue, Due Today, Due This Week and put these ahead of queries created
        // later.
        QHSavedQuery overdue(overdueQueryID(), QStringLiteral("Overdue"), QHSavedQuery::Combiner::all,
            { { Field::taskDueDate, Operator::isOverdue, {} } }, date("2001-01-01T00:00:00Z"));
        QHSavedQuery dueToday(dueTodayQueryID(), QStringLiteral("Due Today"), QHSavedQuery::Combiner::all,
            { { Field::taskDueDate, Operator::isToday, {} } }, date("2001-01-01T00:00:01Z"));
        QHSavedQuery thisWeek(thisWeekQueryID(), QStringLiteral("Due This Week"), QHSavedQuery::Combiner::all, {},
            date("2001-01-01T00:00:02Z"));
        // Both rules go into the task group because one task has to be uncompleted and due in
        // time. As plain note rules they would not be tied to the same task.
        thisWeek.taskGroup = QHTaskRuleGroup { { { Field::taskCompletion, Operator::isFalse, {} },
            { Field::taskDueDate, Operator::beforeDaysFromToday, QStringLiteral("7") } } };
        return QList<QHSavedQuery> { overdue, dueToday, thisWeek };
    }();
    return definitions;
}

bool QHQueryStore::isBuiltIn(const QUuid &id)
{
    return builtInQueryIDs().contains(id);
}

QString QHQueryStore::directory() const
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.queries");
}

QString QHQueryStore::fileURL(const QUuid &id) const
{
    // Loading, saving and removing find a query by this name alone, whereas loadAll takes any
    // ".json" file and goes by the id inside it.
    return directory() + u'/' + QHUuidText::canonical(id) + QStringLiteral(".json");
}

QByteArray QHQueryStore::encode(const QHSavedQuery &query)
{
    // A JSON object keeps its members sorted by key, so the indented form is already in key order.
    return QJsonDocument(query.toJson()).toJson(QJsonDocument::Indented);
}

std::optional<QHSavedQuery> QHQueryStore::read(const QString &path, bool reportUndecodable) const
{
    const std::optional<QByteArray> data = QHFileAvailability::dataIfSafeToReadNow(path);
    // Absent data ends the read silently even when reportUndecodable is set; the report is for
    // bytes that arrived but are no query.
    if (!data)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    std::optional<QHSavedQuery> query;
    // Valid JSON that is not an object, such as an array, leaves the query empty just as a syntax
    // error does, and both reach the same report.
    if (error.error == QJsonParseError::NoError && document.isObject())
        query = QHSavedQuery::fromJson(document.object());
    if (!query) {
        if (reportUndecodable)
            report("⚠️ QHQueryStore: Cannot decode query at " + QFileInfo(path).fileName().toUtf8() + '\n');
        return std::nullopt;
    }
    return overlaid(*query);
}

std::optional<QHSavedQuery> QHQueryStore::load(const QUuid &id) const
{
    return read(fileURL(id), true);
}

QList<QHSavedQuery> QHQueryStore::loadAll() const
{
    // Must come before the folder is tested and listed: the move may create the folder, and the
    // moved files belong in this same result.
    moveLegacyFolder();
    const QString folder = directory();
    if (!QFileInfo(folder).isDir())
        return {};
    QList<QHStoreForkHealer::Entry<QHSavedQuery>> entries;
    for (const QFileInfo &entry : listing(folder)) {
        // The comparison is case-sensitive and looks at the last extension, so "A.JSON" and
        // "A.json.bak" are both passed over, as is a folder named "A.json".
        if (entry.suffix() != QStringLiteral("json") || entry.isDir())
            continue;
        if (std::optional<QHSavedQuery> query = read(entry.absoluteFilePath(), false))
            entries.append({ entry.absoluteFilePath(), query->id, *query });
    }
    QList<QHSavedQuery> queries = QHStoreForkHealer::dedupe(entries, true);
    // A stable sort keeps queries with equal dates in the order the deduplication returned them.
    std::stable_sort(queries.begin(), queries.end(),
        [](const QHSavedQuery &a, const QHSavedQuery &b) { return a.createdDate < b.createdDate; });
    return queries;
}

void QHQueryStore::moveLegacyFolder() const
{
    const QString legacy = QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.views");
    if (!QFileInfo(legacy).isDir())
        return;
    const QString folder = directory();
    QHHiddenDirReconciler::ensureDirectoryExists(folder);
    for (const QFileInfo &entry : listing(legacy)) {
        // Other files stay where they are, and their presence keeps the old folder from being
        // removed below.
        if (entry.suffix() != QStringLiteral("json"))
            continue;
        // The catch is inside the loop, so one file that cannot be moved does not hold up the
        // rest; it stays in the old folder and the next loadAll tries it again.
        try {
            // A query of that name already in the folder keeps its place; the old file stays.
            QHFileCreate::moveWithoutReplacing(entry.absoluteFilePath(), folder + u'/' + entry.fileName());
        } catch (const QHError &) {
        }
    }
    // The listing includes hidden files, so a folder with only a placeholder left is not empty.
    // The rmdir call itself removes nothing but an empty folder, which protects a file that
    // arrives after the listing.
    if (listing(legacy).isEmpty())
        QDir().rmdir(legacy);
}

void QHQueryStore::save(const QHSavedQuery &query) const
{
    QHHiddenDirReconciler::ensureDirectoryExists(directory());
    // Works on a copy, so the caller's query keeps its task group even where the file gets a
    // simpler rule.
    QHSavedQuery stored = query;
    if (query.id == thisWeekQueryID()) {
        // Older readers know no task group: the file holds the nearest simple rule, and loading
        // puts the definition's rules back.
        stored.combiner = QHSavedQuery::Combiner::all;
        stored.rules = { { Field::taskDueDate, Operator::isThisWeek, {} } };
        stored.taskGroup.reset();
    }
    QHFileWrite::atomically(encode(stored), fileURL(query.id));
}

void QHQueryStore::remove(const QUuid &id) const
{
    if (::unlink(QFile::encodeName(fileURL(id)).constData()) != 0)
        throw QHSystemError::fromErrno(errno);
}

void QHQueryStore::installDefaultQueries(bool force, bool collectionFullySynced) const
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    const QString documents = QHCollectionPath::activeDocumentsDirectory();
    // Each collection gets them once, whether it was made here or opened from an existing folder.
    QStringList installed = defaults.stringListForKey(defaultQueriesFoldersKey).value_or(QStringList());
    // Force bypasses this test and the two further ones below.
    if (!force && installed.contains(documents))
        return;
    // Without a ubiquity service the folder counts as local and the install goes ahead. Returning
    // at the cloud test leaves the folder out of the installed list, so a later call can still do
    // the work.
    const auto ubiquity = QHUbiquity::shared();
    const bool inCloud = ubiquity && ubiquity->isUbiquitousItem(documents);
    // A cloud folder whose queries have not arrived yet would get second copies of them.
    if (!force && !collectionFullySynced && !QFileInfo(directory()).isDir() && inCloud)
        return;
    static const QHash<QUuid, std::pair<QString, QString>> icons {
        { overdueQueryID(), { QStringLiteral("exclamationmark.circle"), QStringLiteral("red") } },
        { dueTodayQueryID(), { QStringLiteral("calendar"), QStringLiteral("orange") } },
        { thisWeekQueryID(), { QStringLiteral("calendar.badge.clock"), QStringLiteral("blue") } },
    };
    bool wrote = false;
    for (const QHSavedQuery &definition : builtInDefinitions()) {
        const QString path = fileURL(definition.id);
        // A placeholder counts as present, since the real file is only waiting to be downloaded.
        // With force neither is looked for, and save replaces the file along with any name or icon
        // stored in it.
        if (!force && (QFileInfo::exists(path) || QFileInfo::exists(QHFileAvailability::placeholderPath(path))))
            continue;
        QHSavedQuery query = definition;
        query.isBuiltIn = true;
        query.symbolName = icons.value(definition.id).first;
        query.tintColorName = icons.value(definition.id).second;
        try {
            save(query);
            wrote = true;
        } catch (const QHError &) {
        }
    }
    // The folder is recorded whether or not a file was written, so a built-in query that the user
    // deletes afterwards stays deleted until a forced install.
    if (!installed.contains(documents)) {
        installed.append(documents);
        defaults.setStringList(defaultQueriesFoldersKey, installed);
    }
    // The sidebar lists the queries it finds on a change; on a first start it has listed none yet.
    if (wrote)
        QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
}
