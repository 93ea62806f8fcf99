#include "QHFileFrontMatter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHIndentationReading.h"
#include "QHCore/NoteFormat/QHLineEnds.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHUnicode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString kDelimiter = QStringLiteral("---");

// Every key the reader gives a meaning of its own; another "qh-" key is kept as it stood.
const QSet<QString> &knownApplicationKeys()
{
    static const QSet<QString> keys
        = { QStringLiteral("id"), QStringLiteral("created"), QStringLiteral("title"), QStringLiteral("qh-folded"),
              QStringLiteral("qh-cursor"), QStringLiteral("qh-daily"), QStringLiteral("qh-tasks"),
              QStringLiteral("qh-name-locked"), QStringLiteral("qh-favourite"), QStringLiteral("qh-archived"),
              QStringLiteral("qh-book"), QStringLiteral("qh-hash"), QStringLiteral("qh-tag-rank") };
    return keys;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The space separators are all in the Basic Multilingual Plane, so code units can be tested alone.
bool isWhite(QChar c)
{
    return QHUnicode::isWhitespace(c.unicode());
}

bool isLineBreak(QChar c)
{
    return QHUnicode::isNewline(c.unicode());
}

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text[begin]))
        ++begin;
    while (end > begin && isWhite(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimmed(QStringView text)
{
    return trimmedView(text).toString();
}

bool isBlank(QStringView line)
{
    return trimmedView(line).isEmpty();
}

qsizetype indentationWidth(QStringView line)
{
    qsizetype width = 0;
    while (width < line.size() && isSpaceOrTab(line[width]))
        ++width;
    return width;
}

std::optional<QDateTime> parseInternetDateTimeWithFraction(QStringView text)
{
    constexpr qsizetype fractionStart = 19;
    if (text.size() <= fractionStart || text[fractionStart] != u'.')
        return QHInternetDateTime::parse(text);
    qsizetype end = fractionStart + 1;
    int milliseconds = 0;
    int scale = 100;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
        milliseconds += (text[end].unicode() - u'0') * scale;
        scale /= 10;
        ++end;
    }
    if (end == fractionStart + 1)
        return std::nullopt;
    const QString whole = text.first(fractionStart).toString() + text.sliced(end).toString();
    const auto date = QHInternetDateTime::parse(whole);
    if (!date)
        return std::nullopt;
    return date->addMSecs(milliseconds);
}

// An RFC 3339 date-time with seconds and a zone designator. Fractions of a second, which other
// tools write, are read too (to the millisecond); the writer never writes them.
std::optional<QDateTime> parseCreated(QStringView text)
{
    const auto date = parseInternetDateTimeWithFraction(text);
    // An offset can carry a date past the years a date-time can be written with.
    if (!date || date->date().year() < 1 || date->date().year() > 9999)
        return std::nullopt;
    return date;
}

// Swift-style split: empty pieces are skipped and do not count toward the limit; what follows
// the last counted split is one piece, colons and all.
QList<QStringView> splitPieces(QStringView text, QChar separator, int maxSplits)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != separator)
            continue;
        if (i > start) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
            if (pieces.size() == maxSplits)
                break;
        } else {
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces.append(text.sliced(start));
    return pieces;
}

// ---- Block lists ----

std::optional<QString> unquoteListItem(QStringView raw)
{
    const QStringView text = trimmedView(raw);
    if (text.isEmpty())
        return std::nullopt;
    if (text[0] == u'"') {
        QString item;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\\') {
                if (i + 1 >= text.size())
                    return std::nullopt;
                item.append(text[++i]);
            } else if (c == u'"') {
                if (i != text.size() - 1)
                    return std::nullopt;
                return item;
            } else {
                item.append(c);
            }
        }
        return std::nullopt;
    }
    if (text[0] == u'\'') {
        if (text.size() < 2 || text.back() != u'\'')
            return std::nullopt;
        const QStringView inner = text.sliced(1, text.size() - 2);
        QString item;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\'') {
                if (i + 1 < inner.size() && inner[i + 1] == u'\'') {
                    item.append(u'\'');
                    ++i;
                    continue;
                }
                return std::nullopt;
            }
            item.append(inner[i]);
        }
        return item;
    }
    static const QString rejectedFirst = QStringLiteral("-?:,[]{}#&*!|>%@`");
    if (rejectedFirst.contains(text[0]))
        return std::nullopt;
    if (text.contains(u": ") || text.contains(u" #") || text.endsWith(u':'))
        return std::nullopt;
    return text.toString();
}

