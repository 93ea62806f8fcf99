/*
 * Derives the tables, indexes and schema fingerprint of the store from the entity descriptions
 * that the row classes declare. The descriptions are gathered once in a fixed order;
 * createStatements walks them and turns fields into columns, relationships into foreign keys and
 * index lists into indexes. The fingerprint hashes the same descriptions and then the finished
 * statements, so a change in either feeds the number. Alongside, encode and decode convert single
 * values between rows and columns, and qhField and qhToMany build the field lists.
 */
#include "QHModelSchema.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"

#include <QCryptographicHash>

// The position is also the index of the field's value in a row. For an unknown name,
// QHModelRow::value passes the -1 on to QList::value, which answers with an invalid QVariant.
int QHEntityDescription::fieldIndex(const QString &fieldName) const
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name == fieldName)
            return int(i);
    }
    return -1;
}

const QHFieldDescription &QHEntityDescription::field(const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    // The name must exist. A debug build stops here and prints entity and field; a release build
    // has no such check, so a caller that is unsure asks fieldIndex first.
    Q_ASSERT_X(index >= 0, "QHEntityDescription::field", qPrintable(name + u'.' + fieldName));
    return fields[index];
}

namespace QHModelSchema {

const QList<const QHEntityDescription *> &entities()
{
    // The list holds addresses, so each schemaMetadata() must return an object that outlives it,
    // as QHNote's static does. The order decides the order of the tables and of the hashed text:
    // moving an entry changes the fingerprint.
    static const QList<const QHEntityDescription *> list { &QHNote::schemaMetadata(), &QHTask::schemaMetadata(),
        &QHTag::schemaMetadata(), &QHBackLink::schemaMetadata(), &QHNoteVersion::schemaMetadata(),
        &QHTaskVersion::schemaMetadata() };
    return list;
}

const QHEntityDescription *entity(const QString &name)
{
    for (const QHEntityDescription *description : entities()) {
        if (description->name == name)
            return description;
    }
    return nullptr;
}

namespace {

QString sqlType(QHFieldType type)
{
    // The column type has to fit what QHModelValues::encode returns: whole numbers for dates,
    // booleans and integers, text for the others. A to-one column holds the pk of the other row.
    switch (type) {
    case QHFieldType::date:
    case QHFieldType::boolean:
    case QHFieldType::int64:
    case QHFieldType::toOne:
        return QStringLiteral("INTEGER");
    default:
        return QStringLiteral("TEXT");
    }
}

QString quoted(const QString &name)
{
    // Quoting lets a field share its name with an SQL keyword. The name goes in unescaped, so it
    // must not hold a double quote.
    return u'"' + name + u'"';
}

// The rule declared on the to-many end that names this to-one field as its inverse.
QHDeleteRule inverseRule(const QHEntityDescription &owner, const QHFieldDescription &toOne)
{
    // The ON DELETE clause of a to-one column is decided at the other end: QHNote declares "tasks"
    // with inverse "note" and cascade, so a to-one field "note" of QHTask that points at QHNote
    // gets cascade. With no matching to-many end, deleting the target only clears the reference.
    if (const QHEntityDescription *other = entity(toOne.destination)) {
        for (const QHFieldDescription &field : other->fields) {
            if (field.type == QHFieldType::toMany && field.destination == owner.name && field.inverse == toOne.name)
                return field.deleteRule;
        }
    }
    return QHDeleteRule::nullify;
}

QString sqlLiteral(const QHFieldDescription &field)
{
    // Defaults that the store fills in only for rows written by other means; rows of ours always
    // carry every value. They are constants of our own descriptions, never outside input.
    switch (field.type) {
    case QHFieldType::boolean:
        return field.defaultValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QHFieldType::int64:
        return QString::number(field.defaultValue.toLongLong());
    case QHFieldType::stringList:
        return QStringLiteral("'[]'");
    case QHFieldType::string:
        // An apostrophe is doubled inside the literal, so it's becomes 'it''s'. toString() returns
        // a copy, which leaves the description unchanged.
        return u'\'' + field.defaultValue.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    default:
        return {};
    }
}

} // namespace

QStringList createStatements()
{
    QStringList statements;
    for (const QHEntityDescription *entity : entities()) {
        QStringList columns { QStringLiteral("pk INTEGER PRIMARY KEY") };
        const QHFieldDescription *ownerField = nullptr;
        for (const QHFieldDescription &field : entity->fields) {
            if (!field.isColumn())
                continue;
            QString column = quoted(field.columnName()) + u' ' + sqlType(field.type);
            if (field.type == QHFieldType::toOne) {
                // Qualified because the loop variable hides the function of the same name. The
                // pointer is used unchecked: the destination of a to-one field must name an entity
                // in entities().
                const QHEntityDescription *target = QHModelSchema::entity(field.destination);
                column += QStringLiteral(" REFERENCES ") + target->table + QStringLiteral("(pk) ON DELETE ")
                    + (inverseRule(*entity, field) == QHDeleteRule::cascade ? QStringLiteral("CASCADE")
                                                                            : QStringLiteral("SET NULL"));
                // The last to-one field of an entity becomes the scope of its unique fields below.
                ownerField = &field;
            } else if (!field.isOptional && field.type != QHFieldType::uuid && field.type != QHFieldType::date
                && field.type != QHFieldType::url) {
                // Uuid, date and url columns stay nullable even when the field is not optional,
                // since sqlLiteral has no constant for them and an empty DEFAULT would be invalid
                // SQL. A boolean that defaults to false gets NOT NULL DEFAULT 0.
                column += QStringLiteral(" NOT NULL DEFAULT ") + sqlLiteral(field);
            }
            columns.append(column);
        }
        statements.append(
            QStringLiteral("CREATE TABLE ") + entity->table + u'(' + columns.join(QStringLiteral(", ")) + u')');
        // A second pass, because an index needs its table first and the owner field may stand
        // after the unique field in the list.
        for (const QHFieldDescription &field : entity->fields) {
            if (field.type == QHFieldType::toOne) {
                statements.append(QStringLiteral("CREATE INDEX %1_%2 ON %1(%3)")
                                      .arg(entity->table, field.columnName(), quoted(field.columnName())));
            }
            if (field.isUnique) {
                // SQLite treats NULLs in a unique index as distinct, so rows without an owner
                // could repeat a value. IFNULL files them all under owner 0, where they collide
                // with each other.
                const QString scope
                    = ownerField ? QStringLiteral(", IFNULL(%1, 0)").arg(quoted(ownerField->columnName())) : QString();
                statements.append(QStringLiteral("CREATE UNIQUE INDEX %1_%2_unique ON %1(%3%4)")
                                      .arg(entity->table, field.name, quoted(field.name), scope));
            }
        }
        // Index names are built from field names and the indexed columns from column names, in the
        // declared order: notes_isTrashed_sortModifiedDate covers "isTrashed", then
        // "sortModifiedDate".
        for (const QStringList &index : entity->indexes) {
            QStringList names;
            for (const QString &name : index)
                names.append(quoted(entity->field(name).columnName()));
            statements.append(QStringLiteral("CREATE INDEX %1_%2 ON %1(%3)")
                                  .arg(entity->table, index.join(u'_'), names.join(QStringLiteral(", "))));
        }
    }
    // Deleting a note or a tag removes only its links, on connections with foreign keys switched
    // on. The primary key rejects a repeated pair and finds the tags of a note.
    statements.append(QStringLiteral("CREATE TABLE %1(note_pk INTEGER NOT NULL REFERENCES notes(pk) ON DELETE CASCADE, "
                                     "tag_pk INTEGER NOT NULL REFERENCES tags(pk) ON DELETE CASCADE, "
                                     "PRIMARY KEY(note_pk, tag_pk)) WITHOUT ROWID")
                          .arg(QLatin1String(noteTagsTable)));
    // The primary key starts with the note, so finding the notes of a tag, or cascading from a
    // deleted tag, needs this index.
    statements.append(QStringLiteral("CREATE INDEX note_tags_tag_pk ON %1(tag_pk)").arg(QLatin1String(noteTagsTable)));
    return statements;
}

int fingerprint()
{
    static const int value = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(version));
        for (const QHEntityDescription *entity : entities()) {
            hash.addData(entity->name.toUtf8());
            for (const QHFieldDescription &field : entity->fields) {
                // The default value is left out on purpose of stability: QHNote's defaults include
                // a fresh UUID and the current time, which differ in each process. Constant
                // defaults still count through the DEFAULT clauses of the statements hashed below.
                hash.addData(QStringLiteral("|%1:%2:%3:%4:%5:%6:%7:%8")
                                 .arg(field.name)
                                 .arg(int(field.type))
                                 .arg(field.isOptional)
                                 .arg(field.isUnique)
                                 .arg(field.schemaTag, field.destination, field.inverse)
                                 .arg(int(field.deleteRule))
                                 .toUtf8());
            }
            for (const QStringList &index : entity->indexes)
                hash.addData(QStringLiteral("#index:").toUtf8() + index.join(u',').toUtf8());
        }
        for (const QString &statement : createStatements())
            hash.addData(statement.toUtf8());
        const QByteArray digest = hash.result();
        const quint32 word = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
            | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
        // Clearing the top bit keeps the int positive and setting the lowest keeps it from being
        // 0, the user_version of a new SQLite file. A word of 0x80000000 gives 1.
        return int((word & 0x7fffffffu) | 1u);
    }();
    return value;
}

} // namespace QHModelSchema

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace QHModelValues {

QVariant encode(QHFieldType type, const QVariant &value)
{
    // An absent optional is held as an invalid QVariant and is stored as NULL, whatever the type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case QHFieldType::uuid:
        return value.toUuid().toString(QUuid::WithoutBraces).toUpper();
    case QHFieldType::date:
        return value.toDateTime().toMSecsSinceEpoch();
    case QHFieldType::boolean:
        return qint64(value.toBool() ? 1 : 0);
    case QHFieldType::int64:
        return value.toLongLong();
    case QHFieldType::stringList:
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

QVariant decode(QHFieldType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (type) {
    case QHFieldType::uuid:
        return QUuid::fromString(stored.toString());
    case QHFieldType::date:
        // Stored milliseconds come back as a UTC date whatever zone the written date had: 1500 is
        // one and a half seconds after the start of 1970.
        return QDateTime::fromMSecsSinceEpoch(stored.toLongLong(), QTimeZone::utc());
    case QHFieldType::boolean:
        return stored.toLongLong() != 0;
    case QHFieldType::int64:
        return stored.toLongLong();
    case QHFieldType::stringList: {
        const QString text = stored.toString();
        // Most lists are empty; reading them needs no JSON parser.
        if (text == QLatin1String("[]"))
            return QStringList();
        QStringList list;
        // Text that does not parse yields an empty list, and an item that is not a string becomes
        // an empty string: [1,"a"] reads as "" and "a".
        for (const QJsonValue &item : QJsonDocument::fromJson(text.toUtf8()).array())
            list.append(item.toString());
        return list;
    }
    default:
        return stored.toString();
    }
}

} // namespace QHModelValues

QHFieldDescription qhField(const char *name, QHFieldType type, QVariant defaultValue, bool optional)
{
    QHFieldDescription f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.defaultValue = std::move(defaultValue);
    f.isOptional = optional;
    return f;
}

// The rule given here also shapes the other entity's table, where inverseRule looks it up by
// destination and inverse. Both must match the names used there exactly.
QHFieldDescription qhToMany(const char *name, const char *destination, const char *inverse, QHDeleteRule rule)
{
    QHFieldDescription f = qhField(name, QHFieldType::toMany);
    f.destination = QString::fromLatin1(destination);
    f.inverse = QString::fromLatin1(inverse);
    f.deleteRule = rule;
    return f;
}
