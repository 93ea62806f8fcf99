#pragma once
// Search Notes: the live notes whose title or body holds a text, newest first, with the sentence
// that counts and names them.

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentResult.h"

#include <optional>

struct QHSearchNotesIntent {
    QString query;
    int limit = 25;
    std::optional<QHCollectionEntity> collection;

    // Throws QHIntentError when the collection cannot be resolved; a blank query answers without one.
    QHIntentResult perform() const;
};
