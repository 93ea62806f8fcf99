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

const QStringList taskListTabs { "inbox", "today", "upcoming", "projects", "all", "done" };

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
    if (size == std::round(size) && std::fabs(size) < 9.2e18)
        return QString::number(static_cast<qlonglong>(size)) + QStringLiteral(" pt");
    return QString::asprintf("%.1f pt", size);
}

QList<double> QHCanvasTextSize::menu(std::optional<double> current)
{
    QList<double> sizes = menuSizes();
    if (!current || sizes.contains(*current))
        return sizes;
    sizes.append(*current);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

std::optional<QHCanvasTaskList> QHCanvasTaskList::fromJSON(const QHCanvasJSON &json)
{
    const auto *object = json.object();
    if (!object)
        return std::nullopt;
    const auto show = object->find(QStringLiteral("show"));
    if (show != object->end() && show->second.string() && *show->second.string() != QLatin1String("tasks"))
        return std::nullopt;
    const auto tab = object->find(QStringLiteral("tab"));
    if (tab == object->end() || !tab->second.string() || !taskListTabs.contains(*tab->second.string()))
        return std::nullopt;
    QHCanvasTaskList list;
    list.tab = *tab->second.string();
    if (const auto project = object->find(QStringLiteral("project")); project != object->end() && project->second.string())
        list.project = *project->second.string();
    if (const auto limit = object->find(QStringLiteral("limit")); limit != object->end()) {
        if (limit->second.string() && *limit->second.string() == QLatin1String("all"))
            list.limit = 0;
        else if (limit->second.number() && limit->second.number()->value >= 1 && limit->second.number()->value < 1e9)
            list.limit = static_cast<int>(limit->second.number()->value);
    }
    for (const auto &[key, value] : *object)
        if (key != QLatin1String("show") && key != QLatin1String("tab") && key != QLatin1String("project") && key != QLatin1String("limit"))
            list.others.insert_or_assign(key, value);
    return list;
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
    return type == QLatin1String("file") && !noteID() && file && QHWhiteboardAttachments::types().contains(extensionOf(file));
}

std::optional<QHCanvasShape> QHCanvasNode::shape() const
{
    if (!qhShape)
        return std::nullopt;
    return QHCanvasShapes::fromRawValue(*qhShape).value_or(QHCanvasShape::rectangle);
}

std::optional<QHCanvasShape> QHCanvasNode::drawnShape() const
{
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
    const QRectF normal = rect.normalized();
    x = normal.x();
    y = normal.y();
    width = normal.width();
    height = normal.height();
}

std::optional<QHCanvasTaskList> QHCanvasNode::taskList() const
{
    if (type != QLatin1String("text"))
        return std::nullopt;
    const auto found = extras.find(QStringLiteral("qh-list"));
    if (found == extras.end())
        return std::nullopt;
    return QHCanvasTaskList::fromJSON(found->second);
}

void QHCanvasNode::takeTaskListHeight()
{
    if (!taskList())
        return;
    QHCanvasJSON::Object *object = extras.find(QStringLiteral("qh-list"))->second.object();
    const auto found = object->find(QStringLiteral("height"));
    if (found == object->end())
        return;
    if (const auto *number = found->second.number(); number && number->value >= 1)
        height = number->value;
    object->erase(found);
}

QHCanvasNode QHCanvasNode::withTaskListHeight() const
{
    if (!taskList())
        return *this;
    QHCanvasNode copy = *this;
    QHCanvasJSON::Object *object = copy.extras.find(QStringLiteral("qh-list"))->second.object();
    double rounded = std::round(height);
    object->insert_or_assign(QStringLiteral("height"), QHCanvasJSON(rounded == 0 ? 0.0 : rounded));
    return copy;
}

const QHCanvasNode *QHCanvasDocument::node(const QString &id) const
{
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
