/*
 * Decides whether property names are the same or merely similar, and finds the matches for a name
 * being typed. Each name is reduced by key(), brought to canonical Unicode form and split into
 * user-perceived characters, held together as a Prepared. Equal canonical keys make the same name;
 * alike() then tries plurals and a bounded edit distance. Matcher prepares its definitions once
 * and compares each typed name with them and with the leftover note keys.
 */
#include "QHPropertyNames.h"

#include "QHPlatform/QHUnicode.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Splits into user-perceived characters, so that an emoji or accented letter made of several
// UTF-16 units counts as one edit and one unit of length.
QStringList graphemes(const QString &text)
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

// Tests one direction only, whether a is the plural of b, so alike() calls it both ways. For
// "category" the last letter is cut and "ies" added, which gives "categories".
bool isPlural(const QString &a, const QString &b)
{
    if (a == b + u's' || a == b + QStringLiteral("es"))
        return true;
    return b.endsWith(u'y') && a == b.chopped(1) + QStringLiteral("ies");
}

// Levenshtein distance kept in two rows. Once the distance is known to exceed the allowance the
// result is just allowed + 1, meaning "too far", not the true distance.
int editDistance(const QStringList &a, const QStringList &b, int allowed)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // Each insertion or deletion changes the length by one, so the difference in length is a lower
    // bound for the distance.
    if (std::abs(int(a.size()) - int(b.size())) > allowed)
        return allowed + 1;
    // Row zero: reaching the first j characters of b from nothing takes j insertions.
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
        // Later rows are built from this one and cannot fall below its smallest entry, so the
        // answer is already out of reach.
        if (smallest > allowed)
            return allowed + 1;
        std::swap(previous, row);
    }
    // The swap at the end of each round leaves the last finished row in previous.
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
        // A surrogate pair is judged as one scalar and kept or dropped whole. The extra step skips
        // its second half; a high surrogate at the very end falls through to the single-unit test.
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

namespace {

// A name's canonical key and its characters, worked out once for many comparisons.
struct Prepared {
    // Declared before characters, whose initialiser reads it: members are initialised in
    // declaration order.
    QString canonical;
    QStringList characters;
    explicit Prepared(const QString &name)
        : canonical(QHUnicode::canonical(QHPropertyNames::key(name)))
        , characters(graphemes(canonical))
    {
    }
};

bool alike(const Prepared &a, const Prepared &b)
{
    // Equal keys are the same name, not a similar one, and an empty key resembles nothing.
    if (a.canonical == b.canonical || a.canonical.isEmpty() || b.canonical.isEmpty())
        return false;
    // Plurals are tested before the length floor, so "tag" and "tags" are alike although "tag" has
    // only three characters.
    if (isPlural(a.canonical, b.canonical) || isPlural(b.canonical, a.canonical))
        return true;
    const qsizetype shorter = std::min(a.characters.size(), b.characters.size());
    if (shorter < 4)
        return false;
    // "date" and "data" have four characters, which allows one edit, and they differ by one, so
    // they are alike.
    const int allowed = shorter <= 6 ? 1 : 2;
    return editDistance(a.characters, b.characters, allowed) <= allowed;
}

} // namespace

bool QHPropertyNames::isSameName(const QString &a, const QString &b)
{
    return QHUnicode::canonical(key(a)) == QHUnicode::canonical(key(b));
}

bool QHPropertyNames::looksAlike(const QString &a, const QString &b)
{
    return alike(Prepared(a), Prepared(b));
}

// Entry i belongs to m_definitions[i]; matches() relies on the two lists staying parallel.
struct QHPropertyNames::Matcher::Names {
    QList<Prepared> names;
};

QHPropertyNames::Matcher::Matcher(QList<QHPropertyDefinition> definitions)
    : m_definitions(std::move(definitions))
{
    auto names = std::make_shared<Names>();
    for (const QHPropertyDefinition &definition : m_definitions)
        names->names.append(Prepared(definition.name));
    m_names = std::move(names);
}

QList<QHPropertyNames::Match> QHPropertyNames::Matcher::matches(const QString &typedName,
    const QMap<QString, int> &leftovers, const std::optional<QUuid> &excluding) const
{
    // A name made only of separators, such as "--", has an empty key and would otherwise count as
    // the same name as any other such name.
    if (key(typedName).isEmpty())
        return {};
    const Prepared typed(typedName);
    QList<Match> same;
    QList<Match> alikes;
    for (qsizetype i = 0; i < m_definitions.size(); ++i) {
        const QHPropertyDefinition &definition = m_definitions[i];
        if (excluding && *excluding == definition.id)
            continue;
        const Prepared &name = m_names->names[i];
        if (name.canonical == typed.canonical)
            same.append({ definition.name, definition, true });
        else if (alike(name, typed))
            alikes.append({ definition.name, definition, false });
    }
    // A QMap iterates its keys in ascending order of their UTF-16 text.
    for (auto it = leftovers.cbegin(); it != leftovers.cend(); ++it) {
        const Prepared name(it.key());
        if (name.canonical == typed.canonical)
            same.append({ it.key(), Match::Leftover { it.value() }, true });
        else if (alike(name, typed))
            alikes.append({ it.key(), Match::Leftover { it.value() }, false });
    }
    return same + alikes;
}

QList<QHPropertyNames::Match> QHPropertyNames::matches(const QString &typedName,
    const QList<QHPropertyDefinition> &definitions, const QMap<QString, int> &leftovers,
    const std::optional<QUuid> &excluding)
{
    return Matcher(definitions).matches(typedName, leftovers, excluding);
}
