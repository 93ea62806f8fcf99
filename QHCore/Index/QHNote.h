#pragma once
// The index row of one note file: what lists, queries, views, widgets and intents need to know of
// the note without reading it, with its task, tag and link rows.

#include "QHCore/Index/QHModelRow.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"

#include <QMap>

struct QHDocumentReference;
struct QHFileFrontMatter;
class QHTask;
class QHTag;
class QHBackLink;

// What one call of QHNote::syncProperties changed.
struct QHNoteSyncChanges {
    bool trashedChanged = false;
    bool newTrashedValue = false;
    bool statusBecameArchived = false;
    bool anyChanged = false;

    friend bool operator==(const QHNoteSyncChanges &, const QHNoteSyncChanges &) = default;
};

class QHNote : public QHModelRow {
public:
    enum Field {
        fId,
        fTitle,
        fText,
        fCreationDate,
        fModifiedDate,
        fSortModifiedDate,
        fIsFavourite,
        fIsTrashed,
        fIsBook,
        fStatus,
        fDailyDate,
        fLastCursorLocation,
        fLineCount,
        fHasActiveTasks,
        fActiveTaskCount,
        fDoneTaskCount,
        fOverdueTaskCount,
        fImageAttachments,
        fSize,
        fUserPropertiesJSON,
        fTagRanksJSON,
        fContentHash,
        fFileDigest,
        fFileURL,
        fFileSize,
        fFileModificationTime,
        fSearchTitle,
        fTitleKey,
        fSearchText,
        fTextStart,
        fTags,
        fTasks,
        fBackLinks,
    };

    static std::shared_ptr<QHNote> create(const QString &title = {}, const QString &text = {}, bool isFavourite = false,
        const std::optional<QDateTime> &dailyDate = {});
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString title() const { return string(fTitle); }
    // Title and text also keep their folded forms (searchTitle, searchText), which searches match;
    // the title keeps its key too (titleKey), by which lookups find it.
    void setTitle(const QString &v);
    QString text() const { return string(fText); }
    void setText(const QString &v);
    // The same with the derived forms worked out ahead (on another thread), as
    // QHUnicode::searchFolded(v) and leadingCharacters(v, textStartLength) give them.
    void setText(const QString &v, const QString &searchFolded, const QString &start);
    QString searchTitle() const { return string(fSearchTitle); }
    QString titleKey() const { return string(fTitleKey); }
    // The title key: the title in lower case, then in canonical form, so that titles differing
    // only in letter case or in how their accents are composed have one key.
    static QString titleKeyOf(const QString &title);
    // Which titles a lookup by key takes: those whose key is the key; also those whose key is
    // the key, "." and an extension ("Plan" finds "Plan.md", not "Planet" or "Plan/x"); or every
    // key that begins with the key.
    enum class TitleMatch { exact, withExtension, prefixed };
    // The notes whose title key matches so, trashed ones included: each match one search of the
    // titleKey index. A condition on the trash would take the query off that index, so it is the
    // caller's to apply to the rows found.
    static QHPredicate titled(const QString &key, TitleMatch match);
    // The notes whose title key is one of the keys, by the same index.
    static QHPredicate titled(const QVariantList &keys);
    QString searchText() const { return string(fSearchText); }
    // The text's first characters (as SQLite's substr(text, 1, textStartLength) counts them),
    // kept with the text so that a list of snippets reads no whole text.
    QString textStart() const { return string(fTextStart); }
    static constexpr qsizetype textStartLength = 400;
    static QString leadingCharacters(const QString &text, qsizetype count);
    QDateTime creationDate() const { return date(fCreationDate); }
    void setCreationDate(const QDateTime &v) { setValue(fCreationDate, v); }
    QDateTime modifiedDate() const { return date(fModifiedDate); }
    QDateTime sortModifiedDate() const { return date(fSortModifiedDate); }
    // Keeps sortModifiedDate, the whole second at or before the date, in step.
    void setModifiedDate(const QDateTime &date);
    bool isFavourite() const { return boolean(fIsFavourite); }
    void setIsFavourite(bool v) { setValue(fIsFavourite, v); }
    bool isTrashed() const { return boolean(fIsTrashed); }
    void setIsTrashed(bool v) { setValue(fIsTrashed, v); }
    bool isBook() const { return boolean(fIsBook); }
    void setIsBook(bool v) { setValue(fIsBook, v); }
    std::optional<QString> status() const { return optionalString(fStatus); }
    void setStatus(const std::optional<QString> &v) { setOptional(fStatus, v); }
    std::optional<QDateTime> dailyDate() const { return optionalDate(fDailyDate); }
    void setDailyDate(const std::optional<QDateTime> &v) { setOptional(fDailyDate, v); }
    qint64 lastCursorLocation() const { return int64(fLastCursorLocation); }
    void setLastCursorLocation(qint64 v) { setValue(fLastCursorLocation, v); }
    // The body's word count (the stored name is older than its meaning).
    qint64 lineCount() const { return int64(fLineCount); }
    void setLineCount(qint64 v) { setValue(fLineCount, v); }
    bool hasActiveTasks() const { return boolean(fHasActiveTasks); }
    void setHasActiveTasks(bool v) { setValue(fHasActiveTasks, v); }
    qint64 activeTaskCount() const { return int64(fActiveTaskCount); }
    void setActiveTaskCount(qint64 v) { setValue(fActiveTaskCount, v); }
    qint64 doneTaskCount() const { return int64(fDoneTaskCount); }
    void setDoneTaskCount(qint64 v) { setValue(fDoneTaskCount, v); }
    qint64 overdueTaskCount() const { return int64(fOverdueTaskCount); }
    void setOverdueTaskCount(qint64 v) { setValue(fOverdueTaskCount, v); }
    QStringList imageAttachments() const { return stringList(fImageAttachments); }
    void setImageAttachments(const QStringList &v) { setValue(fImageAttachments, v); }
    qint64 size() const { return int64(fSize); }
    void setSize(qint64 v) { setValue(fSize, v); }
    QString userPropertiesJSON() const { return string(fUserPropertiesJSON); }
    void setUserPropertiesJSON(const QString &v) { setValue(fUserPropertiesJSON, v); }
    QString tagRanksJSON() const { return string(fTagRanksJSON); }
    void setTagRanksJSON(const QString &v) { setValue(fTagRanksJSON, v); }
    QString contentHash() const { return string(fContentHash); }
    void setContentHash(const QString &v) { setValue(fContentHash, v); }
    std::optional<QString> fileDigest() const { return optionalString(fFileDigest); }
    void setFileDigest(const std::optional<QString> &v) { setOptional(fFileDigest, v); }
    // The note file's absolute path.
    std::optional<QString> fileURL() const { return optionalString(fFileURL); }
    void setFileURL(const std::optional<QString> &v) { setOptional(fFileURL, v); }
    // The note file's size in bytes and when its content last changed, in nanoseconds since
    // 1970, as they were when the row was filled from it: a file that still shows both need not
    // be read again at launch. Zero when the row was not filled from a read of its file.
    qint64 fileSize() const { return int64(fFileSize); }
    void setFileSize(qint64 v) { setValue(fFileSize, v); }
    qint64 fileModificationTime() const { return int64(fFileModificationTime); }
    void setFileModificationTime(qint64 v) { setValue(fFileModificationTime, v); }

