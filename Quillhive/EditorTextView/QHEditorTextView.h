#pragma once
// The text view in which a note is edited: a scroll area over the editor's layout of the note's
// text storage. It owns no note data: every edit goes through the note's document model and its
// core, which apply the outliner rules first; the view does the plain text-editing behaviour when
// the core declines. Every change of the text passes the change gate (shouldChangeText), every
// change the view makes itself runs didChangeText afterwards. Key presses become commands named
// by selector through the key-binding table. Main thread only.

#include "Quillhive/Documents/QHEditorModel.h"
#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/EditorLayout/QHNeatTableLayout.h"
#include "Quillhive/EditorTextView/QHEditorTextViewDelegate.h"
#include "Quillhive/EditorTextView/QHEditorTextViewHooks.h"
#include "Quillhive/EditorTextView/QHEditorViewLayout.h"

#include "QHCore/Bike/QHBikeAttachmentMode.h"
#include "QHCore/StructuralEdits/QHEditorCapabilities.h"
#include "QHCore/StructuralEdits/QHRowMoveReplay.h"
#include "QHCore/StructuralEdits/QHRowMoveTypes.h"
#include "QHPlatform/QHTextStorage.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class macOSDocumentModel;
class macOSLayoutManager;
class QHDocumentCore;
class QHEditorFindBar;
class QHEditorPanelState;
class QHEditorSpelling;
class QHEditorTextViewImages;
class QHPopover;
class QHLinkEditorPresenter;
class QMimeData;
class QMenu;
class QHTypingUndo;
class QHUndoManager;
struct Paragraph;

