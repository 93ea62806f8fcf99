#pragma once
// Note rows by title. Titles match by their key (QHNote::titleKeyOf: any letter case, composed or
// decomposed accents), and every lookup here is one search of the store's title key index.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

class QHModelContext;
class QHNote;

// The notes a link text names: those whose title key is the text's, and those whose key is the
// text's followed by "." and an extension, and, when asked for, those whose key merely begins
// with the text's. Each in the store's order; no note is in two of them.
struct QHLinkTitleMatches {
    QList<std::shared_ptr<QHNote>> exact;
    QList<std::shared_ptr<QHNote>> withExtension;
    QList<std::shared_ptr<QHNote>> otherPrefixed;
};

// A note offered where the user picks one by its title.
struct QHLinkSuggestion {
    QUuid id;
    QString title;
    QDateTime modified;
    std::optional<QString> fileURL;
};

class QHTitleIndex {
public:
    explicit QHTitleIndex(QHModelContext &context);

    // Records the row under its current title, for a pass that makes rows before it saves them.
    void add(const std::shared_ptr<QHNote> &note);
    // The note with that title: the last recorded here, else the last in the store's order,
    // trashed notes included; none when none has it or the store cannot be read.
    std::shared_ptr<QHNote> note(const QString &title);

    // The notes with those titles, by title in lower case: for each, the last in the store's
    // order, trashed notes included; a failed fetch finds nothing. The threshold is the callers'
    // hint; each title is one search of the index, however many there are.
    static QHash<QString, std::shared_ptr<QHNote>> notes(
        const QSet<QString> &titles, QHModelContext &context, int batchThreshold);

    // The notes out of the trash that a link text names; otherPrefixed stays empty unless asked
    // for. Throws QHModelError when the store cannot be read.
    static QHLinkTitleMatches linkMatches(
        const QString &linkText, QHModelContext &context, bool withOtherPrefixed = false);

    // At most `limit` notes out of the trash whose titles hold the text, whatever its case and
    // accents (every note for an empty text), the most recently changed first; without the
    // excluded note and, when a file is required, without notes that have none. Throws
    // QHModelError when the store cannot be read.
    static QList<QHLinkSuggestion> linkSuggestions(const QString &text, const std::optional<QUuid> &excluding,
        int limit, bool requiringFile, QHModelContext &context);
    // The first note out of the trash, in the store's order, whose title key is the text's key or
    // begins with it followed by "."; none when none has it. Throws QHModelError when the store
    // cannot be read.
    static std::shared_ptr<QHNote> firstLinkMatch(const QString &linkText, QHModelContext &context);

    // One note whose title key (QHNote::titleKeyOf) is key: the last in the store's order, trashed
    // notes included; none when none has it or the store cannot be read.
    static std::shared_ptr<QHNote> noteWithKey(const QString &key, QHModelContext &context);

private:
    QHModelContext &m_context;
    // The recorded rows by title key.
    QHash<QString, std::shared_ptr<QHNote>> m_added;
};
