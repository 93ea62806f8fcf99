// The board's scans, its overlay of outlines open in an editor, and its writes into outlines.

#include "QHBikeBoardOpenOutlines.h"
#include "QHBikeBoardViewController.h"

#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHAlert.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QThreadPool>

// Keeps the board's rows in step with the outline files and with editors that hold unsaved text,
// and writes row changes back. Scans and reflections snapshot the editors on the main thread, read
// on the pool, and post their rows back through qApp, where a QPointer tells whether the board
// still exists. An edit goes to the open editor if that knows the row, and the rows in memory are
// patched at once; otherwise it becomes a transform of the file's bytes, followed by a rescan.
// m_scanInFlight and m_rescanQueued keep scans single; m_reflectGeneration exposes outdated
// reflections.
struct QHBikeBoardViewController::EditorSnapshot {
    QString fileURL;
    QString markdown;
    // Parallel to lineLengths, one item per paragraph in order. The lengths count UTF-16 units
    // with the line feed and add up to the size of markdown: "a\nbc" has lengths 2 and 2.
    QList<QUuid> lineIDs;
    QList<qint64> lineLengths;
    std::shared_ptr<QHOutlineRoundTrip> roundTrip;
    std::shared_ptr<QHOutlineFiles> files;
};

namespace {

// One open outline's rows, worked out on the pool and carried to the main thread, where they take
// the place of that file's rows in m_entries.
struct Overlay {
    QString fileURL;
    QHBikeBoard::Rows rows;
};

// Words a refused write for the alert; the payload is the row id, status or attribute that was
// refused. The switch has no default, so compilers can warn when a kind is added;
// documentUnreadable leaves it for the last return.
QString describe(const QHBikeDocument::BikeTaskWriteError &error)
{
    using Kind = QHBikeDocument::BikeTaskWriteError::Kind;
    switch (error.kind) {
    case Kind::rowNotFound:
        return QStringLiteral("No row of the outline has the id \u201C%1\u201D.").arg(error.payload);
    case Kind::rowIsNotATask:
        return QStringLiteral("The row \u201C%1\u201D is not a task.").arg(error.payload);
    case Kind::unknownStatus:
        return QStringLiteral("\u201C%1\u201D is not a task status.").arg(error.payload);
    case Kind::attributeNotWritable:
        return QStringLiteral("The attribute \u201C%1\u201D cannot be set here.").arg(error.payload);
    case Kind::documentUnreadable:
        break;
    }
    return QStringLiteral("The outline could not be read.");
}

// The default folder source, in the store's order. It is empty while the feature is off, and a
// folder whose location does not resolve is left out instead of failing the scan.
QStringList registeredFolders()
{
    QStringList folders;
    if (!QHExternalFoldersStore::isFeatureEnabled())
        return folders;
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    for (const QHExternalFolder &folder : store.folders())
        if (const std::optional<QString> root = store.resolvedURL(folder))
            folders.append(*root);
    return folders;
}

} // namespace

// ---- Scans ----

