#include "QHCore/Whiteboards/QHWhiteboardReferenceScan.h"

#include "QHCore/Whiteboards/QHWhiteboardAttachmentNames.h"

#include <QUrl>

QHWhiteboardReferences::Scan QHWhiteboardReferences::scanBoards(const QString &documentsFolder)
{
    Scan scan;
    for (const QHBoardAttachmentNames &board : qhBoardAttachmentNames(documentsFolder)) {
        if (!board.read) {
            ++scan.unreadBoards;
            continue;
        }
        for (const QString &name : board.attachments) {
            ++scan.counts[name];
            scan.boards[name].append({ QUrl::fromLocalFile(board.path), board.name });
        }
    }
    return scan;
}
