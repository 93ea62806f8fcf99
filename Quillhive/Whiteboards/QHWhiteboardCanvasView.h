#pragma once
// The board's drawing surface: paints the scene, follows its changes, and turns the wheel, the
// trackpad, pinches and drags into the board controller's zoom and scroll. The hand tool, the
// space bar and the middle button pan with a drag. While it has the focus it takes the board's
// own shortcuts (Ctrl+A, D, G, 0, =, + and −) before the menu bar does.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QMimeData;
class QHWhiteboardController;
class QHWhiteboardScene;
class QHWhiteboardTextView;
struct QHWhiteboardTextEdit;

class QHWhiteboardCanvasView : public QWidget {
    Q_OBJECT
public:
    // Between two wheel steps without scroll phases, a longer pause starts a new gesture.
    static constexpr qint64 gesturePause = 300;
    // A wheel notch, in points, per scroll line of the desktop.
    static constexpr qreal pointsPerLine = 10;

    QHWhiteboardCanvasView(QHWhiteboardController &controller, QHWhiteboardScene &scene, QWidget *parent = nullptr);

    // Whether a drag with the primary button pans (the hand tool).
    bool panTool = false;
    // Local files dropped on the canvas, with the drop point.
    std::function<void(const QStringList &paths, const QPointF &point)> onDropFiles;
    // A picture pasted onto the canvas as PNG data, with the paste point.
    std::function<void(const QByteArray &png, const QPointF &point)> onPastePicture;
    // The file name of the board shown: a board dragged onto itself is refused.
    std::function<QString()> thisBoardFile;
    // A key the board answers; answers whether it was taken.
    std::function<bool(QKeyEvent *)> handleKey;
    // The key as the board controller names it ("delete", "return", "left", a letter with Ctrl,
    // else the typed characters); empty for a key alone that types nothing.
    static QString boardKey(const QKeyEvent *event);
    // Alt is option, Ctrl command and Meta control.
    static QHWhiteboardModifiers boardModifiers(Qt::KeyboardModifiers modifiers);

    bool isSpaceDown() const { return m_spaceDown; }
    bool isPanning() const { return m_panning; }
    // How many scroll gestures have started, for the ones who watch them.
    int gesturesStarted() const { return m_gestures; }
    // The inline text view over a card or a label, in the colours given; an edit still open is
    // ended first.
    void beginEditing(const QHWhiteboardTextEdit &edit, const QColor &textColor, const QColor &insertionColor);
    // Takes the inline view away and hands its text to the controller, when one is open.
    void endEditing();
    // Moves and re-sizes the inline view after the board moved, zoomed or its card grew.
    void updateEditorFrame();
    QHWhiteboardTextView *editor() const { return m_editor; }
    // The board menu at a view point: "Paste" (here when the board can take it).
    void showBoardMenu(const QPointF &point);
    // Shows the board menu; tests look at it instead.
    std::function<void(QMenu &menu)> boardMenuShown;

    // ---- The clipboard (QHWhiteboardCanvasClipboard.cpp) ----
    // Copied cards on the clipboard: board file text.
    static constexpr const char *cardsMimeType = "application/x-com.quillhive.whiteboard-cards";
    // Edit ▸ Copy, Cut and Paste. Copy puts the selected cards on the clipboard and nothing else;
    // Cut copies and deletes. Paste takes, in this order, copied cards, files a board can show,
    // text and a picture, at the point given, else under the pointer when it is over the canvas,
    // else at the canvas's centre.
    void copySelection();
    void cutSelection();
    void paste(const std::optional<QPointF> &point = std::nullopt);
    // Whether Paste has anything to take: the board is writable and the clipboard holds cards,
    // files, text or a picture.
    bool canPaste() const;
    // The local files among the data that a card can show, in their order.
    static QStringList showableFiles(const QMimeData *data);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isBoardShortcut(const QKeyEvent *event);
    // Copy, Cut and Paste answered for the Edit menu and the board menu.
    void registerClipboardCommands();
    void updateCursor();
    void updateCursor(const QPointF &point);
    // Counts a press within the desktop's double-click interval of the last as the next click.
    int clickCount(const QMouseEvent *event, bool doubleClick);
    bool tryContextMenu(const QPointF &point);
    QString takeEditor();
    // Notes and boards dragged from a notes pane (QHWhiteboardCanvasDrops.cpp): whether a drag is
    // one, whether this board takes it, and the drop, which answers whether anything was taken.
    static bool carriesNotesOrBoard(const QMimeData *data);
    bool takesNotesOrBoard(const QMimeData *data) const;
    bool dropNotesOrBoard(const QMimeData *data, const QPointF &point);
    std::optional<QString> draggedBoardName(const QMimeData *data) const;

    QHWhiteboardController &m_controller;
    QHWhiteboardScene &m_scene;
    QElapsedTimer m_sinceWheel;
    bool m_spaceDown = false;
    bool m_panning = false;
    QPointF m_lastPan;
    int m_gestures = 0;
    bool m_pointerDown = false;
    int m_clicks = 0;
    QElapsedTimer m_sinceClick;
    QPointF m_lastClick;
    QHWhiteboardTextView *m_editor = nullptr;
    double m_editorFontSize = 0;
};
