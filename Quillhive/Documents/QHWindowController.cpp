/*
 * Ties a window to its document by filtering the window's events. Losing focus triggers an
 * autosave, and a close by the user is held back and passed to the document, which later calls
 * back to close the window for real. Without a document the events pass through untouched.
 */
#include "QHWindowController.h"

#include "Quillhive/Documents/QHBaseDocument.h"

#include <QCloseEvent>
#include <QEvent>

QHWindowController::QHWindowController(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    if (m_window)
        m_window->installEventFilter(this);
}

QHWindowController::~QHWindowController()
{
    // The guarded pointer is null if the window was already destroyed, and deleting null does
    // nothing.
    delete m_window.data();
}

void QHWindowController::setDocument(QHBaseDocument *document)
{
    // Without this, edits of the former document would still change this window's mark.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (!m_document)
        return;
    // The title shows the mark where it has a place for it ("[*]").
    const auto showEdited = [this](bool edited) {
        if (m_window && m_window->windowTitle().contains(QStringLiteral("[*]")))
            m_window->setWindowModified(edited);
    };
    // The signal reports later changes, so the present state is shown once by hand.
    showEdited(m_document->isDocumentEdited());
    connect(m_document, &QHBaseDocument::documentEditedChanged, this, showEdited);
}

void QHWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QHWindowController::closeWindow()
{
    // Set before close(), which sends its Close event through the filter at once; otherwise the
    // document would be asked again.
    m_closing = true;
    if (m_window)
        m_window->close();
    // Deletion waits for the event loop, so callers still running inside this controller can
    // return first.
    deleteLater();
}

bool QHWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_document)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        if (m_document->hasUnautosavedChanges())
            m_document->autosaveNow();
        break;
    case QEvent::Close:
        if (m_closing)
            break;
        // The window stays until the document answers; it closes it then (with every other
        // window of a closing document).
        event->ignore();
        m_document->windowControllerShouldClose(this);
        // True stops the event here, and because it is ignored the window stays open.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
