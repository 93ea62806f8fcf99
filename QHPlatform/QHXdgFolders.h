#pragma once
// Where our files live on a freedesktop system: the folders of the XDG base-directory and
// user-directory conventions, read from the environment at every call so that a test can point
// them at a temporary folder. Nothing here creates a folder but the runtime folder of last resort.

#include <QString>

class QHXdgFolders {
public:
    // $HOME.
    static QString homeDirectory();
    // "Quillhive" in $XDG_DATA_HOME (~/.local/share): the registry, the index stores, versions.
    static QString applicationDataDirectory();
    // "group" in the application-data folder: what the application shares with its helpers.
    static QString groupDirectory();
    // "Quillhive" in $XDG_CONFIG_HOME (~/.config): the settings.
    static QString configDirectory();
    // "Quillhive" in $XDG_CACHE_HOME (~/.cache): files that may be thrown away at any time.
    static QString cacheDirectory();
    // The user's documents, desktop and downloads folders as user-dirs.dirs names them, else
    // ~/Documents, ~/Desktop and ~/Downloads.
    static QString documentsDirectory();
    static QString desktopDirectory();
    static QString downloadsDirectory();
    // Where our processes of one user meet (lock files, sockets): $XDG_RUNTIME_DIR when set; else
    // /run/user/<uid> when it exists, belongs to the user and is private to them (0700); else
    // /tmp/quillhive-<uid>, made and kept private to the user. So a process started by cron or a
    // service, which has no XDG_RUNTIME_DIR, finds the same folder as the desktop session's.
    static QString runtimeDirectory();
};
