#pragma once
// The assistant commands over notes: create a note ("notes.createNote"), append to one
// ("notes.appendText"), show one in the window ("system.open") and search in the window
// ("system.searchInApp"). They run in quillhive-intents beside the running application: the
// writes through the note writer, the window's part over the application's channel.

#include "QHIntents/QHIntentResult.h"
#include "QHIntents/QHSiriNoteEntity.h"

#include <QString>

#include <optional>

struct QHSiriCreateNoteIntent {
    QString name;
    std::optional<QString> content;
    bool isPinned = false;
    // Always at the root of the default collection: a folder or attachments given are dropped.
    QHIntentResult perform() const;
};

struct QHSiriAppendToNoteIntent {
    QString content;
    QHSiriNoteEntity target;
    QHIntentResult perform() const;
};

struct QHSiriOpenNoteIntent {
    QHSiriNoteEntity target;
    // Hands the note's link to the quillhive beside this program, as Open Note does.
    QHIntentResult perform() const;
};

struct QHSiriSearchInAppIntent {
    // Passed on as given, untrimmed, even when empty.
    QString criteria;
    // The running application opens its search over all notes on the text; with none running,
    // quillhive is started and asked once its channel answers (at most 20 seconds).
    QHIntentResult perform() const;
};
