#pragma once
// A change of properties carried into every note file of a collection that it touches: the notes
// are found from the index's stored properties without opening files, plus the files of the
// trash folder the index does not know, which are read first. Open notes (skipping) are changed
// through their documents instead. Every written note takes its title from its file name.

#include "QHCore/Rewrites/QHRewriteFiles.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace QHPropertyFileRewrite {

// What a change does to a note's properties: the keys it may touch and the rule applied.
struct Change {
    QString description;
    QStringList keys;
    std::function<QMap<QString, QString>(const QMap<QString, QString> &)> apply;
};

// The notes to write, index rows first (in fetch order), then trash files the index does not
// list; the titles of open notes the change touches go to openTitles.
QList<QHRewriteFiles::Target> targets(const Change &change, const QSet<QUuid> &skipping,
    const QHRewriteFiles::Collection &collection, QStringList *openTitles = nullptr);
// The edit of one note: its properties changed and its title from its file name.
QHRewriteFiles::Edit edit(const Change &change, const QSet<QUuid> &skipping);

QHRewriteFiles::Outcome rewriteFiles(QHRewriteJournal &journal, const QHRewriteFiles::Collection &collection,
    const Change &change, const QSet<QUuid> &skipping, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options = {});

} // namespace QHPropertyFileRewrite
