/*
 * Keeps a searchable copy of the notes on disk and answers queries over it. Each change becomes a
 * request on a queue that one thread empties, so the calls return before the disk is touched and a
 * failure reaches the log, not the caller. Searches bypass that queue: they read the files on the
 * global thread pool and post their results to the main thread. A search can therefore miss
 * changes still queued, unless waitForWrites() ran first. The privacy settings are read when a
 * change is asked for or an entry is built, not when the request is applied.
 */
#include "QHSpotlightIndexer.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHNoIndexRegion.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHUuidText.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

Q_LOGGING_CATEGORY(qhSearchIndexLog, "com.quillhive.SearchIndex", QtInfoMsg)

namespace {

// Each batch is a request and a transaction of its own, so one that fails loses only its own
// notes. 250 notes make three batches: 100, 100 and 50.
constexpr qsizetype batchSize = 100;

// Guards the decorator, which the writer thread reads while it builds items and another thread may
// replace at the same time.
QMutex g_decoratorLock;
QHSpotlightIndexer::Decorator g_decorator;

} // namespace

// One thread that applies the requests in the order they were asked for, with the files it has
// open. Only this thread writes the folder.
class QHSpotlightIndexer::Writer {
public:
    using Request = std::function<void(Writer &)>;

    explicit Writer(const QString &folder)
        : m_folder(folder)
        , m_thread([this] { run(); })
    {
    }

    // Requests still queued are applied before the thread ends, because run() returns only once
    // the queue is empty. Destruction can thus take as long as the remaining writes.
    ~Writer()
    {
        {
            const std::lock_guard lock(m_lock);
            // Set under the lock, so that the thread cannot test the flag, miss the change and
            // then sleep through the notification.
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void enqueue(Request request)
    {
        {
            const std::lock_guard lock(m_lock);
            m_requests.push_back(std::move(request));
        }
        m_wake.notify_one();
    }

    // Puts a marker at the end of the queue and blocks until it is reached; by then each earlier
    // request has run, whether it succeeded or was logged as failed. Calling this from within a
    // request would deadlock, as the writer thread would wait for itself.
    void waitForWrites()
    {
        std::promise<void> applied;
        std::future<void> done = applied.get_future();
        enqueue([&applied](Writer &) { applied.set_value(); });
        done.wait();
    }

    // The open file of the domain, made when missing.
    QHSearchIndexStore::Writer &file(const QString &domain)
    {
        const QString path = QDir(m_folder).filePath(QHSearchIndexStore::fileName(domain));
        auto open = m_files.find(path);
        if (open == m_files.end()) {
            QDir().mkpath(m_folder);
            // When opening throws, nothing has been added to the map, and the next request for
            // this domain tries again.
            auto made = std::make_unique<QHSearchIndexStore::Writer>(path);
            if (made->recovered())
                qCWarning(qhSearchIndexLog).noquote()
                    << QStringLiteral("Search index file %1 was no index (%2): made anew").arg(path, *made->recovered());
            open = m_files.emplace(path, std::move(made)).first;
        }
        return *open->second;
    }

    // Removes the domain's file; throws when it stays.
    void removeDomain(const QString &domain)
    {
        const QString path = QDir(m_folder).filePath(QHSearchIndexStore::fileName(domain));
        // The writer must be dropped before its file is deleted. Left in the map, it would be
        // handed out by file() again and take later writes for a file that is gone.
        m_files.erase(path);
        if (!QHSearchIndexStore::removeFile(path))
            throw std::runtime_error(QStringLiteral("could not remove %1").arg(path).toStdString());
    }

    void removeAll()
    {
        m_files.clear();
        const QDir folder(m_folder);
        bool gone = true;
        // The folder is listed, not the map, so that files no request has opened in this run go
        // too. The call stands to the left of "&& gone", so one failure does not keep the
        // remaining files from being tried.
        for (const QString &name : folder.entryList({ QStringLiteral("*.sqlite") }, QDir::Files))
            gone = QHSearchIndexStore::removeFile(folder.filePath(name)) && gone;
        if (!gone)
            throw std::runtime_error("some index files could not be removed");
    }

private:
    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
                // The wait ends with an empty queue only when stopping; while requests remain,
                // they are applied first, even after the flag is set.
                if (m_requests.empty())
                    return;
                request = std::move(m_requests.front());
                m_requests.pop_front();
            }
            // Runs outside the lock, so callers can go on queueing during a slow write. Nothing
            // here catches exceptions, and one leaving the thread would end the process; requests
            // therefore do their work inside logged().
            request(*this);
        }
    }

    QString m_folder;
    std::map<QString, std::unique_ptr<QHSearchIndexStore::Writer>> m_files;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    // Declared last on purpose: members are made in this order, and the thread uses the lock, the
    // condition and the queue as soon as it starts.
    std::thread m_thread;
};

