/*
 * Describes the backlinks table once, at first use, and builds rows on that description. create
 * leaves the note relation unset, so the caller links the row through setNote.
 */
#include "QHBackLink.h"

#include "QHCore/Index/QHNote.h"

const QHEntityDescription &QHBackLink::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHBackLink");
        d.table = QStringLiteral("backlinks");
        QHFieldDescription target = qhField("targetNoteID", QHFieldType::uuid, {}, true);
        target.schemaTag = QStringLiteral("indexed-2026-10");
        QHFieldDescription note = qhField("note", QHFieldType::toOne, {}, true);
        note.destination = QStringLiteral("QHNote");
        note.inverse = QStringLiteral("backLinks");
        // The order must follow enum Field, whose values the accessors use to reach a field:
        // targetNoteID is fourth here and fTargetNoteID is 3.
        d.fields = { qhField("id", QHFieldType::uuid, QUuid::createUuid(), false),
            qhField("sourceParagraph", QHFieldType::string, QString(), false),
            qhField("sourceParagraphIndex", QHFieldType::int64, qint64(0), false), target,
            qhField("targetNoteReference", QHFieldType::string, QString(), false), note };
        d.indexes = { { QStringLiteral("targetNoteID") } };
        return d;
    }();
    return description;
}

QHBackLink::QHBackLink(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHBackLink> QHBackLink::create(const QString &sourceParagraph, qint64 sourceParagraphIndex,
    const std::optional<QUuid> &targetNoteID, const QString &targetNoteReference)
{
    auto link = std::make_shared<QHBackLink>(schemaMetadata());
    // Defaults go in before the caller's values. The default id is generated once, with the shared
    // description, so a fresh one must be set for each row.
    link->applyDefaults();
    link->setId(QUuid::createUuid());
    link->setSourceParagraph(sourceParagraph);
    link->setSourceParagraphIndex(sourceParagraphIndex);
    link->setTargetNoteID(targetNoteID);
    link->setTargetNoteReference(targetNoteReference);
    return link;
}

std::shared_ptr<QHNote> QHBackLink::note() const
{
    // The cast is unchecked and relies on the destination "QHNote" given in schemaMetadata.
    return std::static_pointer_cast<QHNote>(toOne(fNote));
}

void QHBackLink::setNote(const std::shared_ptr<QHNote> &note)
{
    setToOne(fNote, note);
}
