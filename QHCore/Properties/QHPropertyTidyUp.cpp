/*
 * Compares property definitions with the note uses gathered under their names and returns the
 * mismatches as one list. Four passes in findings() set the order of the result: undefined keys,
 * stray select values, broken rules, then properties in little use. The last three skip built-in
 * properties, and one property can turn up in several of them. At the end the findings whose
 * keepKey() is in the kept set are dropped, so a change to how that key is built makes earlier
 * kept entries stop matching.
 */
#include "QHPropertyTidyUp.h"

#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyNames.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHNameOrder.h"

#include <QHash>

#include <algorithm>

namespace QHPropertyTidyUp {

namespace {

// Stands between the parts of id() and keepKey(); a control character keeps them apart where a
// printable one could be part of a name or value.
const QChar separator(0x1F);

// Horizontal white space only: line breaks are part of a value.
QString trimmedHorizontally(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // With line breaks kept, a space, a line break and a space trim to the line break alone, which
    // is not empty and so counts as a value below.
    const auto horizontal
        = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029); };
    while (start < end && horizontal(text[start]))
        ++start;
    while (end > start && horizontal(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isCustom(const QHPropertyDefinition &definition)
{
    // Goes by id, so a custom property that shares a built-in's name still counts as custom.
    return !QHBuiltInProperties::allIDs().contains(definition.id);
}

// Merges lambdas into one visitor, so std::visit picks by type; a finding kind without its lambda
// does not compile.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

QString Finding::name() const
{
    return std::visit(Overloaded {
                          [](const NotInList &f) { return f.name; },
                          [](const StrayValues &f) { return f.property; },
                          [](const BrokenRules &f) { return f.property; },
                          [](const InNoNotes &f) { return f.property; },
                          [](const InOneNote &f) { return f.property; },
                      },
        kind);
}

QString Finding::id() const
{
    // Must follow the order of the alternatives in Finding::Kind, because index() picks the text;
    // a kind added or moved there needs the same change here.
    static const QStringList cases { QStringLiteral("notInList"), QStringLiteral("strayValues"),
        QStringLiteral("brokenRules"), QStringLiteral("inNoNotes"), QStringLiteral("inOneNote") };
    return cases[qsizetype(kind.index())] + separator + name();
}

QString Finding::keepKey() const
{
    QStringList parts
        = std::visit(Overloaded {
                         [](const NotInList &f) {
                             // The count is part of the key: a key kept at 3 notes is listed again
                             // once a fourth note uses it.
                             return QStringList { QStringLiteral("notInList"), f.name, QString::number(f.notes) };
                         },
                         [](const StrayValues &f) {
                             QStringList list { QStringLiteral("strayValues"), f.property };
                             for (const StrayValue &stray : f.values)
                                 list.append(stray.value + u'=' + QString::number(stray.notes));
                             return list;
                         },
                         [](const BrokenRules &f) {
                             // Built from note ids and values, without title or issue text, so
                             // retitling a note or wording the issue in another language does not
                             // bring a kept finding back.
                             QStringList list { QStringLiteral("brokenRules"), f.property };
                             for (const RuleBreak &rule : f.notes)
                                 list.append(rule.noteID.toString(QUuid::WithoutBraces).toUpper() + u'=' + rule.value);
                             return list;
                         },
                         [](const InNoNotes &f) {
                             return QStringList { QStringLiteral("inNoNotes"), f.property };
                         },
                         [](const InOneNote &f) {
                             return QStringList { QStringLiteral("inOneNote"), f.property };
                         },
                     },
            kind);
    return parts.join(separator);
}

QList<Finding> findings(const QList<QHPropertyDefinition> &definitions,
    const QHPropertyRewriter::NotesByProperty &notesByProperty, const QSet<QString> &kept, const QLocale &locale)
{
    QList<Finding> found;
    QSet<QString> defined;
    for (const QHPropertyDefinition &definition : definitions)
        defined.insert(definition.name);

    // Keys without a property, the most used first.
    QList<std::pair<QString, const QList<QHPropertyRewriter::NoteUse> *>> keys;
    // The pointers reach into notesByProperty, which stays unchanged for the whole call, so no
    // list of uses is copied for sorting.
    for (auto it = notesByProperty.cbegin(); it != notesByProperty.cend(); ++it)
        if (!defined.contains(it.key()) && !it->isEmpty())
            keys.append({ it.key(), &it.value() });
    const QCollator order = QHNameOrder::localizedStandard();
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.second->size() != b.second->size())
            return a.second->size() > b.second->size();
        const int c = order.compare(a.first, b.first);
        // The collator can rate two different keys as equal; the plain comparison then settles it,
        // so the hash's iteration order never shows.
        return c != 0 ? c < 0 : a.first < b.first;
    });
    const QHPropertyNames::Matcher matcher(definitions);
    for (const auto &[key, uses] : keys) {
        Finding::NotInList finding { key, int(uses->size()), std::nullopt, false };
        // Names first: only a property named like the key needs its values checked.
        QStringList values;
        // The first match that can take the key's values wins, in the order the matcher gives;
        // with none, lookAlike stays empty.
        for (const QHPropertyNames::Match &match : matcher.matches(key)) {
            const auto *definition = std::get_if<QHPropertyDefinition>(&match.kind);
            if (!definition)
                continue;
            // Filled at the first match that is a property and reused for later ones; it cannot
            // stay empty, since keys without uses were left out above.
            if (values.isEmpty())
                for (const QHPropertyRewriter::NoteUse &use : *uses)
                    values.append(use.value);
            if (QHPropertyRewriter::canMerge(std::nullopt, values, *definition)) {
                finding.lookAlike = match.name;
                finding.isSameName = match.isSameName;
                break;
            }
        }
        found.append({ finding });
    }

