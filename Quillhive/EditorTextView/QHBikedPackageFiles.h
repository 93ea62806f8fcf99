#pragma once
// The editor's outline package assets kept by the core's package code: files and pictures dropped
// or pasted into a ".biked" outline are stored in its "assets" folder. main() registers it.

#include "Quillhive/EditorTextView/QHBikedPackageAssets.h"

class QHBikedPackageFiles : public QHBikedPackageAssets {
public:
    QString addAsset(const QString &file, const QString &package, qint64 maxSize) override;
    QString addAsset(const QByteArray &data, const QString &name, const QString &package, qint64 maxSize) override;
    QString markdownReference(const QString &asset, const QString &originalName) const override;

    // The one instance main() registers.
    static QHBikedPackageFiles &instance();
};
