/*
 * Keeps the user's words for projects and answers which keywords and tag prefixes mean a project.
 * A snapshot is built whole from the current and earlier words; the shared object caches one under
 * its lock and loads it from the source when needed. An update is validated, handed to the
 * source's read-and-write callback and then cached. Observers are told after the lock is released,
 * so they can ask for the new words at once.
 */
#include "QHProjectTerms.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace {

// Keeps the order given and the first of equal words: area, then the earlier client and area, then
// project gives area, client, project.
QStringList distinctNonEmpty(const QString &first, const QStringList &middle, const QString &last)
{
    QStringList out;
    const auto take = [&out](const QString &word) {
        if (!word.isEmpty() && !out.contains(word))
            out.append(word);
    };
    take(first);
    for (const QString &word : middle)
        take(word);
    take(last);
    return out;
}

QStringList lowered(const QStringList &words)
{
    QStringList out;
    out.reserve(words.size());
    for (const QString &word : words)
        out.append(word.toLower());
    return out;
}

// Spaces and tabs at both ends go; line breaks stay for validate() to refuse.
QString trimmedHorizontally(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto horizontal = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && horizontal(text[start]))
        ++start;
    while (end > start && horizontal(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The earlier words after a change from the current word to the next one: the current one joins
// them unless it is the built-in word, and the next one leaves them.
QStringList previousAfter(QStringList previous, const QString &current, const QString &next, const QString &builtIn)
{
    // With client as an earlier word, going from area to goal gives client, area; going on from
    // goal to client gives area, goal. The built-in word need not be remembered, since every
    // snapshot adds it.
    if (current != next && current != builtIn && !previous.contains(current))
        previous.append(current);
    previous.removeAll(next);
    return previous;
}

QString unchangeable()
{
    return QStringLiteral("This collection's project words can't be changed.");
}

// Queued on the application object, so the notice goes out from that object's thread and after the
// caller has moved on. Without an application nothing is posted.
void announceChange()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] { QHNotificationCenter::defaultCenter().post(QString::fromLatin1(QHProjectTerms::terminologyChanged)); },
            Qt::QueuedConnection);
    }
}

} // namespace

// Refuses without running the callback; update() lets the error through and its cache stays as it
// was.
void QHProjectTermsSource::change(
    const std::function<std::optional<QHProjectTermsSnapshot>(const std::optional<QHProjectTermsSnapshot> &)> &)
{
    throw QHProjectTermsError(unchangeable());
}

// All words are lower-cased here because the lookups lower-case their input before comparing. The
// built-in words are appended to the lists, so text written with them is still recognised after a
// change.
QHProjectTermsSnapshot::QHProjectTermsSnapshot(const QString &singular_, const QString &plural_,
    const QStringList &previousSingulars_, const QStringList &previousPlurals_)
    : singular(singular_.toLower())
    , plural(plural_.toLower())
    , previousSingulars(lowered(previousSingulars_))
    , previousPlurals(lowered(previousPlurals_))
{
    metadataKeywords = distinctNonEmpty(singular, previousSingulars, QStringLiteral("project"));
    tagPrefixes = distinctNonEmpty(plural, previousPlurals, QStringLiteral("projects"));
    for (const QString &keyword : std::as_const(metadataKeywords)) {
        const std::u32string scalars = QHUnicode::toScalars(keyword);
        keywordScalars.append({keyword, scalars + U':'});
        // There is at least one scalar, as distinctNonEmpty() drops empty words. A one-letter
        // keyword takes the colon as its second scalar, so p gives the pair p and ":".
        const char32_t first = scalars[0];
        const char32_t second = scalars.size() > 1 ? scalars[1] : U':';
        // Keywords may share a first letter: project and plan add p once here, but two pairs
        // below.
        if (keywordFirstScalars.find(first) == std::u32string::npos)
            keywordFirstScalars.push_back(first);
        if (!keywordBreakPairs.contains(std::pair{first, second}))
            keywordBreakPairs.append({first, second});
    }
}

const QHProjectTermsSnapshot &QHProjectTermsSnapshot::defaultSnapshot()
{
    static const QHProjectTermsSnapshot snapshot(QStringLiteral("project"), QStringLiteral("projects"));
    return snapshot;
}

bool QHProjectTermsSnapshot::isProjectKeyword(const QString &key) const
{
    return metadataKeywords.contains(key.toLower());
}

// A match means that a keyword may begin here, not that one does: print starts with the same pair
// as project. The pairs are lower case and nothing is folded here.
bool QHProjectTermsSnapshot::breaksTextRun(char32_t first, char32_t second) const
{
    return keywordBreakPairs.contains(std::pair{first, second});
}

std::optional<QString> QHProjectTermsSnapshot::projectName(const QString &tagText) const
{
    const QString lower = tagText.toLower();
    for (const QString &prefix : tagPrefixes) {
        // The slash must follow the prefix directly, so projectsold/x does not match. The name is
        // cut from the text as given and keeps its letter case: Projects/Work/Acme gives
        // Work/Acme.
        if (!lower.startsWith(prefix + u'/'))
            continue;
        const QString rest = tagText.mid(prefix.size() + 1);
        if (rest.isEmpty())
            return std::nullopt;
        return rest;
    }
    return std::nullopt;
}

QHProjectTerms &QHProjectTerms::shared()
{
    static QHProjectTerms instance;
    return instance;
}

