#pragma once
// List Notes: a collection's live notes, newest first, narrowed to favourites, a tag, a recent
// window.

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentResult.h"
#include "QHIntents/QHNoteListOptions.h"

#include <QDateTime>

#include <optional>

struct QHListNotesIntent {
    bool favouritesOnly = false;
    std::optional<QString> tag;
    QHTagMatchMode::Case tagMatch = QHTagMatchMode::Case::exact;
    QHNoteRecencyFilter::Case recency = QHNoteRecencyFilter::Case::any;
    int limit = 50;
    std::optional<QHCollectionEntity> collection;

    // Throws QHIntentError when the collection cannot be resolved.
    QHIntentResult perform(const QDateTime &now = QDateTime::currentDateTime()) const;
};