QString quoteListItem(const QString &item)
{
    bool quote = item.isEmpty();
    if (!quote) {
        static const QString special = QStringLiteral("-?:,[]{}#&*!|>%@`\"'");
        const QChar first = item.front();
        const QChar last = item.back();
        static const QStringList words
            = { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"), QStringLiteral("no"),
                  QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("null"), QStringLiteral("~") };
        quote = special.contains(first) || isWhite(first) || isLineBreak(first) || isWhite(last) || isLineBreak(last)
            || item.contains(u": ") || item.contains(u" #") || item.endsWith(u':') || words.contains(item.toLower())
            || QHPropertyValueText::plainNumber(item).has_value();
    }
    if (!quote)
        return item;
    QString escaped = item;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

struct BlockList {
    QStringList items;
    QString prefix;
};

std::optional<BlockList> readBlockList(const QStringList &lines)
{
    BlockList list;
    bool havePrefix = false;
    for (const QString &line : lines) {
        if (isBlank(line))
            continue;
        qsizetype at = indentationWidth(line);
        if (!QStringView(line).sliced(at).startsWith(u"- "))
            return std::nullopt;
        at += 2;
        while (at < line.size() && line[at] == u' ')
            ++at;
        const QString prefix = line.left(at);
        if (!havePrefix) {
            list.prefix = prefix;
            havePrefix = true;
        } else if (prefix != list.prefix) {
            return std::nullopt;
        }
        auto item = unquoteListItem(QStringView(line).sliced(at));
        if (!item)
            return std::nullopt;
        list.items.append(*item);
    }
    if (list.items.isEmpty())
        return std::nullopt;
    return list;
}

// ---- Reading ----

// The line of the text from `pos` on, its break left out; `pos` moves past the break. Returns
// false once the text holds no further line. Every line-break character ends a line, but CR LF is
// one break: files written on other systems must not gain an empty line after every line.
bool nextLine(QStringView text, qsizetype &pos, bool &more, QStringView &line)
{
    if (!more)
        return false;
    const qsizetype n = text.size();
    qsizetype i = pos;
    while (i < n && !isLineBreak(text[i]))
        ++i;
    line = text.sliced(pos, i - pos);
    more = i < n;
    if (more && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
        ++i;
    pos = more ? i + 1 : n;
    return true;
}

// Whether the text holds a line break other than a line feed.
bool hasOtherLineBreaks(QStringView text)
{
    return qhLineBreaks(text).others;
}

// The text with every line break (CR LF as one) made a line feed; text with line feeds alone
// comes back as it is.
QString withLineFeeds(QStringView text)
{
    if (!hasOtherLineBreaks(text))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            out.append(c);
            continue;
        }
        out.append(u'\n');
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return out;
}

// The break that ended the line just read by nextLine, which left `pos` past it.
QStringView breakAfter(QStringView text, QStringView line, qsizetype pos)
{
    const qsizetype end = line.data() - text.data() + line.size();
    return text.sliced(end, pos - end);
}

// The front-matter block at the start of a text: its lines from the opening delimiter to the
// closing one, and the text after them. The body after the block is never cut into lines, so a
// large note costs little more than its block.
struct Block {
    QStringList lines;
    // The break after each line as the file has it; none after a closing line that ends the text.
    QList<QStringView> ends;
    qsizetype closing = -1; // index of the closing delimiter line
    QStringView rest; // what follows the closing line's break
    bool hasRest = false; // whether a break ends the closing line

    // The blank lines between the block and the body, each with its break, and where the body's
    // first line starts in `rest` (-1 when only blank lines follow).
    qsizetype bodyStart(QString *blanks = nullptr) const
    {
        qsizetype pos = 0;
        bool more = hasRest;
        QStringView line;
        qsizetype start = pos;
        while (nextLine(rest, pos, more, line)) {
            if (!isBlank(line))
                return start;
            if (blanks)
                blanks->append(rest.sliced(start, pos - start));
            start = pos;
        }
        return -1;
    }
};

std::optional<Block> findBlock(const QString &text)
{
    Block block;
    qsizetype pos = 0;
    bool more = true;
    QStringView line;
    nextLine(text, pos, more, line);
    if (trimmedView(line) != kDelimiter)
        return std::nullopt;
    block.lines.append(line.toString());
    block.ends.append(breakAfter(text, line, pos));
    while (nextLine(text, pos, more, line)) {
        block.lines.append(line.toString());
        block.ends.append(breakAfter(text, line, pos));
        if (trimmedView(line) == kDelimiter) {
            block.closing = block.lines.size() - 1;
            block.hasRest = more;
            block.rest = QStringView(text).sliced(pos);
            return block;
        }
    }
    return std::nullopt;
}

// Only the blank lines before the body go: the indentation of its first line is the user's.
QString bodyOf(const Block &block)
{
    const qsizetype first = block.bodyStart();
    if (first < 0)
        return {};
    return QHFileFrontMatter::spacesToTabs(withLineFeeds(block.rest.sliced(first)));
}

QList<QHFileFrontMatter::Entry> entriesOf(const Block &block)
{
    return QHFileFrontMatter::splitEntries(block.lines.mid(1, block.closing - 1));
}

// ---- Writing ----

// Order of the platform's string comparison: Unicode scalars of the canonical forms.
std::vector<QString> sortedKeys(const QList<QString> &keys)
{
    std::vector<std::pair<std::u32string, QString>> decorated;
    decorated.reserve(keys.size());
    for (const QString &key : keys)
        decorated.emplace_back(QHUnicode::toScalars(QHUnicode::canonical(key)), key);
    std::stable_sort(
        decorated.begin(), decorated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QString> out;
    out.reserve(decorated.size());
    for (auto &pair : decorated)
        out.push_back(std::move(pair.second));
    return out;
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u != u'\t' && (u < 0x20 || (u >= 0x7F && u <= 0x9F));
}

// A title or key the writer puts on one line: line breaks would start entries of their own, and
// other control characters have no place in a name. The reader reads names so, and trims them.
QString writableName(const QString &text)
{
    QString out = text;
    if (std::any_of(out.cbegin(), out.cend(), isLineBreak))
        out = QHPropertyValueText::oneLine(out);
    out.removeIf(isControl);
    return trimmed(out);
}

// A key that the reader would not read back as this one key: one that changes its name at a colon,
// stands for one of the note's own fields, or would continue the entry before it ("- ") or be
// taken for a delimiter by other readers ("---").
bool isWritableKey(const QString &key)
{
    if (key.isEmpty() || QHFileFrontMatter::isProtectedKey(key))
        return false;
    return !key.contains(u':') && !key.startsWith(kDelimiter) && !key.startsWith(u"- ");
}

// An entry kept line for line starts at the left edge: the block it came from may have been
// indented as a whole, and an indented key line would continue the entry written before it. For
// the same reason a key line that reads like a list item ("- : x", the key "-") is written as
// "-: x": after an entry with an empty value (the tag ranks, a list) it would be taken as an item.
void appendPreservedLines(QStringList &lines, const QString &key, const QStringList &preserved)
{
    if (preserved.isEmpty())
        return;
    QString first = preserved.first().mid(indentationWidth(preserved.first()));
    if (const QStringView text = trimmedView(first); text.startsWith(u"- ") || text == u"-") {
        const qsizetype colon = first.indexOf(u':');
        first = key + (colon < 0 ? QStringLiteral(":") : first.mid(colon));
    }
    lines.append(first);
    for (qsizetype i = 1; i < preserved.size(); ++i)
        lines.append(preserved[i]);
}

QString taskEntriesText(const QList<QHFileFrontMatter::TaskEntry> &entries)
{
    QStringList parts;
    parts.reserve(entries.size());
    for (const auto &entry : entries) {
        QString part = QString::number(entry.paragraphIndex) + u':' + QHUuidText::canonical(entry.id);
        if (entry.hash && !entry.hash->isEmpty())
            part += u':' + *entry.hash;
        parts.append(part);
    }
    return parts.join(u',');
}

} // namespace

// ---- Key classes ----

const QSet<QString> &QHFileFrontMatter::protectedKeys()
{
    static const QSet<QString> keys = { QStringLiteral("id"), QStringLiteral("created"), QStringLiteral("title") };
    return keys;
}

const QSet<QString> &QHFileFrontMatter::uiManagedKeys()
{
    static const QSet<QString> keys = { QStringLiteral("manuscript-role") };
    return keys;
}

const QSet<QString> &QHFileFrontMatter::reservedFrontMatterKeys()
{
    static const QSet<QString> keys = { QStringLiteral("qh-task-dates") };
    return keys;
}

bool QHFileFrontMatter::isProtectedKey(const QString &key)
{
    return protectedKeys().contains(key) || key.startsWith(u"qh-");
}

bool QHFileFrontMatter::isUIManagedKey(const QString &key)
{
    return isProtectedKey(key) || uiManagedKeys().contains(key);
}

QUuid QHFileFrontMatter::manuscriptRolePropertyID()
{
    static const QUuid id(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    return id;
}

// ---- Reading ----

namespace {

// An entry with the place of its first line among the lines it was split from; its lines follow
// that one without a gap.
struct SpannedEntry {
    QHFileFrontMatter::Entry entry;
    qsizetype first = 0;
};

QList<SpannedEntry> splitSpannedEntries(const QStringList &lines)
{
    qsizetype base = 0;
    for (const QString &line : lines) {
        if (!isBlank(line)) {
            base = indentationWidth(line);
            break;
        }
    }

    QList<SpannedEntry> entries;
    std::optional<SpannedEntry> open;
    const auto close = [&] {
        if (!open)
            return;
        while (open->entry.lines.size() > 1 && isBlank(open->entry.lines.last()))
            open->entry.lines.removeLast();
        entries.append(std::move(*open));
        open.reset();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QStringView text = trimmedView(line);
        if (text.isEmpty()) {
            if (open)
                open->entry.lines.append(line);
            continue;
        }
        if (open
            && (indentationWidth(line) > base
                || (open->entry.value.isEmpty() && (text == u"-" || text.startsWith(u"- "))))) {
            open->entry.lines.append(line);
            continue;
        }
        close();
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            continue;
        // The name as the writer writes it, so that a save gives it back unchanged.
        open = SpannedEntry { { writableName(text.first(colon).toString()), trimmed(text.sliced(colon + 1)), { line } },
            i };
    }
    close();
    return entries;
}

} // namespace

QList<QHFileFrontMatter::Entry> QHFileFrontMatter::splitEntries(const QStringList &lines)
{
    QList<Entry> entries;
    for (SpannedEntry &spanned : splitSpannedEntries(lines))
        entries.append(std::move(spanned.entry));
    return entries;
}

QHFileFrontMatter::SalvagedFields QHFileFrontMatter::readFields(const QList<Entry> &entries)
{
    SalvagedFields fields;
    for (const Entry &entry : entries) {
        const QString &key = entry.key;
        const QString &value = entry.value;
        if (key == u"id") {
            fields.id = QHUuidText::parse(value);
        } else if (key == u"created") {
            fields.created = parseCreated(value);
        } else if (key == u"title") {
            if (!value.isEmpty())
                fields.title = value;
        } else if (key == u"qh-folded") {
            if (!value.isEmpty()) {
                QList<qint64> folded;
                for (QStringView part : QStringView(value).split(u',')) {
                    if (auto number = QHDecimalInteger::parse(trimmedView(part)))
                        folded.append(*number);
                }
                fields.foldedIndices = folded;
            }
        } else if (key == u"qh-cursor") {
            fields.cursorIndex = QHDecimalInteger::parse(value);
        } else if (key == u"qh-daily") {
            if (!value.isEmpty())
                fields.dailyDate = QHDateOnly::utcDate(value);
        } else if (key == u"qh-tasks") {
            if (!value.isEmpty()) {
                QList<TaskEntry> tasks;
                for (QStringView part : QStringView(value).split(u',')) {
                    const QList<QStringView> pieces = splitPieces(trimmedView(part), u':', 2);
                    if (pieces.size() < 2)
                        continue;
                    const auto index = QHDecimalInteger::parse(pieces[0]);
                    const auto id = QHUuidText::parse(pieces[1]);
                    if (!index || !id)
                        continue;
                    TaskEntry task { *index, *id, std::nullopt };
                    if (pieces.size() > 2)
                        task.hash = pieces[2].toString();
                    tasks.append(task);
                }
                fields.taskEntries = tasks;
            }
        } else if (key == u"qh-name-locked") {
            fields.nameLocked = value.toLower() == u"true";
        } else if (key == u"qh-favourite") {
            fields.isFavourite = value.toLower() == u"true";
        } else if (key == u"qh-archived") {
            fields.isArchived = value.toLower() == u"true";
        } else if (key == u"qh-book") {
            fields.isBook = value.toLower() == u"true";
        } else if (key == u"qh-hash") {
            if (!value.isEmpty())
                fields.contentHash = value;
        } else if (key == u"qh-tag-rank") {
            for (qsizetype i = 1; i < entry.lines.size(); ++i) {
                const QStringView line = trimmedView(entry.lines[i]);
                const qsizetype colon = line.indexOf(u':');
                if (colon < 0)
                    continue;
                const QString name = trimmed(line.first(colon));
                const QString rank = trimmed(line.sliced(colon + 1));
                if (!name.isEmpty() && !rank.isEmpty())
                    fields.tagRanks.insert(name, rank);
            }
        } else if (reservedFrontMatterKeys().contains(key) || isProtectedKey(key)) {
            // The task dates, and "qh-" keys a later version wrote: kept line for line, so that a
            // note touched by another version of the application loses nothing.
            fields.preservedProperties.insert(key, PreservedProperty { value, entry.lines, std::nullopt });
        } else if (!key.isEmpty()) {
            fields.preservedProperties.remove(key);
            if (entry.lines.size() == 1) {
                fields.userProperties.insert(key, value);
            } else if (value.isEmpty()) {
                if (auto list = readBlockList(entry.lines.mid(1))) {
                    const QString flow = QHMultiSelectValue::serialize(list->items, QHMultiSelectValue::Form::flow);
                    fields.userProperties.insert(key, flow);
                    fields.preservedProperties.insert(key, PreservedProperty { flow, entry.lines, list->prefix });
                } else {
                    fields.userProperties.insert(key, value);
                    fields.preservedProperties.insert(key, PreservedProperty { value, entry.lines, std::nullopt });
                }
            } else {
                fields.userProperties.insert(key, value);
                fields.preservedProperties.insert(key, PreservedProperty { value, entry.lines, std::nullopt });
            }
        }
    }

    const QString role = QStringLiteral("manuscript-role");
    const auto roleValue = fields.userProperties.constFind(role);
    if (roleValue != fields.userProperties.cend()) {
        const QString lowered = roleValue->toLower();
        if (lowered == u"book" || lowered == u"chapters") {
            fields.isBook = true;
            fields.userProperties.remove(role);
            fields.preservedProperties.remove(role);
        }
    }
    return fields;
}

namespace {

QHFileFrontMatter frontMatterFrom(QHFileFrontMatter::SalvagedFields &&fields, const QUuid &id)
{
    QHFileFrontMatter fm;
    fm.id = id;
    fm.created = fields.created.value_or(QDateTime());
    fm.title = fields.title;
    fm.foldedIndices = fields.foldedIndices.value_or(QList<qint64>());
    fm.cursorIndex = fields.cursorIndex.value_or(0);
    fm.dailyDate = fields.dailyDate;
    fm.taskEntries = fields.taskEntries.value_or(QList<QHFileFrontMatter::TaskEntry>());
    fm.userProperties = std::move(fields.userProperties);
    fm.nameLocked = fields.nameLocked.value_or(false);
    fm.isFavourite = fields.isFavourite.value_or(false);
    fm.isArchived = fields.isArchived.value_or(false);
    fm.isBook = fields.isBook.value_or(false);
    fm.contentHash = fields.contentHash;
    fm.tagRanks = std::move(fields.tagRanks);
    fm.preservedProperties = std::move(fields.preservedProperties);
    return fm;
}

} // namespace

QHFileFrontMatter::Document QHFileFrontMatter::parseDocument(const QString &text)
{
    const auto block = findBlock(text);
    if (!block)
        throw QHSyncError::invalidFrontMatter(QStringLiteral("unknown"));
    SalvagedFields fields = readFields(entriesOf(*block));
    if (!fields.id || !fields.created)
        throw QHSyncError::invalidFrontMatter(QStringLiteral("unknown"));
    const QUuid id = *fields.id;
    return Document { frontMatterFrom(std::move(fields), id), bodyOf(*block) };
}

namespace {

// How the text reads as a note. With `taken` (the text itself), a note of our own kind takes the
// text for its body: the block is cut off in place rather than the body copied.
QHFileFrontMatter::NoteText readNoteText(const QString &text, const QUuid &pathID, QString *taken)
{
    using NoteText = QHFileFrontMatter::NoteText;
    NoteText note;
    std::optional<Block> block = findBlock(text);
    if (!block) {
        // Text that opens like a block and never closes is not adopted either: its first lines
        // may be a block another application is still writing.
        note.kind = QHUnicode::trimmedWhitespaceAndNewlines(text).startsWith(kDelimiter) ? NoteText::Kind::unclosed
                                                                                         : NoteText::Kind::plain;
        note.frontMatter.id = pathID;
        note.body = QHFileFrontMatter::spacesToTabs(text);
        return note;
    }
    QHFileFrontMatter::SalvagedFields fields = QHFileFrontMatter::readFields(entriesOf(*block));
    note.kind = fields.id && fields.created ? NoteText::Kind::own : NoteText::Kind::foreign;
    note.hasCreated = fields.created.has_value();
    const QUuid id = fields.id.value_or(pathID);
    note.frontMatter = frontMatterFrom(std::move(fields), id);
    if (!taken || note.kind != NoteText::Kind::own) {
        note.body = bodyOf(*block);
        return note;
    }
    const qsizetype first = block->bodyStart();
    // One pass over the body finds its breaks for both the check and the conversion, and whether
    // there is anything to convert.
    const QHBodyScan scan = first >= 0 ? qhScanBody(block->rest.sliced(first)) : QHBodyScan {};
    if (first >= 0 && !scan.breaks.others) {
        const qsizetype start = block->rest.data() + first - taken->constData();
        block.reset();
        taken->remove(0, start);
        note.body = scan.spacesMayChange ? qhSpacesToTabs(*taken, scan.breaks) : std::move(*taken);
    } else {
        note.body = bodyOf(*block);
    }
    *taken = QString();
    return note;
}

} // namespace

QHFileFrontMatter::NoteText QHFileFrontMatter::readNote(const QString &text, const QUuid &pathID)
{
    return readNoteText(text, pathID, nullptr);
}

QHFileFrontMatter::NoteText QHFileFrontMatter::takeNote(QString &text, const QUuid &pathID)
{
    return readNoteText(text, pathID, &text);
}

QUuid QHFileFrontMatter::pathID(const QString &collection, const QString &file)
{
    static const QUuid space = QUuid::fromString(QStringLiteral("5E0C7A21-4B8E-4F47-9D6A-7F1C2B3A9E11"));
    const QString place
        = collection.isEmpty() ? QFileInfo(file).absoluteFilePath() : QDir(collection).relativeFilePath(file);
    return QUuid::createUuidV5(space, QHUnicode::canonical(place));
}

std::optional<QHFileFrontMatter::Salvage> QHFileFrontMatter::extractSalvageableFields(const QString &text)
{
    const auto block = findBlock(text);
    if (!block)
        return std::nullopt;
    return Salvage { bodyOf(*block), readFields(entriesOf(*block)) };
}

QString QHFileFrontMatter::fileBody(const QString &text)
{
    const auto block = findBlock(text);
    if (!block)
        return text;
    const qsizetype first = block->bodyStart();
    return first < 0 ? QString() : block->rest.sliced(first).toString();
}

QHFileFrontMatter::ForeignStrip QHFileFrontMatter::stripForeignFrontMatter(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    if (lines.size() < 2 || trimmedView(lines.first()) != kDelimiter)
        return { std::nullopt, text };
    qsizetype closing = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (trimmedView(lines[i]) == kDelimiter) {
            closing = i;
            break;
        }
    }
    if (closing < 0)
        return { std::nullopt, text };

    std::optional<QString> title;
    for (qsizetype i = 1; i < closing; ++i) {
        const QStringView line = trimmedView(lines[i]);
        if (!line.startsWith(u"title:"))
            continue;
        QString value = trimmed(line.sliced(6));
        if ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\'')))
            value = value.size() >= 2 ? value.mid(1, value.size() - 2) : QString();
        if (!value.isEmpty())
            title = value;
        break;
    }
    QString body = lines.mid(closing + 1).join(u'\n');
    if (body.startsWith(u'\n'))
        body.remove(0, 1);
    return { title, spacesToTabs(body) };
}

