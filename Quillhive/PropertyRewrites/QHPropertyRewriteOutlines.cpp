/*
 * Moves a row attribute from its old name to its new one in Bike outlines, in one of two ways. An
 * outline open in an editor has its round trip cloned, changed and swapped in, while a closed one
 * is rewritten on disk through QHBikeAttributeRename. For a property change, step() does the open
 * outlines at once and returns a function for the files, whose outcome carries the follow-up work
 * as callbacks. Outlines that were not downloaded go into QHBikePendingRenames, and applyPending()
 * works through that store later, choosing between the same two ways for each path. Catch-ups and
 * the putting back of closed files are enqueued on QHPropertyWriteQueue.
 */
#include "QHPropertyRewriteOutlines.h"

#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHCore/NoteFiles/QHBikePendingRenames.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFileInfo>
#include <QTimer>

namespace QHPropertyRewriteOutlines {

namespace {

using QHBikeAttributeRename::Rename;
using Waiting = QHash<QString, QList<Rename>>;

// True from the moment applyPending() enqueues its catch-ups until their completion runs. The
// entries being worked on stay in the pending store until then, so a second call without this
// check would enqueue the same outlines again.
bool catchUpRunning = false;

// A schema that fails to load with a QHError counts as one without properties, so callers need no
// error path of their own.
QList<QHPropertyDefinition> schema()
{
    try {
        return QHPropertySchemaStore::shared().loadAll();
    } catch (const QHError &) {
        return {};
    }
}

// The outline's own name: a package's, not that of the text file inside it.
QString outlineName(const QString &path)
{
    // A text file in "Plan.biked" is named "Plan", from its folder, and a plain "Plan.bike" is
    // also "Plan", from the file itself. completeBaseName() cuts at the last dot only, so
    // "Trip.2.bike" stays "Trip.2".
    const QFileInfo file(path);
    const QFileInfo parent(file.path());
    const QString suffix = parent.suffix().toLower();
    return suffix == QStringLiteral("biked") || suffix == QStringLiteral("htmld") ? parent.completeBaseName()
                                                                                 : file.completeBaseName();
}

// The open outline at the standardised path.
QHDocument *openOutline(const QString &path)
{
    // Only the document's URL is standardised here, so the path passed in must be standardised
    // already or nothing matches. Documents without a file URL are passed over.
    for (QHDocument *document : openOutlines())
        if (const std::optional<QString> url = document->fileURL();
            url && QHBikeTaskScanner::standardisedPath(*url) == path)
            return document;
    // Null tells the callers that no editor holds the outline, which sends them to its file
    // instead.
    return nullptr;
}

// Only the rows whose attributes changed are laid out again, in every text view showing it.
void redraw(QHDocument &document, const QList<QHBikeDocument::BikeRoundTrip::AttributeRename> &rows)
{
    bool shown = false;
    // Goes through all widgets of the application because one document can be shown in several
    // text views. A view counts when its model's current document is this very object.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *view = qobject_cast<QHEditorTextView *>(widget);
        const std::shared_ptr<macOSDocumentModel> model = view ? view->documentModel() : nullptr;
        if (!model || model->currentDocument() != &document)
            continue;
        for (const auto &row : rows)
            view->layoutManager().invalidateParagraph(row.paragraphID);
        view->viewport()->update();
        shown = true;
    }
    // Posted once after the loop, however many views were redrawn, and not at all when no view
    // shows the document.
    if (shown)
        QHNotificationCenter::defaultCenter().post(QStringLiteral("QHBikeEditorChanged"));
}

using Merge = QHBikeDocument::BikeRoundTrip::Merge;

// Captures the rename by value, so the returned function stays valid after the caller's reference
// is gone.
Merge mergeOf(const Rename &rename)
{
    return
        [rename](const QString &moved, const std::optional<QString> &target) { return rename.merged(moved, target); };
}

} // namespace

QList<QHDocument *> openOutlines()
{
    QList<QHDocument *> found;
    // Without a shared controller the list is empty. A document can still be in the controller's
    // list after it was closed, hence the isClosed() check.
    if (QHDocumentController *controller = QHDocumentController::shared())
        for (QHBaseDocument *document : controller->documents())
            if (auto *outline = qobject_cast<QHDocument *>(document);
                outline && outline->isExternalBike && !outline->isClosed())
                found.append(outline);
    return found;
}

