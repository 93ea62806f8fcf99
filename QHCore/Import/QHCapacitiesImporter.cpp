/*
 * Reads an export of Markdown files with front matter and turns them into notes and daily notes.
 * scan gathers what is needed first: the root, the parsed entries, the pictures and the daily
 * notes the index already has. performImport then copies the pictures the texts use and converts
 * and writes the entries. Pictures come first because the texts are rewritten to the names of the
 * copies. Ordinary notes are prepared apart from writing, while daily notes are converted and
 * written in one step, since what happens to one depends on the days handled before it.
 */
#include "QHCore/Import/QHCapacitiesImporter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"
#include "QHCore/Import/QHImportWriter.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <sys/stat.h>

#include <memory>

namespace {

using QHUnicode::trimmedWhitespace;
using namespace QHCapacitiesImporter;

// Whether anything, a link included, has that name.
bool exists(const QString &path)
{
    struct stat info { };
    // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
    // present.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isRealFolder(const QString &path)
{
    return QHImportEngine::isRealFolder(path);
}

// The visible children of a real folder, by name; a link is never listed through.
QStringList children(const QString &folder)
{
    if (!isRealFolder(folder))
        return {};
    QStringList paths;
    // QDir::System also lists broken links and special files such as pipes, so callers must check
    // what kind of item each path is before they read it.
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!name.startsWith(u'.'))
            paths << QDir(folder).filePath(name);
    return paths;
}

QString lastComponent(const QString &path)
{
    // Without a slash lastIndexOf gives -1, and mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Takes off line breaks only, not spaces, so an indented first line of a body keeps its indent.
// Text made of nothing but line breaks becomes empty.
QString trimmedLineBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && QHUnicode::isNewline(text[start].unicode()))
        ++start;
    while (end > start && QHUnicode::isNewline(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

// Group 1 is the picture's label and group 2 its file name, still percent-encoded:
// "![Cat](../Images/Media/cat%201.png)" gives "Cat" and "cat%201.png". Decode group 2 before
// comparing it with names on disk.
const QHRegex &picturePattern()
{
    static const QHRegex pattern(QStringLiteral("!\\[([^\\]]*)\\]\\(\\.\\./Images/Media/([^)]+)\\)"));
    return pattern;
}

// Maps a front matter key to the field that holds it, so that the parser can assign through the
// pointer. Keys are matched with their case, and null means the parser drops the line. The pointer
// is good only as long as the front matter it was given.
std::optional<QString> *textField(FrontMatter &frontMatter, const QString &key)
{
    if (key == u"type")
        return &frontMatter.type;
    if (key == u"title")
        return &frontMatter.title;
    if (key == u"date")
        return &frontMatter.date;
    if (key == u"createdAt")
        return &frontMatter.createdAt;
    if (key == u"status")
        return &frontMatter.status;
    if (key == u"priority")
        return &frontMatter.priority;
    if (key == u"completed")
        return &frontMatter.completed;
    if (key == u"phone")
        return &frontMatter.phone;
    if (key == u"contact")
        return &frontMatter.contact;
    if (key == u"category")
        return &frontMatter.category;
    if (key == u"memoryJog")
        return &frontMatter.memoryJog;
    return nullptr;
}

// A later list under the same key replaces the earlier one, and lists under other keys are
// dropped.
void setList(FrontMatter &frontMatter, const QString &key, const QStringList &items)
{
    if (key == u"tags")
        frontMatter.tags = items;
    else if (key == u"organisations")
        frontMatter.organisations = items;
}

bool isListItem(const QString &line)
{
    // An item with nothing after its dash trims to "-" and would fail the last test, so the raw
    // line is tested first. The last test accepts other indents, including none.
    return line.startsWith(QStringLiteral("  - ")) || line.startsWith(QStringLiteral("  -\t"))
        || trimmedWhitespace(line).startsWith(QStringLiteral("- "));
}

// Cuts the fraction out, has the rest parsed as a plain internet date and adds the fraction back.
// Text without a fraction gives nothing, which lets parseDate go on to its next form.
std::optional<QDateTime> fractionalInternetDateTime(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})\\.(\\d+)(Z|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QDateTime> whole = QHInternetDateTime::parse(match.captured(1) + match.captured(3));
    if (!whole)
        return std::nullopt;
    // Padding before the cut gives three digits whatever the length: "5" becomes "500", "05"
    // becomes "050" or 50 ms, and "123456" is cut to "123".
    const int milliseconds = (match.captured(2) + QStringLiteral("00")).left(3).toInt();
    return whole->addMSecs(milliseconds);
}

// Selects notes that have a day, either in the trash or out of it. The callers dereference
// dailyDate without a check, so the notNull condition must stay.
QHFetchDescriptor<QHNote> dailyNotes(bool trashed)
{
    return { QHPredicate::notNull(QStringLiteral("dailyDate"))
            && QHPredicate::equal(QStringLiteral("isTrashed"), trashed),
        {}, std::nullopt };
}

} // namespace

const QSet<QString> &QHCapacitiesImporter::ignoredExportFolders()
{
    // collectEntries passes over these folders, matching names with their case. "Images" is here
    // because its files are not notes; imageCandidates reads them separately.
    static const QSet<QString> names { QStringLiteral("Collections"), QStringLiteral("Queries"),
        QStringLiteral("PDFs"), QStringLiteral("Files"), QStringLiteral("Weblinks"), QStringLiteral("Images"),
        QStringLiteral("Tables") };
    return names;
}

QString QHCapacitiesImporter::effectiveRoot(const QString &chosenFolder)
{
    const QString notes = QDir(chosenFolder).filePath(QStringLiteral("Notes"));
    // Steps down into "Notes" only when it holds one of the two known folders. A chosen folder
    // that merely has some folder called "Notes" stays the root itself.
    if (isRealFolder(notes)
        && (exists(QDir(notes).filePath(dailyNotesFolder))
            || exists(QDir(notes).filePath(QStringLiteral("AtomicNotes")))))
        return notes;
    return chosenFolder;
}

// Looks exactly one level down: Markdown files directly inside the root's folders, not files in
// the root or in deeper folders. Files that fail a check are left out without an error.
QList<QHCapacitiesEntry> QHCapacitiesImporter::collectEntries(const QString &rootURL)
{
    QList<QHCapacitiesEntry> entries;
    for (const QString &folder : children(rootURL)) {
        const QString folderName = lastComponent(folder);
        if (!isRealFolder(folder) || ignoredExportFolders().contains(folderName))
            continue;
        for (const QString &file : children(folder)) {
            if (QFileInfo(file).suffix().toLower() != u"md")
                continue;
            // Links, pipes and files too large for any body are refused unread.
            const QHImportEngine::TextRead read = QHImportEngine::readText(file, QHImportEngine::Decoding::utf8);
            if (read.failure != QHImportEngine::TextRead::Failure::none)
                continue;
            auto [frontMatter, body] = parseFrontMatter(read.text);
            // A file with front matter but no text is left out, unless it lies in the daily notes
            // folder.
            if (QHUnicode::trimmedWhitespaceAndNewlines(body).isEmpty() && folderName != dailyNotesFolder)
                continue;
            // Counting graphemes is the slow part. A text never has more graphemes than UTF-16
            // units, so a body whose size is within the limit needs no count.
            if (body.size() > QHImportEngine::maxBodyCharacters
                && QHUnicode::graphemeCount(body) > QHImportEngine::maxBodyCharacters)
                continue;
            entries << QHCapacitiesEntry { file, folderName, std::move(frontMatter), std::move(body) };
        }
    }
    return entries;
}

QStringList QHCapacitiesImporter::imageCandidates(const QString &rootURL)
{
    const QString images = QDir(rootURL).filePath(QStringLiteral("Images"));
    // "Images" is checked here and "Media" by children, so neither level is entered through a
    // link.
    if (!isRealFolder(images))
        return {};
    QStringList candidates;
    for (const QString &file : children(QDir(images).filePath(QStringLiteral("Media")))) {
        if (QHImportEngine::isPlainFile(file)
            && QHImportEngine::allowedAttachmentExtensions().contains(QFileInfo(file).suffix().toLower()))
            candidates << file;
    }
    return candidates;
}

QHCapacitiesImporter::AttachmentPlan QHCapacitiesImporter::planAttachments(
    const QList<QHCapacitiesEntry> &entries, const QStringList &candidates)
{
    // Keyed by bare file name, because that is all a picture link in the text carries after the
    // fixed folder part.
    QHash<QString, QString> byName;
    for (const QString &candidate : candidates)
        byName.insert(lastComponent(candidate), candidate);
    AttachmentPlan plan;
    if (!picturePattern().isValid())
        return plan;
    QSet<QString> seen;
    for (const QHCapacitiesEntry &entry : entries) {
        for (const QHRegex::Match &match : picturePattern().allMatches(entry.body)) {
            if (match.group(2).location < 0)
                continue;
            const auto source = byName.constFind(QHImportEngine::percentDecoded(match.captured(entry.body, 2)));
            if (source == byName.cend()) {
                // Counts links, not files: a body that shows a.png twice and a missing b.png twice
                // gives one source and an unresolved count of 2.
                ++plan.unresolvedCount;
                continue;
            }
            // A picture used by several notes is copied once; the sources keep the order of first
            // use.
            if (!seen.contains(*source)) {
                seen.insert(*source);
                plan.sources << *source;
            }
        }
    }
    return plan;
}

QSet<QString> QHCapacitiesImporter::existingTitles(QHModelContext &context)
{
    QSet<QString> titles;
    try {
        // A failed fetch is swallowed here and in the two lookups below, so an unreadable index
        // looks the same to the caller as one without notes.
        for (const std::shared_ptr<QHNote> &note : context.fetch<QHNote>())
            titles.insert(note->title());
    } catch (const QHError &) {
    }
    return titles;
}

QHash<QString, QString> QHCapacitiesImporter::existingDailyNotes(QHModelContext &context)
{
    QHash<QString, QString> notes;
    try {
        for (const std::shared_ptr<QHNote> &note : context.fetch<QHNote>(dailyNotes(false))) {
            const std::optional<QString> file = note->fileURL();
            // Without a file there is nothing an import could update, so such a note does not
            // claim its day.
            if (!file)
                continue;
            const QString key = QHDailyNoteService::dayKeyForStored(*note->dailyDate());
            // When several notes share a day, the first one fetched is the one the import will
            // change.
            if (!notes.contains(key))
                notes.insert(key, *file);
        }
    } catch (const QHError &) {
    }
    return notes;
}

// importDailyEntry uses these days so that it does not create a new note for a day whose note is
// in the trash.
QSet<QString> QHCapacitiesImporter::trashedDailyDays(QHModelContext &context)
{
    QSet<QString> days;
    try {
        for (const std::shared_ptr<QHNote> &note : context.fetch<QHNote>(dailyNotes(true)))
            days.insert(QHDailyNoteService::dayKeyForStored(*note->dailyDate()));
    } catch (const QHError &) {
    }
    return days;
}

// Splits a text into its fields and its body. Without a front matter block the fields stay unset
// and the whole text, untouched, is the body. With one, the body also loses the line breaks around
// it.
std::pair<QHCapacitiesFrontMatter, QString> QHCapacitiesImporter::parseFrontMatter(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    const std::optional<qsizetype> end = QHImportEngine::frontMatterEnd(lines);
    if (!end)
        return { {}, text };
    const qsizetype closing = *end;

    FrontMatter frontMatter;
    // A key that had no value on its own line, collecting the list items below it. For "tags:", "
    // - a", "  - b", "date: 2024-05-01" the items a and b gather here, and the date line stores
    // them as the tags.
    std::optional<std::pair<QString, QStringList>> pending;
    const auto close = [&] {
        if (pending)
            setList(frontMatter, pending->first, pending->second);
        pending.reset();
    };
    for (qsizetype index = 1; index < closing; ++index) {
        const QString &line = lines.at(index);
        if (isListItem(line)) {
            // Items with no open key above them are ignored. mid(2) drops the dash and the blank
            // after it.
            if (pending)
                pending->second << QHImportEngine::stripYAMLQuotes(trimmedWhitespace(trimmedWhitespace(line).mid(2)));
            continue;
        }
        close();
        // Only the first colon separates key from value, so "createdAt: 2024-05-01T10:00:00Z"
        // keeps the colons of its time.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = trimmedWhitespace(line.left(colon));
        const QString value = trimmedWhitespace(line.mid(colon + 1));
        if (const std::optional<QStringList> list = QHImportEngine::inlineList(value)) {
            setList(frontMatter, key, *list);
            continue;
        }
        if (value.isEmpty()) {
            // Nothing is stored yet: the next line that is not a list item closes the key, with an
            // empty list if no items came.
            pending = std::pair { key, QStringList() };
            continue;
        }
        const QString unquoted = QHImportEngine::stripYAMLQuotes(value);
        // Leaves the field unset, so later code can tell a missing value by the optional alone.
        if (unquoted.isEmpty() || unquoted == u"null")
            continue;
        // The field is a list, so a single value becomes a list of one.
        if (key == u"collections")
            frontMatter.collections = QStringList { unquoted };
        else if (std::optional<QString> *field = textField(frontMatter, key))
            *field = unquoted;
    }
    // A list at the very end of the block has no following key to close it.
    close();
    return { frontMatter, trimmedLineBreaks(lines.mid(closing + 1).join(u'\n')) };
}

std::optional<QDateTime> QHCapacitiesImporter::parseDate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty() || *text == u"null")
        return std::nullopt;
    // The form with a fraction comes first, then the plain date and time, and last a bare day,
    // read as UTC. Text that fits none gives nothing.
    if (const std::optional<QDateTime> date = fractionalInternetDateTime(*text))
        return date;
    if (const std::optional<QDateTime> date = QHInternetDateTime::parse(*text))
        return date;
    return QHDateOnly::utc().date(*text);
}

