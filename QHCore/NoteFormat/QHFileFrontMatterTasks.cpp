// Task identity: which lines are tasks, their hashes, and how stored entries follow their tasks
// when lines move or change.

#include "QHFileFrontMatter.h"

#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHCore/Tasks/QHTaskLine.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {


// Compiled once per key list: the lists change only with the user's project words.
std::shared_ptr<const QHRegex> cachedRegex(const QStringList &keys, const QString &before, const QString &after)
{
    // The lock guards the shared map, so this can be called from several threads. Nothing is ever
    // evicted, so each distinct key list stays compiled for the life of the process.
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const QHRegex>> cache;
    // A NUL between the keys keeps their boundaries apart: the lists {ab, c} and {a, bc} would
    // otherwise share one cache entry.
    const QString cacheKey = before + QChar(0) + keys.join(QChar(0));
    std::lock_guard guard(lock);
    // Looking up an unseen key inserts a null pointer, which the check below takes as the signal
    // to compile. The reference is only used while the lock is held; callers get their own shared
    // pointer and can go on matching after it is released.
    auto &entry = cache[cacheKey];
    if (!entry) {
        QStringList escaped;
        escaped.reserve(keys.size());
        // Project words can hold characters with a meaning in a pattern, such as a dot or a plus,
        // so every key is escaped to match literally.
        for (const QString &key : keys)
            escaped.append(QHRegex::escapedPattern(key));
        entry = std::make_shared<const QHRegex>(before + escaped.join(u'|') + after, QHRegex::CaseInsensitive);
    }
    return entry;
}

// Keeps the first 4 digest bytes, which gives 8 lowercase hex digits. That is short enough for two
// different texts to collide, so it serves as a matching aid and not as proof of identity.
QString sha1Prefix(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.first(4).toHex());
}

// The reserved list without "repeat". Hashes in this form still cover a repeat token, so changing
// this list would stop entries stored in that form from matching their lines.
const QStringList &preRepeatReservedKeys()
{
    static const QStringList keys = { QStringLiteral("scheduled"), QStringLiteral("started") };
    return keys;
}

// A recipe for which tokens are removed before hashing. reservedKeys is null when stripReserved is
// false; otherwise it points at a function-local static list, which outlives every use.
struct HashForm {
    bool stripContext;
    bool stripReserved;
    const QStringList *reservedKeys;
};

QString hashInForm(const QString &line, const QStringList &projectKeywords, const HashForm &form)
{
    return sha1Prefix(QHFileFrontMatter::canonicalTaskText(line, projectKeywords, form.stripContext, form.stripReserved,
        form.reservedKeys ? *form.reservedKeys : QStringList()));
}

// The form used for new hashes. The lists come from functions holding local statics, so they are
// built on first call and initialization order does not matter here.
const HashForm kCurrentForm { true, true, &QHFileFrontMatter::reservedTaskKeys() };
const HashForm kPreRepeatForm { true, true, &preRepeatReservedKeys() };
const HashForm kPreReservedForm { true, false, nullptr };
// Strips neither context nor the reserved keys, so those tokens are part of the hashed text.
const HashForm kLegacyContextForm { false, false, nullptr };

// Read on every call, so the hash of a line holding a project token depends on the project words
// in force at that moment.
QStringList projectKeywords()
{
    return QHProjectTerms::current().metadataKeywords;
}

} // namespace

// Adding a key here changes the current hash of every line that carries it. Stored hashes then
// match only if the former list survives as a form of its own among the candidates, as was done
// for "repeat". The list also decides which tokens keptTaskTokens returns.
const QStringList &QHFileFrontMatter::reservedTaskKeys()
{
    static const QStringList keys
        = { QStringLiteral("scheduled"), QStringLiteral("started"), QStringLiteral("repeat") };
    return keys;
}

bool QHFileFrontMatter::isTaskLine(const QString &line)
{
    return QHTaskLine::isTaskLine(line);
}

// Flags only the lines strictly between two fences; the fence lines stay false. A fence must start
// in the first column, and any text after the backticks is ignored, so an opening and a closing
// fence are told apart only by their order.
QList<bool> QHFileFrontMatter::codeBlockLineFlags(const QStringList &lines)
{
    QList<bool> flags(lines.size(), false);
    qsizetype openFence = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(u"```"))
            continue;
        if (openFence < 0) {
            openFence = i;
        } else {
            // Lines are flagged once the closing fence is found, so a fence that is never closed
            // hides none of the tasks below it.
            for (qsizetype j = openFence + 1; j < i; ++j)
                flags[j] = true;
            openFence = -1;
        }
    }
    return flags;
}

