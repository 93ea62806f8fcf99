/*
 * Turns the rows read from outlines into what a board shows: columns, cards, chips and texts. Rows
 * are merged per file by replaceEntries(), narrowed by visibleEntries(), then given columns by
 * columnSpecs() and dealt out by rowsOfColumn(). Both of these rely on columnValue(), so they must
 * get the same grouping and the same day, or rows end up without a column. The caller passes the
 * day in, which keeps a whole board on one date. State that changes between calls sits in
 * OutlineFilterList and CardBudget; the other functions work from their arguments.
 */
#include "QHBikeBoardRules.h"

#include "QHCore/Bike/QHBikeAttributeChits.h"
#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/Bike/QHBikeSettings.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHUnicode.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace QHBikeBoard {

namespace {

// Locale-aware and blind to case: the order of names the user reads.
bool localizedLess(const QString &a, const QString &b)
{
    // One collator per thread, so threads share no mutable state and the set-up cost is paid once.
    // The default locale is read at a thread's first comparison, and a later change of it has no
    // effect there.
    static thread_local QCollator collator = [] {
        QCollator made { QLocale() };
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a, b) < 0;
}

// Case-sensitive and free of the locale, over canonical forms.
bool plainLess(const QString &a, const QString &b)
{
    // Equal strings skip the costly normalising. A composed and a decomposed "é" differ here but
    // compare as equal below, so a stable sort leaves them in their incoming order.
    if (a == b)
        return false;
    return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
}

std::optional<QDate> localDay(const QString &text)
{
    const std::optional<QDateTime> date = QHDateOnly::localDate(text);
    if (!date)
        return std::nullopt;
    // Converted to local time first, so that comparisons with today go by the user's calendar day.
    return date->toLocalTime().date();
}

QString plural(qsizetype count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString decimal(qsizetype count)
{
    // Uses the digits and grouping of the user's locale, so 1234 may read "1,234"; plural() writes
    // plain digits.
    const QString text = QLocale().toString(qint64(count));
    return text.isEmpty() ? QString::number(count) : text;
}

const QSet<QString> &cardShownAttributes()
{
    // attributeChips() skips these names. cardChips() makes its own chips for due, priority,
    // estimate, status and the completion date, which would otherwise appear twice.
    static const QSet<QString> names { QHBikeAttributeName::due, QHBikeAttributeName::priority,
        QHBikeAttributeName::estimate, QHBikeAttributeName::status, QHBikeAttributeName::flagged,
        QHBikeAttributeName::quillHiveDone };
    return names;
}

} // namespace

std::optional<CardDragPayload> CardDragPayload::decode(const QString &text)
{
    const qsizetype first = text.indexOf(u'\n');
    // Refuses both a missing line break and an empty first field.
    if (first <= 0)
        return std::nullopt;
    const qsizetype second = text.indexOf(u'\n', first + 1);
    if (second < 0)
        return std::nullopt;
    // Only the first two line breaks separate fields, so the third may contain more: "a\nb\nc\nd"
    // gives "a", "b" and "c\nd". The second and third may be empty.
    return CardDragPayload { text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1) };
}

Rows visibleEntries(const Rows &entries, const RowFilter &filter)
{
    Rows shown;
    for (const QHBikeTaskEntry &entry : entries) {
        // No set lets every outline through, while an empty set lets none through. The other
        // filter functions keep the same distinction.
        if (filter.outlines && !filter.outlines->contains(entry.fileURL))
            continue;
        if (entry.isTask ? !filter.showTasks : !filter.showOtherRows)
            continue;
        shown.append(entry);
    }
    return shown;
}

std::optional<QHBikeTaskEntry> row(const Rows &entries, const QString &fileURL, const QString &rowID)
{
    for (const QHBikeTaskEntry &entry : entries)
        if (entry.bikeRowID && *entry.bikeRowID == rowID && entry.fileURL == fileURL)
            return entry;
    return std::nullopt;
}

