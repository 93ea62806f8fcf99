#include "QHNoteRowFill.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHPlatform/QHUnicode.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

QHNoteFileParse QHNoteRowFill::parse(
    const QString &path, const QUuid &pathID, const QString &attachments, const QString &standIn)
{
    QHNoteFileParse parsed;
    parsed.path = path;
    parsed.read = QHNoteFileRead::read(path, &parsed.reason);
    parsed.text = parsed.read ? parsed.read->text : standIn;
    parsed.note = QHFileFrontMatter::readNote(parsed.text, pathID);
    parsed.extracted = QHTagExtractor::extract(parsed.note.body, attachments);
    // The extractor saw only the body, so tags named in the block's properties are added here; the
    // set keeps a tag found in both places once.
    if (parsed.note.hasBlock())
        parsed.extracted.tags.unite(QHTagExtractor::propertyTags(parsed.note.frontMatter.userProperties));
    parsed.contentHash = QHFileFrontMatter::computeContentHash(parsed.note.body);
    parsed.wordCount = QHNote::wordCount(parsed.note.body);
    parsed.bodyBytes = parsed.note.body.toUtf8().size();
    parsed.derivedFrom = parsed.note.body;
    parsed.searchText = QHUnicode::searchFolded(parsed.note.body);
    parsed.textStart = QHNote::leadingCharacters(parsed.note.body, QHNote::textStartLength);
    // birthTime() is invalid where the file system keeps no such time; the optional then stays
    // empty and the row's creation date is not set from it.
    if (!parsed.note.hasCreated) {
        if (const QDateTime born = QFileInfo(path).birthTime(); born.isValid())
            parsed.birthTime = born.toUTC();
    }
    return parsed;
}

int QHNoteRowFill::parsingThreads()
{
    // One processor is held back: 1 gives 0, raised to 1; 4 gives 3; 16 gives 15, cut to 8.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 8);
}

void QHNoteRowFill::spreadOverPool(QThreadPool &pool, qsizetype count, std::function<void(qsizetype)> work)
{
    const qsizetype workers = std::min<qsizetype>(count, pool.maxThreadCount());
    // Each worker strides through the indices from its own start, so no counter is shared: for 10
    // items and 4 threads, worker 1 does 1, 5 and 9. The calls overlap, so work must bear that.
    for (qsizetype w = 0; w < workers; ++w) {
        pool.start([work, workers, w, count] {
            for (qsizetype i = w; i < count; i += workers)
                work(i);
        });
    }
}

QList<QHNoteFileParse> QHNoteRowFill::parseAll(const QList<Source> &sources, const QString &attachments)
{
    if (sources.isEmpty())
        return {};
    if (sources.size() == 1)
        return { parse(sources.first().path, sources.first().pathID, attachments, sources.first().standIn) };
    QList<QHNoteFileParse> parsed(sources.size());
    // Taken once here, so that the threads write through a plain pointer and none of them makes
    // the list detach.
    QHNoteFileParse *out = parsed.data();
    QThreadPool pool;
    pool.setMaxThreadCount(parsingThreads());
    spreadOverPool(pool, sources.size(), [out, &sources, &attachments](qsizetype i) {
        const Source &source = sources[i];
        out[i] = parse(source.path, source.pathID, attachments, source.standIn);
    });
    // The tasks hold references to this function's arguments and a pointer into its list, so it
    // must not return before they end.
    pool.waitForDone();
    return parsed;
}

void QHNoteRowFill::apply(QHModelContext &context, const std::shared_ptr<QHNote> &note, const QHNoteFileParse &parse,
    const QList<QHFileFrontMatter::TaskEntry> &entries, const TagSource &tags, const Options &options)
{
    applyFields(*note, parse, options);
    applyTags(note, parse.extracted.tags, tags);
    const OwnedRows owned = ownedRows(*note, parse, entries);
    for (const auto &link : owned.links) {
        link->setNote(note);
        context.insert(link);
    }
    for (const auto &task : owned.tasks) {
        task->setNote(note);
        context.insert(task);
    }
}

