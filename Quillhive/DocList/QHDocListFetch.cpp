/*
 * Builds the note list's rows in two stages: a light SQL read of all matching notes, then previews
 * and overdue counts for the row ranges the caller names. fetchRows filters in SQL, sorts in
 * memory, drops duplicate rows of a note and makes a quick cell for each, which fetchCellDetails
 * replaces where detail is wanted. Saved queries take another path: their notes are loaded as
 * model objects, matched in code, and given full cells at once. Both paths share sortRows, so an
 * order means the same in each. Database errors are caught here and yield fewer details or no
 * rows.
 */
#include "Quillhive/DocList/QHDocListFetch.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHRankComparator.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Queries/QHSavedQuery.h"
#include "QHPlatform/QHUnicode.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace QHDocListFetch {

namespace {

// Bounds the placeholders in one IN list, as SQLite limits how many values a statement may bind.
// 450 ids are read as 200, 200 and 50.
constexpr qsizetype detailBatchSize = 200;

// One listed note as the quick fetch reads it.
struct QuickRow {
    QUuid id;
    QString title;
    // Read only for rows in detail.
    QString text;
    qint64 creation = 0;
    // The date a cell shows; sortModified is the one that places the row in the modification
    // orders.
    qint64 modified = 0;
    qint64 sortModified = 0;
    bool isFavourite = false;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    // The JSON array as stored, parsed when the cell is made; left empty for a note without
    // pictures.
    QString imageAttachments;
    std::optional<qint64> daily;
    QString tagRanksJSON;
    // Decides between several rows of the same note in onePerNote.
    bool hasFile = false;
    // The earliest due date among the note's open tasks, filled in for the due date order alone.
    std::optional<qint64> due;
};

// The NULL test is needed: in SQL, NULL <> 'archived' is not true, so notes without a status would
// vanish. The outer brackets let callers append further conditions with AND.
const char *const activeSQL = "(isTrashed = 0 AND (status IS NULL OR status <> 'archived'))";

QDateTime fromMS(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

// The form in which ids are bound against the id column. SQLite compares text by case unless told
// otherwise, so the upper case matters.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The WHERE clause of a quick filter and the texts it binds, in order.
QString whereClause(const QHDocListFilter &filter, const QDateTime &now, QList<QVariant> &bindings)
{
    const QString active = QLatin1String(activeSQL);
    // EXISTS gives a note once however many of its tags match, where a plain join would repeat it
    // for each. The %1 takes the condition on the tag's text.
    const QString tagExists
        = QStringLiteral("EXISTS (SELECT 1 FROM note_tags nt JOIN tags t ON t.pk = nt.tag_pk WHERE nt.note_pk = notes.pk AND (%1))");
    using Kind = QHDocListFilter::Kind;
    switch (filter.kind()) {
    case Kind::allNotes:
        return active + QStringLiteral(" AND dailyDate IS NULL");
    case Kind::untagged:
        return active
            + QStringLiteral(" AND dailyDate IS NULL AND NOT EXISTS (SELECT 1 FROM note_tags nt WHERE nt.note_pk = notes.pk)");
    case Kind::favourites:
        return active + QStringLiteral(" AND isFavourite = 1");
    case Kind::dailyNotes:
        return active + QStringLiteral(" AND dailyDate IS NOT NULL");
    case Kind::archived:
        return QStringLiteral("isTrashed = 0 AND status = 'archived'");
    case Kind::trash:
        return QStringLiteral("isTrashed = 1");
    case Kind::lastSevenDays:
        // A rolling span, not whole calendar days: at 15:00 on the 10th it begins at 15:00 on the
        // 3rd.
        bindings.append(now.addDays(-7).toMSecsSinceEpoch());
        return active + QStringLiteral(" AND modifiedDate >= ?");
    case Kind::openTasks:
        return active + QStringLiteral(" AND hasActiveTasks = 1");
    case Kind::tag:
        // SQLite compares the stored characters as they are, so an accented letter held as one
        // code point differs from the letter followed by a combining accent. Trying both forms
        // finds the tag in either.
        bindings.append(filter.text().normalized(QString::NormalizationForm_C));
        bindings.append(filter.text().normalized(QString::NormalizationForm_D));
        return active + QStringLiteral(" AND ") + tagExists.arg(QStringLiteral("t.text = ? OR t.text = ?"));
    // Matches the tag itself and everything nested under it. The added slash keeps neighbours out:
    // "work" finds "work" and "work/plan" but not "workshop". The six values appended below must
    // stay in the order of the six placeholders.
    case Kind::tagPrefix: {
        const QString nfc = filter.text().normalized(QString::NormalizationForm_C);
        const QString nfd = filter.text().normalized(QString::NormalizationForm_D);
        // Prefixes compare with substr on bound values: a tag text is never read as a pattern.
        bindings << nfc << nfd << nfc + u'/' << nfc + u'/' << nfd + u'/' << nfd + u'/';
        return active + QStringLiteral(" AND ")
            + tagExists.arg(QStringLiteral("t.text = ? OR t.text = ? OR substr(t.text, 1, length(?)) = ? "
                                           "OR substr(t.text, 1, length(?)) = ?"));
    }
    // fetchRows sends saved queries to savedQueryRows before this function is reached.
    case Kind::savedQuery:
        break;
    }
    return active;
}

// Placeholders count from 1. A 64-bit integer is bound as a number and everything else as text, so
// a date must enter the list as qint64 to be compared as a number.
void bind(SQLite::Statement &statement, const QList<QVariant> &bindings)
{
    int index = 1;
    for (const QVariant &value : bindings) {
        if (value.typeId() == QMetaType::LongLong)
            statement.bind(index++, static_cast<int64_t>(value.toLongLong()));
        else
            statement.bind(index++, value.toString().toStdString());
    }
}

QString columnText(SQLite::Statement &statement, int column)
{
    const SQLite::Column value = statement.getColumn(column);
    return value.isNull() ? QString() : QString::fromUtf8(value.getText());
}

// Keeps a missing date apart from 0, which is a real instant, the start of 1970.
std::optional<qint64> columnDate(SQLite::Statement &statement, int column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return value.getInt64();
}

// The columns of a row, in the order readRow reads them; detailed reads add the text after them.
const char *const rowColumns = "id, title, creationDate, modifiedDate, sortModifiedDate, isFavourite, activeTaskCount, "
                               "doneTaskCount, imageAttachments, dailyDate, tagRanksJSON, fileURL IS NOT NULL, pk";

// Columns are read by position, so this must change together with rowColumns. Text may be asked
// for only when the statement adds it as column 13; column 12, the primary key, is left to
// quickFetch.
QuickRow readRow(SQLite::Statement &statement, bool withRanks, bool withText)
{
    QuickRow row;
    row.id = QUuid::fromString(QLatin1StringView(statement.getColumn(0).getText()));
    row.title = columnText(statement, 1);
    row.creation = columnDate(statement, 2).value_or(0);
    row.modified = columnDate(statement, 3).value_or(0);
    row.sortModified = columnDate(statement, 4).value_or(0);
    row.isFavourite = statement.getColumn(5).getInt() != 0;
    row.activeTaskCount = statement.getColumn(6).getInt64();
    row.doneTaskCount = statement.getColumn(7).getInt64();
    // Most notes have no pictures: their empty list is not made into text.
    const char *images = statement.getColumn(8).getText();
    // SQLiteCpp hands back an empty text for NULL, so the comparison works there too and the list
    // stays empty.
    if (std::strcmp(images, "[]") != 0)
        row.imageAttachments = QString::fromUtf8(images);
    row.daily = columnDate(statement, 9);
    if (withRanks)
        row.tagRanksJSON = columnText(statement, 10);
    row.hasFile = statement.getColumn(11).getInt() != 0;
    if (withText)
        row.text = columnText(statement, 13);
    return row;
}

// Reads every matching note without its text and in no particular order; sorting is left to
// sortRows. Errors are thrown on to fetchRows.
QList<QuickRow> quickFetch(SQLite::Database &db, const QHDocListFetchParams &params, const QDateTime &now)
{
    QList<QVariant> bindings;
    QString where = whereClause(params.filter, now, bindings);
    if (!params.searchQuery.isEmpty()) {
        // The index keeps title and text folded; the folded search text is bound, never a pattern.
        where += QStringLiteral(" AND (instr(searchTitle, ?) > 0 OR instr(searchText, ?) > 0)");
        // Appended after the filter's own values, because these two placeholders come last in the
        // statement.
        const QString needle = QHUnicode::searchFolded(params.searchQuery);
        bindings << needle << needle;
    }
    QString sql = QStringLiteral("SELECT ") + QLatin1String(rowColumns) + QStringLiteral(" FROM notes WHERE ") + where;
    SQLite::Statement statement(db, sql.toStdString());
    bind(statement, bindings);
    // Only the manual order under a tag reads the ranks.
    const bool needsRanks
        = params.sort == QHDocSortOrder::manual && params.filter.kind() == QHDocListFilter::Kind::tag;
    QList<QuickRow> rows;
    QHash<qint64, qsizetype> byPK;
    while (statement.executeStep()) {
        QuickRow row = readRow(statement, needsRanks, false);
        // The size before the append is the position the row is about to take. The due dates below
        // use it to find their row by primary key.
        if (params.sort == QHDocSortOrder::dueDate)
            byPK.insert(statement.getColumn(12).getInt64(), rows.size());
        rows.append(std::move(row));
    }
    // One pass over the open tasks gives each note's earliest due date, instead of a query per
    // note. Tasks of notes that are not listed find no entry and are skipped.
    if (params.sort == QHDocSortOrder::dueDate && !rows.isEmpty()) {
        SQLite::Statement due(db,
            "SELECT note_pk, MIN(dateDue) FROM tasks WHERE isComplete = 0 AND dateDue IS NOT NULL "
            "AND note_pk IS NOT NULL GROUP BY note_pk");
        while (due.executeStep()) {
            const auto found = byPK.constFind(due.getColumn(0).getInt64());
            if (found != byPK.cend())
                rows[*found].due = due.getColumn(1).getInt64();
        }
    }
    return rows;
}

// Orders the rows as the sort order and the filter ask, every step stable.
void sortRows(QList<QuickRow> &rows, const QHDocListFetchParams &params)
{
    // The C locale's collation is plain code-point order; titles want a language's rules.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    // Digits compare as numbers, so "Note 2" comes before "Note 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto titleLess = [&](const QuickRow &a, const QuickRow &b) { return collator.compare(a.title, b.title) < 0; };
    // Sorts by the date the key function picks; rows with the same instant go by title from A to
    // Z, whichever direction the dates run.
    const auto byDate = [&](auto key, bool newestFirst) {
        std::stable_sort(rows.begin(), rows.end(), [&](const QuickRow &a, const QuickRow &b) {
            const qint64 ka = key(a);
            const qint64 kb = key(b);
            if (ka != kb)
                return newestFirst ? ka > kb : ka < kb;
            return titleLess(a, b);
        });
    };
    const auto sortModified = [](const QuickRow &row) { return row.sortModified; };
    const auto created = [](const QuickRow &row) { return row.creation; };
    switch (params.sort) {
    // For the manual and due date orders this is the groundwork: the stable passes further down
    // rearrange the rows and leave ties in this order. A manual order outside a tag has no later
    // pass of its own and stays newest first.
    case QHDocSortOrder::manual:
    case QHDocSortOrder::modifiedDate:
    case QHDocSortOrder::dueDate:
        byDate(sortModified, true);
        break;
    case QHDocSortOrder::modifiedDateOldest:
        byDate(sortModified, false);
        break;
    case QHDocSortOrder::creationDate:
        byDate(created, true);
        break;
    case QHDocSortOrder::creationDateOldest:
        byDate(created, false);
        break;
    case QHDocSortOrder::titleAZ:
    case QHDocSortOrder::titleZA: {
        // Sort keys once per row: far cheaper than comparing through the collator n log n times.
        QList<std::pair<QCollatorSortKey, qsizetype>> keys;
        keys.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            keys.append({ collator.sortKey(rows.at(i).title), i });
        const bool ascending = params.sort == QHDocSortOrder::titleAZ;
        // Descending swaps the operands rather than reversing the result, so equal titles keep
        // their fetched order in both directions.
        std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
            return ascending ? a.first.compare(b.first) < 0 : b.first.compare(a.first) < 0;
        });
        QList<QuickRow> sorted;
        sorted.reserve(rows.size());
        for (const auto &key : keys)
            sorted.append(std::move(rows[key.second]));
        rows = std::move(sorted);
        break;
    }
    }

