/*
 * Runs a property rename, merge or similar change as one cancellable unit. run() changes the
 * schema and the open documents directly, then gives the write queue two closures: a job that
 * works on files, and a completion that puts memory and schema back or finishes up and reports.
 * JobResult carries the outcome from the first to the second, and the journal is shared by both
 * until a last queued task removes it. The order matters throughout: the journal is open before
 * anything changes, and it goes away after the put-back work has been queued. The remaining
 * functions rename formulas in the schema and recover what an interrupted run left.
 */
#include "QHPropertyRewriteRun.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/DatabaseViews/QHPropertyViewRename.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteRecovery.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDir>
#include <QMessageBox>

#include <memory>

namespace QHPropertyRewriteRun {

namespace {

using QHPropertyRewriter::WrittenNote;

// Which optionals are set tells the completion how far the job came. Without notes, the outline
// step was cancelled and no note file was tried; outsidePutBack is set when the job itself put
// files back. The cancelled flag also covers a refusal.
struct JobResult {
    int viewsRenamed = 0;
    std::optional<OutsideOutcome> outlines;
    std::optional<QHRewriteFiles::Outcome> notes;
    std::optional<QHNoteWriteReport> outsidePutBack;
    bool cancelled = false;
};

// Collects the documents that are notes and have an ID, as the callers compare by ID or
// dereference it. Without a document controller the list is empty.
QList<QHDocument *> openNotes()
{
    QList<QHDocument *> found;
    if (QHDocumentController *controller = QHDocumentController::shared())
        for (QHBaseDocument *document : controller->documents())
            if (auto *note = qobject_cast<QHDocument *>(document); note && note->noteID)
                found.append(note);
    return found;
}

QHDocument *openNote(const QUuid &id)
{
    for (QHDocument *document : openNotes())
        if (document->noteID == id)
            return document;
    return nullptr;
}

void showAlert(QWidget *window, const QString &message, const QString &text = {})
{
    auto *box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok);
    box->setInformativeText(text);
    QHAlert::present(box, window);
}

// A clean report stays silent. Otherwise the handler registered in the document services shows it,
// with a plain alert as the fallback.
void showReport(const QHNoteWriteReport &report, QWidget *window)
{
    if (report.isClean())
        return;
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(report, window);
    else
        showAlert(window, report.message().value_or(QString()));
}

// Applies the change to the properties the index row holds now, not to a copy from the document.
// It does not save: callers run it for several notes on one context and save once after their
// loop. A note without a row is skipped.
void storeRow(QHModelContext &context, const QUuid &id, const std::function<QMap<QString, QString>(const QMap<QString, QString> &)> &change)
{
    try {
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        const auto rows = context.fetch(descriptor);
        if (rows.isEmpty())
            return;
        const QMap<QString, QString> now = rows.first()->userProperties();
        const QMap<QString, QString> changed = change(now);
        // Assigning equal properties would mark the row as changed for nothing.
        if (changed != now)
            rows.first()->setUserProperties(changed);
    } catch (const std::exception &) {
        // The row keeps its old properties until the next refresh.
    }
}

// Open notes changed in memory go back key by key; one closed since goes back in its file.
void putBackOpenNotes(const QList<WrittenNote> &notes, const QUuid &collectionID)
{
    // Opened for the collection the run started in, which need not be the active one by the time a
    // cancel arrives.
    const auto context = QHModelContainer::shared().newContext(collectionID);
    QList<WrittenNote> closed;
    for (const WrittenNote &note : notes) {
        // Looked up again by ID, since the user may have closed the note while the queue was
        // working; a document pointer kept from run() could dangle.
        QHDocument *document = openNote(note.id);
        if (!document) {
            closed.append(note);
            continue;
        }
        // The change starts from the front matter as it is now, so edits made to other fields
        // during the run are kept.
        QHFrontMatterRouter::applyToOpenDocument(*document, true, [note](const QHFileFrontMatter &frontMatter) {
            QHFileFrontMatter changed = frontMatter;
            changed.userProperties = QHPropertyRewriter::puttingBack(note, frontMatter.userProperties);
            return changed;
        });
        storeRow(*context, note.id, [note](const auto &properties) { return QHPropertyRewriter::puttingBack(note, properties); });
    }
    try {
        context->save();
    } catch (const std::exception &) {
    }
    if (closed.isEmpty())
        return;
    // Closed notes have to be changed in their files, which is left to the write queue. The run's
    // window may be gone when this ends, so the report is shown without one.
    QHPropertyWriteQueue::shared().enqueue<QHNoteWriteReport>(
        [closed] {
            QHNoteWriteReport report(QStringLiteral("put back"));
            for (const WrittenNote &note : closed) {
                // Caught per note, so one file that fails is listed in the report and the rest are
                // still put back.
                try {
                    QHNoteFileService::setFrontMatter(note.url, true, [note](const QHFileFrontMatter &frontMatter) {
                        QHFileFrontMatter changed = frontMatter;
                        changed.userProperties = QHPropertyRewriter::puttingBack(note, frontMatter.userProperties);
                        return changed;
                    });
                    report.succeed(note.id);
                } catch (const std::exception &error) {
                    report.fail(note.id, note.title, error);
                }
            }
            return report;
        },
        [](QHNoteWriteReport report) { showReport(report, nullptr); });
}

// Queued rather than done directly, so that it is enqueued behind the put-back of closed notes
// that putBackOpenNotes() may just have added. The closure's shared pointer keeps the journal
// alive until then.
void removeJournal(std::shared_ptr<QHRewriteJournal> journal)
{
    QHPropertyWriteQueue::shared().enqueue([journal] { journal->remove(); }, {});
}

} // namespace

