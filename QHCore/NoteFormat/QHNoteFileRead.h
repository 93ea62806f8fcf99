#pragma once
// One read of a note file for the index: its text, the raw digest of its bytes, and the size and
// content time the file had as it was read. Every reader that parses note files for the index
// counts its reads here, so tests and benchmarks can tell how many files a pass opened.

#include "QHCore/NoteFormat/QHFileDates.h"

#include <QString>

#include <optional>

struct QHNoteFileRead {
    QString text;
    QString digest;
    qint64 size = 0;
    QHFileTime time;

    // The plain file at the path read as note text; none with the reason when it cannot be read
    // or is no note's text (not UTF-8, binary).
    static std::optional<QHNoteFileRead> read(const QString &path, QString *reason = nullptr);

    // Note files read by the index readers in this process since the last reset.
    static qint64 count();
    static void resetCount();
    // For readers that read a note file by other means.
    static void counted();
};