    if (params.sort == QHDocSortOrder::dueDate) {
        // Rows with a due date come first, the earliest on top, and equal due dates keep the order
        // of the pass above. Rows without one follow by their shown modification date, newest
        // first.
        std::stable_sort(rows.begin(), rows.end(), [](const QuickRow &a, const QuickRow &b) {
            if (a.due.has_value() != b.due.has_value())
                return a.due.has_value();
            if (a.due)
                return *a.due < *b.due;
            return a.modified > b.modified;
        });
    }
    // The rank comparator takes notes, not rows, so a temporary note is filled with the title,
    // ranks and dates of each row. Rows that share an id look up the same note, compare as equal
    // and keep their order.
    if (params.sort == QHDocSortOrder::manual && params.filter.kind() == QHDocListFilter::Kind::tag) {
        const auto context = QHRankComparator::Context::tag(params.filter.text());
        QHash<QUuid, std::shared_ptr<QHNote>> notes;
        for (const QuickRow &row : rows) {
            auto note = QHNote::create(row.title);
            note->setTagRanksJSON(row.tagRanksJSON);
            note->setCreationDate(fromMS(row.creation));
            note->setModifiedDate(fromMS(row.modified));
            notes.insert(row.id, note);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const QuickRow &a, const QuickRow &b) {
            return QHRankComparator::compare(*notes.value(a.id), *notes.value(b.id), context) < 0;
        });
    }
    // Runs last and so overrides the chosen order for daily notes, which remains as the tie-break
    // within one date. A row without a daily date sorts to the end.
    if (params.filter.kind() == QHDocListFilter::Kind::dailyNotes && params.dailyNotesNewestFirst) {
        std::stable_sort(rows.begin(), rows.end(), [](const QuickRow &a, const QuickRow &b) {
            return a.daily.value_or(std::numeric_limits<qint64>::min())
                > b.daily.value_or(std::numeric_limits<qint64>::min());
        });
    }
}

