// One item of an import: a TextBundle, a plain-text or Markdown file, a Bike outline.

#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"
#include "QHCore/Import/QHImportWriter.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Outlines/QHBikeImporter.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

using ItemResult = QHImportEngine::ItemResult;
using TextRead = QHImportEngine::TextRead;

// Used when the file was refused on its byte size before being read, so unlike tooLargeWithCount()
// it has no count to report.
const QString tooLargeUnread = QStringLiteral("File too large (max 5,000,000 characters)");

// A failed item carries exactly one error; a written note may still carry several as warnings.
ItemResult failure(const QString &name, const QString &reason)
{
    return { false, { { name, reason } } };
}

// Uses lstat, not stat, so a link is described as itself and the callers can refuse it instead of
// following it. A link whose target is gone still has a status; none means that the path itself
// could not be examined, usually because nothing is there.
std::optional<struct stat> linkStatus(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// The body's length in characters (grapheme clusters), over the limit or not: counted only when
// its UTF-16 length could be over it.
bool overBodyLimit(const QString &body, qsizetype *count = nullptr)
{
    // A grapheme cluster takes at least one UTF-16 unit, so a body of 5,000,000 units or fewer
    // cannot be over the limit and the slow count is skipped. A body of 3,000,000 emoji of two
    // units each has 6,000,000 units, gets counted, and passes. On the early return the count is
    // left untouched, so callers should read it only when the answer is true.
    if (body.size() <= QHImportEngine::maxBodyCharacters)
        return false;
    const qsizetype characters = QHUnicode::graphemeCount(body);
    if (count)
        *count = characters;
    return characters > QHImportEngine::maxBodyCharacters;
}

// The lead must bring the opening parenthesis, as the closing one is added here: "Text too large
// (" with 5200000 gives "Text too large (5200000 characters, max 5,000,000)".
QString tooLargeWithCount(qsizetype count, const QString &lead)
{
    return lead + QString::number(count) + QStringLiteral(" characters, max 5,000,000)");
}

// Text of nothing but spaces, tabs and line breaks counts as empty, so no note is made from it.
bool isBlank(const QString &text)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(text).isEmpty();
}

// The "tags" of a bundle's info.json: none unless it is an object whose "tags" are all strings.
QStringList bundleTags(const QString &bundle)
{
    const QString path = QDir(bundle).filePath(QStringLiteral("info.json"));
    const std::optional<struct stat> info = linkStatus(path);
    // The status describes the path itself, so a link fails the plain-file test. The size is
    // tested before the read so that an oversized file is never loaded.
    if (!info || !S_ISREG(info->st_mode) || info->st_size > QHImportEngine::maxTextFileBytes)
        return {};
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(path);
    } catch (const QHError &) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed JSON yields a null document, which is no object either, so both cases end here as
    // no tags.
    if (!document.isObject())
        return {};
    const QJsonValue tags = document.object().value(QStringLiteral("tags"));
    if (!tags.isArray())
        return {};
    QStringList result;
    for (const QJsonValue &tag : tags.toArray()) {
        // One item that is no string discards the whole list, including the tags already gathered.
        // The bundle then counts as having none, and importTextBundle() falls back to its
        // appendTag.
        if (!tag.isString())
            return {};
        result << tag.toString();
    }
    return result;
}

// Why the read failed, in the item's own words for a file it cannot read and for bytes that are
// no text; none when it did not.
std::optional<QString> readProblem(TextRead::Failure failure, const QString &unreadable, const QString &notText)
{
    switch (failure) {
    case TextRead::Failure::none:
        return std::nullopt;
    case TextRead::Failure::link:
        return QHImportEngine::linkReason();
    case TextRead::Failure::tooLarge:
        return tooLargeUnread;
    case TextRead::Failure::unreadable:
        return unreadable;
    case TextRead::Failure::notText:
        return notText;
    }
    // Each known failure returns inside the switch; this covers a value outside the enumeration.
    return unreadable;
}

} // namespace

