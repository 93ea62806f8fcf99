/*
 * Sorts a note's properties into the rows of its block. fromFrontMatter() reduces a parsed front
 * matter to values and keptAsWritten; rows() lists the definitions that have a value and then the
 * leftover keys, while addable() offers definitions that have none. Both compute their list anew
 * from the public fields, so a changed field shows at the next call. A row carries either its
 * definition, which makes it editable, or the reason it is not.
 */
#include "QHPropertiesBlockModel.h"

#include "QHPlatform/QHUnicode.h"

#include <QLocale>

#include <algorithm>

namespace {

// The shortest text that reads back as the same double, with ".0" after a whole number.
QString limitText(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("-");
    QString text = QString::number(*value, 'g', QLocale::FloatingPointShortest);
    // 10 becomes "10.0"; "2.5", "1e+20" and "inf" contain other characters and stay as they are.
    const bool plainDigits = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c == u'-'; });
    if (plainDigits)
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::optional<QHPropertyDefinition> QHPropertiesBlockModel::Row::definition() const
{
    // None also for a defined property that is kept as written: its row holds the reason instead.
    if (const auto *carried = std::get_if<QHPropertyDefinition>(&kind))
        return *carried;
    return std::nullopt;
}

QString QHPropertiesBlockModel::Row::signature() const
{
    if (const auto *reason = std::get_if<ReadOnlyReason>(&kind))
        return *reason == ReadOnlyReason::keptAsWritten ? QStringLiteral("r|kept") : QStringLiteral("r|other");
    // Kind has just these two alternatives, so with the reason ruled out this get cannot throw.
    const QHPropertyDefinition &carried = std::get<QHPropertyDefinition>(kind);
    // A minimum of 1 and a maximum of 5 without a length give "1.0,5.0,-". The key is not part of
    // the signature, so two properties with the same kind, rules and options share one.
    const QString limits = limitText(carried.minValue) + u',' + limitText(carried.maxValue) + u','
        + (carried.maxLength ? QString::number(*carried.maxLength) : QStringLiteral("-"));
    return QStringLiteral("e|") + QHPropertyTypes::rawValue(carried.type) + u'|'
        + (carried.isRequired ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + limits + u'|'
        + carried.options.join(QChar(0x1F));
}

// The parameters have the fields' names and are moved from here; code added to the body would see
// the emptied parameters unless it writes this->.
QHPropertiesBlockModel::QHPropertiesBlockModel(QList<QHPropertyDefinition> definitions,
    QMap<QString, QString> values, QSet<QString> keptAsWritten, bool isLocked)
    : definitions(std::move(definitions))
    , values(std::move(values))
    , keptAsWritten(std::move(keptAsWritten))
    , isLocked(isLocked)
{
}

bool QHPropertiesBlockModel::isReservedKey(const QString &key)
{
    return QHFileFrontMatter::protectedKeys().contains(key) || key.startsWith(QStringLiteral("qh-"))
        || QHFileFrontMatter::uiManagedKeys().contains(key);
}

QHPropertiesBlockModel QHPropertiesBlockModel::fromFrontMatter(const QList<QHPropertyDefinition> &definitions,
    const QMap<QString, QString> &userProperties,
    const QMap<QString, QHFileFrontMatter::PreservedProperty> &preserved, bool isLocked)
{
    QMap<QString, QString> values;
    for (auto it = userProperties.cbegin(); it != userProperties.cend(); ++it)
        if (!isReservedKey(it.key()))
            values.insert(it.key(), it.value());
    QSet<QString> kept;
    // A preserved property with a list item prefix is a block list and stays editable. Reserved
    // keys are not filtered out here: rows() starts from the values, which lack them, so they make
    // no row.
    for (auto it = preserved.cbegin(); it != preserved.cend(); ++it)
        if (!it->listItemPrefix)
            kept.insert(it.key());
    return { definitions, std::move(values), std::move(kept), isLocked };
}

QList<QHPropertiesBlockModel::Row> QHPropertiesBlockModel::rows() const
{
    QList<Row> rows;
    QSet<QString> defined;
    for (const QHPropertyDefinition &definition : definitions) {
        // Recorded before the skip below, so that a derived property with a value in the note does
        // not come back among the other keys as one without a definition.
        defined.insert(definition.name);
        if (definition.type == QHPropertyType::derived || !values.contains(definition.name))
            continue;
        if (keptAsWritten.contains(definition.name))
            rows.append({ definition.name, ReadOnlyReason::keptAsWritten });
        else
            rows.append({ definition.name, definition });
    }
    // The map orders keys by UTF-16 units, which puts surrogate pairs before U+E000 to U+FFFF;
    // comparing code points puts them after. The sort is stable, so keys with the same canonical
    // form keep the map's order.
    QList<std::pair<QList<uint>, QString>> others;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!defined.contains(it.key()))
            others.append({ QHUnicode::canonical(it.key()).toUcs4(), it.key() });
    std::stable_sort(others.begin(), others.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[order, key] : std::as_const(others))
        rows.append({ key, keptAsWritten.contains(key) ? ReadOnlyReason::keptAsWritten : ReadOnlyReason::notInManager });
    return rows;
}

QList<QHPropertyDefinition> QHPropertiesBlockModel::addable() const
{
    QList<QHPropertyDefinition> offered;
    // The reserved test is needed although the value test comes first: fromFrontMatter() drops
    // reserved keys from the values, so such a property would look missing even when the note has
    // it.
    for (const QHPropertyDefinition &definition : definitions)
        if (definition.type != QHPropertyType::derived && !values.contains(definition.name)
            && !isReservedKey(definition.name))
            offered.append(definition);
    return offered;
}

QString QHPropertiesBlockModel::startingValue(QHPropertyType type)
{
    return type == QHPropertyType::checkbox ? QStringLiteral("false") : QString();
}