void QHBikeBoardViewController::rescan()
{
    // However many calls arrive during a scan, they set one flag: three calls lead to a single
    // scan after the running one.
    if (m_scanInFlight) {
        m_rescanQueued = true;
        return;
    }
    m_scanInFlight = true;
    m_summaryText = QStringLiteral("Scanning\u2026");
    m_summaryLabel->setText(m_summaryText);
    const QStringList folders = m_folderSource ? m_folderSource() : registeredFolders();
    // Comes before the snapshots and the folder read, so that what it has changed by the time it
    // returns is part of both.
    QHPropertyRewriteOutlines::applyPending();
    const QList<EditorSnapshot> editors = editorSnapshots();
    // Outdates a reflection still on the pool, whose snapshots are older than these. If it started
    // as generation 4, this makes 5; on its return 4 no longer matches, and it restarts the timer
    // without touching the rows.
    ++m_reflectGeneration;
    QPointer<QHBikeBoardViewController> self(this);
    QThreadPool::globalInstance()->start([folders, editors, self] {
        QHBikeFolderScan sum;
        for (const QString &folder : folders) {
            const QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(folder, QHExternalFoldersStore::maxFileSize);
            sum.entries.append(scan.entries);
            sum.scannedFiles += scan.scannedFiles;
            sum.skippedDataless.append(scan.skippedDataless);
            sum.failedFiles.append(scan.failedFiles);
        }
        QList<Overlay> overlays;
        for (const EditorSnapshot &editor : editors)
            overlays.append({ editor.fileURL, rowsOf(editor) });
        // The context is qApp and not the board, because the board may be destroyed while the pool
        // works. self is only followed on the main thread, where widgets live and die, so the
        // check below cannot race with the destructor.
        QMetaObject::invokeMethod(
            qApp,
            [self, sum = std::move(sum), overlays = std::move(overlays)] {
                if (!self)
                    return;
                // Must come before the overlays: it replaces m_entries as a whole with the rows on
                // disk and would wipe them out. The board is therefore built once from the files,
                // and scanApplied emitted, before unsaved rows go in.
                self->applyScan(sum);
                bool changed = false;
                for (const Overlay &overlay : overlays) {
                    QHBikeBoard::replaceEntries(self->m_entries, overlay.rows, overlay.fileURL);
                    changed = true;
                }
                // The overlaid rows may differ from those applyScan built from, so both the
                // outline choices and the board are made again. Without open outlines the first
                // build stands.
                if (changed) {
                    self->rebuildOutlineChoices();
                    self->rebuildBoard();
                }
                // The flag is cleared first, and applyScan has already reset m_scanInFlight, so
                // this call starts a scan instead of queueing itself again.
                if (self->m_rescanQueued) {
                    self->m_rescanQueued = false;
                    self->rescan();
                }
            },
            Qt::QueuedConnection);
    });
}

// Nothing of the old rows is kept: a value patched into m_entries after an edit survives only if
// the file holds it or an editor's overlay brings it back.
void QHBikeBoardViewController::applyScan(const QHBikeFolderScan &scan)
{
    m_scanInFlight = false;
    m_entries = scan.entries;
    m_scannedFiles = scan.scannedFiles;
    m_skippedDataless = scan.skippedDataless;
    m_failedFiles = scan.failedFiles;
    rebuildOutlineChoices();
    rebuildBoard();
    presentExperimentalNoticeIfNeeded();
    emit scanApplied();
}

// ---- Open editors ----

QList<QHBikeBoardViewController::EditorSnapshot> QHBikeBoardViewController::editorSnapshots() const
{
    QList<EditorSnapshot> snapshots;
    const std::shared_ptr<QHOutlineFiles> files = QHOutlineFiles::installed();
    // Without the installed outline files there is nothing to serialize an editor's text with, so
    // no overlay is made and the rows on disk stand.
    if (!files)
        return snapshots;
    for (const QHBikeBoardOpenOutlines::Editor &editor : QHBikeBoardOpenOutlines::openOutlineEditors()) {
        if (!editor.textView)
            continue;
        const std::shared_ptr<macOSDocumentModel> model = editor.textView->documentModel();
        QHDocument *document = model ? model->currentDocument() : nullptr;
        QHDocumentCore *core = editor.textView->core();
        // Only an external outline with its round-trip record can be turned back into outline
        // bytes, and the core supplies its paragraphs. Other editors are passed over.
        if (!document || !document->isExternalBike || !document->externalRoundTrip || !core)
            continue;
        EditorSnapshot snapshot;
        snapshot.fileURL = editor.fileURL;
        // Each paragraph's text ends with its line feed, but for the last.
        const auto &paragraphs = core->paragraphs();
        for (const Paragraph &paragraph : paragraphs) {
            // A paragraph without text counts as an empty one of length 0, which keeps the ids and
            // lengths parallel. The conditional yields a temporary, whose life the const reference
            // extends to the end of the loop body.
            const QString &text = paragraph.text ? *paragraph.text : QString();
            snapshot.markdown += text;
            snapshot.lineIDs.append(paragraph.id);
            snapshot.lineLengths.append(text.size());
        }
        // A copy: the document's own record stays as the document left it.
        snapshot.roundTrip = std::shared_ptr<QHOutlineRoundTrip>(document->externalRoundTrip->clone());
        snapshot.files = files;
        snapshots.append(std::move(snapshot));
    }
    return snapshots;
}

