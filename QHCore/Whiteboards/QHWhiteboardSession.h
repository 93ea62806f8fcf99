#pragma once
// One open board kept in step with its file: loaded off the main thread, saved 0.8 s after the
// last edit, merged with what another program or device wrote meanwhile (the file is looked at
// every 2 s), never written over once it no longer reads as a board, and written before the
// process ends. Main thread only; all file work runs on the board I/O thread.

#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardFile.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskListSource.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHWhiteboardSession : public QObject {
    Q_OBJECT

public:
    enum class State { loading, waitingForDownload, ready, damaged, missing };

    // A one-shot timer: scheduling again replaces what was pending. Tests give a clock of their own.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
        virtual void cancel() = 0;
    };
    using TimerFactory = std::function<std::unique_ptr<Timer>()>;

    static constexpr std::chrono::milliseconds retryDelay { 3000 };
    static constexpr std::chrono::milliseconds pollInterval { 2000 };
    static constexpr std::chrono::milliseconds blockingWait { 2000 };
    static inline const QString viewStatesKey = QStringLiteral("QHWhiteboardViewStates");

    QHWhiteboardSession(const QHWhiteboardFile &file, std::unique_ptr<QHWhiteboardController> controller,
        TimerFactory timers = {}, QObject *parent = nullptr);
    // Edits no save has taken yet are still queued for writing.
    ~QHWhiteboardSession() override;

    const QHWhiteboardFile &file() const { return m_file; }
    QHWhiteboardController &controller() { return *m_controller; }
    // None for a sample board.
    QHWhiteboardTaskListSource *taskListSource() const { return m_taskListSource.get(); }
    State state() const { return m_state; }
    // Fixed at creation: the board is one of the samples, never watched, saved or renamed.
    bool isSample() const { return m_isSample; }
    const QList<QHWhiteboardFile> &otherBoards() const { return m_otherBoards; }

    // Quiet time between the last edit and the save; a change affects saves scheduled later.
    std::chrono::milliseconds saveDelay { 800 };
    std::function<void(State)> onStateChange;
    std::function<void(const QHWhiteboardFile &)> onFileRenamed;
    std::function<void()> onBoardsChanged;

    void open();
    // The controller's document changed: saves once the board has been quiet for saveDelay.
    void documentDidChange();
    // The window closes: pending edits are saved and all work stops. Twice does it once.
    void close();
    bool isClosed() const { return m_isClosed; }
    // The board goes to the Trash: all work stops and pending edits are dropped.
    void abandon();
    // The process ends: pending edits are written, waiting at most 2 s for the write.
    void flushForQuit();
    void saveForBackground();
    void refreshBoards();
    void refreshNotes();
    void takeBoards(const QHWhiteboardSession &other);
    // The board a card or link names; never this one.
    std::optional<QHWhiteboardFile> board(const QString &name) const;
    // A link that names no ".canvas" file is first offered to openNote, which answers true when
    // it opened a note.
    std::optional<QHWhiteboardFile> boardForLink(const QString &link, const std::function<bool(const QString &)> &openNote) const;
    // Renames the board file after the edits queued before; done(true) on success.
    void rename(const QString &name, std::function<void(bool)> done);

    // Every open session flushed, then the board I/O thread waited for to its end, however long
    // a write takes: quitting loses no edit.
    static void flushOpenSessionsForQuit();

private:
    // The file's modification time and size, as last read or written.
    struct Stamp {
        QHFileTime time;
        qint64 size = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct Loaded {
        QHWhiteboardStore::LoadResult result;
        std::optional<Stamp> stamp;
    };
    struct SaveResult {
        bool saved = false;
        QHCanvasDocument document;
        QByteArray bytes;
        std::optional<Stamp> stamp;
        // The edits of a board that no longer reads went beside it, to this file.
        QString besidePath;
    };
    struct Poll {
        bool inPlace = false;
        bool downloaded = false;
        std::optional<Stamp> stamp;
    };

    static std::optional<Stamp> stampOf(const QString &path);
    static Loaded loadWithStamp(const QString &path);
    void setState(State state);
    // A save after the delay in place of the one pending.
    void scheduleSave(std::chrono::milliseconds delay);
    void loadFromDisk();
    void applyLoad(const Loaded &loaded);
    // Final saves (close, quit) put the edits of a board that no longer reads beside it.
    void save(bool blocking, bool final = false);
    void finishSave(const SaveResult &result, const QHCanvasDocument &mine);
    void startWatching();
    void pollFile();
    void mergeOutsideChange();
    bool restoreViewState();
    void storeViewState();
    QString viewStateKey() const;
    void stopObservingBoards();
    void stopTimers();

    QHWhiteboardFile m_file;
    std::unique_ptr<QHWhiteboardController> m_controller;
    bool m_isSample = false;
    State m_state = State::loading;
    QList<QHWhiteboardFile> m_otherBoards;
    QMetaObject::Connection m_boardsObserver;
    QHCanvasDocument m_base;
    std::optional<QByteArray> m_lastBytes;
    std::optional<Stamp> m_lastModified;
    bool m_dirty = false;
    bool m_saveInFlight = false;
    bool m_isClosed = false;
    bool m_watching = false;
    quint64 m_notesGeneration = 0;
    // Fills the task-list cards of a board that is no sample; goes before the controller.
    std::unique_ptr<QHWhiteboardTaskListSource> m_taskListSource;
    std::unique_ptr<Timer> m_saveTask;
    std::unique_ptr<Timer> m_watchTask;
};
