#pragma once
// The system colours that board lanes, flag marks and chips are drawn in, named here so that the
// rules choosing them stay free of any palette: the colour an outline attribute names, the colour
// of a card tone and of a property's type. The application maps each onto its palette.

#include "QHCore/Properties/QHPropertyType.h"
#include "QHCore/Tasks/QHTaskCardTone.h"

#include <QString>

#include <array>
#include <optional>

enum class QHBikeLaneColor : quint8 {
    red,
    orange,
    yellow,
    green,
    blue,
    purple,
    teal,
    pink,
    indigo,
    brown,
    cyan,
    mint,
    gray,
    tertiaryLabel,
};

namespace QHBikeLaneColors {

// "orange", "red", "purple", "blue", "yellow" and "green" in any letter case; every other name,
// "gray" included, is gray.
QHBikeLaneColor color(const QString &named);
// A tone in the system colour of its name; no tone is gray.
QHBikeLaneColor ofTone(const std::optional<QHTaskCardText::Tone> &tone);
// One fixed colour per kind of property.
QHBikeLaneColor typeColor(QHPropertyType type);
// The lanes of a property's declared values take these in turn.
inline constexpr std::array<QHBikeLaneColor, 8> propertyPalette { QHBikeLaneColor::blue, QHBikeLaneColor::orange,
    QHBikeLaneColor::green, QHBikeLaneColor::purple, QHBikeLaneColor::teal, QHBikeLaneColor::pink,
    QHBikeLaneColor::indigo, QHBikeLaneColor::brown };

} // namespace QHBikeLaneColors