// Works in two phases. Until the text has been read and found neither blank nor too long, any
// problem ends the import and nothing has been staged. After that, asset problems are only
// collected as warnings and the note is still written. The body is changed in a fixed order: asset
// links, inline tags, then appended tags.
ItemResult QHImportEngine::importTextBundle(const QString &bundle, QHImportWriter &writer,
    const std::optional<QString> &appendTag, const std::optional<QString> &inlineTagPrefix)
{
    const QFileInfo bundleInfo(bundle);
    const QString name = bundleInfo.fileName();
    const QString baseName = bundleInfo.completeBaseName();
    if (isLink(bundle))
        return failure(name, linkReason());

    QString textPath;
    for (const QString &candidate : { QStringLiteral("text.markdown"), QStringLiteral("text.md"),
             QStringLiteral("text.txt"), QStringLiteral("text.text") }) {
        const QString path = QDir(bundle).filePath(candidate);
        // The first name that exists wins, whatever it is. If "text.markdown" is a link,
        // readText() refuses it and the bundle fails, even when a readable "text.md" lies beside
        // it.
        if (linkStatus(path)) {
            textPath = path;
            break;
        }
    }
    if (textPath.isEmpty())
        return failure(
            name, QStringLiteral("No text file found (expected text.markdown, text.md, text.txt, or text.text)"));
    const TextRead read = readText(textPath);
    if (const std::optional<QString> problem = readProblem(read.failure, QStringLiteral("Could not read text file"),
            QStringLiteral("Could not decode text file (not UTF-8 or macOS Roman)")))
        return failure(name, *problem);
    const QHFileFrontMatter::ForeignStrip strip = QHFileFrontMatter::stripForeignFrontMatter(read.text);
    // A title in the front matter becomes the note's title, while the wanted file name still comes
    // from the bundle's name.
    const QString title = strip.title.value_or(baseName);
    QString body = strip.body;
    if (isBlank(body))
        return failure(name, QStringLiteral("Text file is empty"));
    qsizetype characters = 0;
    if (overBodyLimit(body, &characters))
        return failure(name, tooLargeWithCount(characters, QStringLiteral("Text too large (")));

    Errors errors;
    const QString assets = QDir(bundle).filePath(QStringLiteral("assets"));
    const std::optional<struct stat> assetsInfo = linkStatus(assets);
    // A linked assets folder is reported and not entered; the text is imported with its asset
    // links as written.
    if (assetsInfo && S_ISLNK(assetsInfo->st_mode)) {
        errors << QHImportError { QStringLiteral("assets"), linkReason() };
    } else if (assetsInfo && S_ISDIR(assetsInfo->st_mode)) {
        if (!writer.context().attachmentsDirectory) {
            errors << QHImportError { name,
                QStringLiteral("Could not access .attachments directory — images skipped") };
            const bool written = writer.writeImportedNote(body, title, baseName, QDateTime::currentDateTimeUtc());
            return { written, errors };
        }
        QList<std::pair<QString, QString>> mapping;
        // The System filter also lists links whose target is gone, so they are reported below
        // instead of vanishing. Hidden entries are not asked for and so give no warning. Sorting
        // by name keeps the order of copies and warnings steady.
        const QStringList entries
            = QDir(assets).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            const QString path = QDir(assets).filePath(entry);
            const std::optional<struct stat> info = linkStatus(path);
            // The entry went away between the listing and this look at it.
            if (!info)
                continue;
            if (S_ISLNK(info->st_mode)) {
                errors << QHImportError { entry, linkReason() };
                continue;
            }
            const QString extension = QFileInfo(entry).suffix().toLower();
            if (!allowedAttachmentExtensions().contains(extension)) {
                errors << QHImportError { name,
                    QStringLiteral("Skipped asset ") + entry + QStringLiteral(" — ") + extension
                        + QStringLiteral(
                            " files cannot be added to a collection. Open the original in Bike to view it.") };
                continue;
            }
            // The size in the message is in whole millions of bytes, cut and not rounded:
            // 25,900,000 bytes reads as 25 MB.
            if (S_ISREG(info->st_mode) && info->st_size > maxAssetSize) {
                errors << QHImportError { name,
                    QStringLiteral("Skipped asset %1 (too large: %2 MB, max 20 MB)")
                        .arg(entry)
                        .arg(qint64(info->st_size) / 1000000) };
                continue;
            }
            try {
                // The name the copy gets may differ from the entry's, so the pair of old target
                // and new name is kept for rewriting the links. An asset that fails to copy adds
                // no pair, and its links stay as written.
                const QHImportWriter::AttachmentCopy copy = writer.stageAttachment(path, sanitizeFilename(entry), true);
                mapping << std::pair { QStringLiteral("assets/") + entry, copy.name };
            } catch (const QHError &error) {
                errors << QHImportError { name,
                    QStringLiteral("Failed to copy asset ") + entry + QStringLiteral(": ") + error.errorDescription() };
            }
        }
        for (const auto &[from, to] : std::as_const(mapping)) {
            // The parentheses are part of the search, so only a whole link target matches and
            // "assets/a.png" cannot alter "(assets/a.png.pdf)". With a copy named "b.png", both
            // "(assets/a.png)" and "(./assets/a.png)" become "(b.png)".
            body.replace(u'(' + from + u')', u'(' + to + u')');
            body.replace(QStringLiteral("(./") + from + u')', u'(' + to + u')');
        }
    }
    // Must run before the bundle's tags are appended: those get the prefix as they are added, and
    // a later pass would nest them a second time.
    if (inlineTagPrefix)
        body = prefixInlineTags(body, *inlineTagPrefix);
    const QStringList tags = bundleTags(bundle);
    for (const QString &tag : tags) {
        // Turns a listed tag into one that can stand in the body. With the prefix "Old/", the tag
        // " ##my plan" is trimmed, loses both "#", becomes "my-plan" and is appended as
        // "Old/my-plan". The prefix is joined with nothing between, so it must bring its own "/".
        // A tag with nothing left is skipped, since appending it would leave a bare prefix or "#".
        QString text = QHUnicode::trimmedWhitespace(tag);
        while (text.startsWith(u'#'))
            text.remove(0, 1);
        text = readableTag(text);
        if (text.isEmpty())
            continue;
        body = appendTagToBody(body, inlineTagPrefix.value_or(QString()) + text);
    }
    // The caller's tag is a fallback, added only when "info.json" supplied no list of tags.
    if (tags.isEmpty() && appendTag)
        body = appendTagToBody(body, *appendTag);
    const bool written = writer.writeImportedNote(body, title, baseName, QDateTime::currentDateTimeUtc());
    if (!written)
        errors << QHImportError { name, QStringLiteral("Write failed") };
    return { written, errors };
}

