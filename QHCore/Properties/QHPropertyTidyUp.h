#pragma once
// Where a collection's notes have drifted from its property schema: keys no property defines,
// select values that are not options, values that break a property's rules, and properties that
// no note or only one note uses; the findings the user chose to keep are left out. Computed from
// the uses already gathered; reads and changes nothing, callable from any thread.

#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace QHPropertyTidyUp {

struct StrayValue {
    QString value;
    // A note counts once however often it lists the value.
    int notes = 0;
    friend bool operator==(const StrayValue &, const StrayValue &) = default;
};

struct RuleBreak {
    QUuid noteID;
    QString title;
    QString value;
    QString issue;
    friend bool operator==(const RuleBreak &, const RuleBreak &) = default;
};

struct Finding {
    struct NotInList {
        QString name;
        int notes = 0;
        // A property the key could merge into whose name matches it.
        std::optional<QString> lookAlike;
        bool isSameName = false;
        friend bool operator==(const NotInList &, const NotInList &) = default;
    };
    struct StrayValues {
        QString property;
        QList<StrayValue> values;
        friend bool operator==(const StrayValues &, const StrayValues &) = default;
    };
    struct BrokenRules {
        QString property;
        QList<RuleBreak> notes;
        friend bool operator==(const BrokenRules &, const BrokenRules &) = default;
    };
    struct InNoNotes {
        QString property;
        friend bool operator==(const InNoNotes &, const InNoNotes &) = default;
    };
    struct InOneNote {
        QString property;
        QString note;
        friend bool operator==(const InOneNote &, const InOneNote &) = default;
    };
    using Kind = std::variant<NotInList, StrayValues, BrokenRules, InNoNotes, InOneNote>;

    Kind kind;

    // The key for a key without a property, else the property's name.
    QString name() const;
    // The case's name, U+001F and the name: what a card is known by.
    QString id() const;
    // What the keep list holds for it: it changes with the counts, strays and rule breaks, so a
    // kept finding comes back when they do (not for properties in little use).
    QString keepKey() const;
    friend bool operator==(const Finding &, const Finding &) = default;
};

QList<Finding> findings(const QList<QHPropertyDefinition> &definitions,
    const QHPropertyRewriter::NotesByProperty &notesByProperty, const QSet<QString> &kept, const QLocale &locale);

} // namespace QHPropertyTidyUp
