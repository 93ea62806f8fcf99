#pragma once
// Writes the notes of one or several collections into one ZIP archive of clean Markdown: every
// note and whiteboard at its folder's path, the application's own front-matter entries removed
// and the user's kept, links to the collection's attachments pointed into the archive's
// "attachments" folder, with the daily notes and the attachment files beside them.

#include "QHPlatform/QHError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct QHExportOptions {
    QHExportOptions(bool includeAttachments, bool includeDailyNotes)
        : includeAttachments(includeAttachments)
        , includeDailyNotes(includeDailyNotes)
    {
    }
    // The ".attachments" folder travels with the notes and links to it are rewritten.
    bool includeAttachments;
    // The Markdown files of ".daily" travel with the notes.
    bool includeDailyNotes;
};

// Reported once per exported file.
struct QHExportProgress {
    int filesProcessed = 0;
    int totalFiles = 0;
    // The file's path inside its collection's folder of the archive; for an export of several
    // collections the collection's name, "/" and that path.
    QString currentFile;

    double fraction() const { return totalFiles < 1 ? 0.0 : double(filesProcessed) / double(totalFiles); }
};

class QHExportError : public QHError {
public:
    enum class Code { collectionNotFound };

    explicit QHExportError(Code code)
        : m_code(code)
    {
    }
    static QHExportError collectionNotFound() { return QHExportError(Code::collectionNotFound); }

    Code code() const { return m_code; }
    QString errorDescription() const override;
    bool operator==(const QHExportError &other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

namespace QHCollectionExporter {

// Called on the exporting thread after each file.
using ProgressHandler = std::function<void(const QHExportProgress &)>;

struct Collection {
    QString name;
    QString folder;
};

// "<name> Export yyyy-MM-dd HHmm", or "Quillhive Export yyyy-MM-dd HHmm" without a name, in the
// local time of the moment given (now by default). The caller adds ".zip".
QString defaultExportName(const std::optional<QString> &collectionName, const QDateTime &at = QDateTime());

// Writes the collection in the folder to an archive at the destination and returns the
// destination. The archive is assembled beside the destination under a hidden name and renamed
// into place only when complete: a failure leaves no partial archive and an earlier file at the
// destination untouched. Throws QHSystemError; a file that cannot be read stops the export with
// an error that names it by its place in the collection.
QString exportCollection(const QString &collectionFolder, const QString &destination, const QHExportOptions &options,
    const ProgressHandler &onProgress = {});

// Every listed collection in one archive, each in a folder of the archive named after it.
QString exportAllCollections(const QList<Collection> &collections, const QString &destination,
    const QHExportOptions &options, const ProgressHandler &onProgress = {});

// Links whose target names one of the attachments (after an "attachments/", ".attachments/" or
// "./attachments/" prefix, or percent-decoded) point at "attachments/<name>" below the archive's
// collection folder, reached from a file `depth` folders deep.
QString rewritingAttachmentLinks(const QString &text, const QSet<QString> &attachmentNames, int depth);

} // namespace QHCollectionExporter
