#pragma once
// What the editor asks of an outline package (a ".biked" folder) when files or pictures are
// pasted or dropped into it: store them as assets of the package and write the Markdown that
// shows one. main() registers the package code; without it, files go to the attachments folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QHEditorTextView;

class QHBikedPackageAssets {
public:
    virtual ~QHBikedPackageAssets() = default;
    // The stored asset's name; throws a QHError (too large, missing, unreadable) when not stored.
    virtual QString addAsset(const QString &file, const QString &package, qint64 maxSize) = 0;
    virtual QString addAsset(const QByteArray &data, const QString &name, const QString &package, qint64 maxSize) = 0;
    virtual QString markdownReference(const QString &asset, const QString &originalName) const = 0;

    static QHBikedPackageAssets *shared();
    static void setShared(QHBikedPackageAssets *assets);
};

// In an external outline, the rows that now show the named assets show them at actual size: each
// name is looked for from the index where the insertion began.
void qhRecordInsertedAssetModes(QHEditorTextView &view, const QStringList &assets, qsizetype from);
