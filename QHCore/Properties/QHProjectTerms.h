#pragma once
// The user's words for projects: the metadata keyword of task lines ("project:Acme") and the tag
// prefix of notes ("#projects/Acme"), with the words used before, as immutable snapshots.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

struct QHProjectTermsSnapshot {
    struct KeywordScalars {
        QString keyword;
        std::u32string scalars; // the keyword followed by ":"
    };

    QHProjectTermsSnapshot(const QString &singular, const QString &plural,
        const QStringList &previousSingulars = {}, const QStringList &previousPlurals = {});

    // The built-in words: "project" and "projects".
    static const QHProjectTermsSnapshot &defaultSnapshot();

    bool isProjectKeyword(const QString &key) const;
    // Whether a project keyword may begin with this pair of adjacent scalars.
    bool breaksTextRun(char32_t first, char32_t second) const;
    // The project a tag names ("projects/Work/Acme" names "Work/Acme"), without its "#".
    std::optional<QString> projectName(const QString &tagText) const;

    // Equal when the four words and lists are; the derived tables take no part.
    friend bool operator==(const QHProjectTermsSnapshot &a, const QHProjectTermsSnapshot &b)
    {
        return a.singular == b.singular && a.plural == b.plural && a.previousSingulars == b.previousSingulars
            && a.previousPlurals == b.previousPlurals;
    }

    QString singular;
    QString plural;
    QStringList previousSingulars;
    QStringList previousPlurals;
    QStringList metadataKeywords;
    QStringList tagPrefixes;
    QList<KeywordScalars> keywordScalars;
    std::u32string keywordFirstScalars;
    QList<std::pair<char32_t, char32_t>> keywordBreakPairs;
};

// Where the words of the active collection come from; the collection's terms file registers one.
class QHProjectTermsSource {
public:
    virtual ~QHProjectTermsSource() = default;
    // The stored words, or none when there are none to read.
    virtual std::optional<QHProjectTermsSnapshot> load() = 0;
};

// The one process-wide holder of the current words, cached behind a lock.
class QHProjectTerms {
public:
    // Posted on the main thread when a reload finds other words than before.
    static constexpr const char *terminologyChanged = "com.quillhive.terminologyChanged";

    static QHProjectTerms &shared();
    static QHProjectTermsSnapshot current() { return shared().snapshot(); }

    // The cached snapshot; loads and caches it first when there is none.
    QHProjectTermsSnapshot snapshot();
    // Forgets the cache and loads again; announces terminologyChanged when the words differ.
    void invalidateCache();
    // Installs the source of the stored words (none: the defaults) and forgets the cache.
    void setSource(std::shared_ptr<QHProjectTermsSource> source);

private:
    QHProjectTermsSnapshot loadLocked();

    std::mutex m_lock;
    std::optional<QHProjectTermsSnapshot> m_cached;
    std::shared_ptr<QHProjectTermsSource> m_source;
};
