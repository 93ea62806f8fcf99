#pragma once
// When two property names are the same name (Due Date, due-date, due_date, DueDate), when they
// merely look alike (tag and tags, date and data), and which defined properties and undefined note
// keys a name being typed matches. Pure functions, callable from any thread.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

namespace QHPropertyNames {

struct Match {
    // A key found in notes that no property defines, with the number of notes using it.
    struct Leftover {
        int notes = 0;
        friend bool operator==(const Leftover &, const Leftover &) = default;
    };
    using Kind = std::variant<QHPropertyDefinition, Leftover>;

    // The defined property's name or the note key, as written.
    QString name;
    Kind kind;
    // The keys are equal; false when the names only look alike.
    bool isSameName = false;

    friend bool operator==(const Match &, const Match &) = default;
};

// Lower-cased, without white space, line breaks, "_" and "-".
QString key(const QString &name);
// Equal keys, compared under canonical equivalence.
bool isSameName(const QString &a, const QString &b);
// Different, non-empty keys that are plurals of each other, or whose edit distance is small for
// their length (1 for 4 to 6 characters, 2 from 7 on; never below 4).
bool looksAlike(const QString &a, const QString &b);
// Same-name matches first (definitions before leftovers), then look-alikes; leftovers in ascending
// order of their written key. The excluded property never matches.
QList<Match> matches(const QString &typedName, const QList<QHPropertyDefinition> &definitions,
    const QMap<QString, int> &leftovers, const std::optional<QUuid> &excluding = std::nullopt);
// The same for many names against one list of definitions, whose keys are worked out once.
class Matcher {
public:
    explicit Matcher(QList<QHPropertyDefinition> definitions);
    QList<Match> matches(const QString &typedName, const QMap<QString, int> &leftovers = {},
        const std::optional<QUuid> &excluding = std::nullopt) const;

private:
    struct Names;
    QList<QHPropertyDefinition> m_definitions;
    std::shared_ptr<const Names> m_names;
};

} // namespace QHPropertyNames
