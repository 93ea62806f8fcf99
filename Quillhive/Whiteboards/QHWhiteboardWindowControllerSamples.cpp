// What a sample board asks of its window: its notes are sample notes, read in windows of their
// own, and a link names a sample note before it names a board.

#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"

#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/Whiteboards/QHWhiteboardSampleNoteWindowController.h"

#include <QPointer>

void QHWhiteboardWindowController::useSampleHost(QHWhiteboardViewController::Host &host)
{
    // A sample makes no notes in the collection.
    host.createNote = nullptr;
    const QPointer<QHWhiteboardWindowController> self(this);
    host.openNote = [self](const QUuid &id) {
        if (!self)
            return;
        QHWhiteboardSamples::note(id, self, [](const std::optional<QHWhiteboardSamples::Note> &note) {
            if (note)
                QHWhiteboardSampleNoteWindowController::show(*note);
        });
    };
    host.openLink = [self](const QString &link) {
        if (!self)
            return;
        const auto showBoard = [self, link] {
            if (!self)
                return;
            if (const std::optional<QHWhiteboardFile> board = self->m_session->board(link))
                self->show(*board, [board](QHWhiteboardHistory &history) { history.visit(*board); });
        };
        if (link.toLower().endsWith(QStringLiteral(".canvas"))) {
            QMetaObject::invokeMethod(self, showBoard, Qt::QueuedConnection);
            return;
        }
        QHWhiteboardSamples::note(link, self, [showBoard](const std::optional<QHWhiteboardSamples::Note> &note) {
            if (note)
                QHWhiteboardSampleNoteWindowController::show(*note);
            else
                showBoard();
        });
    };
}
