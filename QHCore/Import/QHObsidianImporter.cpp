/*
 * Turns a vault's Markdown files into prepared notes and copies the files they show.
 * collectEntries and collectImages walk the vault, and performImport takes their lists: its first
 * step resolves the references through AttachmentIndexes and copies each file found, then one item
 * per note runs prepareNote and passes the result to the writer. The keys of AttachmentRef tie the
 * steps together: planAttachments makes them from the body and the rewriting functions make them
 * again, so both sides must use the same patterns and trimming. The one changing state kept
 * between calls is the cache of date parsers, guarded by its own lock.
 */
#include "QHCore/Import/QHObsidianImporter.h"

#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"
#include "QHCore/Import/QHImportWriter.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <memory>
#include <mutex>

namespace {

using QHUnicode::trimmedWhitespace;
using Plan = QHObsidianImporter::AttachmentPlan;

// Which front-matter list the "- " lines being read belong to; under none they are dropped.
enum class ListMode { none, tags, aliases };

// Makes a path absolute and removes "." and ".." by text alone, without following links, so that
// paths can be compared as strings.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Gives the folder in the same standard form, because resolve compares folders with ==:
// "/v/Work/a.md" gives "/v/Work".
QString folderOf(const QString &path)
{
    return QDir::cleanPath(QFileInfo(standardized(path)).absolutePath());
}

QString lastComponent(const QString &path)
{
    // Without a slash lastIndexOf answers -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

const QHRegex &wikiEmbedPattern()
{
    // Group 1 is the target, up to the first "|" or "]". What follows the bar is matched but not
    // captured, so "![[pic.png|300]]" gives "pic.png".
    static const QHRegex pattern(QStringLiteral("!\\[\\[([^\\]\\|]+?)(?:\\|[^\\]]*?)?\\]\\]"));
    return pattern;
}

const QHRegex &standardImagePattern()
{
    // Group 1 is the alternative text, which may be empty; group 2 is the path up to the first
    // ")". The lookahead passes over http and https addresses, which name no file of the vault.
    static const QHRegex pattern(QStringLiteral("!\\[([^\\]]*)\\]\\((?!https?://)([^)]+)\\)"));
    return pattern;
}

// ---- Dates ----

struct DateParsers {
    // The id of the zone the formatters were made for, by which currentParsers tells whether they
    // still hold.
    QByteArray zone;
    // One per pattern; the fifth reads bare days.
    std::vector<QHDateFormatter> formatters;
    // Index 4 is "yyyy-MM-dd" in the patterns of currentParsers; a pattern inserted before it
    // would shift this.
    const QHDateFormatter &bareDate() const { return formatters.at(4); }
};

std::mutex &dateLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out the cache itself by reference, so dateLock must be held for as long as the reference
// is used.
std::shared_ptr<const DateParsers> &cachedParsers()
{
    static std::shared_ptr<const DateParsers> parsers;
    return parsers;
}

// Returns the formatters for the present system zone, rebuilt when the zone's id has changed. The
// caller gets a shared pointer of its own, so a set in use stays alive when another thread
// replaces or resets the cache.
std::shared_ptr<const DateParsers> currentParsers()
{
    static const QStringList patterns { QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"), QStringLiteral("yyyy-MM-dd'T'HH:mm"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("dd-MM-yyyy"), QStringLiteral("MM/dd/yyyy"), QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("d MMMM yyyy") };
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QByteArray id = QTimeZone::systemTimeZoneId();
    std::lock_guard guard(dateLock());
    std::shared_ptr<const DateParsers> &cached = cachedParsers();
    if (!cached || cached->zone != id) {
        auto parsers = std::make_shared<DateParsers>();
        parsers->zone = id;
        // The fixed locale lets English month names such as "March 5, 2024" be read whatever
        // language the system uses.
        for (const QString &pattern : patterns)
            parsers->formatters.push_back(
                QHDateFormatter::withPattern(pattern, QStringLiteral("en_US_POSIX"), zone));
        cached = parsers;
    }
    return cached;
}

// Checks the shape only: four digits, two and two with dashes between. Whether month and day exist
// is left to the formatter, so "2024-13-45" passes here.
bool isBareDate(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Also keeps the loop's ten indexes within the array.
    if (bytes.size() != 10)
        return false;
    for (int index = 0; index < 10; ++index) {
        const bool dash = index == 4 || index == 7;
        if (dash ? bytes[index] != '-' : !(bytes[index] >= '0' && bytes[index] <= '9'))
            return false;
    }
    return true;
}

} // namespace

// Both walks pass this set, so notes and attachments are gathered from the same folders.
const QSet<QString> &QHObsidianImporter::skippedFolderNames()
{
    static const QSet<QString> names { QStringLiteral(".obsidian"), QStringLiteral(".trash"), QStringLiteral(".git"),
        QStringLiteral(".github"), QStringLiteral("node_modules") };
    return names;
}

// ---- Notes ----

QList<QHObsidianEntry> QHObsidianImporter::collectEntries(const QString &rootURL)
{
    QList<QHObsidianEntry> entries;
    if (!QFileInfo(rootURL).isDir())
        return entries;
    for (const QString &path : QHImportEngine::itemsBelow(rootURL, { QStringLiteral("md") }, skippedFolderNames())) {
        // completeBaseName cuts only the last suffix: "plan.excalidraw.md" gives "plan.excalidraw"
        // and is passed over.
        if (QFileInfo(path).completeBaseName().endsWith(QStringLiteral(".excalidraw")))
            continue;
        // Links, pipes and folders are refused unread, and so are files too large for any body.
        const QHImportEngine::TextRead read = QHImportEngine::readText(path, QHImportEngine::Decoding::utf8);
        if (read.failure != QHImportEngine::TextRead::Failure::none)
            continue;
        ParsedFile parsed = parseFile(read.text);
        // Tested after parsing, so a note that has front matter but no text below it is left out
        // too.
        if (QHUnicode::trimmedWhitespaceAndNewlines(parsed.body).isEmpty())
            continue;
        // size() counts UTF-16 units, which are never fewer than the characters, so the slower
        // count runs only for long bodies. With a limit of 5,000,000, a body of 6,000,000 units
        // made of two-unit emoji has 3,000,000 characters and is kept.
        if (parsed.body.size() > QHImportEngine::maxBodyCharacters
            && QHUnicode::graphemeCount(parsed.body) > QHImportEngine::maxBodyCharacters)
            continue;
        entries << QHObsidianEntry { path, obsidianTag(path, rootURL), std::move(parsed.frontMatter),
            std::move(parsed.body) };
    }
    return entries;
}

// Reads simple front matter line by line: "key: value", inline lists, and "- " items below a key
// with no value. Keys it does not know are ignored. When no block is found, the whole text comes
// back unchanged as the body.
QHObsidianImporter::ParsedFile QHObsidianImporter::parseFile(const QString &text)
{
    const ParsedFile none { std::nullopt, text };
    if (!QHUnicode::trimmedWhitespaceAndNewlines(text).startsWith(QStringLiteral("---")))
        return none;
    const QStringList lines = text.split(u'\n');
    const std::optional<qsizetype> end = lines.size() < 3 ? std::nullopt : QHImportEngine::frontMatterEnd(lines);
    if (!end)
        return none;
    const qsizetype closing = *end;

    ObsidianFrontMatter frontMatter;
    ListMode mode = ListMode::none;
    for (qsizetype index = 1; index < closing; ++index) {
        const QString line = trimmedWhitespace(lines.at(index));
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Items are taken before the search for a colon, so "- area: home" under "tags:" is one
        // tag, not a new key.
        if (line.startsWith(QStringLiteral("- "))) {
            const QString item = QHImportEngine::stripYAMLQuotes(trimmedWhitespace(line.mid(2)));
            if (item.isEmpty())
                continue;
            if (mode == ListMode::tags)
                frontMatter.tags << item;
            else if (mode == ListMode::aliases)
                frontMatter.aliases << item;
            continue;
        }
        // Only the first colon divides, so "date: 2024-01-05 10:30" gives the key "date" and keeps
        // the time in its value.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = trimmedWhitespace(line.left(colon)).toLower();
        const QString value = QHImportEngine::stripYAMLQuotes(trimmedWhitespace(line.mid(colon + 1)));
        // Each key ends the list before it; otherwise the items below an ignored key would join
        // the tags or aliases.
        mode = ListMode::none;
        if (key == u"title") {
            if (!value.isEmpty())
                frontMatter.title = value;
        } else if (key == u"date" || key == u"created" || key == u"date created") {
            if (!value.isEmpty())
                frontMatter.date = value;
        } else if (key == u"aliases" || key == u"alias") {
            if (value.isEmpty())
                mode = ListMode::aliases;
            else
                frontMatter.aliases = QHImportEngine::inlineList(value).value_or(QStringList { value });
        } else if (key == u"tags" || key == u"tag") {
            if (value.isEmpty()) {
                mode = ListMode::tags;
            } else if (const std::optional<QStringList> list = QHImportEngine::inlineList(value)) {
                frontMatter.tags = *list;
            } else {
                // Plain text is split at commas: "work, , home" gives "work" and "home", and the
                // blank piece is dropped.
                QStringList tags;
                for (const QString &piece : value.split(u','))
                    if (const QString tag = trimmedWhitespace(piece); !tag.isEmpty())
                        tags << tag;
                frontMatter.tags = tags;
            }
        }
    }
    // The closing line belongs to neither part: with it at index 2, the body starts at index 3.
    return { frontMatter, lines.mid(closing + 1).join(u'\n') };
}

std::optional<QString> QHObsidianImporter::obsidianTag(const QString &noteURL, const QString &relativeTo)
{
    QStringList folders = QHImportEngine::foldersBelow(noteURL, relativeTo);
    if (folders.isEmpty())
        return std::nullopt;
    // Each folder is converted by itself before joining, so the slashes remain the tag's levels:
    // Work and Plans give "imported/obsidian/Work/Plans".
    for (QString &folder : folders)
        folder = QHImportEngine::readableTag(folder);
    return tagPrefix + folders.join(u'/');
}

// Tries the bare day, then the internet form, then the patterns in their order. The first reader
// that accepts the text decides; blank text, or text none accepts, gives nullopt.
std::optional<QDateTime> QHObsidianImporter::parseDate(const QString &text)
{
    const QString trimmed = trimmedWhitespace(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::shared_ptr<const DateParsers> parsers = currentParsers();
    if (isBareDate(trimmed))
        if (const std::optional<QDateTime> date = parsers->bareDate().parse(trimmed))
            return date;
    if (const std::optional<QDateTime> date = QHInternetDateTime::parse(trimmed))
        return date;
    for (const QHDateFormatter &formatter : parsers->formatters)
        if (const std::optional<QDateTime> date = formatter.parse(trimmed))
            return date;
    return std::nullopt;
}

// A parse under way keeps the set it holds. The next call of currentParsers finds the cache empty
// and builds it anew, even if the zone's id is the same.
void QHObsidianImporter::timeZoneChanged()
{
    std::lock_guard guard(dateLock());
    cachedParsers().reset();
}

// ---- Attachments ----

QStringList QHObsidianImporter::collectImages(const QString &rootURL)
{
    QStringList images;
    if (!QFileInfo(rootURL).isDir())
        return images;
    for (const QString &path :
        QHImportEngine::itemsBelow(rootURL, QHImportEngine::allowedAttachmentExtensions(), skippedFolderNames()))
        if (QHImportEngine::isPlainFile(path))
            images << path;
    return images;
}

namespace {

// The candidates by lower-cased name (shortest path first) and by lower-cased path below the vault.
struct AttachmentIndexes {
    QString vault;
    QHash<QString, QStringList> byName;
    QHash<QString, QString> byPath;

    AttachmentIndexes(const QString &rootURL, const QStringList &candidates)
        : vault(standardized(rootURL))
    {
        for (const QString &candidate : candidates) {
            const QString path = standardized(candidate);
            // Only files of the vault: a plan never names one from elsewhere.
            if (!path.startsWith(vault + u'/'))
                continue;
            // For the vault "/v", the file "/v/Img/Pic.png" is listed by name under "pic.png" and
            // by path under "img/pic.png"; size() + 1 cuts off the vault and its slash.
            byName[lastComponent(path).toLower()] << path;
            byPath.insert(path.mid(vault.size() + 1).toLower(), path);
        }
        // The sort is stable, so among paths of equal length the order of the candidates decides.
        for (QStringList &list : byName)
            std::stable_sort(list.begin(), list.end(),
                [](const QString &a, const QString &b) { return a.size() < b.size(); });
    }

    // Finds the file a reference means: by its path below the vault, then by its path from the
    // note's folder, and last by name alone. The lookups ignore letter case.
    std::optional<QString> resolve(const QString &reference, const QString &noteFolder) const
    {
        const QString text = trimmedWhitespace(QHImportEngine::percentDecoded(reference));
        if (text.isEmpty())
            return std::nullopt;
        if (text.contains(u'/')) {
            const QString relative = text.startsWith(u'/') ? text.mid(1) : text;
            if (const auto hit = byPath.constFind(relative.toLower()); hit != byPath.cend())
                return *hit;
            // In a note of "/v/Work", "../img/p.png" becomes "/v/img/p.png" and is looked up as
            // "img/p.png". The prefix test rules out a path that climbs out of the vault, which
            // mid would cut at the wrong place.
            const QString joined = QDir::cleanPath(noteFolder + u'/' + text);
            if (joined.startsWith(vault + u'/'))
                if (const auto hit = byPath.constFind(joined.mid(vault.size() + 1).toLower()); hit != byPath.cend())
                    return *hit;
        }
        // A reference with folders that matched nothing above is still tried by its last
        // component.
        const auto named = byName.constFind(lastComponent(text).toLower());
        if (named == byName.cend() || named->isEmpty())
            return std::nullopt;
        // A file beside the note wins over one with a shorter path elsewhere.
        for (const QString &path : *named)
            if (folderOf(path) == noteFolder)
                return path;
        return named->first();
    }
};

} // namespace

QHObsidianImporter::AttachmentPlan QHObsidianImporter::planAttachments(
    const QList<QHObsidianEntry> &entries, const QString &rootURL, const QStringList &candidates)
{
    const AttachmentIndexes indexes(rootURL, candidates);
    Plan plan;
    QSet<QString> seen;
    for (const QHObsidianEntry &entry : entries) {
        const QString noteFolder = folderOf(entry.url);
        // The key must be what the rewriting functions will compute from the same match; the
        // reference is the full text to resolve.
        const auto add = [&](const QString &key, const QString &reference, bool isWiki) {
            const std::optional<QString> source = indexes.resolve(reference, noteFolder);
            if (!source) {
                ++plan.unresolvedCount;
                return;
            }
            plan.perNote[entry.url] << AttachmentRef { key, *source, isWiki };
            // A file shown by several notes is listed once and so copied once, while each note
            // keeps its own references to it.
            if (!seen.contains(*source)) {
                seen.insert(*source);
                plan.sources << *source;
            }
        };
        for (const QHRegex::Match &match : wikiEmbedPattern().allMatches(entry.body)) {
            if (match.group(1).location < 0)
                continue;
            const QString key = trimmedWhitespace(match.captured(entry.body, 1));
            add(key, key, true);
        }
        for (const QHRegex::Match &match : standardImagePattern().allMatches(entry.body)) {
            if (match.group(1).location < 0 || match.group(2).location < 0)
                continue;
            const QString path = match.captured(entry.body, 2);
            // For "img/my%20pic.png" the key is "my%20pic.png", still encoded, because
            // rewriteStandardImagePaths looks it up in that form; only resolve decodes.
            add(lastComponent(path), path, false);
        }
    }
    return plan;
}

QString QHObsidianImporter::convertImageEmbeds(const QString &text, const QHash<QString, QString> &imageMapping)
{
    if (imageMapping.isEmpty())
        return text;
    return QHImportEngine::replacingMatches(text, wikiEmbedPattern(), [&](const QHRegex::Match &match) {
        const auto name = imageMapping.constFind(trimmedWhitespace(match.captured(text, 1)));
        // A target without a mapping gives an empty optional, which leaves the embed as it stands.
        if (match.group(1).location < 0 || name == imageMapping.cend())
            return std::optional<QString>();
        return std::optional<QString>(QStringLiteral("![](.attachments/") + *name + u')');
    });
}

QString QHObsidianImporter::rewriteStandardImagePaths(
    const QString &text, const QHash<QString, QString> &imageMapping)
{
    if (imageMapping.isEmpty())
        return text;
    return QHImportEngine::replacingMatches(text, standardImagePattern(), [&](const QHRegex::Match &match) {
        if (match.group(1).location < 0 || match.group(2).location < 0)
            return std::optional<QString>();
        const auto name = imageMapping.constFind(lastComponent(match.captured(text, 2)));
        if (name == imageMapping.cend())
            return std::optional<QString>();
        return std::optional<QString>(QHImportEngine::attachmentReference(*name, match.captured(text, 1)));
    });
}

QString QHObsidianImporter::dropEmbedDisplayParts(const QString &text)
{
    // Unlike wikiEmbedPattern this one requires the bar, so embeds without a display part are not
    // matched.
    static const QHRegex pattern(QStringLiteral("!\\[\\[([^\\]\\|]+)\\|[^\\]]*\\]\\]"));
    return QHImportEngine::replacingMatches(text, pattern, [&](const QHRegex::Match &match) {
        const QString target = match.captured(text, 1);
        // The suffix tells an attachment from a note: "![[Plan|short]]" has none and keeps its
        // display part.
        if (!QHImportEngine::allowedAttachmentExtensions().contains(
                QFileInfo(trimmedWhitespace(target)).suffix().toLower()))
            return std::optional<QString>();
        return std::optional<QString>(QStringLiteral("![[") + target + QStringLiteral("]]"));
    });
}

// ---- The run ----

namespace {

// The first step's result, built once and then shared read-only by the preparation of every note.
struct Copied {
    Plan plan;
    // By source: the name of its copy in the attachments folder.
    QHash<QString, QString> names;
};

// Builds one note's final text, title, date and facts from its entry alone, without touching the
// writer or the context.
QHImportEngine::Prepared prepareNote(const QHObsidianEntry &entry, const Copied &copied, bool collapseParagraphs)
{
    using namespace QHObsidianImporter;
    QHash<QString, QString> wiki;
    QHash<QString, QString> standard;
    for (const AttachmentRef &ref : copied.plan.perNote.value(entry.url)) {
        const auto name = copied.names.constFind(ref.source);
        // A file that got no copy stays out of the mappings, so no reference is pointed at a name
        // that was never made.
        if (name == copied.names.cend())
            continue;
        (ref.isWiki ? wiki : standard).insert(ref.key, *name);
    }
    QString text = convertImageEmbeds(entry.body, wiki);
    text = rewriteStandardImagePaths(text, standard);
    text = dropEmbedDisplayParts(text);
    // Comes before the tags below are appended, since those already carry tagPrefix.
    text = QHImportEngine::prefixInlineTags(text, tagPrefix);
    if (collapseParagraphs)
        text = QHImportEngine::collapseMarkdownParagraphs(text);

    const QStringList tags = entry.frontMatter ? entry.frontMatter->tags : QStringList();
    for (const QString &written : tags) {
        QString tag = trimmedWhitespace(written);
        if (tag.isEmpty())
            continue;
        // Front matter may hold "#work"; the mark is removed first, so the tag becomes
        // "imported/obsidian/work".
        while (tag.startsWith(u'#'))
            tag.remove(0, 1);
        tag = QHImportEngine::readableTag(tag);
        if (!tag.isEmpty())
            text = QHImportEngine::appendTagToBody(text, tagPrefix + tag);
    }
    // The folder tag joins any front-matter tags. defaultTag is only for a note directly in the
    // vault whose front matter lists no tags.
    if (entry.folderTag)
        text = QHImportEngine::appendTagToBody(text, *entry.folderTag);
    else if (tags.isEmpty())
        text = QHImportEngine::appendTagToBody(text, defaultTag);

    QHImportEngine::Prepared prepared;
    prepared.baseName = QFileInfo(entry.url).completeBaseName();
    prepared.title = entry.frontMatter && entry.frontMatter->title ? *entry.frontMatter->title : prepared.baseName;
    // A missing date and one parseDate cannot read end alike, with no creation date set here.
    if (entry.frontMatter && entry.frontMatter->date)
        prepared.created = parseDate(*entry.frontMatter->date);
    // Taken last, from the finished text, because the index rows must describe the body that is
    // written.
    prepared.facts = std::make_shared<const QHImportNoteFacts>(QHImportNoteFacts::of(text));
    return prepared;
}

} // namespace

void QHObsidianImporter::performImport(const QList<QHObsidianEntry> &entries, const QStringList &imageURLs,
    const QString &rootURL, bool collapseParagraphs, QHImportContext &importContext,
    QHImportServices::Progress progress, QHImportServices::Completion<QHImportBatchResult> completion)
{
    // Copied out here so that the first step, which runs off the main thread, need not reach into
    // the context.
    const std::optional<QString> attachments = importContext.attachmentsDirectory;
    QHImportRun::startAfter(
        importContext,
        [entries, imageURLs, rootURL, attachments] {
            auto copied = std::make_shared<Copied>();
            // Without an attachments folder the plan and names stay empty, so prepareNote finds no
            // mappings and both rewriting functions return the text as it is.
            if (attachments) {
                copied->plan = planAttachments(entries, rootURL, imageURLs);
                copied->names = QHImportEngine::copyAttachments(copied->plan.sources, *attachments);
            }
            return std::shared_ptr<const Copied>(std::move(copied));
        },
        [entries, collapseParagraphs](const std::shared_ptr<const Copied> &copied) {
            QList<QHImportRun::Item> items;
            for (const QHObsidianEntry &entry : entries) {
                const QString name = QFileInfo(entry.url).fileName();
                // Each item captures its own entry and a share of the copied names, so it still
                // works after this list's locals are gone. Its second function writes what the
                // first prepared.
                items << QHImportRun::Item { name,
                    [entry, copied, collapseParagraphs] { return prepareNote(entry, *copied, collapseParagraphs); },
                    [name](const QHImportEngine::Prepared &prepared, QHImportWriter &writer) {
                        return QHImportEngine::writePrepared(prepared, name, writer);
                    } };
            }
            return items;
        },
        std::move(progress), std::move(completion));
}
