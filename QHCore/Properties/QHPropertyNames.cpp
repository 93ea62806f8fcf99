#include "QHPropertyNames.h"

#include "QHPlatform/QHUnicode.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

QStringList characters(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

bool isPlural(const QString &a, const QString &b)
{
    if (a == b + u's' || a == b + QStringLiteral("es"))
        return true;
    return b.endsWith(u'y') && a == b.chopped(1) + QStringLiteral("ies");
}

int editDistance(const QStringList &a, const QStringList &b, int allowed)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    if (std::abs(int(a.size()) - int(b.size())) > allowed)
        return allowed + 1;
    QList<int> previous(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    QList<int> row(b.size() + 1);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = int(i);
        int smallest = row[0];
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({ previous[j] + 1, row[j - 1] + 1, replace });
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > allowed)
            return allowed + 1;
        std::swap(previous, row);
    }
    return previous[b.size()];
}

} // namespace

QString QHPropertyNames::key(const QString &name)
{
    const QString lower = name.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        if (c.isHighSurrogate() && i + 1 < lower.size()) {
            const char32_t scalar = QChar::surrogateToUcs4(c, lower.at(i + 1));
            if (!QChar::isSpace(scalar)) {
                out += c;
                out += lower.at(i + 1);
            }
            ++i;
            continue;
        }
        if (c.isSpace() || QHUnicode::isNewline(c.unicode()) || c == u'_' || c == u'-')
            continue;
        out += c;
    }
    return out;
}

bool QHPropertyNames::isSameName(const QString &a, const QString &b)
{
    return QHUnicode::canonical(key(a)) == QHUnicode::canonical(key(b));
}

bool QHPropertyNames::looksAlike(const QString &a, const QString &b)
{
    const QString first = QHUnicode::canonical(key(a));
    const QString second = QHUnicode::canonical(key(b));
    if (first == second || first.isEmpty() || second.isEmpty())
        return false;
    if (isPlural(first, second) || isPlural(second, first))
        return true;
    const QStringList firstCharacters = characters(first);
    const QStringList secondCharacters = characters(second);
    const qsizetype shorter = std::min(firstCharacters.size(), secondCharacters.size());
    if (shorter < 4)
        return false;
    const int allowed = shorter <= 6 ? 1 : 2;
    return editDistance(firstCharacters, secondCharacters, allowed) <= allowed;
}

QList<QHPropertyNames::Match> QHPropertyNames::matches(const QString &typedName,
    const QList<QHPropertyDefinition> &definitions, const QMap<QString, int> &leftovers,
    const std::optional<QUuid> &excluding)
{
    if (key(typedName).isEmpty())
        return {};
    QList<Match> same;
    QList<Match> alike;
    for (const QHPropertyDefinition &definition : definitions) {
        if (excluding && *excluding == definition.id)
            continue;
        if (isSameName(definition.name, typedName))
            same.append({ definition.name, definition, true });
        else if (looksAlike(definition.name, typedName))
            alike.append({ definition.name, definition, false });
    }
    // A QMap iterates its keys in ascending order of their UTF-16 text.
    for (auto it = leftovers.cbegin(); it != leftovers.cend(); ++it) {
        if (isSameName(it.key(), typedName))
            same.append({ it.key(), Match::Leftover { it.value() }, true });
        else if (looksAlike(it.key(), typedName))
            alike.append({ it.key(), Match::Leftover { it.value() }, false });
    }
    return same + alike;
}
