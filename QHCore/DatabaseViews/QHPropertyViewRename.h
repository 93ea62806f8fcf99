#pragma once
// A property rename in every stored database view of the active collection: which views name the
// property, the rename of each with its file replaced, and putting the views back when the notes'
// rename does not complete (a view the user changed since is left as it is). Saves post nothing;
// the caller posts qhDatabaseViewsChanged once when it is done.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/Rewrites/QHRewriteJournal.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a view rename asks of the collection rewrite run it is a part of.
class QHViewRenameRun {
public:
    virtual ~QHViewRenameRun() = default;
    // Records the file as it is now, and the bytes that replace it, in the run's journal, so that
    // recovery at the next start can put it back. Throws QHError when it cannot; the file is then
    // not replaced.
    virtual void recordBeforeReplacing(const QString &path, const QByteArray &after, const QString &viewName) = 0;
};

// The view rename of a journaled run: each view file is kept in the journal before it is replaced.
class QHJournaledViewRename : public QHViewRenameRun {
public:
    explicit QHJournaledViewRename(QHRewriteJournal &journal) : m_journal(journal) { }
    void recordBeforeReplacing(const QString &path, const QByteArray &after, const QString &viewName) override
    {
        m_journal.appendReplaced(path, after, viewName);
    }

private:
    QHRewriteJournal &m_journal;
};

namespace QHPropertyViewRename {

struct Change {
    QHDatabaseView before;
    QHDatabaseView after;
};

// The names of the stored views that use the property, in the store's order.
QStringList viewsNaming(const QString &name);
// Renames and saves every stored view that uses from; inside a run each file is recorded first.
// A view that cannot be saved is logged ("view <name> not renamed: <why>") and yields no change.
QList<Change> renameViews(const QString &from, const QString &to, QHViewRenameRun *run = nullptr);
// Writes each change's before back while its stored view is still exactly the after; returns the
// views written back. A failed save is logged ("view <name> not put back: <why>").
QList<QHDatabaseView> putBack(const QList<Change> &changes);

} // namespace QHPropertyViewRename
