#pragma once
// The editor's model of one open note: the one text storage every window on the note shows, the
// document core over it (this model is the core's only way to the text, its selection and its
// undo), and the bridge to the note's document. It loads the document's text, hands every edit
// of the storage to the core, and writes text, folds, task entries and the cursor back into the
// document whenever the document is read and when the last editor lets go of it.
//
// One model per open document, held by the document's editorModel; the model holds the document
// weakly (the model is made with std::make_shared). Views register and unregister themselves; a view unregisters before
// it is freed. The undo manager of a view is normally its document's. Main thread only.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHStorageTextMutator.h"
#include "Quillhive/Documents/QHEditorModel.h"

#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHTypingUndo.h"

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHRenderContext.h"
#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerDataSource.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QHDocument;
class QObject;
class macOSMarkupRenderer;
struct QHBatchRenderInput;
class QHBatchRenderer;
class QTimer;
class macOSBacklinkVerifier;

class macOSDocumentModel : public QHEditorModel,
                           public QHStorageTextMutator,
                           public macOSLayoutManagerDataSource,
                           public std::enable_shared_from_this<macOSDocumentModel>,
                           private QHTextStorageDelegate {
public:
    // Made shared: an attached document holds its model.
    macOSDocumentModel();
    // Writes nothing back: callers detach first.
    ~macOSDocumentModel() override;
    macOSDocumentModel(const macOSDocumentModel &) = delete;
    macOSDocumentModel &operator=(const macOSDocumentModel &) = delete;

    // ---- Documents and views ----
    // Loads the document into the storage with a new core (its task identities and folds
    // restored), after detaching the previous one. The caret's place is asked of anchor.
    // Nothing happens for the document that is already current.
    void attachToDocument(QHDocument *document, const std::function<qsizetype()> &anchor = {});
    // Writes the editor's state back and lets go of the document, unless a view still shows it.
    void detachFromDocument();
    void registerTextView(QHEditorModelView *view);
    // Remembers the view's caret for the write-back at detach.
    void unregisterTextView(QHEditorModelView *view);
    QList<QHEditorModelView *> registeredTextViews() const { return m_views; }
    // The view with the keyboard focus, else the first registered one; null without views.
    QHEditorModelView *activeTextView() const;
    QHDocument *currentDocument() const { return m_document.data(); }
    // Counts at once the text changes whose count still waits for the next turn, so that a save
    // made now, as the note leaves the editor, takes them along.
    void countPendingTextChanges();
    // Empties the storage and starts a new core; the current document stays.
    void resetToEmpty();

    // ---- The presentation gate ----
    // Runs action at once when no load is pending, else once the load's first paint is complete.
    void whenPresentationReady(std::function<void()> action);
    bool presentationPending() const { return m_presentationPending; }
    // Runs the queued actions in queue order.
    void firePresentationReady();
    quint64 documentLoadGeneration() const { return m_loadGeneration; }

    // ---- Rendering ----
    // At most this many paragraphs of a load are styled at once, around the caret; the rest are
    // styled off the main thread and applied a slice per turn of the event loop.
    static constexpr qsizetype firstWindowSize = 200;
    static constexpr qsizetype deferredSliceSize = 2000;
    // The editor's paragraph renderer, made on first use.
    macOSMarkupRenderer &renderer();
    // Styles the window of paragraphs around location now and the rest later; true when a
    // deferred phase was started. A load passes the configuration its text was put in with.
    bool renderLoadedDocument(
        qsizetype location, const std::optional<QHBatchRenderer::Configuration> &configuration = std::nullopt);
    // Styles every paragraph again, those kept by folds and hoists too, after a rendering input
    // changed (theme, settings, focus mode, Markdown shown or hidden).
    void restyleAllParagraphs();
    // Styles the paragraphs that folds and hoists keep outside the storage with the current style.
    void runStashRender();
    // The follow-ups of an edit, run from the main queue after it: code blocks and tables
    // styled again after their pairing or grouping changed, code lines coloured again from each
    // listed line on while their highlighting state changed, and heading folds whose heading
    // went away unfolded.
    void rerenderCodeBlockParagraphs();
    void rerenderTableParagraphs();
    void recolourCodeLines(const QList<QUuid> &from);
    void unfoldOrphanedHeadingFolds(const QList<int> &indices);
    void scheduleInlineImageRelayout();
    void relayoutInlineImages();
    void clearSpellingMarksInCode();
    void refreshEditorDecorations();
    // Set when an edit changed which rows exist or are shown, or the task counts.
    bool needsFullDisplayRefresh() const { return m_needsFullDisplayRefresh; }
    // Paragraphs the loads of this model styled on the main thread.
    qsizetype paragraphsRenderedOnMainThread() const { return m_mainThreadRendered; }

    // ---- State ----
    QHDocumentCore *core() const { return m_core.get(); }
    QHTextStorage &storage() { return m_storage; }
    std::optional<QUuid> noteID() const { return m_noteID; }
    QString noteTitle() const { return m_noteTitle; }
    qsizetype lastKnownCursorLocation() const { return m_lastKnownCursorLocation; }
    bool isReloading() const { return m_isReloading; }
    bool isRestoringFolds() const { return m_isRestoringFolds; }
    // Open undo groups across every model of the application.
    static int undoGroupDepth() { return s_undoGroupDepth; }

    // ---- Task changes told to the rest of the application ----
    // Typing in a task line is told this long after its last keystroke.
    static constexpr int taskTextEmitDelayMS = 300;
    // (Re)starts the delayed publication of the task line's text.
    void scheduleTaskTextEmit(const QUuid &taskID);
    void cancelAllTaskTextEmits();
    qsizetype pendingTaskTextEmits() const { return qsizetype(m_taskTextEmitDebounce.size()); }
    // Brings the task's index row in line with the state (and text, when given) and posts the
    // live change, also when the index has no row for it.
    void publishTaskLiveChange(const QUuid &taskID, const QUuid &noteID, const QHTaskDiscreteState &state,
        const std::optional<QString> &text, QHTaskLiveChange::Origin origin);

    // ---- Links checked against the index ----
    // A wiki link of the storage: the address the renderer gave it, where it stands, its paragraph.
    struct BacklinkToVerify {
        QUrl components;
        QHRange range;
        qsizetype paragraphIndex = 0;
    };
    // Checks the unchecked links in range in the background (also with none when force is set,
    // which then heals the note's link rows once every link was looked up).
    void scheduleBacklinkVerification(QHRange range, bool force);
    // Every run started since the last load, finished ones included; each answers whether it ended.
    qsizetype backlinkVerificationCount() const { return m_backlinkTasks.size(); }
    bool backlinkVerificationsFinished() const;
    // Brings the note's link rows in line with what a whole-note check found; posts
    // qhLinkRowsChanged when a row changed and the rows were saved.
    static void healLinkRows(const QUuid &noteID, const QSet<QString> &checked, const QHash<QString, QUuid> &verified);
    // Where lookups are asked; by default one over the index store, made at each run's start.
    void setBacklinkVerifier(std::shared_ptr<macOSBacklinkVerifier> verifier) { m_verifier = std::move(verifier); }

    // ---- What the editor's layout asks ----
    const QHParagraphList &paragraphs() const override;
    std::optional<qsizetype> paragraphIndex(QHRange forRange) const override;
    bool hasChildren(qsizetype at) const override;
    bool childrenFolded(qsizetype at) const override;
    bool suppressesGutterControls() const override { return false; }
    TaskCounts taskCounts(qsizetype forParagraph) const override;
    std::optional<QString> estimateTotalText(qsizetype forParagraph) const override;
    bool hasTaskComments(qsizetype at) const override;
    void flushPendingDisplayRefresh() override;
    void setNeedsFullDisplayRefresh() override { m_needsFullDisplayRefresh = true; }
    std::optional<QUrl> bikedPackageURL() const override;
    QMap<QString, QString> attachmentModes(qsizetype forParagraph) const override;
    std::optional<QUuid> hoistedRootID() const override;
    bool isMeaningfullyHoistable(qsizetype at) const override;
    bool hasVisibleChits(qsizetype forParagraph) const override;
    QList<QHBikeAttributeChits::Chit> chits(qsizetype forParagraph) const override;

    // Whether a file lies in a registered folder outside the collections with the feature on:
    // relative links of outside documents open only there. Answers no until the registry
    // installs its own answer.
    static void setExternalFolderCheck(std::function<bool(const QString &filePath)> check);

    // ---- What the document asks ----
    void handStateToDocument() override;
    void reloadFromDocument() override;
    void followNoteID(const QUuid &id) override { m_noteID = id; }
    // Also what the editor's layout asks.
    bool isHoisted() const override { return m_core && m_core->isHoisted(); }
    std::optional<QList<Paragraph>> virtualFullParagraphs() const override;
    QHTextStorage *textStorage() override { return &m_storage; }
    QHEditorModelView *firstTextView() override { return m_views.isEmpty() ? nullptr : m_views.first(); }

    // ---- The core's text ----
    QHRange selectedRange() const override;
    void setSelectedRange(QHRange range) override;
    void scrollRangeToVisible(QHRange range) override;
    bool isUndoing() const override;
    bool isRedoing() const override;
    void beginUndoGrouping(const QString &actionName) override;
    void endUndoGrouping() override;
    void registerUndoForTextChange(
        QHRange replacedRange, const QHMutableAttributedString &originalText, QHRange originalSelectedRange) override;
    void registerUndoAction(std::function<void()> action) override;
    void afterUndoStep(std::function<bool()> check) override;
    void resetTypingAttributes() override;

private:
    struct BacklinkTask;
    struct LoadedRows;

    // The core of the current load. The rows of a long note may still be on their way from a
    // pool thread; every use of the core through this handle first waits for them and takes them
    // in (settle()), so no caller ever sees a core without its rows.
    class LoadedCore {
    public:
        LoadedCore &operator=(std::unique_ptr<QHDocumentCore> core)
        {
            m_settle = nullptr;
            m_core = std::move(core);
            return *this;
        }
        explicit operator bool() const { return bool(m_core); }
        QHDocumentCore *get() const
        {
            settle();
            return m_core.get();
        }
        QHDocumentCore *operator->() const { return get(); }
        QHDocumentCore &operator*() const { return *get(); }
        // The next use of the core runs settle first, once.
        void settleOnFirstUse(std::function<void()> settle) { m_settle = std::move(settle); }
        bool isSettled() const { return !m_settle; }
        void settle() const
        {
            if (m_settle)
                std::exchange(m_settle, nullptr)();
        }

    private:
        std::unique_ptr<QHDocumentCore> m_core;
        mutable std::function<void()> m_settle;
    };

    void willProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength) override;
    void didProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength) override;

    std::unique_ptr<QHDocumentCore> makeCore();
    // The renderer's flags for the current document: relative links, outside document.
    void updateRendererForDocument();
    // The core's task hooks.
    void taskDiscreteChanged(const QUuid &taskID);
    void doneDateChanged(const QUuid &taskID, const std::optional<QString> &value);
    void emitTaskText(const QUuid &taskID);
    // Live changes for the task lines an undo or redo touched, and the delayed one for typing.
    void publishTaskEdits(QHTextStorage::EditedMask mask, QHRange editedRange);
    void cancelBacklinkVerifications();
    // The check of every link of a load, once the load's first paint is complete.
    void checkLinksOfLoad();
    // One link of a run: looked up off the main thread, then written on it; then the next.
    void verifyNextBacklink(const std::shared_ptr<BacklinkTask> &task);
    void recordBacklink(const std::shared_ptr<BacklinkTask> &task, const QHBacklinkState &state);
    bool backlinkTaskStopped(const BacklinkTask &task) const;
    void applyEditorCapabilities(QHDocument &document);
    // The whole storage text replaced while the editing hooks stand aside, in the body font and
    // colour of configuration when one is given (a load: the rows then read their final base
    // style at once instead of again after it).
    void replaceWholeText(
        const QString &text, const std::optional<QHBatchRenderer::Configuration> &configuration = std::nullopt);
    // The task entries, created dates and (for outlines) row identities of freshly loaded text.
    void learnLoadedText(QHDocument &document);
    // What a load does once the core has the rows of the loaded text: task identities, created
    // dates, folds restored, the stash render scheduled.
    void finishLoadedRows(QHDocument &document);
    // For a long note whose window lies near its start: styles the window from the rows of the
    // lines up to it, then builds the rows of the whole note on a pool thread, to be taken in by
    // the core's first use, and renders the rest after them. False, with nothing done, for a note
    // that ends within reach of the window's end or a window that lies deeper.
    bool styleWindowBeforeRows(
        qsizetype location, const QHBatchRenderer::Configuration &configuration, const QString &text, bool tables);
    // Text, folds, task entries and cursor into the document; the cursor as given.
    void writeBack(QHDocument &document, qsizetype cursor, const QString &context);
    void clearUndoAfterReload(QHDocument &document);
    void startLoad();
    QHUndoManager *activeUndoManager() const;
    // The undo of the core's replacements, kept on the active view's undo manager.
    QHTypingUndo &textUndo(QHUndoManager &manager);
    void refreshCachedTexts(QHRange editedRange, bool characters);
    void completeFoldTransition();
    QList<QHBatchRenderInput> renderInputs() const;
    // Renders the window's paragraphs now (each counted) and applies them over the base style.
    void styleWindow(const QList<QHBatchRenderInput> &window, const QHBatchRenderer &batch);
    QHRenderContext renderContext(const Paragraph &row) const;
    // The paragraph's rendering; none when it is empty or would change the paragraph's characters.
    std::optional<QHMutableAttributedString> renderedRow(const Paragraph &row, const QString &text) const;
    // Restyles the cached paragraphs that overlap range (or, for an empty range, hold it).
    void reattribute(QHRange range);
    // Restyles the cached paragraphs for which the test holds (attributes only: the characters stay).
    void reattributeRows(const std::function<bool(const Paragraph &)> &test);
    void scheduleOnMainQueue(std::function<void()> work);
    void suppressFocus();
    // The stash render of this load, from the main queue once the load's own steps are done.
    void scheduleStashRender();
    void startDeferredPhase(QList<QHBatchRenderInput> rest, const QHBatchRenderer &renderer);
    // The same with inputs that rest gives on the renderer's thread; the load's rows are taken
    // in before any slice is applied.
    void startDeferredPhase(
        std::function<std::shared_ptr<const QList<QHBatchRenderInput>>()> rest, const QHBatchRenderer &renderer);
    void applyDeferredSlice(std::shared_ptr<const QList<QHBatchRenderInput>> inputs,
        std::shared_ptr<const QList<QHMutableAttributedString>> rendered, qsizetype from, quint64 generation,
        qsizetype length);
    // Each rendered entry's attributes onto its paragraph's range.
    void applyRenderedBatch(const QList<QHMutableAttributedString> &rendered, const QList<QHBatchRenderInput> &inputs,
        qsizetype from, qsizetype to);

    static int s_undoGroupDepth;

    QHTextStorage m_storage;
    QList<QHEditorModelView *> m_views;
    qsizetype m_lastKnownCursorLocation = 0;
    LoadedCore m_core;
    // Set while a load styles its window before the rows are built: they read that styling.
    bool m_stylingBeforeRows = false;
    std::optional<QUuid> m_noteID;
    QString m_noteTitle;
    QPointer<QHDocument> m_document;
    bool m_isReloading = false;
    bool m_isFoldingOrUnfolding = false;
    bool m_isHoistTransition = false;
    bool m_needsFullDisplayRefresh = false;
    bool m_pendingUnhoistCheck = false;
    bool m_isRestoringFolds = false;
    quint64 m_loadGeneration = 0;
    bool m_presentationPending = false;
    QList<std::function<void()>> m_pendingPresentation;
    bool m_isApplyingAttributes = false;
    std::unique_ptr<macOSMarkupRenderer> m_renderer;
    qsizetype m_mainThreadRendered = 0;
    // The receiver of the deferred phase's main-thread half: gone with the model.
    std::unique_ptr<QObject> m_deferredContext;
    // The text changes not yet counted by their documents, each counted once.
    QList<std::shared_ptr<bool>> m_uncountedTextChanges;
    std::unique_ptr<QHTypingUndo> m_textUndo;
    QHUndoManager *m_textUndoManager = nullptr;
    // Delayed publications of typed task text, one owned timer per task paragraph.
    std::map<QUuid, std::unique_ptr<QTimer>> m_taskTextEmitDebounce;
    QList<std::shared_ptr<BacklinkTask>> m_backlinkTasks;
    std::shared_ptr<macOSBacklinkVerifier> m_verifier;
    // The receiver of the backlink lookups' answers: gone with the model.
    std::unique_ptr<QObject> m_backlinkContext;
    // Follow-ups and undo steps hold this weakly: they do nothing once the model is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
