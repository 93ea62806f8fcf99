/*
 * Keeps at most one current property manager window behind a guarded pointer and its frame in the
 * user defaults. show() refreshes that window while it is visible and otherwise replaces it with a
 * new one, whose constructor reads the frame that closeEvent() stored. While the window is
 * visible, moves and resizes store the frame too, through a delayed timer. readyToQuit() goes
 * through show() when a rewrite run is under way.
 */
#include "QHPropertyManagerWindowController.h"

#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<QHPropertyManagerWindowController> &sharedWindow()
{
    static QPointer<QHPropertyManagerWindowController> window;
    return window;
}

} // namespace

QHPropertyManagerWindowController::QHPropertyManagerWindowController()
    : m_manager(new QHPropertyManagerViewController)
{
    setWindowTitle(QStringLiteral("Manage Global Properties"));
    setObjectName(QStringLiteral("propertyManagerWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(m_manager);
    setMinimumSize(minimumWindowSize);
    const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey);
    // Without a usable stored frame the window is centred: on a 1440 × 900 area the centres are
    // (719, 449) and (599, 359), so it moves to (120, 90).
    if (!frame || !restoreGeometry(*frame)) {
        resize(firstSize);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
        move(available.center() - rect().center());
    }
    // Each move or resize restarts this timer, so the frame is stored once no such event has come
    // for 500 ms.
    m_saveFrameLater.setSingleShot(true);
    m_saveFrameLater.setInterval(500);
    connect(&m_saveFrameLater, &QTimer::timeout, this, &QHPropertyManagerWindowController::saveFrame);
}

QHPropertyManagerWindowController *QHPropertyManagerWindowController::shared()
{
    return sharedWindow();
}

bool QHPropertyManagerWindowController::readyToQuit()
{
    // The commit comes first because it can start a rewrite run, which the queue checks below must
    // already see.
    if (QHPropertyManagerWindowController *window = shared(); window && window->isVisible())
        window->m_manager->commitOptionChanges();
    QHPropertyWriteQueue &queue = QHPropertyWriteQueue::shared();
    if (queue.isRewriting()) {
        show();
        // show() may have replaced the window, so the pointer is read again.
        QHPropertyRewriteProgressSheet::follow(shared());
    }
    return !queue.isBusy();
}

void QHPropertyManagerWindowController::show()
{
    QPointer<QHPropertyManagerWindowController> &window = sharedWindow();
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
        window->m_manager->reload();
        return;
    }
    // A closed window goes; the new one takes its stored frame.
    if (window)
        window->deleteLater();
    window = new QHPropertyManagerWindowController;
    // The static show() hides the inherited one; without the base class name this would call
    // itself.
    window->QMainWindow::show();
    window->raise();
    window->activateWindow();
    window->m_manager->reload();
}

void QHPropertyManagerWindowController::closeEvent(QCloseEvent *event)
{
    m_saveFrameLater.stop();
    saveFrame();
    m_manager->windowWillClose();
    // With the event ignored Qt does not close the window, so hide() does the work.
    event->ignore();
    hide();
}

void QHPropertyManagerWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHPropertyManagerWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHPropertyManagerWindowController::saveFrame()
{
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
}
