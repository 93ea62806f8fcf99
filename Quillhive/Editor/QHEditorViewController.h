#pragma once
// The editor pane: one note at a time in the editor's text view. The controller owns the text
// view (a scroll area) and binds it to the editor model of the attached note document; around the
// text it shows the empty state, the banners of read-only, trashed and archived notes, the
// download placeholder, the short warning flash and the "updated elsewhere" toast. Banners,
// flash, toast and placeholders are child widgets laid over the text; the banner's height is kept
// free at the top of the text as a viewport margin. Deferred steps hold the controller through a
// QPointer and do nothing once it is gone. Main thread only.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "Quillhive/EditorTextView/QHEditorTextViewDelegate.h"
#include "Quillhive/Editor/QHPropertiesBlock.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHDocument;
class QHDocumentCore;
struct QHTableData;
class QHNote;
struct Paragraph;
struct QHBlTarget;
struct QHDeepLinkTarget;
enum class TextStyle;
class QHEditorTextView;
class QHEditorExternalDocuments;
class QHEditorTableHandler;
class QHEditorStatusBar;
class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QUrl;
class macOSDocumentModel;
class QHFocusModeController;
class QHPartsOfSpeechController;
struct QHNotification;

class QHEditorViewController : public QWidget,
                               public QHEditorTextViewDelegate,
                               public QHEditorViewControl,
                               public QHPropertiesBlockDelegate {
    Q_OBJECT

public:
    explicit QHEditorViewController(QWidget *parent = nullptr);
    ~QHEditorViewController() override;

    // ---- The text system ----
    QHEditorTextView *textView() const { return m_textView; }
    // The model of the presented document (an empty placeholder model before the first attach).
    std::shared_ptr<macOSDocumentModel> documentModel() const { return m_documentModel; }
    // The document being shown; null before the first attach or after it was discarded.
    QHDocument *currentDocument() const;

    // The note commands behind the trash and archive banners' buttons: each carries out the
    // change on the notes and shows its report on the window. The application registers the
    // note commands; without them the buttons change nothing.
    using NoteCommand = std::function<QHNoteWriteReport(const QList<QUuid> &noteIDs, QWidget *window)>;
    struct NoteCommands {
        NoteCommand restore;
        NoteCommand permanentlyDelete;
        NoteCommand unarchive;
    };
    static void setNoteCommands(NoteCommands commands);
    static const NoteCommands &noteCommands();

    // ---- Attaching ----
    // Puts the document into the editor: leaves the previous note (discarding it when it is a new
    // note the user never filled), binds the document's editor model to the text view and shows
    // the note as presentation asks once the model has rendered it.
    void attachDocument(QHDocument *document, const NotePresentation &presentation, bool makeFirstResponder = false);
    // Short form used by hosts.
    void attach(QHDocument *document, const NotePresentation &presentation) { attachDocument(document, presentation); }
    // Leaves the current note without showing another: the editor returns to its empty
    // placeholder model and shows the empty state with message (nothing shown when empty).
    void detach(const QString &emptyMessage = {});
    // The window goes: the properties block goes with it now, and nothing makes it again, so the
    // last detach does not move it about among widgets being destroyed.
    void windowWillGo();
    // Deletes the note being left when it is a new, untitled note with nothing worth keeping.
    void discardUntouchedNewNote();
    // The status label of an outside file: "External · .md", or "External" without an extension.
    static QString externalStatusLabel(const QHDocument &document);

    // ---- Presentation ----
    void applyPresentation(const NotePresentation &presentation);
    // The remembered selection of each note, by note id.
    void saveCursorPosition();
    void restoreSavedCursorPosition();
    // The lookups a presentation is placed with, over the model's paragraphs now.
    static QHAnchorContext makeAnchorContext(macOSDocumentModel &model);
    void revealParagraph(const std::optional<QUuid> &id, const std::optional<QString> &textHint = std::nullopt,
        std::optional<qsizetype> fallbackIndex = std::nullopt);
    // Every fold opened and the hoist left, then the caret put where the presentation lands.
    void revealAnchor(const NotePresentation &presentation);
    void revealAndHighlightRange(QHRange range);
    void revealAndHighlightRangeLater(QHRange range);
    // The outline row with that id, or else the first row whose text is the hint, revealed and
    // marked; false, with the missing-row alert, when neither is there.
    bool revealBikeRow(const QString &rowID, const std::optional<QString> &textHint = std::nullopt);
    // "Problem Opening Link" on the editor's window, naming the open outline.
    void showBikeRowMissingAlert();
    // The yellow mark of a revealed or restored line, while it shows.
    std::optional<QHRange> taskHighlightRange() const { return m_taskHighlightRange; }
    void clearTaskHighlight();

    // ---- Empty state, banners and placeholders ----
    void showEmptyState(const QString &message, std::function<void()> onClick = {});
    // The empty state's text with its last "here" shown as a link.
    static QString emptyStateHTML(const QString &message);
    void emptyStatePlaceholderClicked();
    void removeEmptyState();
    QWidget *emptyStateView() const { return m_emptyState; }
    void showReadOnlyBanner();
    void removeReadOnlyBanner();
    void removeNamingBanner();
    void removeArchiveBanner();
    QWidget *readOnlyBanner() const { return m_readOnlyBanner; }
    qreal bannerTopInset() const { return m_bannerTopInset; }
    void applyBannerInset();
    static bool activeCollectionIsReadOnly();
    // The opaque background of every banner: 30 % of colour over 70 % of the editor background.
    static QColor bannerBackground(const QColor &blending);
    void showDatalessPreview(const QString &fileURL, const QString &previewText);
    void removeDatalessPreview();
    std::optional<QString> datalessPreviewFileURL() const { return m_datalessPreviewFileURL; }

    // ---- Trash and archive ----
    void setShowingTrashed(bool trashed, const std::optional<QUuid> &noteID = std::nullopt);
    void setShowingArchived(bool archived, const std::optional<QUuid> &noteID = std::nullopt);
    bool isShowingTrashedNote() const override { return m_isShowingTrashedNote; }
    bool isShowingArchivedNote() const override { return m_isShowingArchivedNote; }
    QWidget *trashBanner() const { return m_trashBanner; }
    // The banner of a conflict between the user's edits and an outside change, with Keep Mine,
    // Keep Theirs and Compare; shown while the note holds one.
    QWidget *conflictBanner() const { return m_conflictBanner; }
    QWidget *archiveBanner() const { return m_archiveBanner; }
    void removeTrashBanner();
    // A trashed note shown read-only from its indexed text, under the trash banner.
    void showTrashedNotePage(const QUuid &noteID, const QString &body);
    void dismissTrashedNotePage();
    QWidget *trashedNotePage() const { return m_trashedNotePage; }
    // The banner buttons.
    void restoreTrashedNote();
    void permanentlyDeleteTrashedNote();
    void unarchiveNote();

    // ---- Flash and toast ----
    void showEditorFlash(const QString &message);
    QWidget *editorFlash() const { return m_editorFlash.view; }
    void dismissEditorFlash();
    // "Updated from <device>", or the message when one is given, or "Updated externally".
    void showSyncToast(const QString &deviceName = {}, const QString &message = {});
    void dismissSyncToast();
    QWidget *syncToast() const { return m_syncToast.view; }
    void refreshBannerColors();
    void applyTheme();

    // ---- Text view services and selection changes ----
    enum class RevealReason { focusLost, focusGained, caretChanged };
    // Reveals the hidden Markdown of the caret's paragraph while the text view has the focus.
    void updateMarkdownReveal(RevealReason reason);
    void updateRevealedMarkdown(bool editorFocused) override;
    void settleSelectionAfterEdit() override;
    void jumpToRow(const QUuid &id);
    void selectionDidChange();
    // The parts of enclosing that writing tools must leave alone: code and table rows.
    QList<QHRange> writingToolsIgnoredRanges(QHRange enclosing) const;
    static bool isCommentParagraph(const Paragraph &paragraph, const QString &text);

    // ---- What the text view tells its delegate ----
    void editorTextDidChange() override;
    void flashNotice(const QString &message) override { showEditorFlash(message); }
    void openLink(const QString &target) override;
    void openNote(const QString &id) override;
    void toggleFoldAtCaret() override;
    void insertTable() override;
    void createNote(const QString &typedText) override;
    // Runs the step once the attached note is shown (at once when it is).
    void whenNoteShown(std::function<void()> step) { whenModelReady(std::move(step)); }

    // ---- Following links (QHEditorViewControllerLinks.cpp) ----
    // A [[title]] link the user follows: opens its note, asks for the note to be made, offers
    // the candidates in a menu at the pointer in view, or says why nothing opens.
    void followBacklink(const QHBlTarget &target, QWidget *view);
    // A candidate chosen in the menu, opened where the link lands.
    void openNoteFromMenu(const QUuid &noteID, const NotePresentation &presentation = NotePresentation::top());
    // The text view's link clicks: followBacklink anchored in the text view, and openDeepLink.
    void openLinkTarget(const QHBlTarget &target) override;
    void openNoteTarget(const QHDeepLinkTarget &target, const QUrl &url) override;
    // A quillhive:// link: a note or task the index knows opens here; the rest goes to the
    // application's link router, an unreadable link gets "Note Not Found".
    static void openDeepLink(const QHDeepLinkTarget &target, const QUrl &url);
    // Whether the index has a row with the id, trashed or not.
    static bool noteExists(const QUuid &id);
    // The application's router of quillhive:// links; main() registers it.
    using DeepLinkRouter = std::function<void(const QUrl &)>;
    static void setDeepLinkRouter(DeepLinkRouter router);
    // Posts the request that the window show the note at presentation, in edit mode.
    static void postOpenNoteRequest(const QUuid &noteID, const NotePresentation &presentation);

    // ---- Naming new notes (QHEditorViewControllerNaming.cpp) ----
    void showNamingBannerIfNeeded();
    QWidget *namingBanner() const { return m_namingBanner; }
    QLineEdit *namingTextField() const;
    void refreshNamingSuggestion();
    // An unlocked note follows its first level-1 heading.
    void renameFromFirstHeading();
    // The banner's name given to a still untitled note the editor leaves.
    void applyNamingOnLeave();
    void confirmNaming();
    void dismissNamingBanner();
    void namingFieldTextDidChange();
    void namingFieldDidEndEditing();
    std::optional<QString> namingSuggestion() const;
    bool nameIsTaken(const QString &name) const;
    QString uniqueName(const QString &base) const;
    bool isUntitledNote() const;
    void scheduleNamingApply(const QString &name);
    void applyNaming(const QString &name);
    void renameNote(const QString &name, bool lockName);
    void refreshNamingFieldColour();
    // The tag (without "#") a newly made note is to carry; the window sets it after attaching.
    void setPendingSeedTag(const std::optional<QString> &tag) { m_pendingSeedTag = tag; }
    std::optional<QString> pendingSeedTag() const { return m_pendingSeedTag; }
    void applyPendingSeedTag(bool force);
    // A clean name longer than 60 characters cut back to its last space within them.
    static QString shortName(const QString &cleanName);
    static constexpr int namingSuggestionDelayMilliseconds = 3000;
    static constexpr int headingRenameDelayMilliseconds = 2000;

    // ---- Formatting and structure commands (QHEditorViewControllerCommands.cpp) ----
    // The menu's actions are registered with the command router when the controller is made;
    // the status bar and the text view call the same bodies.
    enum class RowFoldMode { fold, unfold, foldCompletely, unfoldCompletely };
    void toggleStyle(TextStyle style);
    void clearFormatting();
    // Level 0 removes the caret paragraph's heading; a blank line gets the bare prefix typed in.
    void setHeadingLevel(int level);
    // Wraps the selection in a fence, or inserts an empty fence with the caret inside it.
    void insertCodeBlock();
    void toggleHoist();
    void performRowFold(RowFoldMode mode);
    // A note is shown that is neither trashed nor archived.
    bool isEditableNote() const;
    // An editable note whose text may change: outside a read-only collection.
    bool canChangeText() const;
    // Enables, ticks and titles an item whose action reaches the editor.
    bool validateMenuItem(QAction *item) const;
    bool caretIsOnTask() const;
    // Links to the note or to the caret's task on the clipboard.
    void copyNoteLink();
    // A Markdown link to the caret's row of an external outline; the row gets an id when it has none.
    void copyBikeRowLink();
    void copyTaskLink();
    // The sheet that moves the selected rows under a row picked from a list.
    void showMoveToPanel();

    // ---- Tables (QHEditorViewControllerTables.cpp) ----
    // The sheet that edits a table, which the application installs; until then the table
    // command is disabled.
    struct TableSheet {
        std::function<void(QHEditorTextView *, QHDocumentCore *, const QHTableData &, QHRange)> beginInserting;
        std::function<void(QHEditorTextView *, QHDocumentCore *, const QUuid &tableID)> beginEditing;
        // The handler through which the text view opens and ends the sheet itself.
        std::function<QHEditorTableHandler *(QHEditorTextView *)> handlerFor = {};
    };
    static void setTableSheet(TableSheet sheet);
    static bool hasTableSheet();
    // A new table of columns × rows of empty cells opened in the sheet at location.
    void insertTable(int columns, int rows, qsizetype location);
    void showTableRefusal(const QString &text);
    // The text view's table handler, installed from the sheet when it has none yet.
    QHEditorTableHandler *tableHandler() const;

    // ---- A daily note's generated blocks (QHEditorViewControllerDailyBlocks.cpp) ----
    // The day's activity block, written or rewritten in place.
    void refreshActivitySummary();
    // The overdue and due tasks' block, or its removal when nothing is due.
    void insertOverdueTasks();
    void replaceOrAppendGeneratedBlock(const QString &block, const QStringList &headings);
    bool removeGeneratedBlock(const QStringList &headings);
    // ---- The properties block (QHEditorViewControllerProperties.cpp) ----
    // Builds, updates or removes the block for the shown note.
    void refreshPropertiesBlock();
    // Shows a hidden block (even for a note without properties), or collapses, expands or hides it.
    void toggleNoteProperties();
    void addPropertyFromPalette();
    // The block is the text view's top accessory and not collapsed.
    bool isPropertiesBlockOpen() const;
    // The properties command may act: a note of a collection, editable or with its block shown.
    bool propertiesAvailable() const;
    QHPropertiesBlock *propertiesBlock() const { return m_propertiesBlock; }
    bool propertiesBlockForcedOpen() const { return m_propertiesBlockForcedOpen; }
    void propertiesBlockDidSetValue(QHPropertiesBlock *block, const QString &value, const QString &key) override;
    void propertiesBlockDidRemoveKey(QHPropertiesBlock *block, const QString &key) override;
    void propertiesBlockDidAddKey(QHPropertiesBlock *block, const QString &key, const QString &value) override;
    void propertiesBlockDidSetCollapsed(QHPropertiesBlock *block, bool collapsed) override;
    void propertiesBlockDidChangeHeight(QHPropertiesBlock *block) override;
    void propertiesBlockWantsPropertyManager(QHPropertiesBlock *block) override;
    void propertiesBlockDidFinishEditing(QHPropertiesBlock *block) override;
    void propertiesBlockDidCloseAddList(QHPropertiesBlock *block, bool chosen) override;
    void propertiesBlockDidEndEditingKey(QHPropertiesBlock *block, const QString &key) override;
    // The property manager window, which the application registers.
    static void setPropertyManager(std::function<void()> show);
    static bool hasPropertyManager();

    // ---- Attachments and drawings (QHEditorViewControllerAttachments.cpp) ----
    // Posted by the attachment browser with userInfo "filename": the front editor inserts it.
    static inline const QString insertAttachmentNotification = QStringLiteral("qhInsertAttachment");
    // The attachment browser in insert mode, which the application registers; until then the
    // picture button is disabled.
    struct AttachmentBrowser {
        std::function<void(const std::optional<QStringList> &onlyTypes, bool closesAfterInsert, bool allowsAdding)>
            showForInsert;
    };
    static void setAttachmentBrowser(AttachmentBrowser browser);
    static bool hasAttachmentBrowser();
    // The note or board window activated last: it takes what a tool window such as the attachment
    // browser hands out while that is in front. Window activations are watched from the first call.
    static QWidget *mainDocumentWindow();
    // The drawing editor, which the application registers; until then nothing is drawn. newDrawing
    // opens a new drawing on the window and hands the saved picture's name, its label and the
    // lines read from the handwriting to onInsert.
    using DrawingInserted
        = std::function<void(const QString &filename, const std::optional<QString> &label, const QStringList &lines)>;
    // openDrawing opens a drawing of the attachments folder on the window, runs onSave after it
    // was written, hands the lines read from its handwriting to onAddText with the drawing's name,
    // and leaves a drawing whose strokes it cannot edit to showPicture.
    using DrawingTextAdded = std::function<void(const QString &filename, const QStringList &lines)>;
    struct DrawingEditor {
        std::function<void(QWidget *window, DrawingInserted onInsert)> newDrawing;
        std::function<void(QWidget *window, const QString &filename, std::function<void()> onSave,
            DrawingTextAdded onAddText, std::function<void()> showPicture)>
            openDrawing;
    };
    static void setDrawingEditor(DrawingEditor editor);
    static bool hasDrawingEditor();
    // Inserts a reference to the attachment in the front editor's note.
    void handleInsertAttachment(const QString &filename);
    // The picture button: pictures are not put on headings; otherwise the attachment browser.
    void showAttachmentBrowserForInsert();
    bool canInsertDrawing() const;
    void insertDrawing();
    // A double click on a drawn picture: a drawing of the attachments folder opens in the drawing
    // editor. False for any other picture.
    bool openDrawingAt(const QString &reference);
    // The callbacks of the drawing editor, holding the note that was shown when it opened.
    void insertSavedDrawing(const QString &filename, const std::optional<QString> &label, const QStringList &lines,
        const QPointer<QHDocument> &document);
    void addRecognizedText(const QStringList &lines, const QString &filename, const QPointer<QHDocument> &document);
    // The lines as one block placed from the drawing's reference (or the caret when it is gone).
    void insertRecognizedText(const QStringList &lines, const QString &filename);

    // The strip under the text; shown while the "statusBarVisible" setting is on.
    QHEditorStatusBar *statusBar() const { return m_statusBar; }
    void applyStatusBarVisibility();

    // ---- Versions, snapshots and comparing notes (QHEditorViewControllerVersions.cpp) ----
    // Keeps the note's content as a new version of its file, named as the user asks (no name
    // for an empty one); Cancel keeps nothing.
    void saveSnapshot();
    // The note picker as a sheet; the note picked is compared with the shown one.
    void compareNotes();
    // Opens "Changes in <shown> vs <title>": the shown document's text against the body of the
    // file (the whole file when its front matter does not read, and then no property changes).
    void compareWithNote(const QString &fileURL, const QString &title, QHDocument *document);
    // The version history window of the shown note; beeps without a note file or a window.
    void showVersionHistory() override;
    // Tells the user once per reading what salvaging a damaged front matter cost.
    void showRecoveryAlertIfNeeded();
    // Asks for a snapshot's name; none when the user cancels. Tests put their own in place.
    using SnapshotNamePrompt = std::function<std::optional<QString>(QWidget *window)>;
    static SnapshotNamePrompt &snapshotNamePrompt();
    // The system beep of the version commands; tests count it.
    static std::function<void()> &versionCommandBeep();
    // ---- Writing aids (QHEditorViewControllerWritingModes.cpp) ----
    // Typewriter scrolling, focus dimming, zen mode, shown or hidden Markdown, spelling and
    // parts-of-speech colouring; the Focus menu's commands.
    QHFocusModeController *focusModeController() const { return m_focusController.get(); }
    QHPartsOfSpeechController *partsOfSpeechController() const { return m_posController.get(); }
    QHEditorFocusMode *focusController() const override;
    void refreshWritingAids(std::optional<QHRange> range) override;
    QHRange filterSelection(QHRange from, QHRange proposed) const override;
    void toggleTypewriterScrolling();
    // The Position slider's value, rounded to a step.
    void setTypewriterPosition(double value);
    void setFocusParagraph();
    void setFocusSentence();
    void toggleZenMode();
    void applyZenMode(bool on);
    void applyZenStatusBar(bool on);
    void toggleShowMarkdown();
    void showMarkdownChanged();
    void toggleSpelling();
    void togglePartsOfSpeechEnabled();
    void togglePartOfSpeech(int menuTag);
    void clearPartsOfSpeech();
    void posIndicatorPillClicked();
    QWidget *partsOfSpeechPill() const { return m_posIndicatorPill; }
    void refreshPartsOfSpeechPill();
    void updateFocusMenuTitle();
    // Shows or hides the status bar; the text's bottom follows.
    void setStatusBarVisible(bool visible, bool animated);
    bool statusBarForcedForZen() const { return m_statusBarForcedForZen; }
    // An outside Bike outline or plain Markdown file is shown.
    bool isShowingExternalFile() const;

    // ---- Reactions to changes made elsewhere (QHEditorViewControllerNotifications.cpp) ----
    void handleHoistChanged(const QHNotification &notification);
    void handleNoteRenamed();
    void editorSettingsChanged();
    void handleDocumentReloadedExternally(const QHNotification &notification);
    void handleHoistDisruptedByMerge(const QHNotification &notification);
    void attachmentWasRenamed(const QHNotification &notification);
    void themeChanged();

signals:
    // The note's properties changed: previews refresh the properties part of their page.
    void previewPropertiesChanged();
    // Opening another note is always a request to the window hosting the editor.
    void openNoteRequested(const QString &noteID);
    // Text typed while no note is shown: the window makes a new note starting with it.
    void createAndOpenNoteRequested(const QString &typedText);
    void openLinkRequested(const QString &target);
    // A rename of the shown note succeeded: the window's title follows.
    void noteRenamed(const QString &name);
    // For a rendered preview of the note: another note is about to be attached; the attached
    // note has been presented; the note entered or left the Trash or the archive.
    void noteWillAttach();
    void notePresented();
    void trashOrArchiveStateChanged();
    // A note shown on the trashed-note page was deleted permanently from it.
    void deletedFromTrashedNotePage();

    // The editor's preview panes follow the zen mode; the preview code listens here.
    void zenModeChanged(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installWritingAids();
    void refreshStatusBarForExternalFile();
    void placePartsOfSpeechPill();
    void registerWritingCommands();
    void registerEditorObservers();
    void registerCommands();
    void installPropertiesBlock();
    void installAttachments();
    // The edit of the shown note's property written into its front matter (algorithm of both).
    void writeNoteProperty(const QString &key, const std::optional<QString> &value, bool force);
    // Whether the block shows the note now attached; refreshes it when it does not.
    bool propertiesBlockShowsCurrentNote(const QHPropertiesBlock *block);
    void removePropertiesBlock();
    void updateStatusBarPropertiesButton();
    QMap<QString, QString> userPropertiesIncludingPending(QMap<QString, QString> values, const QUuid &noteID);
    void scrollToPropertiesBlock();
    void registerVersionCommands();
    void installStatusBar();
    void installLanguagePicker();
    void installLinkEditor();
    void refreshStatusBarForDocument();
    // The start of the shown daily note's day, when the note is one and may change.
    std::optional<QDateTime> dailyNoteDay() const;
    void restyleLater();
    void layoutOverlays();
    QWidget *makeStripBanner(const QString &symbol, const QString &description, const QString &text, const QColor &background);
    QWidget *makePill(QWidget *parent, const QString &symbol, const QString &description, const QColor &tint,
        const QColor &background, const QString &text);
    void placeBanner(QWidget *banner, int height, qreal inset);
    // A strip banner's height and the room it leaves above the text.
    static constexpr int stripBannerHeight = 36;
    static constexpr qreal stripBannerInset = 40;
    // Follows the held conflict of the note shown (none: of no note).
    void followHeldConflict(QHDocument *document);
    void updateConflictBanner();
    void resetBannerInsetUnlessKept(bool keep);
    void applyEditability();
    void whenModelReady(std::function<void()> step);
    // Runs work on the next turn of the event loop unless flag says it is queued already.
    void scheduleOnce(bool &flag, std::function<void()> work);
    void refreshCaretParagraph();
    qsizetype textLength() const;
    void selectClamped(qsizetype location, qsizetype length);
    void restorePosition(const QHEditorPosition &position);
    void flashRestoredLine(qsizetype location);
    // The caret put, after this turn, where the presentation lands; nothing when it cannot be placed.
    void landOnAnchor(const NotePresentation &presentation);
    void markRange(QHRange range, const QColor &colour, int milliseconds);
    void scrollToTask(const QUuid &taskID, std::optional<qsizetype> fallback, int attempt);
    void scrollToTaskAtParagraphIndex(qsizetype index);
    void revealTextMatch(const QString &query, bool isPattern);
    std::optional<QHRange> firstMatchRange(const std::function<QHRange(const QString &)> &matcher);
    void selectFoundMatch(QHRange range, const QString &query);
    bool confirmPermanentDelete();
    static std::optional<QUuid> bannerNoteID(const QWidget *banner);
    static std::shared_ptr<QHNote> fetchNoteRow(const QUuid &id);
    // Naming: the timers stopped and a pending heading rename carried out before the note goes.
    void leaveNoteNaming();
    void resetNamingForNewNote();
    QString namingTargetURL(const QString &name) const;

    QHEditorTextView *m_textView = nullptr;
    QHEditorStatusBar *m_statusBar = nullptr;
    std::shared_ptr<macOSDocumentModel> m_documentModel;
    // Links clicked in documents of external folders.
    std::unique_ptr<QHEditorExternalDocuments> m_externalLinks;
    QPointer<QWidget> m_emptyState;
    std::function<void()> m_emptyStateClickAction;
    QPointer<QWidget> m_readOnlyBanner;
    QPointer<QWidget> m_trashBanner;
    QPointer<QWidget> m_conflictBanner;
    QMetaObject::Connection m_heldConflictConnection;
    QPointer<QWidget> m_archiveBanner;
    QPointer<QWidget> m_namingBanner;
    QPointer<QWidget> m_datalessPreview;
    std::optional<QString> m_datalessPreviewFileURL;
    // A pill shown over the text for a while, then faded out.
    struct TimedOverlay {
        QPointer<QWidget> view;
        QTimer *dismissTimer = nullptr;
        int fadeOutMilliseconds = 250;
    };
    // Shows the pill in the overlay's place, fading in, and dismisses it after shownMilliseconds.
    void showTimedOverlay(TimedOverlay QHEditorViewController::*overlay, QWidget *pill, int fadeInMilliseconds,
        int shownMilliseconds);
    void dismissTimedOverlay(TimedOverlay QHEditorViewController::*overlay);
    TimedOverlay m_editorFlash { {}, nullptr, 250 };
    TimedOverlay m_syncToast { {}, nullptr, 300 };
    qreal m_bannerTopInset = 0;
    bool m_isShowingTrashedNote = false;
    bool m_isShowingArchivedNote = false;
    QHash<QUuid, QHRange> m_savedCursorPositions;
    std::optional<QHRange> m_taskHighlightRange;
    QTimer *m_taskHighlightTimer = nullptr;
    bool m_caretParagraphRefreshPending = false;
    QPointer<QWidget> m_trashedNotePage;
    std::optional<QUuid> m_trashedNotePageNoteID;
    std::optional<QString> m_trashedNotePageBody;
    QPointer<QLineEdit> m_namingTextField;
    bool m_namingBannerDismissed = false;
    std::optional<QString> m_pendingSeedTag;
    QTimer *m_namingSuggestionTimer = nullptr;
    QTimer *m_headingRenameTimer = nullptr;
    bool m_userEditedNamingField = false;
    bool m_namingApplyScheduled = false;
    QPointer<QHPropertiesBlock> m_propertiesBlock;
    bool m_propertiesBlockForcedOpen = false;
    bool m_windowGoing = false;
    // A property added in the block and not written yet because it has no value yet.
    struct PendingProperty {
        QUuid noteID;
        QString key;
        std::optional<QString> value;
    };
    std::optional<PendingProperty> m_pendingProperty;
    std::unique_ptr<QHFocusModeController> m_focusController;
    std::unique_ptr<QHPartsOfSpeechController> m_posController;
    QPointer<QWidget> m_posIndicatorPill;
    bool m_statusBarForcedForExternal = false;
    bool m_statusBarForcedForZen = false;
    bool m_didApplyPreferredZen = false;
    std::optional<bool> m_lastAppliedZenPreference;
};
