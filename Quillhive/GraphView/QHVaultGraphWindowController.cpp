/*
 * Keeps the current graph window in a static weak pointer, which show() either brings forward or
 * replaces. A new window registers itself with QHCollectionWindows and takes itself off again when
 * destroyed.
 */
#include "QHVaultGraphWindowController.h"

#include "Quillhive/GraphView/QHGraphViewController.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

// The QPointer turns null by itself when the window is destroyed, so current() never returns a
// dangling pointer.
QPointer<QHVaultGraphWindowController> &slot()
{
    static QPointer<QHVaultGraphWindowController> window;
    return window;
}

} // namespace

QHVaultGraphWindowController::QHVaultGraphWindowController()
    : m_graphVC(new QHGraphViewController)
{
    setWindowTitle(QStringLiteral("Collection Graph"));
    setObjectName(QStringLiteral("collectionGraphWindow"));
    setMinimumSize(minimumGraphSize);
    m_graphVC->setScope(GraphScope::global);
    setCentralWidget(m_graphVC);
    QHCollectionWindows::add(this, QHCollectionWindows::Kind::panel);
}

QHVaultGraphWindowController::~QHVaultGraphWindowController()
{
    QHCollectionWindows::remove(this);
}

QHVaultGraphWindowController *QHVaultGraphWindowController::current()
{
    return slot();
}

// An area of 1920 × 1080 gives 1536 × 864. One of 3000 × 2000 would give 2400 × 1600 and is held
// to 2000 × 1500.
QRect QHVaultGraphWindowController::frameOn(const QRect &available)
{
    const QSize size(std::min(int(available.width() * 0.8), largestGraphSize.width()),
        std::min(int(available.height() * 0.8), largestGraphSize.height()));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

void QHVaultGraphWindowController::showWindow()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(frameOn(screen->availableGeometry()));
    // The class's static show() hides the inherited one, so an unqualified call would come back to
    // the factory.
    QMainWindow::show();
    raise();
    activateWindow();
}

void QHVaultGraphWindowController::show()
{
    QPointer<QHVaultGraphWindowController> &window = slot();
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // The slot takes the new window at once, while the old one is deleted later from the event
    // loop.
    if (window) {
        window->close();
        window->deleteLater();
    }
    window = new QHVaultGraphWindowController;
    window->showWindow();
}
