/*
 * Opens, sizes, titles and closes windows that hold one editor and its inspector. Both opening
 * paths first look for a window already registered under the same key, then build a controller,
 * attach the document to its editor, record the first history entry, register the window and only
 * then show it. The main window's events arrive through an event filter, which drives the one-time
 * width fitting, the delayed saving of the size and the teardown. Teardown detaches the editor
 * before it lets go of the document, which may outlive the window while it is being saved.
 */
#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace {

// These strings must equal the posted names letter for letter; a mismatch raises no error, the
// window just never hears of the event.
const QString kNoteRemotelyTrashed = QStringLiteral("com.quillhive.noteRemotelyTrashed");
const QString kNoteRemotelyArchived = QStringLiteral("com.quillhive.noteRemotelyArchived");

// The map holds plain pointers and owns nothing, so a controller has to take its entry out before
// it dies; both windowWillClose() and the destructor do so.
QHash<QHEditorOnlyWindowController::WindowKey, QHEditorOnlyWindowController *> &registry()
{
    static QHash<QHEditorOnlyWindowController::WindowKey, QHEditorOnlyWindowController *> windows;
    return windows;
}

// Where the next new window cascades from; null until the first window was placed.
QPoint &cascadePoint()
{
    static QPoint point;
    return point;
}

} // namespace

// A minimized window is restored first, because raising alone would leave it minimized. Null is
// accepted and ignored.
void QHEditorOnlyWindowController::bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

// The open document of the note, else the one of its file, else a new one read from the file;
// null when none can be made.
QHDocument *QHEditorOnlyWindowController::noteDocument(const QUuid &noteID, const QString &fileURL)
{
    QHDocumentController *controller = QHDocumentController::shared();
    if (!controller)
        return nullptr;
    // The id is tried before the path, so a note that is already open is found even when the
    // caller's path is out of date. A second document on the same note would keep its own separate
    // edits.
    for (QHBaseDocument *base : controller->documents()) {
        auto *document = qobject_cast<QHDocument *>(base);
        if (document && document->noteID == noteID)
            return document;
    }
    if (auto *document = qobject_cast<QHDocument *>(controller->documentForURL(fileURL)))
        return document;
    QHBaseDocument *made = nullptr;
    // Reading the file can throw; here that becomes null, and open() then returns before any
    // window is made.
    try {
        made = controller->makeDocument(fileURL, QHDocumentTypes::markdown);
    } catch (...) {
        return nullptr;
    }
    auto *document = qobject_cast<QHDocument *>(made);
    // The controller does not know this object yet, so an object of another document type is
    // deleted here. Adding it comes only after the cast has succeeded.
    if (!document) {
        delete made;
        return nullptr;
    }
    controller->addDocument(document);
    return document;
}

// Blocks in a modal alert until it is dismissed. The text names only the last part of the path,
// for example "plan.md" for "/a/b/plan.md".
void QHEditorOnlyWindowController::refuseCollectionFile(const QString &path)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("That file is inside a Quillhive collection");
    alert.informativeText = QStringLiteral("\u201C%1\u201D lives in one of your collections, so it's already a "
                                           "Quillhive note. Open it from the note list instead \u2014 editing it as "
                                           "an external file would skip its front matter and cache.")
                                .arg(QFileInfo(path).fileName());
    alert.runModal();
}

void QHEditorOnlyWindowController::showOpenError(const QHError &error)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Couldn't open the file");
    alert.informativeText = error.errorDescription();
    alert.runModal();
}

namespace QHEditorOnlyToolbarItems {

const QStringList &defaultList()
{
    static const QStringList list { title, back, forward, preview, QStringLiteral("flexibleSpace"), search, inspector };
    return list;
}

const QStringList &allowedList()
{
    static const QStringList list
        = defaultList() + QStringList { QStringLiteral("space"), QStringLiteral("flexibleSpace") };
    return list;
}

} // namespace QHEditorOnlyToolbarItems

