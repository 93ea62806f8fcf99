#pragma once
// One coloured run of a code line, and the kinds that colour it.

#include "QHPlatform/QHRange.h"

#include <QtGlobal>

#include <array>

enum class QHCodeTokenKind : quint8 {
    keyword,
    type,
    literal,
    number,
    string,
    comment,
    function,
    className,
    variable,
    attribute,
    meta,
    tag,
    tagName,
    section,
    addition,
    deletion,
    property,
};

inline constexpr std::array<QHCodeTokenKind, 17> qhAllCodeTokenKinds {
    QHCodeTokenKind::keyword,
    QHCodeTokenKind::type,
    QHCodeTokenKind::literal,
    QHCodeTokenKind::number,
    QHCodeTokenKind::string,
    QHCodeTokenKind::comment,
    QHCodeTokenKind::function,
    QHCodeTokenKind::className,
    QHCodeTokenKind::variable,
    QHCodeTokenKind::attribute,
    QHCodeTokenKind::meta,
    QHCodeTokenKind::tag,
    QHCodeTokenKind::tagName,
    QHCodeTokenKind::section,
    QHCodeTokenKind::addition,
    QHCodeTokenKind::deletion,
    QHCodeTokenKind::property,
};

struct QHCodeToken {
    // In UTF-16 code units from the start of the line.
    QHRange range;
    QHCodeTokenKind kind = QHCodeTokenKind::keyword;

    friend bool operator==(const QHCodeToken &, const QHCodeToken &) = default;
};
