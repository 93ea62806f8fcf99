#pragma once
// What a note sends by e-mail besides its text: its pictures made smaller, its diagrams as PNG
// files, each set in a "qh-email-<UUID>" folder of its own inside the user's private mail folder;
// the body as plain text with the pictures and diagram blocks taken out; the large-mail warning;
// and the arguments of the desktop's mail command. The picture work runs off the main thread.

#include "QHCore/Rendering/QHBindMermaidRenderer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHMailAttachments {

inline constexpr qint64 sizeLimit = 20'000'000;
inline constexpr int pictureEdge = 1600;

// The user's mail folder (created 0700 when missing); the folders made there are removed by
// removeOldFolders.
QString mailFolder();
// A new "qh-email-<UUID>" folder in the mail folder; none when it cannot be made.
std::optional<QString> newFolder();
// Removes the "qh-email-" folders of the mail folder last changed before the date.
void removeOldFolders(const QDateTime &before);

// A picture file for mail: a thumbnail no larger than the edge, in its stored orientation, as
// JPEG of quality 80; the fallback drawing as PNG when no thumbnail can be made; none when the
// file holds no picture.
std::optional<QByteArray> pictureData(const QString &path, int maxEdge);
std::optional<QByteArray> scaledPNGData(const QString &path, int maxEdge);
// The references' pictures made at most four at once, then written in the order of the
// references while their bytes fit the limit (a later smaller one may still fit). The written
// files in that order; no folder is made when there is nothing to write.
QStringList pictureFiles(const QMap<QString, QString> &filesByReference, int maxEdge, qint64 byteLimit);
// "<title> diagram <n>.png" for each distinct source with a render, in page order; the title's
// "/" and ":" made "-", "Note" when it is empty. Throws a QHError when the folder cannot be made.
QStringList diagramFiles(
    const QHash<QString, QHBindMermaidRenderer::Rendered> &renders, const QStringList &sources, const QString &title);

// The page's body for mail: the figures, pictures and empty paragraphs taken out, as plain text.
QString bodyText(const QString &pageHTML);
// The large-mail warning's informative text for the attachments' count and total size.
QString largeMailText(qsizetype count, qint64 totalBytes);
// The mail command's arguments: subject and body each as one argument, then one "--attach" per
// file, so no note text can add an option or a recipient.
QStringList mailCommandArguments(const QString &subject, const QString &body, const QStringList &files);

} // namespace QHMailAttachments
