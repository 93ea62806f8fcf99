#pragma once
// The rules of the Bike Board, which shows the rows of every outline in the external folders as
// cards in columns: which rows show, the column of a row and the columns of each grouping, the
// orders of rows and outlines, the status line and empty-state texts, the card budget, the card's
// chips and their flow into rows, the toolbar's placement and the text form of a dragged card.
// Pure: no files, no widgets, no clock of its own (callers pass today).

#include "QHCore/Bike/QHBikeLaneColor.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/Tasks/QHTaskCardTone.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace QHBikeBoard {

using Tone = QHTaskCardText::Tone;
using Rows = QList<QHBikeTaskEntry>;
// Absent: every outline; present: only the rows of these files (an empty set admits none).
using OutlineFilter = std::optional<QSet<QString>>;

struct GroupBy {
    enum class Kind { property, status, priority, flag, due };
    Kind kind = Kind::status;
    // Only for a property grouping.
    std::optional<QHPropertyDefinition> property;

    static GroupBy of(Kind kind) { return { kind, std::nullopt }; }
    static GroupBy ofProperty(const QHPropertyDefinition &definition) { return { Kind::property, definition }; }
    friend bool operator==(const GroupBy &, const GroupBy &) = default;
};
// The groupings of the first four segments, in order; the property segment follows them.
inline const QList<GroupBy::Kind> fixedCases { GroupBy::Kind::status, GroupBy::Kind::priority, GroupBy::Kind::flag,
    GroupBy::Kind::due };

struct ColumnSpec {
    QString title;
    QHBikeLaneColor color = QHBikeLaneColor::gray;
    // None for the column of rows that have no value.
    std::optional<QString> value;
    // A value of a property grouping that the property does not declare.
    bool isUndeclared = false;
    friend bool operator==(const ColumnSpec &, const ColumnSpec &) = default;
};

// ---- What a dragged card carries ----
// The row id, a line feed, the status, a line feed, the file path.
inline const QString cardMimeType = QStringLiteral("application/x-com.quillhive.bike-board-card");
struct CardDragPayload {
    QString rowID;
    QString status;
    QString fileURL;

    QString text() const { return rowID + u'\n' + status + u'\n' + fileURL; }
    // Only the first two line feeds split, so the path keeps any further ones; none unless there
    // are three parts and the first is not empty.
    static std::optional<CardDragPayload> decode(const QString &text);
    friend bool operator==(const CardDragPayload &, const CardDragPayload &) = default;
};

// ---- Rows ----
struct RowFilter {
    OutlineFilter outlines;
    bool showTasks = true;
    bool showOtherRows = true;
};
Rows visibleEntries(const Rows &entries, const RowFilter &filter);
// The row at the path with the id; none when no row is.
std::optional<QHBikeTaskEntry> row(const Rows &entries, const QString &fileURL, const QString &rowID);
// The rows of the file replaced by these, then every row ordered by path (plain order) and line.
void replaceEntries(Rows &entries, const Rows &rows, const QString &fileURL);
// Every row of the file with this id changed so.
template <class Change> void patchRows(Rows &entries, const QString &fileURL, const QString &rowID, Change change)
{
    for (QHBikeTaskEntry &entry : entries)
        if (entry.fileURL == fileURL && entry.bikeRowID == rowID)
            entry = change(entry);
}

// "overdue", "today", "week" (up to six days on), "later"; none without a due day.
std::optional<QString> dueBucket(const std::optional<QString> &due, const QDate &today);
std::optional<QString> columnValue(const QHBikeTaskEntry &row, const GroupBy &groupBy, const QDate &today);
QList<ColumnSpec> columnSpecs(const GroupBy &groupBy, const Rows &visible, bool showUnset, const QDate &today);
// The rows of the column, in their order; under the due grouping by due text.
Rows rowsOfColumn(const Rows &visible, const ColumnSpec &column, const GroupBy &groupBy, const QDate &today);
// By "data-due" text in plain order, a row without one first; stable.
void sortByDue(Rows &rows);

// The file name without its extension.
QString outlineName(const QString &fileURL);
struct OutlineChoice {
    QString name;
    QString url;
    friend bool operator==(const OutlineChoice &, const OutlineChoice &) = default;
};
// One per file of the rows, by name, case-insensitive in the user's locale.
QList<OutlineChoice> outlineChoices(const Rows &entries);
// The filter without files no longer among the choices; a filter all of whose files went is empty.
OutlineFilter prunedFilter(const OutlineFilter &filter, const QList<OutlineChoice> &choices);
// The files of the rows, by file name with its extension, case-insensitive in the user's locale.
QStringList sectionOrder(const Rows &visible);
QString outlineFilterTitle(const OutlineFilter &filter);