bool QHFileFrontMatter::hasQuillhiveFrontMatterKey(const QString &text)
{
    if (!QHUnicode::trimmedWhitespaceAndNewlines(text).startsWith(kDelimiter))
        return false;
    // Lines are cut at LF only; the CR of a CR LF line end is trimmed with the white space.
    const auto trimmedLine = [](QStringView line) {
        while (!line.isEmpty() && (isWhite(line.front()) || isLineBreak(line.front())))
            line = line.sliced(1);
        while (!line.isEmpty() && (isWhite(line.back()) || isLineBreak(line.back())))
            line.chop(1);
        return line;
    };
    bool inBlock = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QStringView content = trimmedLine(line);
        if (!inBlock) {
            inBlock = content == kDelimiter;
            continue;
        }
        if (content == kDelimiter)
            return false;
        if (content.startsWith(u"qh-"))
            return true;
    }
    return false;
}

QString QHFileFrontMatter::removingApplicationEntries(const QString &text)
{
    const std::optional<Block> block = findBlock(text);
    if (!block)
        return text;
    const QStringList blockLines = block->lines.mid(1, block->closing - 1);
    const QList<SpannedEntry> entries = splitSpannedEntries(blockLines);
    // Our own block carries the body digest; in another application's block the title is its
    // own, and so are an id or a date that are none of ours.
    const bool ownBlock = std::any_of(
        entries.cbegin(), entries.cend(), [](const SpannedEntry &e) { return e.entry.key == u"qh-hash"; });
    const auto isApplicationEntry = [ownBlock](const Entry &entry) {
        if (entry.key.startsWith(u"qh-"))
            return true;
        if (entry.key == u"id")
            return ownBlock || QHUuidText::parse(entry.value).has_value();
        if (entry.key == u"created")
            return ownBlock || parseCreated(entry.value).has_value();
        return ownBlock && entry.key == u"title";
    };
    QList<bool> removed(blockLines.size(), false);
    bool removesAny = false;
    for (const SpannedEntry &spanned : entries) {
        if (!isApplicationEntry(spanned.entry))
            continue;
        std::fill_n(removed.begin() + spanned.first, spanned.entry.lines.size(), true);
        removesAny = true;
    }
    if (!removesAny)
        return text;
    bool keepsAny = false;
    for (qsizetype i = 0; i < blockLines.size() && !keepsAny; ++i)
        keepsAny = !removed[i] && !isBlank(blockLines[i]);
    if (!keepsAny) {
        qsizetype body = 0;
        while (body < block->rest.size() && isLineBreak(block->rest[body]))
            ++body;
        return block->rest.sliced(body).toString();
    }
    // The kept lines with the breaks they had, so that the user's lines stay as they were written.
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    bool more = true;
    QStringView line;
    for (qsizetype index = 0; index <= block->closing && nextLine(text, pos, more, line); ++index) {
        const qsizetype start = line.data() - text.constData();
        if (index == 0 || index == block->closing || !removed[index - 1])
            out += QStringView(text).sliced(start, pos - start);
    }
    out += QStringView(text).sliced(pos);
    return out;
}

