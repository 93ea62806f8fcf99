#pragma once
// What an action answers: the sentence it says (if any), the value it returns, and the lines of
// the entities among that value, as the command line prints them.

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>

struct QHIntentDialog {
    QString full;
    QString supporting;
};

struct QHIntentEntityLine {
    QString title;
    QString subtitle;
    QUuid id;
    // For an entity whose id is text (a list's "project:Home"): printed in place of the UUID.
    QString textID;
};

struct QHIntentResult {
    std::optional<QHIntentDialog> dialog;
    QJsonValue value;
    QList<QHIntentEntityLine> lines;
    // A value that is text (a note's body): printed as it is, after the dialog and lines.
    std::optional<QString> text;

    // A list of entities (each with displayRepresentation(), toJson() and id) as the value.
    template<class Entity>
    static QHIntentResult ofEntities(const QList<Entity> &entities, std::optional<QHIntentDialog> dialog = std::nullopt)
    {
        QHIntentResult result;
        result.dialog = std::move(dialog);
        QJsonArray values;
        for (const Entity &entity : entities) {
            values.append(entity.toJson());
            const auto shown = entity.displayRepresentation();
            if constexpr (std::is_same_v<std::decay_t<decltype(entity.id)>, QString>)
                result.lines.append({ shown.title, shown.subtitle, {}, entity.id });
            else
                result.lines.append({ shown.title, shown.subtitle, entity.id, {} });
        }
        result.value = values;
        return result;
    }
};