// The list of the outline filter: every outline with a tick, narrowed by a name search. A change
// that ticks every outline becomes no filter at all.
class OutlineFilterList {
public:
    OutlineFilterList(QList<OutlineChoice> choices, OutlineFilter selection);

    const QList<OutlineChoice> &choices() const { return m_choices; }
    // The choices whose name holds the search, in order.
    const QList<OutlineChoice> &shown() const { return m_shown; }
    const OutlineFilter &selection() const { return m_selection; }
    bool isTicked(const OutlineChoice &choice) const;

    void selectAll();
    void selectNone();
    // The row of the shown list: with every outline shown, that outline alone; else its tick
    // flips. False for a row out of range.
    bool toggle(qsizetype shownRow);
    // Blind to case and accents, the text trimmed of spaces and tabs; names only.
    void search(const QString &text);
    // "All 12", "None", "3 of 12".
    QString countText() const;

private:
    void normalise();

    QList<OutlineChoice> m_choices;
    QList<OutlineChoice> m_shown;
    OutlineFilter m_selection;
};

// ---- Texts ----
struct Summary {
    qsizetype entries = 0;
    qsizetype visible = 0;
    qint64 scannedFiles = 0;
    OutlineFilter filter;
    qsizetype notDownloaded = 0;
    qsizetype unreadable = 0;
};
QString statusLine(const Summary &summary);
// " · N not shown", empty for none.
QString hiddenCardNote(qsizetype hidden);
QString hiddenCardsNotice(qsizetype count);
struct EmptyState {
    GroupBy groupBy;
    bool showUnset = false;
    OutlineFilter filter;
    bool hasEntries = false;
    bool externalFilesOn = false;
};
QString emptyStateText(const EmptyState &state);

// ---- Cards ----
// At most this many cards in one rebuild, and in one column or outline section.
inline constexpr int cardBudgetPerRebuild = 1000;
inline constexpr int cardsPerColumn = 200;
struct CardBudget {
    int remaining = cardBudgetPerRebuild;
    qsizetype hidden = 0;
    // How many of the column's rows become cards; the rest count as hidden.
    int take(qsizetype rows);
};

struct StatusSymbol {
    QString name;
    Tone tone = Tone::gray;
    friend bool operator==(const StatusSymbol &, const StatusSymbol &) = default;
};
StatusSymbol statusSymbol(const QString &status);
Tone dueTone(const QHBikeTaskEntry &row, const QDate &today);
std::pair<QString, Tone> priorityLabel(const QString &priority);
// The status the circle steps a task to: todo, started, done, canceled, todo; none off the cycle.
std::optional<QString> nextStatus(const QString &status);

struct Chip {
    QString text;
    QHBikeLaneColor color = QHBikeLaneColor::gray;
    // A tone fills the chip with its pill colour; without one the chip is its colour, faintly.
    std::optional<Tone> tone;
    friend bool operator==(const Chip &, const Chip &) = default;
};
// The row's other attributes as chips: known properties by name and label, the rest by their
// name without "data-"; those the card shows otherwise, automatic ones, empty and hidden ones left
// out; by chit rank, then name.
QList<Chip> attributeChips(
    const QHBikeTaskEntry &row, const QList<QHPropertyDefinition> &properties, const QSet<QString> &hidden);
// Due, priority, estimate, a plain row's status, the done stamp, then the attribute chips.
QList<Chip> cardChips(const QHBikeTaskEntry &row, const QDate &today, const QList<QHPropertyDefinition> &properties,
    const QSet<QString> &hidden);

// Chips flowed into at most maxRows rows no wider than width, 8 apart; chips that do not fit are
// summed up in a last "+N" chip whose width overflowWidth(N) gives.
struct ChipRows {
    // Indexes into the chips, per row.
    QList<QList<int>> rows;
    // N of the "+N" chip at the end of the last row; none when every chip fits.
    std::optional<int> overflow;
    friend bool operator==(const ChipRows &, const ChipRows &) = default;
};
inline constexpr int chipSpacing = 8;
ChipRows chitRows(const QList<int> &widths, int maxRows, int width, const std::function<int(int)> &overflowWidth);

// ---- The toolbar strip ----
struct ToolbarItem {
    bool hidden = false;
    // None: the control's fitting width, rounded up.
    std::optional<double> width;
    double fittingWidth = 0;
    double gap = 0;
};
struct ToolbarPlace {
    int x = 0;
    int width = 0;
    friend bool operator==(const ToolbarPlace &, const ToolbarPlace &) = default;
};
inline constexpr int toolbarStart = 12;
// Left to right from 12 points; a hidden item takes no room and has no place.
QList<std::optional<ToolbarPlace>> toolbarPlaces(const QList<ToolbarItem> &items);

} // namespace QHBikeBoard