void replaceEntries(Rows &entries, const Rows &rows, const QString &fileURL)
{
    // Old rows go before new ones arrive, so a row deleted from the outline does not linger, and
    // an empty list removes the file altogether. The new rows should carry this same fileURL,
    // since the next replacement finds them by it.
    entries.removeIf([&](const QHBikeTaskEntry &entry) { return entry.fileURL == fileURL; });
    entries.append(rows);
    std::stable_sort(entries.begin(), entries.end(), [](const QHBikeTaskEntry &a, const QHBikeTaskEntry &b) {
        if (a.fileURL == b.fileURL)
            return a.lineIndex < b.lineIndex;
        return plainLess(a.fileURL, b.fileURL);
    });
}

std::optional<QString> dueBucket(const std::optional<QString> &due, const QDate &today)
{
    if (!due)
        return std::nullopt;
    const std::optional<QDate> day = localDay(*due);
    if (!day)
        return std::nullopt;
    if (*day < today)
        return QStringLiteral("overdue");
    if (*day == today)
        return QStringLiteral("today");
    // Seven rolling days with today as the first, not a calendar week: today + 6 is "week", today
    // + 7 is "later".
    return *day < today.addDays(7) ? QStringLiteral("week") : QStringLiteral("later");
}

std::optional<QString> columnValue(const QHBikeTaskEntry &row, const GroupBy &groupBy, const QDate &today)
{
    switch (groupBy.kind) {
    case GroupBy::Kind::status:
        // An empty status counts as no value, which puts the row in the column without one.
        return row.status.isEmpty() ? std::nullopt : std::optional(row.status);
    case GroupBy::Kind::priority:
        return row.priority();
    case GroupBy::Kind::flag:
        return row.flagged();
    case GroupBy::Kind::due:
        return dueBucket(row.due(), today);
    case GroupBy::Kind::property: {
        if (!groupBy.property)
            return std::nullopt;
        const std::optional<QString> name = QHBikePropertyBridge::attributeName(groupBy.property->name);
        if (!name)
            return std::nullopt;
        // A missing attribute and an empty one give the same result: no value.
        const QString value = row.attributes.value(*name);
        return value.isEmpty() ? std::nullopt : std::optional(value);
    }
    }
    return std::nullopt;
}

