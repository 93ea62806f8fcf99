#include "QHTemplateResolver.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

const QString cursorMarker = QStringLiteral("{{cursor}}");
const QString opening = QStringLiteral("{{");
const QString closing = QStringLiteral("}}");

// The moment as the pattern writes it in the user's current time zone: one of the shared
// machine formats when the pattern is one of them, else the caller's locale.
QString formatted(const QString &pattern, const QDateTime &date, const QString &localeName)
{
    if (const QHDateOnly::Formatter *machine = QHDateOnly::machineFormatter(pattern))
        return machine->string(date);
    return QHDateFormatter::withPattern(pattern, localeName, QHCalendar::current().timeZone()).format(date);
}

// Replaces every occurrence of a fixed placeholder, letter case ignored.
void replaceAll(QString &text, const QString &placeholder, const QString &replacement)
{
    text.replace(placeholder, replacement, Qt::CaseInsensitive);
}

void formattedPass(QString &text, const QString &kind, const QDateTime &date, const QString &localeName)
{
    const QString prefix = opening + kind + u':';
    // The output of a free format is itself free text and may spell a new placeholder; the
    // budget keeps such a text from resolving forever.
    for (int round = 0; round < QHTemplateResolver::maxReplacements; ++round) {
        const qsizetype start = text.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (start < 0)
            return;
        const qsizetype close = text.indexOf(closing, start + prefix.size());
        if (close < 0)
            return;
        const QString pattern = text.mid(start + prefix.size(), close - start - prefix.size());
        text.replace(start, close + closing.size() - start, formatted(pattern, date, localeName));
    }
}

void parameterPass(QString &text, const QMap<QString, QString> &values)
{
    const qsizetype sizeLimit = text.size() + QHTemplateResolver::maxGrowth;
    // Everything before the first "{{" is final: the character in front of it is not a "{", so
    // no later insertion can form an opening across that point, and the search may resume there
    // instead of at the beginning.
    qsizetype from = 0;
    for (int round = 0; round < QHTemplateResolver::maxReplacements && text.size() <= sizeLimit; ++round) {
        const qsizetype start = text.indexOf(opening, from);
        if (start < 0)
            return;
        const qsizetype close = text.indexOf(closing, start + opening.size());
        if (close < 0)
            return;
        const QString name = text.mid(start + opening.size(), close - start - opening.size());
        if (name.startsWith(QStringLiteral("date:")) || name.startsWith(QStringLiteral("time:"))
            || name == QStringLiteral("cursor"))
            return;
        text.replace(start, close + closing.size() - start, values.value(name));
        from = start;
    }
}

QString resolvePlaceholders(
    QString text, const QMap<QString, QString> &values, const QDateTime &date, const QString &localeName)
{
    replaceAll(text, QStringLiteral("{{date}}"), QHDateOnly::localString(date));
    replaceAll(text, QStringLiteral("{{time}}"), formatted(QStringLiteral("HH:mm"), date, localeName));
    formattedPass(text, QStringLiteral("date"), date, localeName);
    formattedPass(text, QStringLiteral("time"), date, localeName);
    parameterPass(text, values);
    return text;
}

} // namespace

QHTemplateResolver::Result QHTemplateResolver::resolve(
    const QString &text, const QMap<QString, QString> &values, const QDateTime &date, const QString &localeName)
{
    QString rest = text;
    std::optional<QString> front;
    const qsizetype marker = rest.indexOf(cursorMarker, 0, Qt::CaseInsensitive);
    if (marker >= 0) {
        front = rest.left(marker);
        rest.remove(marker, cursorMarker.size());
    }

    Result result { resolvePlaceholders(rest, values, date, localeName), std::nullopt };
    if (front) {
        // The front part resolved on its own may differ from the start of the whole (a marker
        // written inside another placeholder); the offset never points past the text.
        const qsizetype offset = QHUnicode::graphemeCount(resolvePlaceholders(*front, values, date, localeName));
        result.cursorOffset = std::min(offset, QHUnicode::graphemeCount(result.text));
    }
    return result;
}
