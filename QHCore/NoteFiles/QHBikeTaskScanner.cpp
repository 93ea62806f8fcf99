/*
 * Walks a folder tree and turns each outline's bytes into row records. scanFolder standardises the
 * root, scanInto recurses and picks out outlines and packages, and readOutline reads one file and
 * passes its bytes to tasks, which builds the records. One QHBikeFolderScan is handed down by
 * reference and collects rows, root ids and the paths that were skipped or failed, so a bad file
 * does not end the walk. Records are plain values: the editing methods return changed copies and
 * write nothing to disk.
 */
#include "QHBikeTaskScanner.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFiles/QHExternalFile.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<QString> QHBikeTaskEntry::attribute(const QString &name) const
{
    const auto it = attributes.constFind(name);
    return it == attributes.cend() ? std::nullopt : std::optional(*it);
}

QHBikeTaskEntry QHBikeTaskEntry::withStatus(const QString &word) const
{
    QHBikeTaskEntry copy = *this;
    copy.status = word;
    // A plain row's status is its "data-status" attribute, so both change together. A task's
    // status comes from its row type, and its attributes stay as they are.
    if (!isTask) {
        if (word.isEmpty())
            copy.attributes.remove(QStringLiteral("data-status"));
        else
            copy.attributes.insert(QStringLiteral("data-status"), word);
    }
    return copy;
}

QHBikeTaskEntry QHBikeTaskEntry::settingAttribute(const QString &name, const std::optional<QString> &value) const
{
    QHBikeTaskEntry copy = *this;
    if (value)
        copy.attributes.insert(name, *value);
    else
        copy.attributes.remove(name);
    // The reverse of withStatus: on a plain row the status follows the attribute, and removing the
    // attribute empties it.
    if (!isTask && name == u"data-status")
        copy.status = value.value_or(QString());
    return copy;
}

namespace {

// The length of the line's leading marks: a bullet with a checkbox and one space, else heading
// marks, a bullet, a quote marker or a list number with the space after them.
qsizetype leadingMarks(QStringView text)
{
    // Tested before the plain bullet, which would match as well and leave "[x] Buy" of "- [x]
    // Buy".
    if (text.size() >= 6 && text.startsWith(u"- [") && QStringView(u" /x-").contains(text[3]) && text[4] == u']'
        && text[5] == u' ')
        return 6;
    if (text.startsWith(u"- ") || text.startsWith(u"* ") || text.startsWith(u"> "))
        return 2;
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'#')
        ++at;
    if (at > 0)
        return at < text.size() && text[at] == u' ' ? at + 1 : 0;
    while (at < text.size() && text[at].isDigit())
        ++at;
    // "12. Milk" gives 4, while "3.5 km" gives 0 because no space follows the dot.
    if (at > 0 && at + 1 < text.size() && text[at] == u'.' && text[at + 1] == u' ')
        return at + 2;
    return 0;
}

QString rowText(const QString &paragraphText)
{
    QStringView text(paragraphText);
    // The tabs go first, as the marks are only recognised at the start. One set of marks is
    // removed: "- - a" becomes "- a".
    while (text.startsWith(u'\t'))
        text = text.mid(1);
    text = text.mid(leadingMarks(text));
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text.toString();
}

// For a package textPath is the file inside it and key the package folder; for a flat outline both
// are the same. Results are filed under the key in either case.
void readOutline(const QString &textPath, const QString &key, qint64 maxFileSize, QHBikeFolderScan &scan)
{
    if (!QHFileAvailability::isSafeToReadNow(textPath)) {
        scan.skippedDataless.append(key);
        return;
    }
    const QFileInfo info(textPath);
    // Only a plain file of a bounded size is read: a pipe would block the scan.
    if (info.isSymLink() || !info.isFile() || info.size() > maxFileSize) {
        scan.failedFiles.append(key);
        return;
    }
    QByteArray data;
    try {
        data = QHRegularFile::readAll(textPath);
    } catch (const QHSystemError &) {
        scan.failedFiles.append(key);
        return;
    }
    // Counts files whose bytes were read, even if they then fail to load as an outline and give no
    // rows.
    ++scan.scannedFiles;
    if (const std::optional<QString> rootID = QHExternalPositionDigest::bikeRootID(data))
        scan.rootIDs.insert(key, *rootID);
    scan.entries.append(QHBikeTaskScanner::tasks(data, key));
}

void scanInto(const QString &folder, qint64 maxFileSize, QHBikeFolderScan &scan)
{
    // System also lists special files such as pipes on Unix, so one with an outline's suffix is
    // reported as failed instead of being passed over. Sorting by name, with folders last, gives
    // the records a repeatable order.
    const QFileInfoList items = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &item : items) {
        // Following links could send the recursion round in a circle or read one outline twice.
        if (item.fileName().startsWith(u'.') || item.isSymLink())
            continue;
        const QString key = QHBikeTaskScanner::standardisedPath(item.filePath());
        const std::optional<QHBikeContainer> kind = QHBikeContainers::of(item.suffix().toLower());
        if (item.isDir()) {
            // The suffix and the kind on disk must agree. A folder with a flat outline's suffix is
            // walked like any other folder, and a plain file with a package's suffix is ignored.
            if (kind && QHBikeContainers::isPackage(*kind)) {
                scan.scannedPackages.append(key);
                readOutline(key + u'/' + *QHBikeContainers::innerFilename(*kind), key, maxFileSize, scan);
            } else {
                scanInto(key, maxFileSize, scan);
            }
        } else if (kind && !QHBikeContainers::isPackage(*kind)) {
            readOutline(key, key, maxFileSize, scan);
        }
    }
}

} // namespace

