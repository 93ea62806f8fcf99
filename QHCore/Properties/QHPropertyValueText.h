#pragma once
// The text of a property value as it is stored: one line in the note's front matter, with numbers
// in a form that no locale changes.

#include <QString>

#include <optional>

class QHPropertyValueText {
public:
    // The text cut at every line break, each piece trimmed of spaces and tabs, empty pieces
    // dropped and the rest joined with one space.
    static QString oneLine(const QString &text);

    // The C locale's reading of a number: an optional sign, decimal or hexadecimal digits with an
    // optional exponent, or inf, infinity and nan; the whole text, no spaces, no grouping.
    static std::optional<double> plainNumber(const QString &text);
};
