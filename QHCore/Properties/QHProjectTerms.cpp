#include "QHProjectTerms.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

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

} // namespace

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
        const char32_t first = scalars[0];
        const char32_t second = scalars.size() > 1 ? scalars[1] : U':';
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

bool QHProjectTermsSnapshot::breaksTextRun(char32_t first, char32_t second) const
{
    return keywordBreakPairs.contains(std::pair{first, second});
}

std::optional<QString> QHProjectTermsSnapshot::projectName(const QString &tagText) const
{
    const QString lower = tagText.toLower();
    for (const QString &prefix : tagPrefixes) {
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
    if (!old || *old == fresh)
        return;
    // Announced on the main thread once the lock is released, so observers see the new words.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] { QHNotificationCenter::defaultCenter().post(QString::fromLatin1(terminologyChanged)); },
            Qt::QueuedConnection);
    }
}

void QHProjectTerms::setSource(std::shared_ptr<QHProjectTermsSource> source)
{
    std::lock_guard guard(m_lock);
    m_source = std::move(source);
    m_cached.reset();
}
