#pragma once
// A board in memory: the nodes (cards), edges (connectors) and every other key of a JSON Canvas
// file, with what the board does not interpret kept so that a save gives it back.

#include "QHCore/Canvas/QHCanvasJSON.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <stdexcept>

enum class QHCanvasSide;

enum class QHCanvasShape { rectangle, ellipse, triangle, diamond, parallelogram, star, bubble, arrow, heart };

namespace QHCanvasShapes {
const QList<QHCanvasShape> &allCases();
QString rawValue(QHCanvasShape shape);
QString displayName(QHCanvasShape shape);
std::optional<QHCanvasShape> fromRawValue(const QString &raw);
} // namespace QHCanvasShapes

namespace QHCanvasTextSize {
constexpr double standard = 16;
constexpr double forNewTextBoxes = 20;
const QList<double> &menuSizes();
QString label(double size);
QList<double> menu(std::optional<double> current);
} // namespace QHCanvasTextSize

namespace QHCanvasTextScale {
constexpr double smallPrint = 13;
constexpr double words = 16;
constexpr double noteCard = 16.0 / 15.0;
} // namespace QHCanvasTextScale

// The settings of a card that lists tasks: the node's "qh-list" object. Cards follow one tab of
// the Tasks view ("inbox", "today", "upcoming", "projects", "all" or "done"), optionally narrowed
// to a project and cut to a number of rows.
struct QHCanvasTaskList {
    // One of the six raw tab values, exactly.
    QString tab;
    // Never empty; read from a file without white space at its ends.
    std::optional<QString> project;
    // None: not set (shows QHWhiteboardTaskLists::defaultLimit rows); 0: every row; else the most
    // rows shown. Never negative when read.
    std::optional<qint64> limit;
    // The object's other keys, written back unchanged.
    QHCanvasJSON::Object others;

    // The tab values in the Tasks view's order.
    static const QStringList &tabs();
    // "Inbox", "Today", "Upcoming", "Projects", "All" or "Done"; the raw value for anything else.
    static QString tabTitle(const QString &tab);
    // A project name as a file's is read: without spaces, tabs and other space separators at its
    // ends (line breaks stay).
    static QString trimmedProject(const QString &name);

    // The settings a "qh-list" value holds, or none when it is no task list. A limit that is not
    // finite or lies outside 64 bits reads as not set.
    static std::optional<QHCanvasTaskList> fromJSON(const QHCanvasJSON &json);
    // The object to store under "qh-list" ("height" is the writer's).
    QHCanvasJSON json() const;
    // The tab's title, with " · " and the project when there is one.
    QString title() const;
    // The most rows shown: 25 when not set, none (no limit) for 0.
    std::optional<qint64> rowLimit() const;
    // A plain description in Markdown for other programs that read the file.
    QString describedText() const;

    bool operator==(const QHCanvasTaskList &) const = default;
};

// Constants of task-list cards (more in QHCore/Whiteboards/QHWhiteboardTaskLists.h).
namespace QHWhiteboardTaskLists {
inline constexpr bool enabled = true;
inline constexpr qint64 defaultLimit = 25;
// The row limits a card's menu offers; 0 stands for every row.
inline constexpr qint64 limitChoices[] = { 10, 25, 50, 0 };
inline constexpr QSizeF defaultSize = QSizeF(340, 440);
inline constexpr QSizeF minimumSize = QSizeF(220, 160);
// "All tasks" below 1, else "10 tasks" and so on.
QString limitLabel(qint64 limit);
} // namespace QHWhiteboardTaskLists

struct QHCanvasNode {
    enum class Kind { text, file, link, group };

    QString id;
    QString type = QStringLiteral("text");
    double x = 0;
    double y = 0;
    double width = 250;
    double height = 60;
    std::optional<QString> color;
    std::optional<QString> text;
    std::optional<QString> file;
    std::optional<QString> subpath;
    std::optional<QString> url;
    std::optional<QString> label;
    std::optional<QString> background;
    std::optional<QString> backgroundStyle;
    std::optional<QString> qhNote;
    QStringList qhFolded;
    std::optional<QString> qhShape;
    std::optional<double> qhTextSize;
    // Every other key, and an own key whose value the reader could not take (kept while its field
    // still holds what the reader made of it).
    QHCanvasJSON::Object extras;

    bool operator==(const QHCanvasNode &) const = default;

    std::optional<Kind> kind() const;
    std::optional<QUuid> noteID() const;
    bool isNoteCard() const;
    bool isBoardCard() const;
    bool isAttachmentCard() const;
    std::optional<QHCanvasShape> shape() const;
    std::optional<QHCanvasShape> drawnShape() const;
    double textSize() const;
    bool takesTextSize() const;
    QRectF frame() const { return QRectF(x, y, width, height); }
    void setFrame(const QRectF &rect);

