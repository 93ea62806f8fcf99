#include "QHDocumentReference.h"

#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr int kSnippetCharacters = 100;

QString firstCharacters(const QString &text, int count)
{
    // Below the combining marks every character stands alone, a carriage return before a line
    // feed aside; so a text whose first count + 1 units are all such has its first count
    // characters in its first count units, with no finder to read it (most notes' snippets).
    const qsizetype looked = std::min(text.size(), qsizetype(count) + 1);
    const bool alone = std::none_of(
        text.cbegin(), text.cbegin() + looked, [](QChar c) { return c.unicode() >= 0x0300 || c == u'\r'; });
    if (alone)
        return text.left(count);
    // The finder reads all the text it is given, and a note can be megabytes long: it reads a
    // window at the start. Whether a character boundary stands at a place depends on what comes
    // before it and on the one character after it, so a boundary followed by a whole character
    // inside the window is one in the whole text too; a window too short grows.
    for (qsizetype window = qsizetype(count) * 2 + 16;; window *= 2) {
        const bool whole = window >= text.size();
        const QStringView part = whole ? QStringView(text) : QStringView(text).first(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part.data(), part.size());
        qsizetype end = 0;
        int taken = 0;
        for (; taken < count; ++taken) {
            const qsizetype next = finder.toNextBoundary();
            if (next < 0)
                break;
            end = next;
        }
        if (whole || (taken == count && end + 2 < part.size()))
            return text.left(end);
    }
}

} // namespace

QHDocumentReference QHDocumentReference::from(const QHDocumentFile &file)
{
    QString snippet = firstCharacters(file.text, kSnippetCharacters);
    snippet.replace(u'\n', u' ');
    return QHDocumentReference { file.id, file.title, file.fileURL, file.modifiedDate, file.fileSize,
        QHUnicode::trimmedWhitespace(snippet), QString() };
}
