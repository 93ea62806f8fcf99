/*
 * Implements the note row: its schema, its creation, and the setters that keep derived search,
 * sort and key columns in step with title, text and modification date. Lookups by title build
 * predicates over the derived title key, so they depend on every title write passing through
 * setTitle. Maps of strings are stored as JSON text and converted at each access. Other methods
 * answer questions from stored fields and related rows, such as whether open tasks are overdue
 * now, and reduce a list holding several rows of one note to a single row each.
 */
#include "QHNote.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHUnicode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

QMap<QString, QString> decodeStringMap(const QString &json)
{
    return QHNote::stringMapFromJSON(json.toUtf8());
}

// QJsonObject keeps its keys sorted, so equal maps give equal text. An empty map gives {}, the
// same as the field's default.
QString encodeStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// All or nothing: {"a":"1","b":2} gives an empty map, not just the entry for "a", and so do empty
// input, broken JSON or a top-level array. Callers cannot tell these from a stored {}.
QMap<QString, QString> QHNote::stringMapFromJSON(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    QMap<QString, QString> map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

const QHEntityDescription &QHNote::schemaMetadata()
{
    // Built once, on the first call, so the UUID and the times among the defaults are the same for
    // every row that applies them. This is why create() sets its own id and dates.
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHNote");
        d.table = QStringLiteral("notes");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHFieldDescription id = qhField("id", QHFieldType::uuid, QUuid::createUuid());
        // The tag enters only the fingerprint: changing it gives a new schema number without
        // touching any SQL.
        id.schemaTag = QStringLiteral("indexed-2026-10");
        // The position in this list is the field index by which a row stores its values, so the
        // field constants used in the setters must follow the same order. The id is not marked
        // unique: several rows may share one, which onePerNote() deals with.
        d.fields = { id, qhField("title", QHFieldType::string, QString()),
            qhField("text", QHFieldType::string, QString()), qhField("creationDate", QHFieldType::date, now),
            qhField("modifiedDate", QHFieldType::date, now),
            qhField("sortModifiedDate", QHFieldType::date, QHNote::truncatedToSecond(now)),
            qhField("isFavourite", QHFieldType::boolean, false), qhField("isTrashed", QHFieldType::boolean, false),
            qhField("isBook", QHFieldType::boolean, false), qhField("status", QHFieldType::string, {}, true),
            qhField("dailyDate", QHFieldType::date, {}, true),
            qhField("lastCursorLocation", QHFieldType::int64, qint64(0)),
            qhField("lineCount", QHFieldType::int64, qint64(0)), qhField("hasActiveTasks", QHFieldType::boolean, false),
            qhField("activeTaskCount", QHFieldType::int64, qint64(0)),
            qhField("doneTaskCount", QHFieldType::int64, qint64(0)),
            qhField("overdueTaskCount", QHFieldType::int64, qint64(0)),
            qhField("imageAttachments", QHFieldType::stringList, QStringList()),
            qhField("size", QHFieldType::int64, qint64(0)),
            qhField("userPropertiesJSON", QHFieldType::string, QStringLiteral("{}")),
            qhField("tagRanksJSON", QHFieldType::string, QStringLiteral("{}")),
            qhField("contentHash", QHFieldType::string, QString()),
            qhField("fileDigest", QHFieldType::string, {}, true), qhField("fileURL", QHFieldType::url, {}, true),
            qhField("fileSize", QHFieldType::int64, qint64(0)),
            qhField("fileModificationTime", QHFieldType::int64, qint64(0)),
            qhField("searchTitle", QHFieldType::string, QString()),
            qhField("titleKey", QHFieldType::string, QString()),
            qhField("searchText", QHFieldType::string, QString()),
            qhField("textStart", QHFieldType::string, QString()),
            qhToMany("tags", "QHTag", "notes", QHDeleteRule::nullify),
            qhToMany("tasks", "QHTask", "note", QHDeleteRule::cascade),
            qhToMany("backLinks", "QHBackLink", "note", QHDeleteRule::cascade) };
        // Recent notes outside the trash, newest first; and the notes in the trash or the archive,
        // which due-task counts leave out, found from the index alone. The refresh from the files
        // compares every row's file, date and digest: read from an index, not from rows as large
        // as their text.
        // The warm launch lists every note's reference with a snippet: from an index holding all
        // it reads, so that no page of any text is loaded. Links find their notes by title key.
        d.indexes = { { QStringLiteral("id") }, { QStringLiteral("titleKey") },
            { QStringLiteral("isTrashed"), QStringLiteral("sortModifiedDate") },
            { QStringLiteral("isTrashed"), QStringLiteral("status") },
            { QStringLiteral("id"), QStringLiteral("fileURL"), QStringLiteral("modifiedDate"),
                QStringLiteral("fileDigest") },
            { QStringLiteral("fileURL"), QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("modifiedDate"),
                QStringLiteral("fileSize"), QStringLiteral("fileModificationTime"), QStringLiteral("fileDigest"),
                QStringLiteral("textStart") } };
        return d;
    }();
    return description;
}