namespace {

// Runs the write; a failure is logged with the message, its "%1" the error's text.
void logged(const QString &message, const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &error) {
        qCCritical(qhSearchIndexLog).noquote() << message.arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

QHSpotlightIndexer &QHSpotlightIndexer::shared()
{
    static QHSpotlightIndexer indexer(defaultFolder());
    return indexer;
}

// This only starts the writer thread. The folder and its files are made by the first request that
// opens a domain.
QHSpotlightIndexer::QHSpotlightIndexer(const QString &folder)
    : m_folder(folder)
    , m_writer(std::make_unique<Writer>(folder))
{
}

// Defined here because deleting the writer needs its complete type. Its destructor applies what is
// still queued.
QHSpotlightIndexer::~QHSpotlightIndexer() = default;

QString QHSpotlightIndexer::defaultFolder()
{
    return QDir(QHCollectionStore::cachesDirectory()).filePath(QStringLiteral("search"));
}

QString QHSpotlightIndexer::domainFile(const QString &domain) const
{
    return QDir(m_folder).filePath(QHSearchIndexStore::fileName(domain));
}

// search() and decode() rely on this form: the collection's text and the colon serve as the prefix
// that limits a search, and the colon is where the two ids are parted again.
QString QHSpotlightIndexer::uniqueIdentifier(const QUuid &collectionID, const QUuid &noteID)
{
    return QHUuidText::canonical(collectionID) + QLatin1Char(':') + QHUuidText::canonical(noteID);
}

QString QHSpotlightIndexer::domainIdentifier(const QUuid &collectionID)
{
    return QHUuidText::canonical(collectionID);
}

std::optional<QHSpotlightIndexer::SpotlightIdentifier> QHSpotlightIndexer::decode(const QString &identifier)
{
    // At most one cut; empty pieces are left out and do not use it up.
    qsizetype start = 0;
    while (start < identifier.size() && identifier.at(start) == QLatin1Char(':'))
        ++start;
    const qsizetype colon = identifier.indexOf(QLatin1Char(':'), start);
    if (colon > start && colon + 1 < identifier.size()) {
        const std::optional<QUuid> collection = QHUuidText::parse(QStringView(identifier).mid(start, colon - start));
        const std::optional<QUuid> note = QHUuidText::parse(QStringView(identifier).mid(colon + 1));
        // Both halves must parse. If one does not, the whole text is still tried below as a lone
        // note id, which yields a result without a collection.
        if (collection && note)
            return SpotlightIdentifier { collection, *note };
    }
    if (const std::optional<QUuid> note = QHUuidText::parse(identifier))
        return SpotlightIdentifier { std::nullopt, *note };
    return std::nullopt;
}

void QHSpotlightIndexer::setAttributeSetDecorator(Decorator decorator)
{
    const QMutexLocker lock(&g_decoratorLock);
    g_decorator = std::move(decorator);
}

QHSpotlightIndexer::Decorator QHSpotlightIndexer::attributeSetDecorator()
{
    const QMutexLocker lock(&g_decoratorLock);
    // Returns a copy, so the decorator runs after the lock is released and may itself call the
    // setter without a deadlock.
    return g_decorator;
}

QHSpotlightIndexer::AttributeSet QHSpotlightIndexer::attributeSet(const NoteIndexData &note)
{
    AttributeSet set;
    set.title = note.title;
    set.displayName = note.title;
    set.textContent = note.fullText;
    set.keywords = QStringList(note.tags.cbegin(), note.tags.cend());
    set.contentModificationDate = note.modifiedDate;
    set.contentCreationDate = note.createdDate;
    set.contentDescription = note.collectionName && !note.collectionName->isEmpty()
        ? QStringLiteral("Quillhive \u2014 ") + *note.collectionName
        : QStringLiteral("Quillhive");
    set.tags = set.keywords;
    set.activeTaskCount = note.activeTaskCount;
    set.doneTaskCount = note.doneTaskCount;
    set.overdueTaskCount = note.overdueTaskCount;
    set.isFavourite = note.isFavourite;
    set.hasActiveTasks = note.hasActiveTasks;
    set.wordCount = note.wordCount;
    // The decorator comes last and can change any attribute set above. For indexed notes it runs
    // on the writer thread, so it must not depend on the main thread.
    if (const Decorator decorator = attributeSetDecorator())
        decorator(note, set);
    return set;
}

QHSpotlightIndexer::SearchItem QHSpotlightIndexer::item(const NoteIndexData &note, const QString &domain)
{
    return { uniqueIdentifier(note.collectionID, note.id), domain, attributeSet(note) };
}

QString QHSpotlightIndexer::indexableText(const QString &text, bool keepCommentsPrivate)
{
    const QString visible = QHNoIndexRegion::removingRegions(text);
    // The setting governs only the writer's comments; the no-index regions are taken out whatever
    // it says.
    return keepCommentsPrivate ? QHCommentStripper::stripWriterComments(visible) : visible;
}

QHSearchServices::NoteIndexData QHSpotlightIndexer::noteIndexData(const QHNote &note, const QString &text)
{
    const QHCollectionStore &collections = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    QSet<QString> tags;
    for (const auto &tag : note.tags())
        tags.insert(tag->text());
    NoteIndexData entry = noteIndexData(note, text, active ? *active : QHCollectionRecord {}, tags);
    // Without an active collection the entry gets a new random id on each call and no name, so it
    // does not land in the domain of a real collection.
    if (!active) {
        entry.collectionID = QUuid::createUuid();
        entry.collectionName.reset();
    }
    return entry;
}

QHSearchServices::NoteIndexData QHSpotlightIndexer::noteIndexData(
    const QHNote &note, const QString &text, const QHCollectionRecord &collection, const QSet<QString> &tags)
{
    NoteIndexData entry;
    entry.id = note.id();
    entry.collectionID = collection.id;
    entry.title = note.title();
    // The text is stripped here, before anything is queued. A later change of the setting does not
    // alter entries already built.
    entry.fullText = indexableText(text, QHSearchPrivacy::keepCommentsPrivate());
    entry.tags = tags;
    entry.activeTaskCount = note.activeTaskCount();
    entry.doneTaskCount = note.doneTaskCount();
    // The stored count holds the tasks overdue when the text was last read; those overdue since
    // are counted from the task rows, which are read only when the note has open tasks.
    entry.overdueTaskCount = std::max(note.overdueTaskCount(), note.liveOverdueTaskCount());
    entry.isFavourite = note.isFavourite();
    entry.hasActiveTasks = note.hasActiveTasks();
    entry.wordCount = note.lineCount();
    entry.modifiedDate = note.modifiedDate();
    entry.createdDate = note.creationDate();
    entry.collectionName = collection.name;
    return entry;
}

void QHSpotlightIndexer::indexNote(const NoteIndexData &note)
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return;
    // The note is captured by value because the request runs after this call has returned.
    m_writer->enqueue([note](Writer &writer) {
        logged(QStringLiteral("Index error: %1"), [&] {
            const QString domain = domainIdentifier(note.collectionID);
            writer.file(domain).write({ item(note, domain) });
        });
    });
}

void QHSpotlightIndexer::reindexAll(const QList<NoteIndexData> &notes, const QUuid &collectionID)
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri()) {
        // With indexing switched off, this empties the files of all domains, not just the given
        // collection's.
        removeAllItems();
        return;
    }
    const QString domain = domainIdentifier(collectionID);
    // Queued ahead of the batches, so notes that no longer exist vanish with the old file and the
    // first batch makes a new one. If the removal fails, the batches still run and replace items
    // of the same identifier.
    m_writer->enqueue([domain](Writer &writer) {
        logged(QStringLiteral("reindexAll: delete domain failed: %1"), [&] { writer.removeDomain(domain); });
    });
    // Oldest first, so that the newest take the lowest row ids and list first.
    QList<qsizetype> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return notes[a].modifiedDate < notes[b].modifiedDate; });
    qsizetype batches = 0;
    for (qsizetype start = 0; start < order.size(); start += batchSize, ++batches) {
        QList<NoteIndexData> batch;
        for (qsizetype i = start; i < std::min(order.size(), start + batchSize); ++i)
            batch.append(notes[order[i]]);
        // The items are built inside the request, which keeps that work, the decorator's included,
        // off the calling thread.
        m_writer->enqueue([domain, batch = std::move(batch)](Writer &writer) {
            logged(QStringLiteral("reindexAll: batch failed: %1"), [&] {
                QList<SearchItem> items;
                items.reserve(batch.size());
                for (const NoteIndexData &note : batch)
                    items.append(item(note, domain));
                writer.file(domain).write(items);
            });
        });
    }
    // A debug line: a start leaves nothing on standard error unless the logging rules ask.
    qCDebug(qhSearchIndexLog).noquote()
        << QStringLiteral("reindexAll: %1 notes in %2 batches queued").arg(notes.size()).arg(batches);
}

