/*
 * Renames a property across the stored views and can undo it. renameViews returns a before and
 * after pair for each view it saved, and putBack takes those pairs to restore the old files. Views
 * are handled one at a time, so a failed save is logged and the others still go ahead.
 */
#include "QHPropertyViewRename.h"

#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHPlatform/QHError.h"

#include <QLoggingCategory>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(viewRenameLog, "com.quillhive.PropertyRewrite")

QString why(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const QHError *>(&error))
        return ours->errorDescription();
    return QString::fromUtf8(error.what());
}

// Turns a failure to encode into none, so comparing two views cannot throw out of putBack.
std::optional<QByteArray> encoding(const QHDatabaseView &view)
{
    try {
        return view.encoded();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

namespace QHPropertyViewRename {

QStringList viewsNaming(const QString &name)
{
    QStringList names;
    for (const QHDatabaseView &view : QHDatabaseViewStore::shared().loadAll()) {
        if (view.usesProperty(name))
            names.append(view.name);
    }
    return names;
}

QList<Change> renameViews(const QString &from, const QString &to, QHViewRenameRun *run)
{
    const QHDatabaseViewStore &store = QHDatabaseViewStore::shared();
    QList<Change> changes;
    for (const QHDatabaseView &view : store.loadAll()) {
        // None means the view does not use the property, so its file is not touched.
        const std::optional<QHDatabaseView> renamed = view.renamingProperty(from, to);
        if (!renamed)
            continue;
        try {
            // Recording must come before saving: the journal needs the old file while it still
            // exists. If recording throws, the save is skipped with it.
            if (run)
                run->recordBeforeReplacing(store.fileURL(view.id), renamed->encoded(), view.name);
            store.save(*renamed, false);
        } catch (const std::exception &error) {
            qCCritical(viewRenameLog, "view %s not renamed: %s", qUtf8Printable(view.name), qUtf8Printable(why(error)));
            continue;
        }
        // Reached only after a successful save, so putBack never sees a view whose file was not
        // replaced.
        changes.append({ view, *renamed });
    }
    return changes;
}

QList<QHDatabaseView> putBack(const QList<Change> &changes)
{
    const QHDatabaseViewStore &store = QHDatabaseViewStore::shared();
    QList<QHDatabaseView> written;
    for (const Change &change : changes) {
        // A view that no longer loads, for instance because it was deleted, is not created anew.
        const std::optional<QHDatabaseView> stored = store.load(change.after.id);
        if (!stored)
            continue;
        // Changed since the rename: the user's edit stays.
        if (encoding(*stored) != encoding(change.after))
            continue;
        try {
            store.save(change.before, false);
        } catch (const std::exception &error) {
            qCCritical(viewRenameLog, "view %s not put back: %s", qUtf8Printable(change.before.name),
                qUtf8Printable(why(error)));
            continue;
        }
        written.append(change.before);
    }
    return written;
}

} // namespace QHPropertyViewRename
