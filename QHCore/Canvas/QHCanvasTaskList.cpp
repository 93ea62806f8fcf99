// Task-list cards in a board file: the "qh-list" object read and written, the card's height kept
// inside it, the card's title and described text, and new cards.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include "QHPlatform/QHUnicode.h"

#include <cmath>

namespace {

// Key in a node's extras that marks it as a task list; every method here that reads or changes the
// stored object goes through it.
const QString listKey = QStringLiteral("qh-list");

struct TabRow {
    const char16_t *raw;
    const char16_t *title;
};

// The order here is the order of tabs(). The raw word is what a file holds and fromJSON() accepts;
// the title is only for display, so rewording a title leaves stored boards readable.
constexpr TabRow tabRows[] = {
    { u"inbox", u"Inbox" },
    { u"today", u"Today" },
    { u"upcoming", u"Upcoming" },
    { u"projects", u"Projects" },
    { u"all", u"All" },
    { u"done", u"Done" },
};

// A number's whole part toward zero, negatives raised to 0; none for a value outside 64 bits.
std::optional<qint64> limitOf(const QHCanvasJSON::Number &number)
{
    // The source text is tried first because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    bool exact = false;
    const qlonglong literal = number.source.toLongLong(&exact);
    if (exact)
        return std::max<qint64>(literal, 0);
    // Literals with a point or an exponent land here: 2.7 gives 2 and 1e3 gives 1000.
    const double whole = std::trunc(number.value);
    // The upper bound is excluded and the lower one allowed, since 2^63 is one past the largest
    // qint64 and -2^63 is the smallest. Casting a double outside that range would be undefined
    // behaviour.
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return std::max<qint64>(static_cast<qint64>(whole), 0);
}

} // namespace

const QStringList &QHCanvasTaskList::tabs()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QStringList raw = [] {
        QStringList list;
        for (const TabRow &row : tabRows)
            list.append(QString::fromUtf16(row.raw));
        return list;
    }();
    return raw;
}

QString QHCanvasTaskList::trimmedProject(const QString &name)
{
    return QHUnicode::trimmedWhitespace(name);
}

QString QHCanvasTaskList::tabTitle(const QString &tab)
{
    // A word that is not in the table comes back unchanged, so a title is never lost.
    for (const TabRow &row : tabRows)
        if (tab == QStringView(row.raw))
            return QString::fromUtf16(row.title);
    return tab;
}

std::optional<QHCanvasTaskList> QHCanvasTaskList::fromJSON(const QHCanvasJSON &json)
{
    const auto *object = json.object();
    if (!object)
        return std::nullopt;
    // A "show" that is missing or is no string is let through; only a string other than "tasks"
    // turns the object down.
    const auto show = object->find(QStringLiteral("show"));
    if (show != object->end() && show->second.string() && *show->second.string() != QLatin1String("tasks"))
        return std::nullopt;
    // The one key that must be there. The match is exact, so "Today" with a capital gives no list
    // at all.
    const auto tab = object->find(QStringLiteral("tab"));
    if (tab == object->end() || !tab->second.string() || !tabs().contains(*tab->second.string()))
        return std::nullopt;
    QHCanvasTaskList list;
    list.tab = *tab->second.string();
    if (const auto project = object->find(QStringLiteral("project")); project != object->end() && project->second.string()) {
        // A project of nothing but whitespace counts as no project, and title() then shows the tab
        // alone.
        const QString name = trimmedProject(*project->second.string());
        if (!name.isEmpty())
            list.project = name;
    }
    if (const auto limit = object->find(QStringLiteral("limit")); limit != object->end()) {
        // Three states come out of this: unset for the default, 0 for all tasks, and a positive
        // row count. Other strings, such as "5", and numbers outside 64 bits leave it unset.
        if (limit->second.string() && *limit->second.string() == QLatin1String("all"))
            list.limit = 0;
        else if (const auto *number = limit->second.number())
            list.limit = limitOf(*number);
    }
    // Keys this type does not know, "height" among them, are carried along so that json() can
    // write them back.
    for (const auto &[key, value] : *object)
        if (key != QLatin1String("show") && key != QLatin1String("tab") && key != QLatin1String("project") && key != QLatin1String("limit"))
            list.others.insert_or_assign(key, value);
    return list;
}