std::optional<QHCapacitiesImporter::DailyDay> QHCapacitiesImporter::dailyDay(const std::optional<QString> &date)
{
    if (!date)
        return std::nullopt;
    qsizetype start = 0;
    qsizetype end = date->size();
    const auto quote = [](QChar c) { return c == u'\'' || c == u'"'; };
    while (start < end && quote(date->at(start)))
        ++start;
    while (end > start && quote(date->at(end - 1)))
        --end;
    // Ten characters are the length of a bare day, so a quoted "2024-05-01T08:30:00Z" is read as
    // 2024-05-01 and its time is dropped.
    const std::optional<QDateTime> day = QHDateOnly::utc().date(QHUnicode::leftGraphemes(date->mid(start, end - start), 10));
    if (!day)
        return std::nullopt;
    // The key comes from the same function as the keys of existingDailyNotes and trashedDailyDays;
    // importDailyEntry's lookups depend on the two matching.
    return DailyDay { *day, QHDailyNoteService::dayKeyForStored(*day) };
}

QHCapacitiesScan QHCapacitiesImporter::scan(const QString &chosenFolder)
{
    QHCapacitiesScan scan;
    // Must come first, since the entries and pictures are both looked for below this root.
    scan.rootURL = effectiveRoot(chosenFolder);
    scan.entries = collectEntries(scan.rootURL);
    scan.imageCandidates = imageCandidates(scan.rootURL);
    // Only the number is kept; performImport makes the plan again from the entries it is given.
    scan.usedImageCount = int(planAttachments(scan.entries, scan.imageCandidates).sources.size());
    // If the index cannot be opened, the scan still returns what it found in the folder.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        scan.existingTitles = existingTitles(*context);
        scan.existingDailyNotes = existingDailyNotes(*context);
        scan.trashedDailyDays = trashedDailyDays(*context);
    } catch (const QHError &) {
    }
    return scan;
}