QHNote::QHNote(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHNote> QHNote::create(
    const QString &title, const QString &text, bool isFavourite, const std::optional<QDateTime> &dailyDate)
{
    auto note = std::make_shared<QHNote>(schemaMetadata());
    // Defaults go first, since applying them later would overwrite the values set below. The new
    // row belongs to no context and has persistent ID 0 until it is inserted and saved.
    note->applyDefaults();
    note->setId(QUuid::createUuid());
    note->setTitle(title);
    note->setText(text);
    note->setIsFavourite(isFavourite);
    note->setDailyDate(dailyDate);
    note->setCreationDate(QDateTime::currentDateTimeUtc());
    note->setModifiedDate(QDateTime::currentDateTimeUtc());
    return note;
}

// Title, folded title and key must change together, or searches and links would still find the old
// title. Each write notifies observers at once, so an observer of the title runs while the other
// two still hold their former values.
void QHNote::setTitle(const QString &v)
{
    setValue(fTitle, v);
    setValue(fSearchTitle, QHUnicode::searchFolded(v));
    setValue(fTitleKey, titleKeyOf(v));
}

// Stored keys and keys to look up must both come from here, because titled() compares them as they
// stand.
QString QHNote::titleKeyOf(const QString &title)
{
    return QHUnicode::canonical(title.toLower());
}

QHPredicate QHNote::titled(const QString &key, TitleMatch match)
{
    const QString field = QStringLiteral("titleKey");
    switch (match) {
    case TitleMatch::exact:
        break;
    // For the key "plan" this matches "plan" itself and everything from "plan." up to but
    // excluding "plan/". So "plan.md" matches, while "plans" and "plan b" do not.
    case TitleMatch::withExtension:
        // Keys are compared by their code points, in which "/" follows ".".
        return QHPredicate::equal(field, key)
            || (QHPredicate::greaterOrEqual(field, QString(key + u'.'))
                && QHPredicate::less(field, QString(key + u'/')));
    // A prefix search written as a range, with the upper bound excluded: for "note" the last
    // letter e becomes f, giving keys from "note" up to but not including "notf".
    case TitleMatch::prefixed: {
        // Every key that begins with this one lies below the key whose last code point is one
        // more (those of U+10FFFF dropped first); nothing lies above a key of U+10FFFF alone.
        std::u32string end = key.toStdU32String();
        // U+10FFFF is the last code point and cannot be raised, so the one before it is raised
        // instead: "a" followed by U+10FFFF gets the upper bound "b".
        while (!end.empty() && end.back() == 0x10FFFF)
            end.pop_back();
        // Also reached with an empty key, which then matches every key.
        if (end.empty())
            return QHPredicate::greaterOrEqual(field, key);
        // The code points after U+D7FF are surrogates, which cannot stand alone in a string, so
        // the step jumps over them to U+E000.
        end.back() = end.back() == 0xD7FF ? 0xE000 : end.back() + 1;
        return QHPredicate::greaterOrEqual(field, key) && QHPredicate::less(field, QString::fromStdU32String(end));
    }
    }
    return QHPredicate::equal(field, key);
}

// Each entry must already be in the form that titleKeyOf() makes.
QHPredicate QHNote::titled(const QVariantList &keys)
{
    return QHPredicate::in(QStringLiteral("titleKey"), keys);
}

void QHNote::setText(const QString &v)
{
    setText(v, QHUnicode::searchFolded(v), leadingCharacters(v, textStartLength));
}

// For callers that have already computed the derived values. Both must come from this same text,
// folded and cut just as the one-argument setText() does it; nothing here checks that.
void QHNote::setText(const QString &v, const QString &searchFolded, const QString &start)
{
    setValue(fText, v);
    setValue(fSearchText, searchFolded);
    setValue(fTextStart, start);
}

QString QHNote::leadingCharacters(const QString &text, qsizetype count)
{
    // SQLite counts a surrogate pair (one character in UTF-8) as one and stops at a NUL.
    qsizetype end = 0;
    // Counts characters but moves in UTF-16 units. With a count of 3, the text "a", a surrogate
    // pair, "b", "c" is cut after "b", at unit 4. A lone surrogate counts as one character, and a
    // pair is never split.
    for (qsizetype n = 0; end < text.size() && n < count && text[end] != QChar(u'\0'); ++n)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

QDateTime QHNote::truncatedToSecond(const QDateTime &date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    // Rounds down on both sides of 1970, where plain division would round negative values towards
    // zero: 1999 ms gives second 1, -1500 gives -((1500 + 999) / 1000) = -2, and an exact -1000
    // stays at -1.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, QTimeZone::utc());
}

// The list of recent notes is indexed by the truncated date, so writing the modified date alone
// would leave the note in its old place. Notes changed within the same second share one sort date.
void QHNote::setModifiedDate(const QDateTime &date)
{
    setValue(fModifiedDate, date);
    setValue(fSortModifiedDate, truncatedToSecond(date));
}

QList<std::shared_ptr<QHTag>> QHNote::tags() const
{
    // The cast is not checked at run time; it relies on the tags field holding only QHTag rows.
    return cast<QHTag>(toMany(fTags));
}

void QHNote::addTag(const std::shared_ptr<QHTag> &tag)
{
    addToMany(fTags, tag);
}

void QHNote::removeTag(const std::shared_ptr<QHTag> &tag)
{
    removeFromMany(fTags, tag);
}

QList<std::shared_ptr<QHTask>> QHNote::tasks() const
{
    return cast<QHTask>(toMany(fTasks));
}

QList<std::shared_ptr<QHBackLink>> QHNote::backLinks() const
{
    return cast<QHBackLink>(toMany(fBackLinks));
}

bool QHNote::isTrashedOrArchived() const
{
    // A note without a status counts as not archived.
    return isTrashed() || status() == QStringLiteral("archived");
}

qint64 QHNote::liveOverdueTaskCount() const
{
    // The stored counter is trusted: the task rows are read only when it says there are open ones.
    if (activeTaskCount() <= 0)
        return 0;
    qint64 count = 0;
    for (const auto &task : tasks()) {
        // Whether a task is overdue depends on the current time, so the answer can change without
        // any write to the note. That is why the tasks are asked again here instead of returning
        // the stored overdueTaskCount.
        if (task->isOverdue(QDateTime::currentDateTimeUtc()))
            ++count;
    }
    return count;
}

bool QHNote::hasLiveOverdueTasks() const
{
    if (activeTaskCount() < 1)
        return false;
    // The clock is read once, so all tasks are judged at the same moment, and the loop ends at the
    // first overdue one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &task : tasks()) {
        if (task->isOverdue(now))
            return true;
    }
    return false;
}

QMap<QString, QString> QHNote::userProperties() const
{
    return decodeStringMap(userPropertiesJSON());
}

// Replaces the whole map. To change one entry, read the map, alter it and write all of it back.
void QHNote::setUserProperties(const QMap<QString, QString> &properties)
{
    setUserPropertiesJSON(encodeStringMap(properties));
}

QMap<QString, QString> QHNote::tagRanks() const
{
    return decodeStringMap(tagRanksJSON());
}

void QHNote::setTagRanks(const QMap<QString, QString> &ranks)
{
    setTagRanksJSON(encodeStringMap(ranks));
}

bool QHNote::isDeferredCreation() const
{
    // The title plays no part: a titled note with no file and no text still counts.
    return !fileURL() && text().isEmpty();
}

QList<std::shared_ptr<QHNote>> QHNote::onePerNote(const QList<std::shared_ptr<QHNote>> &notes)
{
    // The plain pointers stay valid because the list passed in owns the rows for the whole call.
    // It must hold no null entries, as each row is asked for its id.
    QHash<QUuid, QHNote *> chosen;
    chosen.reserve(notes.size());
    for (const auto &note : notes) {
        auto found = chosen.find(note->id());
        if (found == chosen.end()) {
            chosen.insert(note->id(), note.get());
            continue;
        }
        const QHNote &current = **found;
        const bool candidateHasFile = note->fileURL().has_value();
        const bool currentHasFile = current.fileURL().has_value();
        // A row with a file beats one without, whatever their dates: a row with a file from 10:00
        // wins over one without from 10:05. If both or neither have a file, the later modified
        // date wins, and on a tie the row that came first stays.
        const bool wins
            = candidateHasFile != currentHasFile ? candidateHasFile : note->modifiedDate() > current.modifiedDate();
        if (wins)
            *found = note.get();
    }
    // Equal sizes mean that no id was repeated, so the list can be returned as it is.
    if (chosen.size() == notes.size())
        return notes;
    QList<std::shared_ptr<QHNote>> result;
    result.reserve(chosen.size());
    // The hash has no useful order, so the input is walked again and the chosen rows keep their
    // relative order.
    for (const auto &note : notes) {
        if (chosen.value(note->id()) == note.get())
            result.append(note);
    }
    return result;
}