// ---- Writing ----

namespace {

// The name the writer writes a user property under; throws for one the reader would not read
// back as the same single key.
QString writablePropertyName(const QString &key)
{
    const QString name = writableName(key);
    if (!isWritableKey(name))
        throw QHFrontMatterError::unsafePropertyKey(name.isEmpty() ? key : name);
    return name;
}

// The lines of one user property: the lines it stood on while its value is the same, a block
// list in the style it had, or one line.
QStringList propertyLines(const QString &key, QString value, const QHFileFrontMatter::PreservedProperty *preserved)
{
    // One line before anything else: an item of a block list may not carry a break either.
    if (std::any_of(value.cbegin(), value.cend(), isLineBreak))
        value = QHPropertyValueText::oneLine(value);
    if (preserved) {
        if (preserved->value == value) {
            QStringList lines;
            appendPreservedLines(lines, key, preserved->lines);
            return lines;
        }
        const QString trimmedValue = QHUnicode::trimmedWhitespace(value);
        if (preserved->listItemPrefix && trimmedValue.size() >= 2 && trimmedValue.startsWith(u'[')
            && trimmedValue.endsWith(u']')) {
            const QStringList items = QHMultiSelectValue::parse(value);
            if (!items.isEmpty()) {
                QStringList lines { key + u':' };
                for (const QString &item : items)
                    lines.append(*preserved->listItemPrefix + quoteListItem(item));
                return lines;
            }
        }
    }
    return { key + QStringLiteral(": ") + value };
}

using KeyedLines = QList<std::pair<QString, QStringList>>;

// The entries of the application's own fields after the title, in the writer's order. Without a
// body digest no "qh-hash" line; without `always` no cursor line at 0.
KeyedLines applicationEntries(const QHFileFrontMatter &fm, const std::optional<QString> &bodyDigest, bool always,
    const QMap<QString, QString> &properties)
{
    KeyedLines entries;
    const auto add = [&](const QString &key, const QString &value) {
        entries.append({ key, { key + QStringLiteral(": ") + value } });
    };
    if (!fm.foldedIndices.isEmpty()) {
        QStringList numbers;
        for (qint64 index : fm.foldedIndices)
            numbers.append(QString::number(index));
        add(QStringLiteral("qh-folded"), numbers.join(u','));
    }
    if (always || fm.cursorIndex != 0)
        add(QStringLiteral("qh-cursor"), QString::number(fm.cursorIndex));
    if (fm.dailyDate)
        add(QStringLiteral("qh-daily"), QHDateOnly::utcString(*fm.dailyDate));
    if (!fm.taskEntries.isEmpty())
        add(QStringLiteral("qh-tasks"), taskEntriesText(fm.taskEntries));
    if (fm.nameLocked)
        add(QStringLiteral("qh-name-locked"), QStringLiteral("true"));
    if (fm.isFavourite)
        add(QStringLiteral("qh-favourite"), QStringLiteral("true"));
    if (fm.isArchived)
        add(QStringLiteral("qh-archived"), QStringLiteral("true"));
    if (fm.isBook)
        add(QStringLiteral("qh-book"), QStringLiteral("true"));
    if (bodyDigest)
        add(QStringLiteral("qh-hash"), *bodyDigest);
    if (!fm.tagRanks.isEmpty()) {
        QStringList lines { QStringLiteral("qh-tag-rank:") };
        for (const QString &tag : sortedKeys(fm.tagRanks.keys()))
            lines.append(QStringLiteral("  ") + tag + QStringLiteral(": ") + fm.tagRanks.value(tag));
        entries.append({ QStringLiteral("qh-tag-rank"), lines });
    }
    for (const QString &key : sortedKeys(QHFileFrontMatter::reservedFrontMatterKeys().values())) {
        const auto preserved = fm.preservedProperties.constFind(key);
        if (preserved == fm.preservedProperties.cend() || properties.contains(key))
            continue;
        if (key == QHTaskCreatedDates::frontMatterKey()) {
            QHTaskCreatedDates dates;
            dates.learn(preserved->value, fm.taskEntries);
            if (const auto value = dates.value(fm.taskEntries))
                add(key, *value);
        }
    }
    return entries;
}

} // namespace

