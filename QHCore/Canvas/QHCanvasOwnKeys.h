#pragma once
// The keys a node or an edge holds in fields of its own: how the reader takes each and what the
// writer writes for it. A value the reader could not take as it stands stays in the extras under
// its key, and the writer puts it back in the key's place while the field holds what the reader
// made of it.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QStringList>

#include <optional>

template <typename Record> struct QHCanvasOwnKey {
    const char *key;
    // Takes the value into the field; a value of another type leaves the field as it was.
    void (*read)(Record &record, const QHCanvasJSON &value);
    // The field as a value, none when absent (the writer then writes no key).
    std::optional<QHCanvasJSON> (*value)(const Record &record);
    // Written as a whole number.
    bool whole;
};

namespace QHCanvasOwnKeys {
// In the order the writer writes them.
const QList<QHCanvasOwnKey<QHCanvasNode>> &node();
const QList<QHCanvasOwnKey<QHCanvasEdge>> &edge();

template <typename Record> void appendWritten(QByteArray &out, const QHCanvasOwnKey<Record> &key, const QHCanvasJSON &value)
{
    if (key.whole && value.number())
        QHCanvasJSON::appendWhole(out, value.number()->value);
    else
        value.appendCompact(out);
}

template <typename Record> QByteArray written(const QHCanvasOwnKey<Record> &key, const QHCanvasJSON &value)
{
    QByteArray out;
    appendWritten(out, key, value);
    return out;
}

// The keys' names, made once.
template <typename Record> const QStringList &names(const QList<QHCanvasOwnKey<Record>> &keys)
{
    static const QStringList made = [&keys] {
        QStringList list;
        for (const auto &key : keys)
            list.append(QString::fromLatin1(key.key));
        return list;
    }();
    return made;
}
} // namespace QHCanvasOwnKeys
