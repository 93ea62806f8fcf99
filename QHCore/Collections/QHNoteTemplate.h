#pragma once
// A note template: title and body texts with placeholders, the parameters the user fills in
// before the note is made, property defaults and tags; and its JSON form, one object per file.

#include "QHCore/Properties/QHPropertyType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct QHTemplateParameter {
    QUuid id;
    // Referred to as "{{name}}", with exact letter case.
    QString name;
    QString label;
    QHPropertyType type = QHPropertyType::text;
    QStringList options;
    QString defaultValue;
    bool required = false;
    // For a project parameter: the chosen project also becomes a tag of the new note.
    bool autoTagNote = false;

    friend bool operator==(const QHTemplateParameter &, const QHTemplateParameter &) = default;

    QJsonObject toJson() const;
    // None when a required member is missing or any member has the wrong type or form.
    static std::optional<QHTemplateParameter> fromJson(const QJsonObject &object);
};

struct QHTemplate {
    QUuid id;
    QString name;
    std::optional<QString> description;
    // The name of the symbol shown for the template.
    std::optional<QString> icon;
    std::optional<QString> category;
    QDateTime createdDate;
    QDateTime modifiedDate;
    QList<QHTemplateParameter> parameters;
    QMap<QString, QString> propertyDefaults;
    QStringList tags;
    QString titleTemplate;
    // May hold the cursor marker "{{cursor}}".
    QString bodyTemplate;

    friend bool operator==(const QHTemplate &, const QHTemplate &) = default;

    // Absent optional texts are left out; dates as internet date-times in UTC.
    QJsonObject toJson() const;
    // Fails as a whole: one bad parameter makes the template unreadable. Members this version
    // does not know are dropped.
    static std::optional<QHTemplate> fromJson(const QJsonObject &object);
};

size_t qHash(const QHTemplateParameter &parameter, size_t seed = 0);
size_t qHash(const QHTemplate &noteTemplate, size_t seed = 0);