QHCanvasJSON QHCanvasTaskList::json() const
{
    // Starting from the carried keys lets the list's own values win. The erasures below keep an
    // unset project or limit out even if one was put into others directly.
    QHCanvasJSON::Object object = others;
    object.insert_or_assign(QStringLiteral("show"), QHCanvasJSON("tasks"));
    object.insert_or_assign(QStringLiteral("tab"), QHCanvasJSON(tab));
    if (project)
        object.insert_or_assign(QStringLiteral("project"), QHCanvasJSON(*project));
    else
        object.erase(QStringLiteral("project"));
    // A limit read as 0 or as a negative number is written back as "all", and an unset one leaves
    // no key.
    if (!limit)
        object.erase(QStringLiteral("limit"));
    else if (*limit <= 0)
        object.insert_or_assign(QStringLiteral("limit"), QHCanvasJSON("all"));
    else
        object.insert_or_assign(QStringLiteral("limit"),
            QHCanvasJSON(QHCanvasJSON::Number { static_cast<double>(*limit), QByteArray::number(*limit) }));
    return QHCanvasJSON(std::move(object));
}

QString QHCanvasTaskList::title() const
{
    const QString tabName = tabTitle(tab);
    return project ? tabName + QStringLiteral(" · ") + *project : tabName;
}

std::optional<qint64> QHCanvasTaskList::rowLimit() const
{
    // The result reads differently from the field: an unset field gives the default, while no
    // value returned means that rows are not limited.
    if (!limit)
        return QHWhiteboardTaskLists::defaultLimit;
    if (*limit <= 0)
        return std::nullopt;
    return limit;
}

QString QHCanvasTaskList::describedText() const
{
    // With the tab "today" and the project Garden, the bold line is "Today · Garden" and the
    // source reads "Today in the project Garden".
    const QString tabName = tabTitle(tab);
    const QString source = project ? tabName + QStringLiteral(" in the project ") + *project : tabName;
    return QStringLiteral("**") + title() + QStringLiteral("**\nA Quillhive task list: ") + source
        + QStringLiteral(", as the Tasks view shows it.");
}

QString QHWhiteboardTaskLists::limitLabel(qint64 limit)
{
    if (limit < 1)
        return QStringLiteral("All tasks");
    return QString::number(limit) + QStringLiteral(" tasks");
}

std::optional<QHCanvasTaskList> QHCanvasNode::taskList() const
{
    // The key counts only on a "text" node; on other types it stays an ordinary extra.
    if (type != QLatin1String("text"))
        return std::nullopt;
    const auto found = extras.find(listKey);
    if (found == extras.end())
        return std::nullopt;
    return QHCanvasTaskList::fromJSON(found->second);
}

void QHCanvasNode::setTaskList(const std::optional<QHCanvasTaskList> &list)
{
    // Removing the list leaves the node's text as it is, so the last description remains as
    // ordinary card text.
    if (!list) {
        extras.erase(listKey);
        return;
    }
    // The stored object is replaced whole: keys of the old one survive only if they are in the new
    // list's others.
    extras.insert_or_assign(listKey, list->json());
    text = list->describedText();
}

void QHCanvasNode::takeTaskListHeight()
{
    // This check also guarantees that the key exists and holds an object, which the unchecked
    // steps below rely on.
    if (!taskList())
        return;
    QHCanvasJSON::Object *object = extras.find(listKey)->second.object();
    const auto found = object->find(QStringLiteral("height"));
    if (found == object->end())
        return;
    // Anything but a finite number of at least 1 is ignored, and the node keeps the height it had.
    if (const auto *number = found->second.number(); number && number->value >= 1 && std::isfinite(number->value))
        height = number->value;
    // Erased even when the value was not taken, so the node's own height is the only one left to
    // go by.
    object->erase(found);
}

QHCanvasNode QHCanvasNode::withTaskListHeight() const
{
    if (!taskList())
        return *this;
    // Changes a copy, so the inner "height" exists only in what is written and not in the open
    // document's node.
    QHCanvasNode copy = *this;
    QHCanvasJSON::Object *object = copy.extras.find(listKey)->second.object();
    const double rounded = std::round(height);
    // Rounding -0.3 gives negative zero, which compares equal to 0 and is replaced, so no "-0" can
    // be written.
    object->insert_or_assign(QStringLiteral("height"), QHCanvasJSON(rounded == 0 ? 0.0 : rounded));
    return copy;
}

QString QHCanvasDocument::addTaskList(const QHCanvasTaskList &list, const QPointF &center)
{
    const QSizeF size = QHWhiteboardTaskLists::defaultSize;
    QHCanvasNode node;
    node.id = makeID();
    node.type = QStringLiteral("text");
    // The point is the card's centre, so half the size is taken off to get the top left corner.
    node.setFrame(QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height()));
    node.setTaskList(list);
    // The list takes a copy, so the node has to be complete before this line.
    nodes.append(node);
    return node.id;
}
