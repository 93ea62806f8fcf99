/*
 * Reads the two forms a link's attribute value can take and turns an address into a target; each
 * reader answers none for the other's type, so a caller can try both.
 */
#include "Quillhive/EditorTextView/QHBacklinkAttribute.h"

#include <QUrl>
#include <QUrlQuery>

namespace QHBacklinkAttribute {

std::optional<Address> address(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QUrl>())
        return std::nullopt;
    const QUrlQuery query(value.toUrl());
    Address result;
    result.title = query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded);
    result.idText = query.queryItemValue(QStringLiteral("uuid"), QUrl::FullyDecoded);
    result.heading = query.queryItemValue(QStringLiteral("heading"), QUrl::FullyDecoded);
    // Text that is no id parses to the null id; id then stays empty while idText keeps the text.
    if (const QUuid id(result.idText); !id.isNull())
        result.id = id;
    return result;
}

std::optional<QHBlTarget> checkedTarget(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QHBlTarget>())
        return std::nullopt;
    return value.value<QHBlTarget>();
}

QHBlTarget target(const Address &address, const QString &title)
{
    QHBlTarget result;
    result.backlinkID = QUuid::createUuid();
    result.targetNoteID = address.id;
    result.targetNoteTitle = title;
    result.heading = address.heading;
    result.sourceParagraphID = QUuid::createUuid();
    // Only the presence of an id decides this; no note is looked up.
    result.state = address.id ? QHBacklinkState::verified(*address.id) : QHBacklinkState::unknown();
    return result;
}

} // namespace QHBacklinkAttribute
