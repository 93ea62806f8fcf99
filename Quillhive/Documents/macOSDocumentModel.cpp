/*
 * Ties the text storage of one note to its parsed core, to the editor views that show it and to
 * the document that owns it. Loading puts in plain text with the body style, styles a window of
 * paragraphs around the wanted place, and leaves the rest to a pool thread whose results return in
 * slices on the main thread. Later edits pass through willProcessEditing, which updates the core's
 * rows and restyles, then didProcessEditing, which refreshes cached texts and tells views and
 * document. The load generation and the alive token let late callbacks recognise that their load
 * or model is gone.
 */
#include "Quillhive/Documents/macOSDocumentModel.h"

#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHCore/StructuralEdits/QHEditorCapabilities.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHStyledSubstrings.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QDateTime>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

// Shared by all models, so nested groups are counted across notes. Each beginUndoGrouping that
// finds a manager raises it and the matching endUndoGrouping lowers it.
int macOSDocumentModel::s_undoGroupDepth = 0;

namespace {

// Copies the core's task rows into the form the document stores. A null core gives an empty list,
// so writeBack can call it without a check of its own.
QList<QHFileFrontMatter::TaskEntry> taskEntriesOf(const QHDocumentCore *core)
{
    QList<QHFileFrontMatter::TaskEntry> entries;
    if (!core)
        return entries;
    for (const QHDocumentCore::TaskParagraphEntry &entry : core->taskParagraphEntries())
        entries.append({ entry.paragraphIndex, entry.id, entry.hash });
    return entries;
}

} // namespace

macOSDocumentModel::macOSDocumentModel()
    : QHStorageTextMutator(m_storage)
    , m_deferredContext(std::make_unique<QObject>())
    , m_backlinkContext(std::make_unique<QObject>())
{
    m_core = makeCore();
    // Makes the storage call willProcessEditing and didProcessEditing here. The core is created
    // first, because both hooks work on it.
    m_storage.setDelegate(this);
}

macOSDocumentModel::~macOSDocumentModel()
{
    // The storage must not call back into a model that is being torn down.
    m_storage.setDelegate(nullptr);
}

// Each load gets a new core rather than a cleaned one, so no row, fold or flag of the previous
// text survives. Both callbacks are wired here, so a core made any other way would not report task
// changes.
std::unique_ptr<QHDocumentCore> macOSDocumentModel::makeCore()
{
    auto core = std::make_unique<QHDocumentCore>(this);
    // The callbacks hold a bare this. They test the weak token first, which expires with the
    // model, so a late call does nothing.
    const std::weak_ptr<int> alive = m_alive;
    core->setOnTaskDiscreteChange([this, alive](const QUuid &taskID) {
        if (!alive.expired())
            taskDiscreteChanged(taskID);
    });
    core->setOnDoneDateChanged([this, alive](const QUuid &taskID, const std::optional<QString> &value) {
        if (!alive.expired())
            doneDateChanged(taskID, value);
    });
    return core;
}

// ---- Documents and views ----

