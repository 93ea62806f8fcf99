/*
 * Splits project names at their slashes for display and builds titles from the user's current
 * project words. The functions keep no state, and the two titles differ only in the word they
 * capitalise.
 */
#include "QHProjectDisplay.h"

#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHUnicode.h"

namespace {

// Words are runs between white space; each begins in upper case and goes on in lower case.
QString capitalised(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    // Going by whole scalars keeps a letter that takes two UTF-16 units in one piece when its case
    // is changed.
    for (const char32_t scalar : QHUnicode::toScalars(text)) {
        const QString character = QString::fromUcs4(&scalar, 1);
        if (QHUnicode::isWhitespaceOrNewline(scalar)) {
            result += character;
            wordStart = true;
            continue;
        }
        result += wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
    }
    return result;
}

} // namespace

namespace QHProjectDisplay {

QString leaf(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash < 0 || slash == name.size() - 1)
        return name;
    return name.mid(slash + 1);
}

std::optional<QString> parentPrefix(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    // Covers both no slash (-1) and a leading one (0), where no parent text would precede it.
    if (slash <= 0)
        return std::nullopt;
    return name.left(slash + 1);
}

int depth(const QString &name)
{
    return int(name.split(u'/', Qt::SkipEmptyParts).size());
}

QString termTitle()
{
    return capitalised(QHProjectTerms::current().singular);
}

QString termsTitle()
{
    return capitalised(QHProjectTerms::current().plural);
}

} // namespace QHProjectDisplay
