/*
 * Gathers what uses one attachment from a map of notes and an optional board scan, both looked up
 * under the picture's name. Notes are merged by id before sorting, because placeOf holds positions
 * in the unsorted list.
 */
#include "QHCore/Drawings/QHAttachmentUses.h"

#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHPlatform/QHNameOrder.h"

#include <algorithm>

QHAttachmentUses QHAttachmentUses::of(const QString &fileName, const QMap<QString, QList<Note>> &notes,
    const std::optional<QHWhiteboardReferences::Scan> &boards)
{
    const QString key = QHDrawingAttachment::isSidecar(fileName) ? QHDrawingAttachment::renderedName(fileName) : fileName;
    QHAttachmentUses uses;
    QHash<QUuid, qsizetype> placeOf;
    for (const Note &note : notes.value(key)) {
        const auto found = placeOf.constFind(note.id);
        if (found != placeOf.constEnd()) {
            // The title and trashed flag of the first listing stay; two listings with 2 and 3
            // references become one with 5.
            uses.notes[*found].times += note.times;
            continue;
        }
        placeOf.insert(note.id, uses.notes.size());
        uses.notes.append(note);
    }
    const QCollator order = QHNameOrder::localizedStandard();
    std::stable_sort(uses.notes.begin(), uses.notes.end(), [&order](const Note &a, const Note &b) {
        const int compared = order.compare(a.title, b.title);
        if (compared != 0)
            return compared < 0;
        // Equal titles are ordered by id, so the result does not depend on the input order.
        return a.id.toString(QUuid::WithoutBraces) < b.id.toString(QUuid::WithoutBraces);
    });
    // Without a scan, boards stays empty and unreadBoards stays 0.
    if (boards) {
        uses.boards = boards->boards.value(key);
        std::stable_sort(uses.boards.begin(), uses.boards.end(), [&order](const QHWhiteboardFile &a, const QHWhiteboardFile &b) {
            return order.compare(a.name, b.name) < 0;
        });
        uses.unreadBoards = boards->unreadBoards;
    }
    return uses;
}

size_t qHash(const QHAttachmentUses::Note &note, size_t seed)
{
    return qHashMulti(seed, note.id, note.title, note.isTrashed, note.times);
}
