#pragma once
// The interactive model of one open board: the live document and the one last committed, undo
// steps of commits, the tool, the selection, pointer gestures and what lies under a point, the
// board's keys and frames, the inline text edit, the boards the folder holds and where the view
// stands. Main thread only; it talks to the window side only through its delegate.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"
#include "QHCore/Canvas/QHCanvasGeometry.h"
#include "QHCore/CanvasCards/QHCanvasCardLayout.h"
#include "QHCore/Whiteboards/QHWhiteboardActions.h"
#include "QHCore/Whiteboards/QHWhiteboardOutlineRow.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHPlatform/QHDelayedCall.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskActions.h"
#include "QHCore/CanvasCards/QHWhiteboardTaskListContent.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QFlags>
#include <QObject>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class QHUndoManager;
class QHWhiteboardController;
class QHWhiteboardSession;

// The tools of the board's top bar.
struct QHWhiteboardTool {
    enum class Kind { shape, select, hand, text, line, arrow, frame };
    Kind kind = Kind::select;
    // Only for the shape tool.
    QHCanvasShape shape = QHCanvasShape::rectangle;

    static QHWhiteboardTool shapeTool(QHCanvasShape shape) { return { Kind::shape, shape }; }
    static QHWhiteboardTool of(Kind kind) { return { kind, QHCanvasShape::rectangle }; }
    // The tool a one-letter key chooses (V H T L R O P F, Shift+L the arrow), in any case.
    static std::optional<QHWhiteboardTool> forKey(const QString &key, bool shift);
    QString hint() const;
    friend bool operator==(const QHWhiteboardTool &a, const QHWhiteboardTool &b)
    {
        return a.kind == b.kind && (a.kind != Kind::shape || a.shape == b.shape);
    }
};

