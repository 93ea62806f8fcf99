/*
 * Checks the two decisions of the monitor without a running watcher: which paths count as notes,
 * and which file changes a list of raw events stands for. The events are built by hand and passed
 * to changes(), so nothing depends on timing. Most paths need not exist, but the outcome of a move
 * depends on what is on disk, and that test uses a real folder.
 */
#include "QHCore/Sync/QHFileSystemMonitor.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

using Change = QHFileSystemMonitor::FileChange;
using Event = QHFileWatcher::Event;

TEST(FileSystemMonitor, WatchedPathsFollowExtensionsAndAllowedHiddenFolders)
{
    const QHFileSystemMonitor monitor("/c", { "md" }, QHFileSystemMonitor::noteHiddenDirs(), {});
    // The extension is compared without case. A hidden folder is refused unless it is on the
    // allowed list, as .daily is, and a hidden file or a conflict copy is refused anywhere. The
    // last path contains "/c/" but does not start at the root, so it is outside.
    const QList<std::pair<QString, bool>> cases {
        { "/c/Note.md", true },
        { "/c/Note.MD", true },
        { "/c/.daily/2024-03-01.md", true },
        { "/c/.attachments/x.md", false },
        { "/c/.scratch.md", false },
        { "/c/note.txt", false },
        { "/c/Notes", false },
        { "/c/Note.sync-conflict-20240301-101010-ABCDEFG.md", false },
        { "/c/Note (conflicted copy 2024-03-01).md", false },
        { "/.notes/c/Note.md", false },
    };
    for (const auto &[path, watched] : cases)
        EXPECT_EQ(monitor.isWatchedPath(path), watched) << qPrintable(path);
}

TEST(FileSystemMonitor, WatcherEventsBecomeFileChanges)
{
    const QString root = QHTest::homeDir() + "/monitor";
    // Only this file exists, which is what makes the two moves below end differently.
    QHTest::writeFile(root + "/present.md", "x");
    const QHFileSystemMonitor monitor(root, { "md" }, QHFileSystemMonitor::noteHiddenDirs(), {});
    // The third value is the old path of a move, and the fourth tells whether the item is a
    // folder. The folder is ignored although its name ends in .md.
    const QList<Event> events {
        { Event::Kind::created, root + "/Folder.md", {}, true },
        { Event::Kind::created, root + "/new.md", {}, false },
        { Event::Kind::modified, root + "/new.md", {}, false },
        { Event::Kind::removed, root + "/old.md", {}, false },
        { Event::Kind::moved, root + "/present.md", root + "/.present.md.tmp", false },
        { Event::Kind::moved, root + "/gone.md", root + "/a.md", false },
    };
    // The move from a hidden temporary name gives a single creation, since the old name was never
    // watched. The target of the second move is not on disk, so both its names are reported as
    // deleted, the old one first.
    EXPECT_EQ(monitor.changes(events),
        (QList<Change> { { Change::Kind::created, root + "/new.md" }, { Change::Kind::modified, root + "/new.md" },
            { Change::Kind::deleted, root + "/old.md" }, { Change::Kind::created, root + "/present.md" },
            { Change::Kind::deleted, root + "/a.md" }, { Change::Kind::deleted, root + "/gone.md" } }));
}

// Items whose names are not text are no change; those that would be notes, and folders that may
// hold notes, are told.
TEST(FileSystemMonitor, ItemsWhoseNamesAreNotTextAreToldNotChanged)
{
    const QHFileSystemMonitor monitor("/c", { "md" }, QHFileSystemMonitor::noteHiddenDirs(), {});
    const QString note = QStringLiteral("/c/Caf\uFFFD.md");
    const QString folder = QStringLiteral("/c/Fr\uFFFDhling");
    // The last value, false in the first five events, says that the name could not be read as
    // text. Of these only the note and the plain folder are told: the picture, the file in
    // .attachments and the hidden folder could not lead to a watched note.
    const QList<Event> events {
        { Event::Kind::created, note, {}, false, false },
        { Event::Kind::created, folder, {}, true, false },
        { Event::Kind::created, QStringLiteral("/c/Caf\uFFFD.png"), {}, false, false },
        { Event::Kind::created, QStringLiteral("/c/.attachments/Caf\uFFFD.md"), {}, false, false },
        { Event::Kind::created, QStringLiteral("/c/.Fr\uFFFDhling"), {}, true, false },
        { Event::Kind::created, QStringLiteral("/c/Cafe.md"), {}, false },
    };
    QStringList notText;
    // The second argument collects the unreadable items and may be left out, as in the test above.
    // They never appear among the changes.
    EXPECT_EQ(monitor.changes(events, &notText), (QList<Change> { { Change::Kind::created, "/c/Cafe.md" } }));
    EXPECT_EQ(notText, (QStringList { note, folder }));
}
