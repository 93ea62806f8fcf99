#include "QHTag.h"

#include "QHCore/Properties/QHTagIconSource.h"

#include "QHCore/Index/QHNote.h"

const QHEntityDescription &QHTag::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTag");
        d.table = QStringLiteral("tags");
        auto field = [](const char *name, QHFieldType type, QVariant value, bool optional) {
            QHFieldDescription f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.defaultValue = std::move(value);
            f.isOptional = optional;
            return f;
        };
        QHFieldDescription notes = field("notes", QHFieldType::toMany, {}, false);
        notes.destination = QStringLiteral("QHNote");
        notes.inverse = QStringLiteral("tags");
        d.fields = { field("id", QHFieldType::uuid, QUuid::createUuid(), false),
            field("text", QHFieldType::string, QString(), false),
            field("createdDate", QHFieldType::date, QDateTime::currentDateTimeUtc(), false),
            field("symbolName", QHFieldType::string, {}, true), field("tintColorName", QHFieldType::string, {}, true),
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
    if (const auto icon = icons.constFind(text); icon != icons.cend()) {
        tag->setSymbolName(icon->symbolName);
        tag->setTintColorName(icon->tintColorName);
    }
    return tag;
}
