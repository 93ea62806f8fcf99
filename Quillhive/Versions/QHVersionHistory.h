#pragma once
// The way into the version history window of a note. The window registers its opener; until it
// has, nothing offers version history (the menu item is disabled and the recovery alert offers
// only "OK"). Main thread only.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct QHVersionHistoryRequest {
    QString fileURL;
    // The note's body as the editor holds it now, and its front matter as it would be written.
    QString currentText;
    QHFileFrontMatter currentFrontMatter;
    QString noteTitle;
    // The application that owns an outside file, whose history travels with the file; none for a
    // note of a collection.
    std::optional<QString> externalOwner;
    // Takes a restored version's text and front matter; answers whether the note took it (false
    // once the note is no longer open).
    using RestoreHandler = std::function<bool(const QString &text, const QHFileFrontMatter &frontMatter)>;
    RestoreHandler onRestore;
    // The window the history opens beside; may be null.
    QWidget *parentWindow = nullptr;
};

class QHVersionHistory {
public:
    using Opener = std::function<void(const QHVersionHistoryRequest &request)>;
    // An empty opener takes the window away again.
    static void setOpener(Opener opener);
    static bool isAvailable();
    // Opens a history window; false when no window is registered.
    static bool open(const QHVersionHistoryRequest &request);
};
