/*
 * Turns the text of a value with several items into a list and back. Reading picks the bracketed
 * or the comma form; the bracketed inside is walked character by character so that quotes can
 * protect commas, while the comma form is split plainly. Writing trims the items, drops empty
 * ones, and adds quotes in the bracketed form where an item would otherwise be misread. Nothing is
 * kept between calls.
 */
#include "QHMultiSelectValue.h"

#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHUnicode.h"

namespace {

QString horizontallyTrimmed(const QString &text)
{
    return QHUnicode::trimmedWhitespace(text);
}

bool isHorizontalSpace(QChar c)
{
    return QHUnicode::isWhitespace(c.unicode());
}

// Takes the text between the brackets, without them. For example a, "b, c", 'it''s' gives the
// three items a / b, c / it's.
QStringList readFlowItems(QStringView inner)
{
    QStringList items;
    QString buffer;
    bool quoted = false;
    const auto endItem = [&] {
        // A quoted item keeps the spaces inside its quotes, an unquoted one is trimmed. Either
        // kind is dropped when empty, so "" adds nothing.
        const QString item = quoted ? buffer : horizontallyTrimmed(buffer);
        if (!item.isEmpty())
            items.append(item);
        buffer.clear();
        quoted = false;
    };
    // A quote opens an item only when nothing but white space stands before it, so the apostrophe
    // in it's remains an ordinary character.
    const auto onlySpaceSoFar = [&] {
        for (QChar c : std::as_const(buffer)) {
            if (!isHorizontalSpace(c))
                return false;
        }
        return true;
    };

    qsizetype i = 0;
    const qsizetype n = inner.size();
    while (i < n) {
        const QChar c = inner[i];
        if ((c == u'"' || c == u'\'') && !quoted && onlySpaceSoFar()) {
            buffer.clear();
            ++i;
            if (c == u'"') {
                while (i < n && inner[i] != u'"') {
                    if (inner[i] == u'\\' && i + 1 < n)
                        ++i;
                    buffer.append(inner[i]);
                    ++i;
                }
            } else {
                while (i < n) {
                    if (inner[i] == u'\'') {
                        // Between single quotes a doubled quote stands for one, and a lone one
                        // closes the item.
                        if (i + 1 < n && inner[i + 1] == u'\'') {
                            buffer.append(u'\'');
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    buffer.append(inner[i]);
                    ++i;
                }
            }
            ++i; // the closing quote, or past the end of an unterminated item
            quoted = true;
            continue;
        }
        if (c == u',') {
            endItem();
        } else if (!quoted) {
            // Text between a closing quote and the next comma is skipped.
            buffer.append(c);
        }
        ++i;
    }
    // The last item has no comma after it, so it is ended here.
    endItem();
    return items;
}

bool needsQuotes(const QString &item)
{
    static const QString special = QStringLiteral(",[]{}#:&*!|>%@\"'`");
    for (QChar c : item) {
        if (special.contains(c))
            return true;
    }
    if (item.startsWith(u'-') || item.startsWith(u'?'))
        return true;
    static const QStringList words
        = { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"), QStringLiteral("no"),
              QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("null"), QStringLiteral("~") };
    // Compared in lower case, so an item such as Yes is quoted too and stays text instead of
    // turning into a truth value for a YAML reader.
    if (words.contains(item.toLower()))
        return true;
    return QHPropertyValueText::plainNumber(item).has_value();
}

QString quoted(const QString &item)
{
    QString escaped = item;
    // Backslashes must be doubled before quotes are escaped. For a"b this gives a\"b; in the other
    // order the added backslash would be doubled as well, and the quote after it would end the
    // item on reading.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

} // namespace

QHMultiSelectValue::Form QHMultiSelectValue::form(const QString &text)
{
    const QString trimmed = horizontallyTrimmed(text);
    // Two characters at least, so that parse() can cut one off each end; [] leaves an empty inside
    // and thus no items.
    if (trimmed.size() > 1 && trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return Form::flow;
    return Form::comma;
}

QStringList QHMultiSelectValue::parse(const QString &text)
{
    const QString trimmed = horizontallyTrimmed(text);
    if (form(trimmed) == Form::flow)
        return readFlowItems(QStringView(trimmed).sliced(1, trimmed.size() - 2));
    QStringList items;
    // Quotes and backslashes have no meaning in this form; every comma separates.
    for (const QString &piece : trimmed.split(u',')) {
        const QString item = horizontallyTrimmed(piece);
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QString QHMultiSelectValue::serialize(const QStringList &items, Form form)
{
    QStringList kept;
    for (const QString &item : items) {
        const QString trimmed = horizontallyTrimmed(item);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    if (kept.isEmpty())
        return {};
    if (form == Form::comma)
        return kept.join(QStringLiteral(", "));
    for (QString &item : kept) {
        if (needsQuotes(item))
            item = quoted(item);
    }
    return u'[' + kept.join(QStringLiteral(", ")) + u']';
}

QString QHMultiSelectValue::serialize(const QStringList &items, const std::optional<QString> &currentValue)
{
    // A missing or blank current value counts as comma form. With [a] as the current value, the
    // items a and b are written as [a, b].
    const bool flow
        = currentValue && !horizontallyTrimmed(*currentValue).isEmpty() && form(*currentValue) == Form::flow;
    return serialize(items, flow ? Form::flow : Form::comma);
}

QString QHMultiSelectValue::displayString(const QString &text)
{
    return parse(text).join(QStringLiteral(", "));
}

bool QHMultiSelectValue::contains(const QString &text, const QString &item)
{
    // An empty item is never found, because parse() drops empty ones.
    const QString wanted = horizontallyTrimmed(item).toLower();
    for (const QString &value : parse(text)) {
        if (value.toLower() == wanted)
            return true;
    }
    return false;
}

QSet<QString> QHMultiSelectValue::multiSelectPropertyNames()
{
    QSet<QString> names;
    for (const QHPropertyDefinition &definition : QHPropertySchemaSource::registered()->loadAll())
        if (definition.type == QHPropertyType::multiSelect)
            names.insert(definition.name.toLower());
    return names;
}
