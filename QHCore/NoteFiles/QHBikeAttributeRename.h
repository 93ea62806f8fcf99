#pragma once
// Moving one row attribute to another in every outline of a list of folders, when one note
// property is merged into another: which files need it (from one scan per folder), each such
// file rewritten once under coordination with the renames still queued for it, what changed per
// row so that the whole can be put back, the files not downloaded yet, and catching one of those
// up once it has arrived. Synchronous and stateless: it runs on a worker, never the main thread.

#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QHBikeAttributeRename {

struct Rename {
    // The attribute moved away from and the one moved to ("old" and "new" when stored).
    QString oldName;
    QString newName;
    QHPropertyRewriter::MergeKeep keep = QHPropertyRewriter::MergeKeep::target;
    bool isMultiSelect = false;

    // Only a merge of two properties with different attribute names is one.
    static std::optional<Rename> forChange(const QHPropertyRewriter::Change &change);
    QString merged(const QString &moved, const std::optional<QString> &into) const;

    QJsonObject toJson() const;
    // None unless all four keys are there with values of their kinds.
    static std::optional<Rename> fromJson(const QJsonValue &json);

    friend bool operator==(const Rename &, const Rename &) = default;
};

// What one rename did to one row.
struct Row {
    QString rowID;
    QString moved;
    std::optional<QString> targetBefore;
    QString targetAfter;
    friend bool operator==(const Row &, const Row &) = default;
};

struct WrittenOutline {
    // As the scan lists it: the package, not its text file.
    QString url;
    // The rows the caller's rename changed; not those of queued renames applied with it.
    QList<Row> rows;
    friend bool operator==(const WrittenOutline &, const WrittenOutline &) = default;
};

struct Failure {
    QString url;
    QString reason;
    friend bool operator==(const Failure &, const Failure &) = default;
};

struct Outcome {
    QList<WrittenOutline> written;
    // A download was asked for each.
    QStringList notDownloaded;
    // Files that had queued renames and need them no longer.
    QStringList caughtUp;
    QList<Failure> failures;
    bool wasCancelled = false;
};

struct CatchUp {
    enum class Kind { failed, written, unchanged, notDownloaded };
    Kind kind = Kind::unchanged;
    QString reason;
    friend bool operator==(const CatchUp &, const CatchUp &) = default;
};

// Posted with no object after outlines were rewritten in bulk or put back.
inline const QString qhBikeOutlinesRewritten = QStringLiteral("com.quillhive.bikeOutlinesRewritten");

struct Renamed {
    QByteArray data;
    // One list per rename, in their order.
    QList<QList<Row>> rows;
};
// The renames made in order on one loaded outline; none when no row changed. Throws
// QHBikeImporter::BikeImportError when the bytes are no outline.
std::optional<Renamed> renaming(const QList<Rename> &renames, const QByteArray &data);
// Rows that still hold exactly what the rename left go back; none when none could. Throws as
// renaming() does.
std::optional<QByteArray> puttingBack(const QList<Row> &rows, const Rename &rename, const QByteArray &data);
// The renames whose old attribute belongs to no property of the schema, in order.
QList<Rename> usable(const QList<Rename> &renames, const QList<QHPropertyDefinition> &definitions);

// The file that holds an outline's text: the text file inside a ".biked" or ".htmld" package,
// else the path itself.
QString textPath(const QString &outline);

struct Hooks {
    // By default whether the file is safe to read now.
    std::function<bool(const QString &path)> isDownloaded;
    // By default asks for the file's download.
    std::function<void(const QString &path)> requestDownload;
    // (done, total), on the calling thread.
    std::function<void(qsizetype done, qsizetype total)> progress;
    // Inside the coordinated write, before the file is replaced: its path, the bytes it holds and
    // those that replace them, so that a journal can put them back after a crash. A throw leaves
    // the file as it is and counts as that file's failure.
    std::function<void(const QString &path, const QByteArray &before, const QByteArray &after)> recordBeforeReplacing;
};

// Paths are standardised paths. Outlines open in an editor are always left out, as if named in
// skipping: their open documents take the rename in memory.
Outcome rewriteOutlines(const Rename &rename, const QStringList &folders, const QSet<QString> &skipping,
    const QHash<QString, QList<Rename>> &waiting, const QHPropertyRewriter::Cancellation *cancellation,
    const Hooks &hooks = {});
QList<Failure> putBack(const QList<WrittenOutline> &outlines, const Rename &rename, const Hooks &hooks = {});
CatchUp catchUp(const QString &outline, const QList<Rename> &renames, const Hooks &hooks = {});

} // namespace QHBikeAttributeRename