// One row per note id, in order: the row with a file wins, then the later modification.
QList<QuickRow> onePerNote(QList<QuickRow> rows)
{
    // Maps each id to the position of its best row so far. If rows 0 and 4 share an id and only
    // row 4 has a file, the entry moves from 0 to 4, and the note is listed where row 4 stood. A
    // full tie keeps the earlier row.
    QHash<QUuid, qsizetype> chosen;
    chosen.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto found = chosen.find(rows.at(i).id);
        if (found == chosen.end()) {
            chosen.insert(rows.at(i).id, i);
            continue;
        }
        const QuickRow &current = rows.at(*found);
        const QuickRow &candidate = rows.at(i);
        const bool wins = candidate.hasFile != current.hasFile ? candidate.hasFile : candidate.modified > current.modified;
        if (wins)
            *found = i;
    }
    // As many ids as rows means no duplicates, and the list goes back unchanged.
    if (chosen.size() == rows.size())
        return rows;
    QList<QuickRow> result;
    result.reserve(chosen.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (chosen.value(rows.at(i).id) == i)
            result.append(std::move(rows[i]));
    }
    return result;
}

// The ids of notes whose title or text contains the search text.
QSet<QUuid> searchMatches(SQLite::Database &db, const QString &search)
{
    // Looks through all notes, trashed and archived ones included; savedQueryRows keeps those its
    // query has already let in. Both columns hold folded text, so the needle is folded the same
    // way.
    const std::string needle = QHUnicode::searchFolded(search).toStdString();
    QSet<QUuid> ids;
    SQLite::Statement statement(db, "SELECT id FROM notes WHERE instr(searchTitle, ?) > 0 OR instr(searchText, ?) > 0");
    statement.bind(1, needle);
    statement.bind(2, needle);
    while (statement.executeStep())
        ids.insert(QUuid::fromString(columnText(statement, 0)));
    return ids;
}

