#pragma once
// Descriptions of the index entities as the store receives them: ordered fields with types,
// defaults and options, relationships with their inverse and delete rule, and store indexes; and
// the schema they form, its fingerprint and the SQL that creates it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

enum class QHFieldType {
    uuid,
    string,
    date,
    boolean,
    int64,
    stringList,
    url,
    toOne,
    toMany,
};

enum class QHDeleteRule { none, nullify, cascade };

struct QHFieldDescription {
    QString name;
    QHFieldType type = QHFieldType::string;
    bool isOptional = false;
    // No value for optional fields and relationships.
    QVariant defaultValue;
    // Insert-as-update on this field (within the owning to-one relationship, if the entity has one).
    bool isUnique = false;
    // Enters the fingerprint only.
    QString schemaTag;
    // Relationships: the entity at the other end, the inverse field there, the rule declared here.
    QString destination;
    QString inverse;
    QHDeleteRule deleteRule = QHDeleteRule::none;

    bool isRelationship() const { return type == QHFieldType::toOne || type == QHFieldType::toMany; }
    // Stored in the entity's own table: a value, or the key of a to-one relationship.
    bool isColumn() const { return type != QHFieldType::toMany; }
    // The column name: the field name, or "<name>_pk" for a to-one relationship.
    QString columnName() const { return type == QHFieldType::toOne ? name + QStringLiteral("_pk") : name; }
};

// A stored value of an entity, for the entities' schema tables.
QHFieldDescription qhField(const char *name, QHFieldType type, QVariant defaultValue = {}, bool optional = false);
// A to-many relationship with its other end and the rule declared here.
QHFieldDescription qhToMany(const char *name, const char *destination, const char *inverse, QHDeleteRule rule);

struct QHEntityDescription {
    QString name;
    QString table;
    QList<QHFieldDescription> fields;
    // Store indexes, each a list of field names.
    QList<QStringList> indexes;

    int fieldIndex(const QString &name) const;
    const QHFieldDescription &field(const QString &name) const;
};

namespace QHModelSchema {

inline constexpr const char *version = "1.0.0";
// PRAGMA application_id of our stores ("QHIX").
inline constexpr int applicationID = 0x51484958;

// QHNote, QHTask, QHTag, QHBackLink, QHNoteVersion, QHTaskVersion.
const QList<const QHEntityDescription *> &entities();
const QHEntityDescription *entity(const QString &name);
// A positive 31-bit hash of the version and every description; kept in PRAGMA user_version.
int fingerprint();
// The statements that create every table and index, in order.
QStringList createStatements();
// The join table of the note-tag relationship.
inline constexpr const char *noteTagsTable = "note_tags";

} // namespace QHModelSchema

// Values between the rows' own types and the store's columns: UUIDs as upper-case text, dates as
// milliseconds since 1970 UTC, booleans as 0/1, string lists as JSON array text; absent is null.
namespace QHModelValues {
QVariant encode(QHFieldType type, const QVariant &value);
QVariant decode(QHFieldType type, const QVariant &stored);
} // namespace QHModelValues
