/*
 * Decides by file extension what a board card can show, and sizes and places new cards for such
 * files. The type checks share one lower-cased suffix, so capitals in a name make no difference,
 * and addAttachmentCard() changes only the document it is given.
 */
#include "QHCore/Canvas/QHWhiteboardAttachments.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString extensionOf(const QString &name)
{
    // Only the part after the last dot counts: "plan.v2.PDF" gives "pdf", and a name without a dot
    // gives an empty string.
    return QFileInfo(name).suffix().toLower();
}

} // namespace

const QSet<QString> &QHWhiteboardAttachments::types()
{
    static const QSet<QString> types = [] {
        QSet<QString> set = QHAttachmentTypes::images();
        set.insert(QStringLiteral("svg"));
        set.insert(QStringLiteral("pdf"));
        return set;
    }();
    return types;
}

bool QHWhiteboardAttachments::isPDF(const QString &name)
{
    return extensionOf(name) == QLatin1String("pdf");
}

bool QHWhiteboardAttachments::canShow(const QString &name)
{
    return types().contains(extensionOf(name));
}

QString QHWhiteboardAttachments::reference(const QString &attachment)
{
    return QStringLiteral(".attachments/") + attachment;
}

bool QHWhiteboardAttachments::isScratch(const QString &file)
{
    return file.startsWith(u'/');
}

QSizeF QHWhiteboardAttachments::cardSize(const std::optional<QSizeF> &naturalSize)
{
    // Written as negated comparisons so that a NaN side also falls back to 225.
    if (!naturalSize || !(naturalSize->width() > 0) || !(naturalSize->height() > 0))
        return QSizeF(cardWidth, 225);
    // A 600 by 400 picture gets a height of 200; one of 100 by 1000 asks for 3000 and is held at
    // 900.
    const double height = std::round(naturalSize->height() * cardWidth / naturalSize->width());
    return QSizeF(cardWidth, std::clamp(height, 60.0, 900.0));
}

QString QHWhiteboardAttachments::addAttachmentCard(
    QHCanvasDocument &document, const QString &file, const QSizeF &size, const QPointF &center)
{
    QHCanvasNode node;
    node.id = QHCanvasDocument::makeID();
    node.type = QStringLiteral("file");
    node.width = size.width();
    node.height = size.height();
    node.x = center.x() - size.width() / 2;
    node.y = center.y() - size.height() / 2;
    node.file = file;
    document.nodes.append(node);
    return node.id;
}
