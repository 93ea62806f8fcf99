/*
 * Classifies files by extension alone and converts between attachment names and the references
 * notes hold. The type tests go through extensionOf(), so they agree on paths and letter case, and
 * a name without an extension belongs to no type.
 */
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
    // Looks at the last component alone, so the dot in "trip.2/readme" does not count. A name
    // ending in a dot gives an empty extension as well.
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

// Needed besides isAttachable(), which accepts "~$report.docx" and "._photo.png" because their
// extensions are allowed ones.
bool isTemporaryFile(const QString &nameOrPath)
{
    const QString last = nameOrPath.section(u'/', -1);
    if (last.startsWith(u"~$") || last.startsWith(u".~lock.") || last.startsWith(u"._"))
        return true;
    if (last.endsWith(u'~'))
        return true;
    static const QSet<QString> partial { "tmp", "crdownload", "part", "download" };
    return partial.contains(extensionOf(last));
}

// With the prefix "attachments/" and no label, "a.png" gives "![](attachments/a.png)" and "a.pdf"
// gives "[a.pdf](attachments/a.pdf)".
QString markdownReference(const QString &filename, const std::optional<QString> &label, const QString &pathPrefix)
{
    const QString path = pathPrefix + filename;
    if (isImage(filename))
        return QStringLiteral("![") + label.value_or(QString()) + QStringLiteral("](") + path + u')';
    return QChar(u'[') + label.value_or(filename) + QStringLiteral("](") + path + u')';
}

QString attachmentFilename(const QString &reference)
{
    if (reference.startsWith(u"http://") || reference.startsWith(u"https://"))
        return reference;
    QStringView rest(reference);
    if (rest.startsWith(u"quillhive-asset:///"))
        rest = rest.mid(19);
    for (const QStringView prefix :
        { QStringView(u"./attachments/"), QStringView(u".attachments/"), QStringView(u"attachments/") }) {
        if (rest.startsWith(prefix)) {
            rest = rest.mid(prefix.size());
            // Stops after one prefix, so a folder of the same name inside the attachments folder
            // keeps its place in the result.
            break;
        }
    }
    return rest.toString();
}

} // namespace QHAttachmentTypes