QStringList firstThree(const QStringList &list)
{
    return list.size() <= 3 ? list : list.mid(0, 3);
}

// Date texts of whole days (yesterday and before) depend only on the day: one text per day. A
// day is remembered as the span of instants it covers, so that a row of a known day needs no
// conversion to local time (each of which asks the system for its time zone).
struct DateTexts {
    QDateTime now;
    // Start of a local day (ms since 1970) → the end of that day and its text.
    std::map<qint64, std::pair<qint64, QString>> days {};
    std::optional<QDate> today {};

    QString text(qint64 ms)
    {
        // upper_bound finds the first remembered day that starts after the instant, so the one
        // before it is the only day that can contain it. Its end is checked too, since days
        // between two remembered ones may be missing.
        auto found = days.upper_bound(ms);
        if (found != days.begin() && ms < std::prev(found)->second.first)
            return std::prev(found)->second.second;
        const QDateTime local = fromMS(ms);
        if (!today)
            today = now.toLocalTime().date();
        // Texts for today count minutes and hours and cannot be shared between rows; later and
        // invalid dates go the same way.
        if (!local.isValid() || local.date().daysTo(*today) < 1)
            return dateText(local, now);
        const QString shown = dateText(local, now);
        // The span runs from one local day start to the next instead of adding 24 hours, as days
        // on which the clocks change are shorter or longer.
        const qint64 start = local.date().startOfDay().toMSecsSinceEpoch();
        const qint64 end = local.date().addDays(1).startOfDay().toMSecsSinceEpoch();
        if (start <= ms && ms < end)
            days.emplace(start, std::pair { end, shown });
        return shown;
    }
};