    // The card's task-list settings: only a "text" node whose "qh-list" reads as a task list.
    std::optional<QHCanvasTaskList> taskList() const;
    bool isTaskList() const { return taskList().has_value(); }
    // Stores the settings under "qh-list" and sets the text to their description; none removes
    // the key and keeps the text.
    void setTaskList(const std::optional<QHCanvasTaskList> &list);
    // The reader's and the writer's halves of the height kept inside "qh-list".
    void takeTaskListHeight();
    QHCanvasNode withTaskListHeight() const;
};

struct QHCanvasEdge {
    QString id;
    QString fromNode;
    std::optional<QString> fromSide;
    std::optional<QString> fromEnd;
    QString toNode;
    std::optional<QString> toSide;
    std::optional<QString> toEnd;
    std::optional<QString> color;
    std::optional<QString> label;
    QHCanvasJSON::Object extras;

    bool operator==(const QHCanvasEdge &) const = default;
    bool hasArrowAtStart() const { return fromEnd == QStringLiteral("arrow"); }
    bool hasArrowAtEnd() const { return !toEnd || *toEnd == QStringLiteral("arrow"); }
};

// Why bytes are no board: not JSON at all (with where and why), or JSON that is no object.
class QHCanvasDecodeError : public std::runtime_error {
public:
    enum class Case { notJSON, notACanvas };
    QHCanvasDecodeError(Case which, const std::string &message) : std::runtime_error(message), m_case(which) { }
    Case which() const { return m_case; }

private:
    Case m_case;
};

struct QHCanvasDocument {
    QList<QHCanvasNode> nodes;
    QList<QHCanvasEdge> edges;
    QHCanvasJSON::Object extras;
    // Elements of the lists that are no node or edge, written back after their list.
    QHCanvasJSON::Array otherNodeElements;
    QHCanvasJSON::Array otherEdgeElements;

    static constexpr double defaultNoteWidth = 300;
    // Sizes of new cards.
    static constexpr QSizeF defaultTextSize = QSizeF(220, 60);
    static constexpr QSizeF defaultBoardCardSize = QSizeF(250, 72);
    static constexpr QSizeF defaultShapeSize = QSizeF(170, 110);
    static constexpr QSizeF defaultLinkCardSize = QSizeF(300, 230);

    bool operator==(const QHCanvasDocument &) const = default;

    const QHCanvasNode *node(const QString &id) const;
    // Sixteen lower-case hexadecimal digits from the system's random source.
    static QString makeID();

    // Throws QHCanvasDecodeError. Safe on any thread.
    static QHCanvasDocument decode(const QByteArray &bytes);
    // Parses one JSON text (UTF-8, nesting up to 512 levels); throws QHCanvasDecodeError::notJSON.
    static QHCanvasJSON parseJSON(const QByteArray &bytes);
    QByteArray encoded() const;

    // Edits. Each changes this document only; identifiers that name nothing are skipped. An add
    // answers the new node's id; cards are appended (drawn on top), frames go first (behind all).
    QString addNoteCard(const QUuid &noteID, const QString &file, const QPointF &center, const QStringList &folded);
    QString addBoardCard(const QString &file, const QPointF &center);
    QString addText(const QString &text, const QPointF &center);
    QString addLink(const QString &url, const QPointF &center);
    // A negative width or height is taken from the other corner.
    QString addShape(QHCanvasShape shape, const QRectF &frame);
    QString addFrame(const QRectF &frame, const QString &label);
    // A task-list card of the default size centred on the point.
    QString addTaskList(const QHCanvasTaskList &list, const QPointF &center);
    // A new edge, sides facing each other unless given; none to itself, to a missing node or to
    // a frame.
    std::optional<QString> connect(const QString &from, std::optional<QHCanvasSide> fromSide, const QString &to,
        std::optional<QHCanvasSide> toSide, bool arrow);
    // The nodes, their edges and the edges named; a frame goes without what lies in it.
    void remove(const QSet<QString> &nodes, const QSet<QString> &edges);
    // The nodes together with every node lying wholly inside a frame among them. Changes nothing.
    QSet<QString> nodesMoved(const QSet<QString> &with) const;
    // A new frame around the nodes, grown by the margin, behind everything; none without nodes.
    std::optional<QString> wrapInFrame(const QSet<QString> &ids, const QString &label, double margin);
    void bringToFront(const QSet<QString> &ids);
    void sendToBack(const QSet<QString> &ids);
    // Copies moved by the offset, appended, with the edges that join two copied nodes; answers
    // the copies' ids.
    QSet<QString> duplicate(const QSet<QString> &ids, const QPointF &offset);

    // Joins two edited copies against the one both started from, record by record.
    static QHCanvasDocument merge(const QHCanvasDocument &base, const QHCanvasDocument &mine, const QHCanvasDocument &theirs);
};