// There is no privacy test here or in the other removals: taking a note out must work while
// indexing is off as well.
void QHSpotlightIndexer::deindexNote(const QUuid &collectionID, const QUuid &noteID)
{
    const QString identifier = uniqueIdentifier(collectionID, noteID);
    m_writer->enqueue([collectionID, identifier](Writer &writer) {
        logged(QStringLiteral("Deindex error: %1"),
            [&] { writer.file(domainIdentifier(collectionID)).remove({ identifier }); });
    });
}

void QHSpotlightIndexer::deindexNotes(const QUuid &collectionID, const QList<QUuid> &noteIDs)
{
    QStringList identifiers;
    for (const QUuid &noteID : noteIDs)
        identifiers.append(uniqueIdentifier(collectionID, noteID));
    // One request for the whole list, so the notes leave the index in a single transaction.
    m_writer->enqueue([collectionID, identifiers](Writer &writer) {
        logged(QStringLiteral("Batch deindex error: %1"),
            [&] { writer.file(domainIdentifier(collectionID)).remove(identifiers); });
    });
}

void QHSpotlightIndexer::deindexCollection(const QUuid &collectionID)
{
    m_writer->enqueue([collectionID](Writer &writer) {
        logged(QStringLiteral("Deindex collection error: %1"),
            [&] { writer.removeDomain(domainIdentifier(collectionID)); });
    });
}