QString QHFileFrontMatter::serialize(const QString &body, QHCollectionMode mode) const
{
    return serialize(body, mode, QStringLiteral("\n"), std::nullopt);
}

QString QHFileFrontMatter::serialize(
    const QString &body, QHCollectionMode, const QString &lineBreak, const std::optional<QString> &bodyDigest) const
{
    // Names are checked first, so that a refused one leaves nothing half written.
    QMap<QString, QString> properties;
    for (auto it = userProperties.cbegin(); it != userProperties.cend(); ++it) {
        const QString key = writablePropertyName(it.key());
        if (properties.contains(key))
            throw QHFrontMatterError::unsafePropertyKey(key);
        properties.insert(key, it.value());
    }

    QStringList lines;
    lines.reserve(16 + properties.size());
    lines.append(kDelimiter);
    lines.append(QStringLiteral("id: ") + QHUuidText::canonical(id));
    lines.append(QStringLiteral("created: ") + QHInternetDateTime::format(created));
    if (title) {
        const QString line = writableName(*title);
        if (!line.isEmpty())
            lines.append(QStringLiteral("title: ") + line);
    }
    for (const auto &[key, entryLines] :
        applicationEntries(*this, bodyDigest.value_or(computeContentHash(body)), true, properties))
        lines.append(entryLines);
    QList<QString> unknownKeys;
    for (auto it = preservedProperties.cbegin(); it != preservedProperties.cend(); ++it) {
        if (isProtectedKey(it.key()) && !reservedFrontMatterKeys().contains(it.key())
            && !knownApplicationKeys().contains(it.key()))
            unknownKeys.append(it.key());
    }
    for (const QString &key : sortedKeys(unknownKeys))
        appendPreservedLines(lines, key, preservedProperties.value(key).lines);

    for (const QString &key : sortedKeys(properties.keys())) {
        const auto preserved = preservedProperties.constFind(key);
        lines.append(
            propertyLines(key, properties.value(key), preserved != preservedProperties.cend() ? &*preserved : nullptr));
    }
    lines.append(kDelimiter);

    QString text = lines.join(lineBreak);
    text.reserve(text.size() + lineBreak.size() + body.size());
    text += lineBreak;
    text += body;
    return text;
}

