// Writing board files: one node or edge per line in compact JSON, own keys in a fixed order, then
// the extras by key; the same document always gives the same bytes.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Canvas/QHCanvasOwnKeys.h"

#include <QSet>

namespace {

template <typename Record>
void appendRecord(QByteArray &out, const Record &record, const QList<QHCanvasOwnKey<Record>> &keys)
{
    out.append('{');
    bool first = true;
    auto part = [&](const QString &key) {
        if (!first)
            out.append(',');
        first = false;
        QHCanvasJSON::appendString(out, key);
        out.append(':');
    };
    QSet<QString> ownKeys;
    for (const auto &key : keys) {
        const QString name = QString::fromLatin1(key.key);
        ownKeys.insert(name);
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
        out.append(QHCanvasOwnKeys::written(key, *field));
    }
    for (const auto &[key, value] : record.extras) {
        if (ownKeys.contains(key))
            continue;
        part(key);
        value.appendCompact(out);
    }
    out.append('}');
}

void appendList(QByteArray &out, const char *name, const QList<QByteArray> &lines, const QHCanvasJSON *standIn, bool last)
{
    out.append("  \"");
    out.append(name);
    out.append("\": ");
    if (lines.isEmpty()) {
        if (standIn)
            standIn->appendCompact(out);
        else
            out.append("[]");
    } else {
        out.append("[\n");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            out.append("    ");
            out.append(lines[i]);
            out.append(i + 1 < lines.size() ? ",\n" : "\n");
        }
        out.append("  ]");
    }
    out.append(last ? "\n" : ",\n");
}

} // namespace

QByteArray QHCanvasDocument::encoded() const
{
    QList<QByteArray> nodeLines;
    nodeLines.reserve(nodes.size() + qsizetype(otherNodeElements.size()));
    for (const QHCanvasNode &node : nodes) {
        QByteArray line;
        appendRecord(line, node.withTaskListHeight(), QHCanvasOwnKeys::node());
        nodeLines.append(std::move(line));
    }
    for (const QHCanvasJSON &element : otherNodeElements) {
        QByteArray line;
        element.appendCompact(line);
        nodeLines.append(std::move(line));
    }
    QList<QByteArray> edgeLines;
    edgeLines.reserve(edges.size() + qsizetype(otherEdgeElements.size()));
    for (const QHCanvasEdge &edge : edges) {
        QByteArray line;
        appendRecord(line, edge, QHCanvasOwnKeys::edge());
        edgeLines.append(std::move(line));
    }
    for (const QHCanvasJSON &element : otherEdgeElements) {
        QByteArray line;
        element.appendCompact(line);
        edgeLines.append(std::move(line));
    }

    // A "nodes" or "edges" kept because it was no list stands in for an empty list.
    const auto standIn = [this](const char *name) -> const QHCanvasJSON * {
        const auto found = extras.find(QString::fromLatin1(name));
        return found == extras.end() ? nullptr : &found->second;
    };
    QByteArray out;
    out.reserve(64 + nodes.size() * 160 + edges.size() * 100);
    out.append("{\n");
    qsizetype remaining = 0;
    for (const auto &[key, value] : extras)
        if (key != QLatin1String("nodes") && key != QLatin1String("edges"))
            ++remaining;
    appendList(out, "nodes", nodeLines, standIn("nodes"), false);
    appendList(out, "edges", edgeLines, standIn("edges"), remaining == 0);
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
