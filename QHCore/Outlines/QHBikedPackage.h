#pragma once
// Outline packages (".biked", ".htmld" folders): their text file, their info file, carrying their
// other contents forward to a new place, attachments kept in their "assets" folder under names
// that never collide, a note's attachments gathered into one, and references made absolute for
// rendering.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QHBikedPackage {

inline const QString textFilename = QStringLiteral("text.bike");
inline const QString infoFilename = QStringLiteral("info.json");
inline const QString assetsDirectory = QStringLiteral("assets");
inline const QString fileExtension = QStringLiteral("biked");
inline const QString uti = QStringLiteral("com.hogbaysoftware.biked");

class PackageError : public QHError {
public:
    enum class Kind { notAPackage, missingText, tooLarge, notAFile };
    static PackageError notAPackage(const QString &name) { return PackageError(Kind::notAPackage, name); }
    static PackageError missingText(const QString &name) { return PackageError(Kind::missingText, name); }
    static PackageError tooLarge(qint64 size, qint64 max) { return PackageError(Kind::tooLarge, {}, size, max); }
    // Anything but a regular file offered as an attachment.
    static PackageError notAFile(const QString &name) { return PackageError(Kind::notAFile, name); }

    Kind kind() const { return m_kind; }
    QString errorDescription() const override;

private:
    PackageError(Kind kind, QString name, qint64 size = 0, qint64 max = 0)
        : m_kind(kind)
        , m_name(std::move(name))
        , m_size(size)
        , m_max(max)
    {
    }
    Kind m_kind;
    QString m_name;
    qint64 m_size;
    qint64 m_max;
};

QString assetsPath(const QString &package);
// "text.html" in a ".htmld" package, "text.bike" in any other.
QString textPath(const QString &package);
QString infoPath(const QString &package);
// The 112 bytes of a new package's info file.
QByteArray defaultInfoJSON();

QByteArray readText(const QString &package);
void writeText(const QByteArray &data, const QString &package);
// The outline bytes of any container; none on any failure.
std::optional<QByteArray> documentData(const QString &path);
// The old package's entries but its text, copied into the new one: links are not followed,
// files get 0644 and folders 0755.
void carryForward(const QString &fromPackage, const QString &toPackage);

QStringList assetPaths(const QString &package);
// The file inside "assets" the reference points to; none for one that leads elsewhere.
std::optional<QString> assetPath(const QString &reference, const QString &package);
QString assetFilename(const QString &name);
// "assets/" and the stored name. Only regular files are added.
QString addAsset(const QString &file, const QString &package, std::optional<qint64> maxSize);
QString addAsset(const QByteArray &data, const QString &name, const QString &package, std::optional<qint64> maxSize);
QString markdownReference(const QString &asset, const QString &originalName);

struct Packaged {
    QString text;
    QMap<QString, QString> modes;
    QStringList unresolved;
};
Packaged packagingAttachments(const QString &markdown, const QString &package,
    const std::function<std::optional<QString>(const QString &)> &resolve);
QString absoluteReferences(const QString &markdown, const std::optional<QString> &package);

} // namespace QHBikedPackage