enum class QHWhiteboardModifier { shift = 1, option = 2, command = 4, control = 8 };
Q_DECLARE_FLAGS(QHWhiteboardModifiers, QHWhiteboardModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(QHWhiteboardModifiers)

enum class QHWhiteboardCursor { arrow, crosshair, openHand, closedHand, resize, pointer };

// The inline edit of a card's text or of a connector's label, and where its text view starts:
// the rectangle in view coordinates, the font size in view points.
struct QHWhiteboardTextEdit {
    // The card whose text is edited; empty for a label.
    QString node;
    QString text;
    // The connector whose label is edited; empty for a card.
    QString edge;
    QRectF frame;
    double fontSize = 16;
    bool isCentered = false;
    bool isSingleLine = false;

    bool isLabel() const { return !edge.isEmpty(); }
    bool operator==(const QHWhiteboardTextEdit &) const = default;
};

// A request to name a frame: where its label is in view coordinates, and what it is called.
struct QHWhiteboardFrameNaming {
    QString frameID;
    bool isNew = false;
    QString currentName;
    QRectF labelRect;
    bool operator==(const QHWhiteboardFrameNaming &) const = default;
};

class QHWhiteboardControllerDelegate {
public:
    virtual ~QHWhiteboardControllerDelegate() = default;
    // The document changed in a way that must be saved.
    virtual void whiteboardDocumentDidChange(QHWhiteboardController &controller) = 0;
    // Anything the window shows may have changed.
    virtual void whiteboardStateDidChange(QHWhiteboardController &controller) { Q_UNUSED(controller); }
    // Requests of the board; a host answers those it can show.
    virtual void whiteboardBeginTextEdit(QHWhiteboardController &controller, const QHWhiteboardTextEdit &edit)
    {
        Q_UNUSED(controller);
        Q_UNUSED(edit);
    }
    // Close the inline editor and hand its text to endEditing().
    virtual void whiteboardEndTextEdit(QHWhiteboardController &controller) { Q_UNUSED(controller); }
    virtual void whiteboardOpenNote(QHWhiteboardController &controller, const QUuid &note)
    {
        Q_UNUSED(controller);
        Q_UNUSED(note);
    }
    // A link clicked inside a card's text.
    virtual void whiteboardOpenLink(QHWhiteboardController &controller, const QString &target)
    {
        Q_UNUSED(controller);
        Q_UNUSED(target);
    }
    virtual void whiteboardOpenBoard(QHWhiteboardController &controller, const QString &file)
    {
        Q_UNUSED(controller);
        Q_UNUSED(file);
    }
    virtual void whiteboardOpenAttachment(QHWhiteboardController &controller, const QString &file)
    {
        Q_UNUSED(controller);
        Q_UNUSED(file);
    }
    virtual void whiteboardOpenWebLink(QHWhiteboardController &controller, const QUrl &url)
    {
        Q_UNUSED(controller);
        Q_UNUSED(url);
    }
    virtual void whiteboardNameFrame(QHWhiteboardController &controller, const QHWhiteboardFrameNaming &naming)
    {
        Q_UNUSED(controller);
        Q_UNUSED(naming);
    }
    // The board's own menu at a view point (a secondary click on empty board or a frame's body).
    virtual void whiteboardShowBoardMenu(QHWhiteboardController &controller, const QPointF &point)
    {
        Q_UNUSED(controller);
        Q_UNUSED(point);
    }
    // A card's outline, anchored at its control button (view coordinates).
    virtual void whiteboardShowOutline(QHWhiteboardController &controller, const QString &node, const QRectF &anchor)
    {
        Q_UNUSED(controller);
        Q_UNUSED(node);
        Q_UNUSED(anchor);
    }
    // Makes a note of the title and body and answers, once and on the main thread, its id and the
    // file name a note card stores; none when no note was made.
    virtual void whiteboardCreateNote(QHWhiteboardController &controller, const QString &title, const QString &body,
        std::function<void(std::optional<std::pair<QUuid, QString>>)> done)
    {
        Q_UNUSED(controller);
        Q_UNUSED(title);
        Q_UNUSED(body);
        done(std::nullopt);
    }
    // A task row's menu, anchored at its menu button or at the click (view coordinates).
    virtual void whiteboardShowTaskMenu(QHWhiteboardController &controller, const QHTaskListItem &task, const QRectF &anchor)
    {
        Q_UNUSED(controller);
        Q_UNUSED(task);
        Q_UNUSED(anchor);
    }
    // Opens the task's note at the task.
    virtual void whiteboardOpenTask(QHWhiteboardController &controller, const QHTaskListItem &task)
    {
        Q_UNUSED(controller);
        Q_UNUSED(task);
    }
    // The task editor beside the task's row (view coordinates).
    virtual void whiteboardEditTask(QHWhiteboardController &controller, const QHTaskListItem &task, const QRectF &anchor)
    {
        Q_UNUSED(controller);
        Q_UNUSED(task);
        Q_UNUSED(anchor);
    }
    // The Tasks view on a card's tab, narrowed to its project when it has one.
    virtual void whiteboardShowTasksView(
        QHWhiteboardController &controller, QHTaskLists::Tab tab, const std::optional<QString> &project)
    {
        Q_UNUSED(controller);
        Q_UNUSED(tab);
        Q_UNUSED(project);
    }
};

class QHWhiteboardController {
public:
    static constexpr double minimumZoom = 0.1;
    static constexpr double maximumZoom = 4.0;
    // Below this scale a scroll never goes into a card.
    static constexpr double minimumCardScrollZoom = 0.4;
    // A scrolled card is laid out further when less than this much of its body is left below
    // the visible part, and then this far past its offset.
    static constexpr double cardLayoutMargin = 600;
    static constexpr double cardLayoutReach = 2500;
    // Offsets of Duplicate and the margin of Wrap in Frame, in board points.
    static constexpr double duplicateOffset = 24;
    static constexpr double frameMargin = 24;

    // What lies under a point, in the order the hit test tries.
    struct Hit {
        enum class Kind { cardControl, fold, link, side, resize, edge, node, frameLabel, taskRow, showAll, none };
        Kind kind = Kind::none;
        // The card, connector or frame.
        QString id;
        // The heading of a fold, the target of a link.
        QString detail;
        QHCanvasSide side = QHCanvasSide::top;
        QUuid task;
        QHCanvasCardLayout::TaskRowPart part = QHCanvasCardLayout::TaskRowPart::row;

        static Hit of(Kind kind, const QString &id = {})
        {
            Hit hit;
            hit.kind = kind;
            hit.id = id;
            return hit;
        }
        bool operator==(const Hit &) const = default;
    };

    // The pointer gesture in progress. Board points unless named view points.
    struct PanGesture {
        QPointF start; // view
        QPointF offset;
    };
    struct MoveGesture {
        QSet<QString> ids;
        QHash<QString, QPointF> origin;
        QPointF start;
        bool moved = false;
        QString hit;
        bool wasSelected = false;
        // Copies made in place by an Alt-press, removed again when the press never moves, and
        // the selection they were made of.
        QSet<QString> copies;
        QSet<QString> originals;
    };
    struct ResizeGesture {
        QString id;
        QRectF frame;
        QPointF start;
        // The node as it was at the press: Escape puts it back.
        QHCanvasNode before;
    };
    struct ConnectGesture {
        QString from;
        std::optional<QHCanvasSide> side;
        QPointF current;
        std::optional<QString> drop;
        bool arrow = true;
    };
    struct MarqueeGesture {
        QPointF start;
        QPointF current;
        QSet<QString> base;
    };
    struct RubberBandGesture {
        // None for a frame.
        std::optional<QHCanvasShape> shape;
        QPointF start;
        QPointF current;
    };
    struct TapGesture {
        QPointF start; // view
        Hit hit;
    };
    struct PressGesture {
        QString node;
        Hit hit;
        QPointF start; // view
        QPointF world;
        QHWhiteboardModifiers modifiers;
    };
    using Gesture = std::variant<PanGesture, MoveGesture, ResizeGesture, ConnectGesture, MarqueeGesture,
        RubberBandGesture, TapGesture, PressGesture>;

    QHWhiteboardController();
    // The status holds of task-list rows on this clock and its timers.
    explicit QHWhiteboardController(QHTaskStatusHold::Services holdServices);
    ~QHWhiteboardController();
    QHWhiteboardController(const QHWhiteboardController &) = delete;
    QHWhiteboardController &operator=(const QHWhiteboardController &) = delete;

    QHWhiteboardControllerDelegate *delegate = nullptr;
    QPointer<QHUndoManager> undoManager;
    QPointer<QHWhiteboardSession> session;
    // The scene the board is drawn in, owned by the board view; the overlay and the selected
    // connector go to it, and connector and frame labels are hit where it drew them.
    QPointer<QHWhiteboardScene> scene;
    bool isReadOnly = false;
    bool isScratch = false;
    // Input comes from touch: larger handles, no hover handles.
    bool touchMode = false;

    // Edits change the document in place and then commit.
    const QHCanvasDocument &document() const { return m_document; }
    QHCanvasDocument &document() { return m_document; }
    const QHCanvasDocument &committed() const { return m_committed; }
    const QSet<QString> &selectedNodes() const { return m_selectedNodes; }
    const std::optional<QString> &selectedEdge() const { return m_selectedEdge; }
    // Sets the selection (cards, or one connector) and redraws the overlay; tells the delegate.
    void select(const QSet<QString> &nodes);
    void selectEdge(const QString &edge);

    // A whole document in place of the current one, without an undo step and without asking
    // for a save; unless keepUndo, this board's undo steps go.
    void replaceDocument(const QHCanvasDocument &document, bool keepUndo);
    // Ends an edit: an undo step under the name, and the delegate told to save. Nothing when
    // the document did not change.
    void commit(const QString &actionName);

    // True while a text edit is open or a gesture runs: an outside change then waits.
    bool isInteracting() const { return m_editing.has_value() || m_gesture.has_value(); }
    const std::optional<QHWhiteboardTextEdit> &editing() const { return m_editing; }
    // The text typed so far into the open edit; the card is drawn with it.
    const std::optional<QString> &editingLiveText() const { return m_editingLiveText; }
    void setEditingLiveText(const std::optional<QString> &text);
    // Opens the inline edit of a text card; other cards are not edited.
    bool beginTextEditing(const QString &node);
    // Stores the edited text ("Edit Text"); a text card left empty is removed ("Delete").
    void endEditing(const QString &text);
    // Asks the host to close the inline edit, when one is open.
    void finishTextEditing();

    // Adds an attachment card centred on a board point, its height from the picture's measured
    // size, selected, as one step ("Add Picture", "Add PDF"); the new card's id. Nothing on a
    // read-only board, for a type a card cannot show, or for an absolute path unless the board
    // is a scratch board.
    std::optional<QString> addAttachment(const QString &file, const QPointF &boardPoint, const std::optional<QSizeF> &size);
    // A 300 × 230 link card for the address centred on a board point, selected, as one step under
    // the name; none on a read-only board.
    std::optional<QString> addWebLink(const QString &url, const QPointF &boardPoint, const QString &undoName);

    // The clipboard (QHWhiteboardControllerClipboard.cpp). The selected cards, with the connectors
    // between them, as board file text; none when no card is selected (or, on a sample board, only
    // note cards and its own dropped files are). Read-only boards copy too.
    std::optional<QByteArray> copiedSelection() const;
    // "Paste": the cards of board file text as new cards with new ids, centred on a view point and
    // selected. False, with nothing changed, on a read-only board, for bytes that are no board, or
    // when no card is left (a sample board takes no note or board cards).
    bool paste(const QByteArray &data, const QPointF &viewPoint);
    // "Paste": one web address as a link card, any other text as a text card, centred on a view
    // point; nothing for a text of spaces and line breaks or on a read-only board.
    void pasteText(const QString &text, const QPointF &viewPoint);
    // ---- Adding cards (QHWhiteboardControllerAdding.cpp) ----
    // One note card per note the source finds, in the given order: a column 300 wide centred on
    // the view point, its first top 60 above it, 40 apart, each at its natural height, selected,
    // as one step ("Add Note"). Then done gets the new cards (none when nothing was added). Nothing
    // on a read-only or sample board or without a note source, and the same once the board has
    // become so, or closed, while the source was asked.
    void addNotes(const QList<QUuid> &ids, const QPointF &point, std::function<void(const QStringList &)> done = {});
    // "Add Whiteboard": a board card centred on a view point, selected; none on a read-only or
    // sample board.
    std::optional<QString> addBoard(const QString &file, const QPointF &point);
    // Turn into Note: the host makes a note of the text card's first line and the rest, and the
    // card becomes that note's card ("Turn into Note"). A card gone meanwhile is left alone.
    void turnIntoNote(const QString &id);
    // The note's title and body a text card turns into.
    static std::pair<QString, QString> noteTextOf(const QString &text);
    // The height a new note card gets for its note, within 90...420; the host lays cards out with
    // its own tag styles and pictures, else the scene's palette alone is used.
    std::function<double(const QHCanvasNode &node, const QHCanvasNoteContent &content)> naturalNoteHeight;

    // The file names of the boards in the board's folder, in any case.
    void setKnownBoards(const QStringList &names);
    const std::optional<QSet<QString>> &knownBoards() const { return m_knownBoards; }
    // A board card whose board is not among the known boards.
    bool boardIsMissing(const QHCanvasNode &node) const;

    // Where note cards take their contents; without one every note card shows its note missing.
    std::shared_ptr<QHWhiteboardNoteSource> noteSource;
    // Every note card of the document, in order, as the note source resolves it.
    QList<QHWhiteboardNoteRef> noteReferences() const;
    // What each note card shows, by node id.
    const QHash<QString, QHWhiteboardNoteInfo> &noteInfo() const { return m_noteInfo; }
    // The answer of the note source. Cards take their notes' ids and file names without an undo
    // step or a save of their own: the next save writes them. A card awaiting its note keeps its
    // provisional contents until the answer holds it.
    void setNoteInfo(const QHash<QString, QHWhiteboardNoteInfo> &info);
    // A card just turned into a note shows these contents until the source knows the note.
    void awaitNote(const QString &node, const QHWhiteboardNoteInfo &provisional);
    // Opens the note a note card stands for; nothing for any other card.
    void openNote(const QString &node);
    // The card layouts the board is drawn with, by card (the board view lays cards out).
    const QHash<QString, QHCanvasCardLayout> &layouts() const { return m_layouts; }
    void setLayouts(const QHash<QString, QHCanvasCardLayout> &layouts);
    // A card's rectangle as drawn: its place with the size of its layout, else its own size.
    QRectF cardFrame(const QHCanvasNode &node) const;
    // The selection, handles, live connector, marquee and previews, to the scene.
    void refreshOverlay();
    const QHWhiteboardScene::Overlay &overlay() const { return m_overlay; }

    // A board point p shows at p × scale + offset.
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QPointF toBoard(const QPointF &view) const { return (view - m_offset) / m_scale; }
    QPointF toView(const QPointF &board) const { return board * m_scale + m_offset; }
    QRectF toView(const QRectF &board) const;
    bool viewWasMoved() const { return m_viewWasMoved; }
    // A new size of the view fits the board again until the view has been moved.
    void setViewSize(const QSizeF &size);
    void setView(double scale, const QPointF &offset, bool moved);
    // Zooms (never beyond 1) and scrolls so that all cards, or the given ones, fit the view.
    void fit(bool markMoved, const std::optional<QSet<QString>> &only = std::nullopt);
    QSizeF viewSize() const { return m_viewSize; }
    // Moves the board by a distance in view points; the board scrolls without bounds.
    void scroll(const QSizeF &delta);
    // One step of a scroll gesture at a view point. The first step chooses what the gesture
    // moves: the body of the one selected card when it holds more than it shows, else the board.
    void scroll(const QSizeF &delta, const QPointF &point, bool isNewGesture);
    // The rest of the gesture moves the board.
    void scrollGoesToBoard() { m_scrollTarget.reset(); }
    const std::optional<QString> &scrollTarget() const { return m_scrollTarget; }
    // How far a card's body is scrolled.
    double scrollOffset(const QString &id) const;
    const QHash<QString, double> &cardOffsets() const { return m_cardOffsets; }
    // Asked to lay a scrolled card out down to the reach (board points below its body's top);
    // the host lays it out and hands the layouts back.
    std::function<void(const QString &id, double reach)> extendCardLayout;
    // Zooms about a view point, which keeps showing the same board point; clamped to 0.1...4.
    void zoom(double factor, const QPointF &point);
    void zoomIn() { zoom(1.25, center()); }
    void zoomOut() { zoom(0.8, center()); }
    void zoomToActualSize() { zoom(1 / m_scale, center()); }

    // Tools. A read-only board keeps only Select and Hand.
    const QHWhiteboardTool &tool() const { return m_tool; }
    void setTool(const QHWhiteboardTool &tool);

    // Pointer input, in view points. A secondary press pans.
    void pointerDown(const QPointF &point, QHWhiteboardModifiers modifiers, int clickCount, bool isTouch = false,
        bool secondary = false);
    void pointerMoved(const QPointF &point);
    void pointerUp(const QPointF &point);
    // Abandons the gesture: moved cards go back, a resized card takes its size at the press.
    void cancelGesture();
    const std::optional<Gesture> &gesture() const { return m_gesture; }

    // What lies under a view point; changes nothing.
    Hit hitTest(const QPointF &point) const;
    // The card showing connector handles: the one selected card, else the hovered one.
    std::optional<QString> connectorHandleCard() const;
    // The card a hit belongs to (none for frames, connectors, handles of resize and the board).
    std::optional<QString> hitCard(const Hit &hit) const;
    void hover(const QPointF &point);
    void pointerExited();
    const std::optional<QString> &hoveredNode() const { return m_hoveredNode; }
    QHWhiteboardCursor cursor(const QPointF &point) const;
    void setSpaceDown(bool down) { m_spaceDown = down; }
    bool isSpaceDown() const { return m_spaceDown; }

    // The board's keys: a key's characters or one of "delete", "backspace", "escape", "return",
    // "left", "right", "up", "down". False leaves the key to the window.
    bool handleKey(const QString &key, QHWhiteboardModifiers modifiers);

    // Edits of the selection, each one undo step (the name in quotes). None checks isReadOnly:
    // callers do.
    void selectAll();
    void clearSelection();
    // "Delete": the selected cards with their connectors, and the selected connector.
    void deleteSelection();
    // "Duplicate": copies 24 points right and down become the selection.
    void duplicateSelection();
    // "Wrap in Frame": a frame named by nextFreeFrameName() around the selection becomes the
    // selection, and the host is asked to name it.
    std::optional<QString> wrapSelectionInFrame();
    // "Bring to Front", "Send to Back".
    void bringSelectionToFront();
    void sendSelectionToBack();
    // "Move": the selection and what its frames carry, by a board distance.
    void moveSelection(const QPointF &delta);
    // "Frame n": n the number of frames + 1, or the first number after it no frame is called by.
    QString nextFreeFrameName() const;

    // Frames: names, renames, their reading order and going to one.
    static const QSet<QChar> &reservedFrameNameCharacters();
    // Why the name cannot be the frame's, or none.
    std::optional<QString> frameNameProblem(const QString &name, const QString &frameID) const;
    // "Rename Frame"; true when the frame now carries the name.
    bool renameFrame(const QString &id, const QString &name);
    QList<std::pair<QString, QString>> framesInReadingOrder() const;
    void showFrame(const QString &id);

    // Requests to the host, as clicks and keys make them.
    void openCard(const QString &id);
    // An empty text card centred on a board point, selected and in its inline edit.
    void addTextCard(const QPointF &point);
    void beginLabelEditing(const QString &edge);
    void requestFrameName(const QString &frame, bool isNew);
    // A click on a read-only board.
    void performTap(const Hit &hit);
    // A card's outline at its control button; the card is selected unless the board is read-only.
    void showOutline(const QString &id);
    // The card's control button in view coordinates, when its layout has one.
    std::optional<QRectF> cardControlRect(const QString &id) const;

    // What a secondary click has a menu for: the empty board and a frame's body, a task row whose
    // task its card lists, and a task-list card.
    enum class ContextMenuTarget { board, task, taskList };
    std::optional<ContextMenuTarget> contextMenuTarget(const QPointF &point) const;
    // Ends the inline edit and asks the host for the menu; false when the point has none.
    bool showContextMenu(const QPointF &point);
    // Selects what the menu would act on.
    void selectContextMenuTarget(const QPointF &point);
    // What the selection bar offers now, and the view point its lower edge is centred on (none
    // while cards are dragged).
    QHWhiteboardSelectionInfo selectionInfo() const;
    std::optional<QPointF> selectionBarAnchor() const;
    // One action of the bar or a menu on the selection, one undo step under its name.
    void perform(const QHWhiteboardAction &action);

    // Task-list cards: the status holds and task edits their rows offer, for the board's life.
    QHWhiteboardTaskActions &taskActions() { return *m_taskActions; }
    const QHWhiteboardTaskActions &taskActions() const { return *m_taskActions; }
    // The document's task-list cards by node id (a later node of the same id wins).
    QHash<QString, QHCanvasTaskList> taskLists() const;
    // Called when the cards or their settings changed since it was last called; the session of
    // an ordinary board points it at its task-list source.
    std::function<void()> onTaskListsChanged;
    void announceTaskListsIfChanged();
    // What each card lists, by node id, as the source delivered it.
    const QHash<QString, QHWhiteboardTaskListContent> &taskListContent() const { return m_taskListContent; }
    void setTaskListContent(const QHash<QString, QHWhiteboardTaskListContent> &content);
    // What a card shows now: its content with the holds laid over it; none without content.
    std::optional<QHWhiteboardTaskListContent> shownTaskList(const QString &card) const;
    // True while a held row counts down: the board is drawn again 15 times a second.
    bool isHoldTimerRunning() const { return m_holdTimer != nullptr; }
    // A task row of a card's content.
    std::optional<QHTaskListItem> taskItem(const QUuid &task, const QString &card) const;
    // A row's menu button and the row itself, in view coordinates.
    std::optional<QRectF> taskMenuRect(const QUuid &task, const QString &card) const;
    std::optional<QRectF> taskRowRect(const QUuid &task, const QString &card) const;
    // Requests of a row and of a card, to the host.
    void showTaskMenu(const QUuid &task, const QString &card);
    void editTask(const QUuid &task, const QString &card);
    void openTask(const QUuid &task, const QString &card);
    void showTasksView(const QString &card);
    // "Add Task List": a card of the tab centred on a board point, selected; none on a read-only
    // or scratch board.
    std::optional<QString> addTaskList(QHTaskLists::Tab tab, const std::optional<QString> &project, const QPointF &boardPoint);
    // "Change Task List": the card's settings through the change; no step when they stay equal.
    void changeTaskList(const QString &card, const std::function<void(QHCanvasTaskList &)> &change);

    // The open inline edit. The typed text lays the card out as it grows.
    bool isEditingText() const { return m_editing.has_value(); }
    void editingTextChanged(const QString &text);
    // Where the text view belongs now and its font size, both in view units; none without an edit
    // or once its card or connector is gone.
    std::optional<QRectF> currentEditFrame() const;
    std::optional<double> currentEditFontSize() const;

    // ---- Note-card folds, outlines and section previews (QHWhiteboardControllerOutline.cpp) ----
    // A heading's fold, or with `completely` its whole branch, as one step ("Fold", "Unfold").
    void toggleFold(const QString &node, const QString &heading, bool completely);
    // Every heading folded ("Fold All") or none ("Open All").
    void setAllFolded(bool folded, const QString &node);
    // The title row, then one row per heading the folds leave visible; empty without the card's
    // note contents.
    QList<QHWhiteboardOutlineRow> outlineRows(const QString &node) const;
    std::optional<QString> noteTitle(const QString &node) const;
    // The card shows the section (none: the note from its top) until endPreview(); no step.
    void previewSection(const QString &node, const std::optional<QString> &heading);
    // Only ends a preview of this card.
    void endPreview(const QString &node);
    // The card starts at the section for good ("Go to Section"), scrolled back to its top.
    void goToSection(const QString &node, const std::optional<QString> &heading);
    struct SectionPreview {
        QString node;
        std::optional<QString> heading;
        bool operator==(const SectionPreview &) const = default;
    };
    const std::optional<SectionPreview> &sectionPreview() const { return m_preview; }
    // The node as its card is laid out: a previewed card starts at the previewed section.
    QHCanvasNode laidOutNode(const QHCanvasNode &node) const;
    // The heading or title highlighted on the card for a moment, when there is one.
    std::optional<QString> bandHeading(const QString &node) const;
    // Counts every change of previews and highlights, which lay the cards out again.
    quint64 sectionMarksVersion() const { return m_sectionMarksVersion; }
    // The cards whose unfolded headings show their chevrons: the hovered card and the one
    // selected card.
    const QSet<QString> &openArrowCards() const { return m_openArrowCards; }
    // Where the highlight's 1 second runs; a QTimer unless a test hands in its own clock.
    QHScheduler scheduler;

private:
    QPointF center() const { return QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2); }
    void restore(const QHCanvasDocument &target, const QString &actionName);
    // The undo step back to the document, and the delegate told of the change.
    void recordStep(const QHCanvasDocument &back, const QString &actionName);
    void keepSelectionIn(const QHCanvasDocument &document);
    void tellStateChanged();
    QHCanvasNode *mutableNode(const QString &id);
    void selectAndBeginMove(const QString &id, QHWhiteboardModifiers modifiers, const QPointF &point);
    void finishRubberBand(const RubberBandGesture &band, const QPointF &end);
    void finishConnect(const ConnectGesture &connect, const QPointF &point);
    void resizeTo(const ResizeGesture &resize, const QPointF &point);
    // Connector curves from the cards' own rectangles.
    std::optional<QHCanvasCurve> curveOf(const QHCanvasEdge &edge) const;
    void showSelectedEdge();
    std::optional<QString> chooseScrollTarget(const QPointF &point) const;
    const QHCanvasEdge *selectedConnector() const;
    QList<const QHCanvasNode *> selectedCards() const;
    QHash<QString, QRectF> cardFrames() const;
    // The middle of a connector's curve between the cards as drawn, in board points.
    std::optional<QPointF> edgeLabelPoint(const QString &edge) const;
    void scrollCard(const QString &id, double dy);
    double newNoteHeight(const QHCanvasNode &node, const QHCanvasNoteContent &content) const;
    void finishTurningIntoNote(const QString &id, const QString &title, const QString &body, const QUuid &note,
        const QString &file);
    // A hold started, changed or ended, or the hold timer ticked: the board is drawn again, and
    // the timer runs while a held row counts down.
    void holdChanged();
    // What a press on a task row or a card's foot asks for, at its release.
    void releaseTaskListPress(const PressGesture &press);
    // The task-list card a hit lies on (a resize handle's card too), and its menu there: a row's
    // when the card lists the row's task, else none; the card's elsewhere.
    std::optional<QString> taskListCardOf(const Hit &hit) const;
    std::optional<ContextMenuTarget> taskListMenuTarget(const Hit &hit) const;
    // The row's menu, or the card's, at the point; the card is selected for its own menu.
    bool showTaskListMenu(const QPointF &point);

    QHCanvasDocument m_document;
    QHCanvasDocument m_committed;
    QSet<QString> m_selectedNodes;
    std::optional<QString> m_selectedEdge;
    std::optional<QHWhiteboardTextEdit> m_editing;
    std::optional<QString> m_editingLiveText;
    std::optional<QSet<QString>> m_knownBoards;
    QHash<QString, QHWhiteboardNoteInfo> m_noteInfo;
    QSet<QString> m_notesAwaitingCache;
    QHash<QString, QHCanvasCardLayout> m_layouts;
    QHWhiteboardTool m_tool;
    std::optional<Gesture> m_gesture;
    std::optional<QString> m_hoveredNode;
    QHWhiteboardScene::Overlay m_overlay;
    std::optional<QString> m_scrollTarget;
    QHash<QString, double> m_cardOffsets;
    bool m_spaceDown = false;
    double m_scale = 1;
    QPointF m_offset;
    QSizeF m_viewSize;
    bool m_viewWasMoved = false;

    // Folds and previews (QHWhiteboardControllerOutline.cpp).
    void applyFolded(const QStringList &folded, qsizetype index, const QString &undoName);
    void setBand(const QString &node, const std::optional<QString> &heading);
    // Outside a commit: the change shows, is not saved and adds no step.
    void keepWithoutStep();
    void sectionMarksChanged();
    void updateOpenArrows();
    std::optional<SectionPreview> m_preview;
    std::optional<std::pair<QString, QString>> m_band;
    QHDelayedCall m_bandClearing;
    quint64 m_sectionMarksVersion = 0;
    QSet<QString> m_openArrowCards;
    // What answers of the note source and the host come back to: gone with the controller.
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
    std::unique_ptr<QHWhiteboardTaskActions> m_taskActions;
    QHash<QString, QHCanvasTaskList> m_announcedTaskLists;
    QHash<QString, QHWhiteboardTaskListContent> m_taskListContent;
    std::unique_ptr<QTimer> m_holdTimer;
};
