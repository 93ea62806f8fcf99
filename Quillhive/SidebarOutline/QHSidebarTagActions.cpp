/*
 * Carries out the tag changes asked for in the sidebar: renaming a tag, moving dropped notes from
 * one tag to another, and stripping all tags from notes. A rename passes from the dialog through
 * name validation and a merge question, while a drop is screened by canDrop and sent on by
 * acceptDrop. These tag changes meet in rewriteTaggedNotes, which queues one journaled rewrite of
 * the note files and returns before it has run. Tag icons are moved before that job is queued, and
 * listeners hear of the change through a notification once it ends.
 */
#include "QHSidebarTagActions.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/Properties/QHTagNameRules.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteFiles.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

const QString tagsChanged = QStringLiteral("com.quillhive.tagsChanged");

// Starts out null and may be set back to null; canDrop refuses the archive and trash rows for as
// long as it is.
std::shared_ptr<QHSidebarNoteDropHandler> &dropHandler()
{
    static std::shared_ptr<QHSidebarNoteDropHandler> handler;
    return handler;
}

void postTagsChanged()
{
    // Queued, so observers run later from the event loop and not inside the completion handler
    // that calls this.
    QMetaObject::invokeMethod(
        qApp, [] { QHNotificationCenter::defaultCenter().post(tagsChanged); }, Qt::QueuedConnection);
}

// A failed read gives an empty list, which callers cannot tell from an index without tags.
QStringList allTagTexts(QHModelContext &context)
{
    QStringList texts;
    try {
        for (const auto &tag : context.fetch<QHTag>())
            texts.append(tag->text());
    } catch (const QHModelError &) {
    }
    return texts;
}

QList<std::shared_ptr<QHNote>> allNotes(QHModelContext &context)
{
    try {
        return context.fetch<QHNote>();
    } catch (const QHModelError &) {
        return {};
    }
}

QString noteWord(qsizetype count)
{
    return count == 1 ? QStringLiteral("note") : QStringLiteral("notes");
}

} // namespace

// Strict about the note ids and the source path, lenient about the prefix flag. One id that is not
// a string rejects the whole payload, while a missing or non-Boolean isTagPrefix reads as false.
// An empty sourceTagPath is accepted here; canDrop decides which rows can use it. Whether the ids
// are real UUIDs is left to uuids().
std::optional<QHNoteDragPayload> QHNoteDragPayload::parse(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ids = object.value(QStringLiteral("noteIDs"));
    const QJsonValue source = object.value(QStringLiteral("sourceTagPath"));
    if (!ids.isArray() || !source.isString())
        return std::nullopt;
    QHNoteDragPayload payload;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString())
            return std::nullopt;
        payload.noteIDs.append(id.toString());
    }
    payload.sourceTagPath = source.toString();
    payload.isTagPrefix = object.value(QStringLiteral("isTagPrefix")).toBool(false);
    return payload;
}