// Serializes the unsaved text to outline bytes and reads the tasks from those, so that an open
// outline goes through a parser of files and needs no second set of rules. It runs on the pool and
// may touch nothing but the snapshot.
QHBikeBoard::Rows QHBikeBoardViewController::rowsOf(const EditorSnapshot &snapshot)
{
    try {
        const QByteArray bytes
            = snapshot.files->serialize(snapshot.markdown, snapshot.lineIDs, snapshot.lineLengths, *snapshot.roundTrip);
        return QHBikeTaskScanner::tasks(bytes, snapshot.fileURL);
    } catch (const std::exception &) {
        // An exception must not leave a pool task, so an outline that fails to serialize or parse
        // yields an empty list.
        return {};
    }
}

void QHBikeBoardViewController::scheduleLiveReflect()
{
    // Starting a running timer restarts it, so a burst of changes gives one reflection. With the
    // 500 ms delay, changes at 0, 200 and 400 ms lead to one at 900 ms.
    m_liveReflect.start();
}

void QHBikeBoardViewController::reflectOpenEditors()
{
    const QList<EditorSnapshot> editors = editorSnapshots();
    if (editors.isEmpty())
        return;
    // Taken on the main thread together with the snapshots, so the number stands for their age. A
    // later scan or reflection raises the member, while the pool task keeps its own copy.
    const quint64 generation = ++m_reflectGeneration;
    QPointer<QHBikeBoardViewController> self(this);
    QThreadPool::globalInstance()->start([editors, self, generation] {
        QList<Overlay> overlays;
        for (const EditorSnapshot &editor : editors)
            overlays.append({ editor.fileURL, rowsOf(editor) });
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, overlays = std::move(overlays)] {
                if (!self)
                    return;
                // A scan or a later reflection read the editors since: this one is stale.
                if (generation != self->m_reflectGeneration) {
                    // Starts the delay again instead of just dropping the result, so the editors'
                    // latest text is still read once things settle.
                    self->scheduleLiveReflect();
                    return;
                }
                bool changed = false;
                for (const Overlay &overlay : overlays) {
                    // Collects the file's present rows to compare them, order included, with the
                    // editor's. Typing that leaves them equal then costs no rebuild of the board.
                    QHBikeBoard::Rows current;
                    for (const QHBikeTaskEntry &entry : std::as_const(self->m_entries))
                        if (entry.fileURL == overlay.fileURL)
                            current.append(entry);
                    if (current != overlay.rows) {
                        QHBikeBoard::replaceEntries(self->m_entries, overlay.rows, overlay.fileURL);
                        changed = true;
                    }
                }
                if (changed)
                    self->rebuildBoard();
            },
            Qt::QueuedConnection);
    });
}

// ---- Row edits ----

void QHBikeBoardViewController::dropCard(
    const QHBikeBoard::CardDragPayload &payload, const std::optional<QString> &onColumnValue)
{
    // The row is looked up afresh because a scan may have replaced the rows since the drag began.
    // The payload only names it; the values compared and written come from the current entry.
    const std::optional<QHBikeTaskEntry> row = QHBikeBoard::row(m_entries, payload.fileURL, payload.rowID);
    if (!row) {
        beep();
        return;
    }
    // A drop on the card's own column is a silent no-op. Two empty optionals compare equal, so
    // this covers the column of unset rows too.
    if (columnValue(*row) == onColumnValue)
        return;
    const QString &file = row->fileURL;
    const QString &id = *row->bikeRowID;
    switch (m_groupBy.kind) {
    case GroupBy::Kind::status:
        // For a row that is not a task the status is a plain attribute, which an empty value
        // removes. A task must keep some status, so its drop on the unset column only beeps.
        if (!row->isTask)
            writeRowAttribute(file, id, QHBikeAttributeName::status, onColumnValue);
        else if (!onColumnValue)
            beep();
        else
            writeTaskStatus(file, id, *onColumnValue);
        return;
    case GroupBy::Kind::priority:
        writeRowAttribute(file, id, QHBikeAttributeName::priority, onColumnValue);
        return;
    case GroupBy::Kind::flag:
        writeRowAttribute(file, id, QHBikeAttributeName::flagged, onColumnValue);
        return;
    case GroupBy::Kind::due:
        if (!onColumnValue)
            writeRowAttribute(file, id, QHBikeAttributeName::due, std::nullopt);
        else if (*onColumnValue == u"today")
            writeRowAttribute(
                file, id, QHBikeAttributeName::due, QHDateOnly::localString(QDateTime(today(), QTime(12, 0))));
        else
            beep();
        return;
    case GroupBy::Kind::property: {
        // A property whose name gives no attribute name cannot be stored in an outline, so the
        // drop beeps and nothing is written.
        const std::optional<QString> name
            = m_groupBy.property ? QHBikePropertyBridge::attributeName(m_groupBy.property->name) : std::nullopt;
        if (!name)
            beep();
        else
            writeRowAttribute(file, id, *name, onColumnValue);
        return;
    }
    }
}