void QHSpotlightIndexer::replaceItems(const QList<SearchItem> &items, const QString &domain)
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return;
    m_writer->enqueue([domain](Writer &writer) {
        // Both places are filled in one step, the second with the text "%1", which leaves a place
        // for logged() to put the error's text.
        logged(QStringLiteral("Delete domain %1 error: %2").arg(domain, QStringLiteral("%1")),
            [&] { writer.removeDomain(domain); });
    });
    // An empty list ends with the domain removed and no new file made for it.
    if (items.isEmpty())
        return;
    m_writer->enqueue([domain, items](Writer &writer) {
        logged(QStringLiteral("Index domain %1 error: %2").arg(domain, QStringLiteral("%1")),
            [&] { writer.file(domain).write(items); });
    });
}

void QHSpotlightIndexer::removeAllItems()
{
    // Takes its turn in the queue: writes asked for earlier are applied and then deleted, while
    // those asked for later survive.
    m_writer->enqueue(
        [](Writer &writer) { logged(QStringLiteral("Remove all error: %1"), [&] { writer.removeAll(); }); });
}

void QHSpotlightIndexer::setPrivacyDefaults(QHUserDefaults *defaults)
{
    QHSearchPrivacy::setDefaults(defaults);
}

void QHSpotlightIndexer::search(const ParsedQuery &query, const std::optional<QList<QHSearchTagRule>> &tagRules,
    const std::optional<QUuid> &collectionID, std::optional<qint64> limit, QObject *receiver,
    SearchCompletion completion) const
{
    // Delivered on the main thread, where the receiver lives; a receiver gone by then gets none.
    const auto answer = [receiver = QPointer<QObject>(receiver), watched = receiver != nullptr, completion](
                            const QList<SearchResult> &results) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, watched, completion, results] {
                if (!watched || receiver)
                    completion(results);
            },
            Qt::QueuedConnection);
    };
    if (query.isEmpty()) {
        // Even this answer goes through the event queue, so the completion never runs before
        // search() returns.
        answer({});
        return;
    }
    QHSearchIndexQuery asked;
    asked.text = query.textQuery;
    // Given rules replace the tags of the query altogether; an empty list means no tag condition,
    // even if the query names tags.
    if (tagRules) {
        asked.tagRules = *tagRules;
    } else {
        for (const QString &tag : query.tags)
            asked.tagRules.append(QHSearchTagRule(tag, QHSearchTagRule::Mode::path));
    }
    asked.hasActiveTasks = query.hasActiveTasks;
    asked.isFavourite = query.isFavourite;
    asked.hasOverdue = query.hasOverdue;
    asked.limit = limit;
    QStringList files;
    if (collectionID) {
        asked.identifierPrefix = domainIdentifier(*collectionID) + QLatin1Char(':');
        files.append(domainFile(domainIdentifier(*collectionID)));
    } else {
        const QDir folder(m_folder);
        // Files are read in order of their names and the hits are appended file by file. Newest
        // first therefore holds within one domain, not across several.
        for (const QString &name : folder.entryList({ QStringLiteral("*.sqlite") }, QDir::Files, QDir::Name))
            files.append(folder.filePath(name));
    }
    // Captures only values and not the indexer, so the search does not depend on the indexer still
    // existing.
    QThreadPool::globalInstance()->start([asked, files, collectionID, answer] {
        QList<SearchResult> results;
        try {
            for (const QString &file : files) {
                QHSearchIndexQuery remaining = asked;
                // The limit counts over all files: with a limit of 20 and 15 results from the
                // first file, the second is asked for 5.
                if (asked.limit)
                    remaining.limit = *asked.limit - results.size();
                for (const QHSearchIndexHit &hit : QHSearchIndexStore::search(file, remaining)) {
                    const std::optional<SpotlightIdentifier> decoded = decode(hit.identifier);
                    // Domains may hold items whose identifiers are not note ids; those cannot be
                    // opened as notes and are passed over.
                    if (!decoded || (collectionID && decoded->collectionID != collectionID))
                        continue;
                    results.append({ decoded->noteID, decoded->collectionID, hit.title });
                }
                if (asked.limit && results.size() >= *asked.limit)
                    break;
            }
        } catch (const std::exception &error) {
            // A file that cannot be read ends the walk, but the results gathered from earlier
            // files are still delivered, so the completion is not left waiting.
            qCCritical(qhSearchIndexLog).noquote() << QStringLiteral("Search error: %1").arg(QString::fromUtf8(error.what()));
        }
        answer(results);
    });
}

std::optional<QHSpotlightIndexer::SpotlightIdentifier> QHSpotlightIndexer::handleSpotlightActivity(
    const QString &type, const QVariant &identifier)
{
    // The variant must hold a string itself; a value that could merely be converted to one is
    // refused.
    if (type != searchItemActivityType || identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return decode(identifier.toString());
}

void QHSpotlightIndexer::waitForWrites() const
{
    m_writer->waitForWrites();
}
