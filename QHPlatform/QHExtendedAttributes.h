#pragma once
// The extended attributes a saved file carries across an atomic replace: every attribute of the
// "user." namespace (desktop comments, tags, origins), which a rename of a fresh file would drop.

#include <QByteArray>
#include <QList>
#include <QString>

namespace QHExtendedAttributes {

struct Attribute {
    QByteArray name;
    QByteArray value;
    friend bool operator==(const Attribute &, const Attribute &) = default;
};

// The "user." attributes of the file at the path (symbolic links followed), in listing order;
// none when the file has none, does not exist or the file system keeps no attributes.
QList<Attribute> savePreserved(const QString &path);

// Sets each attribute on the open file; failures are ignored, as a save never fails for them.
void apply(int fileDescriptor, const QList<Attribute> &attributes);
void apply(const QString &path, const QList<Attribute> &attributes);

} // namespace QHExtendedAttributes