void macOSDocumentModel::registerTextView(QHEditorModelView *view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void macOSDocumentModel::unregisterTextView(QHEditorModelView *view)
{
    if (!view)
        return;
    // Read before the view goes: detachFromDocument runs without views and has only this value to
    // write back as the cursor.
    m_lastKnownCursorLocation = view->selectedRange().location;
    m_views.removeAll(view);
    if (m_views.isEmpty())
        cancelBacklinkVerifications();
}

// Prefers the view with keyboard focus and falls back to the first one registered, so a note shown
// without focus still has a selection and an undo manager. Returns null when no view is
// registered.
QHEditorModelView *macOSDocumentModel::activeTextView() const
{
    for (QHEditorModelView *view : m_views) {
        if (view->isFirstResponder())
            return view;
    }
    return m_views.isEmpty() ? nullptr : m_views.first();
}

namespace {

QVariantMap bodyAttributes(const QHBatchRenderer::Configuration &configuration)
{
    return { { QHTextAttributes::font(), configuration.bodyFont },
        { QHTextAttributes::foregroundColor(), configuration.bodyColor } };
}

} // namespace

// Swaps the entire text while both editing hooks stand aside. The core's rows do not follow the
// change, so callers must put in a new core afterwards. With a configuration the text arrives as a
// single run in the body style, which styleWindow later recognises and does not set again.
void macOSDocumentModel::replaceWholeText(
    const QString &text, const std::optional<QHBatchRenderer::Configuration> &configuration)
{
    // The flag has to cover endEditing as well, because the whole replacement should be over
    // before the hooks react to edits again.
    m_isReloading = true;
    m_storage.beginEditing();
    if (configuration)
        m_storage.replaceCharacters(
            { 0, m_storage.length() }, QHMutableAttributedString(text, bodyAttributes(*configuration)));
    else
        m_storage.replaceCharacters({ 0, m_storage.length() }, text);
    m_storage.endEditing();
    m_isReloading = false;
}

void macOSDocumentModel::startLoad()
{
    // Work of the earlier load compares its saved number with this one and stops when they differ.
    ++m_loadGeneration;
    m_presentationPending = false;
    // Actions still waiting for the earlier load's paint are dropped without being run.
    // reloadFromDocument takes them out before it calls startLoad, to keep them.
    m_pendingPresentation.clear();
    // The deferred phase of the previous load ends here, whatever it was doing.
    m_deferredContext = std::make_unique<QObject>();
    cancelBacklinkVerifications();
}

void macOSDocumentModel::applyEditorCapabilities(QHDocument &document)
{
    if (!m_core)
        return;
    if (document.isExternalBike) {
        QHEditorCapabilities capabilities = QHEditorCapabilities::forKind(QHDocumentKind::externalBike);
        // A package allows attachments even where the kind itself does not; for a plain external
        // file the kind alone decides.
        capabilities.attachments = capabilities.attachments || document.isBikedPackage;
        m_core->setCapabilities(capabilities);
    } else if (document.isExternalPlain) {
        m_core->setCapabilities(QHEditorCapabilities::forKind(QHDocumentKind::externalMarkdown));
    } else {
        m_core->setCapabilities(QHEditorCapabilities::all());
    }
}

// Records what the text looked like on arrival, as the baseline for later saves. It reads rows and
// task ids from the core, so the cache must be built and the task identities restored first. Plain
// external files have no baseline here.
void macOSDocumentModel::learnLoadedText(QHDocument &document)
{
    if (document.isExternalBike) {
        QList<Paragraph> rows = m_core->paragraphs().toList();
        // The round trip is bound to the rows before the document receives the same list.
        if (document.externalRoundTrip)
            document.externalRoundTrip->bind(rows);
        document.setExternalLines(rows);
    } else if (!document.isExternalPlain) {
        document.taskCreatedDates.learnLoaded(
            taskEntriesOf(m_core.get()), document.taskEntries, document.preservedProperties);
    }
}

// Second half of a load, run once the core has its rows. The order matters: stored task identities
// go back first, because learnLoadedText reads the ids from the core, and folds come last, because
// folding takes rows out of the text that was just learned.
void macOSDocumentModel::finishLoadedRows(QHDocument &document)
{
    if (!document.taskEntries.isEmpty())
        m_core->restoreTaskIdentities(document.taskEntries);
    learnLoadedText(document);
    if (!document.foldedIndices.isEmpty()) {
        // While set, completeFoldTransition updates the fold list but does not mark it dirty:
        // bringing back saved folds is no change by the user.
        m_isRestoringFolds = true;
        m_core->restoreFoldStateBatched(QList<int>(document.foldedIndices.begin(), document.foldedIndices.end()));
        m_isRestoringFolds = false;
    }
    // Folded rows are not in the storage, so the window and the deferred slices do not reach them.
    // Their styled text is made separately.
    if (m_core->hasStashedContent())
        scheduleStashRender();
}

// Moves the model to another document: the old one is let go, the new text is put in, and as much
// is styled at once as the first paint needs. The anchor, when given, is asked for the character
// to show; without it the top of the note is used. Attaching the current document again does
// nothing.
void macOSDocumentModel::attachToDocument(QHDocument *document, const std::function<qsizetype()> &anchor)
{
    if (!document)
        return;
    const bool alreadyCurrent = document == m_document;
    pipeLog(QStringLiteral("model.attachToDocument"), [title = document->noteTitle, alreadyCurrent] {
        return title + QStringLiteral(" · alreadyCurrent=") + QString::fromLatin1(alreadyCurrent ? "true" : "false");
    });
    if (alreadyCurrent)
        return;
    // The previous document may hold the only reference to this model.
    const std::shared_ptr<macOSDocumentModel> self = shared_from_this();
    detachFromDocument();
    m_document = document;
    updateRendererForDocument();
    document->editorModel = shared_from_this();
    startLoad();
    m_noteID = document->noteID;
    m_noteTitle = document->noteTitle;

    // The same configuration serves the base text and the window, so the body style matches and
    // the text is not restyled as a whole.
    const QHBatchRenderer::Configuration configuration = renderer().batchConfiguration();
    replaceWholeText(document->documentText, configuration);
    m_core = makeCore();
    applyEditorCapabilities(*document);
    // Read before the deferred build is registered below, so that asking for it does not bring on
    // the building of the rows.
    const bool tables = m_core->capabilities().tables;
    // The rows are built when the core is first used: the anchor may ask for them.
    m_core.settleOnFirstUse([this, document = QPointer<QHDocument>(document)] {
        m_core->ensureCacheIsBuilt();
        if (document)
            finishLoadedRows(*document);
    });
    const qsizetype location = anchor ? anchor() : 0;
    // Folds take rows out of the text and outlines bind their rows: those loads style what
    // shows from the rows of the whole note.
    const bool rowsLater = !m_core.isSettled() && document->foldedIndices.isEmpty() && !document->isExternalBike
        && styleWindowBeforeRows(location, configuration, document->documentText, tables);
    // The short circuit picks one of two routes. When the quick way succeeds, paragraphs are still
    // to come and the gate stays raised; otherwise renderLoadedDocument builds the rows now and
    // says whether anything is left over.
    m_presentationPending = rowsLater || renderLoadedDocument(location, configuration);
    // Must follow the line that sets the gate: the check is queued if the gate is raised and runs
    // at once if not.
    checkLinksOfLoad();
    if (!m_presentationPending)
        firePresentationReady();
}

void macOSDocumentModel::checkLinksOfLoad()
{
    // Links are found by their styling: the whole note is checked once all of it is styled.
    const std::weak_ptr<int> alive = m_alive;
    whenPresentationReady([this, alive] {
        if (!alive.expired() && m_storage.length() > 0)
            scheduleBacklinkVerification({ 0, m_storage.length() }, true);
    });
}

// Stops pending work and, when no view is left, hands the state back to the document and gives up
// its hold on the model. With a view still registered the method ends after the cancelling.
void macOSDocumentModel::detachFromDocument()
{
    // Changes still waiting are counted by their own document, on their turn.
    m_uncountedTextChanges.clear();
    m_presentationPending = false;
    m_pendingPresentation.clear();
    cancelAllTaskTextEmits();
    cancelBacklinkVerifications();
    if (!m_views.isEmpty() || !m_document)
        return;
    QHDocument &document = *m_document;
    // The last known caret counts from the start of the shown text. The length that a hoist hides
    // in front is added, since the document stores positions in the whole note.
    writeBack(document, m_lastKnownCursorLocation + (m_core ? m_core->hoistPrefixCharLength() : 0),
        QStringLiteral("detachFromDocument"));
    // The document's hold on this model goes last: it may be the only one.
    m_document.clear();
    updateRendererForDocument();
    // Moved into a local so that the model lives until the method returns. If this was the last
    // reference, the model is destroyed at the closing brace, so nothing after this line may touch
    // a member.
    std::shared_ptr<QHEditorModel> hold = std::move(document.editorModel);
    document.editorModel.reset();
}

// Copies text, rows, folds, task dates and cursor into the document. The cursor must already be
// counted in the whole note; callers add the hoist prefix themselves.
void macOSDocumentModel::writeBack(QHDocument &document, qsizetype cursor, const QString &context)
{
    // The storage holds only the shown rows when something is folded or hoisted, so the core is
    // asked for the complete text first. The storage's own string is the fallback when the core
    // has none to give.
    std::optional<QString> text = m_core ? m_core->fullDocumentText() : std::nullopt;
    document.documentText = text ? *text : m_storage.string();
    if (document.isExternalBike)
        document.setExternalLines(virtualFullParagraphs());
    document.foldedIndices.clear();
    if (m_core) {
        for (int index : m_core->foldedParentIndices())
            document.foldedIndices.append(index);
    }
    document.taskCreatedDates.adopt(taskEntriesOf(m_core.get()), document.taskEntries, document.preservedProperties,
        false, QDateTime::currentDateTime());
    if (m_core)
        m_core->checkFoldedSectionsIntegrity(context);
    document.cursorIndex = cursor;
}

// Writes the state back while the model stays attached. For example, with 120 characters hidden in
// front by a hoist and the caret at 5 of the shown text, the stored cursor is 125.
void macOSDocumentModel::handStateToDocument()
{
    if (!m_document)
        return;
    // The cursor is stored against the whole note, so the part a hoist hides comes first.
    const qsizetype caret = activeTextView() ? selectedRange().location : m_lastKnownCursorLocation;
    writeBack(*m_document, caret + (m_core ? m_core->hoistPrefixCharLength() : 0), QStringLiteral("didProcessEditing"));
}

std::optional<QList<Paragraph>> macOSDocumentModel::virtualFullParagraphs() const
{
    if (!m_core)
        return std::nullopt;
    return m_core->virtualFullParagraphs();
}

void macOSDocumentModel::resetToEmpty()
{
    if (m_storage.length() == 0)
        return;
    replaceWholeText(QString());
    m_core = makeCore();
    m_noteID.reset();
    m_noteTitle.clear();
}

// Takes in text that changed in the document while keeping hoist, folds and selections as far as
// they can be found again. Everything to be kept is read first, because startLoad and
// replaceWholeText discard it. The rows are built at once here, unlike in attachToDocument, since
// folds and hoist have to be matched against them.
void macOSDocumentModel::reloadFromDocument()
{
    if (!m_document)
        return;
    QHDocument &document = *m_document;
    const QString oldText = m_storage.string();
    // A copy, because the document's list is refilled during the reload and is compared with this
    // one at the end.
    const QList<qint64> foldedBefore = document.foldedIndices;
    QList<QHRange> selections;
    // Entry i belongs to view i, and the loop further down relies on that pairing.
    for (QHEditorModelView *view : m_views)
        selections.append(view->selectedRange());
    // A load not yet painted keeps what was asked of its first paint (the place to show, the
    // link check): the reload's paint does it, and the views have no place of their own yet.
    QList<std::function<void()>> unpresented;
    // Taken out before startLoad, which would clear them. They are handed to whenPresentationReady
    // again after the new text is in.
    if (m_presentationPending)
        unpresented = std::exchange(m_pendingPresentation, {});
    const bool keepsPlaces = !m_presentationPending;
    startLoad();

    std::optional<QHDocumentCore::PendingHoistRestoration> hoist;
    QList<QHDocumentCore::PendingFoldRestoration> folds;
    if (m_core) {
        // Both captures come from the old core, while it still has the rows of the old text.
        hoist = m_core->captureHoistForReload();
        folds = m_core->captureFoldsForReload();
    }
    const QHBatchRenderer::Configuration configuration = renderer().batchConfiguration();
    replaceWholeText(document.documentText, configuration);
    m_core = makeCore();
    applyEditorCapabilities(document);
    m_core->ensureCacheIsBuilt();
    if (!document.taskEntries.isEmpty())
        m_core->restoreTaskIdentities(document.taskEntries);
    learnLoadedText(document);
    m_core->restoreHoist(hoist);
    // Resolved after the hoist is back, against the rows as they then stand. The answer may hold
    // fewer or other indices than before.
    const QList<int> indices = m_core->resolveFoldsAfterReload(folds);
    if (!indices.isEmpty()) {
        m_isRestoringFolds = true;
        m_core->restoreFoldStateBatched(indices);
        m_isRestoringFolds = false;
    }
    document.foldedIndices.clear();
    for (int index : m_core->foldedParentIndices())
        document.foldedIndices.append(index);
    // Marks the folds for saving only if the reload moved or lost one. If row 3 was folded and is
    // found again as row 5, the lists differ and the document is dirty; if the indices are equal
    // it is left as it was.
    if (document.foldedIndices != foldedBefore)
        document.foldStateDirty = true;
    if (m_core->hasStashedContent())
        scheduleStashRender();

    // The new text may be shorter: a selection at 900 in a text now 500 long anchors the window at
    // 500.
    const qsizetype location = selections.isEmpty() ? 0 : std::min(m_storage.length(), selections.first().location);
    m_presentationPending = renderLoadedDocument(location, configuration);
    // Each view keeps its selection where the same text now stands, once the text is painted.
    const QString newText = m_storage.string();
    const std::weak_ptr<int> alive = m_alive;
    for (qsizetype i = 0; keepsPlaces && i < m_views.size(); ++i) {
        QHEditorModelView *view = m_views.at(i);
        const QHRange selection = selections.at(i);
        whenPresentationReady([this, alive, view, selection, oldText, newText] {
            // The view pointer is only compared until contains has confirmed it, so a view
            // unregistered while waiting is not dereferenced.
            if (alive.expired() || !m_views.contains(view))
                return;
            view->setSelectedRange(QHOffsetMapping::map(selection, oldText, newText));
        });
    }
    if (keepsPlaces)
        checkLinksOfLoad();
    // Run after the gate has its new value, so each action waits for this load's paint or runs now
    // if everything is already styled.
    for (std::function<void()> &action : unpresented)
        whenPresentationReady(std::move(action));
    if (!m_presentationPending)
        firePresentationReady();
    clearUndoAfterReload(document);
}

// The recorded steps refer to positions in the text that was replaced. Views may share a manager
// with the document, so each is collected once before clearing.
void macOSDocumentModel::clearUndoAfterReload(QHDocument &document)
{
    QList<QHUndoManager *> managers;
    if (document.undoManager())
        managers.append(document.undoManager());
    for (QHEditorModelView *view : m_views) {
        if (QHUndoManager *manager = view->undoManager(); manager && !managers.contains(manager))
            managers.append(manager);
    }
    for (QHUndoManager *manager : managers) {
        // A manager in the middle of an undo or redo is left alone, because the reload is then
        // happening within one of its own steps.
        if (!manager->isUndoing() && !manager->isRedoing())
            manager->removeAllActions();
    }
    // Keeps the next typed characters from joining a typing step recorded before the reload.
    for (QHEditorModelView *view : m_views)
        view->breakUndoCoalescing();
}

// ---- The presentation gate ----

void macOSDocumentModel::whenPresentationReady(std::function<void()> action)
{
    if (m_presentationPending)
        m_pendingPresentation.append(std::move(action));
    else
        action();
}

void macOSDocumentModel::firePresentationReady()
{
    pipeLog(QStringLiteral("model.firePresentationReady"),
        [title = m_document ? m_document->noteTitle : QStringLiteral("none"), count = m_pendingPresentation.size()] {
            return title + QStringLiteral(" · closures=") + QString::number(count);
        });
    // The gate is lowered and the list emptied before any action runs. An action that calls
    // whenPresentationReady is therefore served at once, and one that starts a load cannot alter
    // the list being walked.
    m_presentationPending = false;
    const QList<std::function<void()>> actions = std::exchange(m_pendingPresentation, {});
    for (const std::function<void()> &action : actions)
        action();
}

// ---- Rendering ----

macOSMarkupRenderer &macOSDocumentModel::renderer()
{
    if (!m_renderer)
        m_renderer = std::make_unique<macOSMarkupRenderer>();
    return *m_renderer;
}

namespace {

// The render inputs of the rows that lie within string.
QList<QHBatchRenderInput> renderInputsOf(const QHParagraphList &rows, const QString &string, bool quotesHidden)
{
    QList<QHBatchRenderInput> inputs;
    const qsizetype length = string.size();
    inputs.reserve(rows.size());
    // The memo of the code line before, carried down its block as the core carries it.
    std::optional<QHDocumentCore::CodeLineMemo> codeAbove;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const Paragraph &row = rows.at(index);
        if (row.range.length == 0 || row.range.end() > length)
            continue;
        // A row's cached text shares its characters when it is the storage's, as it is after a
        // load: no copy per row.
        const QStringView line = QStringView(string).mid(row.range.location, row.range.length);
        QString text = row.text && *row.text == line ? *row.text : line.toString();
        QHRenderContext context;
        if (row.inCodeBlock) {
            // A line opens a block if the row above is not code or no memo exists yet. A memo left
            // from an earlier block is then ignored, so its state does not leak into this one.
            const bool opens = index == 0 || !rows.at(index - 1).inCodeBlock || !codeAbove;
            const QHRange above = index > 0 ? rows.at(index - 1).range : QHRange {};
            const QString fence = opens ? string.mid(above.location, above.length) : QString();
            // For the rows fence, a, b: line a gets no previous memo but the fence's text, and
            // line b gets the memo of a and an empty fence. Lines must be visited in order, since
            // each memo is built from the one before.
            codeAbove = QHDocumentCore::nextCodeLineMemo(text, opens ? nullptr : &*codeAbove, fence);
            context = QHDocumentCore::codeLineContext(*codeAbove);
        } else if (row.type == ParagraphType::codeBlockFence())
            context
                = row.isUnpairedFence ? QHRenderContext::codeBlockFenceUnpaired() : QHRenderContext::codeBlockFence();
        else if (row.inTable)
            context = QHRenderContext::tableRow(row.tableRole);
        else if (row.type == ParagraphType::blockQuote() && quotesHidden)
            context = QHRenderContext::blockQuote(row.quoteLevel);
        else if (row.inComment || row.type == ParagraphType::htmlCommentOpen()
            || row.type == ParagraphType::htmlCommentClose())
            context = QHRenderContext::htmlComment();
        inputs.append({ std::move(text), row.type, row.tabLevel, row.range, context });
    }
    return inputs;
}

// The first and past-the-last index of the window of inputs styled at once around location.
std::pair<qsizetype, qsizetype> firstWindow(const QList<QHBatchRenderInput> &inputs, qsizetype location)
{
    const qsizetype count = inputs.size();
    const qsizetype size = macOSDocumentModel::firstWindowSize;
    if (count <= size)
        return { 0, count };
    qsizetype anchor = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Takes the first input that contains the location or starts at or after it, so a location
        // in a skipped row falls to the next one.
        if (inputs.at(i).range.location >= location || inputs.at(i).range.end() > location) {
            anchor = i;
            break;
        }
    }
    qsizetype start = std::max<qsizetype>(anchor - size / 2, 0);
    if (start + size >= count)
        start = count - size;
    return { start, start + size };
}

