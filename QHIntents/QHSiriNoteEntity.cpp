/*
 * Builds note entities from index rows or search index data and answers the note queries with
 * them. Both sources go through make, which puts the body through the privacy filter before it
 * becomes content. The queries ask the privacy switch first, then read the default collection's
 * index, where a keep function judges row by row and may count as it goes. Reindexing is not done
 * here: the request goes over a local channel to whichever process serves it.
 */
#include "QHSiriNoteEntity.h"

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QJsonArray>

const QLoggingCategory &qhSiriLog()
{
    // Quiet unless asked for (QT_LOGGING_RULES="com.quillhive.Siri*=true"): standard error
    // carries only an action's sentence.
    static const QLoggingCategory category("com.quillhive.Siri", QtCriticalMsg);
    return category;
}

QHSiriNoteEntity QHSiriNoteEntity::make(const QUuid &id, const QString &title, const QString &body, bool isFavourite,
    const QDateTime &created, const QDateTime &modified)
{
    QHSiriNoteEntity entity;
    entity.id = id;
    entity.name = title;
    // A body of writer comments alone, kept private, leaves at most the line breaks around them:
    // no content either.
    const QString text = QHSearchPrivacy::textForSystem(body);
    // Trimming serves only the test. A text with any visible character is stored with its outer
    // spaces and line breaks, and a blank one leaves content unset.
    if (!text.trimmed().isEmpty())
        entity.content = text;
    entity.isPinned = isFavourite;
    entity.creationDate = created;
    entity.modificationDate = modified;
    return entity;
}

QHSiriNoteEntity QHSiriNoteEntity::fromRow(const QHIntentNoteRow &row)
{
    return make(row.id, row.title, row.text, row.isFavourite, row.creationDate, row.modifiedDate);
}

QHSiriNoteEntity QHSiriNoteEntity::fromIndexData(const QHSearchServices::NoteIndexData &note)
{
    return make(note.id, note.title, note.fullText, note.isFavourite, note.createdDate, note.modifiedDate);
}

QHDisplayRepresentation QHSiriNoteEntity::displayRepresentation() const
{
    // Only the displayed title is made plain; name, and so the JSON, keeps the title as it was
    // given.
    return { qhPlainString(name), QString() };
}

QJsonObject QHSiriNoteEntity::toJson() const
{
    const auto date = [](const QDateTime &value) { return value.isValid() ? QJsonValue(qhIntentDate(value)) : QJsonValue(); };
    // The same keys are written for each note, so a reader need not test for them: a missing
    // content or an invalid date becomes null, attachments is an empty list and folder is null.
    return { { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() }, { QStringLiteral("name"), name },
        { QStringLiteral("content"), content ? QJsonValue(*content) : QJsonValue() },
        { QStringLiteral("attachments"), QJsonArray() }, { QStringLiteral("isPinned"), isPinned },
        { QStringLiteral("creationDate"), date(creationDate) }, { QStringLiteral("modificationDate"), date(modificationDate) },
        { QStringLiteral("folder"), QJsonValue() } };
}

namespace {

constexpr int kSuggested = 25;
// Bounds the rows a title match returns, not the number it counts.
constexpr int kMostMatched = 50;

bool isArchived(const QHIntentNoteRow &row)
{
    return row.status == QLatin1String("archived");
}

QList<QHSiriNoteEntity> entitiesOf(const QList<QHIntentNoteRow> &rows)
{
    QList<QHSiriNoteEntity> entities;
    for (const QHIntentNoteRow &row : rows)
        entities.append(QHSiriNoteEntity::fromRow(row));
    return entities;
}

// Can throw QHIntentError when there is no collection; none of the note queries here catches it.
std::shared_ptr<QHIntentNotes> defaultIndex()
{
    return QHIntentIndex::context(QHIntentCollectionResolver::resolveDefault());
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString();
}

// The live, unarchived notes whose lower-cased title holds the needle, newest first, at most 50,
// and how many there are in all. The store narrows the candidates by its folded containment;
// the plain rule decides, and only the rows answered are read in full.
QList<QHIntentNoteRow> titleMatches(const QHIntentNotes &index, const QString &needle, qsizetype &matched)
{
    // Reset on each call, since a search may call this again with a shorter needle and the count
    // must belong to the last one tried.
    matched = 0;
    if (needle.isEmpty())
        return {};
    QHIntentNotes::Query query;
    query.titleContains = needle;
    // No limit is set on the query, because the count has to go on after the last row kept.
    query.keep = [&](const QHIntentNoteRow &row) {
        if (isArchived(row) || !qhPlainString(row.title).toLower().contains(needle))
            return false;
        // Counts first, then decides. With 60 matching titles the first 50 rows are kept, the
        // other 10 are refused, and matched ends at 60. Archived notes were turned away above and
        // are not counted.
        return ++matched <= kMostMatched;
    };
    return index.notes(query);
}

} // namespace

