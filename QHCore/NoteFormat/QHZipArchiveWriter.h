#pragma once
// A ZIP archive written with libzip under a hidden name beside its destination and renamed into
// place only once it is whole; discarded otherwise, the file already there untouched and the
// temporary removed.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <list>
#include <optional>

struct zip;

// What failed while writing an archive: the library's (domain "libzip") or the system's ("POSIX")
// code and sentence, the step it failed at and, for an entry, its name. Each caller says in its
// own words what this means for what it was making.
class QHZipArchiveError : public QHSystemError {
public:
    enum class Stage {
        // The archive could not be started.
        open,
        // An entry could not be added.
        entry,
        // The entries could not be written out.
        write,
        // The whole archive could not be put in the destination's place.
        place,
    };

    QHZipArchiveError(Stage stage, QString entry, QString domain, int code, QString description)
        : QHSystemError(std::move(domain), code, std::move(description))
        , m_stage(stage)
        , m_entry(std::move(entry))
    {
    }

    Stage stage() const { return m_stage; }
    // The entry's name, for the entry stage.
    QString entry() const { return m_entry; }

private:
    Stage m_stage;
    QString m_entry;
};

class QHZipArchiveWriter {
public:
    enum class Compression { store, deflate };
    // What an entry does to an earlier one of its name: fails, or takes its place.
    enum class Existing { fail, replace };

    // Starts the archive beside the destination (whose folder need not exist until commit()).
    // Throws QHZipArchiveError.
    explicit QHZipArchiveWriter(const QString &destination);
    // Discards the archive unless committed.
    ~QHZipArchiveWriter();
    QHZipArchiveWriter(const QHZipArchiveWriter &) = delete;
    QHZipArchiveWriter &operator=(const QHZipArchiveWriter &) = delete;

    // An entry of the name ("/" between folders) holding the bytes, which are kept until the
    // archive is written. Without a time the entry takes the time it was added. Throws
    // QHZipArchiveError.
    void addBytes(const QString &name, QByteArray bytes, Compression compression,
        const std::optional<QDateTime> &modified = {}, Existing existing = Existing::fail);
    // The same with the file's bytes, read when the archive is written; without a time the entry
    // takes the file's.
    void addFile(const QString &name, const QString &path, Compression compression,
        const std::optional<QDateTime> &modified = {}, Existing existing = Existing::fail);
    // A folder entry ("name/"); one already there is left as it is. Throws QHZipArchiveError.
    void addFolder(const QString &name);

    // Writes the archive and renames it over the destination, which keeps its permission bits;
    // an archive of no entries is its end record alone. Throws QHZipArchiveError, having discarded
    // the archive.
    void commit();
    // Gives the archive up: nothing reaches the destination and the temporary is removed.
    void discard();

private:
    void add(const QString &name, struct zip_source *source, Compression compression,
        const std::optional<QDateTime> &modified, Existing existing);
    void requireOpen(QHZipArchiveError::Stage stage, const QString &entry = {}) const;
    [[noreturn]] void fail(QHZipArchiveError::Stage stage, const QString &entry = {});
    [[noreturn]] void failWithErrno(QHZipArchiveError::Stage stage);

    QString m_destination;
    QString m_temporary;
    struct zip *m_archive = nullptr;
    std::list<QByteArray> m_kept;
    bool m_committed = false;
};
