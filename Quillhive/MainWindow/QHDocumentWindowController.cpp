#include "QHDocumentWindowController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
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

    resize(1280, 800);
    if (const std::optional<QByteArray> geometry = QHUserDefaults::standard().dataForKey(windowGeometryKey))
        restoreGeometry(*geometry);
    m_geometryRestored = true;
    registerWindowAccess();
    m_root->viewDidLoad();
}

QHDocumentWindowController::~QHDocumentWindowController() = default;

QList<QHDocumentWindowController *> QHDocumentWindowController::mainWindows()
{
    QList<QHDocumentWindowController *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<QHDocumentWindowController *>(widget))
            windows.append(window);
    }
    return windows;
}

void QHDocumentWindowController::addTitlebarAccessory(QWidget *accessory)
{
    if (!accessory || hasTitlebarAccessory(accessory))
        return;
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
    accessory->setParent(nullptr);
    m_accessories->setVisible(m_accessoryLayout->count() > 0);
}

bool QHDocumentWindowController::hasTitlebarAccessory(QWidget *accessory) const
{
    return accessory && accessory->parentWidget() == m_accessories;
}

void QHDocumentWindowController::closeEvent(QCloseEvent *event)
{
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
    QTimer::singleShot(0, this, [self = QPointer<QHDocumentWindowController>(this)] {
        if (self && self->isVisible())
            QHUserDefaults::standard().setData(windowGeometryKey, self->saveGeometry());
    });
}

// ---- How the rest of the application reaches the main windows ----

namespace {

QHDocumentWindowController *mainWindowOf(QWidget *window)
{
    return qobject_cast<QHDocumentWindowController *>(window);
}

QHRootSplitViewController *rootOf(QWidget *window)
{
    QHDocumentWindowController *main = mainWindowOf(window);
    return main ? main->rootSplitView() : nullptr;
}

class WindowAccess : public QHMainWindowAccess {
public:
    QList<QWidget *> mainWindows() const override
    {
        QList<QWidget *> windows;
        for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows())
            windows.append(window);
        return windows;
    }
    QWidget *splitView(QWidget *window) const override { return rootOf(window); }
    bool holdsPristinePlaceholder(QWidget *window) const override
    {
        QHRootSplitViewController *root = rootOf(window);
        return root && root->showsNoNote();
    }
    void openNote(QWidget *window, const QString &fileURL) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->openNote(fileURL, false);
    }
    std::shared_ptr<QHSyncEngine> syncEngine(QWidget *window) const override
    {
        QHRootSplitViewController *root = rootOf(window);
        return root ? root->syncEngine() : nullptr;
    }
    void setSyncEngine(QWidget *window, const std::shared_ptr<QHSyncEngine> &engine) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->setSyncEngine(engine);
    }
    void addTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        if (QHDocumentWindowController *main = mainWindowOf(window))
            main->addTitlebarAccessory(accessory);
    }
    void removeTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        if (QHDocumentWindowController *main = mainWindowOf(window))
            main->removeTitlebarAccessory(accessory);
    }
    bool hasTitlebarAccessory(QWidget *window, QWidget *accessory) const override
    {
        QHDocumentWindowController *main = mainWindowOf(window);
        return main && main->hasTitlebarAccessory(accessory);
    }
    QWidget *sheetParent() const override
    {
        if (QHDocumentWindowController *active = mainWindowOf(QApplication::activeWindow()))
            return active;
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        return windows.isEmpty() ? nullptr : windows.first();
    }

    void prepareNoteListForSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->docListVC()->prepareForCollectionSwitch();
    }
    void showEmptyEditor(QWidget *window, const QString &message) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->showEmptyEditor(message);
    }
    void detachFromDocuments(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->showEmptyEditor(QString());
    }
    void resetForCollectionSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window)) {
            root->docListVC()->setNoteIsLoading(false);
            root->docListVC()->setActiveNoteID(std::nullopt);
        }
    }
    void finishNoteListSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window)) {
            root->docListVC()->requestAutoSelectFirst();
            root->docListVC()->finishCollectionSwitch();
        }
    }
    SplitViewState splitViewState(QWidget *window) const override
    {
        SplitViewState state;
        if (QHRootSplitViewController *root = rootOf(window)) {
            state.noteIsLoading = root->docListVC()->noteIsLoading();
            state.activeNoteID = root->docListVC()->activeNoteID();
            if (QHDocument *document = root->attachedDocument())
                state.currentDocument = document->displayName();
        }
        return state;
    }
};

class WindowOpener : public QHMainWindowOpener {
public:
    bool attachToLaunchWindow(QHDocument &document) override
    {
        // The main window's editor moves from document to document and belongs to none of them,
        // so the document gets no window controller: makeDocumentWindow shows it instead.
        Q_UNUSED(document);
        return false;
    }
    void makeDocumentWindow(QHDocument &document) override
    {
        // An untitled placeholder shows nothing: the window's empty editor stands for it.
        if (!document.fileURL())
            return;
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        QHDocumentWindowController *window = windows.isEmpty() ? nullptr : windows.first();
        if (!window) {
            window = new QHDocumentWindowController;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        }
        window->rootSplitView()->attachDocument(&document);
    }
    QWidget *openInFirstMainWindow(const QString &path) override
    {
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        if (windows.isEmpty())
            return nullptr;
        windows.first()->rootSplitView()->openNote(path, false);
        return windows.first();
    }
};

} // namespace

void QHDocumentWindowController::registerWindowAccess()
{
    if (!QHMainWindowAccess::registered())
        QHMainWindowAccess::setRegistered(std::make_shared<WindowAccess>());
    if (!QHMainWindowOpener::registered())
        QHMainWindowOpener::setRegistered(std::make_shared<WindowOpener>());
}
