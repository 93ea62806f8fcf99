#include "QHNoteVersion.h"

#include "QHCore/Index/QHTaskVersion.h"

const QHEntityDescription &QHNoteVersion::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHNoteVersion");
        d.table = QStringLiteral("note_versions");
        auto field = [](const char *name, QHFieldType type, QVariant value) {
            QHFieldDescription f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.defaultValue = std::move(value);
            return f;
        };
        QHFieldDescription taskVersions = field("taskVersions", QHFieldType::toMany, {});
        taskVersions.destination = QStringLiteral("QHTaskVersion");
        taskVersions.inverse = QStringLiteral("noteVersion");
        d.fields = { field("id", QHFieldType::uuid, QUuid::createUuid()),
            field("noteText", QHFieldType::string, QString()), field("title", QHFieldType::string, QString()),
            field("dateCreated", QHFieldType::date, QDateTime::currentDateTimeUtc()),
            field("lineCount", QHFieldType::int64, qint64(0)), taskVersions };
        return d;
    }();
    return description;
}

QHNoteVersion::QHNoteVersion(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHNoteVersion> QHNoteVersion::create(const QString &noteText, const QString &title, qint64 lineCount)
{
    auto version = std::make_shared<QHNoteVersion>(schemaMetadata());
    version->applyDefaults();
    version->setId(QUuid::createUuid());
    version->setNoteText(noteText);
    version->setTitle(title);
    version->setLineCount(lineCount);
    version->setDateCreated(QDateTime::currentDateTimeUtc());
    return version;
}

QList<std::shared_ptr<QHTaskVersion>> QHNoteVersion::taskVersions() const
{
    return cast<QHTaskVersion>(toMany(fTaskVersions));
}
