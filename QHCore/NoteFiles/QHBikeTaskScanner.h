#pragma once
// Outlines of the external folders read without opening them: a folder tree walked for its
// outlines, and one record per row that is a task or carries attributes, with the row's id, text,
// status, attributes and ancestors. The outline index, the board and the outline-row views build
// on these records. Pure and synchronous: callers scan off the main thread.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct QHBikeTaskEntry {
    // The outline file, or the package folder of a package; standardised.
    QString fileURL;
    std::optional<QString> bikeRowID;
    // The row's Markdown without indentation, list marker, heading marks or checkbox.
    QString text;
    // "todo", "started", "done" or "canceled" for a task; a plain row's "data-status" or empty.
    QString status;
    bool isTask = false;
    QMap<QString, QString> attributes;
    std::optional<QString> legacyDoneDate;
    // The texts of the row's ancestors, outermost first.
    QStringList ancestorPath;
    qsizetype lineIndex = 0;

    std::optional<QString> due() const { return attribute(QStringLiteral("data-due")); }
    std::optional<QString> priority() const { return attribute(QStringLiteral("data-priority")); }
    std::optional<QString> estimate() const { return attribute(QStringLiteral("data-estimate")); }
    std::optional<QString> flagged() const { return attribute(QStringLiteral("data-flagged")); }

    QHBikeTaskEntry withStatus(const QString &status) const;
    QHBikeTaskEntry settingAttribute(const QString &name, const std::optional<QString> &value) const;

    friend bool operator==(const QHBikeTaskEntry &, const QHBikeTaskEntry &) = default;

private:
    std::optional<QString> attribute(const QString &name) const;
};

struct QHBikeFolderScan {
    QList<QHBikeTaskEntry> entries;
    // Outlines read.
    qint64 scannedFiles = 0;
    // Outlines whose content is not on this machine.
    QStringList skippedDataless;
    // Outlines that could not be read: not plain files, too large, or a failed read.
    QStringList failedFiles;
    QStringList scannedPackages;
    // The root list's id of each outline read that has one.
    QHash<QString, QString> rootIDs;
};

namespace QHBikeTaskScanner {

// The absolute path without "." and ".." segments: the one key of a file in scans and the index.
QString standardisedPath(const QString &path);

// The folder's outlines, hidden items and symbolic links left out; a package's insides are not
// walked. An outline larger than maxFileSize bytes is listed as failed, unread. Never throws.
QHBikeFolderScan scanFolder(const QString &folder, qint64 maxFileSize);
// The rows of one outline; empty when the bytes do not load.
QList<QHBikeTaskEntry> tasks(const QByteArray &data, const QString &fileURL);
// A row's text with images, links, wiki links, bold, strikethrough, code and emphasis reduced to
// their words; an input that would become blank comes back unchanged.
QString flatteningInlineMarkup(const QString &text);

} // namespace QHBikeTaskScanner