namespace QHBikeTaskScanner {

QString standardisedPath(const QString &path)
{
    // Works on the text of the path alone: "/a/b/../c" becomes "/a/c". Symbolic links are not
    // resolved and the file need not exist; a relative path is taken from the current directory.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QHBikeFolderScan scanFolder(const QString &folder, qint64 maxFileSize)
{
    QHBikeFolderScan scan;
    // A missing folder, or a path to a file, gives an empty scan.
    if (QFileInfo(folder).isDir())
        scanInto(QHBikeTaskScanner::standardisedPath(folder), maxFileSize, scan);
    return scan;
}

QList<QHBikeTaskEntry> tasks(const QByteArray &data, const QString &fileURL)
{
    QHBikeDocument::Loaded loaded;
    try {
        loaded = QHBikeDocument::load(data, false);
    } catch (const QHBikeImporter::BikeImportError &) {
        return {};
    }
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(loaded.markdown);
    // The lookups of attributes, row ids and done dates below go by the ids of these paragraphs,
    // so this comes before the loop.
    loaded.roundTrip.bind(paragraphs);

    struct Ancestor {
        int tabLevel;
        QString text;
    };
    QList<Ancestor> stack;
    QList<QHBikeTaskEntry> entries;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &paragraph = paragraphs[i];
        const QString text = rowText(paragraph.text.value_or(QString()));
        // Leaves only rows with a smaller indentation. For A at level 0, then B and C at level 1,
        // C removes B and keeps A as its one ancestor.
        while (!stack.isEmpty() && stack.last().tabLevel >= paragraph.tabLevel)
            stack.removeLast();
        QMap<QString, QString> attributes;
        for (const auto &[name, value] : loaded.roundTrip.extraAttributes(paragraph.id)) {
            // The first value of a repeated attribute name counts.
            if (!attributes.contains(name))
                attributes.insert(name, value);
        }
        const std::optional<QString> taskStatus = QHBikeDocument::taskStatusWord(paragraph.type);
        if (taskStatus || !attributes.isEmpty()) {
            QHBikeTaskEntry entry;
            entry.fileURL = fileURL;
            entry.bikeRowID = loaded.roundTrip.rowID(paragraph.id);
            entry.text = text;
            entry.isTask = taskStatus.has_value();
            // The row type decides for a task, even when the row also carries "data-status".
            entry.status = taskStatus.value_or(attributes.value(QStringLiteral("data-status")));
            entry.attributes = attributes;
            entry.legacyDoneDate = loaded.roundTrip.doneTimestamp(paragraph.id);
            for (const Ancestor &ancestor : stack)
                entry.ancestorPath.append(ancestor.text);
            entry.lineIndex = i;
            entries.append(std::move(entry));
        }
        // Rows that gave no record still serve as ancestors, but blank ones don't: a level 2 row
        // under a blank level 1 row gets the level 0 row as its nearest ancestor.
        if (!text.isEmpty())
            stack.append({ paragraph.tabLevel, text });
    }
    return entries;
}

QString flatteningInlineMarkup(const QString &text)
{
    // The order matters. Images come before links, or "![alt](url)" would end as "!alt"; aliased
    // wiki links come before plain ones, or "[[a|b]]" would give "a|b". Bold comes before
    // emphasis, so "***a***" becomes "*a*" and then "a". The last pattern needs no word character
    // outside its asterisks, which leaves "2*3*4" alone.
    static const QList<std::pair<QString, QString>> steps {
        { QStringLiteral("!\\[([^\\]]*)\\]\\([^)]*\\)"), QStringLiteral("$1") },
        { QStringLiteral("\\[([^\\]]+)\\]\\([^)]*\\)"), QStringLiteral("$1") },
        { QStringLiteral("\\[\\[([^\\]|]+)\\|([^\\]]+)\\]\\]"), QStringLiteral("$2") },
        { QStringLiteral("\\[\\[([^\\]]+)\\]\\]"), QStringLiteral("$1") },
        { QStringLiteral("\\*\\*(.+?)\\*\\*"), QStringLiteral("$1") },
        { QStringLiteral("~~(.+?)~~"), QStringLiteral("$1") },
        { QStringLiteral("`([^`]+)`"), QStringLiteral("$1") },
        { QStringLiteral("(?<![\\w*])\\*(?!\\s)([^*]+?)(?<!\\s)\\*(?![\\w*])"), QStringLiteral("$1") },
    };
    QString result = text;
    // Every pattern needs one of these; most rows have none, and skip the regular expressions.
    const bool marked = std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c == u'[' || c == u'*' || c == u'~' || c == u'`'; });
    if (marked) {
        for (const auto &[pattern, replacement] : steps)
            result = QHRegex(pattern).replace(result, replacement);
    }
    qsizetype begin = 0;
    qsizetype end = result.size();
    while (begin < end && (result.at(begin) == u' ' || result.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (result.at(end - 1) == u' ' || result.at(end - 1) == u'\t'))
        --end;
    // "![](a.png)" has no words to keep and reduces to nothing, so the input is returned as it
    // came.
    return begin == end ? text : result.mid(begin, end - begin);
}

} // namespace QHBikeTaskScanner
