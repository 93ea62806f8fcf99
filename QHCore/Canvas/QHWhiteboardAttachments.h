#pragma once
// The files a board shows as attachment cards: which types a card can show, how a card names its
// file, and the size and placing of a new card.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace QHWhiteboardAttachments {

inline constexpr double cardWidth = 300;

// Lower-case extensions without the dot: the picture types of attachments, "svg" and "pdf".
const QSet<QString> &types();
bool isPDF(const QString &name);
bool canShow(const QString &name);
// ".attachments/" and the file name: how a card names an attachment of the collection.
QString reference(const QString &attachment);
// A file a sample board holds for as long as it is open, named by its absolute path.
bool isScratch(const QString &file);
// 300 wide; as tall as the picture's aspect asks within 60...900, else 225.
QSizeF cardSize(const std::optional<QSizeF> &naturalSize);
// Appends a "file" card of that size centred on the point; returns its id.
QString addAttachmentCard(QHCanvasDocument &document, const QString &file, const QSizeF &size, const QPointF &center);

} // namespace QHWhiteboardAttachments
