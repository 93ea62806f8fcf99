#pragma once
// The text of a property value as it is stored, shown and checked: one line in the note's front
// matter, numbers and dates in a form that no locale changes, shown in the user's locale (the
// application passes QLocale::system()). Number formats are made for each call.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QDateTime>
#include <QLocale>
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

    // The locale's decimal reading of the whole text, then its currency reading, then either of
    // its decimal and plain readings of the text's digits, signs, exponent marks and separators.
    static std::optional<double> parseNumber(const QString &text, const QLocale &locale);
    // The text to store for a value typed for the kind: one line, and for a number its plain
    // form ("3", "1234.5", "0.1"); none for a number text that does not read.
    static std::optional<QString> stored(const QString &text, QHPropertyType type, const QLocale &locale);
    // A stored number in the locale, up to 10 fraction digits, grouped from 10000 on; any other
    // text unchanged.
    static QString displayNumber(const QString &text, const QLocale &locale);

    // "yyyy-MM-dd" (or, with the time, "yyyy-MM-dd'T'HH:mm" and then a bare day) in the local zone.
    static std::optional<QDateTime> parseDate(const QString &text, bool includesTime);
    static QString storedDate(const QDateTime &date, bool includesTime);
    // A stored date written the locale's way from "d MMM yyyy" (with the weekday "EEE d MMM yyyy",
    // with the time followed by " jj:mm"); any other text unchanged.
    static QString displayDate(const QString &text, bool includesTime, bool includesWeekday, const QLocale &locale);

    // Whether the definition has a rule a value could break; without one, issue() finds none.
    static bool hasRules(const QHPropertyDefinition &definition);
    // What is wrong with the value under the definition's rules: "Required", "At most N
    // characters", "At least N" or "At most N"; none when nothing is.
    static std::optional<QString> issue(
        const QString &value, const QHPropertyDefinition &definition, const QLocale &locale);
};
