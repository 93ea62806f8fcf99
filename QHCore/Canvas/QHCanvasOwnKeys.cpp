/*
 * Ties each JSON key of a node or an edge to the field that holds it, in two tables of function
 * pointers. The templates are instantiated once per field: one function takes a value into the
 * record, its partner turns the field back into a value or gives none. The reader runs the first
 * and then compares the partner's result with the raw value to see whether the field lost
 * anything, so the two functions of a row must match.
 */
#include "QHCore/Canvas/QHCanvasOwnKeys.h"

#include <cmath>

namespace {

using Node = QHCanvasNode;
using Edge = QHCanvasEdge;
using Opt = std::optional<QHCanvasJSON>;

// Serves plain and optional string fields alike, since a QString can be assigned to both.
template <auto Field, typename Record> void readString(Record &record, const QHCanvasJSON &value)
{
    if (const QString *text = value.string())
        record.*Field = *text;
}

// Tests presence, not content: an empty string that is set still gives a value.
template <auto Field, typename Record> Opt optionalString(const Record &record)
{
    if (const auto &field = record.*Field)
        return QHCanvasJSON(*field);
    return std::nullopt;
}

// Gives a value even for an empty field, so the key is written in every case.
template <auto Field, typename Record> Opt requiredString(const Record &record)
{
    return QHCanvasJSON(record.*Field);
}

template <auto Field> void readNumber(Node &node, const QHCanvasJSON &value)
{
    if (const auto *number = value.number())
        node.*Field = number->value;
}

// The floor of 1 applies after any read, so a width of 0 or -5 becomes 1. The raw value then
// differs from the field, and the reader keeps it in the extras.
template <auto Field> void readSize(Node &node, const QHCanvasJSON &value)
{
    readNumber<Field>(node, value);
    node.*Field = std::max(1.0, node.*Field);
}

template <auto Field> Opt number(const Node &node)
{
    return QHCanvasJSON(node.*Field);
}

// Colours are held as text, so the number 3 becomes "3" and 3.7 is cut to "3". Numbers too large
// for a 64-bit integer, infinities included, become "0", because casting them would be undefined.
template <typename Record> void readColor(Record &record, const QHCanvasJSON &value)
{
    if (const QString *text = value.string()) {
        record.color = *text;
    } else if (const auto *number = value.number()) {
        const double cut = std::trunc(number->value);
        record.color = std::fabs(cut) < 9.2e18 ? QString::number(static_cast<qlonglong>(cut)) : QStringLiteral("0");
    }
}

// Takes a number as it is, or one of four names in any case: "Large" gives 20. An unknown name
// leaves the field alone. textSize gives back a number, so the reader keeps the name itself in the
// extras.
void readTextSize(Node &node, const QHCanvasJSON &value)
{
    if (const auto *number = value.number()) {
        node.qhTextSize = number->value;
    } else if (const QString *name = value.string()) {
        static const QList<std::pair<QString, double>> names { { "small", 12 }, { "medium", 14 }, { "large", 20 }, { "huge", 28 } };
        const QString lower = name->toLower();
        for (const auto &[known, size] : names)
            if (known == lower)
                node.qhTextSize = size;
    }
}

Opt textSize(const Node &node)
{
    if (node.qhTextSize)
        return QHCanvasJSON(*node.qhTextSize);
    return std::nullopt;
}

// An array replaces the whole list, and elements that are not strings are dropped. The shortened
// list then no longer matches the raw array, which is how the reader notices the loss.
void readFolded(Node &node, const QHCanvasJSON &value)
{
    if (const auto *array = value.array()) {
        node.qhFolded.clear();
        for (const QHCanvasJSON &element : *array)
            if (const QString *heading = element.string())
                node.qhFolded.append(*heading);
    }
}

// An empty list counts as absent, so no key is written for it.
Opt folded(const Node &node)
{
    if (node.qhFolded.isEmpty())
        return std::nullopt;
    QHCanvasJSON::Array array;
    for (const QString &heading : node.qhFolded)
        array.emplace_back(heading);
    return QHCanvasJSON(std::move(array));
}

} // namespace

const QList<QHCanvasOwnKey<QHCanvasNode>> &QHCanvasOwnKeys::node()
{
    // Built on first use and shared from then on. The reader also addresses keys by their position
    // here. The last column marks the four geometry values, which are written rounded.
    static const QList<QHCanvasOwnKey<Node>> keys {
        { "id", readString<&Node::id, Node>, requiredString<&Node::id, Node>, false },
        { "type", readString<&Node::type, Node>, requiredString<&Node::type, Node>, false },
        { "text", readString<&Node::text, Node>, optionalString<&Node::text, Node>, false },
        { "file", readString<&Node::file, Node>, optionalString<&Node::file, Node>, false },
        { "subpath", readString<&Node::subpath, Node>, optionalString<&Node::subpath, Node>, false },
        { "url", readString<&Node::url, Node>, optionalString<&Node::url, Node>, false },
        { "label", readString<&Node::label, Node>, optionalString<&Node::label, Node>, false },
        { "x", readNumber<&Node::x>, number<&Node::x>, true },
        { "y", readNumber<&Node::y>, number<&Node::y>, true },
        { "width", readSize<&Node::width>, number<&Node::width>, true },
        { "height", readSize<&Node::height>, number<&Node::height>, true },
        { "color", readColor<Node>, optionalString<&Node::color, Node>, false },
        { "background", readString<&Node::background, Node>, optionalString<&Node::background, Node>, false },
        { "backgroundStyle", readString<&Node::backgroundStyle, Node>, optionalString<&Node::backgroundStyle, Node>, false },
        { "qh-shape", readString<&Node::qhShape, Node>, optionalString<&Node::qhShape, Node>, false },
        { "qh-note", readString<&Node::qhNote, Node>, optionalString<&Node::qhNote, Node>, false },
        { "qh-text-size", readTextSize, textSize, false },
        { "qh-folded", readFolded, folded, false },
    };
    return keys;
}

const QList<QHCanvasOwnKey<QHCanvasEdge>> &QHCanvasOwnKeys::edge()
{
    // No edge key is written as a rounded whole number, so the last column is false throughout.
    static const QList<QHCanvasOwnKey<Edge>> keys {
        { "id", readString<&Edge::id, Edge>, requiredString<&Edge::id, Edge>, false },
        { "fromNode", readString<&Edge::fromNode, Edge>, requiredString<&Edge::fromNode, Edge>, false },
        { "fromSide", readString<&Edge::fromSide, Edge>, optionalString<&Edge::fromSide, Edge>, false },
        { "fromEnd", readString<&Edge::fromEnd, Edge>, optionalString<&Edge::fromEnd, Edge>, false },
        { "toNode", readString<&Edge::toNode, Edge>, requiredString<&Edge::toNode, Edge>, false },
        { "toSide", readString<&Edge::toSide, Edge>, optionalString<&Edge::toSide, Edge>, false },
        { "toEnd", readString<&Edge::toEnd, Edge>, optionalString<&Edge::toEnd, Edge>, false },
        { "color", readColor<Edge>, optionalString<&Edge::color, Edge>, false },
        { "label", readString<&Edge::label, Edge>, optionalString<&Edge::label, Edge>, false },
    };
    return keys;
}