// Only the field that the kind uses is hashed, with 0 or 1 mixed in to set the two kinds apart.
// Keys that compare equal still hash equal, as QHash requires, because equality compares these
// fields too.
size_t qHash(const QHEditorOnlyWindowController::WindowKey &key, size_t seed)
{
    using Kind = QHEditorOnlyWindowController::WindowKey::Kind;
    return key.kind == Kind::note ? qHashMulti(seed, 0, key.noteID) : qHashMulti(seed, 1, key.path);
}

// ---- The registry ----

const QHash<QHEditorOnlyWindowController::WindowKey, QHEditorOnlyWindowController *> &
QHEditorOnlyWindowController::openWindows()
{
    return registry();
}

QHEditorOnlyWindowController *QHEditorOnlyWindowController::windowFor(const WindowKey &key)
{
    return registry().value(key);
}

// Moves the window to a new key. Going from note A to note B drops A's entry and adds B's, so A
// can be opened in another window again. The old entry goes only if it still points here, since
// another window may have taken that key over. For a fresh window m_key already equals key but
// nothing is registered, so only the insert has an effect.
void QHEditorOnlyWindowController::registerUnder(const WindowKey &key)
{
    if (registry().value(m_key) == this)
        registry().remove(m_key);
    m_key = key;
    registry().insert(m_key, this);
}

// ---- Opening ----

void QHEditorOnlyWindowController::open(const QUuid &noteID, const QString &fileURL)
{
    if (QHEditorOnlyWindowController *open = windowFor(WindowKey::note(noteID))) {
        bringToFront(open->mainWindow());
        return;
    }
    // The document is fetched before any window exists, so a failure here leaves nothing to undo.
    QHDocument *document = noteDocument(noteID, fileURL);
    if (!document)
        return;
    QHEditorOnlyWindowController *controller = make(WindowKey::note(noteID));
    document->addWindowController(controller);
    controller->m_editor->attachDocument(document, NotePresentation::restoreLastPosition(), true);
    controller->connectInspector(*document);
    controller->updateTitle();
    // A document without a file adds no history entry, since a note target needs the path as well
    // as the id.
    if (const std::optional<QString> file = document->fileURL())
        controller->recordNavigation(Target::note(noteID, *file));
    controller->registerUnder(WindowKey::note(noteID));
    controller->showWindow();
}

void QHEditorOnlyWindowController::openExternal(const QString &path)
{
    // Two spellings of one path, such as "/a/./x.md" and "/a/x.md", must give the same key, or the
    // file would show in two windows.
    const QString url = QHPath::standardized(path);
    if (QHEditorOnlyWindowController *open = windowFor(WindowKey::external(url))) {
        bringToFront(open->mainWindow());
        return;
    }
    if (QHCollectionStore::shared().isURLInsideAnyCollection(url)) {
        refuseCollectionFile(url);
        return;
    }
    QHDocumentController *controller = QHDocumentController::shared();
    if (!controller)
        return;
    // This flag is shared by the whole class and stays set until the callback clears it, so the
    // callback resets it first, whether opening succeeded or failed. Paths recognised as Bike
    // containers leave it untouched.
    if (!QHBikeContainers::ofPath(url))
        QHDocument::openNextAsPlainExternal = true;
    controller->openDocument(
        url, false, [url](QHBaseDocument *opened, bool, const std::shared_ptr<const QHError> &error) {
            QHDocument::openNextAsPlainExternal = false;
            if (auto *document = qobject_cast<QHDocument *>(opened)) {
                // The registry is asked again because a window for this path may have appeared
                // since the check at the top; without this a second one would be made.
                if (QHEditorOnlyWindowController *open = windowFor(WindowKey::external(url)))
                    bringToFront(open->mainWindow());
                else
                    openWindow(*document, url);
                return;
            }
            if (error)
                showOpenError(*error);
        });
}

