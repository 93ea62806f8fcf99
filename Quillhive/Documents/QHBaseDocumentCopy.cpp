// A copy of the document's content written straight away, for a snapshot of the note.

#include "QHBaseDocument.h"

#include "QHPlatform/QHError.h"

void QHBaseDocument::writeCopy(const QString &path, const QString &type)
{
    const QHDocumentWrite write = writeToURL(path, type, SaveOperation::saveTo, m_fileURL);
    // No digest is expected: the copy goes where no file of ours stands.
    QHSafeWrite safe(path, std::nullopt, {});
    if (!write.perform || !write.perform(safe))
        throw QHSystemError(QStringLiteral("write"), 0, QStringLiteral("The note had nothing to write."));
}