// ---- Text ----

QString QHCapacitiesImporter::convertLinks(const QString &text)
{
    // "[Plan](../AtomicNotes/My%20Plan.md)" becomes "[[My Plan]]": the target is the decoded file
    // name, and the label "Plan" is dropped.
    static const QHRegex pattern(QStringLiteral("\\[([^\\]]*)\\]\\(\\.\\./[^/]+/([^)]+)\\.md\\)"));
    return QHImportEngine::replacingMatches(text, pattern, [&](const QHRegex::Match &match) {
        return std::optional<QString>(
            QStringLiteral("[[") + QHImportEngine::percentDecoded(match.captured(text, 2)) + QStringLiteral("]]"));
    });
}

QString QHCapacitiesImporter::rewriteImagePaths(const QString &text, const QHash<QString, QString> &importedImages)
{
    // The case when no picture was copied, for instance without an attachments directory.
    if (importedImages.isEmpty())
        return text;
    return QHImportEngine::replacingMatches(text, picturePattern(), [&](const QHRegex::Match &match) {
        const auto name = importedImages.constFind(QHImportEngine::percentDecoded(match.captured(text, 2)));
        // A picture that has no copy gets no replacement text.
        if (name == importedImages.cend())
            return std::optional<QString>();
        return std::optional<QString>(QHImportEngine::attachmentReference(*name, match.captured(text, 1)));
    });
}