QHEditorOnlyWindowController *QHEditorOnlyWindowController::openWindow(QHDocument &document, const QString &path)
{
    QHEditorOnlyWindowController *controller = make(WindowKey::external(path));
    document.addWindowController(controller);
    controller->m_editor->attachDocument(&document, NotePresentation::top(), false);
    controller->connectInspector(document);
    // An outside document may have no note id, in which case connectInspector() sets no current
    // note; the tab is therefore refreshed explicitly.
    controller->m_inspector->refreshCurrentTab();
    controller->updateTitle();
    controller->recordNavigation(Target::external(path));
    controller->registerUnder(WindowKey::external(path));
    controller->showWindow();
    return controller;
}

// Closing a window removes its registry entry at once, through the Close event. The loop therefore
// runs over the given ids and not over the registry, which changes underneath it. Ids without a
// window are skipped.
void QHEditorOnlyWindowController::closeWindows(const QSet<QUuid> &noteIDs)
{
    for (const QUuid &id : noteIDs) {
        if (QHEditorOnlyWindowController *open = windowFor(WindowKey::note(id)))
            open->mainWindow()->close();
    }
}

void QHEditorOnlyWindowController::connectInspector(QHDocument &document)
{
    m_inspector->setEditor(m_editor);
    if (document.noteID)
        m_inspector->setCurrentNote(*document.noteID);
}

// ---- Building ----

QHEditorOnlyWindowController::QHEditorOnlyWindowController(const WindowKey &key)
    : QHWindowController(new QMainWindow)
    , m_key(key)
    , m_renamePopover(new QHNoteRenamePopover(this))
{
}

// Construction and building are separate steps, and this is the place that joins them. The result
// is neither registered nor visible yet; the caller attaches a document first.
QHEditorOnlyWindowController *QHEditorOnlyWindowController::make(const WindowKey &key)
{
    auto *controller = new QHEditorOnlyWindowController(key);
    controller->buildWindow();
    return controller;
}

// Covers a controller destroyed without its window having been closed; after a normal close the
// entry is already gone and this does nothing.
QHEditorOnlyWindowController::~QHEditorOnlyWindowController()
{
    if (registry().value(m_key) == this)
        registry().remove(m_key);
}

// The cast relies on the constructor, which hands the base class a QMainWindow.
QMainWindow *QHEditorOnlyWindowController::mainWindow() const
{
    return static_cast<QMainWindow *>(window());
}

QHEditorViewController *QHEditorOnlyWindowController::editorVC() const
{
    return m_editor;
}

QHInspectorViewController *QHEditorOnlyWindowController::inspectorVC() const
{
    return m_inspector;
}

QSplitter *QHEditorOnlyWindowController::splitView() const
{
    return m_splitView;
}

// Null when no document is attached or when it is of another type, so callers have to check.
QHDocument *QHEditorOnlyWindowController::shownDocument() const
{
    return qobject_cast<QHDocument *>(document());
}

