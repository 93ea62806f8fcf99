#pragma once

// Serves the "quillhive-asset" scheme to the web pages that show notes: the pictures and other
// attachments a note refers to. It reads nothing but files whose real path lies inside the
// active collection's folder or an outline package's "assets" folder, and never the network.
// Pages that show drawings as the theme does have them darkened here.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>

class QHAttachmentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static inline const QByteArray scheme = QByteArrayLiteral("quillhive-asset");

    // The attachments folder of the collection references resolve against.
    using FolderSource = std::function<QString()>;
    // A package's asset for a relative path, or none.
    using PackageAssetLocator = std::function<std::optional<QUrl>(const QString &path, const QString &packageFolder)>;

    struct Folders {
        QString attachmentsFolder;
        std::optional<QString> packageFolder;
    };

    // Also makes the link schemes of note pages ("quillhive", "quillhive-blocked") known. Must run
    // before the application object exists.
    static void registerScheme();

    // Resolves against the active collection.
    explicit QHAttachmentSchemeHandler(QObject *parent = nullptr);
    QHAttachmentSchemeHandler(FolderSource attachmentsFolder, QObject *parent = nullptr);

    // The folder of the outline package a page shows; its assets are looked up first.
    std::optional<QString> packageFolder;
    // How a package's asset is found; the default takes the path inside the "assets" folder.
    PackageAssetLocator packageAssets;
    // Asked on the main thread as each request starts: whether drawings are served as shown in a
    // dark theme (darkened unless their paper stays light). Unset, every file is served as stored.
    std::function<bool()> drawingsShownDark;

    // The relative path a URL names ("quillhive-asset:///a/b.png" or "quillhive-asset://b.png"),
    // percent-decoded; none when there is no usable path.
    static std::optional<QString> relativePath(const QUrl &url);
    // The canonical path of the file to serve, or none when nothing inside the two folders is there.
    static std::optional<QString> filePath(
        const QString &relativePath, const Folders &folders, const PackageAssetLocator &packageAssets);
    std::optional<QString> filePath(const QString &relativePath) const;
    static QByteArray mimeType(const QString &extension);
    static std::optional<QUrl> defaultPackageAsset(const QString &path, const QString &packageFolder);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    FolderSource m_attachmentsFolder;
};
