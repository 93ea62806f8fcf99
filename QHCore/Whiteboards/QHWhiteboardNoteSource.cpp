/*
 * Turns the note references of a board into what its cards show, and lists the notes that can
 * become new cards. The asynchronous members take a store, do the work off the main thread in a
 * context of their own and hand the result to the caller's callback. Resolving goes in a fixed
 * order: ids first, then titles for the cards no id answered, then one note chosen for each card,
 * then a digest built from it. A failed read leaves a gap or an empty answer and is not reported
 * to the caller.
 */
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

namespace {

// Without a slash the whole text is the name; a path ending in a slash gives an empty one.
QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

using Notes = QList<std::shared_ptr<QHNote>>;

// The notes of a predicate over values taken a chunk at a time, so that no statement binds more
// values than SQLite allows; a chunk that fails adds nothing.
Notes fetchInChunks(QHModelContext &context, const QString &field, const QVariantList &values,
    const std::optional<QHPredicate> &also = std::nullopt)
{
    Notes notes;
    // With a chunk of 500, 1200 values make three fetches of 500, 500 and 200; no values make no
    // fetch at all.
    for (qsizetype start = 0; start < values.size(); start += QHWhiteboardCacheNoteSource::fetchChunk) {
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::in(field, values.mid(start, QHWhiteboardCacheNoteSource::fetchChunk));
        if (also)
            descriptor.predicate = descriptor.predicate && *also;
        try {
            notes.append(context.fetch(descriptor));
        } catch (const QHModelError &) {
        }
    }
    return notes;
}

bool sameFileName(const QString &a, const QString &b)
{
    // The plain comparison settles the usual case cheaply. The canonical one lets "é" written as
    // one code point match "e" with a combining accent.
    return a == b || QHUnicode::canonical(a) == QHUnicode::canonical(b);
}

// A note matches a card when its file is the card's file, or when neither has one.
bool matchesFile(const QHNote &note, const std::optional<QString> &file)
{
    const std::optional<QString> url = note.fileURL();
    if (url)
        return file && sameFileName(*file, lastComponent(*url));
    return !file;
}

} // namespace

QString QHWhiteboardCacheNoteSource::titleKey(const QString &file)
{
    // Cuts only the last suffix, so "Plans/Trip.v2.md" gives "Trip.v2".
    return QFileInfo(lastComponent(file)).completeBaseName();
}