// Leaves out of inputs (those of every row) the paragraphs of the window, styled from the lines
// up to it, that the whole note reads the same way; the others are rendered again.
void leaveOutStyledWindow(QList<QHBatchRenderInput> &inputs, const QList<QHBatchRenderInput> &window, qsizetype first)
{
    QList<bool> styled(inputs.size(), false);
    for (qsizetype i = 0; i < window.size() && first + i < inputs.size(); ++i) {
        const QHBatchRenderInput &a = inputs.at(first + i);
        const QHBatchRenderInput &b = window.at(i);
        // The text is not compared, because equal ranges lie over the same note. A differing type
        // or context is what shows that later lines changed the reading, for instance by closing a
        // code block.
        styled[first + i]
            = a.range == b.range && a.type == b.type && a.tabLevel == b.tabLevel && a.context == b.context;
    }
    qsizetype index = 0;
    // The predicate counts along with the elements, so it relies on being asked once for each, in
    // order.
    inputs.removeIf([&](const QHBatchRenderInput &) { return styled.at(index++); });
}

// A long note's window is styled from the rows of at most this many lines from its start; a
// window further in waits for the rows of the whole note.
constexpr qsizetype kLinesBeforeRows = 5 * macOSDocumentModel::firstWindowSize;

} // namespace

