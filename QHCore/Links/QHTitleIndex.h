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
    // A row recorded again under another title leaves its former title, unless another row took
    // that title meanwhile.
    void add(const std::shared_ptr<QHNote> &note);
    // The note with that title: the last recorded here, else the last in the store's order that
    // is not recorded under another title, trashed notes included; none when none has it or the
    // store cannot be read.
    std::shared_ptr<QHNote> note(const QString &title);

    // The note with that title: the last in the store's order, trashed notes included; none when
    // none has it or the store cannot be read.
    static std::shared_ptr<QHNote> note(const QString &title, QHModelContext &context);
    // The notes with those titles, by title key (QHNote::titleKeyOf): for each, the last in the
    // store's order, trashed notes included; a failed fetch finds nothing. Up to batchThreshold
    // keys are one search of the index each; more are searched together, batchChunk at a time.
    static QHash<QString, std::shared_ptr<QHNote>> notes(
        const QSet<QString> &titles, QHModelContext &context, int batchThreshold);
    // The ids of the notes out of the trash that those link texts name by their exact title, by
    // title key: for each, the first in the store's order; texts naming none are left out. Up to
    // batchThreshold keys are one search each, more are searched together. Throws QHModelError
    // when the store cannot be read.
    static QHash<QString, QUuid> linkTargetIDs(
        const QSet<QString> &linkTexts, QHModelContext &context, int batchThreshold);
    // How many keys one search of a batch binds.
    static constexpr qsizetype batchChunk = 200;

    // The notes out of the trash that a link text names; otherPrefixed stays empty unless asked
    // for. Throws QHModelError when the store cannot be read.
    static QHLinkTitleMatches linkMatches(
        const QString &linkText, QHModelContext &context, bool withOtherPrefixed = false);

    // At most `limit` notes out of the trash whose titles hold the text, whatever its case and
    // accents (every note for an empty text), the most recently changed first; never a daily
    // note, without the excluded note and, when a file is required, without notes that have none. Throws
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
    // The recorded rows by title key, and the key each row was last recorded under.
    QHash<QString, std::shared_ptr<QHNote>> m_added;
    QHash<QUuid, QString> m_keyByNote;
};