QList<bool> QHFileFrontMatter::taskLineFlags(const QStringList &lines)
{
    QList<bool> flags = codeBlockLineFlags(lines);
    // Reuses the array in place: each slot holds "inside a code block" until it is read, and "is a
    // task" afterwards.
    for (qsizetype i = 0; i < lines.size(); ++i)
        flags[i] = !flags[i] && isTaskLine(lines[i]);
    return flags;
}

// Reduces a line to the text that identifies the task, so that re-indenting it or changing a due
// date keeps its hash. "Call due:friday Ann" becomes "Call Ann". Every exit trims the same way,
// since a shortcut that gave a different text would give a different hash.
QString QHFileFrontMatter::canonicalTaskText(const QString &line, const QStringList &projectKeywords, bool stripContext,
    bool stripReserved, const QStringList &reservedKeys)
{
    QString text = line.mid(QHTaskLine::indentLength(line));
    if (QHTaskLine::startsWithMarker(text))
        text.remove(0, QHTaskLine::markerLength);
    // Every token is a key, a colon and a value: without a colon there is nothing to strip.
    if (!text.contains(u':'))
        return QHUnicode::trimmedWhitespaceAndNewlines(text);

    QStringList keys
        = { QStringLiteral("due"), QStringLiteral("done"), QStringLiteral("priority"), QStringLiteral("id") };
    if (stripContext)
        keys.append(QStringLiteral("context"));
    if (stripReserved)
        keys.append(reservedKeys);
    keys.append(projectKeywords);

    // In ASCII text with ASCII keys a token can only be there where a key and its colon are, in
    // any case: most task lines have none, and the expression costs far more than the look.
    const auto isAscii = [](const QString &s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (isAscii(text) && std::all_of(keys.cbegin(), keys.cend(), isAscii)
        && std::none_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
               // The search moves on by one after a hit without a colon, as a later occurrence may
               // have one. A hit may also be false: "overdue:x" contains "due:", and the word
               // boundary in the expression then leaves it alone.
               for (qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
                    at = text.indexOf(key, at + 1, Qt::CaseInsensitive)) {
                   if (at + key.size() < text.size() && text.at(at + key.size()) == u':')
                       return true;
               }
               return false;
           }))
        return QHUnicode::trimmedWhitespaceAndNewlines(text);

    // The leading whitespace goes with the token, so removing one from the middle leaves a single
    // gap. The value must follow the colon directly: "due: friday" is ordinary text and stays.
    const auto regex = cachedRegex(keys, QStringLiteral("\\s*\\b(?:"), QStringLiteral("):\\S+"));
    return QHUnicode::trimmedWhitespaceAndNewlines(regex->replace(text, QString()));
}

QString QHFileFrontMatter::taskHash(const QString &line)
{
    return hashInForm(line, projectKeywords(), kCurrentForm);
}

// Returns one hash per line in the same order, whether or not the line is a task. The project
// words are read once, so the whole batch is hashed under the same list.
QStringList QHFileFrontMatter::taskHashes(const QStringList &lines)
{
    const QStringList keywords = projectKeywords();
    QStringList hashes;
    hashes.reserve(lines.size());
    for (const QString &line : lines)
        hashes.append(hashInForm(line, keywords, kCurrentForm));
    return hashes;
}

QString QHFileFrontMatter::preRepeatTaskHash(const QString &line)
{
    return hashInForm(line, projectKeywords(), kPreRepeatForm);
}

QString QHFileFrontMatter::preReservedTaskHash(const QString &line)
{
    return hashInForm(line, projectKeywords(), kPreReservedForm);
}

QString QHFileFrontMatter::legacyContextTaskHash(const QString &line)
{
    return hashInForm(line, projectKeywords(), kLegacyContextForm);
}

// Gives every hash a stored entry might hold for this line, the current form first;
// deriveTaskEntries relies on that order and on the list never being empty.
QStringList QHFileFrontMatter::taskHashCandidates(const QString &line)
{
    const QStringList keywords = projectKeywords();
    // The forms differ only in the keys below; a line with none of them has one canonical text.
    // Beyond ASCII the expression's case folding (a long s for an s) is left to the expression.
    static const QStringList formKeys = { QStringLiteral("context:"), QStringLiteral("scheduled:"),
        QStringLiteral("started:"), QStringLiteral("repeat:") };
    const bool ascii = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const bool formsDiffer = !ascii || std::any_of(formKeys.cbegin(), formKeys.cend(), [&](const QString &key) {
        return line.contains(key, Qt::CaseInsensitive);
    });
    if (!formsDiffer)
        return { hashInForm(line, keywords, kCurrentForm) };

    // Forms that leave the same text are hashed once. "Pay context:home repeat:weekly" gives
    // "Pay", then "Pay repeat:weekly" for the next two forms, then the full text: three candidates
    // from four forms.
    QStringList texts;
    for (const HashForm *form : { &kCurrentForm, &kPreRepeatForm, &kPreReservedForm, &kLegacyContextForm }) {
        const QString text = canonicalTaskText(line, keywords, form->stripContext, form->stripReserved,
            form->reservedKeys ? *form->reservedKeys : QStringList());
        if (!texts.contains(text))
            texts.append(text);
    }
    QStringList candidates;
    for (const QString &text : std::as_const(texts))
        candidates.append(sha1Prefix(text));
    return candidates;
}

