#pragma once
// The journal of one collection-wide rewrite, kept where no collection lies
// ($XDG_DATA_HOME/Quillhive/rewrites/<run id>/), so that a rewrite the process did not finish is
// put back at the next start: run.json (the collection, the title, the state, the schema file with
// its original and its digest after the change) and files.jsonl, one line per note file, written
// and synced before the file is replaced, with the file's original bytes under originals/.

#include "QHCore/Rewrites/QHRewriteRecords.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class QHRewriteJournal {
public:
    enum class State { writing, puttingBack, committed };

    struct Entry {
        QString path;
        // Under the run folder; none for a note changed in its open document.
        std::optional<QString> original;
        QString beforeDigest;
        QString afterDigest;
        qint64 mtimeNs = 0;
        QUuid id;
        QString title;
        // The property keys the change touched with their values before and after it, for a
        // key-wise put-back of a file changed since; none for a change of the body.
        std::optional<QHPropertyRewriter::WrittenNote> properties;
    };

    struct Schema {
        QString path;
        std::optional<QString> original;
        std::optional<QString> beforeDigest;
        std::optional<QString> afterDigest;
    };

    // The folder the journals of every run live in.
    static QString rewritesFolder();
    // Opens a new run's journal before anything changes: the schema file's current bytes are
    // kept. Throws QHSystemError.
    static std::unique_ptr<QHRewriteJournal> open(
        const QString &collection, const QString &title, const QString &schemaPath);
    // Reads an existing run folder; none when its run.json cannot be read.
    static std::unique_ptr<QHRewriteJournal> read(const QString &folder);

    const QString &folder() const { return m_folder; }
    const QString &collection() const { return m_collection; }
    const QString &title() const { return m_title; }
    State state() const { return m_state; }
    const Schema &schema() const { return m_schema; }

    // The schema now holds the change: its digest is what recovery puts back from.
    void schemaChanged();
    void setState(State state);
    // Where the original of the next file goes; keep(path, into) puts it there.
    QString nextOriginal();
    // Hard-links the file (one that is replaced keeps its bytes there) or copies it; the bytes
    // then read from `into` are the ones the entry speaks for.
    static void keep(const QString &path, const QString &into);
    // Appends the entries and syncs them (and the originals they name) to disk.
    void append(const QList<Entry> &entries);
    // Journals a file that is no note (an outline, a saved view) just before `after` replaces it:
    // its original kept, its digests and modification time, synced. Throws QHSystemError; the
    // file must then not be replaced.
    void appendReplaced(const QString &path, const QByteArray &after, const QString &title);
    // The entries in the order written.
    QList<Entry> entries() const;
    // Removes the run's folder.
    void remove();

    static QString stateName(State state);

private:
    QHRewriteJournal() = default;
    void writeRun();

    QString m_folder;
    QString m_collection;
    QString m_title;
    State m_state = State::writing;
    Schema m_schema;
    int m_originals = 0;
    QStringList m_unsyncedOriginals;
};