QList<OutlineChange> renameOpenOutlinesInMemory(const Rename &rename)
{
    QList<OutlineChange> changes;
    for (QHDocument *document : openOutlines()) {
        const std::optional<QString> url = document->fileURL();
        // Without a URL there would be no path to find the outline by when putting it back, and
        // without a round trip there are no rows to rename.
        if (!url || !document->externalRoundTrip)
            continue;
        // The rename works on a clone, which replaces the document's round trip only if rows
        // changed. An outline without the attribute is thus neither marked edited nor redrawn, and
        // whoever still holds the old pointer sees no change.
        std::shared_ptr<QHOutlineRoundTrip> copy(document->externalRoundTrip->clone());
        const auto rows
            = QHBikeOutlineFiles::renamingExtraAttribute(*copy, rename.oldName, rename.newName, mergeOf(rename));
        if (rows.isEmpty())
            continue;
        document->externalRoundTrip = copy;
        document->updateChangeCount(QHBaseDocument::ChangeType::done);
        redraw(*document, rows);
        OutlineChange change { QHBikeTaskScanner::standardisedPath(*url), rows, {} };
        // A row without an outline row id is left out of fileRows, so it can be put back in memory
        // but not in the file.
        for (const auto &row : rows)
            if (const std::optional<QString> rowID = QHBikeOutlineFiles::rowID(*copy, row.paragraphID))
                change.fileRows.append({ *rowID, row.moved, row.targetBefore, row.targetAfter });
        qCInfo(qhPropertyRewriteLog(), "open outline %s: %lld rows renamed %s → %s in memory",
            qUtf8Printable(QFileInfo(*url).fileName()), qlonglong(rows.size()), qUtf8Printable(rename.oldName),
            qUtf8Printable(rename.newName));
        changes.append(change);
    }
    return changes;
}

void putBackOpenOutlines(
    const QList<OutlineChange> &changes, const Rename &rename, const QHBikeAttributeRename::Hooks &hooks)
{
    // Collects the outlines no editor holds any more, so that their files are put back in one job
    // after the loop.
    QList<QHBikeAttributeRename::WrittenOutline> closed;
    for (const OutlineChange &change : changes) {
        QHDocument *open = openOutline(change.url);
        if (!open) {
            closed.append({ change.url, change.fileRows });
            continue;
        }
        if (!open->externalRoundTrip)
            continue;
        std::shared_ptr<QHOutlineRoundTrip> copy(open->externalRoundTrip->clone());
        // Fewer than one row put back means the clone is dropped and the document is not marked
        // edited again.
        if (QHBikeOutlineFiles::puttingBackExtraAttributeRename(*copy, change.rows, rename.oldName, rename.newName) < 1)
            continue;
        open->externalRoundTrip = copy;
        open->updateChangeCount(QHBaseDocument::ChangeType::done);
        redraw(*open, change.rows);
    }
    if (closed.isEmpty())
        return;
    // The job runs after this function has returned, so it takes copies of the list, the rename
    // and the hooks. Its failures are reported with "the new name", since a row that could not be
    // put back still carries the renamed attribute.
    QHPropertyWriteQueue::shared().enqueue<QList<QHBikeAttributeRename::Failure>>(
        [closed, rename, hooks] { return QHBikeAttributeRename::putBack(closed, rename, hooks); },
        [](QList<QHBikeAttributeRename::Failure> failures) {
            QHNotificationCenter::defaultCenter().post(QHBikeAttributeRename::qhBikeOutlinesRewritten);
            reportFailures(failures, QStringLiteral("the new name"));
        });
}

QHPropertyRewriteRun::OutsideStep step(const QHPropertyRewriter::Change &change)
{
    const std::optional<Rename> rename = Rename::forChange(change);
    if (!rename)
        return {};
    // Runs while the step is being made, not when the run later calls it, so the open outlines are
    // changed before any file is rewritten.
    const QList<OutlineChange> inMemory = renameOpenOutlinesInMemory(*rename);
    QStringList folders;
    if (QHExternalFoldersStore::isFeatureEnabled()) {
        auto &store = QHExternalFoldersStore::shared();
        // Folders whose URL cannot be resolved are left out, and with none left no file step is
        // made.
        for (const QHExternalFolder &folder : store.folders())
            if (const std::optional<QString> resolved = store.resolvedURL(folder))
                folders.append(*resolved);
    }
    QHPropertyRewriteRun::OutsideStep files;
    if (!folders.isEmpty())
        files = step(*rename, folders, QHBikePendingRenames::shared().all());
    // With no open outline changed there is nothing extra to put back, so the file step is
    // returned as it is; it is empty when there are no folders either.
    if (inMemory.isEmpty())
        return files;
    return [files, inMemory, rename = *rename](QHRewriteJournal &journal,
               const QHPropertyRewriter::Cancellation &cancellation,
               const QHPropertyRewriter::ProgressReporter &progress) {
        QHPropertyRewriteRun::OutsideOutcome outcome;
        // The file step can be empty here, when open outlines changed but no folder was found. The
        // default outcome then stands and just gains the put-back below.
        if (files)
            outcome = files(journal, cancellation, progress);
        // Covers the in-memory renames alone. The list was taken when the step was made, and
        // whether each outline is still open is looked up when the callback runs.
        outcome.putBack = [inMemory, rename] { putBackOpenOutlines(inMemory, rename); };
        return outcome;
    };
}