// Hashes of different lengths match when one is a prefix of the other, so a stored "3fa9" accepts
// a computed "3fa9c21b". Empty ones are refused first, because every string starts with the empty
// string.
bool QHFileFrontMatter::taskHashesMatch(const QString &stored, const QString &computed)
{
    if (stored.isEmpty() || computed.isEmpty())
        return false;
    return stored.size() <= computed.size() ? computed.startsWith(stored) : stored.startsWith(computed);
}

bool QHFileFrontMatter::storedHash(const QString &stored, const QString &taskLine)
{
    for (const QString &candidate : taskHashCandidates(taskLine)) {
        if (taskHashesMatch(stored, candidate))
            return true;
    }
    return false;
}

// Two matching hashes of at least four characters always share this key, which is what lets
// matchTaskEntries use it for its buckets.
QString QHFileFrontMatter::legacyTaskHashKey(const QString &hash)
{
    return hash.left(4);
}

QStringList QHFileFrontMatter::keptTaskTokens(const QString &line)
{
    QStringList keys = { QStringLiteral("id"), QStringLiteral("done") };
    keys.append(reservedTaskKeys());
    // Unlike the pattern used for hashing, a token here must stand at the start of the line or
    // after whitespace, so "(id:7" is not picked up. Tokens come back as written, in line order.
    const auto regex = cachedRegex(keys, QStringLiteral("(?<![^\\s])(?:"), QStringLiteral("):\\S+"));
    QStringList tokens;
    if (!regex->isValid())
        return tokens;
    for (const QHRegex::Match &match : regex->allMatches(line))
        tokens.append(match.captured(line));
    return tokens;
}

// Pairs stored entries with live tasks in three passes, strongest evidence first: hash at the
// recorded line, hash on any other line, then position alone for entries without a hash. A line is
// claimed at most once, and each entry ends up either assigned or unmatched.
QHFileFrontMatter::TaskEntryMatch QHFileFrontMatter::matchTaskEntries(
    const QList<LiveTask> &liveTasks, const QList<TaskEntry> &entries)
{
    QHash<qint64, QStringList> hashesByLine;
    QHash<QString, QList<qint64>> buckets;
    hashesByLine.reserve(liveTasks.size());
    for (const LiveTask &task : liveTasks) {
        QStringList hashes { task.hash };
        for (const QString &alt : task.altHashes) {
            if (!hashes.contains(alt))
                hashes.append(alt);
        }
        for (const QString &hash : std::as_const(hashes)) {
            // Several forms of one line can share the first four characters, so the line is added
            // to a bucket only once. Lines keep the order of liveTasks.
            QList<qint64> &bucket = buckets[legacyTaskHashKey(hash)];
            if (!bucket.contains(task.index))
                bucket.append(task.index);
        }
        hashesByLine.insert(task.index, hashes);
    }

    QSet<qint64> claimed;
    const auto lineMatches = [&](qint64 line, const QString &stored) {
        const auto hashes = hashesByLine.constFind(line);
        if (hashes == hashesByLine.cend())
            return false;
        for (const QString &hash : *hashes) {
            if (taskHashesMatch(stored, hash))
                return true;
        }
        return false;
    };

    TaskEntryMatch result;
    QList<TaskEntry> byHash;
    QList<TaskEntry> byPosition;
    for (const TaskEntry &entry : entries) {
        // Entries without a hash wait until the end, so they cannot take a line that another entry
        // can claim by its text.
        if (!entry.hash || entry.hash->isEmpty()) {
            byPosition.append(entry);
        } else if (!claimed.contains(entry.paragraphIndex) && lineMatches(entry.paragraphIndex, *entry.hash)) {
            result.assignments.append({ entry.paragraphIndex, entry });
            claimed.insert(entry.paragraphIndex);
        } else {
            byHash.append(entry);
        }
    }
    for (const TaskEntry &entry : std::as_const(byHash)) {
        bool assigned = false;
        for (qint64 line : buckets.value(legacyTaskHashKey(*entry.hash))) {
            // A bucket only promises four equal characters, so the full comparison is still
            // needed.
            if (claimed.contains(line) || !lineMatches(line, *entry.hash))
                continue;
            result.assignments.append({ line, entry });
            claimed.insert(line);
            assigned = true;
            break;
        }
        // An entry with a hash never falls back to its position: if the text at its line no longer
        // matches, another task may be there now.
        if (!assigned)
            result.unmatched.append(entry);
    }
    for (const TaskEntry &entry : std::as_const(byPosition)) {
        if (hashesByLine.contains(entry.paragraphIndex) && !claimed.contains(entry.paragraphIndex)) {
            result.assignments.append({ entry.paragraphIndex, entry });
            claimed.insert(entry.paragraphIndex);
        } else {
            result.unmatched.append(entry);
        }
    }
    return result;
}

