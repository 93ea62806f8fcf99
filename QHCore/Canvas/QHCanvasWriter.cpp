// Writing board files: one node or edge per line in compact JSON, own keys in a fixed order, then
// the extras by key; the same document always gives the same bytes.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Canvas/QHCanvasOwnKeys.h"


namespace {

template <typename Record>
void appendRecord(QByteArray &out, const Record &record, const QList<QHCanvasOwnKey<Record>> &keys)
{
    const QStringList &names = QHCanvasOwnKeys::names(keys);
    out.append('{');
    bool first = true;
    auto part = [&](const QString &key) {
        if (!first)
            out.append(',');
        first = false;
        QHCanvasJSON::appendString(out, key);
        out.append(':');
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto &key = keys[i];
        const QString &name = names[i];
        const std::optional<QHCanvasJSON> field = key.value(record);
        const auto kept = record.extras.find(name);
        if (kept != record.extras.end()) {
            // A value the reader could not take goes back as it was while the field still holds
            // what was made of it; once the field changes, the field is written instead.
            Record fresh;
            fresh.id = record.id;
            key.read(fresh, kept->second);
            if (key.value(fresh) == field) {
                part(name);
                kept->second.appendCompact(out);
                continue;
            }
        }
        if (!field)
            continue;
        part(name);
        QHCanvasOwnKeys::appendWritten(out, key, *field);
    }
    for (const auto &[key, value] : record.extras) {
        if (names.contains(key))
            continue;
        part(key);
        value.appendCompact(out);
    }
    out.append('}');
}

// One list, one element per line; an empty list is written as the value standing in for it.
template <typename Element, typename Append>
void appendList(QByteArray &out, const char *name, const QList<Element> &records, const QHCanvasJSON::Array &others,
    const QHCanvasJSON *standIn, bool last, Append append)
{
    out.append("  \"");
    out.append(name);
    out.append("\": ");
    const qsizetype count = records.size() + qsizetype(others.size());
    if (count == 0) {
        if (standIn)
            standIn->appendCompact(out);
        else
            out.append("[]");
    } else {
        out.append("[\n");
        qsizetype written = 0;
        const auto line = [&](const auto &write) {
            out.append("    ");
            write();
            out.append(++written < count ? ",\n" : "\n");
        };
        for (const Element &record : records)
            line([&] { append(record); });
        for (const QHCanvasJSON &element : others)
            line([&] { element.appendCompact(out); });
        out.append("  ]");
    }
    out.append(last ? "\n" : ",\n");
}

} // namespace

QByteArray QHCanvasDocument::encoded() const
{
    // A "nodes" or "edges" kept because it was no list stands in for an empty list.
    const auto standIn = [this](const char *name) -> const QHCanvasJSON * {
        const auto found = extras.find(QString::fromLatin1(name));
        return found == extras.end() ? nullptr : &found->second;
    };
    QByteArray out;
    out.reserve(64 + nodes.size() * 400 + edges.size() * 160);
    out.append("{\n");
    qsizetype remaining = 0;
    for (const auto &[key, value] : extras)
        if (key != QLatin1String("nodes") && key != QLatin1String("edges"))
            ++remaining;
    appendList(out, "nodes", nodes, otherNodeElements, standIn("nodes"), false, [&out](const QHCanvasNode &node) {
        if (node.taskList())
            appendRecord(out, node.withTaskListHeight(), QHCanvasOwnKeys::node());
        else
            appendRecord(out, node, QHCanvasOwnKeys::node());
    });
    appendList(out, "edges", edges, otherEdgeElements, standIn("edges"), remaining == 0,
        [&out](const QHCanvasEdge &edge) { appendRecord(out, edge, QHCanvasOwnKeys::edge()); });
    for (const auto &[key, value] : extras) {
        if (key == QLatin1String("nodes") || key == QLatin1String("edges"))
            continue;
        out.append("  ");
        QHCanvasJSON::appendString(out, key);
        out.append(": ");
        value.appendCompact(out);
        out.append(--remaining == 0 ? "\n" : ",\n");
    }
    out.append("}\n");
    return out;
}