QList<ColumnSpec> columnSpecs(const GroupBy &groupBy, const Rows &visible, bool showUnset, const QDate &today)
{
    using Color = QHBikeLaneColor;
    // Columns come out as the fixed ones, then those for unexpected values, then the one for rows
    // without a value. Due has no unexpected values, because dueBucket() returns only the four
    // listed ones.
    QList<ColumnSpec> columns;
    // The values of the visible rows that no fixed column holds, once each, in plain order.
    const auto extras = [&](const QSet<QString> &fixed) {
        QStringList values;
        QSet<QString> seen;
        for (const QHBikeTaskEntry &entry : visible) {
            const std::optional<QString> value = columnValue(entry, groupBy, today);
            // Collects what would otherwise match no column. A row with status "waiting" adds a
            // gray "waiting" column after Canceled and before None.
            if (value && !fixed.contains(*value) && !seen.contains(*value)) {
                seen.insert(*value);
                values.append(*value);
            }
        }
        std::stable_sort(values.begin(), values.end(), plainLess);
        return values;
    };
    const auto closeWithExtras = [&](const QSet<QString> &fixed) {
        for (const QString &value : extras(fixed))
            columns.append({ value, Color::gray, value, false });
        columns.append({ QStringLiteral("None"), Color::tertiaryLabel, std::nullopt, false });
    };
    switch (groupBy.kind) {
    case GroupBy::Kind::status: {
        for (const auto &[title, value] : { std::pair { "Todo", "todo" }, std::pair { "Started", "started" },
                 std::pair { "Done", "done" }, std::pair { "Canceled", "canceled" } }) {
            const QString raw = QString::fromLatin1(value);
            columns.append({ QString::fromLatin1(title), QHBikeLaneColors::ofTone(QHTaskCardText::bikeStateTone(raw)),
                raw, false });
        }
        // These values must repeat the ones in the loop above. One missing here would get a
        // second, gray column as soon as a visible row carried it.
        closeWithExtras({ "todo", "started", "done", "canceled" });
        break;
    }
    case GroupBy::Kind::priority: {
        for (const auto &[title, value] :
            { std::pair { "High", "1" }, std::pair { "Medium", "2" }, std::pair { "Low", "3" } }) {
            const QString raw = QString::fromLatin1(value);
            columns.append({ QString::fromLatin1(title),
                QHBikeLaneColors::ofTone(QHTaskCardText::bikePriorityTone(raw)), raw, false });
        }
        closeWithExtras({ "1", "2", "3" });
        break;
    }
    case GroupBy::Kind::flag: {
        const QStringList flags { "orange", "red", "purple", "blue", "yellow", "green", "gray" };
        // The title is the flag with its first letter raised, "orange" to "Orange", while the
        // column keeps the lower-case value for matching.
        for (const QString &flag : flags)
            columns.append({ flag.left(1).toUpper() + flag.mid(1), QHBikeLaneColors::color(flag), flag, false });
        closeWithExtras(QSet<QString>(flags.cbegin(), flags.cend()));
        break;
    }
    case GroupBy::Kind::due:
        columns = {
            { QStringLiteral("Overdue"), Color::red, QStringLiteral("overdue"), false },
            { QStringLiteral("Today"), Color::yellow, QStringLiteral("today"), false },
            { QStringLiteral("This Week"), Color::blue, QStringLiteral("week"), false },
            { QStringLiteral("Later"), Color::blue, QStringLiteral("later"), false },
            { QStringLiteral("No Date"), Color::tertiaryLabel, std::nullopt, false },
        };
        break;
    case GroupBy::Kind::property: {
        // Without a property there is nothing to group by, and the board gets no columns.
        if (!groupBy.property)
            break;
        const QHPropertyDefinition &definition = *groupBy.property;
        const QStringList declared = QHBikePropertyBridge::declaredValues(definition);
        // The index wraps after eight colours, so the ninth declared option (i = 8) takes the
        // first colour again.
        for (qsizetype i = 0; i < declared.size(); ++i)
            columns.append({ QHBikePropertyBridge::displayLabel(declared.at(i), definition),
                QHBikeLaneColors::propertyPalette.at(size_t(i % 8)), declared.at(i), false });
        // Values the property does not declare keep their raw text as title: a rating of "7" reads
        // "7", not five stars. Only these columns set the last field to true.
        for (const QString &value : extras(QSet<QString>(declared.cbegin(), declared.cend())))
            columns.append({ value, Color::gray, value, true });
        // With this off, rows lacking the property appear in no column.
        if (showUnset)
            columns.append({ QStringLiteral("Unset"), Color::tertiaryLabel, std::nullopt, false });
        break;
    }
    }
    return columns;
}

void sortByDue(Rows &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QHBikeTaskEntry &a, const QHBikeTaskEntry &b) {
        // Compares the written text, not parsed days, which gives date order for yyyy-MM-dd. A row
        // without a due value sorts as empty text, ahead of the others, and ties keep their order.
        return plainLess(a.due().value_or(QString()), b.due().value_or(QString()));
    });
}

Rows rowsOfColumn(const Rows &visible, const ColumnSpec &column, const GroupBy &groupBy, const QDate &today)
{
    Rows rows;
    for (const QHBikeTaskEntry &entry : visible)
        if (columnValue(entry, groupBy, today) == column.value)
            rows.append(entry);
    if (groupBy.kind == GroupBy::Kind::due)
        sortByDue(rows);
    return rows;
}

QString outlineName(const QString &fileURL)
{
    // Removes only the last extension, so "Plan.v2.bike" gives "Plan.v2". A file called ".bike"
    // has no base name and is shown by its full name.
    return QFileInfo(fileURL).completeBaseName().isEmpty() ? QFileInfo(fileURL).fileName()
                                                           : QFileInfo(fileURL).completeBaseName();
}

QList<OutlineChoice> outlineChoices(const Rows &entries)
{
    QList<OutlineChoice> choices;
    QSet<QString> seen;
    for (const QHBikeTaskEntry &entry : entries) {
        // One choice per file. Outlines of the same name in different folders stay separate, as
        // the URL is what identifies them.
        if (seen.contains(entry.fileURL))
            continue;
        seen.insert(entry.fileURL);
        choices.append({ outlineName(entry.fileURL), entry.fileURL });
    }
    std::stable_sort(choices.begin(), choices.end(),
        [](const OutlineChoice &a, const OutlineChoice &b) { return localizedLess(a.name, b.name); });
    return choices;
}

