#pragma once
// One board in a window: the top bar (Back and Forward, the tools, the hint line and the zoom bar
// "−", the percentage, "+", "Fit" and the frames pull-down), the canvas and the state message over
// it. It lays the cards out off the main thread and hands the scene the board as the controller
// changes it; edits reach the session, which saves them.

#include "QHCore/CanvasCards/QHCanvasCardLayout.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QKeyEvent;
class QMenu;
class QHWhiteboardSelectionBar;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QHUndoManager;
class QHWhiteboardCanvasView;
class QHWhiteboardScene;
class QHWhiteboardPictures;
class QHWhiteboardScratchDrops;
class QHWhiteboardNotesPane;
class QHTaskEditDoubleClick;

class QHWhiteboardViewController : public QWidget, public QHWhiteboardControllerDelegate {
    Q_OBJECT
public:
    enum class Tool { select, hand, text, arrow, line, rectangle, ellipse, triangle, frame };

    // What the board asks of its window.
    struct Host {
        std::function<bool()> canGoBack;
        std::function<bool()> canGoForward;
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void(const QUuid &)> openNote;
        // A link in a card's text, as written.
        std::function<void(const QString &)> openLink;
        // Shows the board a board card names (its "file" value).
        std::function<void(const QString &file)> openBoard;
        // Makes a note of the title and body; answers its id and file name, or none.
        std::function<void(const QString &title, const QString &body,
            std::function<void(std::optional<std::pair<QUuid, QString>>)> done)>
            createNote;
    };

    QHWhiteboardViewController(QHWhiteboardSession &session, Host host, QHUndoManager *undo, QWidget *parent = nullptr);
    ~QHWhiteboardViewController() override;

    QHWhiteboardSession &session() { return m_session; }
    QHWhiteboardCanvasView *canvas() const { return m_canvas; }
    QHWhiteboardScene &scene() { return *m_scene; }
    Tool tool() const;
    void setTool(Tool tool);
    bool toolIsEnabled(Tool tool) const;
    QString zoomTitle() const;
    QString stateMessage() const;
    QString hint() const;
    // The sentence a sample board shows in its top bar; empty on other boards.
    QString sampleText() const;
    // The layouts the scene shows now, by card.
    const QHash<QString, QHCanvasCardLayout> &layouts() const { return m_layouts; }
    // How many cards the last layout pass laid out again.
    int lastLaidOut() const { return m_lastLaidOut; }


    // A link card's address: web pages and mail addresses go to the desktop's handler; any other
    // scheme (file:, smb:, an application's own) could run or reach anything, and only beeps.
    static bool openWebLink(const QUrl &url);

    // The board's picture cache, made from the collection's attachment resolver when it opened.
    const std::shared_ptr<QHWhiteboardPictures> &pictures() const { return m_pictures; }
    // Where a sample board keeps what lands on it; made on first use.
    QHWhiteboardScratchDrops &scratchDrops();

    // Putting files on the board, each as one undoable step; points are in the canvas's
    // coordinates. Files a card cannot show are passed over in silence; those that cannot be
    // stored are named in one alert, and the rest still land, 24 points apart.
    void addDroppedFiles(const QStringList &paths, const QPointF &point);
    void addPastedPicture(const QByteArray &png, const QPointF &point);
    void addWebLink(const QString &address, const QPointF &point, const QString &undoName);
    // A card's file (".attachments/…", or a sample board's own path) centred on the point, once
    // its picture has been measured off the main thread; then runs.
    void addAttachment(const QString &file, const QPointF &point, std::function<void()> then = {});
    // A card's file: a drawing of ours opens in the drawing editor, anything else in the quick
    // preview.
    void openAttachment(const QString &file);
    // The file the shared quick preview shows for this board, until the preview closes.
    std::optional<QUrl> quickLookURL() const;
    // The picture button: the attachment browser picking a picture or PDF.
    void addPictureClicked();
    // Runs after each attachment card the board adds; for tests.
    std::function<void(const QString &id)> onAttachmentAdded;

    // Keeps the view of the board this one shows in its place (a board switch in one window).
    void takeOver(const QHWhiteboardViewController &other);
    // Ends what is going on over the board before it goes.
    void tearDown();
    // Refreshes the state message, the zoom bar, the hint and Back and Forward.
    void refreshChrome();

