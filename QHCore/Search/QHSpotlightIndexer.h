#pragma once
// The search index of the notes: one index file per domain (a collection's items live in the
// domain of its UUID) under the caches' "search" folder, kept in step by one serial writer that
// applies requests in call order while every call returns at once. Searches read on connections
// of their own and answer by a queued call. Failures are logged on "com.quillhive.SearchIndex"
// and dropped: the index is a cache the next save, reindex or removal puts right.

#include "QHParsedSearchQuery.h"
#include "QHSearchIndexStore.h"
#include "QHSearchTagRule.h"

#include "QHCore/Collections/QHSearchServices.h"

#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHNote;
struct QHCollectionRecord;
class QObject;

Q_DECLARE_LOGGING_CATEGORY(qhSearchIndexLog)

class QHSpotlightIndexer final : public QHSearchServices {
public:
    using ParsedQuery = QHParsedSearchQuery;
    using AttributeSet = QHSearchItemAttributes;
    using SearchItem = QHSearchItem;

    // The collection and note an item's identifier names.
    struct SpotlightIdentifier {
        std::optional<QUuid> collectionID;
        QUuid noteID;
        friend bool operator==(const SpotlightIdentifier &, const SpotlightIdentifier &) = default;
    };

    struct SearchResult {
        QUuid id;
        std::optional<QUuid> collectionID;
        QString title;
        friend bool operator==(const SearchResult &, const SearchResult &) = default;
    };

    // The type of a search-result activity; its identifier is the picked item's.
    static inline const QString searchItemActivityType = QStringLiteral("com.quillhive.searchItem");

    // The index in the caches' "search" folder, made on first use and kept for the process.
    static QHSpotlightIndexer &shared();
    // The index in this folder (made when missing).
    explicit QHSpotlightIndexer(const QString &folder);
    // Waits for the writes asked for so far.
    ~QHSpotlightIndexer() override;

    static QString defaultFolder();
    const QString &folder() const { return m_folder; }
    // The file of a domain in the folder.
    QString domainFile(const QString &domain) const;

    // "<collection UUID>:<note UUID>" and "<collection UUID>", in upper-case UUID text.
    static QString uniqueIdentifier(const QUuid &collectionID, const QUuid &noteID);
    static QString domainIdentifier(const QUuid &collectionID);
    // A collection and a note, or a bare note UUID; none for anything else.
    static std::optional<SpotlightIdentifier> decode(const QString &identifier);

    // May add to or change the attributes made for a note; runs last, on the writer's thread.
    using Decorator = std::function<void(const NoteIndexData &, AttributeSet &)>;
    static void setAttributeSetDecorator(Decorator decorator);
    static Decorator attributeSetDecorator();
    // The attributes of a note's item, the decorator's changes included.
    static AttributeSet attributeSet(const NoteIndexData &note);
    static SearchItem item(const NoteIndexData &note, const QString &domain);

    // The text the system may see: without no-index regions and, when asked, writer comments.
    static QString indexableText(const QString &text, bool keepCommentsPrivate);
    // The record of a note row with this text (the note's text as saved), for the active
    // collection: the one record every save, reindex, rebuild and refresh hands to the index.
    static NoteIndexData noteIndexData(const QHNote &note, const QString &text);
    // The same for a note of the given collection, with its tags' texts (a row outside a store).
    static NoteIndexData noteIndexData(
        const QHNote &note, const QString &text, const QHCollectionRecord &collection, const QSet<QString> &tags);

    // Writes; each returns at once and is applied after every earlier call.
    void indexNote(const NoteIndexData &note) override;
    // With the switch off: removes every file. Else the collection's domain is emptied, then its
    // notes written oldest first in batches of 100.
    void reindexAll(const QList<NoteIndexData> &notes, const QUuid &collectionID) override;
    void deindexNote(const QUuid &collectionID, const QUuid &noteID);
    void deindexNotes(const QUuid &collectionID, const QList<QUuid> &noteIDs) override;
    // Removes the collection's file.
    void deindexCollection(const QUuid &collectionID) override;
    // With the switch on: empties the domain, then writes the items.
    void replaceItems(const QList<SearchItem> &items, const QString &domain);
    // Removes every file of the folder.
    void removeAllItems() override;
    void setPrivacyDefaults(QHUserDefaults *defaults) override;

    // The notes that match, newest first, at most `limit` of them (none: all). `tagRules`, when
    // given, stand for the query's tags; `collectionID` keeps only its own items. The answer comes
    // once, by a queued call on the main thread (never inside this call); none comes when a
    // receiver was given and is gone by then.
    using SearchCompletion = std::function<void(const QList<SearchResult> &results)>;
    void search(const ParsedQuery &query, const std::optional<QList<QHSearchTagRule>> &tagRules,
        const std::optional<QUuid> &collectionID, std::optional<qint64> limit, QObject *receiver,
        SearchCompletion completion) const;
    // The note a search-result activity names: its type must be searchItemActivityType and its
    // identifier text that decodes.
    static std::optional<SpotlightIdentifier> handleSpotlightActivity(const QString &type, const QVariant &identifier);

    // Blocks until every write asked for so far has been applied.
    void waitForWrites() const;

private:
    class Writer;
    QString m_folder;
    std::unique_ptr<Writer> m_writer;
};
