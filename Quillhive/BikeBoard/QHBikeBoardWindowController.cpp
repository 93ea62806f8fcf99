/*
 * Keeps a single window alive for the run and has its board rescan at each show(). Moves and
 * resizes restart a half-second timer that writes the geometry to the user defaults; closing
 * writes it at once and hides the window, and the constructor reads it back.
 */
#include "QHBikeBoardWindowController.h"

#include "QHBikeBoardViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <QCloseEvent>
#include <QPointer>

namespace {

// A QPointer turns null if the window is destroyed, so show() then builds a new one and shared()
// returns null.
QPointer<QHBikeBoardWindowController> &sharedWindow()
{
    static QPointer<QHBikeBoardWindowController> window;
    return window;
}

} // namespace

QHBikeBoardWindowController::QHBikeBoardWindowController()
    : m_board(new QHBikeBoardViewController)
{
    setWindowTitle(QStringLiteral("Bike Board"));
    setObjectName(QStringLiteral("bikeBoardWindow"));
    setCentralWidget(m_board);
    setMinimumSize(minimumBoardSize);
    resize(defaultSize);
    if (const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey))
        restoreGeometry(*frame);
    // Each start() begins the 500 ms again, so a long drag of the window ends in one write.
    m_saveFrameLater.setSingleShot(true);
    m_saveFrameLater.setInterval(500);
    connect(&m_saveFrameLater, &QTimer::timeout, this, &QHBikeBoardWindowController::saveFrame);
}

QHBikeBoardWindowController *QHBikeBoardWindowController::shared()
{
    return sharedWindow();
}

bool QHBikeBoardWindowController::canShow()
{
    return !QHExternalFoldersStore::shared().folders().isEmpty();
}

void QHBikeBoardWindowController::registerCommands(QObject *commands)
{
    QHCommandRouter::registerHandler(
        commands, QStringLiteral("showBikeBoard:"), { [](QAction *) { show(); }, [](QAction *) { return canShow(); } });
}

void QHBikeBoardWindowController::show()
{
    QPointer<QHBikeBoardWindowController> &window = sharedWindow();
    if (!window)
        window = new QHBikeBoardWindowController;
    // Qualified, because the static show() hides the inherited one; a plain call would come back
    // here without end.
    window->QMainWindow::show();
    window->raise();
    window->activateWindow();
    window->m_board->rescan();
}

void QHBikeBoardWindowController::closeEvent(QCloseEvent *event)
{
    // A save still waiting would only repeat the one on the next line.
    m_saveFrameLater.stop();
    saveFrame();
    event->ignore();
    hide();
}

void QHBikeBoardWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHBikeBoardWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHBikeBoardWindowController::saveFrame()
{
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
}