namespace {

QHImportEngine::Prepared refused(const QString &name, const QString &reason)
{
    QHImportEngine::Prepared prepared;
    prepared.failure = failure(name, reason);
    return prepared;
}

// The facts are worked out from the body here, on whichever thread prepares the item, so the later
// write has less to do. The body must be final by now: the text itself is not kept in a field of
// its own for later edits.
QHImportEngine::Prepared prepared(const QString &title, const QString &baseName, const QString &body)
{
    QHImportEngine::Prepared prepared;
    prepared.title = title;
    prepared.baseName = baseName;
    prepared.facts = std::make_shared<const QHImportNoteFacts>(QHImportNoteFacts::of(body));
    return prepared;
}

} // namespace

// Reads and reshapes the file without touching the writer, which is what lets it run ahead of the
// item's turn. The blank and length checks judge the body as it came, before any tag is added.
QHImportEngine::Prepared QHImportEngine::preparePlainTextFile(const QString &file,
    const std::optional<QString> &appendTag, bool collapseParagraphs, const std::optional<QString> &inlineTagPrefix)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    const TextRead read = readText(file);
    if (const std::optional<QString> problem
        = readProblem(read.failure, QStringLiteral("Could not read file"), QStringLiteral("Could not decode file")))
        return refused(name, *problem);
    const QHFileFrontMatter::ForeignStrip strip = QHFileFrontMatter::stripForeignFrontMatter(read.text);
    QString body = strip.body;
    if (isBlank(body))
        return refused(name, QStringLiteral("File is empty"));
    if (overBodyLimit(body))
        return refused(name, QStringLiteral("File too large"));
    // Collapsing comes before the tag is appended because it removes empty lines, and
    // appendTagToBody() relies on one to set the tag apart. Nesting also precedes appending, so
    // the appended tag is not given the prefix.
    if (collapseParagraphs)
        body = collapseMarkdownParagraphs(body);
    if (inlineTagPrefix)
        body = prefixInlineTags(body, *inlineTagPrefix);
    if (appendTag)
        body = appendTagToBody(body, *appendTag);
    return prepared(strip.title.value_or(info.completeBaseName()), info.completeBaseName(), body);
}

// Prepares and writes in one go, for callers that have the writer at hand.
ItemResult QHImportEngine::importPlainTextFile(const QString &file, QHImportWriter &writer,
    const std::optional<QString> &appendTag, bool collapseParagraphs, const std::optional<QString> &inlineTagPrefix)
{
    return writePrepared(
        preparePlainTextFile(file, appendTag, collapseParagraphs, inlineTagPrefix), QFileInfo(file).fileName(), writer);
}