// Turns the heading of a task's note into a checkbox line. "# Call" with status "Done", completed
// "2024-05-01T10:00:00Z" and priority "High" becomes "- [x] Call done:2024-05-01 priority:high". A
// body that does not open with a "# " heading is returned as it was.
QString QHCapacitiesImporter::convertTask(const QString &body, const FrontMatter &frontMatter)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(body);
    if (trimmed.isEmpty())
        return body;
    QStringList lines = trimmed.split(u'\n');
    const QString first = trimmedWhitespace(lines.first());
    if (!first.startsWith(QStringLiteral("# ")))
        return body;
    const QString task = trimmedWhitespace(first.mid(2));
    const std::optional<QString> &status = frontMatter.status;
    // A missing or unknown status falls through to the open box.
    const QString box = status == u"Done"      ? QStringLiteral("- [x] ")
        : status == u"In Progress"              ? QStringLiteral("- [/] ")
                                                : QStringLiteral("- [ ] ");
    QString line = box + task;
    if (status == u"Done" && frontMatter.completed)
        line += QStringLiteral(" done:") + frontMatter.completed->left(10);
    // The parser drops only a lower-case "null", so "Null" or "NULL" can still arrive here.
    if (frontMatter.priority && !frontMatter.priority->isEmpty() && frontMatter.priority->toLower() != u"null")
        line += QStringLiteral(" priority:") + frontMatter.priority->toLower();
    lines.first() = line;
    return lines.join(u'\n');
}

