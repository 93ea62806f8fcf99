#pragma once
// Note rows by their title in lower case, so a pass that makes many link rows resolves every
// link title without a fetch per note. Later rows of the same title win.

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

// The notes a link text names: those whose title is the text in any case, and those whose title
// is the text followed by "." and an extension, and, when asked for, those whose title merely
// begins with the text. Each in the store's order; no note is in two of them.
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

    // Records the row under its current title; the titles of the store load first.
    void add(const std::shared_ptr<QHNote> &note);
    std::shared_ptr<QHNote> note(const QString &title);

    // The notes with those titles, by title in lower case; a failed fetch finds nothing. The
    // threshold is the callers' hint; titles match in any case, so one pass over the rows serves.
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
    // begins with it followed by "."; none when none has it. A text in ASCII is looked up through
    // the store's title index; any other reads every title. Throws QHModelError when the store
    // cannot be read.
    static std::shared_ptr<QHNote> firstLinkMatch(const QString &linkText, QHModelContext &context);

    // The title key: the title in lower case and canonical form.
    static QString titleKey(const QString &title);
    // One note whose title key is key: the last in the store's order, trashed notes included;
    // none when none has it or the store cannot be read.
    static std::shared_ptr<QHNote> noteWithKey(const QString &key, QHModelContext &context);

private:
    void load();

    QHModelContext &m_context;
    QHash<QString, std::shared_ptr<QHNote>> m_notes;
    bool m_loaded = false;
};