    // ---- Drawings (QHWhiteboardViewControllerDrawings.cpp) ----
    // The Draw button: a new drawing in the drawing editor laid over the board.
    void drawClicked();
    bool canDraw() const;
    // An attachment card's file value: a drawing of an editable board opens in the drawing editor
    // over it; false when the file is no such drawing.
    bool openDrawingCard(const QString &file);
    QHPaperDrawingViewController *drawingCanvas() const { return m_drawingCanvas; }
    bool isOpeningDrawing() const { return m_isOpeningDrawing; }
    QToolButton *drawButton() const { return m_drawButton; }
    // With the drawing editor shown, the editor finishes as Done would and the window closes
    // after it (true); otherwise nothing waits (false).
    bool finishDrawingBeforeClose(std::function<void()> close);

    // ---- Scrolled note cards (QHWhiteboardViewControllerScrolling.cpp) ----
    // Lays a scrolled note card out at once down to the reach below its body's top, then the
    // whole note off the main thread, one such layout of a card at a time.
    void extendCardLayout(const QString &id, double reach);
    bool isLayingOutFully(const QString &id) const { return m_fullLayoutsPending.contains(id); }

    // ---- Theme (QHWhiteboardViewControllerTheme.cpp) ----
    // The board's colours from the application's theme, dark with a dark theme.
    static QHCanvasPalette boardPalette();
    // The board, the hint and the state message take the theme's colours; cards are laid out again.
    void applyTheme();
    // ---- Notes pane (QHWhiteboardViewControllerNotes.cpp) ----
    // The pane on the left with the other boards and the notes; none on sample boards.
    QHWhiteboardNotesPane *notesPane() const { return m_notesPane; }
    QToolButton *notesToggle() const { return m_notesToggle; }
    void toggleNotes();
    // Asks the note source for the notes the pane offers.
    void loadNotes();
    void filterNotes();
    // Turn into Note: the host makes the note.
    void whiteboardCreateNote(QHWhiteboardController &controller, const QString &title, const QString &body,
        std::function<void(std::optional<std::pair<QUuid, QString>>)> done) override;

    void whiteboardDocumentDidChange(QHWhiteboardController &controller) override;
    void whiteboardStateDidChange(QHWhiteboardController &controller) override;
    // A board card's board, through the host.
    void whiteboardOpenBoard(QHWhiteboardController &controller, const QString &file) override;
    // A link card's address, through openWebLink().
    void whiteboardOpenWebLink(QHWhiteboardController &controller, const QUrl &url) override;
    void whiteboardBeginTextEdit(QHWhiteboardController &controller, const QHWhiteboardTextEdit &edit) override;
    // Closes the inline view and hands its text to the controller.
    void whiteboardEndTextEdit(QHWhiteboardController &controller) override;
    // An attachment card's file: a drawing of ours in the drawing editor, else the quick preview.
    void whiteboardOpenAttachment(QHWhiteboardController &controller, const QString &file) override;
    void whiteboardNameFrame(QHWhiteboardController &controller, const QHWhiteboardFrameNaming &naming) override;
    void whiteboardShowBoardMenu(QHWhiteboardController &controller, const QPointF &point) override;
    void whiteboardOpenNote(QHWhiteboardController &controller, const QUuid &note) override;
    void whiteboardOpenLink(QHWhiteboardController &controller, const QString &target) override;
    // A card's control: a note card's outline beside it (QHWhiteboardViewControllerOutline.cpp).
    void whiteboardShowOutline(QHWhiteboardController &controller, const QString &node, const QRectF &anchor) override;
    // The note card's outline popover at the anchor (canvas coordinates); a new one closes the one
    // shown.
    void showOutline(const QString &node, const QRectF &anchor);
    QHPopover *outlinePopover() const { return m_outlinePopover; }
    void whiteboardShowTaskMenu(QHWhiteboardController &controller, const QHTaskListItem &task, const QRectF &anchor) override;
    // A click on a row's words: the editor to the right of the row.
    void whiteboardEditTask(QHWhiteboardController &controller, const QHTaskListItem &task, const QRectF &anchor) override;

    // ---- Task lists (QHWhiteboardViewControllerTaskLists.cpp) ----
    // How a task row opens its note at the task, and a card's foot its tab in the Tasks view (set
    // by the application).
    static std::function<void(const QHTaskListItem &task, QWidget *window)> &taskOpener();
    static std::function<void(QHTaskLists::Tab tab, const std::optional<QString> &project)> &tasksViewOpener();
    // The task-list button: a Today card at the centre of the view, as one step.
    void addTaskListClicked();
    QToolButton *taskListButton() const { return m_taskListButton; }
    void whiteboardOpenTask(QHWhiteboardController &controller, const QHTaskListItem &task) override;
    void whiteboardShowTasksView(
        QHWhiteboardController &controller, QHTaskLists::Tab tab, const std::optional<QString> &project) override;

