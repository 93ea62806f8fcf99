/*
 * Tests a tag path rule by rule, from empty text through slashes and first letter to the single
 * characters, and returns the sentence for the first rule broken.
 */
#include "QHTagNameRules.h"

#include "QHPlatform/QHUnicode.h"

std::optional<QString> QHTagNameRules::problem(const QString &candidate)
{
    if (candidate.isEmpty())
        return QStringLiteral("Enter a name.");
    if (candidate.startsWith(u'/') || candidate.endsWith(u'/') || candidate.contains(QStringLiteral("//")))
        return QStringLiteral("Use single slashes between levels, e.g. apple/core-data.");
    // Code points, so that a letter written as a surrogate pair is tested whole. The empty test
    // above makes front() valid.
    const QList<uint> scalars = candidate.toUcs4();
    if (!QHUnicode::isLetter(char32_t(scalars.front())))
        return QStringLiteral("A tag must start with a letter.");
    for (const uint scalar : scalars) {
        const char32_t c = scalar;
        // Comes before the general character test, which would also refuse a space but with a less
        // exact sentence.
        if (QHUnicode::isWhitespaceOrNewline(c))
            return QStringLiteral("Tags can\u2019t contain spaces.");
        if (!QHUnicode::isLetter(c) && !QHUnicode::isDecimalDigit(c) && c != u'-' && c != u'/')
            return QStringLiteral("Tags can only contain letters, numbers, hyphens and slashes.");
    }
    return std::nullopt;
}