    QList<std::shared_ptr<QHTag>> tags() const;
    void addTag(const std::shared_ptr<QHTag> &tag);
    void removeTag(const std::shared_ptr<QHTag> &tag);
    QList<std::shared_ptr<QHTask>> tasks() const;
    QList<std::shared_ptr<QHBackLink>> backLinks() const;

    // Trashed, or archived ("archived" exactly).
    bool isTrashedOrArchived() const;
    qint64 liveOverdueTaskCount() const;
    bool hasLiveOverdueTasks() const;
    // The decoded JSON fields; text that is not an object of strings reads as an empty map.
    QMap<QString, QString> userProperties() const;
    void setUserProperties(const QMap<QString, QString> &properties);
    // The map those fields hold, from their UTF-8 JSON, for readers of the stored column.
    static QMap<QString, QString> stringMapFromJSON(const QByteArray &json);
    QMap<QString, QString> tagRanks() const;
    void setTagRanks(const QMap<QString, QString> &ranks);
    // No file and no text yet: a note whose file is still to be made.
    bool isDeferredCreation() const;

    // At most one row per id, in input order: the row with a file wins, then the later
    // modification; among equals the first.
    static QList<std::shared_ptr<QHNote>> onePerNote(const QList<std::shared_ptr<QHNote>> &notes);

    // Copies what the note file determines into the row, writing only fields that differ.
    QHNoteSyncChanges syncProperties(const QString &fileURL, const QString &title, const QDateTime &modifiedDate,
        const QHFileFrontMatter &frontMatter, const QString &bodyText,
        const std::optional<QString> &attachmentsDirectory);
    // What syncProperties works out from the body, worked out ahead (on another thread): the
    // body's extraction with the attachments folder, wordCount(), the UTF-8 size, and the forms
    // setText() derives.
    struct BodyFacts {
        const QHTagExtractor::ExtractionResult &extracted;
        qint64 wordCount;
        qint64 utf8Size;
        const QString &searchFolded;
        const QString &textStart;
    };
    QHNoteSyncChanges syncProperties(const QString &fileURL, const QString &title, const QDateTime &modifiedDate,
        const QHFileFrontMatter &frontMatter, const QString &bodyText, const BodyFacts &facts);
    // Word count and UTF-8 size of the body; true when either changed.
    bool updateBodyDerivedCounters(const QString &bodyText);
    // Whether the row still describes the listed file, so that it need not be read again.
    bool matchesOnLaunch(const QHDocumentReference &reference) const;
    // The same test on a row's stored values, for passes that read them without making rows.
    static bool matchesOnLaunch(const QDateTime &modifiedDate, const std::optional<QString> &fileURL,
        const std::optional<QString> &fileDigest, const QHDocumentReference &reference);

    // The second at or before the date.
    static QDateTime truncatedToSecond(const QDateTime &date);
    // Unicode word count without a locale, as the index stores it.
    static qint64 wordCount(const QString &text);

    explicit QHNote(const QHEntityDescription &entity);
};