void QHBikeBoardViewController::dropCardOnDay(const QHBikeBoard::CardDragPayload &payload, QDate day)
{
    const std::optional<QHBikeTaskEntry> row = QHBikeBoard::row(m_entries, payload.fileURL, payload.rowID);
    if (!row || !day.isValid()) {
        beep();
        return;
    }
    // Unlike dropCard, this does not compare with the present due date: a drop on the same day
    // writes again.
    writeRowAttribute(row->fileURL, *row->bikeRowID, QHBikeAttributeName::due,
        QHDateOnly::localString(QHCalendar::current().startOfDay(day)));
}

void QHBikeBoardViewController::statusCircleClicked(const QHBikeTaskEntry &row)
{
    if (!row.bikeRowID) {
        beep();
        return;
    }
    // When no status follows the current one, the click does nothing, without a beep.
    if (const std::optional<QString> next = QHBikeBoard::nextStatus(row.status))
        writeTaskStatus(row.fileURL, *row.bikeRowID, *next);
}

void QHBikeBoardViewController::writeTaskStatus(const QString &fileURL, const QString &rowID, const QString &status)
{
    if (QHEditorTextView *editor = QHBikeBoardOpenOutlines::openEditorTextView(fileURL)) {
        // The editor's change leaves the file alone, so no scan follows; the rows in memory are
        // patched to show it at once. If the editor returns false, control falls through to the
        // rewrite of the file.
        if (editor->setBikeRowStatus(status, rowID)) {
            QHBikeBoard::patchRows(
                m_entries, fileURL, rowID, [&](const QHBikeTaskEntry &entry) { return entry.withStatus(status); });
            rebuildBoard();
            return;
        }
    }
    rewriteOutline(fileURL,
        [status, rowID](const QByteArray &data) { return QHBikeDocument::settingTaskStatus(status, rowID, data); });
}

void QHBikeBoardViewController::writeRowAttribute(
    const QString &fileURL, const QString &rowID, const QString &name, const std::optional<QString> &value)
{
    if (QHEditorTextView *editor = QHBikeBoardOpenOutlines::openEditorTextView(fileURL)) {
        // An open editor may not know the row id. The change then goes to the file, as if the
        // outline were closed.
        if (const std::optional<QUuid> paragraph = editor->paragraphIDForBikeRowID(rowID)) {
            editor->setBikeRowAttribute(name, value, *paragraph);
            QHBikeBoard::patchRows(m_entries, fileURL, rowID,
                [&](const QHBikeTaskEntry &entry) { return entry.settingAttribute(name, value); });
            rebuildBoard();
            return;
        }
    }
    rewriteOutline(fileURL, [name, value, rowID](const QByteArray &data) {
        return QHBikeDocument::settingRowAttribute(name, value, rowID, data);
    });
}

void QHBikeBoardViewController::rewriteOutline(const QString &fileURL, Transform transform)
{
    // The transform works on the file's bytes, so an open document's pending edits have to reach
    // the file first, or the rewrite would start from text without them.
    QHDocument *document = QHBikeBoardOpenOutlines::openDocument(fileURL);
    if (document && document->hasUnautosavedChanges()) {
        // The rewrite starts from the saved text, whatever the autosave's outcome.
        QPointer<QHBikeBoardViewController> self(this);
        document->autosave([self, fileURL, transform](const std::shared_ptr<const QHError> &) {
            if (self)
                self->writeFile(fileURL, transform);
        });
        return;
    }
    writeFile(fileURL, std::move(transform));
}