    // The selection bar: rebuilt when what the selection offers changed, and placed over the
    // selection, or hidden during a drag or an inline edit.
    QHWhiteboardSelectionBar *selectionBar() const { return m_selectionBar; }
    void refreshSelectionBar();
    void placeSelectionBar();
    // The shape menu under a button (every shape, in order), and the text-size menu of the
    // selection with its current size ticked.
    void showShapeMenu(QWidget *button, const std::function<void(QHCanvasShape)> &chosen);
    void showTextSizes(QWidget *button);
    // The frame-name popover at the frame's label; a new request closes the one shown.
    void showFrameNamePopover(const QHWhiteboardFrameNaming &naming);
    QHPopover *frameNamePopover() const { return m_frameNamePopover; }
    // Shows the menus the board's buttons pop up; tests look at them instead (4 points below the
    // button by default).
    std::function<void(QMenu &menu, QWidget *button)> menuPresenter;

    // ---- Menus (QHWhiteboardViewControllerMenus.cpp) ----
    // The frames pull-down: the board's frames in reading order, each going to its frame, or the
    // disabled "No frames on this board".
    void showFramesMenu();
    void fillFramesMenu(QMenu &menu);
    // A task-list card's menu under its anchor (canvas coordinates): the six tabs, the project
    // submenu, "Show Up To" and "Remove from Board", each choice one step; nothing on a read-only
    // board or for any other card.
    void showTaskListMenu(const QString &id, const QRectF &anchor);
    // A task row's menu under its anchor (canvas coordinates), its changes through the board's
    // task actions.
    void showTaskMenu(const QHTaskListItem &task, const QRectF &anchor);
    // The task editor in a transient popover beside the row's rectangle (canvas coordinates) on
    // the edge, after the task's held status is written; the second click of a double click on
    // the row keeps it open.
    void editTask(const QHTaskListItem &task, Qt::Edge edge, const QRectF &anchor);
    QHPopover *taskEditPopover() const { return m_taskEditPopover; }
    // Menus that pop up at a point of the canvas; tests look at them instead.
    std::function<void(QMenu &menu, const QPoint &canvasPoint)> canvasMenuPresenter;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void openDrawing(const QString &file, const QString &picture);
    void showDrawingEditor(const std::optional<QHInkDrawing> &existing, const std::optional<QHDrawingPaper> &paper,
        const std::optional<QString> &name);
    void finishDrawing(const QHPaperDrawingViewController::Finish &finish, const std::optional<QString> &name, QPointF centre);
    void addDrawingCard(const QString &file, const QSizeF &pictureSize, QPointF centre);
    void closeDrawingEditor();
    // The drawing editor covers the whole board view.
    void layOutDrawingEditor();
    void showAlert(const QString &title, const QString &message);
    void buildTopBar();
    // ---- Sample boards (QHWhiteboardViewControllerSamples.cpp) ----
    // The sentence at the right of the top bar that says the board is a sample.
    void addSampleLabel(QWidget *bar, QHBoxLayout *row);
    // A sample that could not be opened says so in words of its own.
    std::optional<QString> sampleStateMessage() const;
    // The board's keys, as the controller names them.
    bool handleKey(QKeyEvent *event);
    void buildSelectionBar();
    // "More shapes": the shape menu, whose choice becomes the shape tool.
    QToolButton *makeMoreShapesButton(QWidget *bar);
    void presentMenu(QMenu &menu, QWidget *button);
    void connectMenus();
    void popUpMenu(QMenu &menu, const QPoint &canvasPoint);
    void moveTask(const QHTaskListItem &task);
    void confirmDeleteTask(const QHTaskListItem &task);
    // The file in the shared quick preview, as this board's until the preview closes.
    void showQuickLook(const QString &path);
    void layoutCards();
    void showLayouts(const QHash<QString, QHCanvasCardLayout> &fresh, const QSet<QString> &laidOut);
    // The pictures and previews of cards, and the inserts of the attachment browser.
    void connectAttachments();
    void picturesChanged(const QSet<QString> &sizes, const QSet<QString> &bitmaps);
    void linkPreviewArrived(const QString &address);
    void insertAttachment(const QString &filename);
    void addAttachmentsInTurn(QStringList files, QPointF point, int index);
    QPointF canvasCentre() const;
    QPointF toBoard(const QPointF &canvasPoint) const;
    // The attachment card under a canvas point, topmost first; none over anything else.
    std::optional<QString> attachmentAt(const QPointF &canvasPoint) const;

