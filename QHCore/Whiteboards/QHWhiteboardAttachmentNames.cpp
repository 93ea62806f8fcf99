/*
 * Collects, for each board the store lists in a folder, the names of the attachments its cards
 * show. File cards contribute their file and groups their background picture, both filtered
 * through attachmentName(), and a name used twice on a board counts once. A board that fails to
 * load stays in the result with read left false, so that its empty set is not taken to mean that
 * it uses no attachments.
 */
#include "QHCore/Whiteboards/QHWhiteboardAttachmentNames.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

namespace {

// The attachment a card's path names; none for web addresses, boards and what is no one file.
std::optional<QString> attachmentName(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    if (path->startsWith(u"http://") || path->startsWith(u"https://"))
        return std::nullopt;
    if (QHAttachmentTypes::extensionOf(*path) == QLatin1String("canvas"))
        return std::nullopt;
    const QString name = QHAttachmentTypes::attachmentFilename(*path);
    // A name that still holds a slash does not name a single file, so it is dropped.
    if (name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    return name;
}

} // namespace

QList<QHBoardAttachmentNames> qhBoardAttachmentNames(const QString &folder)
{
    QList<QHBoardAttachmentNames> boards;
    for (const QHWhiteboardFile &file : QHWhiteboardStore::list(folder)) {
        QHBoardAttachmentNames board { file.path, file.name, false, {} };
        const QHWhiteboardStore::LoadResult loaded = QHWhiteboardStore::load(file.path);
        if (loaded.which == QHWhiteboardStore::LoadResult::Case::loaded) {
            board.read = true;
            for (const QHCanvasNode &node : loaded.document.nodes) {
                // Note cards can carry a file too, but it is the note's own and not an attachment.
                if (node.isNoteCard())
                    continue;
                if (node.type == QLatin1String("file")) {
                    if (const auto name = attachmentName(node.file))
                        board.attachments.insert(*name);
                }
                if (node.type == QLatin1String("group")) {
                    if (const auto name = attachmentName(node.background))
                        board.attachments.insert(*name);
                }
            }
        }
        boards.append(std::move(board));
    }
    return boards;
}
