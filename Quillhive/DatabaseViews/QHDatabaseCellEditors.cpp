/*
 * Converts between the stored text of a property and what its cell editor works with. For a
 * select, selectedValues reads the text, extraValues finds the values outside the options, and
 * selectText writes the choice back. No state is kept, so the caller has to hold the extras and
 * the opening text in between.
 */
#include "Quillhive/DatabaseViews/QHDatabaseCellEditors.h"

#include "QHCore/Properties/QHMultiSelectValue.h"

#include <QRegularExpression>

namespace QHDatabaseCellEditors {

QString toggledCheckbox(const std::optional<QString> &current)
{
    return current && *current == u"true" ? QStringLiteral("false") : QStringLiteral("true");
}

int ratingValue(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    // Digits that pass the pattern can still overflow an int; ok is then false and the rating is
    // 0.
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

QString ratingText(int rating)
{
    return rating == 0 ? QString() : QString::number(rating);
}

QStringList selectedValues(QHPropertyType type, const QString &current)
{
    if (type == QHPropertyType::multiSelect)
        return QHMultiSelectValue::parse(current);
    // The text "a, ,b c" gives "a" and "b c": the blank piece is dropped and inner blanks stay.
    QStringList values;
    for (const QString &piece : current.split(u',')) {
        // Blanks only: spaces and tabs, never line breaks.
        qsizetype start = 0;
        qsizetype end = piece.size();
        const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
        while (start < end && blank(piece.at(start)))
            ++start;
        while (end > start && blank(piece.at(end - 1)))
            --end;
        if (end > start)
            values.append(piece.mid(start, end - start));
    }
    return values;
}

QStringList extraValues(const QStringList &values, const QStringList &options)
{
    QStringList extras;
    for (const QString &value : values) {
        if (!options.contains(value))
            extras.append(value);
    }
    return extras;
}

QString selectText(QHPropertyType type, const QStringList &options, const QSet<QString> &chosen,
    const QStringList &extras, const std::optional<QString> &openedWith)
{
    QStringList values;
    // Walking the options gives a fixed order, which the set of chosen values does not have.
    for (const QString &option : options) {
        if (chosen.contains(option))
            values.append(option);
    }
    if (type != QHPropertyType::multiSelect)
        return values.join(QStringLiteral(", "));
    values.append(extras);
    return QHMultiSelectValue::serialize(values, openedWith);
}

} // namespace QHDatabaseCellEditors
