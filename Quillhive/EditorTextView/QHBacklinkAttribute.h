#pragma once
// The value of a [[title]] link's "qhBacklink" attribute: either the target the model checked
// (a QHBlTarget) or the link's address, whose first "title" and "uuid" query items name the note
// and whose "heading" item names the heading a click lands on.

#include "QHCore/Index/QHBacklinkTarget.h"

#include <QVariant>

#include <optional>

namespace QHBacklinkAttribute {

struct Address {
    // Empty when the item is missing or has no value.
    QString title;
    QString idText;
    // The id when idText reads as one.
    std::optional<QUuid> id;
    QString heading;
};

// None unless the value is an address.
std::optional<Address> address(const QVariant &value);
// None unless the value is a checked target.
std::optional<QHBlTarget> checkedTarget(const QVariant &value);
// A target for an address, named title: new ids, verified with the address's id, else unknown;
// it lands on the address's heading.
QHBlTarget target(const Address &address, const QString &title);

} // namespace QHBacklinkAttribute
