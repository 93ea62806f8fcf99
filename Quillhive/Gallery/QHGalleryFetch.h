#pragma once
// The gallery's rows: the notes of a filter in the note list's order (the note list's own fetch),
// narrowed by the gallery's search (qualifiers and free words, or a regular expression over title
// and text), one card row per note, and the icons every tag row stores. Runs on any thread with a
// connection of its own; touches no view.

#include "Quillhive/Gallery/QHGalleryValues.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>

class QHModelStore;
class QHNote;

namespace QHGalleryFetch {

struct Result {
    QList<QHGalleryRow> rows;
    QHash<QString, QHGalleryTagIcon> tagIcons;
};

// Every store error counts as no notes; a pattern that does not compile in regex mode too.
Result fetchRows(const QHGalleryFetchParams &params, const std::shared_ptr<QHModelStore> &store,
    const QDateTime &now = QDateTime::currentDateTime());

// The earliest due date among the note's open tasks.
std::optional<QDateTime> earliestOpenDueDate(const QHNote &note);

} // namespace QHGalleryFetch