OutlineFilter prunedFilter(const OutlineFilter &filter, const QList<OutlineChoice> &choices)
{
    if (!filter)
        return filter;
    // Files that are gone drop out: {a, b} against the choices b and c leaves {b}. If nothing is
    // left the result is an empty set, which selects no outline and does not fall back to all.
    QSet<QString> kept;
    for (const OutlineChoice &choice : choices)
        if (filter->contains(choice.url))
            kept.insert(choice.url);
    return kept;
}

QStringList sectionOrder(const Rows &visible)
{
    QStringList files;
    QSet<QString> seen;
    for (const QHBikeTaskEntry &entry : visible) {
        if (!seen.contains(entry.fileURL)) {
            seen.insert(entry.fileURL);
            files.append(entry.fileURL);
        }
    }
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        // Sorts by file name with its extension; outlineChoices() sorts by the name without it.
        return localizedLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return files;
}

QString outlineFilterTitle(const OutlineFilter &filter)
{
    if (!filter)
        return QStringLiteral("All Outlines");
    if (filter->isEmpty())
        return QStringLiteral("No Outlines");
    if (filter->size() == 1) {
        const QString name = outlineName(*filter->cbegin());
        return name.isEmpty() ? QStringLiteral("1 Outline") : name;
    }
    return QString::number(filter->size()) + QStringLiteral(" Outlines");
}

// m_shown copies the member because the argument has already been moved from. Members initialise
// in declaration order, so m_choices has to be declared ahead of m_shown.
OutlineFilterList::OutlineFilterList(QList<OutlineChoice> choices, OutlineFilter selection)
    : m_choices(std::move(choices))
    , m_shown(m_choices)
    , m_selection(std::move(selection))
{
}

bool OutlineFilterList::isTicked(const OutlineChoice &choice) const
{
    return !m_selection || m_selection->contains(choice.url);
}

void OutlineFilterList::selectAll()
{
    m_selection.reset();
}

void OutlineFilterList::selectNone()
{
    m_selection = QSet<QString> {};
    normalise();
}

bool OutlineFilterList::toggle(qsizetype shownRow)
{
    // The index refers to the list as narrowed by search(), not to all choices. Out of range,
    // nothing changes and the result is false.
    if (shownRow < 0 || shownRow >= m_shown.size())
        return false;
    const QString &url = m_shown.at(shownRow).url;
    // From "all", a click picks that one outline and does not untick it. With A, B and C: B gives
    // {B}, B again gives the empty set, and ticking all three one by one returns to "all".
    if (!m_selection)
        m_selection = QSet<QString> { url };
    else if (m_selection->contains(url))
        m_selection->remove(url);
    else
        m_selection->insert(url);
    normalise();
    return true;
}

void OutlineFilterList::normalise()
{
    // Comparing sizes is enough only while the selection holds no URL outside m_choices. The test
    // for an empty list keeps "none" from turning into "all" when there are no choices.
    if (m_selection && m_selection->size() == m_choices.size() && !m_choices.isEmpty())
        m_selection.reset();
}

void OutlineFilterList::search(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    // Both sides are folded alike before comparing. Searching changes only what is listed, so
    // ticked outlines stay selected while they are out of view.
    const QString needle = QHUnicode::searchFolded(text.mid(begin, end - begin));
    if (needle.isEmpty()) {
        m_shown = m_choices;
        return;
    }
    m_shown.clear();
    for (const OutlineChoice &choice : m_choices)
        if (QHUnicode::searchFolded(choice.name).contains(needle))
            m_shown.append(choice);
}

QString OutlineFilterList::countText() const
{
    if (!m_selection)
        return QStringLiteral("All ") + QString::number(m_choices.size());
    if (m_selection->isEmpty())
        return QStringLiteral("None");
    // Counts against all choices, even while a search narrows the list.
    return QString::number(m_selection->size()) + QStringLiteral(" of ") + QString::number(m_choices.size());
}

