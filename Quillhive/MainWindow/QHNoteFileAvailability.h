#pragma once
// Whether a note file is still to be downloaded from its cloud container, as the main window asks
// it: the collection's file availability unless a test puts its own answers in place.

#include <QString>

#include <functional>

struct QHNoteFileAvailability {
    // The file is in its place but not readable yet (a cloud placeholder); a missing file is not
    // waiting for anything, and opening it reports the error.
    std::function<bool(const QString &path)> isAwaitingDownload;
    std::function<void(const QString &path)> startDownloading;

    static QHNoteFileAvailability system();
};
