// Any address a page may ask the asset scheme for: the file it is answered with lies inside the
// collection or the package's assets folder, never elsewhere, however the address is spelled.

#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A small tree on disk with files that may be served, files beside them, and a file outside that
// is reachable only through links. The temporary folder lives as long as this object and is
// removed with it.
struct Folders {
    QTemporaryDir root;
    QString collection;
    QString package;

    Folders()
    {
        collection = root.filePath("collection");
        package = collection + "/Plan.biked";
        const QString outside = root.filePath("outside");
        QDir().mkpath(collection + "/.attachments");
        QDir().mkpath(package + "/assets");
        QDir().mkpath(outside);
        const auto write = [](const QString &path) {
            // The file is closed and its byte written out when this local object is destroyed, at
            // the end of each call.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        };
        write(collection + "/.attachments/a.png");
        write(collection + "/note.md");
        write(package + "/assets/p.png");
        write(package + "/index.md");
        write(outside + "/secret.png");
        // Links to a file and to a folder, in both served places: their names lie inside while
        // their targets lie outside.
        QFile::link(outside + "/secret.png", collection + "/.attachments/out.png");
        QFile::link(outside, collection + "/.attachments/outdir");
        QFile::link(outside + "/secret.png", package + "/assets/out.png");
        QFile::link(outside, package + "/assets/outdir");
        // Resolved only now, because canonicalFilePath gives an empty string for a path that does
        // not exist. The temporary folder may itself sit behind a link, and the prefix checks
        // below compare with resolved paths.
        collection = QFileInfo(collection).canonicalFilePath();
        package = QFileInfo(package).canonicalFilePath();
    }
};

// Built on the first input and shared by all later ones, so runs must not change the tree.
const Folders &folders()
{
    static const Folders made;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Folders &f = folders();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHAttachmentSchemeHandler::Folders withPackage { f.collection + "/.attachments", f.package };
    // The input is tried as a whole address, as a path after an empty host, and from the host on:
    // "a.png" is the path in the second form and the host in the third.
    for (const QString &address : { text, QStringLiteral("quillhive-asset:///") + text,
             QStringLiteral("quillhive-asset://") + text }) {
        const auto relative = QHAttachmentSchemeHandler::relativePath(QUrl(address));
        if (!relative)
            continue;
        const auto path = QHAttachmentSchemeHandler::filePath(
            *relative, withPackage, &QHAttachmentSchemeHandler::defaultPackageAsset);
        if (!path)
            continue;
        // The closing slash matters: without it a sibling folder whose name merely begins with
        // "collection" would pass.
        const bool inside = path->startsWith(f.collection + u'/') || path->startsWith(f.package + "/assets/");
        // The path must already be fully resolved. A returned ".attachments/out.png" would have
        // the right prefix but resolve to the outside file, and so fail here.
        if (!inside || QFileInfo(*path).canonicalFilePath() != *path || !QFileInfo(*path).isFile()) {
            std::fprintf(stderr, "served outside the folders: %s -> %s\n", address.toUtf8().constData(),
                path->toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