QString statusLine(const Summary &summary)
{
    QString line;
    if (!summary.filter) {
        // Without an outline filter the line counts all entries, such as "12 rows in 3 outlines".
        // With one it counts the visible rows and adds the total: "4 rows in Plan — 12 total".
        line = plural(summary.entries, QStringLiteral("row")) + QStringLiteral(" in ")
            + plural(summary.scannedFiles, QStringLiteral("outline"));
    } else {
        const QString where = summary.filter->size() == 1
            ? outlineName(*summary.filter->cbegin())
            : QString::number(summary.filter->size()) + QStringLiteral(" outlines");
        line = plural(summary.visible, QStringLiteral("row")) + QStringLiteral(" in ") + where
            + QStringLiteral(" \u2014 ") + QString::number(summary.entries) + QStringLiteral(" total");
    }
    if (summary.notDownloaded > 0)
        line += QStringLiteral(" \u00B7 ") + QString::number(summary.notDownloaded) + QStringLiteral(" not downloaded");
    if (summary.unreadable > 0)
        line += QStringLiteral(" \u00B7 ") + QString::number(summary.unreadable) + QStringLiteral(" unreadable");
    return line;
}

QString hiddenCardNote(qsizetype hidden)
{
    // Starts with its own separator and is empty for zero, so it can be appended to another text
    // without a test.
    return hidden >= 1 ? QStringLiteral(" \u00B7 ") + decimal(hidden) + QStringLiteral(" not shown") : QString();
}

QString hiddenCardsNotice(qsizetype count)
{
    return QStringLiteral("+ ") + decimal(count)
        + QStringLiteral(" more \u2014 use the filters above to narrow the board");
}

QString emptyStateText(const EmptyState &state)
{
    // The first matching reason wins, so the order matters: a property grouping with Unset off is
    // explained ahead of an empty outline selection, and the two messages about missing outlines
    // come last.
    if (state.groupBy.kind == GroupBy::Kind::property && state.groupBy.property && !state.showUnset)
        return QStringLiteral("No rows carry \u201C") + state.groupBy.property->name + QStringLiteral("\u201D yet.\n")
            + QStringLiteral("Set it on a row from its attributes popover (Ctrl+Alt+A), ")
            + QStringLiteral("or switch on Unset to see the rows without it.");
    if (state.filter && state.filter->isEmpty())
        return QStringLiteral("No outlines are selected.");
    if (state.hasEntries)
        return QStringLiteral("Nothing matches the current filters.");
    if (state.externalFilesOn)
        return QStringLiteral("No Bike outlines found.\n\nAdd a folder containing .bike outlines to the sidebar's "
                              "External Files section, and rows from every outline appear here.");
    return QStringLiteral("External files are switched off.\n\nTurn on Settings \u25B8 General \u25B8 External Files, "
                          "then add a folder containing .bike outlines \u2014 every task and attributed row in them "
                          "appears here.");
}

int CardBudget::take(qsizetype rows)
{
    // Columns draw on one shared budget in the order of the calls. With 5 remaining and a column
    // limit of at least 5, a column of 8 shows 5 and hides 3; the next, of 4, shows none and
    // brings hidden to 7.
    const int shown = remaining < 0 ? 0 : int(std::min<qsizetype>({ qsizetype(remaining), rows, cardsPerColumn }));
    remaining -= shown;
    hidden += rows - shown;
    return shown;
}

StatusSymbol statusSymbol(const QString &status)
{
    const Tone tone = QHTaskCardText::bikeStateTone(status).value_or(Tone::gray);
    if (status == u"todo")
        return { QStringLiteral("circle"), tone };
    if (status == u"started")
        return { QStringLiteral("circle.lefthalf.filled"), tone };
    if (status == u"done")
        return { QStringLiteral("checkmark.circle.fill"), tone };
    // An unknown status shares this symbol with "canceled"; its tone falls back to gray if
    // bikeStateTone() has none for it.
    return { QStringLiteral("minus.circle"), tone };
}

