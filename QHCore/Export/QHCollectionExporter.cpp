#include "QHCollectionExporter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHPlatform/QHRegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

struct ExportableFile {
    QString path;
    // Where the file goes below its collection's folder in the archive, "/" between components.
    QString relativePath;
    // Where it lies below the collection's folder, to name it in a message.
    QString place;
};

struct GatheredCollection {
    QList<ExportableFile> files;
    QSet<QString> attachmentNames;
};

const QDir::Filters allItems = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;

[[noreturn]] void throwFileError(const QString &name, const QString &what)
{
    const int error = errno != 0 ? errno : EIO;
    throw QHSystemError(QStringLiteral("POSIX"), error,
        what + QStringLiteral(" \u201c") + name + QStringLiteral("\u201d: ")
            + QString::fromLocal8Bit(std::strerror(error)));
}

bool isMarkdown(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("md");
}

void walkAttachments(const QString &folder, const QString &prefix, const QString &place, QList<ExportableFile> &files)
{
    for (const QFileInfo &item : QDir(folder).entryInfoList(allItems, QDir::Name)) {
        const QString name = item.fileName();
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
        QStringList folders = place.split(QLatin1Char('/'));
        folders.removeLast();
        const bool daily = !folders.isEmpty() && folders.first() == QLatin1String(".daily");
        if (daily)
            folders.removeFirst();
        if (std::any_of(folders.cbegin(), folders.cend(), [](const QString &f) { return f.startsWith(u'.'); }))
            continue;
        if (!daily)
            gathered.files.append({ path, place, place });
        else if (options.includeDailyNotes && isMarkdown(path))
            dailyNotes.append({ path, QStringLiteral("daily") + place.mid(place.indexOf(QLatin1Char('/'))), place });
    }
    gathered.files.append(dailyNotes);
    if (options.includeAttachments && QFileInfo(collection.filePath(QStringLiteral(".attachments"))).isDir())
        walkAttachments(collection.filePath(QStringLiteral(".attachments")), QStringLiteral("attachments"),
            QStringLiteral(".attachments"), gathered.files);

    // A folder of the user's named "daily" or "attachments" could meet ours in the archive, where
    // one file would take the other's place.
    QHash<QString, QString> placeOfEntry;
    for (const ExportableFile &file : std::as_const(gathered.files)) {
        if (const auto taken = placeOfEntry.constFind(file.relativePath); taken != placeOfEntry.cend())
            throw QHSystemError(QStringLiteral("POSIX"), EEXIST,
                QStringLiteral("Couldn\u2019t export \u201c") + file.place + QStringLiteral("\u201d: \u201c") + *taken
                    + QStringLiteral("\u201d goes to the same place in the archive."));
        placeOfEntry.insert(file.relativePath, file.place);
    }
    const QLatin1String attachmentsPrefix("attachments/");
    for (const ExportableFile &file : std::as_const(gathered.files)) {
        if (file.relativePath.startsWith(attachmentsPrefix))
            gathered.attachmentNames.insert(file.relativePath.mid(attachmentsPrefix.size()));
    }
    return gathered;
}

[[noreturn]] void throwZipError(zip_t *archive)
{
    zip_error_t *error = zip_get_error(archive);
    throw QHSystemError(QStringLiteral("libzip"), zip_error_code_zip(error), QString::fromUtf8(zip_error_strerror(error)));
}

// The archive being written under a hidden name beside its destination; discarded and removed
// unless committed.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const QString &destination)
        : m_destination(destination)
    {
        const QFileInfo info(destination);
        m_temporary = info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.')
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial"));
        int error = 0;
        m_archive = zip_open(QFile::encodeName(m_temporary).constData(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!m_archive) {
            zip_error_t zipError;
            zip_error_init_with_code(&zipError, error);
            const QString description = QString::fromUtf8(zip_error_strerror(&zipError));
            zip_error_fini(&zipError);
            throw QHSystemError(QStringLiteral("libzip"), error, description);
        }
    }
    ~ArchiveWriter()
    {
        if (m_archive)
            zip_discard(m_archive);
        if (!m_committed)
            QFile::remove(m_temporary);
    }
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    void addFolder(const QString &entry)
    {
        if (zip_dir_add(m_archive, entry.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0
            && zip_error_code_zip(zip_get_error(m_archive)) != ZIP_ER_EXISTS)
            throwZipError(m_archive);
    }

    // A Markdown entry: a later one of the same name replaces an earlier one.
    void addText(const QString &entry, const QByteArray &bytes)
    {
        void *copy = std::malloc(std::max<qsizetype>(bytes.size(), 1));
        if (!copy)
            throw QHSystemError::fromErrno(ENOMEM);
        std::memcpy(copy, bytes.constData(), bytes.size());
        zip_source_t *source = zip_source_buffer(m_archive, copy, zip_uint64_t(bytes.size()), 1);
        if (!source) {
            std::free(copy);
            throwZipError(m_archive);
        }
        add(entry, source, ZIP_FL_OVERWRITE);
    }

    // A byte copy of the file, read when the archive is written; two files of one name fail.
    void addFile(const QString &entry, const QString &path, const QString &shown)
    {
        QFile probe(path);
        errno = 0;
        if (!probe.open(QIODevice::ReadOnly))
            throwFileError(shown, QStringLiteral("Couldn\u2019t read"));
        probe.close();
        zip_source_t *source = zip_source_file(m_archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source)
            throwZipError(m_archive);
        add(entry, source, 0);
    }

    void commit()
    {
        if (zip_close(m_archive) < 0)
            throwZipError(m_archive);
        m_archive = nullptr;
        // libzip writes nothing for an archive without entries: such an archive is its end record.
        if (!QFileInfo::exists(m_temporary)) {
            QFile empty(m_temporary);
            errno = 0;
            if (!empty.open(QIODevice::WriteOnly) || empty.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) != 22
                || !empty.flush())
                throwFileError(QFileInfo(m_destination).fileName(), QStringLiteral("Couldn\u2019t write"));
        }
        if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_destination).constData()) != 0)
            throwFileError(QFileInfo(m_destination).fileName(), QStringLiteral("Couldn\u2019t write"));
        m_committed = true;
    }

