#pragma once
// The notes and boards that use one attachment, for the attachment browser: a stroke file answers
// for its picture, a note listed more than once shows once with its references added up, and both
// lists come in the order people read names. Values; any thread.

#include "QHCore/Drawings/QHWhiteboardReferences.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

struct QHAttachmentUses {
    struct Note {
        QUuid id;
        QString title;
        bool isTrashed = false;
        int times = 0;
        bool operator==(const Note &) const = default;
    };

    QList<Note> notes;
    QList<QHWhiteboardFile> boards;
    // Boards the scan has not read yet, so the boards listed may be incomplete.
    int unreadBoards = 0;

    bool operator==(const QHAttachmentUses &) const = default;
    // No notes and no boards, whatever is still unread.
    bool isEmpty() const { return notes.isEmpty() && boards.isEmpty(); }

    static QHAttachmentUses of(const QString &fileName, const QMap<QString, QList<Note>> &notes,
        const std::optional<QHWhiteboardReferences::Scan> &boards);
};

size_t qHash(const QHAttachmentUses::Note &note, size_t seed = 0);
