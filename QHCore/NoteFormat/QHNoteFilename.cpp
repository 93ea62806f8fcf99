/*
 * Derives titles from note paths and file names from typed titles, by string work alone. Path
 * questions go through stem() first, and the untitled checks then combine a UUID test with a test
 * for the word "untitled". In the other direction sanitize() cleans a title and cuts it to the
 * byte limit as its last step.
 */
#include "QHNoteFilename.h"

#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

const QString kUntitledWord = QStringLiteral("untitled");

QString withoutIllegalCharacters(const QString &text)
{
    QString out = text;
    // Every illegal character is ASCII, so code units can be tested alone.
    out.removeIf([](QChar c) { return QHNoteFilename::illegalNameCharacters().contains(c.unicode()); });
    return out;
}

} // namespace

QString QHNoteFilename::stem(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 starts no extension: ".md" stays ".md", while "a.b.md" gives "a.b".
    return dot > 0 ? name.left(dot) : name;
}

QString QHNoteFilename::displayName(const QString &path)
{
    const QString name = stem(path);
    return isUUIDBasename(name) ? QStringLiteral("Untitled") : name;
}

bool QHNoteFilename::isUUIDBasename(const QString &name)
{
    return QHUuidText::parse(name).has_value();
}

bool QHNoteFilename::isUntitled(const QString &path)
{
    return isUntitledDisplayName(stem(path));
}

bool QHNoteFilename::isUntitledDisplayName(const QString &name)
{
    return isUUIDBasename(name) || isUntitledWord(name);
}

bool QHNoteFilename::isUntitledWord(const QString &name)
{
    const QString lowered = name.toLower();
    if (lowered == kUntitledWord)
        return true;
    // Empty parts are skipped, so extra spaces do not matter: "Untitled  2" has two pieces and
    // passes, "Untitled 2 3" has three and fails.
    const QStringList pieces = lowered.split(u' ', Qt::SkipEmptyParts);
    return pieces.size() == 2 && pieces[0] == kUntitledWord && QHDecimalInteger::parse(pieces[1]).has_value();
}

bool QHNoteFilename::isUntitledIgnoringCopySuffix(const QString &name)
{
    if (isUUIDBasename(name) || isUntitledWord(name))
        return true;
    // Only the last number is taken off, so "Untitled 2 3" leaves "Untitled 2", which still counts
    // as untitled.
    const qsizetype space = name.lastIndexOf(u' ');
    if (space < 0)
        return false;
    const QString suffix = name.mid(space + 1);
    if (suffix.isEmpty() || !QHDecimalInteger::parse(suffix))
        return false;
    const QString base = name.left(space);
    return isUUIDBasename(base) || isUntitledWord(base);
}

QString QHNoteFilename::shortSuffix(const QUuid &id)
{
    // Id128 writes no braces or hyphens, so the first eight characters are all digits of the id.
    return id.toString(QUuid::Id128).toLower().left(8);
}

const QSet<char32_t> &QHNoteFilename::illegalNameCharacters()
{
    static const QSet<char32_t> characters = { U':', U'/', U'?', U'*', U'"', U'<', U'>', U'|', U'\\', U'#' };
    return characters;
}

QString QHNoteFilename::sanitize(const QString &displayName)
{
    static const QHRegex whitespaceRuns(QStringLiteral("\\s+"));
    QString name = withoutIllegalCharacters(QHUnicode::canonical(displayName));
    // Runs are collapsed after the illegal characters are gone, because a removal can join two
    // spaces: "a / b" becomes "a  b", then "a b".
    name = whitespaceRuns.replace(name, QStringLiteral(" "));
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == u'.')
        ++dots;
    name.remove(0, dots);
    // Trimmed after the dots are removed, since that can expose a space: ".. Plan" becomes "
    // Plan", then "Plan".
    name = QHUnicode::trimmedWhitespaceAndNewlines(name);
    return truncate(name, displayNameByteLimit);
}

QString QHNoteFilename::stripIllegalCharacters(const QString &text)
{
    static const QHRegex spaceRuns(QStringLiteral("  +"));
    return spaceRuns.replace(withoutIllegalCharacters(text), QStringLiteral(" "));
}

QString QHNoteFilename::truncate(const QString &text, int byteLimit)
{
    if (text.toUtf8().size() <= byteLimit)
        return text;
    const QString kept = QHUnicode::truncatedToUtf8Bytes(text, byteLimit);
    const qsizetype keptCharacters = QHUnicode::graphemeCount(kept);
    // A cut at the last word boundary, unless it would drop more than a quarter of the limit.
    const qsizetype space = kept.lastIndexOf(u' ');
    if (space >= 0) {
        const QString beforeSpace = kept.left(space);
        // With 200 ASCII characters kept and a limit of 200, least is 150: a space at index 180
        // becomes the cut, one at 120 does not and the word is split. The floor of 1 keeps the
        // result from being empty.
        const qsizetype least = std::max<qsizetype>(keptCharacters - byteLimit / 4, 1);
        if (QHUnicode::graphemeCount(beforeSpace) >= least)
            return beforeSpace;
    }
    return kept;
}
