/*
 * Keeps one window per whiteboard file and lets that window move from board to board. open() looks
 * the file up in a registry keyed by resolved path and either raises the window found there or
 * builds a new one. load() makes a session and the view that refers to it as a pair, while the
 * undo manager and the history belong to the window and outlast each pair. show() tears the old
 * pair down, loads the next and carries over what still applies. The session must outlive its view
 * and its last queued write, which is why sessions are handed to release() and not simply
 * destroyed.
 */
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace {

// The pointers do not own their windows. Entries are taken out in closeEvent() and again in the
// destructor, so a closed window cannot be found here.
QHash<QString, QHWhiteboardWindowController *> &registry()
{
    static QHash<QString, QHWhiteboardWindowController *> windows;
    return windows;
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// Two spellings of one file, such as a path through a symbolic link and the direct one, give the
// same key. A file that does not exist has no canonical path, so its cleaned absolute path serves
// instead.
QString QHWhiteboardWindowController::registryKey(const QUrl &url)
{
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QHWhiteboardWindowController *QHWhiteboardWindowController::windowFor(const QUrl &url)
{
    return registry().value(registryKey(url));
}

// Returns a list of its own, in no fixed order, so a caller can loop over it while windows leave
// the registry.
QList<QHWhiteboardWindowController *> QHWhiteboardWindowController::openWindows()
{
    QList<QHWhiteboardWindowController *> windows;
    for (QHWhiteboardWindowController *window : std::as_const(registry()))
        if (!windows.contains(window))
            windows.append(window);
    return windows;
}

// The window is registered before its session opens, so another request for the same file finds it
// even while the board is loading. It deletes itself on closing; callers should not keep the
// pointer.
QHWhiteboardWindowController *QHWhiteboardWindowController::open(const QHWhiteboardFile &file)
{
    if (QHWhiteboardWindowController *window = windowFor(file.url)) {
        bringToFront(window);
        return window;
    }
    auto *window = new QHWhiteboardWindowController(file);
    window->registerAs(file);
    bringToFront(window);
    window->m_session->open();
    return window;
}

bool QHWhiteboardWindowController::openFile(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(QFileInfo(QHCollectionPath::activeDocumentsDirectory()).canonicalFilePath());
    const QString canonical = info.canonicalFilePath();
    const QString parent = canonical.isEmpty() ? QString() : QFileInfo(canonical).absolutePath();
    // Both sides are canonical paths, so links are resolved before they are compared. The added
    // slash keeps siblings out: with the folder /notes, a board in /notes/plans passes and one in
    // /notes-old does not. Samples lie outside the folder and are let in by their own test.
    const bool inside
        = (!folder.isEmpty() && !parent.isEmpty() && (parent == folder || parent.startsWith(folder + QLatin1Char('/'))))
        || (!canonical.isEmpty() && QHWhiteboardSamples::isSample(QUrl::fromLocalFile(canonical)));
    if (!inside || !QHWhiteboardStore::isBoard(canonical)) {
        qCWarning(qhWhiteboardLog).noquote() << QStringLiteral("whiteboard.ignored — not a board of the collection: %1").arg(path);
        return false;
    }
    // The board is named by the path it was handed as, which resolves to the same window.
    open(QHWhiteboardFile::at(info.absoluteFilePath()));
    return true;
}

std::function<void(const QUuid &)> &QHWhiteboardWindowController::noteOpener()
{
    static std::function<void(const QUuid &)> opener;
    return opener;
}

std::function<void(const QString &)> &QHWhiteboardWindowController::linkOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// The order matters: open text edits are ended first so that their text reaches the sessions, then
// the sessions are flushed, and only then are the scratch drops of the boards discarded.
void QHWhiteboardWindowController::flushAllForQuit()
{
    for (QHWhiteboardWindowController *window : openWindows())
        if (window->m_boardView)
            window->m_boardView->canvas()->endEditing();
    // Every live session, also those of windows closed a moment ago whose last write is queued.
    QHWhiteboardSession::flushOpenSessionsForQuit();
    // What sample boards held goes with the run.
    for (QHWhiteboardWindowController *window : openWindows())
        if (window->m_boardView)
            window->m_boardView->scratchDrops().discard();
}

// The undo manager and the history must exist before load(), which hands the one to the view and
// lets the host ask the other. placeWindow() comes after load() because it asks the session
// whether this is a sample, and after the minimum size is set because it respects it.
QHWhiteboardWindowController::QHWhiteboardWindowController(const QHWhiteboardFile &file)
    : m_undo(new QHUndoManager(this))
    , m_history(file)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(file.name);
    setMinimumSize(minimumWidth, minimumHeight);
    QHMainMenu::install(this);
    registerCommands();
    load(file);
    setCentralWidget(m_boardView);
    placeWindow(file.name);
    QHCollectionWindows::add(this, QHCollectionWindows::Kind::whiteboard);
}

// The view is a child widget and is destroyed only after this body and the members. A session left
// in its member would go before the view that refers to it, so it is handed to release(), which
// deletes it later.
QHWhiteboardWindowController::~QHWhiteboardWindowController()
{
    unregister();
    QHCommandRouter::unregisterHandlers(this);
    if (m_boardView)
        m_boardView->tearDown();
    if (m_session)
        release(std::move(m_session));
}

// "Redo" and "Move" give "Redo Move"; without an action name the verb stands alone.
QString QHWhiteboardWindowController::stepTitle(const QString &verb, const QString &actionName)
{
    return actionName.isEmpty() ? verb : verb + QLatin1Char(' ') + actionName;
}

// Each command pairs what it does with a check that tells whether it is enabled. The checks for
// undo and redo also retitle the menu item, which may be null.
void QHWhiteboardWindowController::registerCommands()
{
    QHCommandRouter::registerHandlers(this,
        {
            { QStringLiteral("navigateBack:"),
                { [this](QAction *) { navigateBack(); }, [this](QAction *) { return m_history.back().has_value(); } } },
            { QStringLiteral("navigateForward:"),
                { [this](QAction *) { navigateForward(); },
                    [this](QAction *) { return m_history.forward().has_value(); } } },
            // Edit ▸ Undo and Redo name the board's step: "Undo Move".
            // An inline edit still open ends first, as a step of its own, which the undo takes back.
            { QStringLiteral("undo:"),
                { [this](QAction *) {
                     if (m_boardView)
                         m_boardView->canvas()->endEditing();
                     m_undo->undo();
                 },
                    [this](QAction *item) {
                        if (item)
                            item->setText(stepTitle(QStringLiteral("Undo"), m_undo->undoActionName()));
                        // An open text edit has no undo step yet, but ending it makes one, so Undo
                        // is offered while text is being edited.
                        return m_undo->canUndo() || (m_session && m_session->controller().isEditingText());
                    } } },
            { QStringLiteral("redo:"),
                { [this](QAction *) { m_undo->redo(); },
                    [this](QAction *item) {
                        if (item)
                            item->setText(stepTitle(QStringLiteral("Redo"), m_undo->redoActionName()));
                        return m_undo->canRedo();
                    } } },
        });
    // Edit ▸ Select All selects the board's cards; while a card's text is typed, Ctrl+A is the text's.
    QHCommandRouter::registerHandler(this, QStringLiteral("selectAll:"),
        { [this](QAction *) { m_session->controller().selectAll(); },
            [this](QAction *) { return !m_session->controller().isEditingText(); } });
}

// Overwrites both m_session and m_boardView, so a caller replacing a board must have taken the old
// ones aside first, as show() does. The controller gets its mode and its note source before the
// session takes it over.
void QHWhiteboardWindowController::load(const QHWhiteboardFile &file)
{
    auto controller = std::make_unique<QHWhiteboardController>();
    const bool sample = QHWhiteboardSamples::isSample(file.url);
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    // A sample belongs to no collection: it is always played with.
    controller->isReadOnly = !sample && active && active->mode == QHCollectionMode::readOnly;
    if (sample)
        controller->noteSource = std::make_shared<QHWhiteboardSampleNoteSource>();
    else
        controller->noteSource = std::make_shared<QHWhiteboardCacheNoteSource>();
    m_session = std::make_unique<QHWhiteboardSession>(file, std::move(controller));
    const QPointer<QHWhiteboardWindowController> self(this);
    if (!sample)
        m_session->onFileRenamed = [self](const QHWhiteboardFile &renamed) {
            // The registry is keyed by path, so a renamed board has to be registered again or
            // windowFor() would miss it under its new name.
            if (!self)
                return;
            self->setWindowTitle(renamed.name);
            self->registerAs(renamed);
        };
    QHWhiteboardViewController::Host host;
    host.canGoBack = [self] { return self && self->m_history.back().has_value(); };
    host.canGoForward = [self] { return self && self->m_history.forward().has_value(); };
    host.goBack = [self] {
        if (self)
            self->navigateBack();
    };
    host.goForward = [self] {
        if (self)
            self->navigateForward();
    };
    host.openNote = [](const QUuid &note) {
        if (noteOpener())
            noteOpener()(note);
    };
    host.openLink = [](const QString &target) {
        if (linkOpener())
            linkOpener()(target);
    };
    host.openBoard = [self](const QString &name) {
        if (!self)
            return;
        // A board of the same folder by its file name; a board that is not there opens nothing.
        // The board goes once the click that asked for it has been handled: its controller is
        // still at work.
        const std::optional<QHWhiteboardFile> board = QHWhiteboardStore::board(name, self->m_session->file().path());
        if (!board)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, board] {
                // The visit is passed as the recording step, so it enters the history only if
                // show() really changes the board.
                if (self)
                    self->show(*board, [board](QHWhiteboardHistory &history) { history.visit(*board); });
            },
            Qt::QueuedConnection);
    };
    host.createNote = [self](const QString &title, const QString &body,
                          std::function<void(std::optional<std::pair<QUuid, QString>>)> done) {
        if (self)
            self->createNote(title, body, std::move(done));
    };
    if (sample)
        useSampleHost(host);
    // The view keeps working with this session by reference; the session has to stay alive as long
    // as the view does.
    m_boardView = new QHWhiteboardViewController(*m_session, std::move(host), m_undo, this);
}

