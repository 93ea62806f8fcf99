/*
 * Hands each asset call straight to QHBikedPackage and returns its answer, so the size limit and
 * any exception are the package code's affair and reach the caller unchanged.
 */
#include "QHBikedPackageFiles.h"

#include "QHCore/Outlines/QHBikedPackage.h"

QString QHBikedPackageFiles::addAsset(const QString &file, const QString &package, qint64 maxSize)
{
    return QHBikedPackage::addAsset(file, package, maxSize);
}

QString QHBikedPackageFiles::addAsset(const QByteArray &data, const QString &name, const QString &package, qint64 maxSize)
{
    return QHBikedPackage::addAsset(data, name, package, maxSize);
}

QString QHBikedPackageFiles::markdownReference(const QString &asset, const QString &originalName) const
{
    return QHBikedPackage::markdownReference(asset, originalName);
}

QHBikedPackageFiles &QHBikedPackageFiles::instance()
{
    // Made on the first call.
    static QHBikedPackageFiles files;
    return files;
}
