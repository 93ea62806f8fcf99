#pragma once
// A whole index store built in a new file beside the live one and put in its place once complete.
//
// The new file is written without a journal, without syncing and under an exclusive lock, with
// its secondary indexes made once after the rows; at install() it is synced to the disk and
// renamed over the live store. A process killed meanwhile leaves the live store as it was (or
// none, when there was none) and a stray build file, which a later opening removes; the live
// store is never half written.
//
// Readers of the live store keep what they read until they take a new connection: the renamed
// file is a new one, and connections of the old one read it until they close.

#include <QString>
#include <QStringList>

#include <memory>

class QHModelStore;

class QHStoreBuild {
public:
    // An empty store of the schema, without its secondary indexes, in a new file in the live
    // store's folder. Throws QHModelError when it cannot be made.
    explicit QHStoreBuild(const QString &livePath);
    // Removes the build file unless it was installed.
    ~QHStoreBuild();
    QHStoreBuild(const QHStoreBuild &) = delete;
    QHStoreBuild &operator=(const QHStoreBuild &) = delete;

    // The store to fill. One context at a time: its connection holds the file alone.
    const std::shared_ptr<QHModelStore> &store() const { return m_store; }
    QString path() const { return m_path; }
    QString livePath() const { return m_livePath; }

    // Makes the secondary indexes, syncs the file and renames it over the live store, after the
    // live store's log has been folded in and while no writer can add to it, so that no page of
    // the old store is ever read as the new one's. Every context on store() must be gone.
    // Throws QHModelError; the live store is then unchanged.
    void install();

    // The build files of the store that no build of this process is writing and that have not
    // changed for a while: those of builds that never ended. Removes them and returns their paths.
    static QStringList removeStrays(const QString &livePath);

private:
    QString m_livePath;
    QString m_path;
    std::shared_ptr<QHModelStore> m_store;
    bool m_installed = false;
};
