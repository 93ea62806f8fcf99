#pragma once
// The user's words for projects: the metadata keyword of task lines ("project:Acme") and the tag
// prefix of notes ("#projects/Acme"), with the words used before, as immutable snapshots.

#include "QHPlatform/QHError.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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

// Words refused by a change, or a change refused because the stored words cannot be read.
class QHProjectTermsError : public QHError {
public:
    explicit QHProjectTermsError(QString message)
        : m_message(std::move(message))
    {
    }
    QString errorDescription() const override { return m_message; }

private:
    QString m_message;
};

// Where the words of the active collection come from; the collection's terms file registers one.
class QHProjectTermsSource {
public:
    virtual ~QHProjectTermsSource() = default;
    // The stored words, or none when there are none to read.
    virtual std::optional<QHProjectTermsSnapshot> load() = 0;
    // Stores the words that next() makes of the stored ones (none when nothing is stored), all
    // within one coordinated write; nothing is written when next() gives none. Throws
    // QHProjectTermsError when the stored words exist but cannot be read, or the write's error;
    // a source that cannot store words refuses every change.
    virtual void change(
        const std::function<std::optional<QHProjectTermsSnapshot>(const std::optional<QHProjectTermsSnapshot> &)>
            &next);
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
    // Stores new words (lower-cased, spaces and tabs trimmed) and announces terminologyChanged;
    // the words given up join the previous lists. Throws QHProjectTermsError with validate()'s
    // message, or the source's error; the words in force then stay as they were.
    void update(const QString &singular, const QString &plural);
    // The first problem with the two words as given, or none when they are acceptable.
    static std::optional<QString> validate(const QString &singular, const QString &plural);
    // The task line's own metadata keys, which the singular word may not be.
    static const QSet<QString> &reservedKeywords();

    // Installs the source of the stored words (none: the defaults) and forgets the cache.
    void setSource(std::shared_ptr<QHProjectTermsSource> source);

private:
    QHProjectTermsSnapshot loadLocked();

    std::mutex m_lock;
    std::optional<QHProjectTermsSnapshot> m_cached;
    std::shared_ptr<QHProjectTermsSource> m_source;
};
