#pragma once
// The pictures and files of an exported page: its local picture sources, the pictures read and
// embedded as data addresses (at most four files at once), and the copies of its files in an
// "assets" folder beside the page with the page's links pointed at them. Shared by every export
// that writes a page of its own; the file work runs off the main thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QHPagePictures {
public:
    static constexpr int filesAtOnce = 4;

    // The distinct sources of the page's img elements that are not web or data addresses,
    // percent-decoded, in order of first appearance.
    static QStringList localPictureSources(const QString &html);
    // "data:<MIME type>;base64,<bytes>" of the file (ASCII); none when it cannot be read or its
    // type has no MIME type.
    static std::optional<QByteArray> dataURI(const QString &path);
    // The data addresses of the files, source to address, read at most four at once; sources
    // whose file gives none are left out.
    static QHash<QString, QByteArray> dataURIs(const QMap<QString, QString> &filesBySource);
    // The page as UTF-8 with every local src given its data address, within the budget of
    // characters; a src with none becomes empty, and picture elements with an empty src are
    // taken out (a one-line figure with its caption). The addresses are copied in once, as bytes.
    static QByteArray replacingPictureSources(
        const QString &html, const QHash<QString, QByteArray> &dataURIs, qsizetype limit);

    // "assets/" and the file name, percent-encoded for a URL path.
    static QString assetPath(const QString &filePath);
    // Each src and href whose value (without its fragment) names a reference of the map, as
    // written, decoded, or by its last path component, pointed at the mapped path.
    static QString rewritingAssetLinks(const QString &html, const QHash<QString, QString> &mapping);
    // Creates "assets" in the folder, copies each file of the map there in the order of its
    // reference unless a file of that name is there already, and points the page's references
    // at the copies; a file that cannot be copied keeps its references. The names of files that
    // could not be copied go to failures when given.
    static QString copyingAssets(const QString &folder, const QString &html, const QMap<QString, QString> &references,
        QStringList *failures = nullptr);
};
