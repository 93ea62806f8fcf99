/*
 * Runs a search in three legs: candidates() walks the store's folders on the calling thread, a
 * pool task gets each text through loadText() and matches it, and a call queued on the application
 * object sorts and delivers the matches. The store is used in the first and last legs only; the
 * task carries its pointer along and works on its own list of candidates. The text cache is held
 * by shared pointer, so a running task keeps it alive without the runner. It locks itself, since
 * the tasks of several searches can use it at once.
 */
#include "QHExternalFilesSearchRunner.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHPlatform/QHNameOrder.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <vector>

// The folding is made from the member, because the parameter has been moved from by then. This
// relies on text being declared before folded.
QHExternalSearchText::QHExternalSearchText(QString text)
    : text(std::move(text))
    , folded(QHExternalFilesSearch::caseFolded(this->text))
{
}

std::optional<QHExternalSearchText> QHExternalSearchTextCache::text(const QString &url, const QDateTime &modified)
{
    const QMutexLocker locker(&m_lock);
    const auto found = m_byURL.constFind(url);
    // An entry with another date counts as missing but stays in place until store() replaces it or
    // it is pushed out.
    if (found == m_byURL.cend() || (*found)->mod != modified)
        return std::nullopt;
    // Splicing moves the list node itself, so the iterator kept in m_byURL stays valid and the
    // entry is now at the front.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return m_entries.front().text;
}

void QHExternalSearchTextCache::store(const QHExternalSearchText &text, const QString &url, const QDateTime &modified)
{
    const QMutexLocker locker(&m_lock);
    // Removing the old entry first keeps one entry per path, and keeps the hash from pointing at
    // an erased node.
    if (const auto found = m_byURL.constFind(url); found != m_byURL.cend()) {
        m_entries.erase(*found);
        m_byURL.erase(found);
    }
    // Room is made before inserting: at 600 entries the last one goes, and the new one brings the
    // count back to 600. The hash key is read from the entry before the entry is popped.
    while (qsizetype(m_entries.size()) >= maxEntries) {
        m_byURL.remove(m_entries.back().url);
        m_entries.pop_back();
    }
    m_entries.push_front({ url, modified, text });
    m_byURL.insert(url, m_entries.begin());
}

qsizetype QHExternalSearchTextCache::count() const
{
    const QMutexLocker locker(&m_lock);
    return qsizetype(m_entries.size());
}

QHExternalFilesSearchRunner &QHExternalFilesSearchRunner::shared()
{
    static QHExternalFilesSearchRunner *runner = new QHExternalFilesSearchRunner(QHExternalFoldersStore::shared());
    return *runner;
}

QHExternalFilesSearchRunner::QHExternalFilesSearchRunner(QHExternalFoldersStore &store)
    : m_store(store)
{
}

QHExternalFilesSearchRunner::Gathered QHExternalFilesSearchRunner::candidates(const Scope &scope)
{
    QList<QHExternalFolder> folders;
    if (scope.folderID) {
        // An id that is no longer registered leaves the list empty, so the search finishes with no
        // candidates instead of failing.
        if (const auto folder = m_store.folder(*scope.folderID))
            folders.append(*folder);
    } else {
        folders = m_store.folders();
    }

    Gathered gathered;
    for (const QHExternalFolder &folder : std::as_const(folders)) {
        const std::optional<QString> root = m_store.resolvedURL(folder);
        if (!root || !QFileInfo(*root).isDir())
            continue;
        // Breadth first, with the empty path standing for the root. The queue grows while it is
        // walked, which is why it is walked by index: with folders "a" and "b" and "c" inside "a",
        // it becomes "", "a", "b", "a/c".
        QList<QString> queue { QString() };
        for (qsizetype next = 0; next < queue.size(); ++next) {
            const QList<QHExternalNode> level = m_store.children(folder, queue.at(next));
            for (const QHExternalNode &node : level) {
                if (node.kind == QHExternalNode::Kind::directory) {
                    queue.append(node.relativePath);
                    continue;
                }
                // The listing goes by name and kind; fileURL() also checks the size and, for an
                // outline package, the text file inside, so a listed node can still drop out here.
                const std::optional<QString> url = m_store.fileURL(folder, node.relativePath);
                if (!url)
                    continue;
                // Drops the extension and its dot: "report.md" has 9 characters, and 9 - 2 - 1
                // leaves the 6 of "report".
                const QString baseName
                    = node.ext.isEmpty() ? node.name : node.name.left(node.name.size() - node.ext.size() - 1);
                gathered.candidates.append(
                    { folder.id, folder.displayName, node.relativePath, *url, baseName, node.ext });
                // Tested after appending, so limitReached says that the count got to 2000, not
                // that a further file was left out.
                if (gathered.candidates.size() >= maxCandidateFiles) {
                    gathered.limitReached = true;
                    return gathered;
                }
            }
        }
    }
    return gathered;
}

