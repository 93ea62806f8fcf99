/*
 * Builds property definitions and block models from a few arguments, and turns the block's calls
 * to its delegate into lines of text. A test hands a model to a block, acts on it and compares the
 * log, which keeps the calls in the order they came. Height changes are counted apart, so layout
 * adds no lines between the logged actions.
 */
#pragma once
// Definitions, models and a delegate that records what a properties block tells its owner.

#include "QHCore/PropertyStores/QHPropertiesBlockModel.h"
#include "Quillhive/Editor/QHPropertiesBlock.h"

#include <QStringList>
#include <QTimeZone>

inline QHPropertyDefinition blockDefinition(
    const QString &name, QHPropertyType type, QStringList options = {}, bool required = false)
{
    QHPropertyDefinition definition;
    // Each call makes a new id, even for an equal name. To change one setting of the same
    // property, copy its definition.
    definition.id = QUuid::createUuid();
    definition.name = name;
    definition.type = type;
    definition.options = std::move(options);
    definition.isRequired = required;
    definition.createdDate = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    return definition;
}

inline QHPropertiesBlockModel blockModel(
    QList<QHPropertyDefinition> definitions, QMap<QString, QString> values, bool locked = false)
{
    return { std::move(definitions), std::move(values), {}, locked };
}

// Every message as one line: "commit Status=Done", "remove Status", "add Status=", ...
class QHRecordingBlockDelegate : public QHPropertiesBlockDelegate {
public:
    void propertiesBlockDidSetValue(QHPropertiesBlock *, const QString &value, const QString &key) override
    {
        // Both places are filled in one pass, so a "%1" inside the key or the value stays as it
        // is.
        log << QStringLiteral("commit %1=%2").arg(key, value);
    }
    void propertiesBlockDidRemoveKey(QHPropertiesBlock *, const QString &key) override
    {
        log << QStringLiteral("remove ") + key;
    }
    void propertiesBlockDidAddKey(QHPropertiesBlock *, const QString &key, const QString &value) override
    {
        log << QStringLiteral("add %1=%2").arg(key, value);
    }
    void propertiesBlockDidSetCollapsed(QHPropertiesBlock *, bool collapsed) override
    {
        // The bool is formatted as a number, so the line ends in 1 or 0.
        log << QStringLiteral("collapsed %1").arg(collapsed);
    }
    void propertiesBlockDidChangeHeight(QHPropertiesBlock *) override { ++heightChanges; }
    void propertiesBlockWantsPropertyManager(QHPropertiesBlock *) override { log << QStringLiteral("manager"); }
    void propertiesBlockDidFinishEditing(QHPropertiesBlock *) override { log << QStringLiteral("text focus"); }
    void propertiesBlockDidCloseAddList(QHPropertiesBlock *, bool chosen) override
    {
        log << QStringLiteral("add list closed %1").arg(chosen);
    }
    void propertiesBlockDidEndEditingKey(QHPropertiesBlock *, const QString &key) override
    {
        log << QStringLiteral("ended ") + key;
    }

    QStringList log;
    int heightChanges = 0;
};
