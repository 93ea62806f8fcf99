#pragma once
// The interactive model of one open board: the live document and the one last committed, undo
// steps of commits, the inline text edit, the boards the folder holds and where the view stands.
// Main thread only; it talks to the window side only through its delegate.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class QHUndoManager;
class QHWhiteboardController;
class QHWhiteboardSession;

class QHWhiteboardControllerDelegate {
public:
    virtual ~QHWhiteboardControllerDelegate() = default;
    // The document changed in a way that must be saved.
    virtual void whiteboardDocumentDidChange(QHWhiteboardController &controller) = 0;
    // Anything the window shows may have changed.
    virtual void whiteboardStateDidChange(QHWhiteboardController &controller) { Q_UNUSED(controller); }
    // A note card's note opens in its own window.
    virtual void whiteboardOpenNote(QHWhiteboardController &controller, const QUuid &note)
    {
        Q_UNUSED(controller);
        Q_UNUSED(note);
    }
};

// The inline edit of a card's text.
struct QHWhiteboardTextEdit {
    QString node;
    QString text;
    bool operator==(const QHWhiteboardTextEdit &) const = default;
};

class QHWhiteboardController {
public:
    static constexpr double minimumZoom = 0.1;
    static constexpr double maximumZoom = 4.0;

    QHWhiteboardController() = default;
    ~QHWhiteboardController();
    QHWhiteboardController(const QHWhiteboardController &) = delete;
    QHWhiteboardController &operator=(const QHWhiteboardController &) = delete;

    QHWhiteboardControllerDelegate *delegate = nullptr;
    QPointer<QHUndoManager> undoManager;
    QPointer<QHWhiteboardSession> session;
    bool isReadOnly = false;
    bool isScratch = false;

    // Edits change the document in place and then commit.
    const QHCanvasDocument &document() const { return m_document; }
    QHCanvasDocument &document() { return m_document; }
    const QSet<QString> &selectedNodes() const { return m_selectedNodes; }
    void select(const QSet<QString> &nodes) { m_selectedNodes = nodes; }

    // A whole document in place of the current one, without an undo step and without asking
    // for a save; unless keepUndo, this board's undo steps go.
    void replaceDocument(const QHCanvasDocument &document, bool keepUndo);
    // Ends an edit: an undo step under the name, and the delegate told to save. Nothing when
    // the document did not change.
    void commit(const QString &actionName);

    // True while a text edit is open: an outside change then waits.
    bool isInteracting() const { return m_editing.has_value(); }
    const std::optional<QHWhiteboardTextEdit> &editing() const { return m_editing; }
    // Opens the inline edit of a text card; other cards are not edited.
    bool beginTextEditing(const QString &node);
    // Stores the edited text ("Edit Text"); a text card left empty is removed ("Delete").
    void endEditing(const QString &text);

    // Adds an attachment card centred on a board point, its height from the picture's measured
    // size, selected, as one step ("Add Picture", "Add PDF"); the new card's id. Nothing on a
    // read-only board, for a type a card cannot show, or for an absolute path unless the board
    // is a scratch board.
    std::optional<QString> addAttachment(const QString &file, const QPointF &boardPoint, const std::optional<QSizeF> &size);
    // A 300 × 230 link card for the address centred on a board point, selected, as one step under
    // the name; none on a read-only board.
    std::optional<QString> addWebLink(const QString &url, const QPointF &boardPoint, const QString &undoName);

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

    // A board point p shows at p × scale + offset.
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    bool viewWasMoved() const { return m_viewWasMoved; }
    // A new size of the view fits the board again until the view has been moved.
    void setViewSize(const QSizeF &size);
    void setView(double scale, const QPointF &offset, bool moved);
    // Zooms (never beyond 1) and scrolls so that all cards, or the given ones, fit the view.
    void fit(bool markMoved, const std::optional<QSet<QString>> &only = std::nullopt);
    QSizeF viewSize() const { return m_viewSize; }
    // Moves the board by a distance in view points; the board scrolls without bounds.
    void scroll(const QSizeF &delta);
    // Zooms about a view point, which keeps showing the same board point; clamped to 0.1...4.
    void zoom(double factor, const QPointF &point);
    void zoomIn() { zoom(1.25, center()); }
    void zoomOut() { zoom(0.8, center()); }
    void zoomToActualSize() { zoom(1 / m_scale, center()); }

private:
    QPointF center() const { return QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2); }
    void restore(const QHCanvasDocument &target, const QString &actionName);
    // The undo step back to the document, and the delegate told of the change.
    void recordStep(const QHCanvasDocument &back, const QString &actionName);
    void keepSelectionIn(const QHCanvasDocument &document);
    void tellStateChanged();

    QHCanvasDocument m_document;
    QHCanvasDocument m_committed;
    QSet<QString> m_selectedNodes;
    std::optional<QString> m_selectedEdge;
    std::optional<QHWhiteboardTextEdit> m_editing;
    std::optional<QSet<QString>> m_knownBoards;
    QHash<QString, QHWhiteboardNoteInfo> m_noteInfo;
    QSet<QString> m_notesAwaitingCache;
    double m_scale = 1;
    QPointF m_offset;
    QSizeF m_viewSize;
    bool m_viewWasMoved = false;
};
