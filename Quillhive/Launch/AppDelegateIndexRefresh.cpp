// The index refresh: every row compared with its file's reference, only changed and new files
// read, duplicate rows merged and rows whose file is gone deleted, without emptying the store.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHFileDigestAdoption.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QAnyStringView>
#include <QSet>

#include <utility>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// The stored text of a column is the given text, compared without making a string of it.
bool sameText(const SQLite::Column &column, const QString &text)
{
    return QAnyStringView::equal(
        QUtf8StringView(static_cast<const char *>(column.getBlob()), column.getBytes()), QStringView(text));
}

// Note files end in ".md" in any letter case, as the folder listing takes them.
bool isNoteFile(const QString &url)
{
    return url.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive);
}

// What the stored rows say of the references, decided from a few columns read straight from the
// store's index of them: no row object and no string in between for tens of thousands of rows.
struct StoredVerdict {
    // Per reference: its id has one row, and the row matches it.
    QList<bool> unchanged;
    // The rows to look at: those of ids with several rows, with no reference, or whose row differs.
    QVariantList needed;
    // Digests of matching rows that have none yet.
    QHash<QUuid, QString> digestsToAdopt;
};

// Throws QHModelError as a query would.
StoredVerdict judgeStoredRows(const QHModelStore &store, const QList<const QHDocumentReference *> &references,
    const QHash<QUuid, qsizetype> &slotOf)
{
    const qsizetype count = references.size();
    QList<quint8> rows(count, 0);
    QList<bool> matches(count, false);
    QList<bool> adopts(count, false);
    QSet<QUuid> unnamed;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        SQLite::Statement statement(*db, "SELECT id, fileURL, modifiedDate, fileDigest FROM notes");
        while (statement.executeStep()) {
            const SQLite::Column idColumn = statement.getColumn(0);
            const QUuid id = QUuid::fromString(
                QLatin1StringView(static_cast<const char *>(idColumn.getBlob()), idColumn.getBytes()));
            const qsizetype slot = slotOf.value(id, -1);
            if (slot < 0) {
                unnamed.insert(id);
                continue;
            }
            if (++rows[slot] > 1) {
                rows[slot] = 2;
                continue;
            }
            const QHDocumentReference &reference = *references[slot];
            const SQLite::Column url = statement.getColumn(1);
            const SQLite::Column digest = statement.getColumn(3);
            // As QHNote::matchesOnLaunch decides, from the stored values.
            bool same = reference.modifiedDate.isValid()
                && statement.getColumn(2).getInt64() == reference.modifiedDate.toMSecsSinceEpoch() && !url.isNull()
                && sameText(url, reference.fileURL);
            if (same && !reference.contentDigest.isEmpty()) {
                if (digest.isNull())
                    adopts[slot] = true;
                else
                    same = sameText(digest, reference.contentDigest);
            }
            matches[slot] = same;
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    StoredVerdict verdict;
    verdict.unchanged = QList<bool>(count, false);
    for (qsizetype slot = 0; slot < count; ++slot) {
        if (rows[slot] == 0)
            continue;
        const QHDocumentReference &reference = *references[slot];
        if (rows[slot] == 1 && matches[slot]) {
            verdict.unchanged[slot] = true;
            if (adopts[slot])
                verdict.digestsToAdopt.insert(reference.id, reference.contentDigest);
        } else {
            verdict.needed.append(reference.id);
        }
    }
    for (const QUuid &id : std::as_const(unnamed))
        verdict.needed.append(id);
    return verdict;
}

void removeWithRows(QHModelContext &context, const std::shared_ptr<QHNote> &note)
{
    for (const auto &task : note->tasks())
        context.remove(task);
    for (const auto &link : note->backLinks())
        context.remove(link);
    context.remove(note);
}

} // namespace