// Fills what the light read provides. The subtitle and overdue count keep their defaults and
// hasDetails is not set, until fetchCellDetails supplies them.
QHNoteCellData quickCellData(const QuickRow &row, QHDocSortOrder sort, DateTexts &dates)
{
    QHNoteCellData cell;
    cell.id = row.id;
    cell.displayTitle = displayTitle(row.title);
    cell.dateString = dates.text(QHDocSort::showsCreationDate(sort) ? row.creation : row.modified);
    cell.activeTaskCount = row.activeTaskCount;
    cell.doneTaskCount = row.doneTaskCount;
    QStringList images;
    if (!row.imageAttachments.isEmpty() && row.imageAttachments != QLatin1String("[]")) {
        // Text that is not a JSON array parses to an empty array and gives no pictures.
        for (const QJsonValue &value : QJsonDocument::fromJson(row.imageAttachments.toUtf8()).array())
            images.append(value.toString());
    }
    cell.imageAttachments = firstThree(images);
    cell.isFavourite = row.isFavourite;
    return cell;
}

// Evaluates the query in code against loaded notes, so its cost grows with all notes in the store,
// not with the matches. Search is applied last, by id, which leaves the sorted order untouched.
QHDocListRows savedQueryRows(const QHDocListFetchParams &params, const std::shared_ptr<QHModelStore> &store,
    const QDateTime &now)
{
    QHModelContext context(store);
    const std::optional<QHSavedQuery> query = QHQueryStore::shared().load(params.filter.queryID());
    // Which notes the query looks at: the trash, everything outside it, or the active notes.
    QList<std::shared_ptr<QHNote>> notes = context.fetch(QHFetchDescriptor<QHNote> {});
    notes.removeIf([&](const std::shared_ptr<QHNote> &note) {
        // The trash is tested first: a query that targets both trashed and archived notes looks at
        // the trash alone. One that targets archived notes also sees the active ones.
        if (query && query->targetsTrashedNotes())
            return !note->isTrashed();
        if (query && query->targetsArchivedNotes())
            return note->isTrashed();
        return note->isTrashedOrArchived();
    });
    // Loads the tasks of all remaining notes together. The matching, the due dates and the overdue
    // counts below may then read them without a fetch for each note.
    context.prefetch(notes, QStringLiteral("tasks"));
    if (query) {
        notes.removeIf([&](const std::shared_ptr<QHNote> &note) { return !QHQueryExecutor::matches(*note, *query); });
    }
    // The shared ordering works on quick rows; the notes are matched back by id.
    QList<QuickRow> rows;
    QHash<QUuid, std::shared_ptr<QHNote>> byID;
    // Duplicates go before sorting here, so ids are unique and byID holds exactly one note per
    // row.
    for (const auto &note : QHNote::onePerNote(notes)) {
        // Only what sortRows reads is filled in; counts and pictures reach the cell from the note
        // itself through fullCellData.
        QuickRow row;
        row.id = note->id();
        row.title = note->title();
        row.creation = note->creationDate().toMSecsSinceEpoch();
        row.modified = note->modifiedDate().toMSecsSinceEpoch();
        row.sortModified = note->sortModifiedDate().toMSecsSinceEpoch();
        row.daily = note->dailyDate() ? std::optional<qint64>(note->dailyDate()->toMSecsSinceEpoch()) : std::nullopt;
        row.tagRanksJSON = note->tagRanksJSON();
        if (params.sort == QHDocSortOrder::dueDate) {
            // The same rule as the SQL in quickFetch: the earliest due date among the tasks that
            // are not complete. Open tasks due on the 9th and the 5th give the 5th.
            for (const auto &task : note->tasks()) {
                if (!task->isComplete() && task->dateDue()) {
                    const qint64 due = task->dateDue()->toMSecsSinceEpoch();
                    row.due = row.due ? std::min(*row.due, due) : due;
                }
            }
        }
        byID.insert(row.id, note);
        rows.append(row);
    }
    sortRows(rows, params);
    QHDocListRows result;
    QSet<QUuid> matches;
    // The folded search columns are read in SQL, so this needs a connection of its own beside the
    // model context.
    if (!params.searchQuery.isEmpty())
        matches = searchMatches(*store->connect(), params.searchQuery);
    for (const QuickRow &row : rows) {
        if (!params.searchQuery.isEmpty() && !matches.contains(row.id))
            continue;
        result.ids.append(row.id);
        result.cells.insert(row.id, fullCellData(*byID.value(row.id), params.sort, now));
    }
    return result;
}

} // namespace