namespace {

QString cleanedPhone(const QString &phone)
{
    // Works on whole scalars, so a character stored as a surrogate pair is judged as one.
    // Invisible control and format characters go; digits, spaces and "+" stay.
    std::u32string scalars = QHUnicode::toScalars(phone);
    std::erase_if(scalars, [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Other_Control || category == QChar::Other_Format || c == 0x200E || c == 0x200F
            || c == 0x202A || c == 0x202C;
    });
    return QHUnicode::fromScalars(scalars);
}

// Gives the label of the first Markdown link, so "[Mail](x)" becomes "Mail" and text around the
// link is dropped. Without a link the value is returned unchanged.
QString contactText(const QString &contact)
{
    static const QHRegex pattern(QStringLiteral("\\[([^\\]]+)\\]\\([^)]+\\)"));
    if (!pattern.isValid())
        return contact;
    const std::optional<QHRegex::Match> match = pattern.firstMatch(contact);
    if (!match || match->group(1).location < 0)
        return contact;
    return match->captured(contact, 1);
}

} // namespace

QString QHCapacitiesImporter::convertPerson(const QString &body, const FrontMatter &frontMatter)
{
    QStringList labels;
    const auto present = [](const std::optional<QString> &value) { return value && !value->isEmpty(); };
    if (present(frontMatter.phone))
        labels << QStringLiteral("**Phone:** ") + cleanedPhone(*frontMatter.phone);
    if (present(frontMatter.contact))
        labels << QStringLiteral("**Email:** ") + contactText(*frontMatter.contact);
    if (present(frontMatter.category))
        labels << QStringLiteral("**Category:** ") + *frontMatter.category;
    if (!frontMatter.organisations.isEmpty())
        labels << QStringLiteral("**Organisations:** ") + frontMatter.organisations.join(QStringLiteral(", "));
    if (present(frontMatter.memoryJog))
        labels << QStringLiteral("**Memory Jog:** ") + *frontMatter.memoryJog;
    if (labels.isEmpty())
        return body;
    // The blank line before "---" is needed: directly below text, Markdown reads it as a heading
    // underline instead of a rule.
    const QString block = labels.join(u'\n') + QStringLiteral("\n\n---\n");
    const QStringList lines = QHUnicode::trimmedWhitespaceAndNewlines(body).split(u'\n');
    // The labels go below the heading so that the title stays the first line. split yields at
    // least one line, so first() also holds for an empty body.
    if (trimmedWhitespace(lines.first()).startsWith(QStringLiteral("# ")))
        return lines.first() + QStringLiteral("\n\n") + block + u'\n' + trimmedLineBreaks(lines.mid(1).join(u'\n'));
    return block + u'\n' + body;
}

