#pragma once
// Tells its owner when board files of a folder appear, disappear or change, so that board lists
// are listed again: once when it starts, then once per batch of changes. It says nothing of
// what changed. Lives on a thread with an event loop (the main thread), where onChange runs.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QHFileSystemMonitor;

class QHWhiteboardWatcher : public QObject {
    Q_OBJECT

public:
    explicit QHWhiteboardWatcher(std::function<void()> onChange, QObject *parent = nullptr);
    ~QHWhiteboardWatcher() override;

    // Starts watching the folder; a second start, of any folder, does nothing until stop().
    void start(const QString &directory);
    void stop();
    bool isRunning() const { return m_monitor != nullptr; }
    QString directory() const;

private:
    std::function<void()> m_onChange;
    std::unique_ptr<QHFileSystemMonitor> m_monitor;
    // Reports queued by a start that a stop has overtaken are dropped.
    int m_generation = 0;
};