// Works on the calling thread and touches no note file. The raw pointers kept below point into the
// list of cards, which therefore must not change during the call.
QHWhiteboardNoteSource::Answer QHWhiteboardCacheNoteSource::resolve(
    QHModelContext &context, const QList<QHWhiteboardNoteRef> &cards, const QHash<QString, QHTagIconEntry> &icons)
{
    if (cards.isEmpty())
        return {};

    // Notes by id, trashed ones too; several notes may share an id.
    QVariantList ids;
    // Several cards may stand for one note; its id is bound once, in the order of first
    // appearance.
    QSet<QUuid> seenIDs;
    for (const QHWhiteboardNoteRef &card : cards)
        if (card.noteID && !seenIDs.contains(*card.noteID)) {
            seenIDs.insert(*card.noteID);
            ids.append(*card.noteID);
        }
    QHash<QUuid, Notes> byID;
    for (const auto &note : fetchInChunks(context, QStringLiteral("id"), ids))
        byID[note->id()].append(note);

    // Notes by title, live ones only: for cards without an id and, so that a board made in
    // another collection still shows its notes, for cards whose id the index does not hold.
    const auto needsTitle = [&byID](const QHWhiteboardNoteRef &card) {
        // Reads byID by reference, so it may be called only once that is filled. An id held only
        // by trashed notes still counts as found, and such a card does not fall back to its title.
        return (!card.noteID || !byID.contains(*card.noteID)) && card.file && !card.file->isEmpty();
    };
    QVariantList keys;
    QSet<QString> seenKeys;
    for (const QHWhiteboardNoteRef &card : cards)
        if (needsTitle(card)) {
            const QString key = titleKey(*card.file);
            if (!seenKeys.contains(key)) {
                seenKeys.insert(key);
                keys.append(key);
            }
        }
    // When several live notes share a title, the first one fetched is kept and the others are
    // ignored.
    QHash<QString, std::shared_ptr<QHNote>> byTitle;
    for (const auto &note : fetchInChunks(
             context, QStringLiteral("title"), keys, QHPredicate::equal(QStringLiteral("isTrashed"), false)))
        if (!byTitle.contains(note->title()))
            byTitle.insert(note->title(), note);

    // The index's own symbols and tints win over the icon file, field by field.
    QHash<QString, QHTagIconEntry> working = icons;
    try {
        for (const auto &tag : context.fetch<QHTag>()) {
            const std::optional<QString> symbol = tag->symbolName();
            const std::optional<QString> tint = tag->tintColorName();
            if (!symbol && !tint)
                continue;
            // Merged with the file's own entry, not with a partly changed one: a tag with a symbol
            // in the index and a tint in the file keeps both. A tag missing from the file starts
            // from an empty entry.
            const QHTagIconEntry loaded = icons.value(tag->text());
            working.insert(tag->text(), { symbol ? symbol : loaded.symbolName, tint ? tint : loaded.tintColorName });
        }
    } catch (const QHModelError &) {
        // Drops whatever was merged before the failure, so that the tags are not drawn from a
        // half-read mixture.
        working = icons;
    }

    QList<std::pair<const QHWhiteboardNoteRef *, std::shared_ptr<QHNote>>> chosen;
    for (const QHWhiteboardNoteRef &card : cards) {
        std::shared_ptr<QHNote> note;
        const auto group = card.noteID ? byID.constFind(*card.noteID) : byID.cend();
        if (group != byID.cend()) {
            // Live notes come before trashed ones, and among those left the one whose file matches
            // the card wins. With a trashed "A.md" and a live "B.md" under one id, a card for
            // "A.md" shows "B.md".
            Notes candidates;
            for (const auto &candidate : *group)
                if (!candidate->isTrashed())
                    candidates.append(candidate);
            // Only trashed notes carry this id, so the card shows one of them instead of nothing.
            if (candidates.isEmpty())
                candidates = *group;
            const auto match = std::find_if(candidates.cbegin(), candidates.cend(),
                [&card](const auto &candidate) { return matchesFile(*candidate, card.file); });
            // The group is never empty, since a key enters byID together with its first note;
            // first() therefore has an element.
            note = match != candidates.cend() ? *match : candidates.first();
        } else if (needsTitle(card)) {
            note = byTitle.value(titleKey(*card.file));
        }
        if (note)
            chosen.append({ &card, note });
    }

    Notes chosenNotes;
    for (const auto &[card, note] : chosen)
        chosenNotes.append(note);
    // A failure here is harmless to the answer, as the loop below asks each note for its tags
    // again.
    try {
        context.prefetch(chosenNotes, QStringLiteral("tags"));
    } catch (const QHModelError &) {
    }

    Answer answer;
    // Cards that share a note object share one parsed digest. The raw pointers stay valid as keys
    // because the chosen list owns the notes.
    QHash<const QHNote *, QHCanvasNoteContent> digests;
    for (const auto &[card, note] : chosen) {
        auto digest = digests.constFind(note.get());
        if (digest == digests.cend()) {
            QStringList texts;
            try {
                for (const auto &tag : note->tags())
                    texts.append(tag->text());
            } catch (const QHModelError &) {
            }
            // Ordinal order of the composed texts, by code point.
            std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
                // Comparing QString directly would go by UTF-16 units, where the surrogates of
                // U+1F600 sort before U+FF01; as code points they sort after it.
                const std::u32string x = QHUnicode::toScalars(QHUnicode::canonical(a));
                const std::u32string y = QHUnicode::toScalars(QHUnicode::canonical(b));
                return x < y;
            });
            QList<QHCanvasTag> tags;
            for (const QString &text : texts)
                tags.append(QHCanvasTag::resolve(text, working));
            const QDateTime modified = note->modifiedDate();
            digest = digests.insert(note.get(),
                QHCanvasNoteContent::parse(note->id(), note->title(), note->text(), tags,
                    modified.isValid() ? std::optional(modified) : std::nullopt, int(note->activeTaskCount()),
                    int(note->doneTaskCount()), int(note->overdueTaskCount())));
        }
        // The note's own file comes first, so a card follows a renamed file. A note without a file
        // keeps the card's entry as stored, and failing that "Trip" becomes "Trip.md".
        QString fileName;
        if (const auto url = note->fileURL())
            fileName = lastComponent(*url);
        else if (card->file)
            fileName = *card->file;
        else
            fileName = note->title() + QStringLiteral(".md");
        // The digest is shared but the entry belongs to the card; if two cards carry the same node
        // id, the later one replaces the earlier.
        answer.insert(card->nodeID, { *digest, fileName });
    }
    return answer;
}