void QHEditorOnlyWindowController::buildWindow()
{
    QMainWindow *window = mainWindow();
    // Closing must not delete the window, because the controller still uses it during teardown and
    // is itself deleted on a later turn of the event loop.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setObjectName(QStringLiteral("QHEditorOnlyWindow"));
    m_editor = new QHEditorViewController;
    m_inspector = new QHInspectorViewController;
    m_splitView = new QSplitter(Qt::Horizontal);
    m_splitView->setHandleWidth(1);
    m_splitView->setChildrenCollapsible(true);
    m_splitView->addWidget(m_editor);
    m_splitView->addWidget(m_inspector);
    m_editor->setMinimumWidth(minimumEditorWidth);
    m_inspector->setMinimumWidth(minimumInspectorWidth);
    // The editor can't be dragged shut, but the inspector can. With stretch factors 1 and 0, extra
    // width goes to the editor while the inspector keeps its own.
    m_splitView->setCollapsible(0, false);
    m_splitView->setCollapsible(1, true);
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 0);
    window->setCentralWidget(m_splitView);
    connect(m_inspector, &QHInspectorViewController::closeRequested, this, [this] { hideInspector(true); });

    // Whether a stored size was found is remembered, because applyToolbarSizing() later picks the
    // width differently in the two cases. The intended width is kept apart from the real one,
    // which may change before the fitting runs.
    const std::optional<QSize> stored = storedContentSize();
    m_openedAtDefaultSize = !stored;
    const QSize size = stored.value_or(defaultContentSize);
    m_intendedContentWidth = size.width();
    window->resize(size);
    // A provisional minimum; applyToolbarSizing() replaces the width with at least 575 once the
    // status bar can be measured.
    window->setMinimumSize(560, 420);
    applyTheme();
    buildToolbar();
    QHMainMenu::install(window);
    // Comes after the resize, since centring the first window depends on its final size.
    placeWindow();
    hideInspector(false);
    observeNotifications();
    QHCollectionWindows::add(window, QHCollectionWindows::Kind::editorOnly);

    // A resize ends once no other came for a moment.
    m_resizeEnd = new QTimer(this);
    // Each resize event restarts the 300 ms wait, so a long drag writes the setting once, after it
    // pauses, and not at each step.
    m_resizeEnd->setSingleShot(true);
    m_resizeEnd->setInterval(300);
    connect(m_resizeEnd, &QTimer::timeout, this, [this] { storeContentSize(); });
    window->installEventFilter(this);
    // The status bar may get its width only after the window became key: the sizing waits for it.
    if (QHEditorStatusBar *bar = m_editor->statusBar())
        bar->installEventFilter(this);
}

// The first window is centred in the usable area of the primary screen, and its position becomes
// the starting point. Later ones move right and down by one title bar height: with 24 pixels and a
// first window at (220, 100), the next two land at (244, 124) and (268, 148). Closing windows does
// not step the point back.
void QHEditorOnlyWindowController::placeWindow()
{
    QMainWindow *window = mainWindow();
    QPoint &cascade = cascadePoint();
    if (cascade.isNull()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        cascade = window->pos();
        return;
    }
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    cascade += QPoint(step, step);
    window->move(cascade);
}

// Runs while the window is built and again at each theme change. It changes a copy of the current
// palette, so the other colours stay as they are.
void QHEditorOnlyWindowController::applyTheme()
{
    QHTheme &theme = QHTheme::shared();
    QPalette palette = mainWindow()->palette();
    palette.setColor(QPalette::Window, theme.toolbarBackground());
    mainWindow()->setPalette(palette);
}

// ---- Size ----

