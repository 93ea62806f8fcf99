// The index refresh: every row compared with its file's reference, only changed and new files
// read, duplicate rows merged and rows whose file is gone deleted, without emptying the store.

#include "AppDelegate.h"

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
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QFileInfo>
#include <QMultiHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

struct Stored {
    QDateTime modifiedDate;
    std::optional<QString> fileURL;
    std::optional<QString> fileDigest;
};

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

// Every row's id, file, date and digest, read straight from the store's index of them: no row
// object and no value in between for tens of thousands of rows. Throws QHModelError as a query would.
QMultiHash<QUuid, Stored> storedRows(const QHModelStore &store)
{
    QMultiHash<QUuid, Stored> stored;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        SQLite::Statement statement(*db, "SELECT id, fileURL, modifiedDate, fileDigest FROM notes");
        while (statement.executeStep()) {
            const SQLite::Column id = statement.getColumn(0);
            stored.insert(QUuid::fromString(QLatin1StringView(static_cast<const char *>(id.getBlob()), id.getBytes())),
                { QDateTime::fromMSecsSinceEpoch(statement.getColumn(2).getInt64(), Qt::UTC),
                    optionalText(statement.getColumn(1)), optionalText(statement.getColumn(3)) });
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    return stored;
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

    QHash<QUuid, QHDocumentReference> byID;
    QList<QUuid> order;
    for (const QHDocumentReference &reference : given) {
        const auto known = byID.find(reference.id);
        if (known == byID.end()) {
            byID.insert(reference.id, reference);
            order.append(reference.id);
        } else if (reference.modifiedDate > known->modifiedDate) {
            *known = reference;
        }
    }

    // The decision rests on a few stored values; only the rows that need work are made.
    const QMultiHash<QUuid, Stored> stored = storedRows(*context->store());
    QVariantList needed;
    QHash<QUuid, QString> digestsToAdopt;
    for (const QUuid &id : stored.uniqueKeys()) {
        const auto reference = byID.constFind(id);
        const auto it = stored.constFind(id);
        const bool single = stored.count(id) == 1;
        if (single && reference != byID.cend()
            && QHNote::matchesOnLaunch(it->modifiedDate, it->fileURL, it->fileDigest, *reference)) {
            if (!it->fileDigest && !reference->contentDigest.isEmpty())
                digestsToAdopt.insert(id, reference->contentDigest);
            continue;
        }
        needed.append(id);
    }
    QList<std::shared_ptr<QHNote>> allRows;
    constexpr qsizetype chunk = 500;
    for (qsizetype start = 0; start < needed.size(); start += chunk)
        allRows.append(
            context->fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), needed.mid(start, chunk)), {}, {} }));
    const QSet<QUuid> unchanged = [&] {
        QSet<QUuid> ids;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            ids.insert(it.key());
        for (const QVariant &id : std::as_const(needed))
            ids.remove(id.toUuid());
        return ids;
    }();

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

    QHash<QString, std::shared_ptr<QHTag>> tagCache;
    for (const auto &tag : context->fetch<QHTag>())
        tagCache.insert(tag->text(), tag);
    QHTitleIndex titleIndex(*context);
    QSet<QUuid> seen;

    for (const QUuid &id : std::as_const(order)) {
        const QHDocumentReference &reference = byID[id];
        // Note files end in ".md" in any letter case, as the folder listing takes them.
        if (QFileInfo(reference.fileURL).suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) != 0)
            continue;
        seen.insert(id);
        if (unchanged.contains(id))
            continue;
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
        enrichNote(row, reference, *context, tagCache, true, &titleIndex);
    }

    for (const auto &row : std::as_const(rowsByID)) {
        if (!seen.contains(row->id()))
            removeWithRows(*context, row);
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
    flushPendingFrontmatterWrites();
}