Tone dueTone(const QHBikeTaskEntry &row, const QDate &today)
{
    // Tested first, so a finished row is not red however late its date.
    if (row.status == u"done" || row.status == u"canceled")
        return Tone::gray;
    const std::optional<QString> bucket = dueBucket(row.due(), today);
    if (!bucket)
        return Tone::gray;
    if (*bucket == u"overdue")
        return Tone::red;
    if (*bucket == u"today")
        return Tone::yellow;
    // The "week" bucket also covers tomorrow, so the day is read again to tell them apart:
    // tomorrow is yellow, the day after blue.
    const std::optional<QDate> day = localDay(row.due().value_or(QString()));
    return day && *day == today.addDays(1) ? Tone::yellow : Tone::blue;
}

std::pair<QString, Tone> priorityLabel(const QString &priority)
{
    if (priority == u"1")
        return { QStringLiteral("High"), Tone::red };
    if (priority == u"2")
        return { QStringLiteral("Medium"), Tone::yellow };
    if (priority == u"3")
        return { QStringLiteral("Low"), Tone::blue };
    // Goes by the exact text, so "5" becomes "P5", and "+1" becomes "P+1" although
    // QHBikePriorities reads it as high.
    return { QStringLiteral("P") + priority, Tone::gray };
}

std::optional<QString> nextStatus(const QString &status)
{
    static const QStringList cycle { "todo", "started", "done", "canceled" };
    const qsizetype at = cycle.indexOf(status);
    if (at < 0)
        return std::nullopt;
    return cycle.at((at + 1) % cycle.size());
}

QList<Chip> attributeChips(
    const QHBikeTaskEntry &row, const QList<QHPropertyDefinition> &properties, const QSet<QString> &hidden)
{
    QList<QHBikeAttributeChits::Attribute> kept;
    for (auto it = row.attributes.cbegin(); it != row.attributes.cend(); ++it) {
        // Leaves out what the card handles elsewhere, the automatic dates, empty values and badges
        // the user has hidden.
        if (cardShownAttributes().contains(it.key()) || QHBikeAttributeName::automaticMetadata().contains(it.key())
            || it.value().isEmpty() || !QHBikeSettings::isVisible(it.key(), hidden))
            continue;
        kept.append({ it.key(), it.value() });
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        const int rankA = QHBikeAttributeChits::chitRank(a.first);
        const int rankB = QHBikeAttributeChits::chitRank(b.first);
        // The name settles equal ranks, so the chip order does not depend on how the attributes
        // are stored.
        return rankA != rankB ? rankA < rankB : a.first < b.first;
    });
    QList<Chip> chips;
    for (const auto &[name, value] : kept) {
        // Names are mapped afresh for each attribute, and if two properties map to the same one,
        // the first in the list gives the label and colour.
        const auto property = std::find_if(properties.cbegin(), properties.cend(),
            [&](const QHPropertyDefinition &d) { return QHBikePropertyBridge::attributeName(d.name) == name; });
        if (property != properties.cend()) {
            chips.append({ property->name + QStringLiteral(": ") + QHBikePropertyBridge::displayLabel(value, *property),
                QHBikeLaneColors::typeColor(property->type), std::nullopt });
        } else {
            // Cuts the five characters of "data-", so data-foo reads "foo" and a data-qh-old
            // without a property reads "qh-old".
            const QString shown = name.startsWith(u"data-") ? name.mid(5) : name;
            chips.append({ shown + QStringLiteral(": ") + value, QHBikeLaneColor::gray, std::nullopt });
        }
    }
    return chips;
}

