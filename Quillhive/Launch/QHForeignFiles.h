#pragma once
// Files in the collection folder that are neither notes, whiteboards nor the application's own:
// the scan that finds them after a launch, the notice that lists them and the list of those the
// user chose to ignore (kept in the settings).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QHForeignFiles {
public:
    struct File {
        QString path;
        // Relative to the collection folder, "Inbox/list.txt".
        QString relativePath;
        QString filename;
        // A plain-text file that can be imported as a note.
        bool isImportable = false;
        friend bool operator==(const File &, const File &) = default;
    };
    struct Scan {
        QList<File> files;
        // The ignored paths whose files are still there; differs from the ignored set given when
        // entries were dropped, and is then what the caller saves.
        QSet<QString> stillIgnored;
        bool ignoredSetShrank = false;
    };

    // Walks the folder (".daily" and ".trash" among its hidden folders, no other hidden item) and
    // reports files other than notes and whiteboards, in walk order. Safe on any thread.
    static Scan scan(const QString &folder, const QSet<QString> &ignored);

    // The notice's informative text: the importable files, then the others, eight of each by name.
    static QString alertText(const QList<File> &files);
    // The notice's buttons: "Import Text Files" only when a file is importable.
    static QStringList alertButtons(const QList<File> &files);

    static QSet<QString> ignored();
    static void saveIgnored(const QSet<QString> &paths);
    // Adds the files' relative paths to the ignored set.
    static void ignore(const QList<File> &files);
};
