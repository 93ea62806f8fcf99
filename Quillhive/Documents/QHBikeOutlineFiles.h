#pragma once
// The Bike outline format as the note document reads and writes outlines: the loader, the
// serialiser and the packages of the core, behind the document's outline interfaces. main()
// installs them, with the outline reader for searches.

#include "QHCore/Outlines/QHBikeDocument.h"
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

    // One row attribute moved to another name on every row of an open outline's record (a
    // property merged into another), with what changed per row, and the put-back of such a list;
    // a record this format did not read changes nothing.
    using AttributeRename = QHBikeDocument::BikeRoundTrip::AttributeRename;
    static QList<AttributeRename> renamingExtraAttribute(QHOutlineRoundTrip &record, const QString &from,
        const QString &to, const QHBikeDocument::BikeRoundTrip::Merge &merge);
    // How many rows were put back.
    static int puttingBackExtraAttributeRename(
        QHOutlineRoundTrip &record, const QList<AttributeRename> &renames, const QString &from, const QString &to);
    // The row's id in the outline file; none when it has none yet.
    static std::optional<QString> rowID(const QHOutlineRoundTrip &record, const QUuid &paragraph);
};
