/*
 * Holds the project manager's content in a single window that is made on the first show and
 * hidden, not destroyed, on close. Showing it from hidden starts a reload. Its geometry is saved
 * half a second after the last move or resize and at once on close, and is restored when the
 * window is made.
 */
#include "QHProjectManagerWindowController.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/ProjectManager/QHProjectManagerViewController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

#include <cmath>

namespace {

// Returned by reference so that show() can fill it in. The pointer turns null if the window is
// destroyed, and show() then makes a new one.
QPointer<QHProjectManagerWindowController> &sharedWindow()
{
    static QPointer<QHProjectManagerWindowController> window;
    return window;
}

} // namespace

// Takes three quarters of each side, rounded: 1440 by 900 gives 1080 by 675.
QSize QHProjectManagerWindowController::firstSize(const QSize &available)
{
    return { int(std::lround(available.width() * 0.75)), int(std::lround(available.height() * 0.75)) };
}

QHProjectManagerWindowController::QHProjectManagerWindowController()
    : m_manager(new QHProjectManagerViewController)
{
    setWindowTitle(QHProjectDisplay::termsTitle());
    setObjectName(QStringLiteral("projectManagerWindow"));
    setCentralWidget(m_manager);
    setMinimumSize(minimumWindowSize);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    resize(firstSize(available.size()));
    move(available.center() - rect().center());
    // Comes after the default size and position so that a saved frame overrides them.
    if (const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey))
        restoreGeometry(*frame);
    m_saveFrameLater.setSingleShot(true);
    m_saveFrameLater.setInterval(500);
    connect(&m_saveFrameLater, &QTimer::timeout, this, &QHProjectManagerWindowController::saveFrame);
}

QHProjectManagerWindowController *QHProjectManagerWindowController::shared()
{
    return sharedWindow();
}

void QHProjectManagerWindowController::show()
{
    QPointer<QHProjectManagerWindowController> &window = sharedWindow();
    if (!window)
        window = new QHProjectManagerWindowController;
    const bool wasVisible = window->isVisible();
    // The base class is named because plain show() would call this function again.
    window->QMainWindow::show();
    window->raise();
    window->activateWindow();
    if (!wasVisible) {
        // The keys move through the projects from the start.
        window->m_manager->outline()->setFocus();
        window->m_manager->reload();
    }
}

void QHProjectManagerWindowController::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once the window has its size.
    QTimer::singleShot(0, m_manager, &QHProjectManagerViewController::placeDividerOnce);
}

// Ignoring the event and hiding keeps the window, with its filter and order, for the next show.
// The waiting save is stopped because the frame is saved right here.
void QHProjectManagerWindowController::closeEvent(QCloseEvent *event)
{
    m_saveFrameLater.stop();
    saveFrame();
    event->ignore();
    hide();
}

void QHProjectManagerWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHProjectManagerWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_saveFrameLater.start();
}

void QHProjectManagerWindowController::saveFrame()
{
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
}