QHImportEngine::Prepared QHImportEngine::prepareSourceItem(const QString &url)
{
    const QFileInfo info(url);
    const QString name = info.fileName();
    const QString extension = info.suffix().toLower();
    // Tested before the kind is looked at, so a link to a TextBundle is refused here and does not
    // come back as an empty result.
    if (isLink(url))
        return refused(name, linkReason());
    // The empty result is a signal, not a failure: the caller must pass the item to
    // importTextBundle().
    if (extension == u"textbundle")
        return {};

    const QString baseName = info.completeBaseName();
    if (extension == u"bike") {
        QByteArray data;
        try {
            // Keeps an oversized outline from being loaded at all. When the path has no status or
            // is no plain file, the read below decides, and its error becomes the reason.
            if (const std::optional<struct stat> before = linkStatus(url);
                before && S_ISREG(before->st_mode) && before->st_size > maxOutlineBytes)
                return refused(name, QStringLiteral("File too large (max 5 MB)"));
            data = QHRegularFile::readAll(url);
        } catch (const QHError &error) {
            return refused(name, error.errorDescription());
        }
        // Checks the bytes actually read, since the file can grow after its status was taken.
        if (data.size() > maxOutlineBytes)
            return refused(name, QStringLiteral("File too large (max 5 MB)"));
        try {
            const QHBikeImporter::PlainImport outline = QHBikeImporter::markdownFromBike(data);
            return prepared(outline.title.value_or(baseName), baseName, outline.body);
        } catch (const QHError &error) {
            return refused(name, error.errorDescription());
        }
    }
    const TextRead read = readText(url);
    // One wording serves both an unreadable file and bytes that are no text.
    const QString undecodable = QStringLiteral("Could not read or decode file");
    if (const std::optional<QString> problem = readProblem(read.failure, undecodable, undecodable))
        return refused(name, *problem);
    const QHFileFrontMatter::ForeignStrip strip = QHFileFrontMatter::stripForeignFrontMatter(read.text);
    if (isBlank(strip.body))
        return refused(name, QStringLiteral("File is empty"));
    qsizetype characters = 0;
    if (overBodyLimit(strip.body, &characters))
        return refused(name, tooLargeWithCount(characters, QStringLiteral("File too large (")));
    return prepared(strip.title.value_or(baseName), baseName, strip.body);
}

ItemResult QHImportEngine::importSourceItem(const QString &url, QHImportWriter &writer)
{
    const Prepared item = prepareSourceItem(url);
    // Only a TextBundle comes back empty; a refused item carries its failure and goes through
    // writePrepared().
    if (item.isEmpty())
        return importTextBundle(url, writer, std::nullopt, std::nullopt);
    return writePrepared(item, QFileInfo(url).fileName(), writer);
}

ItemResult QHImportEngine::writePrepared(const Prepared &prepared, const QString &name, QHImportWriter &writer)
{
    // A failure found while preparing is passed on unchanged, so the item reports its real reason
    // and the writer is not called.
    if (prepared.failure)
        return *prepared.failure;
    // The test for facts comes first because they are dereferenced in the write. An empty item
    // handed here by mistake therefore ends as "Write failed" and not as a crash. Without a
    // creation date the note gets the current time in UTC.
    if (!prepared.facts
        || !writer.writeImportedNote(
            *prepared.facts, prepared.title, prepared.baseName,
            prepared.created.value_or(QDateTime::currentDateTimeUtc())))
        return failure(name, QStringLiteral("Write failed"));
    return { true, {} };
}

void QHImportEngine::performImport(const QStringList &sourceURLs, QHImportContext &importContext,
    QHImportServices::Completion<QHImportBatchResult> completion)
{
    QList<QHImportRun::Item> items;
    // Each item carries two steps: the first prepares it and needs no writer, the second takes
    // that result and stages the note. Both closures hold their own copy of the path, so neither
    // depends on the caller's list staying alive.
    for (const QString &url : sourceURLs)
        items << QHImportRun::Item { QFileInfo(url).fileName(), [url] { return prepareSourceItem(url); },
            [url](const Prepared &prepared, QHImportWriter &writer) {
                // The TextBundle is handled only in this second step because copying its assets
                // needs the writer.
                if (prepared.isEmpty())
                    return importTextBundle(url, writer, std::nullopt, std::nullopt);
                return writePrepared(prepared, QFileInfo(url).fileName(), writer);
            } };
    QHImportRun::start(importContext, std::move(items), {}, std::move(completion));
}
