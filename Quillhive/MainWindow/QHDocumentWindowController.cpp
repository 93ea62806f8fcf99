/*
 * Builds the main window: a strip for accessories above the split view, with commands, menu and
 * toolbar attached, and keeps its geometry in the user defaults. The constructor restores the
 * stored geometry before it allows saving; from then on moves and resizes of the visible window
 * store it with a short delay, and closing stores it at once. Accessories are tracked by their
 * parent widget alone, with no separate list.
 */
#include "QHDocumentWindowController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHMainWindowCommands.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

const QString QHDocumentWindowController::windowGeometryKey = QStringLiteral("QuillhiveDocumentWindow");

QHDocumentWindowController::QHDocumentWindowController(
    QWidget *parent, QHEditorPane *editor, QHDocListViewController::StoreProvider storeProvider)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillhive"));
    setObjectName(QStringLiteral("QHDocumentWindow"));
    // Closing only hides the window; the object lives on until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_accessories = new QWidget(content);
    m_accessories->setObjectName(QStringLiteral("QHTitlebarAccessories"));
    m_accessoryLayout = new QVBoxLayout(m_accessories);
    m_accessoryLayout->setContentsMargins(0, 0, 0, 0);
    m_accessoryLayout->setSpacing(0);
    m_accessories->hide();
    m_root = new QHRootSplitViewController(content, editor, std::move(storeProvider));
    layout->addWidget(m_accessories);
    layout->addWidget(m_root, 1);
    setCentralWidget(content);
    QHMainWindowCommands::registerFor(this);
    QHMainMenu::install(this);
    // The toolbar is handed the split view, which therefore has to be made before it.
    m_toolbar = new QHMainToolbar(this, m_root, QHUserDefaults::standard());

    // This size holds when nothing is stored; the restore comes after it so that a stored geometry
    // wins.
    resize(1280, 800);
    if (const std::optional<QByteArray> geometry = QHUserDefaults::standard().dataForKey(windowGeometryKey))
        restoreGeometry(*geometry);
    // Set only after the resize and restore above, so that building the window cannot overwrite
    // the stored geometry.
    m_geometryRestored = true;
    m_root->viewDidLoad();
}

QHDocumentWindowController::~QHDocumentWindowController() = default;

QList<QHDocumentWindowController *> QHDocumentWindowController::mainWindows()
{
    QList<QHDocumentWindowController *> windows;
    // The list is gathered anew on each call and includes hidden windows, such as a closed one
    // that still exists.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<QHDocumentWindowController *>(widget))
            windows.append(window);
    }
    return windows;
}

void QHDocumentWindowController::toggleInspectorPane()
{
    m_root->toggleInspector();
}

bool QHDocumentWindowController::isInspectorShown() const
{
    return !m_root->isPaneCollapsed(QHRootSplitViewController::inspectorPane);
}

void QHDocumentWindowController::addTitlebarAccessory(QWidget *accessory)
{
    if (!accessory || hasTitlebarAccessory(accessory))
        return;
    // Adding to the layout makes m_accessories the parent, which is what hasTitlebarAccessory()
    // checks; a second add is thus ignored.
    m_accessoryLayout->addWidget(accessory);
    accessory->show();
    m_accessories->show();
}

void QHDocumentWindowController::removeTitlebarAccessory(QWidget *accessory)
{
    if (!hasTitlebarAccessory(accessory))
        return;
    m_accessoryLayout->removeWidget(accessory);
    accessory->hide();
    // Without a parent the accessory is no longer deleted with the window; whoever removed it has
    // to keep or delete it.
    accessory->setParent(nullptr);
    // The strip goes with its last accessory, so it leaves no empty band.
    m_accessories->setVisible(m_accessoryLayout->count() > 0);
}

bool QHDocumentWindowController::hasTitlebarAccessory(QWidget *accessory) const
{
    return accessory && accessory->parentWidget() == m_accessories;
}

void QHDocumentWindowController::closeEvent(QCloseEvent *event)
{
    // Stored directly, because the delayed save skips a window that is no longer visible.
    QHUserDefaults::standard().setData(windowGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

void QHDocumentWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    saveGeometryLater();
}

void QHDocumentWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    saveGeometryLater();
}

void QHDocumentWindowController::saveGeometryLater()
{
    if (!m_geometryRestored || !isVisible())
        return;
    // The geometry is read when the timer fires, after the current event is done. The window may
    // have been hidden by then, so visibility is tested again.
    QTimer::singleShot(0, this, [self = QPointer<QHDocumentWindowController>(this)] {
        if (self && self->isVisible())
            QHUserDefaults::standard().setData(windowGeometryKey, self->saveGeometry());
    });
}
