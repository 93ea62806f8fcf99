// Drawings on a board: the Draw button, drawing cards opened with a double click, the drawing
// editor laid over the board view, and the finished drawing stored in the attachments folder and
// put on the board as a card.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QFileInfo>
#include <QToolButton>

#include <cmath>
#include <variant>

namespace {

// A drawing is read off the main thread, edited in a widget laid over the board, then encoded and
// stored off the main thread again before the board changes. m_isOpeningDrawing covers the read
// and m_drawingCanvas the time the editor is up, so a second opening is turned away in either
// phase. The optional name travels through all the steps: none means a new file and a new card, a
// set one means the card's own file is written again. Closing the editor also runs a window close
// that was waiting for it.
const QString attachmentsPrefix = QStringLiteral(".attachments/");

// filename is in the form a card's file value takes, folder prefix included; pictureSize lets the
// new card be sized without measuring the stored picture.
struct Stored {
    QString filename;
    QSizeF pictureSize;
};

} // namespace

bool QHWhiteboardViewController::canDraw() const
{
    // Sample boards keep their files apart from the collection; they get no drawings.
    return !m_controller.isReadOnly && !m_controller.isScratch && !m_tornDown;
}

void QHWhiteboardViewController::drawClicked()
{
    if (canDraw())
        showDrawingEditor(std::nullopt, std::nullopt, std::nullopt);
}

bool QHWhiteboardViewController::openDrawingCard(const QString &file)
{
    if (m_controller.isReadOnly)
        return false;
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(file);
    if (!url || !url->isLocalFile() || !QHDrawingAttachment::isDrawing(url->toLocalFile()))
        return false;
    // True only says the file was taken as a drawing: the read finishes later and may still end in
    // an alert or the quick preview.
    openDrawing(file, url->toLocalFile());
    return true;
}

void QHWhiteboardViewController::openDrawing(const QString &file, const QString &picture)
{
    // m_drawingCanvas stays null until the read is done, so the flag is what stops a second double
    // click in that gap.
    if (m_isOpeningDrawing || m_drawingCanvas)
        return;
    m_isOpeningDrawing = true;
    using Read = std::pair<QHInkDrawing, std::optional<QHDrawingPaper>>;
    using Outcome = std::variant<Read, QHDrawingOpenFailure>;
    const QPointer<QHWhiteboardViewController> self(this);
    qhOffMain(
        this,
        [picture]() -> Outcome {
            try {
                return QHPaperDrawingViewController::readDrawing(picture);
            } catch (const QHDrawingOpenFailure &failure) {
                // Kept whole because its case decides below between the quick preview and an
                // alert; other standard exceptions become a plain unreadable failure.
                return failure;
            } catch (const std::exception &) {
                return QHDrawingOpenFailure(
                    QHDrawingOpenFailure::Case::unreadable, QStringLiteral("its original couldn't be read."));
            }
        },
        [self, file, picture](const Outcome &outcome) {
            if (!self)
                return;
            // Cleared before the outcome is looked at, so a failed read doesn't block the next
            // opening.
            self->m_isOpeningDrawing = false;
            if (const auto *failure = std::get_if<QHDrawingOpenFailure>(&outcome)) {
                // A drawing another program made is only looked at.
                if (failure->which() == QHDrawingOpenFailure::Case::notOurs)
                    self->showQuickLook(picture);
                else
                    QHPaperDrawingViewController::showAlert(
                        self, QStringLiteral("Couldn't Open the Drawing"), failure->reason());
                return;
            }
            const Read &read = std::get<Read>(outcome);
            self->showDrawingEditor(read.first, read.second, file);
        });
}

void QHWhiteboardViewController::showDrawingEditor(const std::optional<QHInkDrawing> &existing,
    const std::optional<QHDrawingPaper> &paper, const std::optional<QString> &name)
{
    if (m_drawingCanvas || !canDraw())
        return;
    const QPointer<QHWhiteboardViewController> self(this);
    QHPaperDrawingViewController::inkWarningGate(window(), [self, existing, paper, name] {
        // The gate decides when this block runs, so the conditions tested above are tested again
        // here.
        if (!self || self->m_drawingCanvas || !self->canDraw())
            return;
        self->m_canvas->endEditing();
        auto *editor = new QHPaperDrawingViewController(existing, paper, false, self);
        // Taken in canvas coordinates at opening; addDrawingCard() turns it into board coordinates
        // with the offset and scale in force when the card is added.
        const QPointF centre = QRectF(self->m_canvas->rect()).center();
        const QPointer<QHPaperDrawingViewController> weak(editor);
        // The editor holds this callback, so both objects are watched weakly and a finish after
        // either is gone does nothing.
        editor->onFinish = [self, weak, name, centre](const QHPaperDrawingViewController::Finish &finish) {
            if (self && weak)
                self->finishDrawing(finish, name, centre);
        };
        editor->setGeometry(self->rect());
        editor->show();
        editor->raise();
        self->m_drawingCanvas = editor;
        editor->focusCanvasNow();
    });
}