    // Select values that are not options, in the order first met.
    for (const QHPropertyDefinition &definition : definitions) {
        if (!isCustom(definition)
            || (definition.type != QHPropertyType::singleSelect && definition.type != QHPropertyType::multiSelect))
            continue;
        QList<StrayValue> strays;
        // Each stray value's index in strays, which gives quick counting while the list keeps its
        // order.
        QHash<QString, qsizetype> at;
        for (const QHPropertyRewriter::NoteUse &use : notesByProperty.value(definition.name)) {
            const QString value = trimmedHorizontally(use.value);
            if (value.isEmpty())
                continue;
            // A single select is compared trimmed, so spaces around an option do not make it
            // stray, while a multi select is parsed as written. Options match case-sensitively:
            // "open" is a stray beside "Open".
            const QStringList items = definition.type == QHPropertyType::multiSelect
                ? QHMultiSelectValue::parse(use.value)
                : QStringList { value };
            for (qsizetype i = 0; i < items.size(); ++i) {
                // indexOf gives an item's first position: in x, y, x the last item has i = 2 but
                // is found at 0, so it is skipped.
                const QString &item = items[i];
                // A note counts once however often it lists the value.
                if (definition.options.contains(item) || items.indexOf(item) < i)
                    continue;
                if (const auto known = at.constFind(item); known != at.cend()) {
                    ++strays[*known].notes;
                } else {
                    // The size is read before the append, so it is the index the new entry gets.
                    at.insert(item, strays.size());
                    strays.append({ item, 1 });
                }
            }
        }
        if (!strays.isEmpty())
            found.append({ Finding::StrayValues { definition.name, strays } });
    }

    // Values that break the rules, outside the Trash.
    for (const QHPropertyDefinition &definition : definitions) {
        if (!isCustom(definition) || !QHPropertyValueText::hasRules(definition))
            continue;
        QList<RuleBreak> breaks;
        for (const QHPropertyRewriter::NoteUse &use : notesByProperty.value(definition.name))
            if (const std::optional<QString> issue = QHPropertyRewriter::ruleIssue(use, definition, locale))
                breaks.append({ use.id, use.title, use.value, *issue });
        if (!breaks.isEmpty())
            found.append({ Finding::BrokenRules { definition.name, breaks } });
    }

    // Properties no note or one note gives a value, the Trash included.
    for (const QHPropertyDefinition &definition : definitions) {
        if (!isCustom(definition))
            continue;
        int count = 0;
        QString title;
        // A name no note uses gives an empty list, so the count stays 0 and the property is
        // reported; a blank value does not count as use.
        for (const QHPropertyRewriter::NoteUse &use : notesByProperty.value(definition.name))
            if (!trimmedHorizontally(use.value).isEmpty()) {
                // Keeps the first title only, as it is needed just when the count ends at 1.
                if (++count == 1)
                    title = use.title;
            }
        if (count == 0)
            found.append({ Finding::InNoNotes { definition.name } });
        else if (count == 1)
            found.append({ Finding::InOneNote { definition.name, title } });
    }

    // Must run last, because keepKey() reads the finished counts and lists.
    found.removeIf([&](const Finding &finding) { return kept.contains(finding.keepKey()); });
    return found;
}

} // namespace QHPropertyTidyUp
