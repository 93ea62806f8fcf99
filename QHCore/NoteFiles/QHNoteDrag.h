#pragma once
// Notes dragged inside the application: one MIME type that every view taking note drops reads
// (the note list, the sidebar), carrying a JSON object with the dragged note ids in row order,
// the tag or tag prefix the list showed, and whether it was a prefix.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace QHNoteDrag {

inline const QString mimeType = QStringLiteral("application/x-com.quillhive.noteDrag");

struct Payload {
    QList<QUuid> noteIDs;
    // The tag or tag prefix the list showed; empty for any other list.
    QString sourceTagPath;
    bool isTagPrefix = false;
};

// Compact JSON: {"noteIDs":[...],"sourceTagPath":"…","isTagPrefix":false}.
QByteArray encode(const Payload &payload);
// The ids of "noteIDs" that parse as UUIDs, in order; none when the data is not a JSON object or
// "noteIDs" is missing or not an array of strings.
std::optional<QList<QUuid>> decodeNoteIDs(const QByteArray &data);

} // namespace QHNoteDrag
