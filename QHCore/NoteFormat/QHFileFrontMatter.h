#pragma once
// The front-matter block of a note file: its reader, salvage and writer, the digests of bodies and
// files, the indentation conversion of bodies, and the identities of the body's task lines.

#include "QHCore/NoteFormat/QHCollectionMode.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QHTaskCreatedDates;

struct QHFileFrontMatter {
    // The identity of one task line of the body.
    struct TaskEntry {
        // Zero-based line of the task in the body split at "\n".
        qint64 paragraphIndex = 0;
        QUuid id {};
        // The task hash when the entry was written; without one the entry matches by line alone.
        std::optional<QString> hash {};

        friend bool operator==(const TaskEntry &, const TaskEntry &) = default;
    };

    // An entry kept as it stood in the file: a value of several lines, a block list, the task
    // dates, or a "qh-" key that this version does not know.
    struct PreservedProperty {
        // The value as read (a block list as one flow list).
        QString value {};
        // The entry's lines as they stood, the key line first, trailing blank lines removed.
        QStringList lines {};
        // For a block list, what stood before every item (indentation, "- ", further spaces).
        std::optional<QString> listItemPrefix {};

        friend bool operator==(const PreservedProperty &, const PreservedProperty &) = default;
    };

    // One entry of the block as the splitter groups it.
    struct Entry {
        QString key {};
        QString value {};
        QStringList lines {};

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Whatever fields of a block read; also what a damaged block yields.
    struct SalvagedFields {
        std::optional<QUuid> id {};
        std::optional<QDateTime> created {};
        std::optional<QString> contentHash {};
        std::optional<QDateTime> dailyDate {};
        std::optional<qint64> cursorIndex {};
        std::optional<QList<qint64>> foldedIndices {};
        std::optional<QList<TaskEntry>> taskEntries {};
        std::optional<bool> nameLocked {};
        std::optional<bool> isFavourite {};
        std::optional<bool> isArchived {};
        std::optional<bool> isBook {};
        QMap<QString, QString> userProperties {};
        QMap<QString, QString> tagRanks {};
        std::optional<QString> title {};
        QMap<QString, PreservedProperty> preservedProperties {};

        friend bool operator==(const SalvagedFields &, const SalvagedFields &) = default;
    };

    struct Document;
    struct Salvage;
    struct NoteText;

    struct ForeignStrip {
        std::optional<QString> title {};
        QString body {};
    };

    // A task line of the body as the matching sees it.
    struct LiveTask {
        qint64 index = 0;
        QString hash {};
        QStringList altHashes {};
    };

    struct TaskEntryMatch {
        struct Assignment {
            qint64 liveIndex = 0;
            TaskEntry entry;
            friend bool operator==(const Assignment &, const Assignment &) = default;
        };
        // In the order they were made: by position and hash, by hash, by position alone.
        QList<Assignment> assignments {};
        QList<TaskEntry> unmatched {};
    };

    // The fields a changed copy replaces; an absent member keeps the field. `dailyDate` and
    // `contentHash` hold an optional value, so that a given none clears the field.
    struct Changes {
        std::optional<QString> title {};
        std::optional<QList<qint64>> foldedIndices {};
        std::optional<qint64> cursorIndex {};
        std::optional<std::optional<QDateTime>> dailyDate {};
        std::optional<QList<TaskEntry>> taskEntries {};
        std::optional<QMap<QString, QString>> userProperties {};
        std::optional<bool> nameLocked {};
        std::optional<bool> isFavourite {};
        std::optional<bool> isArchived {};
        std::optional<bool> isBook {};
        std::optional<std::optional<QString>> contentHash {};
        std::optional<QMap<QString, QString>> tagRanks {};
    };