// Without a store the result is empty. A failure on the way is logged and also gives an empty
// result, so the caller cannot tell it from a list without notes.
QHDocListRows fetchRows(const QHDocListFetchParams &params, const std::shared_ptr<QHModelStore> &store,
    const QList<QHRowRange> &detailRanges, const QDateTime &now)
{
    if (!store)
        return {};
    try {
        if (params.filter.kind() == QHDocListFilter::Kind::savedQuery)
            return savedQueryRows(params, store, now);
        const std::unique_ptr<SQLite::Database> db = store->connect();
        QList<QuickRow> rows = quickFetch(*db, params, now);
        sortRows(rows, params);
        // Runs after the sort and keeps its order, so the ids below are unique and in their final
        // places.
        rows = onePerNote(std::move(rows));
        QHDocListRows result;
        result.ids.reserve(rows.size());
        result.cells.reserve(rows.size());
        DateTexts dates { now };
        for (const QuickRow &row : rows) {
            result.ids.append(row.id);
            result.cells.insert(row.id, quickCellData(row, params.sort, dates));
        }
        // Marking rows first lets ranges overlap or reach past the end. With 10 rows, the ranges 0
        // to 4 and 3 to 20 mark each row once, and each id is fetched once.
        QList<bool> wanted(result.ids.size(), false);
        QList<QUuid> detailIDs;
        for (const QHRowRange &range : detailRanges) {
            const qsizetype begin = std::clamp<qsizetype>(range.begin, 0, result.ids.size());
            const qsizetype end = std::clamp<qsizetype>(range.end, 0, result.ids.size());
            for (qsizetype i = begin; i < end; ++i)
                wanted[i] = true;
        }
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (wanted.at(i))
                detailIDs.append(result.ids.at(i));
        }
        if (!detailIDs.isEmpty()) {
            const QHash<QUuid, QHNoteCellData> details = fetchCellDetails(detailIDs, store, params.sort, now);
            // The detailed cell replaces the quick one. A row whose details could not be read
            // keeps its quick cell, with hasDetails still unset.
            for (auto it = details.cbegin(); it != details.cend(); ++it)
                result.cells.insert(it.key(), it.value());
        }
        return result;
    } catch (const std::exception &error) {
        qWarning("note list fetch failed: %s", error.what());
        return {};
    }
}