// The rows of a long note built on a pool thread, and the inputs of the paragraphs its window
// left to render. The main thread takes the cache, the renderer the inputs.
struct macOSDocumentModel::LoadedRows {
    // Moved out by the main thread when the core adopts it, so it can be taken once.
    QHDocumentCore::BuiltCache cache;
    // Shared and constant, so that the pool thread can render from it while the main thread still
    // holds the same result.
    std::shared_ptr<const QList<QHBatchRenderInput>> rest;
};

// Reads the rows through the core. If their building was put off, this brings it on.
QList<QHBatchRenderInput> macOSDocumentModel::renderInputs() const
{
    if (!m_core)
        return {};
    // The storage keeps its whole text between changes: reading the rows from it costs no lookups.
    return renderInputsOf(m_core->paragraphs(), m_storage.string(), QHHiddenMarkdown::isOn());
}

// Sets the attributes of rendered entries from up to but not including to, where entry i belongs
// to input i. Entries that are empty, too long for their range or past the end of the storage are
// skipped, so stale results do no harm to the text. Of the inputs it uses the ranges alone.
void macOSDocumentModel::applyRenderedBatch(const QList<QHMutableAttributedString> &rendered,
    const QList<QHBatchRenderInput> &inputs, qsizetype from, qsizetype to)
{
    const qsizetype length = m_storage.length();
    for (qsizetype i = from; i < to && i < rendered.size(); ++i) {
        const QHMutableAttributedString &entry = rendered.at(i);
        const QHRange range = inputs.at(i).range;
        if (entry.length() == 0 || entry.length() > range.length || range.end() > length)
            continue;
        // A rendering never changes characters here: one that would is left unapplied.
        if (entry.string() != m_storage.substring({ range.location, entry.length() })) {
            qCWarning(qhFoldIntegrityLog, "rendered paragraph at %lld differs from its text; style not applied",
                static_cast<long long>(range.location));
            continue;
        }
        for (const QHAttributedString::Run &run : entry.runs())
            m_storage.setAttributes(run.attributes, { range.location + run.range.location, run.range.length });
        // A rendering may stop short, for example before the line separator. With a range of 12
        // and an entry of 11, the last character takes the attributes found at index 10.
        if (entry.length() < range.length)
            m_storage.setAttributes(entry.attributes(entry.length() - 1),
                { range.location + entry.length(), range.length - entry.length() });
    }
}

// Renders on several threads but waits for them, so the window is styled when it returns. The cost
// is paid on the main thread, and m_mainThreadRendered counts how many paragraphs that was.
void macOSDocumentModel::styleWindow(const QList<QHBatchRenderInput> &window, const QHBatchRenderer &batch)
{
    const QList<QHMutableAttributedString> rendered = QHBatchRenderer::renderParallel(window, batch);
    m_mainThreadRendered += window.size();
    // Stays set through endEditing, so that didProcessEditing does not take the styling for an
    // edit whose links need checking.
    m_isApplyingAttributes = true;
    m_storage.beginEditing();
    // Text put in with the base style already has it: setting it again would only make every row
    // read its style once more.
    const QVariantMap body = bodyAttributes(batch.configuration());
    // Must come before the window is applied, as it overwrites the attributes of the whole
    // storage.
    if (m_storage.runCount() != 1 || m_storage.attributes(0) != body)
        m_storage.setAttributes(body, { 0, m_storage.length() });
    applyRenderedBatch(rendered, window, 0, window.size());
    m_storage.endEditing();
    m_isApplyingAttributes = false;
}

// Styles the window around location now and passes the rest to the deferred phase. Returns true if
// paragraphs are still to come, which callers that load use as the new state of the gate, and
// false if all is styled or there is nothing to style.
bool macOSDocumentModel::renderLoadedDocument(
    qsizetype location, const std::optional<QHBatchRenderer::Configuration> &configuration)
{
    if (m_storage.length() == 0 || !m_core || m_core->paragraphs().isEmpty())
        return false;
    const QHBatchRenderer batch(configuration ? *configuration : renderer().batchConfiguration());
    QList<QHBatchRenderInput> inputs = renderInputs();
    const qsizetype count = inputs.size();
    const auto [start, end] = firstWindow(inputs, location);
    styleWindow(inputs.mid(start, end - start), batch);
    if (start == 0 && end == count)
        return false;
    // The window's inputs are left out of the rest; the others move into it.
    inputs.remove(start, end - start);
    startDeferredPhase(std::move(inputs), batch);
    return true;
}