QString QHFileFrontMatter::serializeOver(const QString &existingText, const QString &body, QHCollectionMode mode,
    const std::optional<QString> &bodyDigest) const
{
    const QString lineBreak = QHLineEnds::mostCommon(existingText);
    const auto block = findBlock(existingText);
    if (!block)
        return serialize(body, mode, lineBreak, bodyDigest);
    const QStringList blockLines = block->lines.mid(1, block->closing - 1);
    const QList<SpannedEntry> entries = splitSpannedEntries(blockLines);
    if (std::any_of(entries.cbegin(), entries.cend(), [](const SpannedEntry &e) { return e.entry.key == u"qh-hash"; }))
        return serialize(body, mode, lineBreak, bodyDigest);

    QList<Entry> plainEntries;
    QSet<QString> blockKeys;
    QHash<QString, qsizetype> lastOccurrence;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        plainEntries.append(entries[i].entry);
        blockKeys.insert(entries[i].entry.key);
        lastOccurrence.insert(entries[i].entry.key, i);
    }
    const SalvagedFields existing = readFields(plainEntries);

    // Lines written anew take the indentation of the block, so that the reader groups them as it
    // groups the lines around them.
    QString indent;
    for (const QString &line : blockLines) {
        if (!isBlank(line)) {
            indent = line.left(indentationWidth(line));
            break;
        }
    }
    const auto indented = [&](const QStringList &lines) {
        QStringList out;
        for (const QString &line : lines)
            out.append(indent + line);
        return out;
    };

    const KeyedLines own = applicationEntries(*this, std::nullopt, false, userProperties);
    QHash<QString, QStringList> ownLines;
    for (const auto &[key, lines] : own)
        ownLines.insert(key, indented(lines));
    QSet<QString> written;
    const QString idLine = QStringLiteral("id: ") + QHUuidText::canonical(id);
    const QString createdLine = QStringLiteral("created: ") + QHInternetDateTime::format(created);
    bool bookKept = false;

    // The block's lines as they will stand, the break each kept line had (none for a line
    // written anew), and where each entry is meant to begin and how many lines it holds.
    QStringList out;
    QList<QStringView> outEnds;
    QList<std::pair<qsizetype, qsizetype>> intended;
    // `from` is the index in blockLines of a kept entry's first line.
    const auto addEntry = [&](const QStringList &lines, qsizetype from = -1) {
        intended.append({ out.size(), lines.size() });
        out.append(lines);
        for (qsizetype i = 0; i < lines.size(); ++i)
            outEnds.append(from < 0 ? QStringView() : block->ends[1 + from + i]);
    };
    if (!blockKeys.contains(QStringLiteral("id")))
        addEntry({ indent + idLine });
    if (!blockKeys.contains(QStringLiteral("created")))
        addEntry({ indent + createdLine });

    const auto sameLines = [](const QStringList &a, const QStringList &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (trimmedView(a[i]) != trimmedView(b[i]))
                return false;
        }
        return true;
    };
    qsizetype next = 0;
    for (qsizetype line = 0; line < blockLines.size();) {
        if (next >= entries.size() || entries[next].first != line) {
            out.append(blockLines[line]);
            outEnds.append(block->ends[1 + line]);
            ++line;
            continue;
        }
        const Entry &entry = entries[next].entry;
        const QStringList &kept = entry.lines;
        const bool last = lastOccurrence.value(entry.key) == next;
        const qsizetype from = line;
        line += kept.size();
        ++next;
        const QString &key = entry.key;
        if (key == u"id" || key == u"created") {
            // Another application's value that is no id or date of ours stays its own: a second
            // line with the key would make the block invalid to it.
            const bool reads
                = key == u"id" ? QHUuidText::parse(entry.value).has_value() : parseCreated(entry.value).has_value();
            const bool same = key == u"id" ? QHUuidText::parse(entry.value) == std::optional<QUuid>(id)
                                           : parseCreated(entry.value) == std::optional<QDateTime>(created);
            if (!reads || same)
                addEntry(kept, from);
            else if (last)
                addEntry({ indent + (key == u"id" ? idLine : createdLine) });
        } else if (key == u"title" || key.isEmpty()) {
            addEntry(kept, from);
        } else if (knownApplicationKeys().contains(key) || reservedFrontMatterKeys().contains(key)) {
            const auto mine = ownLines.constFind(key);
            if (mine == ownLines.cend() || written.contains(key))
                continue;
            written.insert(key);
            if (sameLines(kept, *mine))
                addEntry(kept, from);
            else
                addEntry(*mine);
        } else if (isProtectedKey(key)) {
            addEntry(kept, from);
        } else if (key == u"manuscript-role"
            && (entry.value.toLower() == u"book" || entry.value.toLower() == u"chapters")) {
            if (isBook) {
                addEntry(kept, from);
                bookKept = true;
            }
        } else {
            const auto value = userProperties.constFind(key);
            if (value == userProperties.cend())
                continue;
            if (*value == existing.userProperties.value(key)) {
                addEntry(kept, from);
            } else if (last) {
                const QString name = writablePropertyName(key);
                const auto preserved = existing.preservedProperties.constFind(key);
                addEntry(indented(propertyLines(
                    name, *value, preserved != existing.preservedProperties.cend() ? &*preserved : nullptr)));
            }
        }
    }
    for (const auto &[key, lines] : own) {
        if (written.contains(key) || (key == u"qh-book" && bookKept))
            continue;
        addEntry(ownLines.value(key));
    }
    QMap<QString, QString> added;
    for (auto it = userProperties.cbegin(); it != userProperties.cend(); ++it) {
        if (blockKeys.contains(it.key()))
            continue;
        const QString name = writablePropertyName(it.key());
        if (added.contains(name) || blockKeys.contains(name))
            throw QHFrontMatterError::unsafePropertyKey(name);
        added.insert(name, it.value());
    }
    for (const QString &key : sortedKeys(added.keys())) {
        const auto preserved = preservedProperties.constFind(key);
        addEntry(indented(
            propertyLines(key, added.value(key), preserved != preservedProperties.cend() ? &*preserved : nullptr)));
    }

    // Taking an entry out can let the lines after it join the one before (a stray "- " line, a
    // block indented unevenly): when the reader would group the lines otherwise than meant, the
    // block is written the usual way, which reads back as it is meant.
    QList<std::pair<qsizetype, qsizetype>> grouped;
    for (const SpannedEntry &spanned : splitSpannedEntries(out))
        grouped.append({ spanned.first, spanned.entry.lines.size() });
    if (grouped != intended)
        return serialize(body, mode, lineBreak, bodyDigest);
    out.prepend(block->lines.first());
    outEnds.prepend(block->ends.first());
    out.append(block->lines[block->closing]);
    outEnds.append(block->ends[block->closing]);

    // The blank lines between the block and the body stay, as everything else that was not changed.
    QString text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        text += out[i];
        text += outEnds[i].isEmpty() ? QStringView(lineBreak) : outEnds[i];
    }
    QString blanks;
    if (block->bodyStart(&blanks) >= 0)
        text += blanks;
    text += body;
    return text;
}