// Works in three stages: journal, schema and open notes here; views, outlines and note files in
// the queued job; put-back or finish in the completion. The finished callback is also told true
// when the run ends early, without an active collection or after an error in the first stage, so a
// caller waiting for it is not left hanging.
void run(Request request)
{
    const auto active = QHCollectionStore::shared().activeCollection();
    if (!active) {
        if (request.finished)
            request.finished(true);
        return;
    }
    const QHRewriteFiles::Collection collection { active->path, active->id };
    std::shared_ptr<QHRewriteJournal> journal;
    try {
        // The journal comes first so that a record exists before the schema changes;
        // schemaChanged() notes that this step is done.
        journal = QHRewriteJournal::open(collection.root, request.title, collection.schemaPath());
        if (request.changeSchema)
            request.changeSchema();
        journal->schemaChanged();
    } catch (const QHError &error) {
        // Null when opening the journal was what failed; otherwise the run stops here and must not
        // leave a journal behind for recovery to find.
        if (journal)
            journal->remove();
        showAlert(request.window, error.errorDescription());
        if (request.finished)
            request.finished(true);
        return;
    }

    // Every open note is left out of the file rewrite; those the change touches change in memory.
    QSet<QUuid> skipping;
    QList<WrittenNote> inMemory;
    QList<QHRewriteJournal::Entry> entries;
    const auto context = QHModelContainer::shared().newContext(collection.id);
    for (QHDocument *document : openNotes()) {
        // Inserted before the checks below, so an open note without the property, or without a
        // file, is still left out of the file rewrite.
        skipping.insert(*document->noteID);
        const auto url = document->fileURL();
        if (!url)
            continue;
        // Compares the properties before and after the change for the affected keys. An empty
        // result means the note is not touched, neither in memory nor in the index.
        const auto written = QHPropertyRewriter::record(request.change.keys, document->userProperties,
            request.change.apply(document->userProperties), *document->noteID, document->noteTitle, *url);
        qCInfo(qhPropertyRewriteLog(), "open document %s (%s): has it=%d", qUtf8Printable(document->noteTitle),
            qUtf8Printable(document->noteID->toString(QUuid::WithoutBraces).left(8)), int(bool(written)));
        if (!written)
            continue;
        inMemory.append(*written);
        entries.append({ *url, std::nullopt, {}, {}, 0, written->id, written->title, *written });
        // The lambda takes its own copy and so does not refer to request, which is moved from
        // further down.
        const auto change = request.change;
        QHFrontMatterRouter::applyToOpenDocument(*document, true, [change](const QHFileFrontMatter &frontMatter) {
            QHFileFrontMatter changed = frontMatter;
            changed.userProperties = change.apply(frontMatter.userProperties);
            return changed;
        });
        storeRow(*context, written->id, change.apply);
    }
    try {
        context->save();
    } catch (const std::exception &) {
    }
    try {
        // Written in one go after the loop. A failure is logged and the run continues: a cancel
        // puts open notes back from inMemory and does not need these entries.
        journal->append(entries);
    } catch (const QHError &error) {
        qCWarning(qhPropertyRewriteLog(), "open notes not journaled: %s", qUtf8Printable(error.errorDescription()));
    }

    // Must be called before request is moved on the next line, and after changeSchema(), whose
    // result it builds on.
    const OutsideStep outlines = request.outlines ? request.outlines() : OutsideStep();
    // Both closures need the request, and the completion runs after run() has returned, so they
    // share ownership of it.
    auto shared = std::make_shared<Request>(std::move(request));
    // The first closure does the file work and leaves documents and widgets alone; whatever
    // concerns them goes into the result for the second closure.
    QHPropertyWriteQueue::shared().enqueueRewrite<JobResult>(
        [collection, journal, skipping, outlines, shared](const QHPropertyRewriter::Cancellation &cancellation,
            const QHPropertyRewriter::ProgressReporter &progress) {
            JobResult result;
            if (shared->views) {
                QHJournaledViewRename recorder(*journal);
                // The recorder ties the renamed view files to the journal, and the count decides
                // later whether there is something to put back and whether windows must reload.
                result.viewsRenamed = int(
                    QHPropertyViewRename::renameViews(shared->views->from, shared->views->to, &recorder).size());
            }
            if (outlines) {
                result.outlines = outlines(*journal, cancellation, progress);
                if (result.outlines->wasCancelled) {
                    // The state is set before the first file goes back, so the journal already
                    // says so if the put-back is itself interrupted. Returning here leaves
                    // result.notes empty.
                    journal->setState(QHRewriteJournal::State::puttingBack);
                    result.outsidePutBack = QHRewriteFiles::putBack(*journal, collection, false, progress);
                    result.cancelled = true;
                    return result;
                }
            }
            result.notes = QHPropertyFileRewrite::rewriteFiles(
                *journal, collection, shared->change, skipping, &cancellation, progress);
            // A refusal is treated as a cancel from here on, so memory and schema are put back for
            // it as well. For a real cancel no put-back is started here; the outcome of
            // rewriteFiles() brings its own report.
            result.cancelled = result.notes->wasCancelled || result.notes->refusal;
            if (result.cancelled && !result.notes->wasCancelled) {
                // Refused before any note: what the outside steps wrote goes back.
                journal->setState(QHRewriteJournal::State::puttingBack);
                // With no outline step and no renamed view there is nothing to restore. With, say,
                // two views renamed, putBack() runs even though no note was written.
                if (result.outlines || result.viewsRenamed > 0)
                    result.outsidePutBack = QHRewriteFiles::putBack(*journal, collection, false, progress);
            }
            else if (!result.cancelled)
                journal->setState(QHRewriteJournal::State::committed);
            return result;
        },
        [collection, journal, inMemory, shared](JobResult result) {
            // The window may have been closed or hidden during the job; alerts then appear without
            // a parent.
            QWidget *window = shared->window && shared->window->isVisible() ? shared->window.data() : nullptr;
            if (result.cancelled) {
                // The files are dealt with by now. Open notes go first, then what the outline step
                // changed in memory, and the schema last; an error there is shown and the steps
                // below still run.
                putBackOpenNotes(inMemory, collection.id);
                if (result.outlines && result.outlines->putBack)
                    result.outlines->putBack();
                if (shared->putSchemaBack) {
                    try {
                        shared->putSchemaBack();
                    } catch (const QHError &error) {
                        showAlert(window, error.errorDescription());
                    }
                }
            }
            // Has to follow putBackOpenNotes(), so that its queued work comes before the removal.
            removeJournal(journal);
            if (!result.cancelled && result.outlines && result.outlines->finish)
                result.outlines->finish();
            // Renamed, and after a cancel put back: open database windows read the views again.
            if (result.viewsRenamed > 0) {
                QHNotificationCenter::defaultCenter().post(qhDatabaseViewsChanged);
                // The shown view too, so leaving it does not write the old names back.
                QHNativeDatabaseWindowController::applyUpdatedViews(QHDatabaseViewStore::shared().loadAll());
            }
            // At most one message is shown, the first that applies. A refusal wins over reports,
            // and the put-back report of a cancelled run over the ordinary one. The last branch is
            // reached when the outline step was cancelled, since notes is empty then.
            if (result.notes && result.notes->refusal)
                showAlert(window, *result.notes->refusal);
            else if (result.notes && result.notes->putBack)
                showReport(*result.notes->putBack, window);
            else if (result.notes)
                showReport(result.notes->report, window);
            else if (result.outsidePutBack)
                showReport(*result.outsidePutBack, window);
            // Told last, when the schema is back and the views have been reloaded, so the caller
            // sees the final state.
            if (shared->finished)
                shared->finished(result.cancelled);
        });
    // Follows once the rewrite is enqueued, so the first look at the queue can already find it.
    // The window is read from shared because request has been moved from.
    QHPropertyRewriteProgressSheet::follow(shared->window);
}

