/*
 * Describes the tags table and its link to notes, and makes new rows from that description.
 * createWithIcon() builds on create() and adds the icon recorded for the text.
 */
#include "QHTag.h"

#include "QHCore/Properties/QHTagIconSource.h"

#include "QHCore/Index/QHNote.h"

const QHEntityDescription &QHTag::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTag");
        d.table = QStringLiteral("tags");
        QHFieldDescription notes = qhField("notes", QHFieldType::toMany, {}, false);
        notes.destination = QStringLiteral("QHNote");
        notes.inverse = QStringLiteral("tags");
        // The order matches QHTag::Field, whose values the accessors pass on, so change both
        // together. The defaults are computed once, on the first call, and not for each row.
        d.fields = { qhField("id", QHFieldType::uuid, QUuid::createUuid(), false),
            qhField("text", QHFieldType::string, QString(), false),
            qhField("createdDate", QHFieldType::date, QDateTime::currentDateTimeUtc(), false),
            qhField("symbolName", QHFieldType::string, {}, true), qhField("tintColorName", QHFieldType::string, {}, true),
            notes };
        return d;
    }();
    return description;
}

QHTag::QHTag(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHTag> QHTag::create(const QString &text)
{
    auto tag = std::make_shared<QHTag>(schemaMetadata());
    tag->applyDefaults();
    // Must follow applyDefaults(): the description's id and date are fixed values, and each tag
    // needs its own.
    tag->setId(QUuid::createUuid());
    tag->setText(text);
    tag->setCreatedDate(QDateTime::currentDateTimeUtc());
    return tag;
}

QList<std::shared_ptr<QHNote>> QHTag::notes() const
{
    return cast<QHNote>(toMany(fNotes));
}

std::shared_ptr<QHTag> QHTag::createWithIcon(const QString &text)
{
    std::shared_ptr<QHTag> tag = create(text);
    const auto icons = QHTagIconSource::registered()->loadAll();
    // Looked up by the exact text; a tag without an entry keeps the symbol and tint that create()
    // left.
    if (const auto icon = icons.constFind(text); icon != icons.cend()) {
        tag->setSymbolName(icon->symbolName);
        tag->setTintColorName(icon->tintColorName);
    }
    return tag;
}
