/*
 * Turns the already grouped content of a database view into the flat row list a table shows, along
 * with its titles, footers and info texts. Notes go in two steps: notesRows reduces each group to
 * ids and computes its footer, then tableItems lays the groups out as header, note and footer
 * rows. Outline items take one step through itemRows, which also honours collapsed groups. The
 * functions keep no state between calls and neither sort nor filter, so row order is the order of
 * the groups passed in.
 */
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"

#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"

#include <algorithm>

namespace QHDatabaseTableRows {

namespace {

using Expr = QHComputedExpression;

// Pairs an aggregate with the footer key of its column, the column id in upper case without
// braces; whoever reads a footer must build the key the same way.
struct AggregateColumn {
    QString key;
    Expr::Aggregate aggregate;
};

QList<AggregateColumn> aggregateColumns(const QHDatabaseView &view)
{
    QList<AggregateColumn> columns;
    for (const QHDatabaseColumn &column : view.columns) {
        const auto *computed = std::get_if<QHComputedColumn>(&column.kind);
        if (!computed)
            continue;
        // Only an expression that is itself an aggregate counts here; columns with other computed
        // expressions get no footer entry.
        if (const auto *aggregate = std::get_if<Expr::Aggregate>(&computed->expression.value()))
            columns.append({ column.id.toString(QUuid::WithoutBraces).toUpper(), *aggregate });
    }
    return columns;
}

} // namespace

// Only whitespace starts a new word: "in PROGRESS" becomes "In Progress", but "in-progress"
// becomes "In-progress".
QString capitalisedWords(const QString &text)
{
    QString result = text.toLower();
    bool start = true;
    for (QChar &c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return result;
}

// With no values, sum and count still give a zero, while average, min and max give a dash because
// they have no result.
QString aggregateText(Expr::AggregateOp op, const QList<double> &values)
{
    const QString none = QStringLiteral("\u2014");
    switch (op) {
    case Expr::AggregateOp::sum: {
        double sum = 0;
        for (double v : values)
            sum += v;
        return QHComputedColumnValue::numberText(sum);
    }
    case Expr::AggregateOp::average: {
        if (values.isEmpty())
            return none;
        double sum = 0;
        for (double v : values)
            sum += v;
        return QHComputedColumnValue::numberText(sum / double(values.size()));
    }
    case Expr::AggregateOp::min:
        // The empty check must come first, since min_element would return end(), which can't be
        // dereferenced.
        return values.isEmpty() ? none : QHComputedColumnValue::numberText(*std::min_element(values.begin(), values.end()));
    case Expr::AggregateOp::max:
        return values.isEmpty() ? none : QHComputedColumnValue::numberText(*std::max_element(values.begin(), values.end()));
    case Expr::AggregateOp::count:
        return QString::number(values.size());
    }
    return none;
}

NotesRows notesRows(const QHDatabaseView &view, const QList<QHDatabaseGroup> &groups, const QHQueryExecutor::Moment &moment)
{
    const QList<AggregateColumn> aggregates = aggregateColumns(view);
    NotesRows rows;
    for (const QHDatabaseGroup &group : groups) {
        NotesRows::Group out;
        out.key = group.key;
        out.noteIDs.reserve(group.notes.size());
        for (const QHViewNote &note : group.notes)
            out.noteIDs.append(note.id);
        if (!aggregates.isEmpty()) {
            QMap<QString, QString> footer;
            for (const AggregateColumn &column : aggregates) {
                QList<double> values;
                for (const QHViewNote &note : group.notes) {
                    // Notes without a value are left out rather than taken as 0: for 2, 4 and a
                    // missing value the average is 3 and the count 2.
                    if (const auto value
                        = QHComputedColumnValue::value(column.aggregate.source, note, view.taskGroup, moment))
                        values.append(*value);
                }
                footer.insert(column.key, aggregateText(column.aggregate.op, values));
            }
            // Set whenever the view has aggregates, even for a group without notes, so tableItems
            // then adds a footer row there too.
            out.footer = footer;
        }
        rows.totalCount += group.notes.size();
        rows.groups.append(std::move(out));
    }
    return rows;
}

QList<TableItem> tableItems(const NotesRows &rows)
{
    QList<TableItem> items;
    for (const NotesRows::Group &group : rows.groups) {
        // An empty key means no header row; the notes and footer still follow.
        if (!group.key.isEmpty())
            items.append({ TableItem::Group { group.key, group.noteIDs.size() } });
        for (const QUuid &id : group.noteIDs)
            items.append({ TableItem::Note { id } });
        if (group.footer)
            items.append({ TableItem::Footer { group.noteIDs.size(), *group.footer } });
    }
    return items;
}

// The match is on the exact stored text; anything but "1", "2" or "3" is shown as it is.
QString priorityLabel(const QString &stored)
{
    if (stored == u"1")
        return QStringLiteral("High");
    if (stored == u"2")
        return QStringLiteral("Medium");
    if (stored == u"3")
        return QStringLiteral("Low");
    return stored;
}

QString itemGroupTitle(const std::optional<QHItemField> &field, const QHItemGroup &group)
{
    if (!group.value)
        return QStringLiteral("Unset");
    const QString &value = *group.value;
    const auto *builtIn = field ? std::get_if<QHItemField::BuiltIn>(&field->value()) : nullptr;
    // Without a known field, or for one that isn't built in, the raw value is the title.
    if (!builtIn)
        return value;
    using B = QHItemField::BuiltIn;
    switch (*builtIn) {
    case B::text:
        return QHBikeTaskScanner::flatteningInlineMarkup(value);
    case B::status:
        return capitalisedWords(value);
    case B::priority:
        return priorityLabel(value);
    case B::estimate:
        return QHBikeAttributeValues::humanDuration(value);
    case B::doneDate:
        // Keeps the first ten characters, so "2024-05-01T09:30" is titled "2024-05-01".
        return value.left(10);
    default:
        return value;
    }
}

QList<TableItem> itemRows(const QHItemView &view, const QHItemViewResult &result, const QSet<QString> &collapsed)
{
    QList<TableItem> rows;
    if (!result.groups) {
        for (const QHItem &item : result.items)
            rows.append({ item });
        return rows;
    }
    const std::optional<QHItemField> field
        = view.groupKey ? QHItemField::fromKey(*view.groupKey) : std::optional<QHItemField>();
    for (const QHItemGroup &group : *result.groups) {
        const QString title = itemGroupTitle(field, group);
        rows.append({ TableItem::Group { title, group.items.size() } });
        // Collapsed groups are matched by displayed title, not stored value, so a priority group
        // "1" is found as "High". The header is added before this check and keeps its full count.
        if (collapsed.contains(title))
            continue;
        for (const QHItem &item : group.items)
            rows.append({ item });
    }
    return rows;
}

QString notesInfo(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

QString itemsInfo(const QList<QHItem> &items, bool foldersAttached)
{
    if (items.isEmpty()) {
        return foldersAttached ? QStringLiteral("No rows in your Bike outlines.")
                               : QStringLiteral("No Bike folder is attached — add one in Settings to fill this view.");
    }
    // A set, so that several rows of one file count as one outline: five rows from two files read
    // "5 rows in 2 outlines". Items that aren't Bike rows add to the row count only.
    QSet<QString> outlines;
    for (const QHItem &item : items) {
        if (const auto *row = item.source.asBikeRow())
            outlines.insert(row->fileURL);
    }
    const qsizetype n = items.size();
    const qsizetype m = outlines.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) + QStringLiteral(" in ")
        + QString::number(m) + (m == 1 ? QStringLiteral(" outline") : QStringLiteral(" outlines"));
}

} // namespace QHDatabaseTableRows