    QUuid id {};
    QDateTime created {};
    std::optional<QString> title {};
    QList<qint64> foldedIndices {};
    qint64 cursorIndex = 0;
    // Midnight UTC of the daily note's day.
    std::optional<QDateTime> dailyDate {};
    QList<TaskEntry> taskEntries {};
    QMap<QString, QString> userProperties {};
    bool nameLocked = false;
    bool isFavourite = false;
    bool isArchived = false;
    bool isBook = false;
    // The body digest as read; the writer always writes the digest of the body at hand.
    std::optional<QString> contentHash {};
    QMap<QString, QString> tagRanks {};
    QMap<QString, PreservedProperty> preservedProperties {};

    friend bool operator==(const QHFileFrontMatter &, const QHFileFrontMatter &) = default;

    // Key classes.
    static const QSet<QString> &protectedKeys();
    static const QSet<QString> &uiManagedKeys();
    static const QSet<QString> &reservedFrontMatterKeys();
    static bool isProtectedKey(const QString &key);
    static bool isUIManagedKey(const QString &key);
    // The fixed schema identifier of the built-in "manuscript-role" property.
    static QUuid manuscriptRolePropertyID();

    // Reading. parseDocument throws QHSyncError::invalidFrontMatter naming the file "unknown".
    static Document parseDocument(const QString &text);
    static std::optional<Salvage> extractSalvageableFields(const QString &text);
    static ForeignStrip stripForeignFrontMatter(const QString &text);
    static bool hasQuillhiveFrontMatterKey(const QString &text);
    // The text without the application's own entries of its block: every "qh-" entry, an id or a
    // created date that reads as ours, and in our own block (one with a "qh-hash" line) the id,
    // created and title whatever they hold. Every other line stays as it stood, its line break
    // included; a block left with nothing but blank lines goes whole, with the line breaks after it.
    static QString removingApplicationEntries(const QString &text);
    static QList<Entry> splitEntries(const QStringList &lines);
    static SalvagedFields readFields(const QList<Entry> &entries);

    // How one note file's text reads as a note: the one rule of every reader that lists or opens
    // notes. `pathID` is the id of a note whose file states none (see pathID()).
    static NoteText readNote(const QString &text, const QUuid &pathID);
    // As readNote, without copying a large body: a note of the kind own takes `text` for its body
    // and leaves it empty; any other leaves `text` as it was.
    static NoteText takeNote(QString &text, const QUuid &pathID);
    // The id of a note whose file carries none: the same for the same place in the collection, on
    // every device and every build. Without a collection folder it follows the absolute path.
    static QUuid pathID(const QString &collection, const QString &file);

    // Writing: the whole file text. Throws QHFrontMatterError for a property name that cannot be
    // written without changing the block's entries; the mode changes nothing in the text.
    QString serialize(const QString &body, QHCollectionMode mode) const;
    // The same with the block's lines ended by `lineBreak`; a body written with the lines a file
    // had (QHKeptLines) rather than as it reads back is given the digest of how it reads back.
    QString serialize(const QString &body, QHCollectionMode mode, const QString &lineBreak,
        const std::optional<QString> &bodyDigest) const;
    // The whole file text to replace `existingText` with. A block that another application wrote
    // (one without our "qh-hash" line) keeps every line whose entry did not change, in its order,
    // its title included, and the blank lines after it, each with its own line break; our id and
    // created lines are added when it has no such entries, and our other fields follow its lines,
    // each only when it is set. Any other existing text, or a block whose lines would group
    // otherwise once an entry is taken out, is replaced by serialize(). Lines written anew end
    // with the existing text's most common break; `bodyDigest` as for serialize().
    QString serializeOver(const QString &existingText, const QString &body, QHCollectionMode mode,
        const std::optional<QString> &bodyDigest = std::nullopt) const;
    // The body as a note file's text holds it: what follows the block's closing line and the blank
    // lines after it, all of the text when no block closes; its line breaks and indentation as
    // they stand there. The readers give the same lines with line feeds and tabs.
    static QString fileBody(const QString &text);

    // Digests: 16 lower-case hexadecimal digits of SHA-256, over the body's UTF-8 or the bytes.
    static QString computeContentHash(const QString &text);
    static QString computeRawDigest(const QByteArray &data);