// Lower-cases the text and puts dashes at word starts: "AtomicNotes" gives "atomic-notes". It goes
// by grapheme, so a letter and its combining marks stay together.
QString QHCapacitiesImporter::kebabCase(const QString &text)
{
    QString result;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    bool previousLower = false;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; start = end, end = graphemes.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        const char32_t first = QHUnicode::toScalars(character).front();
        if (character == u" " || character == u"_") {
            // Neighbouring spaces and underscores give one dash, so "a _b" becomes "a-b".
            if (!result.endsWith(u'-'))
                result += u'-';
        } else {
            // Only a capital after a lower-case letter starts a word, which keeps "PDFs" as "pdfs"
            // and not "p-d-fs".
            if (QChar::isUpper(first) && previousLower)
                result += u'-';
            result += character.toLower();
        }
        previousLower = QChar::isLower(first);
    }
    return result;
}

// Builds one nested tag, not one per entry: folder "AtomicNotes" with the tags "Work" and "Big
// Idea" gives "imported/capacities/atomic-notes/work/big-idea". The order of the tags therefore
// matters.
QString QHCapacitiesImporter::tagPath(const QString &folderName, const QStringList &tags)
{
    QStringList parts { QStringLiteral("imported"), QStringLiteral("capacities"), kebabCase(folderName) };
    for (const QString &tag : tags)
        if (!tag.isEmpty())
            parts << kebabCase(tag);
    return parts.join(u'/');
}

// ---- The run ----

namespace {

// What the picture step hands on. It is filled once and then shared as const by the items of the
// run.
struct Copied {
    // By file name in the export: the name of its copy.
    QHash<QString, QString> names;
    int pictures = 0;
};

// What the days of a run share, touched by one item at a time.
struct Days {
    DailyConflictMode mode = DailyConflictMode::append;
    // Day key to note file. It grows during the run, so a second entry for a day finds the note
    // the first one made.
    QHash<QString, QString> existing;
    QSet<QString> trashed;
    // Holds the picture and daily counts while the run goes on; the number of notes and the errors
    // are filled in at its end.
    ImportResult counts;
};

// Keeps an appended section from bringing a second title into the note. Text that is only a title
// becomes empty, which importDailyEntry checks for.
QString strippingLeadingTitle(const QString &text)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(text);
    const QStringList lines = trimmed.split(u'\n');
    if (trimmedWhitespace(lines.first()).startsWith(QStringLiteral("# ")))
        return trimmedLineBreaks(lines.mid(1).join(u'\n'));
    return trimmed;
}

QString appendingImportedSection(const QString &body, const QString &addition)
{
    // Trimming first leaves exactly one blank line above the new heading, however the old body
    // ended.
    return trimmedLineBreaks(body) + QStringLiteral("\n\n## Imported from Capacities\n\n") + addition + u'\n';
}