private:
    void add(const QString &entry, zip_source_t *source, zip_flags_t flags)
    {
        if (zip_file_add(m_archive, entry.toUtf8().constData(), source, flags | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            throwZipError(m_archive);
        }
    }

    QString m_destination;
    QString m_temporary;
    zip_t *m_archive = nullptr;
    bool m_committed = false;
};

// Adds one gathered file below the prefix ("" or "<collection>/"): Markdown without our entries
// of its front matter and with its attachment links rewritten, anything else copied. A file that
// cannot be read stops the export, named by its place in the collection.
void addFile(ArchiveWriter &writer, const QString &prefix, const ExportableFile &file, const QSet<QString> &names)
{
    const QString entry = prefix + file.relativePath;
    const QString shown = prefix + file.place;
    if (!isMarkdown(file.path)) {
        writer.addFile(entry, file.path, shown);
        return;
    }
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(file.path);
    } catch (const QHSystemError &error) {
        throw QHSystemError(error.domain(), error.code(),
            QStringLiteral("Couldn\u2019t read \u201c") + shown + QStringLiteral("\u201d: ")
                + error.errorDescription());
    }
    QString reason;
    const std::optional<QString> text = QHNoteFileText::decode(bytes, &reason);
    if (!text)
        throw QHSystemError(QStringLiteral("POSIX"), EILSEQ,
            QStringLiteral("Couldn\u2019t read the text of \u201c") + shown + QStringLiteral("\u201d: it is ") + reason
                + u'.');
    const int depth = int(file.relativePath.count(QLatin1Char('/')));
    writer.addText(entry,
        QHCollectionExporter::rewritingAttachmentLinks(
            QHFileFrontMatter::removingApplicationEntries(*text), names, depth)
            .toUtf8());
}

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
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        QString target = match->captured(1);
        if (const qsizetype hash = target.indexOf(QLatin1Char('#')); hash >= 0)
            target.truncate(hash);
        for (const QLatin1String prefix :
            { QLatin1String("./attachments/"), QLatin1String(".attachments/"), QLatin1String("attachments/") }) {
            if (target.startsWith(prefix)) {
                target.remove(0, prefix.size());
                break;
            }
        }
        if (target.isEmpty())
            continue;
        QString name = target;
        if (!attachmentNames.contains(name)) {
            const std::optional<QString> decoded = percentDecoded(target);
            if (!decoded || !attachmentNames.contains(*decoded))
                continue;
            name = *decoded;
        }
        result.replace(match->capturedStart(1), match->capturedLength(1),
            QStringLiteral("../").repeated(depth) + QStringLiteral("attachments/") + name);
    }
    return result;
}

QString QHCollectionExporter::exportCollection(const QString &collectionFolder, const QString &destination,
    const QHExportOptions &options, const ProgressHandler &onProgress)
{
    const GatheredCollection gathered = gather(collectionFolder, options);
    ArchiveWriter writer(destination);
    const int total = int(gathered.files.size());
    int processed = 0;
    for (const ExportableFile &file : gathered.files) {
        addFile(writer, QString(), file, gathered.attachmentNames);
        if (onProgress)
            onProgress({ ++processed, total, file.relativePath });
    }
    writer.commit();
    return destination;
}

QString QHCollectionExporter::exportAllCollections(const QList<Collection> &collections, const QString &destination,
    const QHExportOptions &options, const ProgressHandler &onProgress)
{
    QList<GatheredCollection> gathered;
    int total = 0;
    for (const Collection &collection : collections) {
        gathered.append(gather(collection.folder, options));
        total += int(gathered.last().files.size());
    }
    ArchiveWriter writer(destination);
    int processed = 0;
    for (qsizetype i = 0; i < collections.size(); ++i) {
        const QString prefix = collections[i].name + QLatin1Char('/');
        writer.addFolder(prefix);
        for (const ExportableFile &file : std::as_const(gathered[i].files)) {
            addFile(writer, prefix, file, gathered[i].attachmentNames);
            if (onProgress)
                onProgress({ ++processed, total, prefix + file.relativePath });
        }
    }
    writer.commit();
    return destination;
}