    // A line that opens or closes fenced code: three backticks after any indentation.
    static bool isFenceLine(QStringView line);
    // Leading spaces of lines inside list items become tabs, one per item the line stands in,
    // wherever a CommonMark reader reads the text the same way afterwards; every other line keeps
    // its spaces.
    static QString spacesToTabs(const QString &text);
    // Leading tabs of body lines become four spaces each, outside fenced code.
    static QString tabsToSpaces(const QString &text);

    // Changed copies.
    QHFileFrontMatter with(const Changes &changes) const;
    QHFileFrontMatter refreshingTitle(const QString &filePath) const;

    // The coded form that travels inside other records.
    QJsonObject toJson() const;
    static std::optional<QHFileFrontMatter> fromJson(const QJsonObject &object);

    // Task identity.
    static const QStringList &reservedTaskKeys();
    static bool isTaskLine(const QString &line);
    static QList<bool> codeBlockLineFlags(const QStringList &lines);
    static QList<bool> taskLineFlags(const QStringList &lines);
    static QString canonicalTaskText(const QString &line, const QStringList &projectKeywords, bool stripContext,
        bool stripReserved, const QStringList &reservedKeys);
    static QString taskHash(const QString &line);
    // The taskHash of each line, the project's words read once for all of them.
    static QStringList taskHashes(const QStringList &lines);
    static QString preRepeatTaskHash(const QString &line);
    static QString preReservedTaskHash(const QString &line);
    static QString legacyContextTaskHash(const QString &line);
    static QStringList taskHashCandidates(const QString &line);
    static bool taskHashesMatch(const QString &stored, const QString &computed);
    static bool storedHash(const QString &stored, const QString &taskLine);
    static QString legacyTaskHashKey(const QString &hash);
    static QStringList keptTaskTokens(const QString &line);
    static TaskEntryMatch matchTaskEntries(const QList<LiveTask> &liveTasks, const QList<TaskEntry> &entries);
    static QList<TaskEntry> deriveTaskEntries(const QString &body, const QList<TaskEntry> &existing);

    // Created days of the tasks, kept in the "qh-task-dates" entry.
    QHTaskCreatedDates taskCreatedDates() const;
    QHFileFrontMatter stampingNewTasks(const QList<TaskEntry> &entries, const QDateTime &today) const;
    QHFileFrontMatter datingNewNoteTasks(const QString &body, const QDateTime &today) const;
    QHFileFrontMatter joiningTaskDates(const QHFileFrontMatter &other) const;
    static QMap<QString, PreservedProperty> keeping(
        const std::optional<QString> &taskDates, QMap<QString, PreservedProperty> properties);
};

struct QHFileFrontMatter::Document {
    QHFileFrontMatter frontMatter;
    QString body {};
};

struct QHFileFrontMatter::Salvage {
    QString body {};
    SalvagedFields fields;
};

struct QHFileFrontMatter::NoteText {
    enum class Kind {
        // A block with our id and created: read as parseDocument() reads it.
        own,
        // A block that closes but lacks a readable id or created, as other applications write
        // them: read as a salvage, its keys user properties.
        foreign,
        // The text opens like a block that never closes: all of it is the body.
        unclosed,
        // No block at all: all of it is the body.
        plain,
    };
    Kind kind = Kind::plain;
    // own: as parsed. foreign: what the block gave; the id its own when it reads as one, else the
    // path id. unclosed, plain: only the path id.
    QHFileFrontMatter frontMatter;
    QString body {};
    // Whether frontMatter.created came from the file; without it the caller takes the file's
    // creation date.
    bool hasCreated = false;

    bool hasBlock() const { return kind == Kind::own || kind == Kind::foreign; }
    // A block of ours: our id and created, and the body digest ("qh-hash") that only this
    // application writes. A block without the digest is hand-made or another application's,
    // whatever keys it has, and is no damage when it lacks ours.
    bool isWrittenHere() const { return kind == Kind::own && frontMatter.contentHash.has_value(); }
};
