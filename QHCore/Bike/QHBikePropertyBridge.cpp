/*
 * Ties a note property to outline rows through one attribute name computed from the property's
 * name, so no table of pairs is kept. Board columns, badge switches and card chips get that name
 * from attributeName(), which refuses whatever reservedNames() holds. The other functions go by a
 * property's type to settle whether it can group rows, how a value is worded and which values it
 * offers. The shared sets are built on first use and only read afterwards.
 */
#include "QHBikePropertyBridge.h"

#include "QHBikeAttributeName.h"

namespace QHBikePropertyBridge {

const QSet<QString> &reservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> reserved { QStringLiteral("id"), QStringLiteral("data-type"), QStringLiteral("data-done"),
            QHBikeAttributeName::due, QHBikeAttributeName::priority, QHBikeAttributeName::status,
            QHBikeAttributeName::estimate, QHBikeAttributeName::flagged, QHBikeAttributeName::logDate,
            QHBikeAttributeName::logStatus, QHBikeAttributeName::quillHiveDone };
        // Names such as data-qh-due carry the same prefix as mapped ones. Without them a property
        // called "Due" would land on an attribute that the outline reader consumes.
        reserved.unite(QHBikeAttributeName::quillHiveConsumedNames());
        return reserved;
    }();
    return names;
}

const QSet<QHPropertyType> &columnableTypes()
{
    static const QSet<QHPropertyType> types { QHPropertyType::singleSelect, QHPropertyType::checkbox,
        QHPropertyType::rating };
    return types;
}

std::optional<QString> attributeName(const QString &forPropertyName)
{
    QString form;
    const QString lower = forPropertyName.toLower();
    // Whole code points are tested, so a letter stored as two surrogates counts as one character.
    // "Sprint_Goal!" and "sprint goal" both end as sprint-goal: different names can share an
    // attribute.
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            form.append(QString::fromUcs4(&c, 1));
        else if (c == U' ' || c == U'_' || c == U'-' || QChar::isSpace(c))
            form.append(u'-');
    }
    // Drops hyphens at the ends and folds runs of them. This also brings the first kept character
    // to the front for the number test: " 2nd" is -2nd before this step, 2nd after it, and is
    // refused.
    form = form.split(u'-', Qt::SkipEmptyParts).join(u'-');
    if (form.isEmpty() || QChar::isNumber(form.toUcs4().constFirst()))
        return std::nullopt;
    const QString name = namePrefix + form;
    if (reservedNames().contains(name))
        return std::nullopt;
    return name;
}

bool isColumnable(const QHPropertyDefinition &definition)
{
    return columnableTypes().contains(definition.type) && attributeName(definition.name).has_value();
}

bool isQuillhiveOwned(const QString &attributeName)
{
    return attributeName.toLower().startsWith(namePrefix);
}

QString displayLabel(const QString &value, const QHPropertyDefinition &of)
{
    switch (of.type) {
    case QHPropertyType::rating: {
        QStringView digits(value);
        bool negative = false;
        if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
            negative = digits.front() == u'-';
            digits = digits.mid(1);
        }
        if (digits.isEmpty()
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return {};
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok);
        // Digits beyond the range of a number still name a whole number, far above five.
        const qulonglong stars = ok ? std::min<qulonglong>(number, 5) : 5;
        // "-0" passes and gives no stars; "-3", or a negative number too long to convert, gives an
        // empty label.
        if (negative && (!ok || number != 0))
            return {};
        return QString(qsizetype(stars), QChar(0x2605));
    }
    case QHPropertyType::checkbox:
        return value == u"true" ? QStringLiteral("Yes") : QStringLiteral("No");
    default:
        return value;
    }
}

QStringList declaredValues(const QHPropertyDefinition &of)
{
    switch (of.type) {
    case QHPropertyType::checkbox:
        // Board columns follow this order, "Yes" before "No".
        return { QStringLiteral("true"), QStringLiteral("false") };
    case QHPropertyType::singleSelect:
        return of.options;
    case QHPropertyType::rating:
        return { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5") };
    default:
        return {};
    }
}

} // namespace QHBikePropertyBridge