QString QHEditorOnlyWindowController::sizeText(const QSize &size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QSize QHEditorOnlyWindowController::sizeFromText(const QString &text)
{
    // The pattern lets signs, decimals and exponents through, so "{1000, 700}" and "{1e3, 699.6}"
    // both give 1000 by 700. It is loose enough to pass text like "1e-", which the number
    // conversion then rejects.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    bool widthOK = false;
    bool heightOK = false;
    const double width = match.captured(1).toDouble(&widthOK);
    const double height = match.captured(2).toDouble(&heightOK);
    // The upper bound is checked before rounding, as a very large double would not fit the int it
    // is cast to.
    if (!widthOK || !heightOK || !std::isfinite(width) || !std::isfinite(height) || width > 1e6 || height > 1e6)
        return {};
    return QSize(int(std::lround(width)), int(std::lround(height)));
}

std::optional<QSize> QHEditorOnlyWindowController::storedContentSize()
{
    // A missing setting becomes an empty text, which parses to QSize's default of -1 by -1 and so
    // fails the test below like any size that is too small.
    const QSize size = sizeFromText(QHUserDefaults::standard().stringForKey(lastContentSizeKey).value_or(QString()));
    if (size.width() > 200 && size.height() > 150)
        return size;
    return std::nullopt;
}

// Writes the window's whole size, inspector included, in the form that sizeFromText() reads back.
void QHEditorOnlyWindowController::storeContentSize()
{
    if (window())
        QHUserDefaults::standard().setString(lastContentSizeKey, sizeText(window()->size()));
}

void QHEditorOnlyWindowController::applyToolbarSizing()
{
    QMainWindow *window = mainWindow();
    QHEditorStatusBar *bar = m_editor ? m_editor->statusBar() : nullptr;
    // Until the bar is visible and has a width there is nothing to measure, so the call returns
    // with the flag still unset and a later event can try again. Once the flag is set, further
    // calls do nothing and a width the user chose is left alone.
    if (m_didApplyToolbarSizing || !window || !bar || bar->width() <= 0 || !bar->isVisible())
        return;
    m_didApplyToolbarSizing = true;
    // Hidden before measuring, because a pane beside the editor would count as chrome, the part of
    // the window width that the bar does not take.
    hideInspector(false);
    const int chrome = window->width() - bar->width();
    // The added 4 is a small slack. With a chrome of 10, a compact bar of 500 gives 514, so 575
    // applies; a compact bar of 600 gives 614.
    const int minWidth = std::max(575, chrome + bar->compactContentWidth() + 4);
    window->setMinimumSize(minWidth, 420);
    int target = 0;
    // A default-size window takes the width of the full bar, even if that is narrower than the
    // default. Otherwise the stored width wins unless it is below the minimum: with a minimum of
    // 614, a stored 1200 stays 1200 and a stored 580 becomes 614.
    if (m_openedAtDefaultSize)
        target = chrome + bar->fullContentWidth() + 4;
    else
        target = m_intendedContentWidth > minWidth ? m_intendedContentWidth : minWidth;
    if (window->width() != target)
        window->resize(target, window->height());
}

// ---- Title ----

void QHEditorOnlyWindowController::updateTitle()
{
    const QHDocument *document = shownDocument();
    if (!document)
        return;
    QString name = document->displayName();
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    // The full name is kept because the button may show only a shortened one. On a 200 pixel
    // button the text is cut to 188 pixels, the other 12 being left for its edges; the window
    // title gets the name uncut.
    m_fullTitle = name;
    QPushButton *button = titleButton();
    button->setText(button->fontMetrics().elidedText(name, Qt::ElideRight, button->width() - 12));
    button->setToolTip(QString());
    mainWindow()->setWindowTitle(name);
}

// ---- Closing ----

bool QHEditorOnlyWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The sizing waits for the next turn of the event loop, so that it measures after this event
    // has been handled. Several calls may queue up, but the first that succeeds turns the others
    // into no-ops. An inactive window is left for its WindowActivate event.
    if (!m_didApplyToolbarSizing && m_editor && watched == m_editor->statusBar()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && isKeyWindow())
        QTimer::singleShot(0, this, [this] { applyToolbarSizing(); });
    if (watched == window()) {
        switch (event->type()) {
        case QEvent::Close:
            // Runs before the window itself handles the event, while its size, editor and document
            // are all still there.
            windowWillClose();
            break;
        case QEvent::WindowActivate:
            QTimer::singleShot(0, this, [this] {
                applyToolbarSizing();
                validateToolbarItems();
            });
            break;
        case QEvent::Resize:
            // Resizes of a window not yet shown come from building it, not from the user, and are
            // not stored.
            if (window()->isVisible() && m_resizeEnd)
                m_resizeEnd->start();
            break;
        default:
            break;
        }
    }
    // Events are only observed here; handing them on to the base class lets the window and the bar
    // still receive them.
    return QHWindowController::eventFilter(watched, event);
}

void QHEditorOnlyWindowController::windowWillClose()
{
    // Deletion is deferred, so a second Close event can still arrive; without this guard the
    // document would be left twice.
    if (m_closed)
        return;
    m_closed = true;
    storeContentSize();
    // Read before the editor is detached and the controller leaves, so that leaveDocument() still
    // has the document to work on.
    QHDocument *document = shownDocument();
    if (m_editor)
        m_editor->detach();
    leaveDocument(document);
    if (registry().value(m_key) == this)
        registry().remove(m_key);
    // Nothing holds the controller once its window is gone.
    deleteLater();
}

