#include "QHAttachmentTypes.h"

namespace QHAttachmentTypes {

// Function-local statics: built once, on first use, safely from any thread.
const QSet<QString> &images()
{
    static const QSet<QString> set { "png", "jpg", "jpeg", "gif", "heic", "heif", "webp", "tiff", "tif", "svg" };
    return set;
}

const QSet<QString> &documents()
{
    static const QSet<QString> set { "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key",
        "odt", "ods", "odp", "rtf", "txt", "csv", "epub" };
    return set;
}

const QSet<QString> &audio()
{
    static const QSet<QString> set { "m4a", "mp3", "wav", "aac", "aiff", "aif", "qta", "caf" };
    return set;
}

const QSet<QString> &all()
{
    static const QSet<QString> set = images() + documents() + audio();
    return set;
}

QString extensionOf(const QString &nameOrPath)
{
    const QString last = nameOrPath.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0)
        return {};
    return last.mid(dot + 1).toLower();
}

bool isImage(const QString &nameOrPath)
{
    return images().contains(extensionOf(nameOrPath));
}

bool isAudio(const QString &nameOrPath)
{
    return audio().contains(extensionOf(nameOrPath));
}

bool isAttachable(const QString &nameOrPath)
{
    return all().contains(extensionOf(nameOrPath));
}

} // namespace QHAttachmentTypes