QList<QHWhiteboardNoteRow> QHWhiteboardCacheNoteSource::allNotes(QHModelContext &context)
{
    // Only the id, the title and the word count the index keeps are read: every note's text would
    // be hundreds of megabytes in a large collection.
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("isTrashed"), false);
    descriptor.sortBy = { { QStringLiteral("sortModifiedDate"), false } };
    // The values below are read by position, so this order and the indexes 0, 1 and 2 must change
    // together.
    const QStringList fields { QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("lineCount") };
    QList<QHWhiteboardNoteRow> rows;
    try {
        // The sorted keys are fetched first and the values then chunk by chunk in that order.
        const QList<qint64> keys = context.fetchKeys(descriptor);
        rows.reserve(keys.size());
        for (qsizetype start = 0; start < keys.size(); start += fetchChunk)
            for (const QHModelContext::KeyValues &row : context.valuesOfKeys<QHNote>(keys.mid(start, fetchChunk), fields))
                rows.append({ row.values[0].toUuid(), row.values[1].toString(), qsizetype(row.values[2].toLongLong()) });
    } catch (const QHModelError &) {
        // Rows gathered before the failure are dropped too: the caller gets an empty list, not one
        // that silently stops partway.
        return {};
    }
    return rows;
}

std::shared_ptr<QHModelStore> QHWhiteboardCacheNoteSource::store() const
{
    // A store given to the constructor wins; otherwise the shared container is asked anew on each
    // call, so nothing is held from one call to the next.
    return m_store ? m_store : QHModelContainer::shared().container();
}

void QHWhiteboardCacheNoteSource::resolve(
    const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done)
{
    if (cards.isEmpty()) {
        // Queued even though the answer is known, so that the callback never runs before this call
        // returns. Qt drops the queued call if the context is destroyed first.
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    // The store is taken while the lambda is built, on the calling thread, so a later change of
    // collection does not redirect work already started. The cards are copied for the same reason.
    qhOffMain(
        context,
        [store = store(), cards]() -> Answer {
            if (!store)
                return {};
            // The icon file is read here, off the main thread; the icon store serialises its users.
            const QHash<QString, QHTagIconEntry> icons = QHTagIconSource::registered()->loadAll();
            try {
                // The context is made and used inside the worker, and is not shared with another
                // thread.
                QHModelContext own(store);
                return resolve(own, cards, icons);
            } catch (const QHModelError &) {
                return {};
            }
        },
        std::move(done));
}

void QHWhiteboardCacheNoteSource::allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done)
{
    // As in resolve(), the store is fixed at the call; a missing store or a failed read ends as an
    // empty list.
    qhOffMain(
        context,
        [store = store()]() -> QList<QHWhiteboardNoteRow> {
            if (!store)
                return {};
            try {
                QHModelContext own(store);
                return allNotes(own);
            } catch (const QHModelError &) {
                return {};
            }
        },
        std::move(done));
}
