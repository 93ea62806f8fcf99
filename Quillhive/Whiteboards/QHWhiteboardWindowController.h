#pragma once
// A board in a window of its own, one window per board file: the window keeps one history of the
// boards it has shown (Back and Forward), one undo manager, and the session and view of the board
// shown now. The class also carries the board operations not tied to one window: opening a board,
// flushing every open board at quit, and the new-board, rename and delete prompts. Main thread only.

#include "QHCore/Whiteboards/QHWhiteboardFile.h"
#include "QHCore/Whiteboards/QHWhiteboardHistory.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QHUndoManager;
class QHWhiteboardSession;

class QHWhiteboardWindowController : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 380;

    // Brings the board's window to the front, or makes, shows and opens one.
    static QHWhiteboardWindowController *open(const QHWhiteboardFile &file);
    // A board file handed to the application: opens when it lies in the active collection's
    // folder or is one of the samples; any other path is logged and left alone.
    static bool openFile(const QString &path);
    // How a card opens its note, and a link in a card's text its target (set by the application).
    static std::function<void(const QUuid &)> &noteOpener();
    static std::function<void(const QString &)> &linkOpener();
    // Ends editing and writes the pending changes of every open board, at once.
    static void flushAllForQuit();
    // The window showing the board file, when one does.
    static QHWhiteboardWindowController *windowFor(const QUrl &url);
    static QList<QHWhiteboardWindowController *> openWindows();
    // How board windows are told apart: the file's canonical path ("." and "..", links resolved).
    static QString registryKey(const QUrl &url);

    // The board file prompts; each shows its failure as an alert on the window.
    static void promptForNewWhiteboard(QWidget *window);
    static void renameWhiteboard(const QHWhiteboardFile &file, QWidget *window);
    static void deleteWhiteboard(const QHWhiteboardFile &file, QWidget *window);

    explicit QHWhiteboardWindowController(const QHWhiteboardFile &file);
    ~QHWhiteboardWindowController() override;

    QHWhiteboardSession &session() { return *m_session; }
    QHWhiteboardViewController *boardView() const { return m_boardView; }
    QHWhiteboardHistory &history() { return m_history; }
    QHUndoManager *undoManager() const { return m_undo; }

    void navigateBack();
    void navigateForward();
    // Switches this window to another board; the history is told by `record`.
    void show(const QHWhiteboardFile &file, const std::function<void(QHWhiteboardHistory &)> &record);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load(const QHWhiteboardFile &file);
    // A note of the title and body in the active collection, for Turn into Note.
    void createNote(const QString &title, const QString &body,
        std::function<void(std::optional<std::pair<QUuid, QString>>)> done);
    // A sample board opens its notes in sample note windows and its links as sample notes first.
    void useSampleHost(QHWhiteboardViewController::Host &host);
    void registerAs(const QHWhiteboardFile &file);
    void unregister();
    void registerCommands();
    // "Undo" or "Undo Move".
    static QString stepTitle(const QString &verb, const QString &actionName);
    void placeWindow(const QString &name);
    void saveFrame();
    // Closes the session and keeps it until its last write has been done.
    // A board view still waiting for its deletion keeps its session until it goes: its canvas
    // still hears focus changes.
    static void release(std::unique_ptr<QHWhiteboardSession> session, QObject *view = nullptr);

    QHUndoManager *m_undo = nullptr;
    std::unique_ptr<QHWhiteboardSession> m_session;
    QHWhiteboardViewController *m_boardView = nullptr;
    QHWhiteboardHistory m_history;
    QString m_frameKey;
    bool m_framePlaced = false;
    bool m_closed = false;
};