QList<Chip> cardChips(const QHBikeTaskEntry &row, const QDate &today, const QList<QHPropertyDefinition> &properties,
    const QSet<QString> &hidden)
{
    // Chips are added in display order, and chitRows() drops from the end when space runs out, so
    // the earlier ones survive longest. In this function the hidden set is consulted only for the
    // completion date and the attribute chips.
    QList<Chip> chips;
    if (const std::optional<QString> due = row.due()) {
        const Tone tone = dueTone(row, today);
        chips.append({ *due, QHBikeLaneColors::ofTone(tone), tone });
    }
    if (const std::optional<QString> priority = row.priority()) {
        const auto [label, tone] = priorityLabel(*priority);
        chips.append({ label, QHBikeLaneColors::ofTone(tone), tone });
    }
    if (const std::optional<QString> estimate = row.estimate())
        chips.append({ QHBikeAttributeValues::humanDuration(*estimate), QHBikeLaneColor::teal, std::nullopt });
    // The status becomes a chip only on rows that are not tasks. One without a known tone still
    // shows, in indigo.
    if (!row.isTask && !row.status.isEmpty()) {
        if (const std::optional<Tone> tone = QHTaskCardText::bikeStateTone(row.status))
            chips.append({ row.status, QHBikeLaneColors::ofTone(tone), tone });
        else
            chips.append({ row.status, QHBikeLaneColor::indigo, std::nullopt });
    }
    QString done = row.attributes.value(QHBikeAttributeName::quillHiveDone);
    // The older date is used only when the attribute is empty, and both obey the same switch.
    if (done.isEmpty())
        done = row.legacyDoneDate.value_or(QString());
    if (!done.isEmpty() && QHBikeSettings::isVisible(QHBikeAttributeName::quillHiveDone, hidden))
        chips.append({ QStringLiteral("\u2713 ") + done.left(10), QHBikeLaneColor::green, Tone::green });
    chips.append(attributeChips(row, properties, hidden));
    return chips;
}

ChipRows chitRows(const QList<int> &widths, int maxRows, int width, const std::function<int(int)> &overflowWidth)
{
    ChipRows result;
    // Starts with one empty row so that last() is valid from the first chip on. rowWidths runs
    // parallel to the rows and must grow with them.
    result.rows.append(QList<int>());
    QList<int> rowWidths { 0 };
    const auto fits = [&](int chip) {
        const int added = chip + (result.rows.last().isEmpty() ? 0 : chipSpacing);
        return rowWidths.last() + added <= width;
    };
    const auto append = [&](int index, int chip) {
        rowWidths.last() += chip + (result.rows.last().isEmpty() ? 0 : chipSpacing);
        result.rows.last().append(index);
    };
    for (int i = 0; i < widths.size(); ++i) {
        if (fits(widths.at(i))) {
            append(i, widths.at(i));
            continue;
        }
        // While rows are left, a chip that does not fit opens a new one, even if it is wider than
        // the row.
        if (result.rows.size() < maxRows) {
            result.rows.append(QList<int>());
            rowWidths.append(0);
            append(i, widths.at(i));
            continue;
        }
        // Counts this chip and all after it. Chips are then taken off the last row until the
        // overflow label fits, and its width is asked for again each time because the count has
        // grown.
        int remaining = int(widths.size()) - i;
        while (!fits(overflowWidth(remaining)) && !result.rows.last().isEmpty()) {
            const int removed = result.rows.last().takeLast();
            // Summed afresh, since the first chip in a row carries no spacing.
            rowWidths.last() = 0;
            for (int k = 0; k < result.rows.last().size(); ++k)
                rowWidths.last() += widths.at(result.rows.last().at(k)) + (k == 0 ? 0 : chipSpacing);
            Q_UNUSED(removed)
            ++remaining;
        }
        // Stops here even if a later chip is narrow enough, so the hidden chips are the tail of
        // the list. Take chips of 60, 60 and 60, width 100, two rows and a label of 50: the third
        // finds no room, the second is removed for the label, and overflow is 2.
        result.overflow = remaining;
        break;
    }
    // A row can be empty because its chips gave way to the label or because the first chip was too
    // wide for it.
    result.rows.removeIf([](const QList<int> &row) { return row.isEmpty(); });
    return result;
}

QList<std::optional<ToolbarPlace>> toolbarPlaces(const QList<ToolbarItem> &items)
{
    QList<std::optional<ToolbarPlace>> places;
    double x = toolbarStart;
    for (const ToolbarItem &item : items) {
        if (item.hidden) {
            // A hidden item keeps its slot, so places and items share indices, but it uses neither
            // width nor gap.
            places.append(std::nullopt);
            continue;
        }
        // Rounded up so the content is not cut: 40.2 becomes 41. With a gap of 8 the next shown
        // item starts 49 further on.
        const int width = int(std::ceil(item.width.value_or(item.fittingWidth)));
        places.append(ToolbarPlace { int(x), width });
        x += width + item.gap;
    }
    return places;
}

} // namespace QHBikeBoard
