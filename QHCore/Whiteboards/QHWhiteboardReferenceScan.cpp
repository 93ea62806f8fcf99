/*
 * Counts, for each attachment, how many boards of a folder show it and lists those boards.
 * scanBoards loads the boards through QHWhiteboardStore and asks attachmentName what each file
 * card and each group background points at. A board that does not load only raises unreadBoards,
 * so while that is above zero the counts are a lower bound.
 */
#include "QHCore/Whiteboards/QHWhiteboardReferenceScan.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include <QSet>
#include <QUrl>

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
    // A slash still in the name means the path did not reduce to a single file name, so it is not
    // counted.
    if (name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    return name;
}

} // namespace

QHWhiteboardReferences::Scan QHWhiteboardReferences::scanBoards(const QString &documentsFolder)
{
    Scan scan;
    for (const QHWhiteboardFile &file : QHWhiteboardStore::list(documentsFolder)) {
        const QHWhiteboardStore::LoadResult loaded = QHWhiteboardStore::load(file.path);
        if (loaded.which != QHWhiteboardStore::LoadResult::Case::loaded) {
            ++scan.unreadBoards;
            continue;
        }
        // Collected per board first: an image on three cards and behind one group of this board
        // still adds 1 to its count.
        QSet<QString> shown;
        for (const QHCanvasNode &node : loaded.document.nodes) {
            if (node.isNoteCard())
                continue;
            if (node.type == QLatin1String("file")) {
                if (const auto name = attachmentName(node.file))
                    shown.insert(*name);
            } else if (node.type == QLatin1String("group")) {
                if (const auto name = attachmentName(node.background))
                    shown.insert(*name);
            }
        }
        for (const QString &name : shown) {
            ++scan.counts[name];
            scan.boards[name].append({ QUrl::fromLocalFile(file.path), file.name });
        }
    }
    return scan;
}
