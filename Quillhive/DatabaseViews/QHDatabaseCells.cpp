/*
 * Turns values of notes and outline items into cell descriptions, without drawing anything. The
 * builders start from the local helper text, which sets the common parts, and then change kind,
 * size or weight where a column needs it; dash stands in for missing values in note cells. Colours
 * are resolved into the cell when it is built, so a cell keeps them until it is built again.
 * Separate functions give each column its symbol and width, choosing by the same column kinds as
 * the cells.
 */
#include "Quillhive/DatabaseViews/QHDatabaseCells.h"

#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Tasks/QHTaskCardTone.h"
#include "QHPlatform/QHByteCountFormatter.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHOverloaded.h"
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"

#include <algorithm>

namespace QHDatabaseCells {

namespace {

using Builtin = QHDatabaseColumn::BuiltInColumn;
using Field = QHItemField::BuiltIn;
using Kind = QHDatabaseCell::Kind;

// Leaves the other members at their defaults, 12 points and normal weight, so a builder sets only
// what differs. A colour left out stays invalid, which stands for the palette's label colour.
QHDatabaseCell text(const QString &value, const QColor &color = QColor(), Qt::Alignment alignment = Qt::AlignLeft)
{
    QHDatabaseCell cell;
    cell.kind = Kind::text;
    cell.text = value;
    cell.color = color;
    cell.alignment = alignment;
    return cell;
}

// The alignment is passed in so that the dash lines up with the real values of its column.
QHDatabaseCell dash(Qt::Alignment alignment = Qt::AlignLeft)
{
    return text(none(), QHEditorColors::tertiaryLabel(), alignment);
}

QColor accentText()
{
    return QHTheme::shared().color(QHColorRole::accentText);
}

// Text that does not parse as a date is returned unchanged, so the user's entry stays visible
// instead of turning into a dash.
QString dateText(const QString &raw, bool withTime)
{
    const std::optional<QDateTime> date = QHDateOnly::propertyDate(raw, withTime);
    if (!date)
        return raw;
    // The formatter is made anew on each call from the application's default locale, so a change
    // of that locale shows in the next cell built.
    const QHDateFormatter formatter = QHDateFormatter::withStyles(QHDateFormatter::Style::medium,
        withTime ? QHDateFormatter::Style::shortStyle : QHDateFormatter::Style::none, QLocale().name());
    return formatter.format(*date);
}

} // namespace

QString none()
{
    return QStringLiteral("\u2014");
}

QColor starColor()
{
    return QColor::fromRgbF(0.96f, 0.65f, 0.14f, 1.0f);
}

QHDatabaseCell countCell(qint64 count, const QColor &color)
{
    // Negative counts show as a dash as well. The dash has its own colour, so the colour passed in
    // is ignored here.
    if (count < 1)
        return dash(Qt::AlignRight);
    return text(QString::number(count), color, Qt::AlignRight);
}

QHDatabaseCell favouriteCell(bool favourite)
{
    QHDatabaseCell cell = text(favourite ? QStringLiteral("\u2605") : QStringLiteral("\u2606"),
        favourite ? starColor() : QHEditorColors::tertiaryLabel(), Qt::AlignCenter);
    cell.pointSize = 14;
    return cell;
}

QHDatabaseCell ratingCell(const QString &raw)
{
    // Text that is not a whole number counts as 0 and gives five hollow stars in the tertiary
    // colour.
    bool ok = false;
    int n = raw.toInt(&ok);
    if (!ok)
        n = 0;
    QStringList stars;
    // The value needs no clamping: "3" fills three stars, "9" fills all five and "-2" fills none.
    for (int i = 1; i <= 5; ++i)
        stars.append(i <= n ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    QHDatabaseCell cell
        = text(stars.join(u' '), n < 1 ? QHEditorColors::tertiaryLabel() : starColor(), Qt::AlignCenter);
    cell.pointSize = 13;
    return cell;
}

// Takes the list by value because it sorts it; the note's own tags keep their order.
QHDatabaseCell tagsCell(QStringList tags)
{
    if (tags.isEmpty()) {
        QHDatabaseCell cell = dash();
        cell.pointSize = 11;
        return cell;
    }
    // Sorting comes before the cut, so the five tags shown are the first in order, not the first
    // stored.
    std::sort(tags.begin(), tags.end());
    QHDatabaseCell cell;
    cell.kind = Kind::tags;
    cell.tags = tags.mid(0, 5);
    // Seven tags give five chips and 2 left over; with three tags the difference would be -2,
    // which the maximum raises to 0.
    cell.moreTags = std::max<qsizetype>(0, tags.size() - 5);
    cell.color = accentText();
    cell.pointSize = 10;
    cell.weight = QFont::Medium;
    return cell;
}

// Dates use the formatter the caller passes in, unlike date properties, for which dateText makes
// its own. The time passed in matters only to the overdue count.
QHDatabaseCell builtInCell(Builtin column, const QHViewNote &note, const QHDateFormatter &dates, const QDateTime &now)
{
    switch (column) {
    case Builtin::title: {
        QHDatabaseCell cell = text(note.title, accentText());
        // The helper sets the kind to text, so the title kind has to be assigned after the call.
        cell.kind = Kind::title;
        cell.pointSize = 13;
        cell.weight = QFont::Medium;
        cell.toolTip = note.title;
        return cell;
    }
    case Builtin::dateModified:
        return text(dates.format(note.modifiedDate), QHEditorColors::secondaryLabel());
    case Builtin::dateCreated:
        return text(dates.format(note.creationDate), QHEditorColors::secondaryLabel());
    case Builtin::tags:
        return tagsCell(note.tags);
    case Builtin::activeTaskCount:
        return countCell(note.activeTaskCount);
    case Builtin::doneTaskCount:
        return countCell(note.doneTaskCount);
    case Builtin::overdueTaskCount: {
        // Counted once, so that number and colour agree.
        const qint64 overdue = note.liveOverdueTaskCount(now);
        return countCell(overdue, overdue > 0 ? QHEditorColors::systemRed() : QColor());
    }
    case Builtin::wordCount:
        return countCell(note.lineCount);
    case Builtin::size:
        return text(QHByteCountFormatter::fileString(note.size), QHEditorColors::secondaryLabel(), Qt::AlignRight);
    case Builtin::isFavourite:
        return favouriteCell(note.isFavourite);
    }
    // Reached only for a value outside the listed columns; the cell then has the empty kind.
    return {};
}

// Looks the property up once and keeps two facts, its text and whether the key exists at all. Only
// the checkbox needs the second; the other types treat a missing key like an empty value.
QHDatabaseCell propertyCell(const QString &name, std::optional<QHPropertyType> type, const QHViewNote &note)
{
    const auto found = note.userProperties.constFind(name);
    const bool present = found != note.userProperties.cend();
    const QString raw = present ? *found : QString();
    // An unset type becomes text and falls to the default branch.
    switch (type.value_or(QHPropertyType::text)) {
    case QHPropertyType::multiSelect: {
        const QString joined = QHMultiSelectValue::parse(raw).join(QStringLiteral(", "));
        // Tests the joined text rather than the raw one, because a stored list can be non-empty
        // text and still hold no items.
        return joined.isEmpty() ? dash() : text(joined);
    }
    case QHPropertyType::date:
    case QHPropertyType::dateTime:
        if (raw.isEmpty())
            return dash();
        // Comparing the optional with a value is true only when it is set to dateTime, so a plain
        // date is read and shown without a time.
        return text(dateText(raw, type == QHPropertyType::dateTime));
    case QHPropertyType::checkbox: {
        // A missing key shows a dash, but a stored value shows a box: ticked for exactly "true",
        // unticked for anything else, an empty string included.
        if (!present)
            return dash(Qt::AlignCenter);
        QHDatabaseCell cell;
        cell.kind = Kind::checkbox;
        cell.checked = raw == u"true";
        cell.alignment = Qt::AlignCenter;
        return cell;
    }
    case QHPropertyType::rating:
        // A missing rating is not a dash: its empty text does not parse, so ratingCell draws five
        // hollow stars.
        return ratingCell(raw);
    default:
        return raw.isEmpty() ? dash() : text(raw);
    }
}

// Shows the same display text as the CSV export gets from displayValue.
QHDatabaseCell computedCell(const QHComputedColumn &column, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const QHQueryExecutor::Moment &moment)
{
    const QString value = QHComputedColumnValue::displayValue(column.expression, note, taskGroup, moment);
    QColor color;
    // Only comparisons are coloured, and the choice rests on the displayed word: "Yes" is green,
    // any other result is secondary. If displayValue worded its answer differently, this test
    // would have to change with it. Other expressions keep the invalid colour, that is the label
    // colour.
    if (std::holds_alternative<QHComputedExpression::Comparison>(column.expression.value()))
        color = value == u"Yes" ? QHEditorColors::systemGreen() : QHEditorColors::secondaryLabel();
    return text(value, color);
}

PriorityDisplay priorityDisplay(const QString &stored)
{
    const std::optional<QHTaskCardText::Tone> tone = QHTaskCardText::bikePriorityTone(stored);
    // A tone found for the priority wins over the fallback, which is used only when the lookup
    // gives none.
    const auto colored = [&](QColor fallback) { return tone ? QHTaskCardStyle::toneBaseColor(*tone) : fallback; };
    const QString label = QHDatabaseTableRows::priorityLabel(stored);
    if (stored == u"1")
        return { label, colored(QHEditorColors::systemRed()) };
    if (stored == u"2")
        return { label, colored(QHEditorColors::systemYellow()) };
    if (stored == u"3")
        return { label, colored(QHEditorColors::systemBlue()) };
    // Values other than "1", "2" and "3" are grey, whether or not a tone was found, and still
    // carry their label.
    return { label, QHEditorColors::systemGray() };
}

// Expects the state as stored, not its capitalised form; a state without a tone gets the secondary
// label colour.
QColor statusColor(const QString &state)
{
    const std::optional<QHTaskCardText::Tone> tone = QHTaskCardText::bikeStateTone(state);
    return tone ? QHTaskCardStyle::toneBaseColor(*tone) : QHEditorColors::secondaryLabel();
}

// Colours by calendar day. If today is the 10th, the 9th is red, the 10th and 11th are yellow, and
// the 12th and later are blue.
QColor dueColor(const QString &due, const QString &status, const QDateTime &now)
{
    using Tone = QHTaskCardText::Tone;
    // Finished items are settled before the date is parsed, so a past due day on a done item is
    // grey and not red.
    if (status == u"done" || status == u"canceled")
        return QHTaskCardStyle::toneBaseColor(Tone::gray);
    const std::optional<QDateTime> date = QHDateOnly::localDate(due);
    // A due text that is not a date has no day to compare, so it gets a neutral colour.
    if (!date)
        return QHEditorColors::secondaryLabel();
    // Both moments are reduced to local days, so an item due earlier today is not yet overdue.
    const QDate today = now.toLocalTime().date();
    const QDate day = date->toLocalTime().date();
    if (day < today)
        return QHTaskCardStyle::toneBaseColor(Tone::red);
    if (day < today.addDays(2))
        return QHTaskCardStyle::toneBaseColor(Tone::yellow);
    return QHTaskCardStyle::toneBaseColor(Tone::blue);
}

// Formats one field of an outline item. The time passed in is used only for the colour of a due
// date.
QHDatabaseCell itemFieldCell(const QHItemField &field, const QHItem &item, const QDateTime &now)
{
    const std::optional<QString> value = field.value(item);
    // A missing and an empty value both give a blank cell, not the dash of note cells. The return
    // also guarantees that the code below can dereference the value and that its text is not
    // empty.
    if (!value || value->isEmpty())
        return text(QString(), QHEditorColors::tertiaryLabel());
    // Properties, attributes and computed fields are not built-in fields and show their value as
    // it is.
    const auto *builtIn = std::get_if<Field>(&field.value());
    if (!builtIn)
        return text(*value, QHEditorColors::secondaryLabel());
    switch (*builtIn) {
    case Field::text:
        return text(QHBikeTaskScanner::flatteningInlineMarkup(*value), accentText());
    case Field::status:
        // The label is capitalised, but the colour is looked up from the stored state.
        return text(QHDatabaseTableRows::capitalisedWords(*value), statusColor(*value));
    case Field::due:
        // The item's status goes along because a done or canceled item is grey whatever its due
        // date.
        return text(*value, dueColor(*value, item.status, now));
    case Field::priority: {
        const PriorityDisplay display = priorityDisplay(*value);
        return text(display.label, display.color);
    }
    case Field::estimate:
        return text(QHBikeAttributeValues::humanDuration(*value), QHEditorColors::secondaryLabel());
    case Field::flagged:
        // The cell shows the mark instead of the value, which serves only to pick the colour. Any
        // non-empty value therefore shows a flag.
        return text(QStringLiteral("\u2691"), QHEditorColors::bikeFlagColor(*value));
    case Field::doneDate:
        // Keeps the day and drops any time after the tenth character, as the CSV export does.
        return text(QStringLiteral("\u2713 ") + value->left(10), QHEditorColors::systemGreen());
    default:
        return text(*value, QHEditorColors::secondaryLabel());
    }
}

// Footer text is settled in order: total, aggregate, blank. The total wins in the first column, so
// a computed column placed first does not show its aggregate.
QHDatabaseCell footerCell(
    bool firstColumn, const QHDatabaseColumn &column, qsizetype count, const QMap<QString, QString> &values)
{
    if (firstColumn) {
        // A count of 1 gives "Total (1 note)"; 0 and the rest take the plural.
        QHDatabaseCell cell = text(QStringLiteral("Total (") + QString::number(count)
                + (count == 1 ? QStringLiteral(" note)") : QStringLiteral(" notes)")),
            QHEditorColors::secondaryLabel());
        cell.weight = QFont::DemiBold;
        return cell;
    }
    // QUuid writes its hex digits in lower case, so the text is raised to match; the keys of the
    // map must be upper case and without braces.
    const QString key = column.id.toString(QUuid::WithoutBraces).toUpper();
    if (std::holds_alternative<QHComputedColumn>(column.kind) && values.contains(key)) {
        QHDatabaseCell cell = text(values.value(key), QHEditorColors::secondaryLabel(), Qt::AlignRight);
        cell.weight = QFont::DemiBold;
        return cell;
    }
    // A column without an aggregate gets a blank text cell, not a dash.
    return text(QString());
}

QString columnSymbolName(const QHDatabaseColumn &column)
{
    // Each kind of column has its own lambda, so a kind added to the variant has to be given a
    // symbol here before the code compiles.
    return std::visit(
        QHOverloaded {
            [](Builtin builtIn) -> QString {
                switch (builtIn) {
                case Builtin::title:
                    return QStringLiteral("doc.text");
                case Builtin::dateModified:
                    return QStringLiteral("clock");
                case Builtin::dateCreated:
                    return QStringLiteral("calendar");
                case Builtin::tags:
                    return QStringLiteral("tag");
                case Builtin::activeTaskCount:
                    return QStringLiteral("checklist.unchecked");
                case Builtin::doneTaskCount:
                    return QStringLiteral("checkmark.square");
                case Builtin::overdueTaskCount:
                    return QStringLiteral("exclamationmark.triangle");
                case Builtin::wordCount:
                    return QStringLiteral("text.alignleft");
                case Builtin::size:
                    return QStringLiteral("internaldrive");
                case Builtin::isFavourite:
                    return QStringLiteral("star");
                }
                return {};
            },
            [](const QHDatabaseColumn::UserProperty &) { return QStringLiteral("slider.horizontal.3"); },
            [](const QHComputedColumn &) { return QStringLiteral("function"); },
            [](const QHItemField &field) -> QString {
                // An item field is itself a variant, hence the second visit: built-in fields
                // choose by name, while properties, attributes and computed fields have one symbol
                // each.
                return std::visit(QHOverloaded {
                                      [](Field f) -> QString {
                                          switch (f) {
                                          case Field::text:
                                              return QStringLiteral("text.alignleft");
                                          case Field::status:
                                              return QStringLiteral("circle.lefthalf.filled");
                                          case Field::due:
                                              return QStringLiteral("calendar");
                                          case Field::priority:
                                              return QStringLiteral("exclamationmark.triangle");
                                          case Field::estimate:
                                              return QStringLiteral("timer");
                                          case Field::flagged:
                                              return QStringLiteral("flag");
                                          case Field::doneDate:
                                              return QStringLiteral("checkmark.circle");
                                          case Field::context:
                                              return QStringLiteral("list.bullet.indent");
                                          case Field::source:
                                              return QStringLiteral("doc.text");
                                          case Field::isTask:
                                              return QStringLiteral("checklist");
                                          case Field::isLogEntry:
                                              return QStringLiteral("clock.arrow.circlepath");
                                          }
                                          return {};
                                      },
                                      [](const QHItemField::Property &) { return QStringLiteral("slider.horizontal.3"); },
                                      [](const QHItemField::Attribute &) { return QStringLiteral("tag"); },
                                      [](const QHItemField::Computed &) { return QStringLiteral("function"); },
                                  },
                    field.value());
            },
        },
        column.kind);
}

// These widths apply until the column has a width of its own, and they are not yet bounded: 50 for
// favourites is below the 136 that columnWidth demands of a first column.
double defaultWidth(const QHDatabaseColumn &column)
{
    return std::visit(QHOverloaded {
                          [](Builtin builtIn) -> double {
                              switch (builtIn) {
                              case Builtin::title:
                                  return 280;
                              case Builtin::dateModified:
                              case Builtin::dateCreated:
                                  return 160;
                              case Builtin::tags:
                                  return 180;
                              case Builtin::size:
                                  return 90;
                              case Builtin::isFavourite:
                                  return 50;
                              // Covers the task counts and the word count, which hold short
                              // numbers.
                              default:
                                  return 80;
                              }
                          },
                          [](const QHDatabaseColumn::UserProperty &) -> double { return 120; },
                          [](const QHComputedColumn &) -> double { return 120; },
                          [](const QHItemField &field) -> double {
                              const auto *f = std::get_if<Field>(&field.value());
                              // For fields that are not built in, computed ones get 110,
                              // properties and attributes 120.
                              if (!f)
                                  return std::holds_alternative<QHItemField::Computed>(field.value()) ? 110 : 120;
                              switch (*f) {
                              case Field::text:
                                  return 340;
                              case Field::status:
                              case Field::priority:
                                  return 90;
                              case Field::context:
                              case Field::source:
                                  return 200;
                              default:
                                  return 120;
                              }
                          },
                      },
        column.kind);
}

double columnWidth(const QHDatabaseColumn &column, bool first)
{
    // A stored width takes precedence but is bounded like a default one: 900 becomes 600, and 100
    // becomes 136 in the first column and stays 100 elsewhere.
    const double width = column.width.value_or(defaultWidth(column));
    return std::clamp(width, first ? 136.0 : 50.0, 600.0);
}

} // namespace QHDatabaseCells
