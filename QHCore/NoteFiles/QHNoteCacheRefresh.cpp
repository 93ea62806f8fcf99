/*
 * Reads the file just written and copies what it states into the note's index row: front matter,
 * body, counters, digest, tags and, where possible, tasks. Link rows are only compared with the
 * body, not rebuilt. The result is false when the file cannot be read as a note, when a task has
 * no stored identity yet, or when the link rows no longer match. Setters run before some of these
 * checks, so a false result can leave the row partly updated.
 */
#include "QHNoteCacheRefresh.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHUnicode.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QStringDecoder>

namespace {

// Tells a day reference such as "20240131" from a title by its form alone: eight digits, with no
// check that the day exists.
bool isDateReference(const QString &reference)
{
    return reference.size() == 8
        && std::all_of(reference.begin(), reference.end(), [](QChar c) { return c.isDigit(); });
}


} // namespace

bool QHNoteCacheRefresh::afterOwnWrite(QHNote &note, const QString &fileURL, QHModelContext &context)
{
    QFile file(fileURL);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The whole file is decoded and checked before the first setter runs, so bytes that are not
    // UTF-8 leave the row as it was.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return false;
    // A block another application wrote stays a note's front matter after the application's own
    // write; the row keeps its id whatever the file states.
    const QHFileFrontMatter::NoteText document = QHFileFrontMatter::readNote(text, note.id());
    if (!document.hasBlock())
        return false;
    const QHFileFrontMatter &fm = document.frontMatter;
    const QString &body = document.body;

    note.setDailyDate(fm.dailyDate);
    note.setUserProperties(fm.userProperties);
    note.setIsFavourite(fm.isFavourite);
    note.setStatus(fm.isArchived ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
    // A file that states no creation date must not replace the one the row already has.
    if (document.hasCreated)
        note.setCreationDate(fm.created);
    note.setIsBook(fm.isBook);
    note.setTagRanks(fm.tagRanks);
    note.setText(body);
    // Compares whole path components: a note under ".trash" counts as trashed, one under
    // ".trash-old" does not.
    note.setIsTrashed(fileURL.split(u'/').contains(QStringLiteral(".trash")));

    const QString attachments
        = QDir(QHCollectionPath::activeDocumentsDirectory()).filePath(QStringLiteral(".attachments"));
    QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(body, attachments);
    // Tags come from the body and from the user properties; without this union the loop below
    // would take the property tags off the note.
    extracted.tags.unite(QHTagExtractor::propertyTags(fm.userProperties));
    note.setHasActiveTasks(extracted.hasActiveTasks);
    note.setActiveTaskCount(extracted.activeTaskCount);
    note.setDoneTaskCount(extracted.doneTaskCount);
    note.setOverdueTaskCount(extracted.overdueTaskCount);
    note.setImageAttachments(extracted.imageAttachments);
    note.setContentHash(QHFileFrontMatter::computeContentHash(body));
    note.updateBodyDerivedCounters(body);
    // Taken over the raw bytes, so it covers the front matter too, unlike the content hash of the
    // body above.
    note.setFileDigest(QHFileFrontMatter::computeRawDigest(data));

    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    try {
        for (const auto &tag : context.fetch<QHTag>())
            tagsByText.insert(tag->text(), tag);
    } catch (const QHModelError &) {
        // Every tag of the note then gets a row of its own; nothing else depends on the fetch.
    }
    for (const auto &tag : note.tags()) {
        if (!extracted.tags.contains(tag->text()))
            note.removeTag(tag);
    }
    // Read again after the removals, so the loop below compares with the tags that are left.
    const QList<std::shared_ptr<QHTag>> current = note.tags();
    for (const QString &tagText : extracted.tags) {
        std::shared_ptr<QHTag> tag = tagsByText.value(tagText);
        if (!tag) {
            tag = QHTag::createWithIcon(tagText);
            context.insert(tag);
            tagsByText.insert(tagText, tag);
        }
        // Compares rows rather than texts: the note may hold another row with the same text than
        // the one found in the map.
        const bool held = std::any_of(
            current.cbegin(), current.cend(), [&](const auto &have) { return qhIsSameRow(have.get(), tag.get()); });
        if (!held)
            note.addTag(tag);
    }

    // Sorts the link rows by what they point to: "@" references, days and note titles. A single
    // "@" row already makes the links count as out of date.
    QList<std::shared_ptr<QHBackLink>> titleLinks;
    QList<QString> dateReferences;
    bool hasAtLink = false;
    for (const auto &link : note.backLinks()) {
        const QString reference = link->targetNoteReference();
        if (reference.startsWith(u'@'))
            hasAtLink = true;
        else if (isDateReference(reference))
            dateReferences.append(reference);
        else
            titleLinks.append(link);
    }
    QList<QString> titleReferences;
    for (const auto &link : std::as_const(titleLinks))
        titleReferences.append(link->targetNoteReference());
    // The sizes are compared as well as the sets because a set hides duplicates: two rows for the
    // same title against one extracted title differ in size, though their sets are equal.
    const bool linksCurrent = !hasAtLink && dateReferences.size() == extracted.dateRefs.size()
        && QSet<QString>(dateReferences.cbegin(), dateReferences.cend()) == extracted.dateRefs
        && titleReferences.size() == extracted.backlinks.size()
        && QSet<QString>(titleReferences.cbegin(), titleReferences.cend()) == extracted.backlinks;
    if (linksCurrent && !titleLinks.isEmpty()) {
        const QStringList lines = body.split(u'\n');
        // The targets are unchanged, but the text around a link may not be. Each title link takes
        // the first line that links to its target, trimmed, or an empty text when no line does.
        for (const auto &link : std::as_const(titleLinks)) {
            QString source;
            for (const QString &line : lines) {
                if (QHWikiLink::firstLinkTo(line, link->targetNoteReference())) {
                    source = QHUnicode::trimmedWhitespace(line);
                    break;
                }
            }
            if (link->sourceParagraph() != source)
                link->setSourceParagraph(source);
        }
    }

    const auto entries = QHFileFrontMatter::deriveTaskEntries(body, fm.taskEntries);
    QSet<QUuid> storedIDs;
    for (const auto &entry : fm.taskEntries)
        storedIDs.insert(entry.id);
    // A task line whose identity the file does not hold yet: its rows wait for the full refresh
    // that writes the identity.
    for (const auto &entry : entries) {
        if (!storedIDs.contains(entry.id))
            return false;
    }
    // The old task rows are replaced as a whole. This comes after the identity check, so a note
    // that must wait for the full refresh keeps the rows it has.
    for (const auto &task : note.tasks())
        context.remove(task);
    const std::shared_ptr<QHNote> owner = std::static_pointer_cast<QHNote>(note.shared_from_this());
    QHTaskCacheSync::insertRows(context, owner, extracted, entries, &fm);

    // The new modification date is set only once everything else is current; on this path and the
    // earlier false ones the row keeps its old date.
    if (!linksCurrent)
        return false;
    const auto modified = qhContentModificationDate(QFileInfo(fileURL).absoluteFilePath());
    if (!modified)
        return false;
    note.setModifiedDate(*modified);
    return true;
}