// Prefers the creation time, then the entry's day, and falls back to the present moment.
QDateTime createdDate(const FrontMatter &frontMatter)
{
    if (const std::optional<QDateTime> date = parseDate(frontMatter.createdAt))
        return *date;
    return parseDate(frontMatter.date).value_or(QDateTime::currentDateTimeUtc());
}

// The conversion that ordinary and daily notes share; prepareNote adds the steps for tasks and
// people afterwards.
QString convertedText(const QHCapacitiesEntry &entry, const Copied &copied, bool collapseParagraphs)
{
    QString text = rewriteImagePaths(convertLinks(entry.body), copied.names);
    if (collapseParagraphs)
        text = QHImportEngine::collapseMarkdownParagraphs(text);
    return text;
}

QHImportEngine::Prepared prepareNote(const QHCapacitiesEntry &entry, const Copied &copied, bool collapseParagraphs)
{
    QString text = convertedText(entry, copied, collapseParagraphs);
    if (entry.folderName == u"Tasks")
        text = convertTask(text, entry.frontMatter);
    else if (entry.folderName == u"People")
        text = convertPerson(text, entry.frontMatter);
    // The tag follows the folder's conversion, since convertTask and convertPerson look at how the
    // text begins and rebuild it.
    text = QHImportEngine::appendTagToBody(text, tagPath(entry.folderName, entry.frontMatter.tags));
    QHImportEngine::Prepared prepared;
    prepared.title = entry.title();
    prepared.baseName = QFileInfo(entry.url).completeBaseName();
    prepared.created = createdDate(entry.frontMatter);
    // Taken last, so that the facts describe the final text with its tag.
    prepared.facts = std::make_shared<const QHImportNoteFacts>(QHImportNoteFacts::of(text));
    return prepared;
}

// Creates the note of a day or changes the one that is there, by the chosen mode. Failures return
// a reason; a day that is skipped or in the trash returns an empty result and shows up only in the
// counts.
QHImportEngine::ItemResult importDailyEntry(
    const QHCapacitiesEntry &entry, QString text, Days &days, QHImportWriter &writer)
{
    const QString name = QFileInfo(entry.url).fileName();
    const auto failed = [&](const QString &reason) {
        return QHImportEngine::ItemResult { false, { { name, reason } } };
    };
    const auto written = [&] {
        ++days.counts.dailyNotes;
        return QHImportEngine::ItemResult { true, {} };
    };
    if (!entry.frontMatter.date)
        return failed(QStringLiteral("No date in front matter"));
    const std::optional<DailyDay> day = dailyDay(entry.frontMatter.date);
    if (!day)
        return failed(QStringLiteral("Invalid date: ") + *entry.frontMatter.date);
    QStringList tags;
    for (const QString &tag : entry.frontMatter.tags)
        if (!tag.isEmpty())
            tags << kebabCase(tag);
    // Unlike tagPath this leaves out the folder name, and an entry without tags gets no tag at
    // all.
    if (!tags.isEmpty())
        text = QHImportEngine::appendTagToBody(text, tagPrefix + tags.join(u'/'));

    const QString location = QHImportEngine::dailyNoteURL(day->key, writer.context().destinationFolder);
    std::optional<QString> existing;
    // The known file wins, because the day's note may lie under another path than the usual one.
    // The look at the disk catches a file the map does not list, which would otherwise be taken
    // for a free day.
    if (const auto known = days.existing.constFind(day->key); known != days.existing.cend())
        existing = *known;
    else if (exists(location))
        existing = location;

    if (!existing) {
        // The trash matters only when the day has no live note; otherwise the conflict mode
        // decides.
        if (days.trashed.contains(day->key)) {
            ++days.counts.dailyNotesInTrash;
            return {};
        }
        if (!writer.writeImportedNote(text, day->key, day->key, createdDate(entry.frontMatter),
                QHImportWriter::DailyNote { day->date, day->key }))
            return failed(QStringLiteral("Write failed"));
        // Sends a later entry for the same day through the conflict mode: in append mode the
        // second of two files for 2024-05-01 is added to the note the first one created.
        days.existing.insert(day->key, location);
        return written();
    }
    QHDailyNoteService::BodyTransform transform;
    switch (days.mode) {
    case DailyConflictMode::skip:
        ++days.counts.dailyNotesSkipped;
        return {};
    case DailyConflictMode::overwrite:
        // Ignores the old body, so the imported text takes its place entirely.
        transform = [text](const QString &) { return std::optional<QString>(text); };
        break;
    case DailyConflictMode::append: {
        const QString addition = strippingLeadingTitle(text);
        // Nothing but a title was left, so the existing note is not touched and no count changes.
        if (addition.isEmpty())
            return {};
        // The lambda receives the body to extend as its argument, so the old text need not be read
        // here.
        transform = [addition](const QString &body) {
            return std::optional<QString>(appendingImportedSection(body, addition));
        };
        break;
    }
    }
    try {
        QHDailyNoteService::updateBody(*existing, transform);
    } catch (const QHError &error) {
        return failed(QStringLiteral("Write failed: ") + error.errorDescription());
    }
    return written();
}

} // namespace