// Rebuilds the entry list from the body, one entry per task line in line order, with zero-based
// line numbers. Matched tasks keep their id and others get a new one; stored entries that match no
// task are dropped.
QList<QHFileFrontMatter::TaskEntry> QHFileFrontMatter::deriveTaskEntries(
    const QString &body, const QList<TaskEntry> &existing)
{
    const QStringList lines = body.split(u'\n');
    const QList<bool> flags = taskLineFlags(lines);
    QList<LiveTask> live;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!flags[i])
            continue;
        // The first candidate becomes the task's hash and the rest serve only for matching. Since
        // the result stores the first, an entry matched through an older form is carried over to
        // the current one.
        QStringList candidates = taskHashCandidates(lines[i]);
        const QString current = candidates.takeFirst();
        live.append({ i, current, candidates });
    }
    if (live.isEmpty())
        return {};

    const TaskEntryMatch match = matchTaskEntries(live, existing);
    QHash<qint64, QUuid> assigned;
    for (const auto &assignment : match.assignments)
        assigned.insert(assignment.liveIndex, assignment.entry.id);

    QList<TaskEntry> derived;
    derived.reserve(live.size());
    for (const LiveTask &task : std::as_const(live)) {
        const auto id = assigned.constFind(task.index);
        derived.append({ task.index, id != assigned.cend() ? *id : QUuid::createUuid(), task.hash });
    }
    return derived;
}

// ---- Created days ----

QHTaskCreatedDates QHFileFrontMatter::taskCreatedDates() const
{
    QHTaskCreatedDates dates;
    const auto stored = preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
    dates.learn(
        stored != preservedProperties.cend() ? std::optional<QString>(stored->value) : std::nullopt, taskEntries);
    return dates;
}

// Works on a copy and leaves this object unchanged. The known dates are gathered from the old
// entries before the new list is stamped and replaces them.
QHFileFrontMatter QHFileFrontMatter::stampingNewTasks(const QList<TaskEntry> &entries, const QDateTime &today) const
{
    QHTaskCreatedDates dates = taskCreatedDates();
    dates.stampNew(entries, today);
    QHFileFrontMatter copy = *this;
    copy.taskEntries = entries;
    copy.preservedProperties = keeping(dates.value(entries), preservedProperties);
    return copy;
}

QHFileFrontMatter QHFileFrontMatter::datingNewNoteTasks(const QString &body, const QDateTime &today) const
{
    // With no existing entries to match, every task in the body gets a fresh id.
    return stampingNewTasks(deriveTaskEntries(body, {}), today);
}

QHFileFrontMatter QHFileFrontMatter::joiningTaskDates(const QHFileFrontMatter &other) const
{
    QHTaskCreatedDates dates = other.taskCreatedDates();
    const auto stored = preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
    dates.learn(
        stored != preservedProperties.cend() ? std::optional<QString>(stored->value) : std::nullopt, taskEntries);
    QHFileFrontMatter copy = *this;
    // The dates value is built for the tasks of both notes, while the copy's taskEntries remain
    // this note's own.
    copy.preservedProperties = keeping(dates.value(taskEntries + other.taskEntries), preservedProperties);
    return copy;
}

QMap<QString, QHFileFrontMatter::PreservedProperty> QHFileFrontMatter::keeping(
    const std::optional<QString> &taskDates, QMap<QString, PreservedProperty> properties)
{
    const QString key = QHTaskCreatedDates::frontMatterKey();
    // No value means the property is removed altogether, so no stale dates line is left behind.
    if (!taskDates) {
        properties.remove(key);
        return properties;
    }
    // The value is stored twice, bare and as the "key: value" line, and the two must agree.
    properties.insert(key, PreservedProperty { *taskDates, { key + QStringLiteral(": ") + *taskDates }, std::nullopt });
    return properties;
}