// Quick first paint for long notes: it builds rows from just the lines up to the end of the window
// and leaves the note's full rows to the pool. Returns false, with nothing styled, if the note is
// too short to leave anything over or the window lies too far in; the caller then uses the whole
// rows.
bool macOSDocumentModel::styleWindowBeforeRows(
    qsizetype location, const QHBatchRenderer::Configuration &configuration, const QString &text, bool tables)
{
    // The lines up to the window's end and one more, which tells that the note goes on past it.
    // A location outside the text anchors the window at the first line, as for the whole rows.
    QList<qsizetype> ends;
    qsizetype anchorLine = location < text.size() ? -1 : 0;
    const auto linesNeeded
        = [&] { return std::max<qsizetype>(anchorLine - firstWindowSize / 2, 0) + firstWindowSize + 1; };
    for (qsizetype at = 0; at < text.size() && (anchorLine < 0 || ends.size() < linesNeeded());) {
        if (ends.size() == kLinesBeforeRows)
            return false;
        const qsizetype end = QHLineSeparators::lineFrom(text, at).end;
        // Same test as in firstWindow, so that both choose the same line as anchor.
        if (anchorLine < 0 && (at >= location || end > location))
            anchorLine = ends.size();
        ends.append(end);
        at = end;
    }
    if (anchorLine < 0 || ends.size() < linesNeeded())
        return false;

    // Code blocks, tables and comments that the lines after the window would close are read as
    // the lines before it show them; the rows of the whole note correct that styling below.
    const qsizetype reach = ends.at(ends.size() - 2);
    const QString lines = text.left(reach);
    const QHParagraphList rows
        = QHDocumentCore::buildCache(lines, m_storage.attributedSubstring({ 0, reach }), tables).rows;
    const bool quotesHidden = QHHiddenMarkdown::isOn();
    const QList<QHBatchRenderInput> inputs = renderInputsOf(rows, lines, quotesHidden);
    const auto [start, end] = firstWindow(inputs, location);
    const QList<QHBatchRenderInput> window = inputs.mid(start, end - start);
    const QHBatchRenderer batch(configuration);
    // Tells didProcessEditing not to read the core's rows for this styling: doing so would force
    // the building that is being put off.
    m_stylingBeforeRows = true;
    styleWindow(window, batch);
    m_stylingBeforeRows = false;
    if (m_core.isSettled()) {
        // The layout asked for the rows while the window was styled: they are in already.
        QList<QHBatchRenderInput> rest = renderInputs();
        leaveOutStyledWindow(rest, window, start);
        startDeferredPhase(std::move(rest), batch);
        return true;
    }

    // The rows read the window's styling from the text as it now is.
    const QHMutableAttributedString styled = m_storage.attributedString();
    QFuture<std::shared_ptr<LoadedRows>> loaded
        = QtConcurrent::run([text, styled, tables, quotesHidden, window, first = start] {
              auto rows = std::make_shared<LoadedRows>();
              rows->cache = QHDocumentCore::buildCache(text, styled, tables);
              QList<QHBatchRenderInput> rest = renderInputsOf(rows->cache.rows, text, quotesHidden);
              leaveOutStyledWindow(rest, window, first);
              rows->rest = std::make_shared<const QList<QHBatchRenderInput>>(std::move(rest));
              return rows;
          });
    // Whoever first needs the rows waits here if the pool has not finished. The cache is adopted
    // before finishLoadedRows, which works on those rows.
    m_core.settleOnFirstUse([this, loaded, document = m_document] {
        m_core->adoptCache(std::move(loaded.result()->cache));
        if (document)
            finishLoadedRows(*document);
    });
    // The renderer waits on its pool thread for the rows (they are built on another).
    startDeferredPhase([loaded] { return loaded.result()->rest; }, batch);
    return true;
}

// Wraps a ready list so that both kinds of phase share one path. The shared pointer spares copies
// when the function is passed between threads.
void macOSDocumentModel::startDeferredPhase(QList<QHBatchRenderInput> rest, const QHBatchRenderer &renderer)
{
    startDeferredPhase(
        [inputs = std::make_shared<const QList<QHBatchRenderInput>>(std::move(rest))] { return inputs; }, renderer);
}

void macOSDocumentModel::startDeferredPhase(
    std::function<std::shared_ptr<const QList<QHBatchRenderInput>>()> rest, const QHBatchRenderer &renderer)
{
    using Inputs = std::shared_ptr<const QList<QHBatchRenderInput>>;
    using Rendered = std::shared_ptr<const QList<QHMutableAttributedString>>;
    // Saved at the start and compared on return: the number tells whether the load is still
    // current, the length whether the text was edited meanwhile.
    const quint64 generation = m_loadGeneration;
    const qsizetype length = m_storage.length();
    // The result comes back on a later turn of the loop, never inside the load that started the
    // phase, so the gate the slices lower is always raised already.
    qhOffMain(
        m_deferredContext.get(),
        [rest = std::move(rest), renderer] {
            const Inputs inputs = rest();
            return std::make_pair(inputs,
                std::make_shared<const QList<QHMutableAttributedString>>(
                    QHBatchRenderer::renderParallel(*inputs, renderer)));
        },
        [this, generation, length](std::pair<Inputs, Rendered> rendered) {
            // The rows of the load are in before any of its styling is applied.
            if (generation == m_loadGeneration)
                m_core.settle();
            applyDeferredSlice(std::move(rendered.first), std::move(rendered.second), 0, generation, length);
        });
}

// Applies one slice of rendered paragraphs and queues the next, so that input and painting get
// their turn in between. With 450 inputs and slices of 200 it would handle 0 to 200, 200 to 400
// and 400 to 450, then lower the gate.
void macOSDocumentModel::applyDeferredSlice(std::shared_ptr<const QList<QHBatchRenderInput>> inputs,
    std::shared_ptr<const QList<QHMutableAttributedString>> rendered, qsizetype from, quint64 generation,
    qsizetype length)
{
    // With no view there is nothing to style for, but the gate must still open, or the waiting
    // actions would stay queued.
    if (m_views.isEmpty()) {
        if (generation == m_loadGeneration && m_presentationPending)
            firePresentationReady();
        return;
    }
    if (generation != m_loadGeneration)
        return;
    // An edit that keeps the length passes this test. applyRenderedBatch covers that case by
    // comparing the characters of each paragraph and leaving out those that differ.
    if (m_storage.length() != length) {
        // The text changed under the phase: what is left is styled again from the text as it
        // now is, so that no paragraph stays plain. The load stays the same one: the link check
        // of the load goes on.
        if (m_presentationPending)
            firePresentationReady();
        startDeferredPhase(renderInputs(), QHBatchRenderer(renderer().batchConfiguration()));
        return;
    }
    const qsizetype to = std::min(from + deferredSliceSize, inputs->size());
    m_isApplyingAttributes = true;
    m_storage.beginEditing();
    applyRenderedBatch(*rendered, *inputs, from, to);
    m_storage.endEditing();
    m_isApplyingAttributes = false;
    // An empty list falls straight through to the gate below, so a rest without paragraphs still
    // completes the load.
    if (to < inputs->size()) {
        // Bound to the deferred context, so startLoad also ends a chain of slices that is half
        // done.
        QTimer::singleShot(0, m_deferredContext.get(), [this, inputs, rendered, to, generation, length] {
            applyDeferredSlice(inputs, rendered, to, generation, length);
        });
        return;
    }
    if (m_presentationPending)
        firePresentationReady();
}

// ---- The editing hooks ----