void QHCapacitiesImporter::performImport(const QList<QHCapacitiesEntry> &entries,
    const QStringList &imageCandidates, DailyConflictMode conflictMode,
    const QHash<QString, QString> &existingDailyNotes, const QSet<QString> &trashedDailyDays,
    bool collapseParagraphs, QHImportContext &importContext, QHImportServices::Progress progress,
    QHImportServices::Completion<ImportResult> completion)
{
    // Shared ownership, because the steps below run after this function's own variables may be
    // gone.
    auto days = std::make_shared<Days>();
    days->mode = conflictMode;
    days->existing = existingDailyNotes;
    days->trashed = trashedDailyDays;
    // Copied out so that the picture step needs only this value and not the import context.
    const std::optional<QString> attachments = importContext.attachmentsDirectory;
    QHImportRun::startAfter(
        importContext,
        [entries, imageCandidates, attachments] {
            auto copied = std::make_shared<Copied>();
            if (attachments) {
                const QHash<QString, QString> bySource = QHImportEngine::copyAttachments(
                    planAttachments(entries, imageCandidates).sources, *attachments);
                // The copies come back keyed by full source path, but links in the text hold only
                // file names, so they are keyed anew.
                for (auto it = bySource.cbegin(); it != bySource.cend(); ++it)
                    copied->names.insert(lastComponent(it.key()), it.value());
                copied->pictures = int(bySource.size());
            }
            return std::shared_ptr<const Copied>(std::move(copied));
        },
        [entries, collapseParagraphs, days](const std::shared_ptr<const Copied> &copied) {
            days->counts.pictures = copied->pictures;
            QList<QHImportRun::Item> items;
            for (const QHCapacitiesEntry &entry : entries) {
                const QString name = QFileInfo(entry.url).fileName();
                if (entry.isDailyNote()) {
                    // The prepare step is left empty and the text is converted while writing,
                    // where the shared days may be read and changed.
                    items << QHImportRun::Item { name, {},
                        [entry, copied, collapseParagraphs, days](const QHImportEngine::Prepared &, QHImportWriter &writer) {
                            return importDailyEntry(
                                entry, convertedText(entry, *copied, collapseParagraphs), *days, writer);
                        } };
                    continue;
                }
                // The prepare step captures only its own entry and constant data, never the shared
                // days.
                items << QHImportRun::Item { name,
                    [entry, copied, collapseParagraphs] { return prepareNote(entry, *copied, collapseParagraphs); },
                    [name](const QHImportEngine::Prepared &prepared, QHImportWriter &writer) {
                        return QHImportEngine::writePrepared(prepared, name, writer);
                    } };
            }
            return items;
        },
        std::move(progress),
        [days, completion = std::move(completion)](const QHImportBatchResult &batch) {
            ImportResult result = days->counts;
            // A written daily note is reported as imported too, so it is taken off here: 10
            // imported with 3 daily notes leaves 7 notes.
            result.notes = batch.importedCount - result.dailyNotes;
            result.errors = batch.errors;
            if (completion)
                completion(result);
        });
}
