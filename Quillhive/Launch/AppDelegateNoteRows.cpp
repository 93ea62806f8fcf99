// The one row builder for single note files, and the write-back of the task ids it finds.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTagLookup.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFiles/QHTaskIDWriteBack.h"
#include "QHCore/NoteFormat/QHCollectionMode.h"
#include "QHCore/NoteFormat/QHLineEnds.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<AppDelegate::TaskIDWriteBack> AppDelegate::taskIDWriteBack(const QString &fileURL,
    const QHNoteFileParse &parsed, const QList<QHFileFrontMatter::TaskEntry> &existing,
    const QList<QHFileFrontMatter::TaskEntry> &derived)
{
    // Task lines the block does not know yet get their ids written into the file later, in notes
    // this application wrote; a note without such a block (another application's, a hand-made
    // one, none at all) is never written by indexing: it gets our front matter with its first
    // change.
    QSet<QUuid> known;
    for (const auto &entry : existing)
        known.insert(entry.id);
    const bool allKnown
        = std::all_of(derived.cbegin(), derived.cend(), [&](const auto &entry) { return known.contains(entry.id); });
    if (allKnown || derived.isEmpty() || !parsed.read || !parsed.note.isWrittenHere())
        return std::nullopt;
    const QString baseName = QFileInfo(fileURL).completeBaseName();
    const QString title = QHNoteFilename::isUUIDBasename(baseName) ? QStringLiteral("Untitled") : baseName;
    QHFileFrontMatter frontMatter = parsed.note.frontMatter;
    frontMatter.title = title;
    frontMatter.taskEntries = derived;
    try {
        // Only the block changes: the body keeps the file's bytes, and the block its line breaks.
        const QString text
            = frontMatter.serialize(QHFileFrontMatter::fileBody(parsed.text), QHCollectionMode::quillhive,
                QHLineEnds::mostCommon(parsed.text), QHFileFrontMatter::computeContentHash(parsed.note.body));
        const QByteArray data = text.toUtf8();
        return TaskIDWriteBack { { fileURL, data, QHTaskIDWriteBack::fingerprint(parsed.read->text) },
            QHFileFrontMatter::computeRawDigest(data), data.size() };
    } catch (const std::exception &) {
        // Nothing queued: the row keeps the digest of the bytes read.
        return std::nullopt;
    }
}

QString AppDelegate::enrichNote(const std::shared_ptr<QHNote> &note, const QHDocumentReference &reference,
    QHModelContext &context, QHash<QString, std::shared_ptr<QHTag>> &tagCache, bool tagsComplete,
    QHTitleIndex *titleIndex)
{
    const QString attachments
        = QDir(QHCollectionPath::activeDocumentsDirectory()).filePath(QStringLiteral(".attachments"));
    return enrichNote(note, reference,
        QHNoteRowFill::parse(reference.fileURL, note->id(), attachments, reference.snippet), context, tagCache,
        tagsComplete, titleIndex);
}

QString AppDelegate::enrichNote(const std::shared_ptr<QHNote> &note, const QHDocumentReference &reference,
    const QHNoteFileParse &parsed, QHModelContext &context, QHash<QString, std::shared_ptr<QHTag>> &tagCache,
    bool tagsComplete, QHTitleIndex *titleIndex, const QHash<QString, std::shared_ptr<QHNote>> *linkTargets)
{
    if (titleIndex)
        titleIndex->add(note);
    const bool hasBlock = parsed.note.hasBlock();
    const QList<QHFileFrontMatter::TaskEntry> existing
        = hasBlock ? parsed.note.frontMatter.taskEntries : QList<QHFileFrontMatter::TaskEntry>();
    const QList<QHFileFrontMatter::TaskEntry> derived
        = QHFileFrontMatter::deriveTaskEntries(parsed.note.body, existing);

    bool complete = tagsComplete;
    const auto tagOf = [&](const QString &text) -> std::shared_ptr<QHTag> {
        if (auto cached = tagCache.value(text))
            return cached;
        if (!complete) {
            if (auto stored = QHTagLookup::existingTag(text, context)) {
                tagCache.insert(text, stored);
                return stored;
            }
            complete = true;
            try {
                for (const auto &tag : context.fetch<QHTag>())
                    tagCache.insert(tag->text(), tag);
            } catch (const QHModelError &) {
                // Counts as no tags: the missing ones are made.
            }
            if (auto cached = tagCache.value(text))
                return cached;
        }
        auto made = QHTag::createWithIcon(text);
        context.insert(made);
        tagCache.insert(text, made);
        return made;
    };
    QHNoteRowFill::Options options;
    options.creationFromFile = note->persistentID() == 0;
    QHNoteRowFill::apply(context, note, parsed, derived, tagOf, options);

    const QSet<QString> &titles = parsed.extracted.backlinks;
    if (!titles.isEmpty()) {
        const QHash<QString, QHLinkRows::ContextLine> lines = QHLinkRows::contextLines(titles, parsed.note.body);
        const QHash<QString, std::shared_ptr<QHNote>> byTitle = titleIndex || linkTargets
            ? QHash<QString, std::shared_ptr<QHNote>>()
            : QHTitleIndex::notes(titles, context, 40);
        for (const QString &title : titles) {
            std::shared_ptr<QHNote> target = titleIndex ? titleIndex->note(title) : nullptr;
            if (!target)
                target = (linkTargets ? *linkTargets : byTitle).value(QHNote::titleKeyOf(title));
            const QHLinkRows::ContextLine line = lines.value(title);
            const auto link = QHBackLink::create(
                line.text, line.paragraphIndex, target ? std::optional<QUuid>(target->id()) : std::nullopt, title);
            link->setNote(note);
            context.insert(link);
        }
    }

    if (const auto writeBack = taskIDWriteBack(reference.fileURL, parsed, existing, derived)) {
        pendingFrontmatterWrites.append(writeBack->write);
        // The row already describes the file as the write-back leaves it (which keeps its date).
        note->setFileDigest(writeBack->digest);
        note->setFileSize(writeBack->size);
    }
    return parsed.text;
}

void AppDelegate::flushPendingFrontmatterWrites()
{
    writeFrontmatterWrites(std::exchange(pendingFrontmatterWrites, {}));
}

void AppDelegate::writeFrontmatterWrites(const QList<PendingFrontmatterWrite> &writes)
{
    if (writes.isEmpty())
        return;
    QList<QHTaskIDWriteBack::Write> batch;
    batch.reserve(writes.size());
    for (const PendingFrontmatterWrite &write : writes)
        batch.append({ write.data, write.url, write.readFingerprint });
    QHTaskIDWriteBack::write(batch);
}

QSet<QUuid> AppDelegate::archivedNoteIDs()
{
    QSet<QUuid> ids;
    try {
        // Every row is trashed or not: naming both lets the store's index of trash and status find
        // the archived rows, where the status alone would have every row read.
        const auto context = QHModelContainer::shared().newContext();
        for (const QStringList &row :
            context->query(QStringLiteral("SELECT id FROM notes WHERE isTrashed IN (0, 1) AND status = ?"),
                { QStringLiteral("archived") }))
            ids.insert(QUuid::fromString(row.value(0)));
    } catch (const QHModelError &) {
    }
    return ids;
}