class QHEditorTextView : public QAbstractScrollArea,
                         public QHEditorModelView,
                         private QHTextStorageLayout,
                         public QHTagHelperDelegate,
                         public QHBacklinkHelperDelegate,
                         public QHDatePickerDelegate,
                         public QHCommandPaletteDelegate,
                         public QHProjectPickerDelegate,
                         public QHContextPickerDelegate {
    Q_OBJECT

public:
    enum class SelectionStep { left, right };
    enum class Affinity { upstream, downstream };

    // Runs the common setup (spelling default, colours, inset, observers).
    explicit QHEditorTextView(QWidget *parent = nullptr);
    // Unregisters from the model and lets go of the storage.
    ~QHEditorTextView() override;

    // ---- What the view is attached to ----
    // The model of the open note (held weakly); the view registers itself with it and shows its
    // storage. Null detaches.
    void setDocumentModel(const std::shared_ptr<macOSDocumentModel> &model);
    std::shared_ptr<macOSDocumentModel> documentModel() const { return m_model.lock(); }
    QHDocumentCore *core() const;
    QHTextStorage *textStorage() const { return QHTextStorageLayout::textStorage(); }
    QString string() const;
    // The line of text holding index, its line break left out.
    static QHRange textLineOf(const QString &text, qsizetype index);
    // The lines that range touches, the last one's line break included.
    static QHRange paragraphRangeOf(const QString &text, QHRange range);
    void setEditorDelegate(QHEditorTextViewDelegate *delegate) { m_editorDelegate = delegate; }
    QHEditorTextViewDelegate *editorDelegate() const { return m_editorDelegate; }
    void setViewControl(QHEditorViewControl *control) { m_viewControl = control; }
    QHEditorViewControl *viewControl() const { return m_viewControl; }
    void setCodeLanguagePicker(QHCodeLanguagePicker *picker) { m_languagePicker = picker; }
    // The layout; the view's own one over the editor's layout manager until it is given another
    // (not owned). Null gives the view's own back.
    void setEditorLayout(QHEditorViewLayout *layout);
    QHEditorViewLayout &editorLayout() const { return *m_layout; }
    // The view's own layout manager (its data source is the editor view controller's to set).
    macOSLayoutManager &layoutManager() const { return *m_layoutManager; }
    // Pictures under paragraphs, clicks on image Markdown, the image commands.
    QHEditorTextViewImages &images() const { return *m_images; }
    // Whether the layout hides Markdown syntax: the setting, never in an external document.
    void updateHiddenMarkdown();
    // The undo manager; without one set, the current document's.
    void setUndoManager(QHUndoManager *manager);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    QHEditorCapabilities editorCapabilities() const;

    // ---- The accessory above the text ----
    // Shown above the first line with a 12-point gap; null removes it. Its heightForWidth gives
    // its height.
    void setTopAccessoryView(QWidget *view);
    QWidget *topAccessoryView() const { return m_topAccessory; }
    qreal topAccessoryHeight() const { return m_topAccessoryHeight; }
    // How far, in points, the view may scroll past the end of the text (typewriter scrolling sets it).
    qreal bottomOverscroll() const { return m_bottomOverscroll; }
    void setBottomOverscroll(qreal points);
    void layoutTopAccessory();
    // Set while a hover preview takes the focus: losing it then keeps the revealed Markdown.
    void setOpeningHoverPreview(bool opening) { m_isOpeningHoverPreview = opening; }
    // Where the text's top left lies in the view's content (insets and accessory included).
    QPointF textContainerOrigin() const;
    QMarginsF textContainerInset() const { return m_inset; }
    void updateInsetForDocumentWidth();

    // ---- Selection ----
    QHRange selectedRange() const override { return m_selection; }
    void setSelectedRange(QHRange range) override;
    void setSelectedRange(QHRange range, Affinity affinity);
    Affinity selectionAffinity() const { return m_affinity; }
    std::optional<SelectionStep> selectionStep() const { return m_selectionStep; }
    bool isMovingCaretByKey() const { return m_movingCaretByKey; }
    QVariantMap typingAttributes() const override { return m_typingAttributes; }
    void setTypingAttributes(const QVariantMap &attributes) override { m_typingAttributes = attributes; }
    void refreshTypingAttributesForCaret();
    void scrollRangeToVisible(QHRange range) override;
    void keepCaretAtTypewriterPosition();
    // Scrolls the caret into view without typewriter scrolling.
    void ensureCaretVisible();
    // Selects, scrolls to and flashes the first occurrence of text; false when there is none.
    bool revealFirstOccurrence(const QString &text, bool skippingLabels);
    // Where text first occurs in in; skipping labels passes over occurrences followed by ":".
    static std::optional<qsizetype> firstOccurrence(const QString &in, const QString &text, bool skippingLabels);

    // ---- Commands ----
    // Runs the command named by selector ("deleteBackward:"); false when the view has no such
    // command.
    bool doCommandBySelector(const QString &selector);
    // Typed text: a replacement range of none means the selection.
    void insertText(const QString &text, std::optional<QHRange> replacementRange = std::nullopt);
    void insertTab();
    void insertBacktab();
    void indentRow();
    void outdentRow();
    void insertNewline();
    void deleteBackward();
    void deleteForward();
    void deleteWordBackward();
    void deleteToBeginningOfLine();
    void moveLeft();
    void performTextFinderAction();
    bool toggleFold(const QUuid &rowID, bool completely);

    // ---- The change gate and guarded edits ----
    bool shouldChangeTextInRange(QHRange range, const std::optional<QString> &replacement);
    bool shouldChangeTextInRanges(const QList<QHRange> &ranges, const QStringList &replacements) override;
    bool caretDeleteRemovesHoistRoot(QHRange range, const std::optional<QString> &replacement);
    bool unfoldBeforeReplacing(QHRange range, const QString &with);
    void didChangeText() override;
    void replaceCharactersDirectly(QHRange range, const QString &text);
    void deleteCharactersDirectly(QHRange range) { replaceCharactersDirectly(range, QString()); }
    void insertCharactersDirectly(const QString &text, qsizetype at) { replaceCharactersDirectly({ at, 0 }, text); }
    // Replaces range by text through the gate; no range check, no caret placement.
    bool guardedReplace(QHRange range, const QString &text);
    void beginUserAction() { ++m_userActionDepth; }
    void endUserAction();
    int userActionDepth() const { return m_userActionDepth; }
    std::optional<QUuid> paragraphID(qsizetype at) const;
    void restoreExpectedCaretAfterNewline();
    // Spelling marks: state 0 clears the range, else marks it unless spelling makes no sense there.
    void setSpellingState(int state, QHRange range);
    bool isContinuousSpellCheckingEnabled() const { return m_spellChecking; }
    void setContinuousSpellCheckingEnabled(bool enabled);
    QHEditorSpelling *spelling() const { return m_spelling.get(); }

    // ---- Predicates about the selection ----
    bool selectionIsInLiteralText() const;
    bool caretIsOnFoldedTable() const;
    bool isTaskParagraph(qsizetype at) const;
    bool isCodeFenceLine(qsizetype at) const;
    std::optional<QHRange> selectedNeatTableRange() const;
    std::optional<QHRange> hiddenTaskMarkerRange(qsizetype at) const;
    bool caretTouchesCodeFence() const;
    std::optional<QHRange> lastQuoteLevelRange() const;

    // ---- Neat tables (Markdown tables drawn as grids while Markdown is hidden) ----
    // The selection a key or command proposes, as the table rules take it: a caret inside a table
    // selects it, a selection reaching into one covers it or stops before it.
    QHRange adjustedForNeatTables(QHRange from, QHRange proposed) const;
    // When the proposed caret asks for an empty line beside a table that starts or ends the note,
    // inserts it and places the caret there; true when it did.
    bool makeRoomForNeatTable(QHRange from, QHRange proposed);
    // A press at a point of the viewport on or beside a neat table: selects the whole table, or
    // makes room above or below one at the edge of the note; true when it handled the press.
    bool handleNeatTableClick(QPointF viewportPoint);
    // A wheel event that belongs to a wide neat table and must not scroll the note.
    bool scrollNeatTableSideways(QWheelEvent *event);

    // ---- Copy, cut, paste and drops ----
    // The note's Markdown on the clipboard (whole tables, folded children, indentation as spaces)
    // with a deep link to the note or task.
    void copy();
    void cut();
    // Attachments first, then our Markdown, HTML turned into Markdown, plain text.
    void paste();
    void writeCopiedText(const QString &text, const std::optional<QString> &deepLink);
    bool selectionIsInTableRow() const;
    // One Markdown table pasted at a caret goes in as a block; true when the paste was taken.
    bool pasteTableAsBlock(const QString &text);
    std::optional<QString> deepLinkURL(QHRange range) const;
    // Line ends to line feeds; fully also no-break spaces to spaces and leading spaces to tabs.
    static QString normalizedPastedText(const QString &text, bool fully);
    // Files and pictures of the clipboard stored as attachments; true when it took the paste.
    bool pasteAttachments(const QMimeData *data);
    // Stores each file and inserts one reference line per stored file at range; true when
    // anything was inserted or reported.
    bool attachFiles(const QStringList &paths, QHRange range, const char *failureLog);
    void showAttachFailuresAlert(const QStringList &lines);
    void showUnsupportedFilesAlert(const QStringList &paths);
    static QString extensionList(const QSet<QString> &extensions);
    bool dragCarriesAttachableFiles(const QMimeData *data) const;
    static bool attachmentNameIsTaken(const QString &name, const std::optional<QString> &folder);

    // ---- The link editor ----
    struct MarkdownLink {
        QHRange range;
        QString text;
        QString url;
    };
    void showLinkEditor();
    std::optional<MarkdownLink> markdownLink(qsizetype at) const;
    QRectF linkEditorAnchorRect(QHRange range) const;
    void saveLink(const QString &title, const QString &url, QHRange range);
    void replaceLinkText(QHRange range, const QString &text);
    // What shows the link popover; main() registers it, tests put a fake in.
    static void setLinkEditorPresenter(QHLinkEditorPresenter *presenter);

    // ---- Block insertion ----
    struct InsertedBlock {
        qsizetype location = 0;
        QString text;
    };
    std::optional<InsertedBlock> insertBlock(const QString &block);
    void finishGutterRefresh(const QRect &rect);
    bool gutterRefreshPending() const { return m_gutterRefreshPending; }

    // ---- The model's view ----
    bool allowsUndo() const override;
    void breakUndoCoalescing() override;
    bool isFirstResponder() const override;
    QHUndoManager *undoManager() const override;
    void setFocusSuppressed(bool suppressed) override;
    void removeSpellingMarks(QHRange range) override;
    void refreshDecorations(std::optional<QHRange> range = std::nullopt) override;
    void invalidateWholeDisplay() override;

    // The composition under way (shown over the text, never in it) and where it stands.
    QString preeditText() const { return m_preedit; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QHEditorFindBar *findBar() const { return m_findBar; }
    // Spelling and grammar marks laid over the text.
    const QHTemporaryAttributes &temporaryAttributes() const { return QHTextStorageLayout::temporaryAttributes(); }
    // The name of the temporary attribute that marks a misspelt word.
    static QString spellingStateKey();

    // ---- Row moves and folds, animated (QHEditorTextViewRowMoves.cpp, QHEditorTextViewFolds.cpp) ----
    enum class FoldCommand { fold, unfold, foldCompletely, unfoldCompletely };
    // The "FoldAnimationEnabled" setting (on when never set): row moves and folds animate.
    static bool foldAnimationsEnabled();
    bool isEditingBikeOutline() const;
    QHRowMoveRule rowMoveRule() const;
    void moveRowUp() { moveRow(QHRowMoveDirection::up); }
    void moveRowDown() { moveRow(QHRowMoveDirection::down); }
    // Moves the selected rows one step, animated, as one undo step.
    void moveRow(QHRowMoveDirection direction);
    // The Move To choice: the selection and rule as they were when the list was shown.
    void moveRowsToTarget(const QUuid &targetID, QHMoveToMode mode, QHRange selection, QHRowMoveRule rule);
    void moveRowsToTarget(const QUuid &targetID, QHMoveToMode mode)
    {
        moveRowsToTarget(targetID, mode, selectedRange(), rowMoveRule());
    }
    // A redraw for a move, a beep and the core's sentence for a refusal.
    void applyRowMoveOutcome(const QHRowMoveOutcome &outcome);
    // Makes the core replay folds and row moves of undo and redo through this view.
    void installReplayHooks(QHDocumentCore &core);
    void replayRowMove(const QHRowMoveReplay &replay, QHDocumentCore &core, const std::function<void()> &perform);
    void replayFold(const QHFoldReplay &replay, QHDocumentCore &core, const std::function<void()> &perform);
    // The characters that folding the row at index hides.
    std::optional<QHRange> foldRange(qsizetype index) const;
    // Run perform (the core's fold or unfold of the row at index) inside the animation.
    void animateFold(qsizetype index, const QRectF &visibleRect, const std::function<void()> &perform);
    void animateUnfold(qsizetype index, const QRectF &visibleRect, const std::function<void()> &perform);
    // Folds or unfolds the caret's row; true when the core changed a fold.
    bool performFoldCommand(FoldCommand command);
    // After a fold: a note that became too short to stay scrolled where it was keeps its place,
    // then eases to its new end.
    void keepScrollOffsetAfterFold(qreal previousOriginY);
    qreal pendingFoldInset() const { return m_pendingFoldInset; }
    void keepCaretOutOfNeatTable(qsizetype index);
    // Geometry of the animations, in content coordinates (the viewport scrolled back).
    QRectF visibleTextRect() const;
    // The full-width band of the lines of range; none for an empty range or one without lines.
    std::optional<QRectF> rowBand(QHRange range);
    // The rectangle of range's characters; empty for an empty range.
    QRectF characterRect(QHRange range);
    // A picture of the text in rect; none when rect is empty.
    QPixmap snapshot(const QRectF &rect);
    QColor editorBackgroundColor() const;

    // ---- The pointer: clicks, hover, links and menus ----
    void setPictureHandler(QHEditorPictureHandler *handler) { m_pictureHandler = handler; }
    QHEditorPictureHandler *pictureHandler() const { return m_pictureHandler; }
    void setTableHandler(QHEditorTableHandler *handler) { m_tableHandler = handler; }
    QHEditorTableHandler *tableHandler() const { return m_tableHandler; }
    void setExternalDocuments(QHEditorExternalDocuments *documents) { m_externalDocuments = documents; }
    // Another pane lies over the editor: the pointer does no hover work.
    bool isCovered() const { return m_isCovered; }
    void setCovered(bool covered) { m_isCovered = covered; }
    // Stops a pending hover preview, forgets the hovered link and picture, closes a shown preview.
    void cancelHoverPreview();
    // No row is hovered and no fade runs.
    void resetParagraphHover();
    // The caret's rectangle as drawn: never taller than the used part of its line.
    QRectF insertionPointRect(const QRectF &caret) const;
    // The open hover preview, link or picture alike.
    QHPopover *hoverPreview() const;
    // The image Markdown covering a character: its reference and its characters.
    struct ImageMarkup {
        QString reference;
        QHRange range;
    };
    std::optional<ImageMarkup> imageMarkup(qsizetype index) const;
    // A click on a link (the "link" attribute's value) at the character.
    void clickedOnLink(const QVariant &link, qsizetype index);
    // Selects the first occurrence of text in the note, unfolding the row that hides it.
    void jumpToFootnote(const QString &text, bool skippingLabels);
    bool hasBacklink(qsizetype at) const;
    // A press in the handle zone of a row that can be dragged leaves this for the row drag.
    struct RowDragState {
        bool isDraggingParagraph = false;
        qsizetype draggedParagraphIndex = -1;
        QPointF dragStartPoint;
        bool dragDidExceedThreshold = false;
        qsizetype currentDropLocation = -1;
        qsizetype previousDropLocation = -1;
        std::optional<QHRowDrag> rowDrag;
    };
    const RowDragState &rowDragState() const { return m_rowDrag; }
    // The menu a secondary click at the point (viewport coordinates) shows; the caller owns it.
    QMenu *menuForEvent(QPoint position, Qt::KeyboardModifiers modifiers);
    // Whether the menu item (its object name the action's selector) is enabled.
    bool validateMenuItem(const QString &selector, const QVariant &operand = {}) const;
    // The link a backlink menu was built for, until one of its actions runs.
    struct ContextMenuBacklink {
        QHBlTarget target;
        QHRange range;
    };
    const std::optional<ContextMenuBacklink> &contextMenuBacklink() const { return m_contextMenuBacklink; }
    // The menus' actions, by selector.
    void openBacklinkNote();
    void copyBacklinkURL();
    void removeBacklink();
    void editTable();
    void deleteSelection();

    // Theme and settings observers.
    void themeChanged();
    void editorSettingsChanged();

    // ---- Helper panels and typed triggers ----
    // The panels' state (anchors, the palette's flags); the panels are made on first use.
    QHEditorPanelState &panelState();
    std::optional<QHBacklinkHelperPanel::ExternalContext> backlinkExternalContext() const;
    // Replaces the "[[" and the text typed after it by text.
    void replaceBacklinkTrigger(const QString &text);
    // Deletes the "/" before anchor and the text typed after it.
    void removePaletteTrigger(qsizetype anchor);
    // Closes all six panels.
    void dismissHelperPanels();
    // A mouse-down in the text closes the tag, link and date helpers and the palette.
    void dismissHelperPanelsForMouseDown();
    // The path of target relative to the folder of base, percent-encoded.
    static QString relativeLinkPath(const QString &base, const QString &target);
    void tagHelperDidComplete(const QString &path) override;
    void tagHelperDidCommit(const QString &path) override;
    void tagHelperDidDismiss() override;
    void backlinkHelperDidChooseNote(const QString &title, const QUuid &id) override;
    void backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &entry) override;
    void backlinkHelperDidCommitText(const QString &text) override;
    void backlinkHelperDidDismiss() override;
    void datePickerDidDismiss() override;
    void commandPaletteDidDismiss() override;
    void projectPickerDidDismiss() override;
    void contextPickerDidCancel() override;
    // The date picker at the caret (from the palette); latest limits the days it offers.
    void showDatePicker(const std::optional<QDate> &latest = std::nullopt, const QString &caption = QString());

    // ---- Task metadata ----
    // Sets, or with an empty value removes, one "key:value" word of the caret's line.
    void setTaskMetadata(const QString &key, const QString &value);
    void datePickerDidPick(const QDate &date) override;
    // Sets the caret task's scheduled day (none removes it), refused after its due day.
    void applyScheduledDate(const std::optional<QDate> &date);
    // A project choice becomes the line's project word; the other choices write nothing.
    void projectPickerDidChoose(const QHProjectPickerChoice &choice) override;
    void contextPickerDidChoose(const QStringList &contexts) override;
    // A short message below the caret for a few seconds.
    void showTransientMessage(const QString &text);

    // ---- Palette commands and snippets ----
    void commandPaletteDidSelect(const QHCommandItem &item) override;
    // The commands the palette sends to the window run when their menu items are enabled.
    bool commandPaletteCanRun(const QHCommandItem &item) const override;
    void insertSnippet(const QString &text, qsizetype caretOffset, bool caretAtEnd);
    void applyLinePrefix(const QString &prefix);
    void insertCommentBlock();
    void insertFootnote();
    void insertCodeFence();
    void wrapSelectionInCodeFence();
    std::optional<QString> caretTaskLine() const;
    QStringList caretTaskContexts() const;

    // ---- Rows of an outline file ----
    void setBikeRowAttribute(const QString &name, const std::optional<QString> &value, const QUuid &rowID);
    std::optional<QUuid> paragraphIDForBikeRowID(const QString &bikeRowID) const;
    bool setBikeRowStatus(const QString &status, const QString &bikeRowID);
    void setBikeAttachmentMode(QHBikeAttachmentMode mode, const QString &source, const QUuid &rowID);

signals:
    // Every change of the selection, a caret an edit carried along included: that one is told
    // once the edit is over, when the text, its rows and the caret agree.
    void selectionChanged();
    // The characters changed, by typing or by a change the view did not make (a reload, an outside
    // edit), also where the selection stays where it was.
    void textChanged();
    // A beep: a refusal of the view.
    void beeped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class QHEditorTextViewAccessible;

    void processEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength) override;
    void attachStorage(QHTextStorage *storage);
    void applyTheme();
    void beep();
    void notice(const QString &message);
    QHTypingUndo *typingUndo();

    // The plain text view's own behaviour, under the editor's rules.
    bool baseShouldChangeText(QHRange range, const QString &replacement);
    bool baseInsertText(const QString &text, QHRange range);
    void baseDelete(QHRange range);
    enum class TextUnit { character, word, paragraph };
    // Where a move by one unit from position ends; a line break is always one step.
    qsizetype boundary(qsizetype position, TextUnit unit, bool forward) const;
    // Deletes the selection, or from the caret to the next boundary of the unit.
    void baseDeleteByUnit(TextUnit unit, bool forward);
    void baseDeleteToBeginningOfLine();
    bool baseMove(const QString &selector);
    void baseKeyDown(QKeyEvent *event);

    // After a deletion: the mark of an emptied storage and the composition dropped.
    void markEmptiedStorage();
    // Sets the caret to position (not past the text) unless it is there, and keeps it at the
    // typewriter position.
    void correctCaret(qsizetype expected);
    void keyDown(QKeyEvent *event);
    void deleteBackwardRunning(int depth);
    void doMoveCommand(const QString &selector);
    void closeUnpairedCodeFence();
    struct CodeFenceContext {
        qsizetype paragraph = 0;
        qsizetype caret = 0;
        QRect anchor;
    };
    std::optional<CodeFenceContext> codeFenceLanguageContext(std::optional<QHRange> replacementRange) const;
    void showCodeBlockLanguagePicker(const CodeFenceContext &context, const QString &typed);
    // A drag of files the editor attaches or refuses with an alert.
    bool acceptsFileDrag(const QMimeData *data) const;
    // Attaches or refuses the files of a drop; false leaves the drop to the text drop.
    bool dropFiles(QDropEvent *event);
    void deleteSelectedNeatTable();
    void editSelectedNeatTable();
    // Copies a whole selected neat table in the forms spreadsheets read; false when none is.
    bool copySelectedNeatTable();
    // The viewport point in the layout manager's view coordinates.
    QPointF layoutManagerPoint(QPointF viewportPoint) const;
    void shiftNeatTable(const QList<QHNeatTableLayout::Row> &rows, const QHNeatTableLayout &layout, qreal dx);
    std::optional<Paragraph> paragraphAtSelection() const;
    std::optional<Paragraph> paragraphAt(qsizetype index) const;
    bool insertionIsAtSelection(std::optional<QHRange> replacementRange) const;

    // Geometry.
    QPointF contentOffset() const;
    QRectF caretRectInView(qsizetype index) const;
    // Scrolls as little as shows the caret's place at location, once the lines that will show
    // are laid out.
    void scrollToShow(qsizetype location);
    qsizetype indexAtViewPoint(QPointF point) const;
    void updateScrollBars();
    void selectFromDrag(qsizetype index);
    void autoscroll();

    std::weak_ptr<macOSDocumentModel> m_model;
    macOSDocumentModel *m_registeredWith = nullptr;
    QHEditorTextViewDelegate *m_editorDelegate = nullptr;
    QHEditorViewControl *m_viewControl = nullptr;
    QHCodeLanguagePicker *m_languagePicker = nullptr;
    std::unique_ptr<macOSLayoutManager> m_layoutManager;
    QHEditorTextViewImages *m_images = nullptr;
    std::unique_ptr<QHEditorViewLayout> m_ownLayout;
    QHEditorViewLayout *m_layout = nullptr;
    QPointer<QHUndoManager> m_undoManager;
    std::unique_ptr<QHTypingUndo> m_typingUndo;
    QHUndoManager *m_typingUndoManager = nullptr;
    bool m_editable = true;

    QHRange m_selection;
    // An edit moved the selection and the listeners have not been told yet.
    bool m_selectionMovedByEdit = false;
    // The end of the selection that stays put while the selection is extended.
    qsizetype m_anchor = 0;
    Affinity m_affinity = Affinity::downstream;
    QVariantMap m_typingAttributes;
    // The horizontal position kept across up and down moves.
    std::optional<qreal> m_goalX;

    QPointer<QWidget> m_topAccessory;
    qreal m_topAccessoryHeight = 0;
    qreal m_bottomOverscroll = 0;
    bool m_isFittingTopAccessory = false;
    QMarginsF m_inset { 8, 16, 8, 16 };
    QTimer m_reRenderDebounce;
    bool m_isOpeningHoverPreview = false;
    bool m_focusSuppressed = false;

    bool m_movingCaretByKey = false;
    std::optional<SelectionStep> m_selectionStep;
    bool m_pendingBeginNewParagraph = false;
    bool m_returnUndoGroupOpen = false;
    std::optional<QHRange> m_continuationCursorPosition;
    std::optional<qsizetype> m_expectedCursorAfterNewline;
    // Compared only, never followed: the storage the last deletion emptied.
    const QHTextStorage *m_deleteEmptiedStorage = nullptr;
    // After a space completed "- [" into "- [ ] ": what the user typing the box out in full still
    // types ("] "), stepped over rather than written a second time, while the caret stays put.
    struct TaskBoxTail {
        const QHTextStorage *storage = nullptr; // compared only
        qsizetype caret = 0;
        qsizetype length = 0;
        QString rest;
    };
    std::optional<TaskBoxTail> m_taskBoxTail;
    int m_userActionDepth = 0;
    bool m_gutterRefreshPending = false;

    // The text as assistive technology was last told it.
    QString m_accessibleText;

    // Input methods.
    QString m_preedit;
    int m_preeditCursor = 0;

    // Mouse.
    bool m_dragSelecting = false;
    QPoint m_lastMousePosition;
    QTimer m_autoscrollTimer;
    // Dragging the selected text: where the press was, and the range while its drag runs.
    std::optional<QPoint> m_textDragStart;
    std::optional<QHRange> m_draggedRange;
    void startTextDrag();
    // Double and triple clicks select words and lines.
    int m_clickCount = 0;
    QElapsedTimer m_clickTimer;

    bool m_spellChecking = true;
    // The layout draws the selection, and the spelling marks, itself.
    bool m_layoutShowsSelection = false;
    bool m_layoutShowsSpelling = false;
    std::unique_ptr<QHEditorSpelling> m_spelling;
    QHEditorFindBar *m_findBar = nullptr;
    bool m_caretVisible = true;
    QTimer m_caretBlink;

    // Helper panels.
    std::optional<QRect> panelAnchorRect() const;
    // Offers a key to the open panels; true when one used it.
    bool offerKeyToPanels(QKeyEvent *event);
    // The panels' stages after typed text was inserted.
    void runTypedTriggers(const QString &text);
    void openCommandPalette();
    void closeCommandPalette();
    void closeTagHelper();
    void closeBacklinkHelper();
    void closeDatePicker();
    // Backspace: closes an idle palette and answers which panels were anchored; afterwards the
    // anchored ones follow the text.
    unsigned beginPanelDeletion();
    void endPanelDeletion(unsigned anchored);
    QHCommandContext paletteContext() const;
    std::unique_ptr<QHEditorPanelState> m_panels;
    // The pointer's targets (QHEditorTextViewMouse.cpp), hover (QHEditorTextViewHover.cpp) and
    // menus (QHEditorTextViewMenu.cpp).
    void setUpPointer();
    bool dispatchMouseDown(QMouseEvent *event);
    bool isReadOnlyNote() const;
    std::optional<qsizetype> clickedCharacter(QPointF viewPoint) const;
    // The paragraph holding the character, its line break included.
    QHRange paragraphRangeAt(qsizetype character) const;
    // After a fold or hoist: the whole text is laid out again.
    void relayoutAfterRowChange();
    bool editTableOnDoubleClick(QMouseEvent *event);
    bool handleHoistArrowClick(QMouseEvent *event);
    bool handleFoldTriangleClick(QMouseEvent *event);
    bool handleBikeGlyphClick(QMouseEvent *event);
    bool beginRowDragOnHandle(QMouseEvent *event);
    bool handleTaskCheckboxClick(QMouseEvent *event);
    void refreshIndexAfterCheckbox();
    QHEditorPictureHandler *m_pictureHandler = nullptr;
    QHEditorTableHandler *m_tableHandler = nullptr;
    QHEditorExternalDocuments *m_externalDocuments = nullptr;
    RowDragState m_rowDrag;
    // The row drag (QHEditorTextViewRowDrag.cpp).
    void continueRowDrag(QPointF viewportPoint);
    void beginRowDrag();
    void makeDragSnapshot(const QString &text, QHRange range, int lineCount);
    void autoscrollRowDrag(QPointF viewportPoint);
    void startDragAutoscroll(int step);
    void stopDragAutoscroll();
    void updateDropLocation(QPointF viewportPoint);
    void finishRowDrag();
    void endRowDrag();
    QPointer<QWidget> m_dragSnapshotView;
    QPointer<QWidget> m_dropIndicatorView;
    QPointer<QTimer> m_dragScrollTimer;
    // Extra room below the text kept after a fold near the end, and the part of it still shown.
    qreal m_pendingFoldInset = 0;
    qreal m_foldInsetShown = 0;
    void releasePendingFoldInset(qreal need);
    // Folds or unfolds the row at index (its range given), animated, keeping the scroll position.
    void toggleFoldAnimated(qsizetype index, QHRange range);
    // The editor's layout manager when the layout is its own; null otherwise.
    macOSLayoutManager *rowLayoutManager() const;
    // A row move's outcome as the log writes it.
    static QString describeRowMoveOutcome(const QHRowMoveOutcome &outcome);
    // A press on a link follows it at the release unless the pointer dragged.
    std::optional<qsizetype> m_pressedLinkIndex;

    void hoverStep(QPointF position);
    // After a scroll or resize: the row hover follows the pointer (no previews).
    void refreshHoverAtMouseLocation();
    std::optional<qsizetype> updateParagraphHover(QPointF position);
    void setHoveredParagraph(std::optional<qsizetype> characterIndex);
    void startHoverFade(bool appearing, bool fromNone);
    void hoverFadeStep();
    bool hoverPreviewIsBlocked() const;
    void showLinkHoverPreview(const std::optional<QUuid> &noteID, const QString &title, qsizetype index);
    void showImageHoverPreview(const QString &reference, QHRange range);
    void showHoverPreview(QHPopover *popover, QHRange anchorRange);
    void openTitleLink(qsizetype index);
    bool m_isCovered = false;
    QTimer m_backlinkHoverTimer;
    std::function<void()> m_hoverAction;
    std::optional<QString> m_lastHoveredBacklink;
    std::optional<QString> m_lastHoveredImageReference;
    QPointer<QHPopover> m_backlinkPopover;
    QTimer m_hoverFadeTimer;
    QElapsedTimer m_hoverFadeClock;

    QMenu *neatTableMenu(QPointF viewportPoint, Qt::KeyboardModifiers modifiers);
    QMenu *imageMenu(qsizetype index);
    QMenu *backlinkMenu(qsizetype index);
    QMenu *standardMenu();
    // Hunspell's guesses for a misspelt word under the pointer, first in the menu.
    void addSpellingSuggestions(QMenu *menu, qsizetype index);
    QMenu *outlineRowMenu(qsizetype index);
    void addTextEditingItems(QMenu *menu);
    std::optional<ContextMenuBacklink> m_contextMenuBacklink;
    // The wide neat table holding the current sideways gesture, and the trackpad swipe under way.
    std::optional<QList<QHNeatTableLayout::Row>> m_sidewaysTableRows;
    qreal m_swipeAccumulatedDeltaX = 0;
    bool m_swipeIsTracking = false;
    bool m_swipeFired = false;
    static constexpr qreal swipeThreshold = 40;
};
