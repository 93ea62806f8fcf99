#include "QHTaskVersion.h"

#include "QHCore/Index/QHNoteVersion.h"

const QHEntityDescription &QHTaskVersion::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTaskVersion");
        d.table = QStringLiteral("task_versions");
        auto field = [](const char *name, QHFieldType type, QVariant value, bool optional) {
            QHFieldDescription f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.defaultValue = std::move(value);
            f.isOptional = optional;
            return f;
        };
        QHFieldDescription noteVersion = field("noteVersion", QHFieldType::toOne, {}, true);
        noteVersion.destination = QStringLiteral("QHNoteVersion");
        noteVersion.inverse = QStringLiteral("taskVersions");
        d.fields = { field("id", QHFieldType::uuid, QUuid::createUuid(), false),
            field("text", QHFieldType::string, QString(), false),
            field("isComplete", QHFieldType::boolean, false, false), field("dateDue", QHFieldType::date, {}, true),
            field("priority", QHFieldType::int64, qint64(0), false), noteVersion };
        return d;
    }();
    return description;
}

QHTaskVersion::QHTaskVersion(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHTaskVersion> QHTaskVersion::create(const QString &text, bool isComplete, qint64 priority)
{
    auto version = std::make_shared<QHTaskVersion>(schemaMetadata());
    version->applyDefaults();
    version->setId(QUuid::createUuid());
    version->setText(text);
    version->setIsComplete(isComplete);
    version->setPriority(priority);
    return version;
}

std::shared_ptr<QHNoteVersion> QHTaskVersion::noteVersion() const
{
    return std::static_pointer_cast<QHNoteVersion>(toOne(fNoteVersion));
}

void QHTaskVersion::setNoteVersion(const std::shared_ptr<QHNoteVersion> &version)
{
    setToOne(fNoteVersion, version);
}