    QHWhiteboardSession &m_session;
    QHWhiteboardController &m_controller;
    Host m_host;
    std::unique_ptr<QHWhiteboardScene> m_scene;
    QHWhiteboardCanvasView *m_canvas = nullptr;
    QLabel *m_stateLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QLabel *m_sampleLabel = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QPushButton *m_zoomButton = nullptr;
    QPushButton *m_framesButton = nullptr;
    QButtonGroup *m_tools = nullptr;
    QHash<QString, QHCanvasCardLayout> m_layouts;
    // What each layout was made of: the node placed at the origin (a moved card keeps its
    // layout), with the text typed into it while it is edited.
    struct LayoutKey {
        QHCanvasNode node;
        bool editing = false;
        bool boardIsMissing = false;
        std::optional<QString> band;
        bool operator==(const LayoutKey &) const = default;
    };
    LayoutKey layoutKey(const QHCanvasNode &node) const;
    QHash<QString, LayoutKey> m_laidOutNodes;
    std::optional<QHWhiteboardTextEdit> m_shownEditing;
    std::optional<QString> m_shownLiveText;
    // The note contents each layout was made with, and those of the last pass.
    QHash<QString, std::optional<QHWhiteboardNoteInfo>> m_laidOutNotes;
    QHash<QString, QHWhiteboardNoteInfo> m_shownNoteInfo;
    std::optional<QSet<QString>> m_shownKnownBoards;
    // What a card was last laid out from in a pass, for a result that comes back later.
    struct CardKey {
        LayoutKey node;
        std::optional<QHWhiteboardNoteInfo> note;
        bool operator==(const CardKey &) const = default;
    };
    std::optional<CardKey> cardKey(const QString &id) const;
    // How far below its body's top a card is laid out: 2500 points past its scroll offset.
    qreal layoutReach(const QString &id) const;
    void startAtCardOffsets(QHash<QString, QHCanvasCardLayout> &layouts) const;
    void takeCurrentLayouts(QHash<QString, QHCanvasCardLayout> &kept) const;
    void storeCardLayout(const QString &id, const QHCanvasCardLayout &layout);
    QSet<QString> m_fullLayoutsPending;
    QHCanvasDocument m_shownDocument;
    quint64 m_shownSectionMarks = 0;
    bool m_hasShown = false;
    quint64 m_layoutGeneration = 0;
    int m_lastLaidOut = 0;
    // What the task-list cards listed in the last pass, the holds laid over it, and what each
    // layout was made with.
    QHash<QString, QHWhiteboardTaskListContent> m_shownTaskLists;
    QHash<QString, std::optional<QHWhiteboardTaskListContent>> m_laidOutTaskLists;
    QHash<QString, QHWhiteboardTaskListContent> shownTaskLists() const;
    static std::optional<QHWhiteboardTaskListContent> taskListOf(
        const QHash<QString, QHWhiteboardTaskListContent> &lists, const QString &id);
    // The task-list button, and failed task edits shown on the window.
    void connectTaskLists(QWidget *bar);
    QToolButton *m_taskListButton = nullptr;
    bool m_tornDown = false;
    QToolButton *m_drawButton = nullptr;
    QPointer<QHPaperDrawingViewController> m_drawingCanvas;
    std::function<void()> m_closeAfterDrawing;
    bool m_isOpeningDrawing = false;
    std::shared_ptr<QHWhiteboardPictures> m_pictures;
    std::shared_ptr<QHWhiteboardScratchDrops> m_scratchDrops;
    QPushButton *m_pictureButton = nullptr;
    QHWhiteboardSelectionBar *m_selectionBar = nullptr;
    QToolButton *m_moreShapesButton = nullptr;
    std::optional<QHWhiteboardSelectionInfo> m_lastSelectionInfo;
    QPointer<QHPopover> m_frameNamePopover;
    QPointer<QHPopover> m_outlinePopover;
    QHWhiteboardNotesPane *m_notesPane = nullptr;
    QToolButton *m_notesToggle = nullptr;
    QWidget *buildNotesPane();
    QToolButton *makeNotesToggle(QWidget *bar);
    void takeOverNotes(const QHWhiteboardViewController &other);
    std::optional<QUrl> m_quickLookURL;
    std::shared_ptr<QHTaskEditDoubleClick> m_taskEditDoubleClick;
    QPointer<QHPopover> m_taskEditPopover;
};
