#pragma once
// A multi-select property value: several items in one front-matter line, separated by commas or
// written as a bracketed flow list of items that may be quoted.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QHMultiSelectValue {
public:
    enum class Form {
        comma,
        flow,
    };

    // Flow when the text, trimmed of spaces and tabs, is longer than one character and stands
    // between "[" and "]"; comma otherwise.
    static Form form(const QString &text);
    // The items of the value, quoted flow items unquoted, each trimmed, empty ones dropped.
    static QStringList parse(const QString &text);
    // The items written in the form; no items give the empty text in both forms.
    static QString serialize(const QStringList &items, Form form);
    // The items written in the form of the value the note holds now (comma when it holds none).
    static QString serialize(const QStringList &items, const std::optional<QString> &currentValue);
    // The items joined with ", ", where chips are not drawn.
    static QString displayString(const QString &text);
    // Whether an item equals the given one, ignoring letter case and surrounding spaces.
    static bool contains(const QString &text, const QString &item);
    // The lower-cased names of the schema's multi-select properties.
    static QSet<QString> multiSelectPropertyNames();
};
