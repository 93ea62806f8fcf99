/*
 * Reads a file's "user." attributes into memory and sets them on another file. savePreserved()
 * lists the names, filters them and reads each value; the apply() overloads write such a list to
 * an open file or to a path. Read them before the file is replaced, since afterwards the path
 * names the new file.
 */
#include "QHExtendedAttributes.h"

#include <QFile>

#include <sys/xattr.h>

#include <cerrno>
#include <optional>

namespace QHExtendedAttributes {

namespace {

// Listing and reading are retried when the size changes between the size query and the read.
constexpr int kReadAttempts = 3;

bool isSavePreserved(const QByteArray &name)
{
    return name.startsWith("user.");
}

QList<QByteArray> listNames(const QByteArray &path)
{
    // The first call asks for the size, the second fills the buffer. ERANGE means the list grew in
    // between, so both are made again, at most three times.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const ssize_t size = listxattr(path.constData(), nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray buffer(size, '\0');
        const ssize_t listed = listxattr(path.constData(), buffer.data(), buffer.size());
        if (listed < 0) {
            if (errno == ERANGE)
                continue;
            return {};
        }
        buffer.truncate(listed);
        QList<QByteArray> names;
        // Each name ends in a NUL, so "user.a\0user.b\0" splits into two names and an empty last
        // piece.
        for (const QByteArray &piece : buffer.split('\0')) {
            if (!piece.isEmpty())
                names.append(piece);
        }
        return names;
    }
    return {};
}

std::optional<QByteArray> readValue(const QByteArray &path, const QByteArray &name)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const ssize_t size = getxattr(path.constData(), name.constData(), nullptr, 0);
        // Zero is no failure here, unlike in listNames(): an attribute may have an empty value.
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        const ssize_t read = getxattr(path.constData(), name.constData(), value.data(), value.size());
        if (read < 0) {
            if (errno == ERANGE)
                continue;
            return std::nullopt;
        }
        value.truncate(read);
        return value;
    }
    return std::nullopt;
}

} // namespace

QList<Attribute> savePreserved(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QList<Attribute> attributes;
    for (const QByteArray &name : listNames(native)) {
        if (!isSavePreserved(name))
            continue;
        // An attribute that cannot be read is left out; the others are still kept.
        if (auto value = readValue(native, name))
            attributes.append({ name, *value });
    }
    return attributes;
}

void apply(int fileDescriptor, const QList<Attribute> &attributes)
{
    for (const Attribute &attribute : attributes)
        fsetxattr(fileDescriptor, attribute.name.constData(), attribute.value.constData(), attribute.value.size(), 0);
}

void apply(const QString &path, const QList<Attribute> &attributes)
{
    const QByteArray native = QFile::encodeName(path);
    for (const Attribute &attribute : attributes)
        setxattr(
            native.constData(), attribute.name.constData(), attribute.value.constData(), attribute.value.size(), 0);
}

} // namespace QHExtendedAttributes