// ---- Digests ----

QString QHFileFrontMatter::computeContentHash(const QString &text)
{
    return computeRawDigest(text.toUtf8());
}

QString QHFileFrontMatter::computeRawDigest(const QByteArray &data)
{
    // The same SHA-256 as anywhere else, from the library that uses the processor's own
    // instructions for it where there are any: many times faster on a large note.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!sha256 || !EVP_Digest(data.constData(), size_t(data.size()), digest, &length, sha256, nullptr))
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).first(8).toHex());
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(digest), 8).toHex());
}

// ---- Indentation ----

bool QHFileFrontMatter::isFenceLine(QStringView line)
{
    return line.sliced(indentationWidth(line)).startsWith(u"```");
}

namespace {

// Calls convert(line) for each line outside fenced code (fence lines included), copies the rest.
template <typename Convert> QString convertOutsideCode(const QString &text, qsizetype extra, Convert convert)
{
    QString out;
    out.reserve(text.size() + extra);
    bool inCode = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QStringView line = QStringView(text).sliced(start, end - start);
        if (inCode) {
            out.append(line);
            if (QHFileFrontMatter::isFenceLine(line))
                inCode = false;
        } else {
            convert(line, out);
            if (QHFileFrontMatter::isFenceLine(line))
                inCode = true;
        }
        start = end;
    }
    return out;
}

} // namespace

QString QHFileFrontMatter::tabsToSpaces(const QString &text)
{
    if (!text.contains(u'\t'))
        return text;
    return convertOutsideCode(text, 64, [](QStringView line, QString &out) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        if (tabs > 0)
            out.append(QString(tabs * 4, u' '));
        out.append(line.sliced(tabs));
    });
}

// ---- Changed copies ----

QHFileFrontMatter QHFileFrontMatter::with(const Changes &changes) const
{
    QHFileFrontMatter copy = *this;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.foldedIndices)
        copy.foldedIndices = *changes.foldedIndices;
    if (changes.cursorIndex)
        copy.cursorIndex = *changes.cursorIndex;
    if (changes.dailyDate)
        copy.dailyDate = *changes.dailyDate;
    if (changes.taskEntries)
        copy.taskEntries = *changes.taskEntries;
    if (changes.userProperties)
        copy.userProperties = *changes.userProperties;
    if (changes.nameLocked)
        copy.nameLocked = *changes.nameLocked;
    if (changes.isFavourite)
        copy.isFavourite = *changes.isFavourite;
    if (changes.isArchived)
        copy.isArchived = *changes.isArchived;
    if (changes.isBook)
        copy.isBook = *changes.isBook;
    if (changes.contentHash)
        copy.contentHash = *changes.contentHash;
    if (changes.tagRanks)
        copy.tagRanks = *changes.tagRanks;
    return copy;
}

