/*
 * Works on strings alone and returns a result for the caller to apply. One part compares two texts
 * from both ends to find the stretch that differs; the other takes a metadata word out of a line,
 * appends its new value, and has the task scheduling code move the scheduled day when a new due
 * day falls before it.
 */
#include "QHLineEdit.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHRegex.h"

#include <algorithm>

namespace {

// A lone surrogate cannot be written to a file as UTF-8: it becomes U+FFFD.
QString decoded(QStringView units)
{
    QString text;
    text.reserve(units.size());
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar c = units[i];
        if (c.isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) {
            text.append(c);
            text.append(units[++i]);
        } else if (c.isSurrogate()) {
            text.append(QChar(QChar::ReplacementCharacter));
        } else {
            text.append(c);
        }
    }
    return text;
}

} // namespace

std::optional<QHLineEdit::Replacement> QHLineEdit::minimalReplacement(const QString &old, const QString &newText)
{
    if (old == newText)
        return std::nullopt;
    const qsizetype shorter = std::min(old.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old.at(prefix) == newText.at(prefix))
        ++prefix;
    // Two characters outside the basic plane can share their first half; the common start would
    // then end inside a pair, so it gives that half back.
    if (prefix > 0 && old.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // The common end must not overlap the common start: from "aaa" to "aa" the prefix is 2,
    // nothing is left for a suffix, and the range is one unit at 2.
    while (suffix < shorter - prefix && old.at(old.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && old.at(old.size() - suffix).isLowSurrogate())
        --suffix;
    return Replacement { { prefix, old.size() - prefix - suffix },
        decoded(QStringView(newText).sliced(prefix, newText.size() - suffix - prefix)) };
}

QString QHLineEdit::rewriteTaskMetadata(const QString &line, const QString &key, const QString &value)
{
    QString result = line;
    // Set aside so that trimming and appending work at the end of the line's words.
    const bool endsWithLineFeed = result.endsWith(u'\n');
    if (endsWithLineFeed)
        result.chop(1);
    const QHRegex word(QStringLiteral("\\s*\\b") + QHRegex::escapedPattern(key) + QStringLiteral(":\\S+"));
    if (word.isValid())
        result = word.replace(result, QString());
    while (!result.isEmpty() && (result.back() == u' ' || result.back() == u'\t'))
        result.chop(1);
    if (!value.isEmpty())
        result += u' ' + key + u':' + value;
    if (key == QStringLiteral("due") && QHDateOnly::localDate(value)) {
        static const QString scheduledKey = QStringLiteral("scheduled");
        const std::optional<QString> scheduled = QHTaskScheduling::day(scheduledKey, result);
        if (scheduled && *scheduled != value && value < *scheduled)
            result = QHTaskScheduling::line(result, value, scheduledKey);
    }
    if (endsWithLineFeed)
        result += u'\n';
    return result;
}