// Returns one record per formula that was really stored, which is what putBackFormulas() needs. If
// the definitions cannot be loaded, nothing changes and the list is empty.
QList<FormulaChange> renameFormulas(const QString &from, const QString &to)
{
    QList<FormulaChange> changes;
    auto &store = QHPropertySchemaStore::shared();
    QList<QHPropertyDefinition> definitions;
    try {
        definitions = store.loadAll();
    } catch (const QHError &) {
        return changes;
    }
    // Iterates over copies, so the expression can be replaced here without altering the loaded
    // list.
    for (QHPropertyDefinition definition : definitions) {
        if (QHBuiltInProperties::isBuiltIn(definition.id) || !definition.expression)
            continue;
        const QHComputedExpression before = *definition.expression;
        if (!before.usesProperty(from))
            continue;
        const QHComputedExpression after = before.renamingProperty(from, to);
        definition.expression = after;
        // One definition that cannot be stored is logged and gets no record; the loop goes on with
        // the others.
        try {
            store.update(definition);
            changes.append({ definition.id, before, after });
        } catch (const QHError &error) {
            qCWarning(qhPropertyRewriteLog(), "formula of %s not renamed: %s", qUtf8Printable(definition.name),
                qUtf8Printable(error.errorDescription()));
        }
    }
    return changes;
}

