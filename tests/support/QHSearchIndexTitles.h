#pragma once
// The titles a search of the index finds, as the search field would ask for them: the answer
// waited for (up to 10 seconds, this thread's events handled meanwhile), sorted.

#include "QHCore/Search/QHSpotlightIndexer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <optional>

inline QStringList qhSearchIndexTitles(const QHSpotlightIndexer &indexer, const QString &text, const QUuid &collectionID)
{
    indexer.waitForWrites();
    std::optional<QList<QHSpotlightIndexer::SearchResult>> found;
    indexer.search(QHSpotlightIndexer::ParsedQuery::parse(text), std::nullopt, collectionID, 101, nullptr,
        [&](const QList<QHSpotlightIndexer::SearchResult> &results) { found = results; });
    QElapsedTimer waited;
    waited.start();
    while (!found && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QStringList titles;
    for (const auto &result : found.value_or(QList<QHSpotlightIndexer::SearchResult>()))
        titles.append(result.title);
    titles.sort();
    return titles;
}
