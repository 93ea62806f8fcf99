#pragma once
// The Bike outline format as the note document reads and writes outlines: the loader, the
// serialiser and the packages of the core, behind the document's outline interfaces. main()
// installs them, with the outline reader for searches.

#include "Quillhive/Documents/QHOutlineFiles.h"

class QHBikeOutlineFiles : public QHOutlineFiles {
public:
    Loaded load(const QByteArray &data, bool forEditing) override;
    QByteArray serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs,
        const std::optional<QList<qint64>> &lineLengths, QHOutlineRoundTrip &roundTrip) override;
    QByteArray readPackageText(const QString &packagePath) override;
    void writePackageText(const QByteArray &data, const QString &packagePath) override;
    void carryForward(const QString &fromPackage, const QString &toPackage) override;

    // Installs the outline files and the outline reader of searches.
    static void registerAll();
};
