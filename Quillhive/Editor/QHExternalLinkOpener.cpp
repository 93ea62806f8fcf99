/*
 * Decides whether a link clicked in an external document leads to another file in the writer's
 * external folders, and asks for that file to be opened. Bike links are resolved through the
 * outline index, file and relative links through the folder store. The opening itself is requested
 * by notification, with an optional row to show; bikeRowPresentation reads such a row back out of
 * notification data. A false result means the link was not handled here.
 */
#include "QHExternalLinkOpener.h"

#include "QHCore/Bike/QHBikeLink.h"
#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/OutlineBoard/QHBikeRowAttributesOpener.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QHExternalLinkOpener::QHExternalLinkOpener(QHEditorViewController &editor)
    : m_editor(editor)
{
}

void QHExternalLinkOpener::showRowAttributesPopover(const QUuid &rowID, const QRect &anchor)
{
    if (QHEditorTextView *view = m_editor.textView())
        QHBikeRowAttributesOpener::show(*view, rowID, anchor);
}

bool QHExternalLinkOpener::openLinkInExternalDocument(const QUrl &url)
{
    // Links are taken only when the current document is external, the feature is on and the file
    // lies in a known folder.
    const std::shared_ptr<macOSDocumentModel> model = m_editor.documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !(document->isExternalBike || document->isExternalPlain) || !QHExternalFoldersStore::isFeatureEnabled())
        return false;
    const std::optional<QString> doc = document->fileURL();
    if (!doc || !QHExternalFoldersStore::shared().folderAndRelativePath(*doc))
        return false;

    if (url.scheme() == u"bike") {
        const std::optional<QHBikeLink::Parsed> parsed = QHBikeLink::parse(url);
        if (!parsed)
            return false;
        const std::optional<QString> target = QHBikeOutlineIndex::shared().urlForLinkHost(parsed->rootID);
        if (!target)
            return false;
        // An empty row ID counts as none, so the document opens without a row to reveal.
        const std::optional<QString> row
            = parsed->rowID && !parsed->rowID->isEmpty() ? parsed->rowID : std::nullopt;
        // Both paths are standardised before comparing. A link into the open document only reveals
        // its row, without a request to open, and counts as handled even with no row.
        if (QHBikeTaskScanner::standardisedPath(*target) == QHBikeTaskScanner::standardisedPath(*doc)) {
            if (row)
                m_editor.revealBikeRow(*row);
            return true;
        }
        requestOpenExternalFile(*target, row);
        return true;
    }
    if (!url.scheme().isEmpty()) {
        // Other schemes, such as https, are left to the caller.
        if (!url.isLocalFile())
            return false;
        return openExternalFileLink(QHBikeTaskScanner::standardisedPath(url.toLocalFile()));
    }
    // The decoded path is resolved against the document's own folder: from /a/b/one.md,
    // notes/My%20Plan.md gives /a/b/notes/My Plan.md. A link with only a fragment has an empty
    // path and is refused.
    const QString relative = url.path(QUrl::FullyDecoded);
    if (relative.isEmpty())
        return false;
    return openExternalFileLink(
        QHBikeTaskScanner::standardisedPath(QFileInfo(*doc).absoluteDir().filePath(relative)));
}

bool QHExternalLinkOpener::openExternalFileLink(const QString &path)
{
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    const std::optional<QHExternalFoldersStore::FolderAndPath> place = store.folderAndRelativePath(path);
    if (!place)
        return false;
    // The store refuses what leads out of the folder and kinds it does not open.
    const std::optional<QString> file = store.fileURL(place->folder, place->relativePath);
    if (!file)
        return false;
    requestOpenExternalFile(*file, std::nullopt);
    return true;
}

void QHExternalLinkOpener::requestOpenExternalFile(const QString &file, const std::optional<QString> &bikeRowID)
{
    // The row key is left out when there is no row, which bikeRowPresentation reads as nothing to
    // present.
    QVariantMap info { { QStringLiteral("url"), file } };
    if (bikeRowID)
        info.insert(QStringLiteral("bikeRowID"), *bikeRowID);
    QHNotificationCenter::defaultCenter().post(
        QHExternalFileListViewController::openExternalFileRequestedNotification(), nullptr, info);
}

std::optional<NotePresentation> QHExternalLinkOpener::bikeRowPresentation(const QVariantMap &userInfo)
{
    const QVariant row = userInfo.value(QStringLiteral("bikeRowID"));
    // The row must be a non-empty string; other types are not converted.
    if (row.metaType() != QMetaType::fromType<QString>() || row.toString().isEmpty())
        return std::nullopt;
    // The row text is optional: if it is absent or not a string, the row is still presented,
    // without it.
    const QVariant text = userInfo.value(QStringLiteral("bikeRowText"));
    return NotePresentation::bikeRow(row.toString(),
        text.metaType() == QMetaType::fromType<QString>() ? std::optional(text.toString()) : std::nullopt);
}