std::optional<QHExternalSearchText> QHExternalFilesSearchRunner::loadText(
    const Candidate &candidate, QHExternalSearchTextCache &cache, bool cachedOnly)
{
    const std::optional<QHBikeContainer> container = QHBikeContainers::of(candidate.ext);
    // For an outline package the date and the bytes come from the text file inside, since a
    // folder's own date need not change when a file in it is rewritten. The cache key remains the
    // candidate's path.
    const QString dated = container ? QHBikeContainers::textPath(candidate.url).value_or(candidate.url) : candidate.url;
    QDateTime modified = QFileInfo(dated).lastModified();
    modified = modified.isValid() ? modified.toUTC() : QHExternalFoldersStore::distantPast();
    if (std::optional<QHExternalSearchText> cached = cache.text(candidate.url, modified))
        return cached;
    if (cachedOnly)
        return std::nullopt;

    QFile file(dated);
    // Failures are not cached, so the next search tries the file again.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() reports a failure only through error(); without this test a partly read text would
    // be cached as the whole.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    std::optional<QString> text;
    if (container) {
        text = QHBikeMarkdown::markdown(bytes);
    } else {
        // Invalid sequences become replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = QString(decoder(bytes));
    }
    if (!text)
        return std::nullopt;
    QHExternalSearchText searchable(std::move(*text));
    // The date was taken before the bytes were read. If the file is rewritten in between, its text
    // is stored under the older date, and the newer date makes the next search read it again.
    cache.store(searchable, candidate.url, modified);
    return searchable;
}

void QHExternalFilesSearchRunner::search(const QString &query, int regexOptions, bool isRegex, const Scope &scope,
    QObject *context, std::function<void(const Result &)> completion)
{
    Gathered gathered = candidates(scope);
    const qsizetype candidateCount = gathered.candidates.size();
    const bool limitReached = gathered.limitReached;
    const QPointer<QObject> guard(context);
    // A guard is null both when no context was given and when the context has been destroyed; this
    // flag tells the two apart.
    const bool hasContext = context != nullptr;
    // Captured in place of this, so the task does not depend on the runner. The store itself must
    // live until the completion has run.
    QHExternalFoldersStore *store = &m_store;

    QThreadPool::globalInstance()->start([query, regexOptions, isRegex, candidates = std::move(gathered.candidates),
                                             cache = m_cache, guard, hasContext, store, candidateCount, limitReached,
                                             completion = std::move(completion)]() mutable {
        QList<FileMatch> matches;
        std::optional<QHExternalFilesSearch::Mode> mode;
        if (isRegex) {
            QHRegex regex(query, regexOptions);
            regex.setTimeLimit(QHExternalFilesSearch::regexTimeLimitMS);
            if (regex.isValid())
                mode = std::move(regex);
        } else if (!query.isEmpty()) {
            mode = query;
        }
        if (mode) {
            // The texts the cache holds are searched first: the files read afterwards then push out
            // texts this search is done with, never ones it has yet to use, so a scope with more
            // files than the cache keeps finds as many of them warm at every search.
            std::vector<std::optional<FileMatch>> found(candidates.size());
            QList<qsizetype> unread;
            const auto match = [&](qsizetype index, const QHExternalSearchText &text) {
                QHExternalFilesSearch::FileResult result
                    = QHExternalFilesSearch::searchText(text.text, *mode, maxHitsPerFile, &text.folded);
                if (!result.hasMatch())
                    return;
                const Candidate &candidate = candidates.at(index);
                found[size_t(index)] = FileMatch { QUuid::createUuid(), candidate.folderID, candidate.folderName,
                    candidate.relativePath, candidate.displayName, candidate.ext, candidate.url, std::move(result) };
            };
            for (qsizetype index = 0; index < candidates.size(); ++index) {
                if (const std::optional<QHExternalSearchText> text = loadText(candidates.at(index), *cache, true))
                    match(index, *text);
                else
                    unread.append(index);
            }
            for (const qsizetype index : std::as_const(unread)) {
                // Asks the cache once more before reading, so a text that another search has
                // stored meanwhile is used.
                if (const std::optional<QHExternalSearchText> text = loadText(candidates.at(index), *cache))
                    match(index, *text);
            }
            // There is one slot per candidate, so the matches leave both passes in the order of
            // gathering. The stable sort below then keeps that order for equal names in one
            // folder.
            for (std::optional<FileMatch> &fileMatch : found) {
                if (fileMatch)
                    matches.append(std::move(*fileMatch));
            }
        }

        // Queued, so the completion runs from the application's event loop and never inside
        // search(), even when there was nothing to search.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [matches = std::move(matches), guard, hasContext, store, candidateCount, limitReached,
                completion = std::move(completion)]() mutable {
                if (hasContext && !guard)
                    return;
                // Folders in the store's order; one removed meanwhile sorts after all others.
                QHash<QUuid, qsizetype> position;
                const QList<QHExternalFolder> &folders = store->folders();
                for (qsizetype i = 0; i < folders.size(); ++i)
                    position.insert(folders.at(i).id, i);
                const QCollator collator = QHNameOrder::caseInsensitive();
                std::stable_sort(matches.begin(), matches.end(), [&](const FileMatch &a, const FileMatch &b) {
                    const qsizetype pa = position.value(a.folderID, folders.size());
                    const qsizetype pb = position.value(b.folderID, folders.size());
                    if (pa != pb)
                        return pa < pb;
                    return collator.compare(a.displayName, b.displayName) < 0;
                });
                completion(Result { std::move(matches), candidateCount, limitReached });
            },
            Qt::QueuedConnection);
    });
}
