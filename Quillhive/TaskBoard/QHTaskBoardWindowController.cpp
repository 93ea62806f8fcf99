/*
 * Keeps a single main window around the board and remembers its geometry in the user defaults.
 * show() creates the window on demand and brings it forward, and closing hides it. Moves and
 * resizes restart a short timer, whose end saves the geometry; closing saves it directly.
 */
#include "QHTaskBoardWindowController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"

#include <QCloseEvent>
#include <QPointer>

namespace {

QPointer<QHTaskBoardWindowController> &sharedWindow()
{
    // The QPointer turns null if the window is destroyed, and show() then makes a new one.
    static QPointer<QHTaskBoardWindowController> window;
    return window;
}

} // namespace

QHTaskBoardWindowController::QHTaskBoardWindowController()
    : m_board(new QHTaskBoardViewController)
{
    setWindowTitle(QStringLiteral("Task Board"));
    setObjectName(QStringLiteral("taskBoardWindow"));
    setCentralWidget(m_board);
    setMinimumSize(minimumBoardSize);
    resize(defaultSize);
    // After resize(), so that a saved frame wins over the default size.
    if (const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey))
        restoreGeometry(*frame);
    m_saveFrameLater.setSingleShot(true);
    m_saveFrameLater.setInterval(500);
    connect(&m_saveFrameLater, &QTimer::timeout, this, &QHTaskBoardWindowController::saveFrame);
}

QHTaskBoardWindowController *QHTaskBoardWindowController::shared()
{
    return sharedWindow();
}

void QHTaskBoardWindowController::show()
{
    QPointer<QHTaskBoardWindowController> &window = sharedWindow();
    if (!window)
        window = new QHTaskBoardWindowController;
    // Has to be read before the window is shown, or it would be true each time.
    const bool wasVisible = window->isVisible();
    window->QMainWindow::show();
    window->raise();
    window->activateWindow();
    // A window that was hidden reads the cards as it appears.
    if (wasVisible)
        window->m_board->refresh();
}

void QHTaskBoardWindowController::closeEvent(QCloseEvent *event)
{
    // The frame is saved right now, so a pending save is not needed.
    m_saveFrameLater.stop();
    saveFrame();
    event->ignore();
    hide();
}

void QHTaskBoardWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Moves made while the window is hidden, such as during construction, don't start a save.
    if (isVisible())
        m_saveFrameLater.start();
}

void QHTaskBoardWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHTaskBoardWindowController::saveFrame()
{
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
}
