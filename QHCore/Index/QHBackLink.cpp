#include "QHBackLink.h"

#include "QHCore/Index/QHNote.h"

const QHEntityDescription &QHBackLink::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHBackLink");
        d.table = QStringLiteral("backlinks");
        auto field = [](const char *name, QHFieldType type, QVariant value, bool optional) {
            QHFieldDescription f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.defaultValue = std::move(value);
            f.isOptional = optional;
            return f;
        };
        QHFieldDescription target = field("targetNoteID", QHFieldType::uuid, {}, true);
        target.schemaTag = QStringLiteral("indexed-2026-10");
        QHFieldDescription note = field("note", QHFieldType::toOne, {}, true);
        note.destination = QStringLiteral("QHNote");
        note.inverse = QStringLiteral("backLinks");
        d.fields = { field("id", QHFieldType::uuid, QUuid::createUuid(), false),
            field("sourceParagraph", QHFieldType::string, QString(), false),
            field("sourceParagraphIndex", QHFieldType::int64, qint64(0), false), target,
            field("targetNoteReference", QHFieldType::string, QString(), false), note };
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
    return std::static_pointer_cast<QHNote>(toOne(fNote));
}

void QHBackLink::setNote(const std::shared_ptr<QHNote> &note)
{
    setToOne(fNote, note);
}