QHPropertyRewriteRun::OutsideStep step(
    const Rename &rename, const QStringList &folders, const Waiting &waiting, const QHBikeAttributeRename::Hooks &hooks)
{
    // Renames whose old attribute is again a property's stay out; the entry itself stays a key,
    // so the outline counts as caught up.
    Waiting usable;
    // The schema is read here, once for all waiting outlines, and the returned function carries
    // the filtered result instead of reading it while it runs.
    const QList<QHPropertyDefinition> definitions = schema();
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        usable.insert(it.key(), QHBikeAttributeRename::usable(it.value(), definitions));
    return [rename, folders, usable, hooks](QHRewriteJournal &journal,
               const QHPropertyRewriter::Cancellation &cancellation,
               const QHPropertyRewriter::ProgressReporter &progress) {
        // A copy of the caller's hooks with progress and recordBeforeReplacing replaced; the other
        // hooks, such as isDownloaded, pass through unchanged.
        QHBikeAttributeRename::Hooks journaled = hooks;
        journaled.progress = [progress](qsizetype done, qsizetype total) {
            if (progress)
                progress({ QHPropertyRewriter::Progress::Phase::writingOutlines, int(done), int(total), 0 });
        };
        // The journal gets the path, the bytes about to be written and the outline's display name;
        // the bytes before are not used. The journal is captured by reference, so this hook must
        // not outlive the step's call.
        journaled.recordBeforeReplacing = [&journal](const QString &path, const QByteArray &, const QByteArray &after) {
            journal.appendReplaced(path, after, outlineName(path));
        };
        const QHBikeAttributeRename::Outcome outcome
            = QHBikeAttributeRename::rewriteOutlines(rename, folders, {}, usable, &cancellation, journaled);
        qCInfo(qhPropertyRewriteLog(), "outlines %s → %s: %lld written, %lld not downloaded, %lld failed",
            qUtf8Printable(rename.oldName), qUtf8Printable(rename.newName), qlonglong(outcome.written.size()),
            qlonglong(outcome.notDownloaded.size()), qlonglong(outcome.failures.size()));
        QHPropertyRewriteRun::OutsideOutcome result;
        result.wasCancelled = outcome.wasCancelled;
        for (const QHBikeAttributeRename::Failure &failure : outcome.failures)
            result.failures.append({ failure.url, failure.reason });
        // The pending store is changed in this callback, not while the files are rewritten.
        result.finish = [rename, outcome] {
            auto &pending = QHBikePendingRenames::shared();
            // Clearing comes before adding: an outline in both lists would otherwise lose the
            // rename just queued for it.
            pending.clear(outcome.caughtUp);
            if (!outcome.notDownloaded.isEmpty())
                pending.add(rename, outcome.notDownloaded);
            if (!outcome.written.isEmpty())
                QHNotificationCenter::defaultCenter().post(QHBikeAttributeRename::qhBikeOutlinesRewritten);
            // A file that failed was not rewritten, so its rows still have the old attribute.
            reportFailures(outcome.failures, QStringLiteral("the old name"));
        };
        return result;
    };
}

