#pragma once
// The one place that knows how board files are found, named, read, written, renamed and thrown
// away. No state of its own; every call blocks on the file system, so callers run it off the main
// thread. A board file that no longer reads as a board is never written over.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Whiteboards/QHWhiteboardFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QHWhiteboardStore {
public:
    static inline const QString fileExtension = QStringLiteral("canvas");
    static inline const QString untitledName = QStringLiteral("Untitled Whiteboard");

    struct LoadResult {
        enum class Case { loaded, notDownloaded, missing, damaged };
        Case which = Case::missing;
        QHCanvasDocument document;
        // The exact bytes read, to tell later whether someone else changed the file.
        QByteArray bytes;
        bool operator==(const LoadResult &) const = default;
    };

    // What a save would write now.
    struct SaveDecision {
        enum Case {
            // Write `document`: over the file read with `digestRead`, or as a new file when
            // `digestRead` is empty.
            write,
            // The file is not here to be read now: try later.
            deferred,
            // The file no longer reads as a board: it keeps its bytes.
            damaged,
        };
        Case which = deferred;
        QHCanvasDocument document;
        QString digestRead;
        // The bytes on disk the decision read (when it read any).
        QByteArray bytesRead;
    };

    struct SaveResult {
        enum class Case { written, unchanged, deferred, damaged };
        Case which = Case::deferred;
        // What the file holds now, for written and unchanged.
        QHCanvasDocument document;
        QByteArray bytes;
    };

    // Boards directly in the folder (iCloud placeholders listed by the name they stand for), once
    // each, in the file manager's order. An unreadable folder lists none.
    static QList<QHWhiteboardFile> list(const QString &folder);
    static LoadResult load(const QString &path);
    // What to write of `mine` (edited from `base`, last read or written as `lastBytes`): mine when
    // nobody else changed the file, else the merge with what the file holds now.
    static SaveDecision resolveSave(const QHCanvasDocument &mine, const QHCanvasDocument &base,
        const std::optional<QByteArray> &lastBytes, const QString &path);
    // Decides and writes: only over the bytes the decision read (a change landing in between is
    // taken into a fresh decision) and only inside the collection folder. Throws QHSyncError or
    // QHSystemError when the write fails.
    static SaveResult save(const QHCanvasDocument &mine, const QHCanvasDocument &base,
        const std::optional<QByteArray> &lastBytes, const QString &path, const QString &collectionFolder);

    static bool isBoard(const QString &path);
    static std::optional<QHWhiteboardFile> board(const QString &name, const QString &besidePath);
    // The name as a board file name: no unsafe characters, one line, no leading dots (a hidden
    // file would never be listed), at most what a file name can hold with its extension.
    static QString sanitised(const QString &name);
    // A path for a board that is not present: Plan.canvas, else Plan 2.canvas, Plan 3.canvas...
    static QString uniqueURL(const QString &name, const QString &folder);
    // An empty board under a free name; throws QHSystemError.
    static QString create(const QString &name, const QString &folder);
    // Writes the board under the next free name beside the one at the path (Plan 2.canvas beside
    // Plan.canvas), leaving that one as it is; answers where. Throws QHSystemError or QHSyncError.
    static QString saveBeside(const QHCanvasDocument &document, const QString &path, const QString &collectionFolder);
    // Moves the board to a free name beside it and answers the new path, then has the boards that
    // link to it follow; throws QHSystemError.
    static QString rename(const QString &path, const QString &name);
    // Throws QHSystemError when the board could not be moved to the Trash.
    static void moveToTrash(const QString &path);

    // Runs between a save's decision and its write (tests stand in another program there).
    using BeforeWrite = std::function<void(const QString &path)>;
    static void setBeforeWriteForTesting(BeforeWrite hook);

private:
    static QString createFree(const QByteArray &bytes, const QString &name, const QString &folder);
};