// Works in two passes: texts and counts by direct SQL, then overdue counts through the model for
// notes with open tasks. An id that is gone or whose batch failed is absent from the result, so
// callers must not expect an entry for each id.
QHash<QUuid, QHNoteCellData> fetchCellDetails(const QList<QUuid> &ids, const std::shared_ptr<QHModelStore> &store,
    QHDocSortOrder sort, const QDateTime &now)
{
    QHash<QUuid, QHNoteCellData> details;
    if (!store || ids.isEmpty())
        return details;
    std::unique_ptr<SQLite::Database> db;
    try {
        db = store->connect();
    } catch (const std::exception &) {
        return details;
    }
    DateTexts dates { now };
    // Notes with open tasks: their overdue counts come from their task rows.
    QVariantList withTasks;
    for (qsizetype start = 0; start < ids.size(); start += detailBatchSize) {
        const QList<QUuid> batch = ids.mid(start, detailBatchSize);
        // Caught per batch, so that a failing statement costs the details of at most one batch and
        // the loop goes on.
        try {
            // One placeholder per id: three ids give "?,?,?". The batch is never empty here, so
            // starting with a single mark is right.
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < batch.size(); ++i)
                marks += QStringLiteral(",?");
            SQLite::Statement statement(*db,
                (QStringLiteral("SELECT ") + QLatin1String(rowColumns) + QStringLiteral(", text FROM notes WHERE id IN (")
                    + marks + u')')
                    .toStdString());
            int index = 1;
            for (const QUuid &id : batch)
                statement.bind(index++, uuidText(id).toStdString());
            QList<QuickRow> rows;
            while (statement.executeStep())
                rows.append(readRow(statement, false, true));
            // An IN on ids returns each row of a duplicated note, so the same choice as in the
            // list is made again.
            for (const QuickRow &row : onePerNote(std::move(rows))) {
                QHNoteCellData cell = quickCellData(row, sort, dates);
                cell.subtitle = previewText(row.text);
                cell.hasDetails = true;
                // A note without open tasks has nothing overdue, which spares it the costlier
                // second pass.
                if (row.activeTaskCount > 0)
                    withTasks.append(QVariant::fromValue(row.id));
                details.insert(row.id, cell);
            }
        } catch (const std::exception &) {
        }
    }
    if (withTasks.isEmpty())
        return details;
    // Whether a task is overdue is worked out by the note from its tasks, so these notes are
    // loaded as model objects. If that fails, the cells found so far are still returned, with
    // their overdue counts as they were.
    try {
        QHModelContext context(store);
        for (qsizetype start = 0; start < withTasks.size(); start += detailBatchSize) {
            QHFetchDescriptor<QHNote> descriptor {
                QHPredicate::in(QStringLiteral("id"), withTasks.mid(start, detailBatchSize)), {}, {} };
            const QList<std::shared_ptr<QHNote>> notes = QHNote::onePerNote(context.fetch(descriptor));
            context.prefetch(notes, QStringLiteral("tasks"));
            for (const auto &note : notes) {
                auto found = details.find(note->id());
                if (found != details.end())
                    found->overdueTaskCount = note->liveOverdueTaskCount();
            }
        }
    } catch (const std::exception &) {
    }
    return details;
}