void macOSDocumentModel::willProcessEditing(
    QHTextStorage &, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength)
{
    if (m_isReloading || !m_core)
        return;
    const bool characters = mask.testFlag(QHTextStorage::editedCharacters);
    if (!characters)
        return;
    // A fold takes precedence: the hoist flags count only when no fold just happened.
    const bool fold = m_core->foldJustOccurred();
    const bool hoistTransition = !fold && (m_core->hoistJustOccurred() || m_core->unhoistJustOccurred());
    const bool keepRows = m_document && m_document->isExternalBike;
    const QHDocumentCore::EditHandling handling
        = m_core->handleStorageEdit(characters, editedRange, changeInLength, keepRows);
    if (!m_core)
        return;
    using Handling = QHDocumentCore::EditHandling;
    if (handling == Handling::structural || handling == Handling::unfolded) {
        // Set here and cleared by completeFoldTransition at the end of the same round. In between,
        // didProcessEditing skips the cached texts and does not count the change as an edit of the
        // note.
        m_isFoldingOrUnfolding = true;
        m_isHoistTransition = hoistTransition;
        suppressFocus();
        m_needsFullDisplayRefresh = true;
    }
    switch (handling) {
    case Handling::structural:
        if (hoistTransition) {
            scheduleInlineImageRelayout();
        } else {
            const QList<Paragraph> rows = m_core->paragraphs().toList();
            // Rows have just moved or vanished, so table offsets held by the views would belong to
            // other rows. A hoist takes the other branch and lays out inline images again.
            for (QHEditorModelView *view : m_views)
                view->dropTableOffsets(rows, m_core->foldedSections());
        }
        return;
    case Handling::dropRemoved:
        m_needsFullDisplayRefresh = true;
        return;
    case Handling::dropInserted:
        m_needsFullDisplayRefresh = true;
        // Leaves the switch instead of returning, because inserted text still needs its style;
        // after a removal there is nothing to style.
        break;
    case Handling::emptied:
    case Handling::ignored:
        return;
    case Handling::wholeTextReplaced:
        // Queued, since styling the window opens an editing round of its own and this one is still
        // in progress. No anchor is known, so the window starts at the top.
        scheduleOnMainQueue([this] { renderLoadedDocument(0); });
        return;
    default:
        break;
    }

    // The edited paragraphs take their style again: a paste over several paragraphs and an
    // unfold restyle every paragraph they touched, anything else the one paragraph it is in.
    if (handling == Handling::unfolded) {
        reattribute(editedRange);
    } else {
        std::optional<QHRange> spanned;
        // Text that grew and whose two ends lie in different paragraphs counts as spanning. A
        // letter typed within a line has both ends in one paragraph and takes the single
        // replacement below, as does any deletion.
        if (changeInLength > 0 && editedRange.end() <= m_storage.length()) {
            const std::optional<qsizetype> first = m_core->findParagraphIndex(editedRange);
            const std::optional<qsizetype> last = m_core->findParagraphIndex({ editedRange.end(), 0 });
            if (first && last && *first < *last)
                spanned = editedRange;
        }
        if (spanned) {
            reattribute(*spanned);
        } else {
            macOSMarkupRenderer &markup = renderer();
            m_core->performReplacements(editedRange,
                [&markup](const QString &text, const ParagraphType &type, int tabLevel,
                    const QHRenderContext &context) { return markup.render(text, type, tabLevel, context); });
        }
    }
    if (!m_core)
        return;

    // What the edit changed around the paragraphs it touched is styled once the round is over.
    if (m_core->codeBlockPairingChanged()) {
        // Each of these flags is cleared before its work is queued, so the next edit does not
        // queue the same work again.
        m_core->setCodeBlockPairingChanged(false);
        scheduleOnMainQueue([this] { rerenderCodeBlockParagraphs(); });
    }
    if (!m_core->codeRecolourFrom().isEmpty()) {
        // Copied before the core's list is emptied. Ids are used rather than indices because rows
        // may shift before the queued call runs.
        const QList<QUuid> from = m_core->codeRecolourFrom();
        m_core->setCodeRecolourFrom({});
        scheduleOnMainQueue([this, from] { recolourCodeLines(from); });
    }
    if (m_core->taskCountsChanged()) {
        m_core->setTaskCountsChanged(false);
        m_needsFullDisplayRefresh = true;
    }
    if (m_core->tableGroupingChanged()) {
        m_core->setTableGroupingChanged(false);
        scheduleOnMainQueue([this] { rerenderTableParagraphs(); });
    }
    if (!m_core->headingFoldOrphanedIndices().isEmpty()) {
        const QList<int> orphaned = m_core->headingFoldOrphanedIndices();
        m_core->setHeadingFoldOrphanedIndices({});
        scheduleOnMainQueue([this, orphaned] { unfoldOrphanedHeadingFolds(orphaned); });
    }
}

// Held from the start of a fold or hoist until completeFoldTransition releases it a turn later,
// after the decorations are refreshed.
void macOSDocumentModel::suppressFocus()
{
    for (QHEditorModelView *view : m_views)
        view->setFocusSuppressed(true);
}

// A fence that opens or closes can change how lines far from the edit are read, so all code and
// fence rows are styled again, and spelling marks are taken off lines that have become code.
void macOSDocumentModel::rerenderCodeBlockParagraphs()
{
    if (m_storage.length() == 0 || !m_core)
        return;
    reattributeRows([](const Paragraph &row) { return row.inCodeBlock || row.type == ParagraphType::codeBlockFence(); });
    clearSpellingMarksInCode();
    m_needsFullDisplayRefresh = true;
    scheduleOnMainQueue([this] { refreshEditorDecorations(); });
}

void macOSDocumentModel::rerenderTableParagraphs()
{
    if (m_storage.length() == 0 || !m_core)
        return;
    // Covers the restyling only; the queued decoration refresh runs after the flag is lowered
    // again.
    m_core->setIsReRenderingTables(true);
    reattributeRows([](const Paragraph &row) { return row.inTable || row.type == ParagraphType::tableRow(); });
    m_needsFullDisplayRefresh = true;
    scheduleOnMainQueue([this] { refreshEditorDecorations(); });
    if (m_core)
        m_core->setIsReRenderingTables(false);
}

// Renders the lines again that follow from a changed line, such as those after an opened string or
// comment, as the core lists them for each id. A line whose row no longer fits ends the list of
// that id, and the next id is tried.
void macOSDocumentModel::recolourCodeLines(const QList<QUuid> &from)
{
    if (!m_core || m_storage.length() == 0)
        return;
    m_isApplyingAttributes = true;
    m_storage.beginEditing();
    for (const QUuid &id : from) {
        if (!m_core)
            break;
        for (const QHDocumentCore::CodeLineRecolour &line : m_core->codeLinesToRecolour(id)) {
            if (line.index < 0 || line.index >= m_core->paragraphs().size())
                break;
            // Copied out of the list, so the row stays valid while the storage is changed below.
            const Paragraph row = m_core->paragraphs().at(line.index);
            if (row.range.length < 1 || row.range.end() > m_storage.length())
                break;
            const QString text = m_storage.substring(row.range);
            const QHMutableAttributedString rendered = renderer().render(text, row.type, row.tabLevel, line.context);
            // A line whose rendering would not fit it keeps its colours.
            if (rendered.length() != text.size() || rendered.string() != text)
                continue;
            for (const QHAttributedString::Run &run : rendered.runs())
                m_storage.setAttributes(run.attributes, { row.range.location + run.range.location, run.range.length });
        }
    }
    m_storage.endEditing();
    m_isApplyingAttributes = false;
}

// The indices were noted during the edit and are used a turn later, so each is checked against the
// present rows, and a row that is no longer folded is passed over.
void macOSDocumentModel::unfoldOrphanedHeadingFolds(const QList<int> &indices)
{
    if (!m_core)
        return;
    for (int index : indices) {
        if (m_core && index >= 0 && index < m_core->paragraphs().size()
            && m_core->paragraphs().at(index).childrenAreFolded)
            m_core->unfold(index);
    }
    m_needsFullDisplayRefresh = true;
}

void macOSDocumentModel::scheduleInlineImageRelayout()
{
    scheduleOnMainQueue([this] { relayoutInlineImages(); });
}

void macOSDocumentModel::relayoutInlineImages()
{
    for (QHEditorModelView *view : m_views)
        view->relayoutInlineImages();
}

void macOSDocumentModel::clearSpellingMarksInCode()
{
    if (!m_core)
        return;
    const qsizetype length = m_storage.length();
    for (const Paragraph &row : m_core->paragraphs()) {
        if (!(row.inCodeBlock || row.type == ParagraphType::codeBlockFence()) || row.range.length < 1
            || row.range.end() > length)
            continue;
        for (QHEditorModelView *view : m_views)
            view->removeSpellingMarks(row.range);
    }
}

void macOSDocumentModel::refreshEditorDecorations()
{
    for (QHEditorModelView *view : m_views)
        view->refreshDecorations();
}

