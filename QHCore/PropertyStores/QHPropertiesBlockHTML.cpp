/*
 * Builds the properties table of the preview. html() walks the model's rows in their order, looks
 * up each value by the row's key and lets cell() choose the markup by the property's kind. Text
 * from the note is escaped exactly once: muted() and chip() escape their argument, the other
 * branches call escaped() themselves. What cell() returns is finished markup, which html() must
 * insert as it is.
 */
#include "QHPropertiesBlockHTML.h"

#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyValueText.h"

#include <limits>

namespace {

QString escaped(const QString &text)
{
    QString out = text;
    // The ampersand has to go first; replaced later, it would also hit the ampersands of the
    // entities the other lines insert.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QString muted(const QString &text)
{
    return QStringLiteral("<span class=\"qh-property-muted\">") + escaped(text) + QStringLiteral("</span>");
}

QString chip(const QString &item)
{
    return QStringLiteral("<span class=\"qh-property-chip\">") + escaped(item) + QStringLiteral("</span>");
}

QString empty()
{
    return muted(QStringLiteral("Empty"));
}

// The whole text as a decimal integer with an optional sign, clamped to 0 to 5; 0 for anything else.
int stars(const QString &value)
{
    qsizetype start = value.startsWith(u'+') || value.startsWith(u'-') ? 1 : 0;
    // True for an empty value and for a sign alone.
    if (start == value.size())
        return 0;
    qint64 number = 0;
    for (qsizetype i = start; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        // Tested before the multiplication, which could overflow. A number beyond qint64 therefore
        // gives 0, while 9 gives 5.
        if (number > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return 0;
        number = number * 10 + (c - u'0');
    }
    // Only after the digits are checked, though the result is 0 either way: "-3" and "-x" both
    // show no filled star.
    if (value.startsWith(u'-'))
        return 0;
    return int(std::min<qint64>(number, 5));
}

QString cell(const QHPropertiesBlockModel::Row &row, const QString &value, const QLocale &locale)
{
    const std::optional<QHPropertyDefinition> definition = row.definition();
    // Read-only rows carry no definition, including a defined property kept as written. Only the
    // first line is shown: a value of "a", line break, "b" appears as a muted "a".
    if (!definition)
        return muted(value.section(u'\n', 0, 0));
    switch (definition->type) {
    case QHPropertyType::number:
        return value.isEmpty() ? empty() : escaped(QHPropertyValueText::displayNumber(value, locale));
    case QHPropertyType::date:
    case QHPropertyType::dateTime:
        // The weekday is shown for both kinds; only the time depends on which it is.
        return value.isEmpty()
            ? empty()
            : escaped(QHPropertyValueText::displayDate(value, definition->type == QHPropertyType::dateTime, true, locale));
    case QHPropertyType::checkbox:
        // "True" and "TRUE" tick the box as well; an empty value or other text shows it unticked,
        // never as "Empty".
        return value.toLower() == u"true" ? QStringLiteral("\u2611") : muted(QStringLiteral("\u2610"));
    case QHPropertyType::singleSelect:
    case QHPropertyType::project:
        return value.isEmpty() ? empty() : chip(value);
    case QHPropertyType::multiSelect: {
        const QStringList items = QHMultiSelectValue::parse(value);
        // Tests the parsed items, not the text, so a value that is not empty but yields no item
        // still reads "Empty".
        if (items.isEmpty())
            return empty();
        QStringList chips;
        for (const QString &item : items)
            chips.append(chip(item));
        return chips.join(u' ');
    }
    case QHPropertyType::rating: {
        const int filled = stars(value);
        // Always five stars: "3" gives three filled and two muted, an empty value five muted.
        // stars() stays within 0 to 5, so neither length is negative.
        return QString(filled, QChar(0x2605)) + muted(QString(5 - filled, QChar(0x2606)));
    }
    default:
        return value.isEmpty() ? empty() : escaped(value);
    }
}

} // namespace

QString QHPropertiesBlockHTML::html(const QHPropertiesBlockModel &model, const QLocale &locale)
{
    const QList<QHPropertiesBlockModel::Row> rows = model.rows();
    if (rows.isEmpty())
        return {};
    QString out = QStringLiteral("<table class=\"qh-properties\">\n");
    for (const QHPropertiesBlockModel::Row &row : rows)
        out += QStringLiteral("<tr><th>") + escaped(row.key) + QStringLiteral("</th><td>")
            + cell(row, model.values.value(row.key), locale) + QStringLiteral("</td></tr>\n");
    return out + QStringLiteral("</table>\n");
}

// The class names must match those written by html(), muted() and chip(). Borders and backgrounds
// are reset, on even rows too, so that the page's general table style does not show through; the
// tints derive from currentColor and so follow the page's text colour.
const QString QHPropertiesBlockHTML::css = QStringLiteral(
    "table.qh-properties { border-collapse: collapse; border: none; margin: 0 0 1.5em; width: auto; font-family: "
    "inherit; font-size: 0.9em; }\n"
    "table.qh-properties tr, table.qh-properties tr:nth-child(even) { background: none; border-bottom: 1px solid "
    "color-mix(in srgb, currentColor 12%, transparent); }\n"
    "table.qh-properties th, table.qh-properties td { border: none; background: none; padding: 0.3em 1.5em 0.3em 0; "
    "text-align: left; vertical-align: top; }\n"
    "table.qh-properties th { font-weight: normal; font-size: 1em; text-transform: none; letter-spacing: normal; "
    "opacity: 0.6; white-space: nowrap; }\n"
    ".qh-property-muted { opacity: 0.5; }\n"
    ".qh-property-chip { display: inline-block; padding: 0 0.55em; border-radius: 0.7em; background: "
    "color-mix(in srgb, currentColor 10%, transparent); }");