void QHBikeBoardViewController::writeFile(const QString &fileURL, Transform transform)
{
    QPointer<QHBikeBoardViewController> self(this);
    // A file not on this machine is waited for on the pool, which keeps the main thread free. Once
    // it is here, writeFile runs again from the top and takes the path below.
    if (!QHFileAvailability::isHereOrAskForIt(fileURL)) {
        QHPendingNoteChanges::begin();
        QThreadPool::globalInstance()->start([self, fileURL, transform] {
            const QHFileAvailability::DownloadWait wait
                = QHFileAvailability::waitForDownload(fileURL, QHFileAvailability::changeWaitLimit);
            QMetaObject::invokeMethod(
                qApp,
                [self, fileURL, transform, wait] {
                    if (wait == QHFileAvailability::DownloadWait::here) {
                        if (self)
                            self->writeFile(fileURL, transform);
                    } else {
                        // Uses only captured values and a static title, so the failure is reported
                        // even when the board is gone. self is tested after runModal, since the
                        // board can be destroyed while the alert is up.
                        QHAlert alert { writeFailedTitle,
                            QStringLiteral("\u201C") + QHBikeBoard::outlineName(fileURL) + QStringLiteral("\u201D: ")
                                + QHNoteWriteReport::reason(wait),
                            QHAlert::Style::warning, {} };
                        alert.runModal();
                        if (self)
                            self->rescan();
                    }
                    // Stands outside the tests of self and of the outcome, so each begin above
                    // gets its end even if the board was closed during the download.
                    QHPendingNoteChanges::end();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // Where the outline is a container, the text inside it is what gets read and written;
    // otherwise the path itself is the text file.
    const QString textFile = QHBikeContainers::textPath(fileURL).value_or(fileURL);
    QThreadPool::globalInstance()->start([self, fileURL, textFile, transform] {
        std::optional<QString> error;
        const std::optional<QHSystemError> coordination
            = QHFileCoordinator::coordinateWriting(textFile, [&](const QString &path) {
                  // Errors are caught inside the callback and kept as text in error, so none
                  // passes through the coordinator. The file is opened at the path the coordinator
                  // hands in, not at textFile.
                  try {
                      QFile file(path);
                      if (!file.open(QIODevice::ReadOnly))
                          throw QHSystemError(QStringLiteral("POSIX"), EIO, file.errorString());
                      const QByteArray data = file.readAll();
                      file.close();
                      // A transform refuses by throwing, and as the write comes after it, a
                      // refused change leaves the file as it was.
                      const QByteArray changed = transform(data);
                      // The digest is of the bytes just read. It ties the write to them, so that a
                      // change made to the file in between is not overwritten with older text.
                      QHFileWrite::atomicallyIfUnchanged(changed, path, QHFileFrontMatter::computeRawDigest(data));
                  } catch (const QHBikeDocument::BikeTaskWriteError &failure) {
                      error = describe(failure);
                  } catch (const QHError &failure) {
                      error = failure.errorDescription();
                  } catch (const std::exception &failure) {
                      error = QString::fromUtf8(failure.what());
                  }
              });
        // The callback's own error is the more exact one and wins; the coordinator's is used only
        // when the callback reported none.
        if (!error && coordination)
            error = coordination->errorDescription();
        QMetaObject::invokeMethod(
            qApp,
            [self, fileURL, error] {
                if (!self)
                    return;
                if (error)
                    self->showWriteFailure(
                        QStringLiteral("The outline may have changed since the last scan. Refresh and try "
                                       "again.\n\n(")
                        + *error + u')');
                emit self->rewriteFinished(fileURL, error);
                // This path does not patch m_entries, so a written value reaches the board only
                // through the scan. After a failure the scan brings in what the file really holds.
                self->rescan();
            },
            Qt::QueuedConnection);
    });
}

void QHBikeBoardViewController::showWriteFailure(const QString &text)
{
    QHAlert { writeFailedTitle, text, QHAlert::Style::warning, {} }.runModal();
}

// ---- Values no property declares ----

QMenu *QHBikeBoardViewController::undeclaredMenu(const QString &value)
{
    if (m_groupBy.kind != GroupBy::Kind::property || !m_groupBy.property)
        return nullptr;
    // Counts visible rows only, as moveUndeclaredRows does, so rows hidden by a filter are neither
    // announced nor moved. A row without a value never matches, even if value is the empty string.
    qsizetype count = 0;
    for (const QHBikeTaskEntry &entry : visibleEntries())
        if (columnValue(entry) == value)
            ++count;
    if (count == 0)
        return nullptr;
    const QHPropertyDefinition definition = *m_groupBy.property;
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("\u201C") + value + QStringLiteral("\u201D is not one of ") + definition.name
            + QStringLiteral("\u2019s values"))
        ->setEnabled(false);
    menu->addSeparator();
    const QString rows = QString::number(count) + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
    for (const QString &declared : QHBikePropertyBridge::declaredValues(definition)) {
        QAction *item = menu->addAction(QStringLiteral("Move ") + rows + QStringLiteral(" to \u201C")
            + QHBikePropertyBridge::displayLabel(declared, definition) + QStringLiteral("\u201D"));
        // Captures the values and not the rows: the rows are found again when the item is chosen,
        // so a scan while the menu is open does no harm to the move.
        connect(item, &QAction::triggered, this, [this, value, declared] { moveUndeclaredRows({ value, declared }); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Remove ") + definition.name + QStringLiteral(" from these rows")),
        &QAction::triggered, this, [this, value] { moveUndeclaredRows({ value }); });
    return menu;
}

void QHBikeBoardViewController::moveUndeclaredRows(const QStringList &values)
{
    if (m_groupBy.kind != GroupBy::Kind::property || !m_groupBy.property || values.isEmpty())
        return;
    const QString value = values.first();
    // The list's length chooses the action: { "Hgh", "High" } writes High to the rows of Hgh,
    // while { "Hgh" } alone leaves newValue empty and removes the attribute.
    const std::optional<QString> newValue = values.size() > 1 ? std::optional(values.at(1)) : std::nullopt;
    const std::optional<QString> name = QHBikePropertyBridge::attributeName(m_groupBy.property->name);
    if (!name)
        return;
    // Collected into a list of its own before any edit, because the loop below patches m_entries
    // and rebuilds the board as it goes.
    Rows rows;
    for (const QHBikeTaskEntry &entry : visibleEntries())
        if (columnValue(entry) == value)
            rows.append(entry);
    if (rows.isEmpty())
        return;
    // Rows of closed outlines are grouped so that each file is rewritten once; separate rewrites
    // of one file could find it changed by each other. Rows a1 and a2 of outline A and b1 of B
    // give A with two ids and B with one, hence two rewrites.
    QList<std::pair<QString, QStringList>> byOutline;
    for (const QHBikeTaskEntry &row : std::as_const(rows)) {
        if (!row.bikeRowID)
            continue;
        const QString &id = *row.bikeRowID;
        QHEditorTextView *editor = QHBikeBoardOpenOutlines::openEditorTextView(row.fileURL);
        if (!editor) {
            auto outline = std::find_if(
                byOutline.begin(), byOutline.end(), [&](const auto &pair) { return pair.first == row.fileURL; });
            if (outline == byOutline.end())
                byOutline.append({ row.fileURL, { id } });
            else
                outline->second.append(id);
        } else if (const std::optional<QUuid> paragraph = editor->paragraphIDForBikeRowID(id)) {
            editor->setBikeRowAttribute(*name, newValue, *paragraph);
            QHBikeBoard::patchRows(m_entries, row.fileURL, id,
                [&](const QHBikeTaskEntry &entry) { return entry.settingAttribute(*name, newValue); });
            rebuildBoard();
        } else {
            rewriteOutline(row.fileURL, [name = *name, newValue, id](const QByteArray &data) {
                return QHBikeDocument::settingRowAttribute(name, newValue, id, data);
            });
        }
    }
    for (const auto &[file, ids] : std::as_const(byOutline)) {
        rewriteOutline(file, [name = *name, newValue, ids](const QByteArray &data) {
            QByteArray changed = data;
            // Each step works on the result of the one before, and the file is written only after
            // the last. If one id is refused, the exception drops the changes to all rows of that
            // outline.
            for (const QString &id : ids)
                changed = QHBikeDocument::settingRowAttribute(name, newValue, id, changed);
            return changed;
        });
    }
    // The rewrites may still be running on the pool here. Each asks for its own rescan when it
    // finishes, and one that comes during this scan is queued behind it.
    rescan();
}
