/*
 * Adapts the Bike outline format to the general outline interface. Loading yields markdown
 * together with a record of what markdown does not carry, such as row ids, extra attributes and
 * done times; the caller keeps that record through editing and hands it back to be serialized. The
 * record travels as the abstract type, so each function that needs the Bike data casts it back
 * first and has a fallback for a record of another kind. Registration installs this format and
 * also gives searches a reader that yields markdown alone.
 */
#include "QHBikeOutlineFiles.h"

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikedPackage.h"

namespace {

// The record of an open outline, named by the editor's paragraph ids.
class BikeRecord : public QHOutlineRoundTrip {
public:
    // Taken by value and moved in, so load can hand over a fresh record without a copy while clone
    // passes a copy of its own.
    explicit BikeRecord(QHBikeDocument::BikeRoundTrip record)
        : m_record(std::move(record))
    {
    }

    // Hands out the held record itself, not a copy: renames and serializing work directly on the
    // state that the overrides below read.
    QHBikeDocument::BikeRoundTrip &record() { return m_record; }
    std::optional<QString> rowIDOf(const QUuid &paragraph) const { return m_record.rowID(paragraph); }

    std::optional<QString> rootID() const override { return m_record.rootID; }
    std::unique_ptr<QHOutlineRoundTrip> clone() const override { return std::make_unique<BikeRecord>(m_record); }
    void bind(QList<Paragraph> &paragraphs) override { m_record.bind(paragraphs); }
    QList<std::pair<QString, QString>> extraAttributes(const QUuid &rowID) const override
    {
        return m_record.extraAttributes(rowID);
    }
    QStringList knownExtraAttributeValues(const QString &name) const override
    {
        return m_record.knownExtraAttributeValues(name);
    }
    QMap<QString, QString> attachmentModes(const QUuid &rowID) const override
    {
        return m_record.attachmentModes(rowID);
    }
    std::optional<QUuid> paragraphID(const QString &bikeRowID) const override
    {
        return m_record.paragraphID(bikeRowID);
    }
    std::optional<QString> ensureRowID(const QUuid &rowID) override { return m_record.ensureRowID(rowID); }
    bool isRowIDUnsaved(const QUuid &rowID) const override { return m_record.isRowIDUnsaved(rowID); }
    std::optional<QString> extraAttributeValue(const QString &name, const QUuid &rowID) const override
    {
        return m_record.extraAttributeValue(name, rowID);
    }
    void setExtraAttribute(
        const QString &name, const std::optional<QString> &value, const QUuid &rowID, bool isTaskRow) override
    {
        m_record.setExtraAttribute(name, value, rowID, isTaskRow);
    }
    void setAttachmentMode(const std::optional<QString> &stored, const QString &source, const QUuid &rowID) override
    {
        m_record.setAttachmentMode(stored, source, rowID);
    }
    std::optional<QString> doneTimestamp(const QUuid &rowID) const override { return m_record.doneTimestamp(rowID); }
    void setDoneTimestamp(const QUuid &rowID, const std::optional<QString> &value) override
    {
        // Done times are keyed by the outline's row id, not the paragraph's UUID, so the id is
        // obtained first. This happens before the branch, so clearing a time goes through
        // ensureRowID too.
        const QString row = m_record.ensureRowID(rowID);
        if (value)
            m_record.doneTimestamps.insert(row, *value);
        else
            m_record.doneTimestamps.remove(row);
    }

private:
    QHBikeDocument::BikeRoundTrip m_record;
};

} // namespace

QHOutlineFiles::Loaded QHBikeOutlineFiles::load(const QByteArray &data, bool forEditing)
{
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(data, forEditing);
    return { std::move(loaded.markdown), std::make_unique<BikeRecord>(std::move(loaded.roundTrip)) };
}

QByteArray QHBikeOutlineFiles::serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs,
    const std::optional<QList<qint64>> &lineLengths, QHOutlineRoundTrip &roundTrip)
{
    // The pointer form of the cast gives null for a foreign record instead of throwing, which
    // leads to the fallback below.
    if (auto *record = dynamic_cast<BikeRecord *>(&roundTrip))
        return QHBikeDocument::serialize(markdown, lineIDs, lineLengths, record->record());
    // A record of no outline this format read: written bound by position, ids made anew.
    QHBikeDocument::BikeRoundTrip fresh;
    // Only the root id crosses over. The line ids and lengths are not passed on, nor are the other
    // record's attributes, attachment modes or done times.
    fresh.rootID = roundTrip.rootID();
    return QHBikeDocument::serialize(markdown, fresh);
}

QByteArray QHBikeOutlineFiles::readPackageText(const QString &packagePath)
{
    return QHBikedPackage::readText(packagePath);
}

// Nothing is caught here, so an error thrown by the package code reaches the caller.
void QHBikeOutlineFiles::writePackageText(const QByteArray &data, const QString &packagePath)
{
    QHBikedPackage::writeText(data, packagePath);
}

void QHBikeOutlineFiles::carryForward(const QString &fromPackage, const QString &toPackage)
{
    QHBikedPackage::carryForward(fromPackage, toPackage);
}

void QHBikeOutlineFiles::registerAll()
{
    QHOutlineFiles::install(std::make_shared<QHBikeOutlineFiles>());
    // Searches read outlines as they are, without giving rows ids.
    QHBikeMarkdown::setReader([](const QByteArray &data) -> std::optional<QString> {
        // Only a QHError becomes "no markdown"; any other exception passes through to the search.
        // Returning none keeps unreadable data distinct from an outline whose text is empty.
        try {
            return QHBikeDocument::load(data, false).markdown;
        } catch (const QHError &) {
            return std::nullopt;
        }
    });
}

QList<QHBikeOutlineFiles::AttributeRename> QHBikeOutlineFiles::renamingExtraAttribute(QHOutlineRoundTrip &record,
    const QString &from, const QString &to, const QHBikeDocument::BikeRoundTrip::Merge &merge)
{
    // A foreign record has no Bike attributes to rename, so it yields an empty list; putting a
    // rename back on such a record likewise returns 0.
    auto *bike = dynamic_cast<BikeRecord *>(&record);
    return bike ? bike->record().renamingExtraAttribute(from, to, merge) : QList<AttributeRename>();
}

int QHBikeOutlineFiles::puttingBackExtraAttributeRename(
    QHOutlineRoundTrip &record, const QList<AttributeRename> &renames, const QString &from, const QString &to)
{
    auto *bike = dynamic_cast<BikeRecord *>(&record);
    return bike ? bike->record().puttingBackExtraAttributeRename(renames, from, to) : 0;
}

std::optional<QString> QHBikeOutlineFiles::rowID(const QHOutlineRoundTrip &record, const QUuid &paragraph)
{
    // None has two meanings here: the record is of another format, or it knows no row for the
    // paragraph. This only looks the id up and does not call ensureRowID.
    auto *bike = dynamic_cast<const BikeRecord *>(&record);
    return bike ? bike->rowIDOf(paragraph) : std::nullopt;
}