// Runs work on a later turn, after the current editing round, and drops it if the model is gone by
// then. A new load does not cancel it, so work meant for one load must compare the generation
// itself, as scheduleStashRender does.
void macOSDocumentModel::scheduleOnMainQueue(std::function<void()> work)
{
    const std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, [alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

// Context for a single row, in the same order of precedence as renderInputsOf. A code line gets
// its state from the core, because it depends on the lines above it.
QHRenderContext macOSDocumentModel::renderContext(const Paragraph &row) const
{
    if (row.inCodeBlock)
        return m_core ? m_core->codeBlockContext(row) : QHRenderContext::codeBlockContent();
    if (row.type == ParagraphType::codeBlockFence())
        return row.isUnpairedFence ? QHRenderContext::codeBlockFenceUnpaired() : QHRenderContext::codeBlockFence();
    if (row.inTable)
        return QHRenderContext::tableRow(row.tableRole);
    if (row.type == ParagraphType::blockQuote())
        return QHRenderContext::blockQuote(row.quoteLevel);
    if (row.inComment || row.type == ParagraphType::htmlCommentOpen() || row.type == ParagraphType::htmlCommentClose())
        return QHRenderContext::htmlComment();
    return QHRenderContext::defaultContext();
}

// Styled text for one row, or nothing if the text is empty, the rendering is empty or its
// characters are not a leading part of the text. Callers treat nothing as a sign to leave the
// row's style as it is.
std::optional<QHMutableAttributedString> macOSDocumentModel::renderedRow(
    const Paragraph &row, const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    QHMutableAttributedString rendered
        = const_cast<macOSDocumentModel *>(this)->renderer().render(text, row.type, row.tabLevel, renderContext(row));
    if (rendered.length() == 0)
        return std::nullopt;
    // The renderer styles; it never rewrites the note.
    if (rendered.string() != text.left(rendered.length()) || rendered.length() > text.size()) {
        qCWarning(qhFoldIntegrityLog,
            "rendered paragraph differs from its text (length %lld, rendered %lld); not applied",
            static_cast<long long>(text.size()), static_cast<long long>(rendered.length()));
        return std::nullopt;
    }
    return rendered;
}

// Restyles the paragraphs from the one holding the start of range to the one holding its end. It
// opens no editing round, because willProcessEditing calls it from within one.
void macOSDocumentModel::reattribute(QHRange range)
{
    if (!m_core)
        return;
    const std::optional<qsizetype> first = m_core->findParagraphIndex({ range.location, 0 });
    const std::optional<qsizetype> last = m_core->findParagraphIndex({ range.end(), 0 });
    if (!first)
        return;
    const QHParagraphList &rows = m_core->paragraphs();
    // If no paragraph is found at the end, just the first is styled, and the bound keeps the loop
    // inside the list.
    const qsizetype through = std::min(last.value_or(*first), rows.size() - 1);
    for (qsizetype index = *first; index <= through; ++index) {
        const Paragraph row = rows.at(index);
        if (row.range.length < 1 || row.range.end() > m_storage.length())
            continue;
        const std::optional<QHMutableAttributedString> rendered = renderedRow(row, m_storage.substring(row.range));
        if (!rendered)
            continue;
        // The text is left empty on purpose, as applyRenderedBatch reads nothing but the range.
        const QList<QHBatchRenderInput> input { { QString(), row.type, row.tabLevel, row.range, {} } };
        applyRenderedBatch({ *rendered }, input, 0, 1);
    }
}

// Restyles the rows that pass the test within one editing round, so the hooks and the layout see
// one change instead of one per row.
void macOSDocumentModel::reattributeRows(const std::function<bool(const Paragraph &)> &test)
{
    if (!m_core || m_storage.length() == 0)
        return;
    m_isApplyingAttributes = true;
    m_storage.beginEditing();
    // Walks a copy, so that changes to the core's rows meanwhile do not disturb the loop.
    const QList<Paragraph> rows = m_core->paragraphs().toList();
    for (const Paragraph &row : rows) {
        if (row.range.length < 1 || row.range.end() > m_storage.length() || !test(row))
            continue;
        if (const std::optional<QHMutableAttributedString> rendered
            = renderedRow(row, m_storage.substring(row.range))) {
            const QList<QHBatchRenderInput> input { { QString(), row.type, row.tabLevel, row.range, {} } };
            applyRenderedBatch({ *rendered }, input, 0, 1);
        }
    }
    m_storage.endEditing();
    m_isApplyingAttributes = false;
}

void macOSDocumentModel::restyleAllParagraphs()
{
    if (m_storage.length() == 0 || !m_core)
        return;
    reattributeRows([](const Paragraph &) { return true; });
    // Folded or hoisted-away rows are outside the storage and would otherwise come back in their
    // old style.
    runStashRender();
}

void macOSDocumentModel::scheduleStashRender()
{
    const quint64 generation = m_loadGeneration;
    scheduleOnMainQueue([this, generation] {
        if (generation == m_loadGeneration)
            runStashRender();
    });
}

// Lets the core renew the styled text of rows it keeps out of the storage. The text comes from the
// row itself; rows without text, or whose rendering is refused, give null.
void macOSDocumentModel::runStashRender()
{
    if (!m_core)
        return;
    m_core->refreshStashedAttrText([this](const Paragraph &row) -> std::shared_ptr<const QHAttributedString> {
        if (!row.text || row.text->isEmpty())
            return nullptr;
        const std::optional<QHMutableAttributedString> rendered = renderedRow(row, *row.text);
        if (!rendered)
            return nullptr;
        return std::make_shared<const QHAttributedString>(rendered->toAttributedString());
    });
}

// Brings the cached texts of the edited rows in line with the storage. The caller must make sure
// that a core exists. A change of attributes alone renews the styled text and leaves the plain
// one.
void macOSDocumentModel::refreshCachedTexts(QHRange editedRange, bool characters)
{
    const std::optional<qsizetype> first = m_core->findParagraphIndex(editedRange);
    const std::optional<qsizetype> last = m_core->findParagraphIndex({ editedRange.end(), 0 });
    if (!first || !last)
        return;
    QHParagraphList &rows = m_core->paragraphs();
    // The rows' styled texts read in one walk over the storage's runs: a whole-text restyle
    // touches every row.
    QList<qsizetype> indices;
    QList<QHRange> ranges;
    for (qsizetype k = *first; k <= *last && k < rows.size(); ++k) {
        const QHRange range = rows.at(k).range;
        // Skipped rows enter neither list, so indices and ranges stay in step and texts can be
        // matched by position.
        if (range.end() > m_storage.length())
            continue;
        indices.append(k);
        ranges.append(range);
    }
    QList<QHAttributedString> texts = QHStyledSubstrings::read(m_storage.attributedString(), ranges);
    for (qsizetype i = 0; i < indices.size(); ++i) {
        rows.update(indices.at(i), [&](Paragraph &row) {
            if (characters)
                row.text = texts.at(i).string();
            // Moves the text out of the list, so the plain string has to be read before it.
            row.attrText = std::make_shared<const QHAttributedString>(std::move(texts[i]));
        });
    }
}

// Closes what willProcessEditing began for a fold, unfold or hoist. The kind is saved first, since
// the flags are cleared before it is needed. A hoist changes what is shown but not which rows are
// folded, so the fold list and its dirty mark stay untouched.
void macOSDocumentModel::completeFoldTransition()
{
    const bool wasHoist = m_isHoistTransition;
    m_isFoldingOrUnfolding = false;
    m_isHoistTransition = false;
    scheduleOnMainQueue([this] {
        for (QHEditorModelView *view : m_views) {
            view->refreshDecorations();
            view->setFocusSuppressed(false);
        }
    });
    if (!wasHoist && m_document) {
        m_document->foldedIndices.clear();
        if (m_core) {
            for (int index : m_core->foldedParentIndices())
                m_document->foldedIndices.append(index);
        }
        if (!m_isRestoringFolds)
            m_document->foldStateDirty = true;
    }
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhShownRowsDidChange"));
}

// Second hook of the round, called once the text has its final form. Cached rows are renewed
// first, then views, hoist, links and tasks are seen to. The last part, for character edits alone,
// tells the document.
void macOSDocumentModel::didProcessEditing(
    QHTextStorage &, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype)
{
    const bool characters = mask.testFlag(QHTextStorage::editedCharacters);
    if (!m_isReloading && !m_isFoldingOrUnfolding && m_core) {
        // The window styled before the rows are built is read by the rows themselves.
        if (!m_stylingBeforeRows)
            refreshCachedTexts(editedRange, characters);
        // After an undo or redo the whole text is coloured again, else the edited paragraphs.
        const std::optional<QHRange> decorated
            = isUndoing() || isRedoing() ? std::nullopt : std::optional<QHRange>(editedRange);
        scheduleOnMainQueue([this, decorated] {
            for (QHEditorModelView *view : m_views)
                view->refreshDecorations(decorated);
        });
        // Detects an edit that removed the row the view is hoisted to. The removal is handled a
        // turn later, outside this round, and the flag keeps further edits from queuing a second
        // check.
        if (!m_pendingUnhoistCheck && !m_stylingBeforeRows && m_core->hoistedRootID()) {
            const QUuid root = *m_core->hoistedRootID();
            const QHParagraphList &rows = m_core->paragraphs();
            const bool present
                = std::any_of(rows.begin(), rows.end(), [&](const Paragraph &row) { return row.id == root; });
            if (!present) {
                m_pendingUnhoistCheck = true;
                const std::weak_ptr<int> alive = m_alive;
                QTimer::singleShot(0, [this, alive] {
                    if (alive.expired())
                        return;
                    m_pendingUnhoistCheck = false;
                    // Asked again, because a reload or an unhoist may have come first.
                    if (!m_isReloading && m_core && m_core->isHoisted())
                        m_core->unhoistIfRootDeleted(false);
                });
            }
        }
        if (!m_isApplyingAttributes)
            scheduleBacklinkVerification(editedRange, false);
        publishTaskEdits(mask, editedRange);
    }
    if (!characters)
        return;
    if (m_isFoldingOrUnfolding) {
        // A fold alters the shown text but not the note, so it ends here and the document's change
        // count stays the same.
        completeFoldTransition();
        return;
    }
    if (m_isReloading || !m_document || (m_core && m_core->justDroppedParagraph()))
        return;
    // The document takes its fields from the model when it is read; here it only learns that
    // the text changed.
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhNoteTextDidChange"), m_document.data());
    QPointer<QHDocument> document = m_document;
    // Shared by the timer below and countPendingTextChanges. Whichever comes first sets it, so one
    // edit is counted once.
    auto counted = std::make_shared<bool>(false);
    m_uncountedTextChanges.removeIf([](const std::shared_ptr<bool> &done) { return *done; });
    m_uncountedTextChanges.append(counted);
    // The timer belongs to the document, not to the model: the change is still counted after the
    // model has moved on, and nothing runs if the document is gone.
    QTimer::singleShot(0, document, [document, counted] {
        if (document && !std::exchange(*counted, true))
            document->updateChangeCount(QHBaseDocument::ChangeType::done);
    });
}

// Counts waiting changes now for a caller that cannot wait for the next turn. After three edits in
// one turn it counts three, and the three timers then find their flags set and do nothing. Without
// a document the flags stay unset and the timers do the counting.
void macOSDocumentModel::countPendingTextChanges()
{
    const QList<std::shared_ptr<bool>> pending = std::exchange(m_uncountedTextChanges, {});
    for (const std::shared_ptr<bool> &counted : pending) {
        if (m_document && !std::exchange(*counted, true))
            m_document->updateChangeCount(QHBaseDocument::ChangeType::done);
    }
}

// ---- The core's text ----

QHRange macOSDocumentModel::selectedRange() const
{
    const QHEditorModelView *view = activeTextView();
    return view ? view->selectedRange() : QHRange {};
}

void macOSDocumentModel::setSelectedRange(QHRange range)
{
    if (QHEditorModelView *view = activeTextView())
        view->setSelectedRange(range);
}

void macOSDocumentModel::scrollRangeToVisible(QHRange range)
{
    if (QHEditorModelView *view = activeTextView())
        view->scrollRangeToVisible(range);
}

QHUndoManager *macOSDocumentModel::activeUndoManager() const
{
    const QHEditorModelView *view = activeTextView();
    return view ? view->undoManager() : nullptr;
}

bool macOSDocumentModel::isUndoing() const
{
    const QHUndoManager *manager = activeUndoManager();
    return manager && manager->isUndoing();
}

bool macOSDocumentModel::isRedoing() const
{
    const QHUndoManager *manager = activeUndoManager();
    return manager && manager->isRedoing();
}

void macOSDocumentModel::beginUndoGrouping(const QString &actionName)
{
    QHUndoManager *manager = activeUndoManager();
    if (!manager)
        return;
    manager->beginUndoGrouping();
    // Only the outermost group gives its name. If a group named Move contains one named Indent,
    // the depth is 0 for Move and 1 for Indent, so the whole step is called Move.
    if (s_undoGroupDepth == 0)
        manager->setActionName(actionName);
    ++s_undoGroupDepth;
}

void macOSDocumentModel::endUndoGrouping()
{
    QHUndoManager *manager = activeUndoManager();
    if (!manager)
        return;
    --s_undoGroupDepth;
    manager->endUndoGrouping();
}

// The recorder is bound to one undo manager, so it is made again when another manager becomes
// active, for instance with another view. Its selection callbacks go through the active view at
// the time of the call.
QHTypingUndo &macOSDocumentModel::textUndo(QHUndoManager &manager)
{
    if (!m_textUndo || m_textUndoManager != &manager) {
        m_textUndo = std::make_unique<QHTypingUndo>(m_storage, manager);
        m_textUndoManager = &manager;
        m_textUndo->setSelectionAccess(
            [this] { return selectedRange(); }, [this](QHRange range) { setSelectedRange(range); });
    }
    return *m_textUndo;
}

void macOSDocumentModel::registerUndoForTextChange(
    QHRange replacedRange, const QHMutableAttributedString &originalText, QHRange originalSelectedRange)
{
    QHUndoManager *manager = activeUndoManager();
    // While undoing or redoing, the change comes from the undo manager itself and must not be
    // recorded as new typing.
    if (!manager || manager->isUndoing() || manager->isRedoing())
        return;
    textUndo(*manager).recordReplacement(replacedRange, originalText, originalSelectedRange);
}

void macOSDocumentModel::registerUndoAction(std::function<void()> action)
{
    if (QHUndoManager *manager = activeUndoManager())
        manager->registerUndo(this, std::move(action));
}

// Lets a caller look at the result of an undo step and go back one more if check returns true. It
// waits a turn so that the step is finished, and check is called even when no further undo turns
// out to be possible.
void macOSDocumentModel::afterUndoStep(std::function<bool()> check)
{
    QHUndoManager *manager = activeUndoManager();
    if (!manager)
        return;
    // The manager is the timer's context, so the call is dropped if the manager is destroyed
    // first.
    QTimer::singleShot(0, manager, [manager, check = std::move(check)] {
        if (check() && manager->canUndo() && !manager->isUndoing() && !manager->isRedoing())
            manager->undo();
    });
}

void macOSDocumentModel::resetTypingAttributes()
{
    QHEditorModelView *view = activeTextView();
    if (!view)
        return;
    const qsizetype length = m_storage.length();
    // An empty text has no character to copy a style from, so just the font is set and the view's
    // other typing attributes are kept.
    if (length == 0) {
        QVariantMap attributes = view->typingAttributes();
        attributes.insert(QHTextAttributes::font(), QHEditorSettings::shared().bodyFont());
        view->setTypingAttributes(attributes);
        return;
    }
    const qsizetype caret = view->selectedRange().location;
    // At the end of the text there is no character under the caret, so the last one is used: in a
    // text of 10, caret 10 reads index 9 and caret 4 reads index 4.
    view->setTypingAttributes(m_storage.attributes(caret < length ? caret : length - 1));
}
