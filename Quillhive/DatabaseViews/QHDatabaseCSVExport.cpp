/*
 * Builds the CSV text of a view along two routes, csvForNotes for notes and csvForItems for
 * outline items. Both collect finished lines, header first, and join them at the end, so no line
 * feed is added after the last line. Cell values are made raw, by csvText or appendItemRows, and
 * are escaped once, in line; group titles go through groupTitleLine instead. Callers of line must
 * therefore pass unescaped text, or quotes would be doubled twice.
 */
#include "Quillhive/DatabaseViews/QHDatabaseCSVExport.h"

#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHOverloaded.h"
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"

#include <QRegularExpression>

#include <algorithm>

namespace QHDatabaseCSVExport {

QString neutralised(const QString &text)
{
    // Requires at least one digit, so "-5" and "+.5" count as numbers, while a lone "-" or "-5+2"
    // does not and gets the apostrophe.
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // QString::front needs a non-empty string, so this return has to come first.
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool risky = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
        || first == u'\r';
    if (!risky || plainNumber.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

namespace {

// A lone carriage return is quoted like a line feed: readers take either as the end of a line.
QString quoted(QString text)
{
    // The text a,"b" has both a comma and quotes and is written as "a,""b""".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer pair is added; the other way round would double
    // the outer pair too.
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QString field(const QString &text)
{
    // Neutralising has to see the raw first character. Once quoted, =A1,B1 would begin with a
    // double quote and pass unmarked; in this order it becomes "'=A1,B1".
    return quoted(neutralised(text));
}

// The result is a finished line of a single field, to be appended as it is. Sent through line, its
// leading hyphen would earn an apostrophe and its quotes would be doubled.
QString groupTitleLine(const QString &title)
{
    // The line's own "-" is ours: only the title inside it is neutralised.
    return quoted(QStringLiteral("--- ") + neutralised(title) + QStringLiteral(" ---"));
}

QString line(const QStringList &fields)
{
    // Empty fields keep their place between commas, so the values a, empty and b give a,,b and the
    // columns stay aligned.
    QStringList written;
    written.reserve(fields.size());
    for (const QString &text : fields)
        written.append(field(text));
    return written.join(u',');
}

// Gives the raw text of one cell, chosen by the column's kind; escaping is left to line. The task
// group matters only to computed columns, and item fields have no value for a note, so they come
// out empty.
QString csvText(const QHDatabaseColumn &column, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const NotesContext &context)
{
    using Builtin = QHDatabaseColumn::BuiltInColumn;
    return std::visit(
        QHOverloaded {
            [&](Builtin builtIn) -> QString {
                switch (builtIn) {
                case Builtin::title:
                    return note.title;
                case Builtin::dateModified:
                    return context.dates.format(note.modifiedDate);
                case Builtin::dateCreated:
                    return context.dates.format(note.creationDate);
                case Builtin::tags: {
                    QStringList tags;
                    // Composed form makes tags that differ only in how an accent is encoded sort
                    // alike.
                    for (const QString &tag : note.tags)
                        tags.append(tag.normalized(QString::NormalizationForm_C));
                    // Compares whole code points. QString's own order goes by UTF-16 units, which
                    // would put U+1F600 (first unit D83D) before U+FF01; here it comes after.
                    std::sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) {
                        return a.toStdU32String() < b.toStdU32String();
                    });
                    return tags.join(QStringLiteral("; "));
                }
                case Builtin::activeTaskCount:
                    // Counts are written as numbers even when zero, where countCell in the table
                    // shows a dash.
                    return QString::number(note.activeTaskCount);
                case Builtin::doneTaskCount:
                    return QString::number(note.doneTaskCount);
                case Builtin::overdueTaskCount:
                    return QString::number(note.liveOverdueTaskCount(context.moment.now));
                case Builtin::wordCount:
                    return QString::number(note.lineCount);
                case Builtin::size:
                    return QString::number(note.size);
                case Builtin::isFavourite:
                    return note.isFavourite ? QStringLiteral("Yes") : QStringLiteral("No");
                }
                return {};
            },
            [&](const QHDatabaseColumn::UserProperty &property) -> QString {
                // A missing key yields an empty string, so a missing and an empty property look
                // the same in the export.
                const QString value = note.userProperties.value(property.name);
                // The set holds lower-case names, hence the lowering here; the value itself is
                // looked up by the name as the column spells it.
                if (context.multiSelectNames.contains(property.name.toLower()))
                    return QHMultiSelectValue::parse(value).join(QStringLiteral(", "));
                return value;
            },
            [&](const QHComputedColumn &computed) -> QString {
                return QHComputedColumnValue::displayValue(computed.expression, note, taskGroup, context.moment);
            },
            [](const QHItemField &) { return QString(); },
        },
        column.kind);
}

// A view with one group titled "Done" that holds two notes gives four lines: header, title and two
// rows.
QString csvForNotes(const QList<QHDatabaseGroup> &groups, const QHDatabaseView &view, const NotesContext &context)
{
    QStringList lines;
    QStringList header;
    for (const QHDatabaseColumn &column : view.columns)
        header.append(column.headerLabel());
    lines.append(line(header));
    for (const QHDatabaseGroup &group : groups) {
        // A group with an empty key gets no title line; its notes follow directly.
        if (!group.key.isEmpty())
            lines.append(groupTitleLine(group.key));
        for (const QHViewNote &note : group.notes) {
            QStringList fields;
            for (const QHDatabaseColumn &column : view.columns)
                fields.append(csvText(column, note, view.taskGroup, context));
            lines.append(line(fields));
        }
    }
    return lines.join(u'\n');
}

// Adds one line per item to the caller's list, with the values in the order of the fields, which
// must be the order used for the header.
void appendItemRows(
    const QList<QHItem> &items, const QList<QHItemField> &fields, QStringList &lines, const QHItemMoment &moment)
{
    using Builtin = QHItemField::BuiltIn;
    for (const QHItem &item : items) {
        QStringList values;
        for (const QHItemField &itemField : fields) {
            // A field without a value becomes an empty string rather than being skipped, which
            // would shift the later values under the wrong headers.
            QString value = itemField.value(item, moment).value_or(QString());
            if (const auto *builtIn = std::get_if<Builtin>(&itemField.value())) {
                switch (*builtIn) {
                case Builtin::text:
                    value = QHBikeTaskScanner::flatteningInlineMarkup(value);
                    break;
                case Builtin::status:
                    value = QHDatabaseTableRows::capitalisedWords(value);
                    break;
                case Builtin::priority:
                    value = QHDatabaseTableRows::priorityLabel(value);
                    break;
                case Builtin::estimate:
                    value = QHBikeAttributeValues::humanDuration(value);
                    break;
                case Builtin::doneDate:
                    // Keeps the first ten characters, the length of a yyyy-MM-dd day, and drops
                    // what follows; shorter text is unchanged.
                    value = value.left(10);
                    break;
                default:
                    break;
                }
            }
            values.append(value);
        }
        lines.append(line(values));
    }
}

QString csvForItems(const QHItemViewResult &result, const QHDatabaseView &view, const QHItemMoment &moment)
{
    // Columns of other kinds are left out of both header and rows, since both are built from this
    // list.
    QList<QHItemField> fields;
    for (const QHDatabaseColumn &column : view.columns) {
        if (const auto *itemField = std::get_if<QHItemField>(&column.kind))
            fields.append(*itemField);
    }
    // With no item fields the result is empty text, without even a header line.
    if (fields.isEmpty())
        return {};
    QStringList lines;
    QStringList header;
    for (const QHItemField &itemField : fields)
        header.append(itemField.headerLabel());
    lines.append(line(header));
    // When groups are set, the flat item list is not read. Here each group gets a title line,
    // whatever its label.
    if (result.groups) {
        for (const QHItemGroup &group : *result.groups) {
            lines.append(groupTitleLine(group.label()));
            appendItemRows(group.items, fields, lines, moment);
        }
    } else {
        appendItemRows(result.items, fields, lines, moment);
    }
    return lines.join(u'\n');
}

} // namespace QHDatabaseCSVExport
