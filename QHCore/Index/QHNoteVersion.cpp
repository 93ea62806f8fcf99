/*
 * Describes the note_versions table and makes new version rows for it. The description is built
 * once and shared by the rows made here, whose values are stored and read by position in its field
 * list.
 */
#include "QHNoteVersion.h"

#include "QHCore/Index/QHTaskVersion.h"

const QHEntityDescription &QHNoteVersion::schemaMetadata()
{
    // Built on the first call, safely across threads; the id and date defaults below are therefore
    // computed once, not per row.
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHNoteVersion");
        d.table = QStringLiteral("note_versions");
        QHFieldDescription taskVersions = qhField("taskVersions", QHFieldType::toMany, {});
        taskVersions.destination = QStringLiteral("QHTaskVersion");
        taskVersions.inverse = QStringLiteral("noteVersion");
        // The order must match the Field enum, whose values index this list.
        d.fields = { qhField("id", QHFieldType::uuid, QUuid::createUuid()),
            qhField("noteText", QHFieldType::string, QString()), qhField("title", QHFieldType::string, QString()),
            qhField("dateCreated", QHFieldType::date, QDateTime::currentDateTimeUtc()),
            qhField("lineCount", QHFieldType::int64, qint64(0)), taskVersions };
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
    // Defaults go in first, so that the values set below replace them, among them a fresh id and
    // the current time.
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