void QHWhiteboardViewController::finishDrawing(
    const QHPaperDrawingViewController::Finish &finish, const std::optional<QString> &name, QPointF centre)
{
    QHPaperDrawingViewController *editor = m_drawingCanvas;
    if (!editor)
        return;
    // Anything but a save closes without writing, and a waiting window close still goes ahead.
    if (finish.kind != QHPaperDrawingViewController::Finish::Kind::save) {
        closeDrawingEditor();
        return;
    }
    editor->isBusy = true;
    editor->updateButtons();
    // Markup and paper are copied here so that the work off the main thread never touches the
    // editor widget.
    const QHInkDrawing markup = finish.markup;
    const QHDrawingPaper paper = editor->drawingPaper();
    using Outcome = std::variant<Stored, QString>;
    const QPointer<QHWhiteboardViewController> self(this);
    qhOffMain(
        this,
        [markup, paper, name]() -> Outcome {
            Stored stored;
            const std::optional<QString> failure = QHPaperDrawingViewController::failureOf([&] {
                const auto [png, ink] = QHPaperDrawingViewController::encodeDrawing(markup, paper);
                stored.pictureSize = QHDrawingRenderer::area(markup.bounds(), markup.page, paper).size();
                if (name) {
                    // Saving over a drawing takes the bare file name: ".attachments/a.png" is
                    // passed as "a.png", while the card keeps the full value.
                    QHAttachmentManager::shared().saveDrawing(png, ink, QFileInfo(*name).fileName());
                    stored.filename = *name;
                } else {
                    stored.filename
                        = attachmentsPrefix + QHAttachmentManager::shared().saveNewDrawing(png, ink, std::nullopt);
                }
            });
            if (failure)
                return *failure;
            return stored;
        },
        [self, name, centre](const Outcome &outcome) {
            if (!self)
                return;
            if (const auto *error = std::get_if<QString>(&outcome)) {
                // The editor stays open with the drawing in it and becomes usable again, so
                // nothing drawn is lost.
                if (QHPaperDrawingViewController *shown = self->m_drawingCanvas) {
                    shown->isBusy = false;
                    shown->updateButtons();
                }
                // A window close that waited for the editor is abandoned.
                self->m_closeAfterDrawing = nullptr;
                QHPaperDrawingViewController::showAlert(self, QStringLiteral("Couldn't Save the Drawing"), *error);
                return;
            }
            const Stored &stored = std::get<Stored>(outcome);
            if (!name)
                self->addDrawingCard(stored.filename, stored.pictureSize, centre);
            // Comes after the card is added, because closing may run the waiting window close.
            self->closeDrawingEditor();
        });
}

void QHWhiteboardViewController::addDrawingCard(const QString &file, const QSizeF &pictureSize, QPointF centre)
{
    if (m_controller.isReadOnly || m_tornDown)
        return;
    // Cards of pictures are 300 points wide, as high as the picture's sides ask within 60 to 900.
    double height = 225;
    // An 800 by 600 picture gives 300 * 600 / 800 = 225; 200 by 1000 gives 1500, held to 900. An
    // empty size keeps 225 and avoids a division by zero.
    if (pictureSize.width() > 0 && pictureSize.height() > 0)
        height = std::clamp(std::round(300 * pictureSize.height() / pictureSize.width()), 60.0, 900.0);
    // With the centre at (500, 400), offset (100, 100) and scale 2, the board point is (200, 150);
    // a card 225 high then starts at x 50 and y 38, rounded from 37.5.
    const QPointF board = (centre - m_controller.offset()) / m_controller.scale();
    QHCanvasNode card;
    card.id = QHCanvasDocument::makeID();
    card.type = QStringLiteral("file");
    card.file = file;
    card.width = 300;
    card.height = height;
    card.x = std::round(board.x() - card.width / 2);
    card.y = std::round(board.y() - card.height / 2);
    m_controller.document().nodes.append(card);
    m_controller.select({ card.id });
    m_controller.commit(QStringLiteral("Add Picture"));
}

void QHWhiteboardViewController::closeDrawingEditor()
{
    if (QHPaperDrawingViewController *editor = m_drawingCanvas) {
        // Cleared first, so code reached while the editor hides already finds none. Deletion is
        // deferred because this can run inside the editor's own onFinish.
        m_drawingCanvas = nullptr;
        editor->hide();
        editor->deleteLater();
        m_canvas->setFocus(Qt::OtherFocusReason);
    }
    // Emptied before the call, so the close runs once even if it leads back here; with
    // m_drawingCanvas null, finishDrawingBeforeClose() then answers false.
    if (std::function<void()> close = std::exchange(m_closeAfterDrawing, nullptr))
        close();
}

bool QHWhiteboardViewController::finishDrawingBeforeClose(std::function<void()> close)
{
    if (!m_drawingCanvas)
        return false;
    // Stored before the editor is told to finish, since a finish without saving closes it within
    // that call.
    m_closeAfterDrawing = std::move(close);
    m_drawingCanvas->finishFromClose();
    return true;
}

void QHWhiteboardViewController::layOutDrawingEditor()
{
    if (m_drawingCanvas)
        m_drawingCanvas->setGeometry(rect());
}

void QHWhiteboardViewController::showAlert(const QString &title, const QString &message)
{
    // Without a visible window to hang the sheet on, the message is dropped.
    if (!window() || !window()->isVisible())
        return;
    QHAlert alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.style = QHAlert::Style::warning;
    qhBeginAlertSheet(alert, this);
}