// The caller must hold m_lock. Without a source, or when it has nothing stored, the built-in words
// apply.
QHProjectTermsSnapshot QHProjectTerms::loadLocked()
{
    if (m_source) {
        if (auto loaded = m_source->load())
            return *loaded;
    }
    return QHProjectTermsSnapshot::defaultSnapshot();
}

QHProjectTermsSnapshot QHProjectTerms::snapshot()
{
    std::lock_guard guard(m_lock);
    if (!m_cached)
        m_cached = loadLocked();
    // Returned as a copy, so the caller can go on using it after the lock is released and the
    // cache replaced.
    return *m_cached;
}

void QHProjectTerms::invalidateCache()
{
    std::optional<QHProjectTermsSnapshot> old;
    QHProjectTermsSnapshot fresh = QHProjectTermsSnapshot::defaultSnapshot();
    {
        std::lock_guard guard(m_lock);
        old = m_cached;
        m_cached = loadLocked();
        fresh = *m_cached;
    }
    // With nothing cached before, there are no old words to compare with, so no change is
    // announced.
    if (!old || *old == fresh)
        return;
    // Announced on the main thread once the lock is released, so observers see the new words.
    announceChange();
}

const QSet<QString> &QHProjectTerms::reservedKeywords()
{
    static const QSet<QString> words { QStringLiteral("due"), QStringLiteral("done"), QStringLiteral("priority"),
        QStringLiteral("status"), QStringLiteral("id") };
    return words;
}

// Gives the message for the first problem found, or none. The words are expected trimmed and
// lower-cased, as update() passes them: the reserved words are compared exactly, so Due would not
// be caught.
std::optional<QString> QHProjectTerms::validate(const QString &singular, const QString &plural)
{
    const std::u32string singularScalars = QHUnicode::toScalars(singular);
    const std::u32string pluralScalars = QHUnicode::toScalars(plural);
    if (singular.isEmpty() || plural.isEmpty())
        return QStringLiteral("Both words are required.");
    const auto spaced = [](const std::u32string &scalars) {
        return std::any_of(
            scalars.begin(), scalars.end(), [](char32_t c) { return QHUnicode::isWhitespaceOrNewline(c); });
    };
    if (spaced(singularScalars) || spaced(pluralScalars))
        return QStringLiteral("Words cannot contain spaces.");
    if (singular == plural)
        return QStringLiteral("The singular and plural words must differ.");
    if (reservedKeywords().contains(singular))
        return u'\u201c' + singular + QStringLiteral("\u201d is reserved for task metadata.");
    // The plural becomes a tag prefix and is held to letters, digits and hyphens. The singular is
    // checked less strictly below: it must not contain the colon that ends a keyword, nor a slash.
    const bool tagWord = std::all_of(pluralScalars.begin(), pluralScalars.end(),
        [](char32_t c) { return QHUnicode::isLetter(c) || QHUnicode::isDecimalDigit(c) || c == U'-'; });
    if (!tagWord)
        return u'\u201c' + plural + QStringLiteral("\u201d contains characters not allowed in tags.");
    if (singular.contains(u':') || singular.contains(u'/'))
        return u'\u201c' + singular + QStringLiteral("\u201d cannot contain \u201c:\u201d or \u201c/\u201d.");
    return std::nullopt;
}

void QHProjectTerms::update(const QString &singularGiven, const QString &pluralGiven)
{
    const QString singular = trimmedHorizontally(singularGiven.toLower());
    const QString plural = trimmedHorizontally(pluralGiven.toLower());
    if (const std::optional<QString> problem = validate(singular, plural))
        throw QHProjectTermsError(*problem);
    bool changed = false;
    {
        // Held until the new words are cached, so a snapshot() on another thread sees the old
        // words or the new ones, not a state in between.
        std::lock_guard guard(m_lock);
        if (!m_source)
            throw QHProjectTermsError(unchangeable());
        std::optional<QHProjectTermsSnapshot> next;
        // The stored words are read again inside the write, so that another process's change
        // in between is built on rather than lost.
        m_source->change(
            [&](const std::optional<QHProjectTermsSnapshot> &stored) -> std::optional<QHProjectTermsSnapshot> {
                // The stored words come first, then the cached ones, then the built-in ones.
                const QHProjectTermsSnapshot current
                    = stored.value_or(m_cached.value_or(QHProjectTermsSnapshot::defaultSnapshot()));
                if (current.singular == singular && current.plural == plural) {
                    // Cleared so that, should the callback run more than once, no result of an
                    // earlier run remains.
                    next.reset();
                    return std::nullopt;
                }
                next = QHProjectTermsSnapshot(singular, plural,
                    previousAfter(current.previousSingulars, current.singular, singular, QStringLiteral("project")),
                    previousAfter(current.previousPlurals, current.plural, plural, QStringLiteral("projects")));
                return next;
            });
        // Reached only when change() did not throw, so a failed write leaves the cache and the
        // observers alone.
        if (next) {
            m_cached = next;
            changed = true;
        }
    }
    if (changed)
        announceChange();
}

void QHProjectTerms::setSource(std::shared_ptr<QHProjectTermsSource> source)
{
    std::lock_guard guard(m_lock);
    m_source = std::move(source);
    // The cached words came from the previous source; the next snapshot() loads from the new one.
    // No change is announced here.
    m_cached.reset();
}
