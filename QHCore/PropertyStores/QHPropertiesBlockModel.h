#pragma once
// The data behind a note's properties block, apart from any view: which rows the block shows and
// in which order, which can be edited and why the others cannot, which defined properties the
// note can still be given and the value a new one starts with, and a signature per row that tells
// a view whether a row's editor can be kept. The editor, the property manager and the rendered
// preview build one from the note's front matter.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

class QHPropertiesBlockModel {
public:
    enum class ReadOnlyReason {
        // The key has no definition in the schema.
        notInManager,
        // The value spans several lines or holds nested properties, so it can only be shown.
        keptAsWritten,
    };
    // An editable row carries its definition.
    using Kind = std::variant<QHPropertyDefinition, ReadOnlyReason>;

    struct Row {
        QString key;
        Kind kind;

        std::optional<QHPropertyDefinition> definition() const;
        // "r|kept", "r|other", or for an editable row "e|" kind "|" required "|" limits "|"
        // options joined by U+001F: equal signatures need the same editor with the same limits.
        QString signature() const;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // Stores the four fields as given.
    QHPropertiesBlockModel(QList<QHPropertyDefinition> definitions, QMap<QString, QString> values,
        QSet<QString> keptAsWritten, bool isLocked);
    // From a parsed front matter: the reserved keys dropped from the values, and the preserved
    // properties that are not block lists kept as written.
    static QHPropertiesBlockModel fromFrontMatter(const QList<QHPropertyDefinition> &definitions,
        const QMap<QString, QString> &userProperties,
        const QMap<QString, QHFileFrontMatter::PreservedProperty> &preserved, bool isLocked);

    // The defined properties the note has, in schema order (derived ones never), then its other
    // keys in ascending order of their code points.
    QList<Row> rows() const;
    // The defined properties the note lacks, in schema order, neither derived nor reserved.
    QList<QHPropertyDefinition> addable() const;
    // "false" for a checkbox, empty otherwise.
    static QString startingValue(QHPropertyType type);
    // The keys that belong to the front matter itself or that the interface manages elsewhere.
    static bool isReservedKey(const QString &key);

    QList<QHPropertyDefinition> definitions;
    QMap<QString, QString> values;
    QSet<QString> keptAsWritten;
    // The note can't be edited here; the views honour it.
    bool isLocked = true;
};
