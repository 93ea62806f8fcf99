// A reference as any note may write it: resolving it against a collection's attachments folder
// gives a web address or nothing, or a file inside the collection, never one outside it, however
// it is spelled ("..", links out, absolute paths, the asset scheme, stray separators).

#include "Quillhive/Documents/QHAttachmentManager.h"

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

// The root folder is deleted with this object, so the paths hold only as long as it lives. The
// outside folder is a sibling of the collection, within reach of "..".
struct Folders {
    QTemporaryDir root;
    QString collection;
    QString outside;

    Folders()
    {
        collection = root.filePath("collection");
        outside = root.filePath("outside");
        QDir().mkpath(collection + "/.attachments/sub");
        QDir().mkpath(outside);
        const auto write = [](const QString &path) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        };
        write(collection + "/.attachments/a.png");
        write(collection + "/.attachments/sub/b.png");
        write(collection + "/note.md");
        write(outside + "/secret.png");
        // Three ways out through links: a file link among the attachments, a folder link there,
        // and a file link beside the note.
        QFile::link(outside + "/secret.png", collection + "/.attachments/out.png");
        QFile::link(outside, collection + "/.attachments/outdir");
        QFile::link(outside + "/secret.png", collection + "/linked.png");
        // Resolved results are compared with canonical paths, so the prefix must be canonical too,
        // or a temporary folder reached through a link would fail every check. This needs the
        // folder to exist already.
        collection = QFileInfo(collection).canonicalFilePath();
    }
};

const Folders &folders()
{
    // Built at the first input and shared by all later ones, which saves writing the files again
    // on each run.
    static const Folders made;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Folders &f = folders();
    const QString reference = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHAttachmentManager::ResolveContext context { f.collection + "/.attachments" };
    // The same input is tried as it stands, as an absolute path into the collection and as a path
    // below the attachments: "../note.md" also becomes ".attachments/../note.md".
    for (const QString &candidate :
        { reference, f.collection + u'/' + reference, QStringLiteral(".attachments/") + reference }) {
        const auto url = QHAttachmentManager::resolve(candidate, context);
        if (!url)
            continue;
        if (url->scheme() == u"http" || url->scheme() == u"https")
            continue;
        const QString path = url->toLocalFile();
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The canonical path is empty for a missing file and differs where a link is followed, so
        // the result must exist and be link-free. The slash after the folder keeps a sibling such
        // as "collection2" from matching.
        if (!url->isLocalFile() || canonical != path || !canonical.startsWith(f.collection + u'/')) {
            std::fprintf(stderr, "resolved outside the collection: %s -> %s\n", candidate.toUtf8().constData(),
                url->toString().toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
