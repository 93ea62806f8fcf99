/*
 * Chooses a display colour from an attribute's colour name, a card tone or a property type. The
 * functions are plain lookups without state, and none can fail: input without a colour of its own
 * ends up gray.
 */
#include "QHBikeLaneColor.h"

QHBikeLaneColor QHBikeLaneColors::color(const QString &named)
{
    const QString name = named.toLower();
    if (name == u"orange")
        return QHBikeLaneColor::orange;
    if (name == u"red")
        return QHBikeLaneColor::red;
    if (name == u"purple")
        return QHBikeLaneColor::purple;
    if (name == u"blue")
        return QHBikeLaneColor::blue;
    if (name == u"yellow")
        return QHBikeLaneColor::yellow;
    if (name == u"green")
        return QHBikeLaneColor::green;
    // Only the six names above are recognised, so enumerators such as teal or pink cannot be
    // reached by name.
    return QHBikeLaneColor::gray;
}

QHBikeLaneColor QHBikeLaneColors::ofTone(const std::optional<QHTaskCardText::Tone> &tone)
{
    using Tone = QHTaskCardText::Tone;
    // A missing tone is folded into gray first, so the switch needs no separate case for it.
    switch (tone.value_or(Tone::gray)) {
    case Tone::red:
        return QHBikeLaneColor::red;
    case Tone::yellow:
        return QHBikeLaneColor::yellow;
    case Tone::blue:
        return QHBikeLaneColor::blue;
    case Tone::green:
        return QHBikeLaneColor::green;
    case Tone::purple:
        return QHBikeLaneColor::purple;
    case Tone::gray:
        break;
    }
    return QHBikeLaneColor::gray;
}

QHBikeLaneColor QHBikeLaneColors::typeColor(QHPropertyType type)
{
    // Related types share a colour. Without a default label, the compiler can warn when a type is
    // added and has no case here.
    switch (type) {
    case QHPropertyType::text:
    case QHPropertyType::url:
    case QHPropertyType::email:
    case QHPropertyType::phone:
        return QHBikeLaneColor::purple;
    case QHPropertyType::number:
        return QHBikeLaneColor::brown;
    case QHPropertyType::date:
    case QHPropertyType::dateTime:
        return QHBikeLaneColor::cyan;
    case QHPropertyType::checkbox:
        return QHBikeLaneColor::mint;
    case QHPropertyType::singleSelect:
    case QHPropertyType::multiSelect:
    case QHPropertyType::project:
        return QHBikeLaneColor::pink;
    case QHPropertyType::rating:
        return QHBikeLaneColor::yellow;
    case QHPropertyType::derived:
        break;
    }
    return QHBikeLaneColor::gray;
}
