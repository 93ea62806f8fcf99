// An open note whose file another program trashed or deleted: unsaved edits follow the file into
// the trash, or, when the file is gone, are kept as a version of it instead of bringing it back.

#include "QHDocument.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Documents/QHEditorModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool QHDocument::hasUnsavedEdits()
{
    if (editorModel)
        editorModel->handStateToDocument();
    // Text typed in this turn of the event loop is not counted yet: count it, so a save writes it.
    if (!hasUnautosavedChanges() && m_textLastReadOrWritten && documentText != *m_textLastReadOrWritten)
        updateChangeCount(ChangeType::done);
    return isDocumentEdited() || hasUnautosavedChanges();
}

bool QHDocument::keepUnsavedEditsAsVersion()
{
    const std::optional<QString> path = fileURL();
    if (!path || !hasUnsavedEdits())
        return true;
    const QByteArray contents = isExternalBike || isExternalPlain
        ? documentText.toUtf8()
        : currentFrontMatter().serialize(documentText, QHCollectionMode::quillhive).toUtf8();
    const QString name = QStringLiteral("Unsaved changes of “%1”").arg(displayName());
    const bool kept = QHFileVersions::addSnapshot(*path, name, contents).has_value();
    updateChangeCount(ChangeType::cleared);
    return kept;
}

void QHDocument::followIntoTrash(const QString &newPath)
{
    if (fileURL() == newPath)
        return;
    setFileURL(newPath);
    if (QHDocumentPresenter *watching = presenter())
        watching->presentedItemDidMove(newPath);
}

std::optional<QString> QHDocument::trashedPlaceOf(const QString &path) const
{
    if (!noteID)
        return std::nullopt;
    const QFileInfo file(path);
    QStringList folders { file.absolutePath() };
    if (const std::optional<QHCollectionRecord> collection = QHCollectionStore::shared().collectionContaining(path))
        folders.prepend(collection->path);
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(QStringLiteral(".trash/") + file.fileName());
        QFile trashed(candidate);
        if (!trashed.open(QIODevice::ReadOnly))
            continue;
        if (noteIDInFrontMatterOf(QString::fromUtf8(trashed.read(2048))) == noteID)
            return candidate;
    }
    return std::nullopt;
}
