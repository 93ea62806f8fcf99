#pragma once
// The files a board shows as attachment cards.

#include <QSet>
#include <QString>

namespace QHWhiteboardAttachments {
// Lower-case extensions without the dot: the picture types of attachments, "svg" and "pdf".
const QSet<QString> &types();
} // namespace QHWhiteboardAttachments