// Restores a formula only while it still equals what the rename produced. If a formula went from
// using Due to using Deadline and the user then edited it, it differs from change.after and the
// edit stays.
void putBackFormulas(const QList<FormulaChange> &changes)
{
    auto &store = QHPropertySchemaStore::shared();
    for (const FormulaChange &change : changes) {
        try {
            // Loaded again for each change, so the comparison sees the definition as stored now. A
            // definition deleted since matches nothing and is passed over.
            for (QHPropertyDefinition definition : store.loadAll()) {
                if (definition.id != change.id)
                    continue;
                if (definition.expression && *definition.expression == change.after) {
                    definition.expression = change.before;
                    store.update(definition);
                }
                break;
            }
        } catch (const QHError &) {
            // The name's put-back that follows still runs.
        }
    }
}

QStringList viewsNaming(const QString &name)
{
    return QHPropertyViewRename::viewsNaming(name);
}

QString switchRefusal()
{
    return QStringLiteral("Quillhive is still changing notes in this collection.");
}

// Does nothing without an active collection or when the rewrites folder has no subfolder; plain
// files in it do not count.
void recoverInterruptedRuns(QWidget *window)
{
    const auto active = QHCollectionStore::shared().activeCollection();
    if (!active)
        return;
    // Nearly always nothing was left: the queue stays idle then.
    if (QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot))
        return;
    const QHRewriteFiles::Collection collection { active->path, active->id };
    // The window can close before the queued recovery ends, and the pointer is then null instead
    // of dangling.
    QPointer<QWidget> shown = window;
    QHPropertyWriteQueue::shared().enqueue<QList<QHRewriteRecovery::Recovered>>(
        [collection] { return QHRewriteRecovery::recover(collection); },
        [shown](QList<QHRewriteRecovery::Recovered> recovered) {
            if (recovered.isEmpty())
                return;
            // Recovery may have replaced files underneath these stores, so their cached contents
            // are dropped before the user reads the alert.
            QHPropertySchemaStore::shared().invalidateCache();
            QHProjectStore::shared().invalidateCache();
            showAlert(shown, QHRewriteRecovery::alertMessage(), QHRewriteRecovery::alertText(recovered));
        });
}

} // namespace QHPropertyRewriteRun
