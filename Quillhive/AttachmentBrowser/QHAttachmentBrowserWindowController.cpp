/*
 * Shows one shared attachment browser in a tool window, either for plain browsing or for inserting
 * into the editor. Both entry points set the same four options on the embedded view, refilter it
 * and then present the window. The editor reaches insert mode through a callback registered once
 * with it, so the window is not built until it is first asked for.
 */
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserWindowController.h"

#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"
#include "Quillhive/Editor/QHEditorViewController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

QHAttachmentBrowserWindowController &QHAttachmentBrowserWindowController::shared()
{
    // Lives until the application ends; its window only hides when closed.
    static auto *window = new QHAttachmentBrowserWindowController;
    return *window;
}

QHAttachmentBrowserWindowController::QHAttachmentBrowserWindowController()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("QHAttachmentBrowserWindow"));
    setWindowTitle(QStringLiteral("Attachment Browser"));
    setMinimumSize(400, 300);
    resize(600, 500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QHAttachmentBrowserViewController(this);
    layout->addWidget(m_browser);
    // Centres by the size set above, so the resize has to come first; without a primary screen the
    // placement is left to the system.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void QHAttachmentBrowserWindowController::showBrowser()
{
    // The view keeps its options between showings, so each one is reset here; otherwise the type
    // filter of an earlier insert would still hide files.
    m_browser->isInsertMode = false;
    m_browser->onlyTypes.reset();
    m_browser->closesAfterInsert = false;
    m_browser->allowsAdding = true;
    m_browser->applyFilter();
    present(QStringLiteral("Attachment Browser"));
}

void QHAttachmentBrowserWindowController::showForInsert(
    const std::optional<QSet<QString>> &onlyTypes, bool closesAfterInsert, bool allowsAdding)
{
    m_browser->isInsertMode = true;
    m_browser->onlyTypes = onlyTypes;
    m_browser->closesAfterInsert = closesAfterInsert;
    m_browser->allowsAdding = allowsAdding;
    // Needed even though presenting may reload: a window already on screen is not reloaded and
    // would keep the rows of the previous mode.
    m_browser->applyFilter();
    present(onlyTypes ? QStringLiteral("Insert Picture or PDF") : QStringLiteral("Insert Attachment"));
}

void QHAttachmentBrowserWindowController::present(const QString &title)
{
    setWindowTitle(title);
    // Read before show(), which would make it always true and leave a reopened window with its old
    // list.
    const bool wasVisible = isVisible();
    show();
    raise();
    activateWindow();
    if (!wasVisible)
        m_browser->reload();
}

void QHAttachmentBrowserWindowController::registerWithApplication()
{
    QHEditorViewController::setAttachmentBrowser({ [](const std::optional<QStringList> &onlyTypes,
                                                       bool closesAfterInsert, bool allowsAdding) {
        std::optional<QSet<QString>> types;
        if (onlyTypes) {
            // An empty list still yields a set, which differs from none, the value that lists
            // every type. Lower-casing merges "PNG" and "png" into one entry, the form the view
            // expects.
            types.emplace();
            for (const QString &type : *onlyTypes)
                types->insert(type.toLower());
        }
        shared().showForInsert(types, closesAfterInsert, allowsAdding);
    } });
}
