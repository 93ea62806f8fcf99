/*
 * Maps manuscript roles to and from their stored text and recognises role keywords in level-1
 * headings. The stored names are tied to the enum by position alone, while the heading functions
 * all draw on one keyword table. parseRolePrefix folds the heading's word before looking it up, so
 * the table must hold folded words. The two body scans differ on purpose in what they accept, so
 * one cannot stand in for the other.
 */
#include "QHBindNoteRole.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHPlatform/QHUnicode.h"

namespace QHBindNoteRoles {

const QStringList &rawValues()
{
    // The order must be that of QHBindNoteRole, since both conversions cast between index and enum
    // value: "scene" is at 2 and so is QHBindNoteRole::scene. A new role needs its name at the
    // same place here.
    static const QStringList values { "chapter", "part", "scene", "book", "title-page", "front-matter", "end-matter",
        "plain", "skip" };
    return values;
}

QString rawValue(QHBindNoteRole role)
{
    return rawValues().value(static_cast<int>(role));
}

std::optional<QHBindNoteRole> fromRawValue(const QString &raw)
{
    const qsizetype at = rawValues().indexOf(raw);
    if (at < 0)
        return std::nullopt;
    return static_cast<QHBindNoteRole>(at);
}

QHBindNoteRole parse(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QHBindNoteRole::chapter;
    const QString lower = text->toLower();
    // "chapters" is no raw value, so without this test it would end as a chapter below.
    if (lower == u"chapters")
        return QHBindNoteRole::book;
    return fromRawValue(lower).value_or(QHBindNoteRole::chapter);
}

} // namespace QHBindNoteRoles

namespace QHBindRoleKeywords {

const QList<std::pair<QHBindNoteRole, QStringList>> &table()
{
    // No word stands under two roles, so the order of the rows does not affect a lookup. Keep it
    // so when adding words, because the first row that matches wins.
    static const QList<std::pair<QHBindNoteRole, QStringList>> keywords {
        { QHBindNoteRole::chapter,
            { "chapter", "kapitel", "chapitre", "capitulo", QStringLiteral("\u7AE0"), QStringLiteral("\uC7A5"),
                "hoofdstuk" } },
        { QHBindNoteRole::part,
            { "part", "teil", "partie", "parte", QStringLiteral("\u90E8"), QStringLiteral("\uBD80"), "deel" } },
        { QHBindNoteRole::frontMatter,
            { "front", "vorspann", "avant", "inicio", QStringLiteral("\u524D"), QStringLiteral("\uC55E"), "voor" } },
        { QHBindNoteRole::endMatter,
            { "back", "anhang", "annexe", "final", QStringLiteral("\u5F8C"), QStringLiteral("\u540E"),
                QStringLiteral("\uB4A4"), "achter" } },
        { QHBindNoteRole::skip,
            { "skip", "uberspringen", "ignorer", "omitir", QStringLiteral("\u9664\u5916"),
                QStringLiteral("\u8DF3\u8FC7"), QStringLiteral("\uC81C\uC678"), "overslaan" } },
    };
    return keywords;
}

QString normalise(const QString &word)
{
    return QHUnicode::searchFolded(QHUnicode::trimmedWhitespace(word));
}

// Lower-cased, each word returned here is in the table under the same role, so a heading written
// with it parses back to that role.
std::optional<QString> canonicalEnglish(QHBindNoteRole role)
{
    switch (role) {
    case QHBindNoteRole::chapter:
        return QStringLiteral("Chapter");
    case QHBindNoteRole::part:
        return QStringLiteral("Part");
    case QHBindNoteRole::frontMatter:
        return QStringLiteral("Front");
    case QHBindNoteRole::endMatter:
        return QStringLiteral("Back");
    case QHBindNoteRole::skip:
        return QStringLiteral("Skip");
    default:
        return std::nullopt;
    }
}

std::optional<std::pair<QHBindNoteRole, QString>> parseRolePrefix(const QString &headingText)
{
    // Only the first separator counts: "Part: One: Two" gives the part role and the title "One:
    // Two", while "Notes: Part: One" gives none, as "Notes" is no keyword.
    qsizetype separator = -1;
    for (qsizetype i = 0; i < headingText.size(); ++i) {
        if (headingText[i] == u':' || headingText[i] == QChar(0xFF1A)) {
            separator = i;
            break;
        }
    }
    if (separator < 0)
        return std::nullopt;
    const QString candidate = normalise(headingText.left(separator));
    if (candidate.isEmpty())
        return std::nullopt;
    for (const auto &[role, words] : table()) {
        // The title may be empty: "Skip:" still yields its role.
        if (words.contains(candidate))
            return std::pair { role, QHUnicode::trimmedWhitespace(headingText.mid(separator + 1)) };
    }
    return std::nullopt;
}

bool bodyContainsRolePrefixH1(const QString &body)
{
    // The walk carries the fence state from line to line, so lines must reach it in order and
    // before any other test can skip them.
    QHBindCodeFenceWalk fences;
    for (const QString &line : body.split(u'\n')) {
        if (fences.isCode(line))
            continue;
        if (line.startsWith(u"# ") && parseRolePrefix(QHUnicode::trimmedWhitespace(line.mid(2))))
            return true;
    }
    return false;
}

bool bodyUsesRoleKeywords(const QString &body)
{
    QStringList all;
    for (const auto &entry : table())
        for (const QString &word : entry.second)
            all.append(word.toLower());
    QHBindCodeFenceWalk fences;
    for (const QString &line : body.split(u'\n')) {
        if (fences.isCode(line))
            continue;
        const QString trimmed = QHUnicode::trimmedWhitespace(line);
        if (!trimmed.startsWith(u"# "))
            continue;
        const QString text = QHUnicode::trimmedWhitespace(trimmed.mid(2));
        const qsizetype colon = text.indexOf(u':');
        // Lower-cases the word but does not fold diacritics, and looks for the ASCII colon only,
        // unlike parseRolePrefix.
        if (colon >= 0 && all.contains(QHUnicode::trimmedWhitespace(text.left(colon)).toLower()))
            return true;
    }
    return false;
}

} // namespace QHBindRoleKeywords
