#pragma once
// Holds a file's coordination from another thread while it lives, so that every write of it
// waits: a document saving to it stays in its save.

#include "QHPlatform/QHFileCoordinator.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

struct HeldFile {
    explicit HeldFile(const QString &path)
        : holder([this, path] {
            QHFileCoordinator::coordinateReading(path, [this](const QString &) {
                held = true;
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        })
    {
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldFile() { release(); }
    void release()
    {
        released = true;
        if (holder.joinable())
            holder.join();
    }
    std::atomic_bool held = false;
    std::atomic_bool released = false;
    std::thread holder;
};