void applyPending(const QHBikeAttributeRename::Hooks &hooks)
{
    auto &pending = QHBikePendingRenames::shared();
    if (pending.isEmpty() || catchUpRunning)
        return;
    const QList<QHPropertyDefinition> definitions = schema();
    const QSet<QString> open = QHBikeOpenOutlines::shared().paths();
    // A hook, when given, replaces the real availability check. It is captured by reference, which
    // is enough because the check is used only within this call.
    const auto isDownloaded = [&hooks](const QString &path) {
        return hooks.isDownloaded ? hooks.isDownloaded(path) : QHFileAvailability::isSafeToReadNow(path);
    };
    QStringList cleared;
    QList<std::pair<QString, QList<Rename>>> catchUps;
    // Works on a copy of the entries; the store itself is changed after the loop.
    const Waiting all = pending.all();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString &path = it.key();
        const QList<Rename> usable = QHBikeAttributeRename::usable(it.value(), definitions);
        // Its editor's document holds edits the file lacks: the renames are made in memory, and
        // the document saves them.
        if (QHDocument *document = openOutline(path)) {
            if (document->externalRoundTrip) {
                // All waiting renames go through one clone in their list order, so a later one
                // sees what an earlier one did: with a to b and then b to c waiting, a row with a
                // ends up with c.
                std::shared_ptr<QHOutlineRoundTrip> copy(document->externalRoundTrip->clone());
                QList<QHBikeDocument::BikeRoundTrip::AttributeRename> rows;
                for (const Rename &rename : usable)
                    rows += QHBikeOutlineFiles::renamingExtraAttribute(
                        *copy, rename.oldName, rename.newName, mergeOf(rename));
                if (!rows.isEmpty()) {
                    document->externalRoundTrip = copy;
                    document->updateChangeCount(QHBaseDocument::ChangeType::done);
                    redraw(*document, rows);
                }
            }
            cleared.append(path);
            continue;
        }
        // Registered but not among the documents: left alone until it closes.
        if (open.contains(path))
            continue;
        // Nothing is left to do for this entry, either because no rename in it is usable or
        // because the outline is gone, so it is dropped without a write.
        if (usable.isEmpty() || !QHFileAvailability::isAtItsPlace(path)) {
            cleared.append(path);
            continue;
        }
        // An outline that is not downloaded goes into neither list. Its entry stays in the store
        // for a later call.
        if (isDownloaded(QHBikeAttributeRename::textPath(path)))
            catchUps.append({ path, usable });
    }
    // Done before the return below, so entries settled in memory or dropped go away even when no
    // file needs writing.
    pending.clear(cleared);
    if (catchUps.isEmpty())
        return;
    // Set after the last early return, because only the completion below resets it.
    catchUpRunning = true;
    using Results = QList<std::pair<QString, QHBikeAttributeRename::CatchUp>>;
    QHPropertyWriteQueue::shared().enqueue<Results>(
        [catchUps, hooks] {
            Results results;
            // Each result keeps its path, since the completion clears the store by path.
            for (const auto &[path, renames] : catchUps)
                results.append({ path, QHBikeAttributeRename::catchUp(path, renames, hooks) });
            return results;
        },
        [](Results results) {
            catchUpRunning = false;
            QStringList done;
            bool written = false;
            for (const auto &[path, result] : results) {
                switch (result.kind) {
                case QHBikeAttributeRename::CatchUp::Kind::written:
                    written = true;
                    done.append(path);
                    break;
                case QHBikeAttributeRename::CatchUp::Kind::unchanged:
                    done.append(path);
                    break;
                // Not added to done, so the entry goes on waiting; the file may have stopped being
                // available since it was checked.
                case QHBikeAttributeRename::CatchUp::Kind::notDownloaded:
                    break;
                // The entry stays too, so the next applyPending() tries again. The failure is
                // logged without an alert.
                case QHBikeAttributeRename::CatchUp::Kind::failed:
                    qCCritical(qhPropertyRewriteLog(), "waiting rename not made in %s: %s", qUtf8Printable(path),
                        qUtf8Printable(result.reason));
                    break;
                }
            }
            QHBikePendingRenames::shared().clear(done);
            // One notification serves the whole batch, and none is posted when every outline was
            // unchanged, unavailable or failed.
            if (written)
                QHNotificationCenter::defaultCenter().post(QHBikeAttributeRename::qhBikeOutlinesRewritten);
        });
}

void reportFailures(const QList<QHBikeAttributeRename::Failure> &failures, const QString &keeping)
{
    if (failures.isEmpty())
        return;
    QStringList lines;
    for (const QHBikeAttributeRename::Failure &failure : failures) {
        qCCritical(qhPropertyRewriteLog(), "outline %s not changed: %s", qUtf8Printable(failure.url),
            qUtf8Printable(failure.reason));
        // Every failure is logged, but the alert lists at most six. With 8 failures it shows six
        // lines and "and 2 more"; with exactly 6 there is no extra line.
        if (lines.size() < 6)
            lines.append(outlineName(failure.url) + QStringLiteral(": ") + failure.reason);
    }
    if (failures.size() > 6)
        lines.append(QStringLiteral("and %1 more").arg(failures.size() - 6));
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = failures.size() == 1 ? QStringLiteral("A Bike outline couldn't be changed")
                                             : QStringLiteral("%1 Bike outlines couldn't be changed").arg(failures.size());
    alert.informativeText = lines.join(u'\n') + QStringLiteral("\n\nTheir rows keep ") + keeping + u'.';
    // Never from inside the run's completion: the alert waits for its answer.
    QTimer::singleShot(0, [alert] { alert.runModal(); });
}

} // namespace QHPropertyRewriteOutlines
