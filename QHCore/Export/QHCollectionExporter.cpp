/*
 * Packs the notes, whiteboards, daily notes and attachments of one or more collection folders into
 * a ZIP archive. A collection is first gathered into a list that fixes where each file goes and
 * refuses two files with the same place; only then is the archive opened, filled file by file and
 * committed. An error thrown while filling skips the commit and reaches the caller. The attachment
 * names found while gathering decide which links in the Markdown files are rewritten, so gathering
 * has to come first.
 */
#include "QHCollectionExporter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHZipArchiveWriter.h"
#include "QHPlatform/QHRegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

QString QHExportError::errorDescription() const
{
    switch (m_code) {
    case Code::collectionNotFound:
        return QStringLiteral("Collection folder not found");
    }
    return {};
}

namespace {

// One file under three names: for ".daily/a.md" the path is the full one on disk, relativePath is
// "daily/a.md" and place stays ".daily/a.md".
struct ExportableFile {
    QString path;
    // Where the file goes below its collection's folder in the archive, "/" between components.
    QString relativePath;
    // Where it lies below the collection's folder, to name it in a message.
    QString place;
};

struct GatheredCollection {
    QList<ExportableFile> files;
    // Paths below "attachments/" without that prefix, subfolders included:
    // "attachments/scans/a.png" is held as "scans/a.png".
    QSet<QString> attachmentNames;
};

// Hidden brings in names that start with a dot, and System brings in broken links and special
// files, which a plain listing would pass over in silence.
const QDir::Filters allItems = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;

[[noreturn]] void throwFileError(const QString &name, const QString &what)
{
    // Read before the message is built, since that work may change errno. Zero means no cause was
    // recorded and is reported as a general input/output error.
    const int error = errno != 0 ? errno : EIO;
    throw QHSystemError(QStringLiteral("POSIX"), error,
        what + QStringLiteral(" \u201c") + name + QStringLiteral("\u201d: ")
            + QString::fromLocal8Bit(std::strerror(error)));
}

bool isMarkdown(const QString &path)
{
    // The case of the extension doesn't matter: "Note.MD" is Markdown too.
    return QFileInfo(path).suffix().toLower() == QLatin1String("md");
}

// Walks the folder in name order, growing the archive path and the place on disk side by side.
// Only files are recorded, so an empty folder leaves no entry.
void walkAttachments(const QString &folder, const QString &prefix, const QString &place, QList<ExportableFile> &files)
{
    for (const QFileInfo &item : QDir(folder).entryInfoList(allItems, QDir::Name)) {
        const QString name = item.fileName();
        // Tested at every depth, so a folder of one of these names is left out with all it holds.
        if (name == QLatin1String(".trash") || name == QLatin1String(".views") || name == QLatin1String(".Trash"))
            continue;
        if (item.isDir())
            walkAttachments(item.filePath(), prefix + QLatin1Char('/') + name, place + QLatin1Char('/') + name, files);
        else
            files.append({ item.filePath(), prefix + QLatin1Char('/') + name, place + QLatin1Char('/') + name });
    }
}

// The notes and whiteboards the collection lists, at their folders' paths; the daily notes below
// "daily"; the attachments below "attachments". The trash, the templates and every other hidden
// folder stay out.
GatheredCollection gather(const QString &collectionFolder, const QHExportOptions &options)
{
    GatheredCollection gathered;
    const QDir collection(collectionFolder);
    QList<ExportableFile> dailyNotes;
    for (const QString &path :
        QHFileIndex::listedFiles(collectionFolder, { QStringLiteral("md"), QStringLiteral("canvas") })) {
        const QString place = collection.relativeFilePath(path);
        // Only the folders remain once the file name is dropped: "a/b/n.md" gives "a" and "b", and
        // a file at the top gives an empty list.
        QStringList folders = place.split(QLatin1Char('/'));
        folders.removeLast();
        // Only a ".daily" directly below the collection counts. It is taken off the list so that
        // the test for hidden folders doesn't drop the daily notes, though a hidden folder inside
        // it still does.
        const bool daily = !folders.isEmpty() && folders.first() == QLatin1String(".daily");
        if (daily)
            folders.removeFirst();
        if (std::any_of(folders.cbegin(), folders.cend(), [](const QString &f) { return f.startsWith(u'.'); }))
            continue;
        // A whiteboard below ".daily" matches neither branch and is left out. The text from the
        // first slash on is kept, so ".daily/a/b.md" goes to "daily/a/b.md".
        if (!daily)
            gathered.files.append({ path, place, place });
        else if (options.includeDailyNotes && isMarkdown(path))
            dailyNotes.append({ path, QStringLiteral("daily") + place.mid(place.indexOf(QLatin1Char('/'))), place });
    }
    // Daily notes follow the other notes and attachments come last, which is also the order in
    // which progress is reported.
    gathered.files.append(dailyNotes);
    if (options.includeAttachments && QFileInfo(collection.filePath(QStringLiteral(".attachments"))).isDir())
        walkAttachments(collection.filePath(QStringLiteral(".attachments")), QStringLiteral("attachments"),
            QStringLiteral(".attachments"), gathered.files);

    // A folder of the user's named "daily" or "attachments" could meet ours in the archive, where
    // one file would take the other's place.
    QHash<QString, QString> placeOfEntry;
    // For example, "daily/a.md" and ".daily/a.md" both go to "daily/a.md". The export stops here,
    // before an archive is begun, with a message naming both places.
    for (const ExportableFile &file : std::as_const(gathered.files)) {
        if (const auto taken = placeOfEntry.constFind(file.relativePath); taken != placeOfEntry.cend())
            throw QHSystemError(QStringLiteral("POSIX"), EEXIST,
                QStringLiteral("Couldn\u2019t export \u201c") + file.place + QStringLiteral("\u201d: \u201c") + *taken
                    + QStringLiteral("\u201d goes to the same place in the archive."));
        placeOfEntry.insert(file.relativePath, file.place);
    }
    const QLatin1String attachmentsPrefix("attachments/");
    // Goes by the place in the archive, so a note in an ordinary folder named "attachments" can be
    // the target of a rewritten link as well.
    for (const ExportableFile &file : std::as_const(gathered.files)) {
        if (file.relativePath.startsWith(attachmentsPrefix))
            gathered.attachmentNames.insert(file.relativePath.mid(attachmentsPrefix.size()));
    }
    return gathered;
}

// Writes the archive that the body fills in the destination's place, the writer's failures
// thrown as the system errors of an export.
template <typename Body> void writeArchive(const QString &destination, Body fill)
{
    try {
        QHZipArchiveWriter writer(destination);
        fill(writer);
        // Reached only when the body has added everything without an exception. Errors of other
        // types than the one caught below pass through unchanged.
        writer.commit();
    } catch (const QHZipArchiveError &error) {
        // Only this stage's errors get the destination's name put in front; the others keep the
        // writer's own text.
        if (error.stage() == QHZipArchiveError::Stage::place)
            throw QHSystemError(error.domain(), error.code(),
                QStringLiteral("Couldn\u2019t write \u201c") + QFileInfo(destination).fileName()
                    + QStringLiteral("\u201d: ") + error.errorDescription());
        throw QHSystemError(error.domain(), error.code(), error.errorDescription());
    }
}

// Adds one gathered file below the prefix ("" or "<collection>/"): Markdown without our entries
// of its front matter and with its attachment links rewritten, anything else copied. A file that
// cannot be read stops the export, named by its place in the collection.
void addFile(QHZipArchiveWriter &writer, const QString &prefix, const ExportableFile &file, const QSet<QString> &names)
{
    // The entry is the path in the archive, while messages use the place on disk, which the user
    // can look up: "Work/daily/a.md" against "Work/.daily/a.md".
    const QString entry = prefix + file.relativePath;
    const QString shown = prefix + file.place;
    // Whiteboards take this way too, so links inside them stay as they are.
    if (!isMarkdown(file.path)) {
        // libzip reads the file only when the archive is written: one that cannot be read must
        // fail here, named.
        QFile probe(file.path);
        // Cleared so that a failed open that sets no errno isn't reported with the cause of some
        // earlier failure.
        errno = 0;
        if (!probe.open(QIODevice::ReadOnly))
            throwFileError(shown, QStringLiteral("Couldn\u2019t read"));
        probe.close();
        writer.addFile(entry, file.path, QHZipArchiveWriter::Compression::deflate);
        return;
    }
    QByteArray bytes;
    try {
        // A failure keeps its domain and code and gains the file's name.
        bytes = QHRegularFile::readAll(file.path);
    } catch (const QHSystemError &error) {
        throw QHSystemError(error.domain(), error.code(),
            QStringLiteral("Couldn\u2019t read \u201c") + shown + QStringLiteral("\u201d: ")
                + error.errorDescription());
    }
    QString reason;
    // The reason completes the sentence of the message below, after "it is".
    const std::optional<QString> text = QHNoteFileText::decode(bytes, &reason);
    if (!text)
        throw QHSystemError(QStringLiteral("POSIX"), EILSEQ,
            QStringLiteral("Couldn\u2019t read the text of \u201c") + shown + QStringLiteral("\u201d: it is ") + reason
                + u'.');
    // The slashes count the folders between the file and its collection's root: "a/b/n.md" gives
    // 2. The collection's own prefix is left out, because its attachments lie below the same
    // prefix.
    const int depth = int(file.relativePath.count(QLatin1Char('/')));
    // A later Markdown entry of the same name replaces an earlier one.
    writer.addBytes(entry,
        QHCollectionExporter::rewritingAttachmentLinks(
            QHFileFrontMatter::removingApplicationEntries(*text), names, depth)
            .toUtf8(),
        QHZipArchiveWriter::Compression::deflate, std::nullopt, QHZipArchiveWriter::Existing::replace);
}

// Undoes percent escapes and gives nothing for text that isn't properly escaped, such as "50%", so
// the caller can leave that link alone.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        if (i + 2 >= utf8.size() || !std::isxdigit(uchar(utf8[i + 1])) || !std::isxdigit(uchar(utf8[i + 2])))
            return std::nullopt;
        // Gathered as bytes and decoded only at the end, because one letter may take several
        // escapes: "%C3%A9" is a single "é".
        bytes.append(char(QByteArray(utf8.constData() + i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

QString QHCollectionExporter::defaultExportName(const std::optional<QString> &collectionName, const QDateTime &at)
{
    // A default QDateTime is invalid, so leaving the argument out means now.
    const QString stamp = QHDateOnly::localFileStamp().string(at.isValid() ? at : QDateTime::currentDateTime());
    if (collectionName)
        return *collectionName + QStringLiteral(" Export ") + stamp;
    return QStringLiteral("Quillhive Export ") + stamp;
}

QString QHCollectionExporter::rewritingAttachmentLinks(const QString &text, const QSet<QString> &attachmentNames, int depth)
{
    if (attachmentNames.isEmpty())
        return text;
    static const QRegularExpression link(QStringLiteral(R"(!?\[[^\]]*\]\((?!https?://)([^)]+)\))"));
    QList<QRegularExpressionMatch> matches;
    for (QRegularExpressionMatchIterator it = link.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QString result = text;
    // Goes from the last match to the first: a replacement changes the length of the text, and the
    // positions of the matches before it must still hold.
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        QString target = match->captured(1);
        if (const qsizetype hash = target.indexOf(QLatin1Char('#')); hash >= 0)
            target.truncate(hash);
        // At most one prefix is taken off. A target without any is looked up as it stands, so a
        // bare "a.png" is found as well.
        for (const QLatin1String prefix :
            { QLatin1String("./attachments/"), QLatin1String(".attachments/"), QLatin1String("attachments/") }) {
            if (target.startsWith(prefix)) {
                target.remove(0, prefix.size());
                break;
            }
        }
        // Nothing is left of a link such as "#heading", which points within the note and stays as
        // it is.
        if (target.isEmpty())
            continue;
        QString name = target;
        // The literal name goes first, so a file whose real name contains "%20" is found before
        // any decoding.
        if (!attachmentNames.contains(name)) {
            const std::optional<QString> decoded = percentDecoded(target);
            if (!decoded || !attachmentNames.contains(*decoded))
                continue;
            name = *decoded;
        }
        // At depth 2, ".attachments/a.png" becomes "../../attachments/a.png".
        result.replace(match->capturedStart(1), match->capturedLength(1),
            QStringLiteral("../").repeated(depth) + QStringLiteral("attachments/") + name);
    }
    return result;
}

QString QHCollectionExporter::exportCollection(const QString &collectionFolder, const QString &destination,
    const QHExportOptions &options, const ProgressHandler &onProgress)
{
    // Done before the writer exists, so a clash of places is thrown without an archive being
    // started.
    const GatheredCollection gathered = gather(collectionFolder, options);
    writeArchive(destination, [&](QHZipArchiveWriter &writer) {
        const int total = int(gathered.files.size());
        int processed = 0;
        for (const ExportableFile &file : gathered.files) {
            addFile(writer, QString(), file, gathered.attachmentNames);
            // The count rises after the file is added, so the first report says 1 and the last
            // equals the total.
            if (onProgress)
                onProgress({ ++processed, total, file.relativePath });
        }
    });
    return destination;
}

QString QHCollectionExporter::exportAllCollections(const QList<Collection> &collections, const QString &destination,
    const QHExportOptions &options, const ProgressHandler &onProgress)
{
    // Every collection is gathered before the first file is written, so progress can report
    // against the full total. The entries stay in step with the collections and are found by the
    // same index.
    QList<GatheredCollection> gathered;
    int total = 0;
    for (const Collection &collection : collections) {
        gathered.append(gather(collection.folder, options));
        total += int(gathered.last().files.size());
    }
    writeArchive(destination, [&](QHZipArchiveWriter &writer) {
        int processed = 0;
        for (qsizetype i = 0; i < collections.size(); ++i) {
            const QString prefix = collections[i].name + QLatin1Char('/');
            // Gives a collection without any files its folder in the archive too.
            writer.addFolder(prefix);
            for (const ExportableFile &file : std::as_const(gathered[i].files)) {
                addFile(writer, prefix, file, gathered[i].attachmentNames);
                if (onProgress)
                    onProgress({ ++processed, total, prefix + file.relativePath });
            }
        }
    });
    return destination;
}