// The controller leaves the document. A document no other window shows is saved when it has
// unsaved edits, and closed once nobody shows it.
void QHEditorOnlyWindowController::leaveDocument(QHDocument *document)
{
    if (!document)
        return;
    // Removing this controller first means that whatever remains in the list is another window,
    // which then keeps the document open.
    document->removeWindowController(this);
    if (!document->windowControllers().isEmpty())
        return;
    const QPointer<QHDocument> left(document);
    // Main windows are asked for the document attached to their split view, separately from the
    // document's own list of controllers. The lambda uses the document directly, so the guarded
    // pointer has to be checked before calling it.
    const auto shownElsewhere = [left] {
        for (QHDocumentWindowController *main : QHDocumentWindowController::mainWindows()) {
            if (main->rootSplitView() && main->rootSplitView()->attachedDocument() == left)
                return true;
        }
        return !left->windowControllers().isEmpty();
    };
    if (!document->hasUnautosavedChanges()) {
        if (!shownElsewhere())
            document->close();
        return;
    }
    // The save may finish after this controller is gone, so the callback captures only the guarded
    // document pointer and the check, not the controller. Both are tested again then: a document
    // opened elsewhere in the meantime stays open, and so does one whose save failed, which keeps
    // its unsaved edits in memory.
    document->autosave([left, shownElsewhere](const std::shared_ptr<const QHError> &error) {
        if (left && !left->isClosed() && !error && !shownElsewhere())
            left->close();
    });
}

// ---- Notifications ----

bool QHEditorOnlyWindowController::isKeyWindow() const
{
    return window() && window()->isActiveWindow();
}

void QHEditorOnlyWindowController::observeNotifications()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto delivery = QHNotificationCenter::Delivery::mainThread;
    center.addObserver(qhThemeChanged, this, delivery, [this](const QHNotification &) { applyTheme(); });
    // One handler serves all four names; each observer captures its own copy of the name so that
    // noteEvent() can tell them apart.
    for (const QString &name : { kNoteRemotelyTrashed, kNoteRemotelyArchived,
             QHDocument::noteRemotelyDeletedNotification, QHDocument::noteRenamedNotification }) {
        center.addObserver(name, this, delivery, [this, name](const QHNotification &notification) {
            const QVariant id = notification.userInfo.value(QStringLiteral("noteID"));
            // The type is checked first, since a missing id or one sent as text would otherwise
            // convert to some other or a null id.
            if (id.metaType() == QMetaType::fromType<QUuid>())
                noteEvent(name, id.toUuid());
        });
    }
    // Back is enabled while the note is hoisted.
    center.addObserver(qhHoistChanged, this, delivery, [this](const QHNotification &notification) {
        // The notification comes from whichever document core changed; comparing its sender with
        // this editor's core keeps other windows' hoisting from touching this toolbar.
        const macOSDocumentModel *model = m_editor ? m_editor->documentModel().get() : nullptr;
        if (model && model->core() && notification.object == model->core())
            validateToolbarItems();
    });
    observeRequests();
}

// Compares with the key the window has now, so after a switch to another note it follows that one.
// A window on an outside file never matches, because the kinds differ. The last branch handles the
// rename, the one name left of the four observed.
void QHEditorOnlyWindowController::noteEvent(const QString &name, const QUuid &noteID)
{
    if (m_key != WindowKey::note(noteID) || !m_editor)
        return;
    if (name == kNoteRemotelyTrashed)
        m_editor->setShowingTrashed(true, noteID);
    else if (name == kNoteRemotelyArchived)
        m_editor->setShowingArchived(true, noteID);
    else if (name == QHDocument::noteRemotelyDeletedNotification)
        mainWindow()->close();
    else
        updateTitle();
}