void QHNoteRowFill::applyFields(QHNote &note, const QHNoteFileParse &parse, const Options &options)
{
    const QHFileFrontMatter &frontMatter = parse.note.frontMatter;
    const QString &body = parse.note.body;
    const bool hasBlock = parse.note.hasBlock();
    // Without a block these fields are left as the row has them, not reset.
    if (hasBlock) {
        note.setDailyDate(frontMatter.dailyDate);
        note.setUserProperties(frontMatter.userProperties);
        note.setIsFavourite(frontMatter.isFavourite);
        note.setStatus(frontMatter.isArchived ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
        if (parse.note.hasCreated)
            note.setCreationDate(frontMatter.created);
        note.setIsBook(frontMatter.isBook);
        note.setTagRanks(frontMatter.tagRanks);
    }
    if (!parse.note.hasCreated && options.creationFromFile && parse.birthTime)
        note.setCreationDate(*parse.birthTime);
    // A null and an empty QString compare equal, hence the separate isNull test. The prepared
    // search text and opening go along only with the very body they were made from; any other body
    // is set alone.
    if (parse.derivedFrom.isNull() == body.isNull() && parse.derivedFrom == body)
        note.setText(body, parse.searchText, parse.textStart);
    else
        note.setText(body);
    note.setIsTrashed(isTrashedPath(parse.path));

    const QHTagExtractor::ExtractionResult &extracted = parse.extracted;
    note.setHasActiveTasks(extracted.hasActiveTasks);
    note.setActiveTaskCount(extracted.activeTaskCount);
    note.setDoneTaskCount(extracted.doneTaskCount);
    note.setOverdueTaskCount(extracted.overdueTaskCount);
    note.setImageAttachments(extracted.imageAttachments);
    if (!options.contentHashOnlyWithBlock || hasBlock)
        note.setContentHash(parse.contentHash);
    // As updateBodyDerivedCounters() would, from what the parse counted.
    if (note.lineCount() != parse.wordCount)
        note.setLineCount(parse.wordCount);
    if (note.size() != parse.bodyBytes)
        note.setSize(parse.bodyBytes);
    if (parse.read) {
        note.setFileDigest(parse.read->digest);
        note.setFileSize(parse.read->size);
        note.setFileModificationTime(parse.read->time.sinceEpoch());
    } else {
        note.setFileDigest(std::nullopt);
        note.setFileSize(0);
        note.setFileModificationTime(0);
    }
}

void QHNoteRowFill::applyTags(const std::shared_ptr<QHNote> &note, const QSet<QString> &texts, const TagSource &tags)
{
    QList<std::shared_ptr<QHTag>> wanted;
    for (const QString &text : texts) {
        // A text the source gives no row for is skipped, and a tag the note already holds for it
        // then counts as unwanted.
        if (auto tag = tags(text))
            wanted.append(tag);
    }
    const QList<std::shared_ptr<QHTag>> current = note->tags();
    const auto holds = [](const QList<std::shared_ptr<QHTag>> &list, const std::shared_ptr<QHTag> &tag) {
        return std::any_of(
            list.cbegin(), list.cend(), [&](const auto &have) { return qhIsSameRow(have.get(), tag.get()); });
    };
    // Tags in both lists are not touched: with a and b held and b and c wanted, a goes, c comes
    // and b stays.
    for (const auto &tag : current) {
        if (!holds(wanted, tag))
            note->removeTag(tag);
    }
    for (const auto &tag : std::as_const(wanted)) {
        if (!holds(current, tag))
            note->addTag(tag);
    }
}

QHNoteRowFill::OwnedRows QHNoteRowFill::ownedRows(
    const QHNote &note, const QHNoteFileParse &parse, const QList<QHFileFrontMatter::TaskEntry> &entries)
{
    OwnedRows rows;
    for (const QString &dateRef : parse.extracted.dateRefs)
        rows.links.append(QHBackLink::create(QString(), 0, std::nullopt, dateRef));
    rows.tasks = QHTaskCacheSync::makeRows(
        note, parse.extracted, entries, parse.note.hasBlock() ? &parse.note.frontMatter : nullptr);
    return rows;
}

bool QHNoteRowFill::isTrashedPath(const QString &path)
{
    // Whole folder names are compared: "a/.trash/n.md" is a match, "a/.trash-old/n.md" is not.
    return path.split(u'/').contains(QStringLiteral(".trash"));
}
