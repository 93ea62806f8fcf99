/*
 * Works out what a card is, and how large its text is, from the raw strings and numbers a node
 * carries. The card tests pair the type string with optional fields such as the file's extension
 * or the note identifier, and nothing is cached, so a changed field counts at the next call. Shape
 * names go both ways through one table. A stored shape name or text size that cannot be used is
 * replaced only in the answer, while the field keeps its value.
 */
#include "QHCore/Canvas/QHCanvasDocument.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"

#include "QHPlatform/QHRandomUuid.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

struct ShapeRow {
    QHCanvasShape shape;
    const char *raw;
    const char *name;
};

// Rows stand in the order of the enum's values, because rawValue and displayName use the enum's
// number as the index: star is 5 and has to be the sixth row.
constexpr ShapeRow shapeRows[] = {
    { QHCanvasShape::rectangle, "rectangle", "Rectangle" },
    { QHCanvasShape::ellipse, "ellipse", "Ellipse" },
    { QHCanvasShape::triangle, "triangle", "Triangle" },
    { QHCanvasShape::diamond, "diamond", "Diamond" },
    { QHCanvasShape::parallelogram, "parallelogram", "Parallelogram" },
    { QHCanvasShape::star, "star", "Star" },
    { QHCanvasShape::bubble, "bubble", "Bubble" },
    { QHCanvasShape::arrow, "arrow", "Block Arrow" },
    { QHCanvasShape::heart, "heart", "Heart" },
};

QString extensionOf(const std::optional<QString> &path)
{
    return path ? QFileInfo(*path).suffix().toLower() : QString();
}

} // namespace

const QList<QHCanvasShape> &QHCanvasShapes::allCases()
{
    static const QList<QHCanvasShape> cases = [] {
        QList<QHCanvasShape> list;
        for (const ShapeRow &row : shapeRows)
            list.append(row.shape);
        return list;
    }();
    return cases;
}

QString QHCanvasShapes::rawValue(QHCanvasShape shape)
{
    return QString::fromLatin1(shapeRows[static_cast<int>(shape)].raw);
}

QString QHCanvasShapes::displayName(QHCanvasShape shape)
{
    return QString::fromLatin1(shapeRows[static_cast<int>(shape)].name);
}

std::optional<QHCanvasShape> QHCanvasShapes::fromRawValue(const QString &raw)
{
    for (const ShapeRow &row : shapeRows)
        if (raw == QLatin1String(row.raw))
            return row.shape;
    return std::nullopt;
}

const QList<double> &QHCanvasTextSize::menuSizes()
{
    static const QList<double> sizes { 12, 14, 16, 20, 24, 32, 48 };
    return sizes;
}

QString QHCanvasTextSize::label(double size)
{
    // The bound lies just under 2^63, so the cast to a 64-bit integer cannot overflow. 16 gives
    // "16 pt" and 13.5 gives "13.5 pt".
    if (size == std::round(size) && std::fabs(size) < 9.2e18)
        return QString::number(static_cast<qlonglong>(size)) + QStringLiteral(" pt");
    return QString::asprintf("%.1f pt", size);
}

QList<double> QHCanvasTextSize::menu(std::optional<double> current)
{
    QList<double> sizes = menuSizes();
    if (!current || sizes.contains(*current))
        return sizes;
    // A size the menu lacks is sorted into its place: 18 lands between 16 and 20.
    sizes.append(*current);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

std::optional<QHCanvasNode::Kind> QHCanvasNode::kind() const
{
    if (type == QLatin1String("text"))
        return Kind::text;
    if (type == QLatin1String("file"))
        return Kind::file;
    if (type == QLatin1String("link"))
        return Kind::link;
    if (type == QLatin1String("group"))
        return Kind::group;
    return std::nullopt;
}

std::optional<QUuid> QHCanvasNode::noteID() const
{
    // QUuid also reads the form in braces, 38 characters long; the length check admits only the
    // plain form that addNoteCard writes.
    if (!qhNote || qhNote->size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*qhNote);
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

bool QHCanvasNode::isNoteCard() const
{
    if (type != QLatin1String("file"))
        return false;
    // A valid identifier is enough, whatever the extension and even without a file.
    if (noteID())
        return true;
    const QString extension = extensionOf(file);
    return file && (extension == QLatin1String("md") || extension == QLatin1String("markdown") || extension == QLatin1String("txt"));
}

bool QHCanvasNode::isBoardCard() const
{
    return type == QLatin1String("file") && file && extensionOf(file) == QLatin1String("canvas");
}

bool QHCanvasNode::isAttachmentCard() const
{
    // The identifier rules the card out first, so a node tied to a note is no attachment whatever
    // its file's extension.
    return type == QLatin1String("file") && !noteID() && file && QHWhiteboardAttachments::types().contains(extensionOf(file));
}

std::optional<QHCanvasShape> QHCanvasNode::shape() const
{
    if (!qhShape)
        return std::nullopt;
    // An unknown name still makes the node a shape: "hexagon" gives a rectangle, while a missing
    // name gives none.
    return QHCanvasShapes::fromRawValue(*qhShape).value_or(QHCanvasShape::rectangle);
}

std::optional<QHCanvasShape> QHCanvasNode::drawnShape() const
{
    // A task list is a text node as well, so a shape name on one is not drawn.
    if (type != QLatin1String("text") || taskList())
        return std::nullopt;
    return shape();
}

double QHCanvasNode::textSize() const
{
    return std::clamp(qhTextSize.value_or(QHCanvasTextSize::standard), 6.0, 200.0);
}

bool QHCanvasNode::takesTextSize() const
{
    return type == QLatin1String("text") && !taskList();
}

void QHCanvasNode::setFrame(const QRectF &rect)
{
    // Dragging up or left gives negative sizes: x 100 with width -50 is stored as x 50 with width
    // 50.
    const QRectF normal = rect.normalized();
    x = normal.x();
    y = normal.y();
    width = normal.width();
    height = normal.height();
}

const QHCanvasNode *QHCanvasDocument::node(const QString &id) const
{
    // The first match wins. The pointer leads into the list, so it holds only until nodes is
    // changed.
    for (const QHCanvasNode &candidate : nodes)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

QString QHCanvasDocument::makeID()
{
    quint64 bits = 0;
    QHRandomUuid::fillBytes(reinterpret_cast<uchar *>(&bits), sizeof bits);
    return QString::asprintf("%016llx", static_cast<unsigned long long>(bits));
}
