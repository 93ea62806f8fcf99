#pragma once
// The attribute chits of an outline row: the small labels drawn after a row for attributes that
// have no Markdown form. Only the value is here; which rows have chits is the outline's answer.

#include <QList>
#include <QString>

#include <optional>

namespace QHBikeAttributeChits {

struct Chit {
    QString text;
    // A colour name; none draws the chit in the neutral colour.
    std::optional<QString> flagColor;
    // The raw value of a task-card text tone; none for no tone.
    std::optional<QString> tone;

    friend bool operator==(const Chit &, const Chit &) = default;
};

// The label that stands for the chits left out of a row: "+" and their number.
inline QString overflowLabel(int remaining)
{
    return QStringLiteral("+%1").arg(remaining);
}

} // namespace QHBikeAttributeChits