QByteArray QHNoteDragPayload::encoded() const
{
    QJsonObject object;
    object.insert(QStringLiteral("noteIDs"), QJsonArray::fromStringList(noteIDs));
    object.insert(QStringLiteral("sourceTagPath"), sourceTagPath);
    object.insert(QStringLiteral("isTagPrefix"), isTagPrefix);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Texts that do not parse as a UUID are dropped, so the result can be shorter than noteIDs, or
// empty.
QList<QUuid> QHNoteDragPayload::uuids() const
{
    QList<QUuid> ids;
    for (const QString &text : noteIDs) {
        const QUuid id = QUuid::fromString(text);
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

std::shared_ptr<QHSidebarNoteDropHandler> QHSidebarNoteDropHandler::registered()
{
    return dropHandler();
}

void QHSidebarNoteDropHandler::setRegistered(std::shared_ptr<QHSidebarNoteDropHandler> handler)
{
    dropHandler() = std::move(handler);
}

void QHSidebarTagActions::renameTag(const QString &path, QWidget *window)
{
    if (!window)
        return;
    auto *dialog = new QInputDialog(window->window());
    dialog->setWindowTitle(QStringLiteral("Rename Tag"));
    dialog->setLabelText(
        QStringLiteral("Rename Tag\n\nEvery note tagged \u201c") + path + QStringLiteral("\u201d will be updated."));
    dialog->setTextValue(path);
    dialog->setOkButtonText(QStringLiteral("Rename"));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the dialog has to free itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog belongs to the top-level window, not to this widget, so the widget can be gone by
    // the time a name is entered; the rename is then dropped.
    QPointer<QWidget> target = window;
    QObject::connect(dialog, &QInputDialog::textValueSelected, dialog, [path, target](const QString &text) {
        if (target)
            submitTagRename(path, text, target);
    });
    dialog->open();
}

// False means only that the name broke the tag rules. True covers an unchanged name and a merge
// the user cancelled as well as a rename that went ahead, so it is no proof that anything changed.
bool QHSidebarTagActions::submitTagRename(const QString &oldPath, const QString &input, QWidget *window)
{
    // White space, but not line breaks, is trimmed from both ends.
    const QString trimmed = QHUnicode::trimmedWhitespace(input);
    // Just one leading "#" is cut: "#work/a" becomes "work/a", while "##work" becomes "#work" and
    // goes to the rules check like that.
    const QString newPath = trimmed.startsWith(u'#') ? trimmed.mid(1) : trimmed;
    if (newPath == oldPath)
        return true;
    if (const auto problem = QHTagNameRules::problem(newPath)) {
        QHAlert alert;
        alert.messageText = QStringLiteral("\u201c") + trimmed + QStringLiteral("\u201d isn\u2019t a valid tag.");
        alert.informativeText = *problem;
        alert.style = QHAlert::Style::warning;
        alert.runModal();
        return false;
    }
    confirmTagRename(oldPath, newPath, window);
    return true;
}

// Counts each note once, however many of the tags it carries. Texts are compared whole, so a note
// tagged only "work/a" does not count for "work".
int QHSidebarTagActions::notesTagged(const QStringList &tags)
{
    const QSet<QString> wanted(tags.cbegin(), tags.cend());
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    int count = 0;
    for (const auto &note : allNotes(*context)) {
        const auto noteTags = note->tags();
        if (std::any_of(
                noteTags.cbegin(), noteTags.cend(), [&](const auto &tag) { return wanted.contains(tag->text()); }))
            ++count;
    }
    return count;
}

void QHSidebarTagActions::confirmTagRename(const QString &from, const QString &to, QWidget *window)
{
    Q_UNUSED(window);
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QStringList collisions = QHTagRewriter::collisions(from, to, allTagTexts(*context));
    // Let go before the modal alert, which can stay open for as long as the user likes;
    // notesTagged makes a context of its own.
    context.reset();
    if (!collisions.isEmpty()) {
        // The count spans all collisions while the title names just the first. With collisions
        // "work" and "work/a" and three notes carrying either or both, the text says "alongside 3
        // notes".
        const int count = notesTagged(collisions);
        QHAlert alert;
        alert.messageText = QStringLiteral("\u201c") + collisions.first() + QStringLiteral("\u201d already exists.");
        alert.informativeText = count > 0
            ? QStringLiteral("Renaming merges \u201c%1\u201d into it, alongside %2 %3 already tagged that way. The two "
                             "tags become one.")
                  .arg(from)
                  .arg(count)
                  .arg(noteWord(count))
            : QStringLiteral("Renaming merges \u201c%1\u201d into it. The two tags become one.").arg(from);
        alert.style = QHAlert::Style::warning;
        alert.buttons = { QStringLiteral("Merge"), QStringLiteral("Cancel") };
        // Button 0 is "Merge"; any other answer leaves notes and icons untouched.
        if (alert.runModal() != 0)
            return;
    }
    performTagRename(from, to);
}

// Renames without asking, so the name must have been validated and a merge agreed beforehand. The
// notes to rewrite are collected from the index first, then the icons move, then the file rewrite
// is queued.
void QHSidebarTagActions::performTagRename(const QString &from, const QString &to)
{
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    // Read before anything moves, since the icon change and the pattern below both depend on
    // whether the old name has tags beneath it.
    const bool isPrefix = QHTagRewriter::isPrefix(from, allTagTexts(*context));
    QList<QUuid> affected;
    // The slash keeps lookalikes out: for "work", a note tagged "work/a" is affected and one
    // tagged "workshop" is not.
    const QString below = from + u'/';
    for (const auto &note : allNotes(*context)) {
        const auto tags = note->tags();
        if (std::any_of(tags.cbegin(), tags.cend(),
                [&](const auto &tag) { return tag->text() == from || tag->text().startsWith(below); }))
            affected.append(note->id());
    }
    context.reset();
    // Done even when no note carries the tag, so its icon still follows the new name.
    if (isPrefix)
        QHTagIconStore::shared().renamePrefix(from, to);
    else
        QHTagIconStore::shared().rename(from, to);
    // With no note to rewrite, the job that would post the change at its end is never queued, so
    // it is posted here directly.
    if (affected.isEmpty()) {
        QHNotificationCenter::defaultCenter().post(tagsChanged);
        return;
    }
    const auto rename = QHTagRewriter::renamePattern(from, to, isPrefix);
    rewriteTaggedNotes(affected, rename.pattern, rename.replacementTemplate, QHTagRewriter::rankKeyTransform(from, to));
}

// Looks at the payload's form and the row's kind, not at whether the ids are usable; acceptDrop
// checks that. Data without the note type comes back empty, fails to parse and is refused.
bool QHSidebarTagActions::canDrop(const QMimeData *data, bool fromThisProcess, const std::optional<SidebarItem> &item)
{
    if (!data || !fromThisProcess || !item)
        return false;
    const auto payload = QHNoteDragPayload::parse(data->data(QHNoteDragPayload::mimeType));
    if (!payload)
        return false;
    switch (item->kind()) {
    case SidebarItem::Kind::untagged:
        return true;
    case SidebarItem::Kind::archived:
    case SidebarItem::Kind::trash:
        // These rows hand the notes to the registered handler, so without one there is nobody to
        // take the drop.
        return QHSidebarNoteDropHandler::registered() != nullptr;
    case SidebarItem::Kind::tagNode:
        // A move replaces one tag by another and so needs a source tag. Stripping all tags does
        // not, which is why the untagged row accepts an empty path.
        return !payload->sourceTagPath.isEmpty();
    default:
        return false;
    }
}

// True means the drop was taken, not that notes changed: the user may still cancel the removal,
// and a drop on the source tag does nothing. The canDrop call comes first because the code below
// dereferences the item, the payload and the handler without checking them again.
bool QHSidebarTagActions::acceptDrop(
    const QMimeData *data, bool fromThisProcess, const std::optional<SidebarItem> &item, QWidget *window)
{
    if (!canDrop(data, fromThisProcess, item))
        return false;
    const auto payload = QHNoteDragPayload::parse(data->data(QHNoteDragPayload::mimeType));
    const QList<QUuid> ids = payload->uuids();
    // A payload whose id texts are all malformed passes canDrop and is turned away here.
    if (ids.isEmpty())
        return false;
    switch (item->kind()) {
    case SidebarItem::Kind::tagNode:
        moveDroppedNotes(ids, payload->sourceTagPath, payload->isTagPrefix, item->path());
        return true;
    case SidebarItem::Kind::untagged:
        confirmRemoveAllTags(ids, window);
        return true;
    case SidebarItem::Kind::archived:
        QHSidebarNoteDropHandler::registered()->archive(ids, window);
        return true;
    case SidebarItem::Kind::trash:
        QHSidebarNoteDropHandler::registered()->trash(ids, window);
        return true;
    default:
        return false;
    }
}

// Rewrites only the dropped notes; others carrying the source tag keep it. Unlike a rename from
// the dialog, it asks no merge question, as the target is normally a tag that already exists.
void QHSidebarTagActions::moveDroppedNotes(
    const QList<QUuid> &noteIDs, const QString &fromTag, bool isPrefix, const QString &toTag)
{
    if (fromTag == toTag)
        return;
    if (isPrefix)
        QHTagIconStore::shared().renamePrefix(fromTag, toTag);
    else
        QHTagIconStore::shared().rename(fromTag, toTag);
    // The target goes in literally, as a rename's does.
    const auto rename = QHTagRewriter::renamePattern(fromTag, toTag, isPrefix);
    // The rank key transform goes along only when a whole prefix moves; a plain tag move passes an
    // empty one.
    rewriteTaggedNotes(noteIDs, rename.pattern, rename.replacementTemplate,
        isPrefix ? QHTagRewriter::rankKeyTransform(fromTag, toTag) : QHTagRewriter::RankKeyTransform());
}

void QHSidebarTagActions::confirmRemoveAllTags(const QList<QUuid> &noteIDs, QWidget *window)
{
    Q_UNUSED(window);
    QHAlert alert;
    alert.messageText = QStringLiteral("Remove All Tags?");
    alert.informativeText
        = QStringLiteral("This will remove all tags from %1 %2.").arg(noteIDs.size()).arg(noteWord(noteIDs.size()));
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Remove Tags"), QStringLiteral("Cancel") };
    if (alert.runModal() == 0)
        removeAllTags(noteIDs);
}

void QHSidebarTagActions::removeAllTags(const QList<QUuid> &noteIDs)
{
    // Matches "#" followed by letters, numbers, hyphens or slashes, along with one space before
    // it, so no double gap stays behind: "Buy milk #home/food today" becomes "Buy milk today". A
    // heading such as "# Plan" does not match, because a space follows its "#".
    rewriteTaggedNotes(noteIDs, QStringLiteral(" ?#[\\p{L}\\p{N}\\-/]+"), QString(), {});
}

// Shared last step of rename, move and removal. It returns as soon as the job is queued, so the
// job captures its arguments by value and callers must not expect changed files on return. Without
// an active collection nothing is queued and no notification is posted.
void QHSidebarTagActions::rewriteTaggedNotes(const QList<QUuid> &noteIDs, const QString &pattern,
    const QString &replacementTemplate, const QHTagRewriter::RankKeyTransform &rankKeyTransform)
{
    const auto active = QHCollectionStore::shared().activeCollection();
    if (!active)
        return;
    // Fixed at the time of the request, so a switch of collection while the job waits does not
    // send it to other notes.
    const QHRewriteFiles::Collection collection { active->path, active->id };
    QPointer<QWidget> window = QApplication::activeWindow();
    // Through a journaled run on the write queue, as every collection-wide change of notes: a
    // kill part way is put back at the next start, and a change made since the read stays.
    QHPropertyWriteQueue::shared().enqueueRewrite<QHRewriteFiles::Outcome>(
        [collection, noteIDs, pattern, replacementTemplate, rankKeyTransform](
            const QHPropertyRewriter::Cancellation &cancellation, const QHPropertyRewriter::ProgressReporter &progress) {
            QHRewriteFiles::Outcome outcome;
            const QHRegex expression(pattern);
            // An invalid pattern ends the job before a journal exists; the empty outcome still
            // reaches the completion handler.
            if (!expression.isValid())
                return outcome;
            std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext(collection.id);
            QList<QHRewriteFiles::Target> targets;
            QVariantList ids;
            for (const QUuid &id : noteIDs)
                ids.append(id);
            try {
                // Notes are looked up when the job runs, not when it was queued. An id no longer
                // in the index yields no target, and a note without a file is skipped.
                for (const auto &note : context->fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} }))
                    if (note->fileURL())
                        targets.append({ note->id(), note->title(), *note->fileURL() });
            } catch (const QHModelError &) {
            }
            std::unique_ptr<QHRewriteJournal> journal;
            try {
                journal = QHRewriteJournal::open(collection.root, QStringLiteral("Change tags"), collection.schemaPath());
            } catch (const QHError &error) {
                // Without a journal an interrupted run could not be put back, so no file is
                // touched and the error's text becomes the refusal shown to the user.
                outcome.refusal = error.errorDescription();
                return outcome;
            }
            QHRewriteFiles::Options options;
            // Saved note by note: a tag row the first note makes is the one the next finds.
            options.fillRow = [](QHNote &note, const QString &path, const QHFileFrontMatter &, const QByteArray &,
                                  QHModelContext &rows) { QHTagRewriter::syncTags(note, path, rows); };
            outcome = QHRewriteFiles::rewrite(*journal, collection, targets,
                [&](const QString &url, const QHFileFrontMatter::Document &document)
                    -> std::optional<QHRewriteFiles::NoteEdit> {
                    const auto edited
                        = QHTagRewriter::edited(url, document, expression, replacementTemplate, rankKeyTransform);
                    // None means there is no edit for this note.
                    if (!edited)
                        return std::nullopt;
                    return QHRewriteFiles::NoteEdit { edited->frontMatter, edited->body, std::nullopt };
                },
                &cancellation, progress, options);
            // Marked committed only after a run that was neither cancelled nor refused, and before
            // the journal is removed. Were the process killed between the two steps, the finished
            // rewrite would not look like one to be put back.
            if (!outcome.wasCancelled && !outcome.refusal)
                journal->setState(QHRewriteJournal::State::committed);
            journal->remove();
            // Comes after the rewrite, since that is what takes the last note from a tag. The save
            // below then stores the removal; if it fails, the outcome of the file rewrite is still
            // returned.
            QHTagRewriter::removeOrphanedTags(*context);
            try {
                context->save();
            } catch (const std::exception &) {
            }
            return outcome;
        },
        [window](QHRewriteFiles::Outcome outcome) {
            // Posted whatever the outcome, including a refusal or a cancelled run.
            postTagsChanged();
            QWidget *shown = window && window->isVisible() ? window.data() : nullptr;
            // When the run was put back, the report of the putting back is the one that matters to
            // the user.
            const QHNoteWriteReport &report = outcome.putBack ? *outcome.putBack : outcome.report;
            // A clean run ends silently. Otherwise a refusal's text takes precedence over the
            // report's message.
            if (outcome.refusal || !report.isClean()) {
                QHAlert alert;
                alert.messageText = outcome.refusal.value_or(report.message().value_or(QString()));
                alert.style = QHAlert::Style::warning;
                Q_UNUSED(shown);
                alert.runModal();
            }
        });
    QHPropertyRewriteProgressSheet::follow(window);
}

// Blocks until the write queue is idle. Waiting for the worker is not enough, because the queue
// can stay busy until events are delivered on this thread; the loop therefore processes them, for
// up to 20 milliseconds a pass.
void QHSidebarTagActions::waitForJobs()
{
    auto &queue = QHPropertyWriteQueue::shared();
    queue.waitForWorker();
    while (queue.isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