void AppDelegate::refreshIndexFromFiles(
    QHSyncEngine &engine, const std::optional<QList<QHDocumentReference>> &references)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QList<QHDocumentReference> given = references ? *references : engine.discoverDocuments();

    // One reference per id, the newest of several, in the order the ids first came.
    QList<const QHDocumentReference *> chosen;
    QHash<QUuid, qsizetype> slotOf;
    slotOf.reserve(given.size());
    for (const QHDocumentReference &reference : given) {
        const auto known = slotOf.constFind(reference.id);
        if (known == slotOf.cend()) {
            slotOf.insert(reference.id, chosen.size());
            chosen.append(&reference);
        } else if (reference.modifiedDate > chosen[*known]->modifiedDate) {
            chosen[*known] = &reference;
        }
    }

    // The decision rests on a few stored values; only the rows that need work are made.
    StoredVerdict verdict = judgeStoredRows(*context->store(), chosen, slotOf);
    QHash<QUuid, QString> &digestsToAdopt = verdict.digestsToAdopt;
    QList<std::shared_ptr<QHNote>> allRows;
    constexpr qsizetype chunk = 500;
    for (qsizetype start = 0; start < verdict.needed.size(); start += chunk)
        allRows.append(context->fetch<QHNote>(
            { QHPredicate::in(QStringLiteral("id"), verdict.needed.mid(start, chunk)), {}, {} }));

    QHash<QUuid, std::shared_ptr<QHNote>> rowsByID;
    for (const auto &row : allRows) {
        const auto kept = rowsByID.find(row->id());
        if (kept == rowsByID.end()) {
            rowsByID.insert(row->id(), row);
            continue;
        }
        const bool mineHasFile = row->fileURL().has_value();
        const bool keptHasFile = (*kept)->fileURL().has_value();
        const bool mineWins = mineHasFile != keptHasFile ? mineHasFile : row->modifiedDate() > (*kept)->modifiedDate();
        if (mineWins) {
            removeWithRows(*context, *kept);
            *kept = row;
        } else {
            removeWithRows(*context, row);
        }
    }

    // The tags are fetched for the first row that is filled again.
    QHash<QString, std::shared_ptr<QHTag>> tagCache;
    bool tagsFetched = false;
    QHTitleIndex titleIndex(*context);
    // The rows filled again from their files, and the notes whose rows went: the search index follows.
    QList<std::shared_ptr<QHNote>> reread;
    QList<QUuid> removed;

    for (qsizetype slot = 0; slot < chosen.size(); ++slot) {
        const QHDocumentReference &reference = *chosen[slot];
        if (!isNoteFile(reference.fileURL) || verdict.unchanged[slot])
            continue;
        const QUuid &id = reference.id;
        std::shared_ptr<QHNote> row = rowsByID.value(id);
        if (row) {
            if (row->matchesOnLaunch(reference)) {
                if (!row->fileDigest() && !reference.contentDigest.isEmpty())
                    digestsToAdopt.insert(id, reference.contentDigest);
                continue;
            }
            if (engine.isICloudCollection() && !QHFileAvailability::isAtItsPlace(reference.fileURL))
                continue;
            row->setTitle(reference.title);
            row->setFileURL(reference.fileURL);
            row->setModifiedDate(reference.modifiedDate);
            row->setText(reference.snippet);
            for (const auto &task : row->tasks())
                context->remove(task);
            for (const auto &link : row->backLinks())
                context->remove(link);
            for (const auto &tag : row->tags())
                row->removeTag(tag);
        } else {
            row = QHNote::create(reference.title, QString(), false, std::nullopt);
            row->setFileURL(reference.fileURL);
            row->setModifiedDate(reference.modifiedDate);
            row->setText(reference.snippet);
            row->setId(id);
            context->insert(row);
        }
        if (!std::exchange(tagsFetched, true)) {
            for (const auto &tag : context->fetch<QHTag>())
                tagCache.insert(tag->text(), tag);
        }
        enrichNote(row, reference, *context, tagCache, true, &titleIndex);
        reread.append(row);
    }

    // Rows of ids no note file of the listing has any more.
    for (const auto &row : std::as_const(rowsByID)) {
        const qsizetype slot = slotOf.value(row->id(), -1);
        if (slot < 0 || !isNoteFile(chosen[slot]->fileURL)) {
            removed.append(row->id());
            removeWithRows(*context, row);
        }
    }
    const bool changed = context->hasChanges();
    context->save();
    // Tags whose last note went in this pass are orphans only once that is saved.
    QHTagRewriter::removeOrphanedTags(*context);
    context->save();

    // An index the pass left as it was leaves the widgets' snapshot as it was too.
    if (changed)
        writeWidgetSnapshot();
    QHFileDigestAdoption::adopt(digestsToAdopt, QHModelContainer::shared().container());

    const QUuid collectionID = QHCollectionStore::shared().activeCollectionID().value_or(QUuid::createUuid());
    for (const std::shared_ptr<QHNote> &row : std::as_const(reread))
        QHSearchServices::current().indexNote(QHSpotlightIndexer::noteIndexData(*row, row->text()));
    if (!removed.isEmpty())
        QHSearchServices::current().deindexNotes(collectionID, removed);
    flushPendingFrontmatterWrites();
}