void QHWhiteboardWindowController::createNote(
    const QString &title, const QString &body, std::function<void(std::optional<std::pair<QUuid, QString>>)> done)
{
    // The id is chosen here and not by the file service, so the finished note can be reported by
    // id together with its file name. The folder is read now as well, before the work leaves the
    // main thread.
    const QUuid id = QUuid::createUuid();
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    // Writing the note is file work: off the main thread. A note that cannot be written makes no
    // card, and the text card stays as it was.
    qhOffMain(
        this,
        [title, body, folder, id]() -> std::optional<QString> {
            // A failure to write becomes an empty result, so the main thread learns of it through
            // the same path as a success.
            try {
                return QHNoteFileService::createNote(title, body, folder, std::nullopt, {}, false, id, true, false);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        [id, done = std::move(done)](const std::optional<QString> &path) {
            if (!path || path->isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(std::pair(id, QFileInfo(*path).fileName()));
        });
}

// Old entries go first, so a window stands under one key only, that of the board it shows now.
void QHWhiteboardWindowController::registerAs(const QHWhiteboardFile &file)
{
    unregister();
    registry().insert(registryKey(file.url), this);
}

// Searches by window and not by key, because the file may have been renamed or replaced since it
// was registered. Calling it again finds nothing and does no harm.
void QHWhiteboardWindowController::unregister()
{
    for (auto it = registry().begin(); it != registry().end();)
        it = it.value() == this ? registry().erase(it) : std::next(it);
}

// The history is only read here; it steps back inside show(), once the change is certain. When the
// board is already open in another window, that window is raised and this one's history stays
// where it was.
void QHWhiteboardWindowController::navigateBack()
{
    if (const std::optional<QHWhiteboardFile> back = m_history.back())
        show(*back, [](QHWhiteboardHistory &history) { history.goBack(); });
}

void QHWhiteboardWindowController::navigateForward()
{
    if (const std::optional<QHWhiteboardFile> forward = m_history.forward())
        show(*forward, [](QHWhiteboardHistory &history) { history.goForward(); });
}

// Replaces the board in this window, and calls record only after the checks that can still turn
// the request down. A closed window, the board already shown and a board open in another window
// all leave this one unchanged.
void QHWhiteboardWindowController::show(const QHWhiteboardFile &file, const std::function<void(QHWhiteboardHistory &)> &record)
{
    if (m_closed || registryKey(file.url) == registryKey(m_session->file().url))
        return;
    if (QHWhiteboardWindowController *other = windowFor(file.url); other && other != this) {
        bringToFront(other);
        return;
    }
    record(m_history);
    const QRect frame = geometry();
    QHWhiteboardViewController *oldView = m_boardView;
    // The view is torn down while its session is still in place, and the session is closed after
    // it.
    oldView->tearDown();
    std::unique_ptr<QHWhiteboardSession> oldSession = std::move(m_session);
    oldSession->close();
    // The steps belong to the old board, and the next view uses the same undo manager, so they
    // must not remain.
    m_undo->removeAllActions();
    load(file);
    // Between a sample and a board of the collection nothing is carried over.
    if (oldSession->isSample() == m_session->isSample()) {
        m_session->takeBoards(*oldSession);
        // Needs the old view and the old session still alive, so it comes before
        // setCentralWidget(), which disposes of the old view, and before release().
        m_boardView->takeOver(*oldView);
    }
    setCentralWidget(m_boardView);
    release(std::move(oldSession), oldView);
    // A new central widget brings its own size demands, which can resize the window; the frame
    // from before the change is put back.
    if (geometry() != frame)
        setGeometry(frame);
    setWindowTitle(file.name);
    registerAs(file);
    m_session->open();
    m_boardView->refreshChrome();
}

// Takes ownership of the session and gives it up through deleteLater. With a view that is still
// alive, deletion waits until that view is destroyed; with none, or one already gone, it happens
// as soon as the queued writes are done.
void QHWhiteboardWindowController::release(std::unique_ptr<QHWhiteboardSession> session, QObject *view)
{
    session->close();
    // The board I/O thread writes in order: once the work queued now has run, the last write
    // queued by close() has been done, and the session can go.
    QHWhiteboardSession *kept = session.release();
    // The session now lives on without its window, so its controller must no longer call back into
    // it.
    kept->controller().delegate = nullptr;
    QHWhiteboardIO::shared().run(kept, [] {}, [kept, view = QPointer<QObject>(view)] {
        if (view)
            QObject::connect(view, &QObject::destroyed, kept, &QObject::deleteLater);
        else
            kept->deleteLater();
    });
}

// Can run twice for one closing: a pending drawing makes the first event be ignored, and the
// callback then calls close() again. m_closed makes the shutdown steps run once, and also stops
// show() from loading another board afterwards.
void QHWhiteboardWindowController::closeEvent(QCloseEvent *event)
{
    // A drawing laid over the board is stored first; the window closes after it.
    const QPointer<QHWhiteboardWindowController> self(this);
    if (!m_closed && m_boardView->finishDrawingBeforeClose([self] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        saveFrame();
        m_boardView->tearDown();
        m_session->close();
        unregister();
    }
    QMainWindow::closeEvent(event);
}

void QHWhiteboardWindowController::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation, so isActiveWindow()
    // picks out the gain. The session may not exist yet while the window is being built.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_session) {
        m_session->refreshNotes();
        // Pictures changed, added or removed meanwhile are looked at with the notes, and the notes
        // pane lists the notes as they are now (a board opened while the collection was still
        // being read would otherwise list none).
        if (m_boardView) {
            m_boardView->pictures()->refresh();
            m_boardView->loadNotes();
        }
    }
}

// Takes 85 percent of the available screen, at most 1500 by 1000 and never under the minimum size:
// 1920 by 1040 gives 1500 by 884. A stored frame then replaces this one. The key uses the name of
// the board the window was built with, and show() leaves it alone.
void QHWhiteboardWindowController::placeWindow(const QString &name)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        const QSize size(std::min(int(visible.width() * 0.85), 1500), std::min(int(visible.height() * 0.85), 1000));
        QRect frame(QPoint(0, 0), size.expandedTo(minimumSize()));
        frame.moveCenter(visible.center());
        setGeometry(frame);
    }
    m_frameKey
        = (m_session->isSample() ? QStringLiteral("QHWhiteboardSample-") : QStringLiteral("QHWhiteboard-")) + name;
    if (const std::optional<QByteArray> saved = QHUserDefaults::standard().dataForKey(m_frameKey))
        restoreGeometry(*saved);
    // Until this is set, the move and resize events caused by the placing itself store nothing, so
    // the default frame cannot overwrite the saved one.
    m_framePlaced = true;
}

// Hidden windows are skipped, so closeEvent() calls this while the window is still on screen.
void QHWhiteboardWindowController::saveFrame()
{
    if (m_framePlaced && !m_frameKey.isEmpty() && isVisible())
        QHUserDefaults::standard().setData(m_frameKey, saveGeometry());
}

// Storing the frame at each move and resize means it does not depend on closeEvent() being
// reached.
void QHWhiteboardWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    saveFrame();
}

void QHWhiteboardWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    saveFrame();
}
