/*
 * Supplies the steps an import is built from: finding items in folders, reading them as text,
 * rewriting tags and references, choosing free names and copying attachments. Files are judged by
 * lstat, so a link is seen as a link: a walk may list it, reading refuses it and copying passes it
 * over. Failed reads end here as values, such as a failure code or an entry absent from a map, so
 * one bad file does not stop the rest. Apart from constant sets and patterns, the one thing kept
 * between calls is an atomic count of walks.
 */
#include "QHCore/Import/QHImportEngine.h"

#include "QHCore/Attachments/QHAttachmentNaming.h"
#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <sys/stat.h>

#include <atomic>

namespace {

// Folders that are one item to every scan: not entered.
const QSet<QString> &packageExtensions()
{
    // The names are in lower case because they are compared with lowerSuffix. "textbundle" is
    // importable as well, so such a folder is listed as one item while the files inside it stay
    // out of the list.
    static const QSet<QString> extensions { QStringLiteral("textbundle"), QStringLiteral("textpack"),
        QStringLiteral("biked"), QStringLiteral("htmld"), QStringLiteral("app") };
    return extensions;
}

// Describes the entry itself and not what a link points to. A failure of any kind gives nullopt,
// so callers cannot tell a missing file from one they may not look at.
std::optional<struct stat> linkStatus(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A broken link counts as taken too, which a test that follows links would report as free.
bool nameTaken(const QString &path)
{
    return linkStatus(path).has_value();
}

// Takes what follows the last dot: "a.tar.GZ" gives "gz".
QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Decodes through ICU. The status must start as U_ZERO_ERROR, because ICU calls do nothing when
// handed a failed one.
std::optional<QString> macRoman(const QByteArray &bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("macintosh", &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Two UTF-16 units per byte plus one for the terminator is ample for a single-byte encoding.
    // The length ICU returns leaves out the terminator, so the truncation below drops it with the
    // unused rest.
    QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
        bytes.constData(), int32_t(bytes.size()), &status);
    // Closed before the status is looked at, so the converter is released on the failing path too.
    ucnv_close(converter);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

// Whether the two files hold the same bytes: equal sizes, then equal contents.
bool sameContents(const QString &a, const QString &b)
{
    const std::optional<struct stat> first = linkStatus(a);
    const std::optional<struct stat> second = linkStatus(b);
    if (!first || !second || !S_ISREG(first->st_mode) || !S_ISREG(second->st_mode) || first->st_size != second->st_size)
        return false;
    try {
        return QHRegularFile::readAll(a) == QHRegularFile::readAll(b);
    } catch (const QHError &) {
        // An unreadable file counts as different, so copyAttachments tries another name instead of
        // pointing a note at contents it could not compare.
        return false;
    }
}

// Appends to the result depth first and in name order, a folder's own entry coming before what
// lies in it. Extensions must be in lower case; skipped names are compared exactly and apply at
// every depth.
void walk(const QString &folder, const QSet<QString> &extensions, const QSet<QString> &skipped, QStringList &result)
{
    // System is needed for broken links, which QDir otherwise leaves out and which could then not
    // be reported.
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // Leaves out dot names at every level, among them the ".daily" and ".attachments" folders
        // that the notes themselves use.
        if (name.startsWith(u'.'))
            continue;
        const QString path = QDir(folder).filePath(name);
        const std::optional<struct stat> info = linkStatus(path);
        if (!info)
            continue;
        const QString extension = lowerSuffix(name);
        const bool importable = extensions.contains(extension);
        if (S_ISLNK(info->st_mode)) {
            // Never followed: listed so that the run reports it, when it would have been read or
            // walked.
            if (importable || QFileInfo(path).isDir())
                result << path;
            continue;
        }
        if (S_ISDIR(info->st_mode)) {
            if (importable)
                result << path;
            // Being listed and being entered are separate choices: "a.textbundle" is listed but
            // not entered, while a plain folder is entered but not listed.
            if (!packageExtensions().contains(extension) && !skipped.contains(name))
                walk(path, extensions, skipped, result);
            continue;
        }
        if (importable)
            result << path;
    }
}

// Atomic so that walks started on different threads are all counted.
std::atomic<qint64> &walks()
{
    static std::atomic<qint64> count { 0 };
    return count;
}

} // namespace

const QSet<QString> &QHImportEngine::importableExtensions()
{
    static const QSet<QString> extensions { QStringLiteral("md"), QStringLiteral("txt"), QStringLiteral("text"),
        QStringLiteral("markdown"), QStringLiteral("textbundle"), QStringLiteral("bike") };
    return extensions;
}

const QSet<QString> &QHImportEngine::allowedAttachmentExtensions()
{
    return QHAttachmentTypes::all();
}

// Replaces one scalar by one hyphen, so "my tag_1" becomes "my-tag-1" and runs of hyphens are not
// merged. Working on scalars gives an emoji one hyphen, where its two UTF-16 units would give two.
QString QHImportEngine::readableTag(const QString &text)
{
    std::u32string scalars = QHUnicode::toScalars(text);
    for (char32_t &c : scalars)
        if (!(QHUnicode::isLetter(c) || QHUnicode::isDecimalDigit(c) || c == U'-' || c == U'/'))
            c = U'-';
    return QHUnicode::fromScalars(scalars);
}

// Puts the prefix before the tags found in the text, leaving fenced code alone. With the prefix
// "imported/x/", "#my_tag" becomes "#imported/x/my-tag", since the joined name goes through
// readableTag.
QString QHImportEngine::prefixInlineTags(const QString &text, const QString &prefix)
{
    // The inner lookahead asks for at least one letter, so "#2024" is left as it is while "#v2" is
    // a tag. The character before the hash must be in the listed set or absent, so "a#b" is not
    // touched.
    static const QHRegex pattern(QStringLiteral("(?<=^|[\\s*~:\\[(!=@])#((?=[\\p{L}\\p{M}\\p{N}_/-]*\\p{L})"
                                                "[\\p{L}\\p{M}\\p{N}_/-]++)(?=$|[\\s`~*:\\[#(!=@])"),
        QHRegex::AnchorsMatchLines);
    if (!pattern.isValid())
        return text;
    QStringList lines = text.split(u'\n');
    bool inFence = false;
    for (QString &line : lines) {
        // The fence line itself is never changed. A fence that is not closed protects everything
        // to the end of the text.
        if (QHUnicode::trimmedWhitespace(line).startsWith(QStringLiteral("```"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        const QList<QHRegex::Match> matches = pattern.allMatches(line);
        // Goes from the last match to the first, because a replacement changes the length of the
        // line and would shift the ranges after it.
        for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
            const QHRange whole = match->range();
            line.replace(whole.location, whole.length, u'#' + readableTag(prefix + match->captured(line, 1)));
        }
    }
    return lines.join(u'\n');
}

// Newlines at both ends of the body go first, so exactly one blank line stands before the tag:
// "\nHello\n\n" with the tag "a b" gives "Hello\n\n#a-b\n". Spaces at the ends are kept.
QString QHImportEngine::appendTagToBody(const QString &body, const QString &tag)
{
    qsizetype start = 0;
    qsizetype end = body.size();
    while (start < end && QHUnicode::isNewline(body[start].unicode()))
        ++start;
    while (end > start && QHUnicode::isNewline(body[end - 1].unicode()))
        --end;
    return body.mid(start, end - start) + QStringLiteral("\n\n#") + readableTag(tag) + u'\n';
}

// "a\n\n\nb" becomes "a\nb"; single newlines stay as they are.
QString QHImportEngine::collapseMarkdownParagraphs(const QString &text)
{
    static const QHRegex breaks(QStringLiteral("\\n{2,}"));
    return QHUnicode::trimmedWhitespaceAndNewlines(breaks.replace(text, QStringLiteral("\n")));
}

// Removes one pair of equal quotes and resolves no escapes. A lone quote is both start and end and
// gives an empty string; quotes that differ are kept.
QString QHImportEngine::stripYAMLQuotes(const QString &value)
{
    if (value.size() >= 1
        && ((value.startsWith(u'\'') && value.endsWith(u'\'')) || (value.startsWith(u'"') && value.endsWith(u'"'))))
        return value.size() == 1 ? QString() : value.mid(1, value.size() - 2);
    return value;
}

// Returns the index of the closing "---", so the fields are the lines from 1 up to it and the body
// starts one after it. Without a closing line there is no front matter, and the text stays whole.
std::optional<qsizetype> QHImportEngine::frontMatterEnd(const QStringList &lines)
{
    if (lines.isEmpty() || QHUnicode::trimmedWhitespace(lines.first()) != u"---")
        return std::nullopt;
    for (qsizetype index = 1; index < lines.size(); ++index)
        if (QHUnicode::trimmedWhitespace(lines.at(index)) == u"---")
            return index;
    return std::nullopt;
}

// Nullopt means the value is not a bracketed list, while "[]" gives a list that is empty. "[a,
// 'b', ]" gives "a" and "b". The value must be trimmed already, as a space before the bracket
// makes it no list.
std::optional<QStringList> QHImportEngine::inlineList(const QString &value)
{
    if (!value.startsWith(u'[') || !value.endsWith(u']') || value.size() < 2)
        return std::nullopt;
    QStringList items;
    for (const QString &piece : value.mid(1, value.size() - 2).split(u','))
        if (const QString item = stripYAMLQuotes(QHUnicode::trimmedWhitespace(piece)); !item.isEmpty())
            items << item;
    return items;
}

// For the root "/x", the item "/x/a/b/n.md" gives "a" and "b". An item directly in the root, or
// outside it, gives an empty list. Paths are compared as text, with no links resolved.
QStringList QHImportEngine::foldersBelow(const QString &item, const QString &root)
{
    const QString top = QDir::cleanPath(QDir(root).absolutePath());
    // The inner cleaning drops a trailing slash; with it, a folder item would be taken for its own
    // parent.
    const QString parent = QDir::cleanPath(QFileInfo(QDir::cleanPath(item)).absolutePath());
    // The slash at the end keeps "/xy/n.md" from counting as below "/x".
    const QString prefix = top.endsWith(u'/') ? top : top + u'/';
    if (!parent.startsWith(prefix))
        return {};
    const QString rest = parent.mid(prefix.size());
    if (rest.isEmpty())
        return {};
    return rest.split(u'/');
}

QString QHImportEngine::sanitizeFilename(const QString &name)
{
    return QHAttachmentNaming::sanitizeFilename(name);
}

// Gives links that have no target the note whose title matches their reference, whatever the case.
// When several notes share a title, the last one fetched wins. Both fetches come before the first
// change, so a failed fetch leaves the links as they were.
void QHImportEngine::resolveBacklinkTargets(QHModelContext &context)
{
    QHash<QString, std::shared_ptr<QHNote>> byTitle;
    QList<std::shared_ptr<QHBackLink>> links;
    try {
        for (const std::shared_ptr<QHNote> &note : context.fetch<QHNote>())
            byTitle.insert(note->title().toLower(), note);
        links = context.fetch<QHBackLink>();
    } catch (const QHError &) {
        return;
    }
    for (const std::shared_ptr<QHBackLink> &link : std::as_const(links)) {
        if (link->targetNoteID())
            continue;
        if (const std::shared_ptr<QHNote> note = byTitle.value(link->targetNoteReference().toLower()))
            link->setTargetNoteID(note->id());
    }
}

// Returns a name without its extension: "Plan", then "Plan 2", "Plan 3" and so on. Nothing is
// reserved, so a caller choosing several names before writing the files must add each path to the
// taken set, spelled as the folder joined with the name and ".md".
QString QHImportEngine::nextAvailableImportName(
    const QString &baseName, const QString &folder, const QSet<QString> &taken)
{
    QString name = QHNoteFilename::sanitize(baseName);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    const QDir dir(folder);
    const auto free = [&](const QString &candidate) {
        const QString path = dir.filePath(candidate + QStringLiteral(".md"));
        return !taken.contains(path) && !nameTaken(path);
    };
    if (free(name))
        return name;
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = name + u' ' + QString::number(counter);
        if (free(candidate))
            return candidate;
    }
}

QString QHImportEngine::dailyNoteURL(const QString &key, const QString &root)
{
    return QDir(root).filePath(QStringLiteral(".daily/") + key + QStringLiteral(".md"));
}

// Maps each source to its name in the folder. A source that is refused, fails or finds no name is
// left out of the map, so callers must look it up before rewriting a reference.
QHash<QString, QString> QHImportEngine::copyAttachments(const QStringList &sources, const QString &folder)
{
    QHash<QString, QString> copied;
    const QDir dir(folder);
    for (const QString &source : sources) {
        const QFileInfo info(source);
        const QString extension = info.suffix().toLower();
        if (!allowedAttachmentExtensions().contains(extension))
            continue;
        const std::optional<struct stat> status = linkStatus(source);
        if (!status || !S_ISREG(status->st_mode) || status->st_size > maxAssetSize)
            continue;
        const QString name = sanitizeFilename(info.fileName());
        // For "Media/a.png" the tries are "a.png", "Media_a.png", then "Media_a_2.png" up to
        // "Media_a_50.png": 51 names, after which the source is given up.
        const QString second = sanitizeFilename(info.dir().dirName()) + u'_' + name;
        QStringList candidates { name, second };
        const QString stem = QFileInfo(second).completeBaseName();
        for (int number = 2; number <= 50; ++number)
            candidates << stem + u'_' + QString::number(number) + u'.' + extension;
        QByteArray bytes;
        for (const QString &candidate : std::as_const(candidates)) {
            const QString target = dir.filePath(candidate);
            if (nameTaken(target)) {
                // A file with the same bytes is used again, so repeating an import adds no second
                // copy.
                if (sameContents(source, target)) {
                    copied.insert(source, candidate);
                    break;
                }
                continue;
            }
            try {
                // Read only once a free name turns up, then kept for further tries.
                if (bytes.isNull())
                    bytes = QHRegularFile::readAll(source);
                // A false result moves on to the next name, while an error ends the tries for this
                // source.
                if (QHFileCreate::exclusively(bytes, target))
                    copied.insert(source, candidate);
                else
                    continue;
            } catch (const QHError &) {
            }
            break;
        }
    }
    return copied;
}

// Chosen files pass whatever their extension, and links are kept so the run can report them.
// Missing paths are dropped, a textbundle stays one item, and other folders are replaced by what
// is importable in them.
QStringList QHImportEngine::expandDirectories(const QStringList &urls)
{
    QStringList result;
    for (const QString &url : urls) {
        const std::optional<struct stat> info = linkStatus(url);
        if (!info)
            continue;
        if (S_ISLNK(info->st_mode) || !S_ISDIR(info->st_mode) || lowerSuffix(url) == u"textbundle") {
            result << url;
            continue;
        }
        walk(url, importableExtensions(), {}, result);
    }
    return result;
}

QStringList QHImportEngine::itemsBelow(
    const QString &folder, const QSet<QString> &extensions, const QSet<QString> &skippedFolders)
{
    // Counts one for the whole call: the recursion and expandDirectories add nothing.
    ++walks();
    QStringList result;
    walk(folder, extensions, skippedFolders, result);
    return result;
}

// The replacement is called from the last match to the first, which matters to one that counts or
// collects. Nullopt leaves its match as it stands, and inserted text is not searched again.
QString QHImportEngine::replacingMatches(
    const QString &text, const QHRegex &pattern, const MatchReplacement &replacement)
{
    if (!pattern.isValid())
        return text;
    QString result = text;
    const QList<QHRegex::Match> matches = pattern.allMatches(text);
    for (auto match = matches.crbegin(); match != matches.crend(); ++match)
        if (const std::optional<QString> replaced = replacement(*match)) {
            const QHRange whole = match->range();
            result.replace(whole.location, whole.length, *replaced);
        }
    return result;
}

QString QHImportEngine::attachmentReference(const QString &name, const QString &label)
{
    return QHAttachmentTypes::markdownReference(
        name, label.isEmpty() ? std::nullopt : std::optional<QString>(label), QStringLiteral(".attachments/"));
}

bool QHImportEngine::isPlainFile(const QString &path)
{
    const std::optional<struct stat> info = linkStatus(path);
    return info && S_ISREG(info->st_mode);
}

bool QHImportEngine::isRealFolder(const QString &path)
{
    const std::optional<struct stat> info = linkStatus(path);
    return info && S_ISDIR(info->st_mode);
}

qint64 QHImportEngine::walkCount()
{
    return walks();
}

// Decodes all or nothing: "a%20b" becomes "a b", but "50%-a%20b" comes back unchanged because
// "%-a" is no escape.
QString QHImportEngine::percentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    for (qsizetype index = text.indexOf(u'%'); index >= 0; index = text.indexOf(u'%', index + 1)) {
        const auto hex = [&](qsizetype at) {
            // Past the end a space stands in, which is no hex digit, so a text ending in "%4" is
            // returned as it came.
            const char16_t c = at < text.size() ? text.at(at).unicode() : u' ';
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        };
        if (!hex(index + 1) || !hex(index + 2))
            return text;
    }
    // Stateless makes a sequence cut off at the end, such as "%C3", an error instead of the start
    // of a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString: decode returns a lazy result that views the temporary bytes, and
    // hasError means something only once the conversion has run.
    const QString decoded = utf8.decode(QByteArray::fromPercentEncoding(text.toUtf8()));
    return utf8.hasError() ? text : decoded;
}

bool QHImportEngine::isLink(const QString &path)
{
    const std::optional<struct stat> info = linkStatus(path);
    return info && S_ISLNK(info->st_mode);
}

QString QHImportEngine::linkReason()
{
    return QStringLiteral("Skipped: a link to another place");
}

std::optional<QString> QHImportEngine::decodeText(const QByteArray &bytes)
{
    // Text files hold no NUL: these bytes are a picture, an archive or UTF-16, which any
    // single-byte decoding would turn into a note of garbage.
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Tried second because it would accept valid UTF-8 too, turning "é" into "√©". The bytes of
    // "caf" followed by 8E are not UTF-8 and become "café" here.
    return macRoman(bytes);
}

// The first check that fails decides the reported reason, and the text is set only on success.
QHImportEngine::TextRead QHImportEngine::readText(const QString &path, Decoding decoding)
{
    TextRead read;
    const std::optional<struct stat> info = linkStatus(path);
    if (!info) {
        read.failure = TextRead::Failure::unreadable;
        return read;
    }
    // Must come before the test for a regular file, which would report a link as merely
    // unreadable.
    if (S_ISLNK(info->st_mode)) {
        read.failure = TextRead::Failure::link;
        return read;
    }
    if (!S_ISREG(info->st_mode)) {
        read.failure = TextRead::Failure::unreadable;
        return read;
    }
    // Checked before reading, so a huge file is never loaded. A file of exactly the limit is
    // accepted.
    if (info->st_size > maxTextFileBytes) {
        read.failure = TextRead::Failure::tooLarge;
        return read;
    }
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(path);
    } catch (const QHError &) {
        read.failure = TextRead::Failure::unreadable;
        return read;
    }
    // Checked again because the file may have grown since its status was taken.
    if (bytes.size() > maxTextFileBytes) {
        read.failure = TextRead::Failure::tooLarge;
        return read;
    }
    std::optional<QString> text;
    // The strict choice has no fallback: bytes that are not UTF-8 are reported as not text.
    if (decoding == Decoding::utf8) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError() || bytes.contains('\0'))
            text.reset();
    } else {
        text = decodeText(bytes);
    }
    if (!text) {
        read.failure = TextRead::Failure::notText;
        return read;
    }
    // Pairs go first; replacing single carriage returns before them would turn each "\r\n" into
    // two newlines.
    text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text->replace(u'\r', u'\n');
    read.text = std::move(*text);
    return read;
}
