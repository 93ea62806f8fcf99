#include "QHCore/Canvas/QHWhiteboardAttachments.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"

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
