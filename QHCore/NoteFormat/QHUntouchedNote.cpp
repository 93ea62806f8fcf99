/*
 * Strips a note's text down to see whether anything worth keeping remains. isDiscardable tests the
 * flags and the untitled name first, then hands the text to hasNoContent, which takes one line
 * prefix off through removingLinePrefix and checks each remaining word with isTag. These functions
 * keep no state between calls.
 */
#include "QHCore/NoteFormat/QHUntouchedNote.h"

#include "QHCore/NoteFormat/QHNoteFilename.h"

#include <QRegularExpression>

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Unlike QString::trimmed, this keeps line feeds and carriage returns at both ends, so a display
// name that ends in a line break is compared with it still there.
QString trimmedOfSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace() && text.at(start) != u'\n' && text.at(start) != u'\r')
        ++start;
    while (end > start && text.at(end - 1).isSpace() && text.at(end - 1) != u'\n' && text.at(end - 1) != u'\r')
        --end;
    return text.mid(start, end - start);
}

// Skips spaces and tabs from i on.
qsizetype skipSpaces(const QString &text, qsizetype i)
{
    while (i < text.size() && isSpaceOrTab(text.at(i)))
        ++i;
    return i;
}

} // namespace

bool QHUntouchedNote::isTag(QStringView word)
{
    if (word.size() < 2 || word.at(0) != u'#')
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (!c.isLetterOrNumber() && c != u'-' && c != u'/')
            return false;
    }
    return true;
}

// The steps build on each other in this order: "> - [ ] #a" loses the quote marker, then the
// bullet, then the box, and "#a" is returned.
QString QHUntouchedNote::removingLinePrefix(const QString &text)
{
    qsizetype i = skipSpaces(text, 0);
    // Quote markers, then a callout head ("[!note]") right after them.
    bool quoted = false;
    while (i < text.size() && text.at(i) == u'>') {
        quoted = true;
        i = skipSpaces(text, i + 1);
    }
    if (quoted && text.mid(i, 2) == QStringLiteral("[!")) {
        // The bracket must close on the same line; otherwise "[!" stays as text.
        const qsizetype close = text.indexOf(u']', i);
        const qsizetype lineEnd = text.indexOf(u'\n', i);
        if (close > 0 && (lineEnd < 0 || close < lineEnd))
            i = skipSpaces(text, close + 1);
    }
    // A bullet or a list number.
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'*' || text.at(i) == u'+')
        && (i + 1 == text.size() || isSpaceOrTab(text.at(i + 1)))) {
        i = skipSpaces(text, i + 1);
    } else {
        // "12) x" becomes "x", but "12)x" and "2024" stay whole, since the mark must be followed
        // by a space, a tab or the end.
        qsizetype digits = i;
        while (digits < text.size() && text.at(digits).isDigit())
            ++digits;
        if (digits > i && digits < text.size() && (text.at(digits) == u'.' || text.at(digits) == u')')
            && (digits + 1 == text.size() || isSpaceOrTab(text.at(digits + 1))))
            i = skipSpaces(text, digits + 1);
    }
    // A task box.
    if (text.mid(i, 3).compare(QStringLiteral("[ ]")) == 0 || text.mid(i, 3).compare(QStringLiteral("[x]"), Qt::CaseInsensitive) == 0)
        i = skipSpaces(text, i + 3);
    QString rest = text.mid(i);
    // A table row keeps only its first cell.
    if (rest.startsWith(u'|')) {
        const qsizetype next = rest.indexOf(u'|', 1);
        rest = next < 0 ? rest.mid(1) : rest.mid(1, next - 1);
    }
    return rest;
}

bool QHUntouchedNote::hasNoContent(const QString &text)
{
    // Trimming first turns "- " into "-", which still counts as a bullet because the text ends
    // there. Only one prefix is removed: for "- [ ]\n- [ ]" the second "-" is left as a word that
    // is no tag, so the note has content.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QString body = removingLinePrefix(trimmed).trimmed();
    if (body.isEmpty())
        return true;
    const QStringList words = body.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!isTag(word))
            return false;
    }
    return true;
}

bool QHUntouchedNote::isDiscardable(const Facts &facts)
{
    if (!facts.createdHere || facts.nameLocked || facts.isDailyNote || facts.hasUserProperties)
        return false;
    if (!QHNoteFilename::isUntitledDisplayName(trimmedOfSpaces(facts.displayName)))
        return false;
    return hasNoContent(facts.text);
}
