#include "QHDocumentReference.h"

#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QTextBoundaryFinder>

namespace {

constexpr int kSnippetCharacters = 100;

QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QHDocumentReference QHDocumentReference::from(const QHDocumentFile &file)
{
    QString snippet = firstCharacters(file.text, kSnippetCharacters);
    snippet.replace(u'\n', u' ');
    return QHDocumentReference { file.id, file.title, file.fileURL, file.modifiedDate, file.fileSize,
        QHUnicode::trimmedWhitespace(snippet), QString() };
}