QList<QHSiriNoteEntity> QHSiriNoteQuery::entities(const QList<QUuid> &ids)
{
    qCInfo(qhSiriLog()).noquote() << QStringLiteral("NoteQuery: entities(for:) %1 ids").arg(ids.size());
    if (!QHSearchPrivacy::showInSpotlightAndSiri() || ids.isEmpty())
        return {};
    QHIntentNotes::Query query;
    // Repeated ids are asked for once. No keep function is set, so an archived note is still found
    // by its id, unlike in suggestions and title matches.
    query.ids = QSet<QUuid>(ids.cbegin(), ids.cend());
    return entitiesOf(defaultIndex()->notes(query));
}

QList<QHSiriNoteEntity> QHSiriNoteQuery::suggestedEntities()
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return {};
    QHIntentNotes::Query query;
    query.keep = [](const QHIntentNoteRow &row) { return !isArchived(row); };
    query.limit = kSuggested;
    return entitiesOf(defaultIndex()->notes(query));
}

QList<QHSiriNoteEntity> QHSiriNoteQuery::entities(const QString &matching)
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return {};
    const std::shared_ptr<QHIntentNotes> index = defaultIndex();
    // Lowered before anything is compared, as both the titles and the suffixes below are matched
    // in lower case. A blank text leaves an empty needle, which matches nothing.
    const QString needle = trimmedOfSpacesAndTabs(matching.toLower());
    qsizetype matched = 0;
    QList<QHIntentNoteRow> rows = titleMatches(*index, needle, matched);
    // "shopping list note" finds the notes titled with "shopping list".
    for (const QString &suffix : { QStringLiteral(" note"), QStringLiteral(" notes") }) {
        // The whole text goes first, so a note really titled "Meeting note" is found by its title
        // and the suffix is dropped only when that fails. For "shopping list notes" the suffix "
        // note" does not fit, " notes" does, and "shopping list" is searched for.
        if (matched > 0)
            break;
        if (needle.endsWith(suffix))
            rows = titleMatches(*index, trimmedOfSpacesAndTabs(needle.chopped(suffix.size())), matched);
    }
    if (qhSiriLog().isInfoEnabled()) {
        // The notes a title could have matched, counted only for the line.
        qsizetype candidates = 0;
        QHIntentNotes::Query live;
        live.keep = [&](const QHIntentNoteRow &row) {
            candidates += isArchived(row) ? 0 : 1;
            // Refusing each row keeps the answer empty: the pass is made for its count alone.
            return false;
        };
        index->notes(live);
        qCInfo(qhSiriLog()).noquote()
            << QStringLiteral("NoteQuery: matching %1 \u2192 %2 of %3").arg(matching).arg(matched).arg(candidates);
    }
    return entitiesOf(rows);
}

void QHSiriNoteQuery::reindexAllEntities()
{
    const QString socket = QHLocalChannel::socketPath(QHIntentIndex::channelName());
    // With no process listening there is nobody to do the work, so the call ends here and the
    // request is not kept for later.
    if (!QHLocalChannel::isServed(socket))
        return;
    QHLocalChannel::request(socket, { { QStringLiteral("action"), QStringLiteral("reindex") } }, 5000);
}