// Makes a complete cell in one step from a loaded note, with the same title, preview, date and
// picture rules as the two-stage path. The overdue count reads the note's tasks, so prefetch them
// when calling this for many notes.
QHNoteCellData fullCellData(const QHNote &note, QHDocSortOrder sort, const QDateTime &now)
{
    QHNoteCellData cell;
    cell.id = note.id();
    cell.displayTitle = displayTitle(note.title());
    cell.subtitle = previewText(note.text());
    cell.dateString = dateText(QHDocSort::showsCreationDate(sort) ? note.creationDate() : note.modifiedDate(), now);
    cell.activeTaskCount = note.activeTaskCount();
    cell.doneTaskCount = note.doneTaskCount();
    cell.overdueTaskCount = note.liveOverdueTaskCount();
    cell.imageAttachments = firstThree(note.imageAttachments());
    cell.isFavourite = note.isFavourite();
    cell.hasDetails = true;
    return cell;
}

// Takes off one ending in any case: "Plan.MD" becomes "Plan" and "a.md.md" becomes "a.md". A title
// of just ".md" leaves nothing and shows as "Untitled", as an empty one does.
QString displayTitle(const QString &title)
{
    QString shown = title;
    if (shown.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive))
        shown.chop(3);
    return shown.isEmpty() ? QStringLiteral("Untitled") : shown;
}

// Cuts after 80 characters as a reader sees them, not 80 code units, so an emoji or an accented
// letter made of several units is never split. The finder stops there, so a long note is not
// scanned to its end.
QString previewText(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = text.size();
    int count = 0;
    while (count < 80) {
        const qsizetype next = finder.toNextBoundary();
        // A negative position means that the text ended before the limit; all of it is kept.
        if (next < 0) {
            end = text.size();
            break;
        }
        end = next;
        ++count;
    }
    QString preview = text.left(end);
    // Each line break becomes one space after the cut, so the preview stays on one line and its
    // length does not change.
    preview.replace(u'\n', u' ');
    return preview;
}

// The tests run from the finest unit to the coarsest, and each relies on those before it having
// returned. An invalid date gives an empty text.
QString dateText(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const qint64 seconds = local.secsTo(localNow);
    // Also takes dates ahead of now, whose difference is negative. From here 150 seconds give "2m
    // ago", the rest being cut off.
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    // Counts calendar days, not spans of 24 hours: at 08:00, a note from 23:00 the evening before
    // is nine hours old but reads "Yesterday".
    const qint64 days = local.date().daysTo(localNow.date());
    if (days == 0)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    if (days == 1)
        return QStringLiteral("Yesterday");
    const QLocale locale;
    // Stops at six days back, because the weekday name of seven days ago would be today's.
    if (days < 7)
        return locale.toString(local.date(), QStringLiteral("dddd"));
    // The year is left out while it is the current one: a date in March reads like "5 Mar", and
    // one from an earlier year gets two digits of the year added.
    if (local.date().year() == localNow.date().year())
        return locale.toString(local.date(), QStringLiteral("d MMM"));
    return locale.toString(local.date(), QStringLiteral("d MMM yy"));
}

} // namespace QHDocListFetch
