/*
 * Describes the stored form of a task inside a note version and creates such rows. A created row
 * has its own id but no due date and no note version yet; both are set separately.
 */
#include "QHTaskVersion.h"

#include "QHCore/Index/QHNoteVersion.h"

const QHEntityDescription &QHTaskVersion::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTaskVersion");
        d.table = QStringLiteral("task_versions");
        QHFieldDescription noteVersion = qhField("noteVersion", QHFieldType::toOne, {}, true);
        noteVersion.destination = QStringLiteral("QHNoteVersion");
        noteVersion.inverse = QStringLiteral("taskVersions");
        // The order follows the Field enum, which the accessors use. The default id is drawn once,
        // when this static description is built, so it is the same for each row that takes it.
        d.fields = { qhField("id", QHFieldType::uuid, QUuid::createUuid(), false),
            qhField("text", QHFieldType::string, QString(), false),
            qhField("isComplete", QHFieldType::boolean, false, false), qhField("dateDue", QHFieldType::date, {}, true),
            qhField("priority", QHFieldType::int64, qint64(0), false), noteVersion };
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
    // Replaces the shared default id with one of the row's own.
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