QHFileFrontMatter QHFileFrontMatter::refreshingTitle(const QString &filePath) const
{
    QHFileFrontMatter copy = *this;
    const QString stem = QFileInfo(filePath).completeBaseName();
    copy.title = QHNoteFilename::isUUIDBasename(stem) ? QStringLiteral("Untitled") : stem;
    return copy;
}

// ---- Coded form ----

namespace {

QString codedDate(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> decodedDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QJsonObject codedStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

std::optional<QMap<QString, QString>> decodedStringMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isString())
            return std::nullopt;
        map.insert(it.key(), it->toString());
    }
    return map;
}

std::optional<QList<qint64>> decodedIntegers(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isDouble())
            return std::nullopt;
        out.append(item.toInteger());
    }
    return out;
}

} // namespace

QJsonObject QHFileFrontMatter::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), QHUuidText::canonical(id));
    object.insert(QStringLiteral("created"), codedDate(created));
    if (title)
        object.insert(QStringLiteral("title"), *title);
    QJsonArray folded;
    for (qint64 index : foldedIndices)
        folded.append(index);
    object.insert(QStringLiteral("foldedIndices"), folded);
    object.insert(QStringLiteral("cursorIndex"), cursorIndex);
    if (dailyDate)
        object.insert(QStringLiteral("dailyDate"), codedDate(*dailyDate));
    QJsonArray tasks;
    for (const TaskEntry &entry : taskEntries) {
        QJsonObject task;
        task.insert(QStringLiteral("paragraphIndex"), entry.paragraphIndex);
        task.insert(QStringLiteral("id"), QHUuidText::canonical(entry.id));
        if (entry.hash)
            task.insert(QStringLiteral("hash"), *entry.hash);
        tasks.append(task);
    }
    object.insert(QStringLiteral("taskEntries"), tasks);
    object.insert(QStringLiteral("userProperties"), codedStringMap(userProperties));
    object.insert(QStringLiteral("nameLocked"), nameLocked);
    object.insert(QStringLiteral("isFavourite"), isFavourite);
    object.insert(QStringLiteral("isArchived"), isArchived);
    object.insert(QStringLiteral("isBook"), isBook);
    if (contentHash)
        object.insert(QStringLiteral("contentHash"), *contentHash);
    object.insert(QStringLiteral("tagRanks"), codedStringMap(tagRanks));
    QJsonObject preserved;
    for (auto it = preservedProperties.cbegin(); it != preservedProperties.cend(); ++it) {
        QJsonObject property;
        property.insert(QStringLiteral("value"), it->value);
        property.insert(QStringLiteral("lines"), QJsonArray::fromStringList(it->lines));
        if (it->listItemPrefix)
            property.insert(QStringLiteral("listItemPrefix"), *it->listItemPrefix);
        preserved.insert(it.key(), property);
    }
    object.insert(QStringLiteral("preservedProperties"), preserved);
    return object;
}

std::optional<QHFileFrontMatter> QHFileFrontMatter::fromJson(const QJsonObject &object)
{
    QHFileFrontMatter fm;
    const auto id = QHUuidText::parse(object.value(QStringLiteral("id")).toString());
    const auto created = decodedDate(object.value(QStringLiteral("created")));
    const auto folded = decodedIntegers(object.value(QStringLiteral("foldedIndices")));
    const QJsonValue cursor = object.value(QStringLiteral("cursorIndex"));
    const QJsonValue tasks = object.value(QStringLiteral("taskEntries"));
    const auto properties = decodedStringMap(object.value(QStringLiteral("userProperties")));
    const auto ranks = decodedStringMap(object.value(QStringLiteral("tagRanks")));
    const QJsonValue preserved = object.value(QStringLiteral("preservedProperties"));
    if (!id || !created || !folded || !cursor.isDouble() || !tasks.isArray() || !properties || !ranks
        || !preserved.isObject())
        return std::nullopt;
    for (const char *flag : { "nameLocked", "isFavourite", "isArchived", "isBook" }) {
        if (!object.value(QLatin1String(flag)).isBool())
            return std::nullopt;
    }
    fm.id = *id;
    fm.created = *created;
    if (object.contains(QStringLiteral("title"))) {
        const QJsonValue title = object.value(QStringLiteral("title"));
        if (!title.isString())
            return std::nullopt;
        fm.title = title.toString();
    }
    fm.foldedIndices = *folded;
    fm.cursorIndex = cursor.toInteger();
    if (object.contains(QStringLiteral("dailyDate"))) {
        fm.dailyDate = decodedDate(object.value(QStringLiteral("dailyDate")));
        if (!fm.dailyDate)
            return std::nullopt;
    }
    for (const QJsonValue &value : tasks.toArray()) {
        const QJsonObject task = value.toObject();
        const auto taskId = QHUuidText::parse(task.value(QStringLiteral("id")).toString());
        const QJsonValue index = task.value(QStringLiteral("paragraphIndex"));
        if (!taskId || !index.isDouble())
            return std::nullopt;
        TaskEntry entry { index.toInteger(), *taskId, std::nullopt };
        if (task.contains(QStringLiteral("hash")))
            entry.hash = task.value(QStringLiteral("hash")).toString();
        fm.taskEntries.append(entry);
    }
    fm.userProperties = *properties;
    fm.nameLocked = object.value(QStringLiteral("nameLocked")).toBool();
    fm.isFavourite = object.value(QStringLiteral("isFavourite")).toBool();
    fm.isArchived = object.value(QStringLiteral("isArchived")).toBool();
    fm.isBook = object.value(QStringLiteral("isBook")).toBool();
    if (object.contains(QStringLiteral("contentHash")))
        fm.contentHash = object.value(QStringLiteral("contentHash")).toString();
    fm.tagRanks = *ranks;
    const QJsonObject preservedObject = preserved.toObject();
    for (auto it = preservedObject.begin(); it != preservedObject.end(); ++it) {
        const QJsonObject property = it->toObject();
        const QJsonValue value = property.value(QStringLiteral("value"));
        const QJsonValue lines = property.value(QStringLiteral("lines"));
        if (!value.isString() || !lines.isArray())
            return std::nullopt;
        PreservedProperty kept { value.toString(), {}, std::nullopt };
        for (const QJsonValue &line : lines.toArray())
            kept.lines.append(line.toString());
        if (property.contains(QStringLiteral("listItemPrefix")))
            kept.listItemPrefix = property.value(QStringLiteral("listItemPrefix")).toString();
        fm.preservedProperties.insert(it.key(), kept);
    }
    return fm;
}
