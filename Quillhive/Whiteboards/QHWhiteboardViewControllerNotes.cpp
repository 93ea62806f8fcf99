// The board window's notes pane: the collection's other boards and its notes, put on the board
// by a double click (at the centre of the view) or a drag onto the canvas; and the notes a text
// card turns into, made by the window.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardNotesPane.h"
#include "Quillhive/Whiteboards/QHWhiteboardTagStyles.h"

#include <QPointer>
#include <QToolButton>

QWidget *QHWhiteboardViewController::buildNotesPane()
{
    m_notesPane = new QHWhiteboardNotesPane(this);
    m_notesPane->onRowActivated = [this](const QHWhiteboardNotesModel::Row &row) {
        const QPointF centre = canvasCentre();
        if (const auto *board = std::get_if<QHWhiteboardFile>(&row))
            m_controller.addBoard(board->id(), centre);
        else
            m_controller.addNotes({ std::get<QHWhiteboardNoteRow>(row).id }, centre);
    };
    m_canvas->thisBoardFile = [self = QPointer<QHWhiteboardViewController>(this)] {
        return self ? self->m_session.file().id() : QString();
    };
    // New note cards are measured as the board lays them out: its palette, tag pills and pictures.
    m_controller.naturalNoteHeight = [self = QPointer<QHWhiteboardViewController>(this)](
                                         const QHCanvasNode &node, const QHCanvasNoteContent &content) {
        QHCanvasCardInputs inputs;
        inputs.note = content;
        if (self) {
            inputs.palette = self->m_scene->palette();
            QHash<QString, QHWhiteboardNoteInfo> notes = self->m_controller.noteInfo();
            notes.insert(node.id, { content, node.file.value_or(QString()) });
            inputs.tagStyle = QHWhiteboardTagStyles::provider(notes);
            inputs.pictures = self->m_pictures;
        }
        return double(QHCanvasCardRenderer::newNoteHeight(node, inputs));
    };
    // A sample board has no pane: nothing of the collection goes onto it.
    m_notesPane->setVisible(!m_controller.isScratch);
    const QPointer<QHWhiteboardViewController> self(this);
    m_session.onBoardsChanged = [self] {
        if (self)
            self->filterNotes();
    };
    filterNotes();
    return m_notesPane;
}

QToolButton *QHWhiteboardViewController::makeNotesToggle(QWidget *bar)
{
    m_notesToggle = new QToolButton(bar);
    m_notesToggle->setObjectName(QStringLiteral("notesToggle"));
    m_notesToggle->setIcon(QIcon::fromTheme(QStringLiteral("view-left-pane")));
    m_notesToggle->setText(QStringLiteral("Notes"));
    m_notesToggle->setAccessibleName(QStringLiteral("Notes"));
    m_notesToggle->setToolTip(QStringLiteral("Show or hide the notes"));
    m_notesToggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_notesToggle->setAutoRaise(true);
    // A click on it leaves the keys with the board, and it is no stop on the way to the tools.
    m_notesToggle->setFocusPolicy(Qt::NoFocus);
    m_notesToggle->setVisible(!m_controller.isScratch);
    connect(m_notesToggle, &QToolButton::clicked, this, [this] { toggleNotes(); });
    return m_notesToggle;
}

void QHWhiteboardViewController::toggleNotes()
{
    if (m_controller.isScratch)
        return;
    m_notesPane->setVisible(!m_notesPane->isVisibleTo(this));
}

void QHWhiteboardViewController::loadNotes()
{
    const std::shared_ptr<QHWhiteboardNoteSource> source = m_controller.noteSource;
    if (!source || m_controller.isScratch)
        return;
    const QPointer<QHWhiteboardViewController> self(this);
    source->allNotes(this, [self](const QList<QHWhiteboardNoteRow> &notes) {
        if (!self || self->m_tornDown)
            return;
        self->m_notesPane->model().setNotes(notes);
    });
}

void QHWhiteboardViewController::filterNotes()
{
    m_notesPane->model().setBoards(m_session.otherBoards());
}

void QHWhiteboardViewController::takeOverNotes(const QHWhiteboardViewController &other)
{
    m_notesPane->model().setNotes(other.m_notesPane->model().notes());
    if (!m_controller.isScratch && !other.m_controller.isScratch)
        m_notesPane->setVisible(other.m_notesPane->isVisibleTo(&other));
    filterNotes();
}

void QHWhiteboardViewController::whiteboardCreateNote(QHWhiteboardController &, const QString &title, const QString &body,
    std::function<void(std::optional<std::pair<QUuid, QString>>)> done)
{
    if (!m_host.createNote) {
        done(std::nullopt);
        return;
    }
    m_host.createNote(title, body, std::move(done));
}
