#include "QHItemField.h"

#include "QHCore/DatabaseViews/QHViewJson.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHOverloaded.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>

#include <array>

namespace {

struct BuiltInName {
    QHItemField::BuiltIn field;
    const char16_t *raw;
    const char16_t *label;
};

constexpr std::array<BuiltInName, 11> kBuiltIns { {
    { QHItemField::BuiltIn::text, u"text", u"Row" },
    { QHItemField::BuiltIn::status, u"status", u"Status" },
    { QHItemField::BuiltIn::due, u"due", u"Due" },
    { QHItemField::BuiltIn::priority, u"priority", u"Priority" },
    { QHItemField::BuiltIn::estimate, u"estimate", u"Estimate" },
    { QHItemField::BuiltIn::flagged, u"flagged", u"Flag" },
    { QHItemField::BuiltIn::doneDate, u"doneDate", u"Completed" },
    { QHItemField::BuiltIn::context, u"context", u"Row Path" },
    { QHItemField::BuiltIn::source, u"source", u"Outline" },
    { QHItemField::BuiltIn::isTask, u"isTask", u"Task" },
    { QHItemField::BuiltIn::isLogEntry, u"isLogEntry", u"Log Entry" },
} };

constexpr std::array<const char16_t *, 4> kFieldCases { u"builtIn", u"property", u"attribute", u"computed" };

constexpr std::array<const char16_t *, 17> kOperators { u"is", u"isNot", u"contains", u"notContains", u"isEmpty",
    u"isNotEmpty", u"before", u"after", u"on", u"isOverdue", u"isToday", u"isThisWeek", u"isNextWeek",
    u"withinNextDays", u"withinLastDays", u"greaterThan", u"lessThan" };

constexpr std::array<const char16_t *, 3> kSources { u"bikeRows", u"noteTasks", u"both" };

} // namespace

const QList<QHItemField::BuiltIn> &QHItemField::allBuiltIns()
{
    static const QList<BuiltIn> cases = [] {
        QList<BuiltIn> list;
        for (const BuiltInName &entry : kBuiltIns)
            list.append(entry.field);
        return list;
    }();
    return cases;
}

QString QHItemField::rawValue(BuiltIn field)
{
    return QString::fromUtf16(kBuiltIns[size_t(field)].raw);
}

std::optional<QHItemField::BuiltIn> QHItemField::builtInFromRawValue(QStringView raw)
{
    for (const BuiltInName &entry : kBuiltIns) {
        if (raw == QStringView(entry.raw))
            return entry.field;
    }
    return std::nullopt;
}

std::optional<QString> QHItemField::propertyName() const
{
    if (const auto *property = std::get_if<Property>(&m_case))
        return property->name;
    return std::nullopt;
}

QString QHItemField::key() const
{
    return std::visit(QHOverloaded {
                          [](BuiltIn field) { return QStringLiteral("built:") + rawValue(field); },
                          [](const Property &p) { return QStringLiteral("prop:") + p.name; },
                          [](const Attribute &a) { return QStringLiteral("attr:") + a.name; },
                          [](const Computed &c) { return QStringLiteral("computed:") + QHUuidText::canonical(c.id); },
                      },
        m_case);
}

QString QHItemField::headerLabel() const
{
    return std::visit(
        QHOverloaded {
            [](BuiltIn field) { return QString::fromUtf16(kBuiltIns[size_t(field)].label); },
            [](const Property &p) { return p.name; },
            [](const Attribute &a) { return a.name.startsWith(QLatin1StringView("data-")) ? a.name.mid(5) : a.name; },
            [](const Computed &c) { return c.label; },
        },
        m_case);
}

QJsonObject QHItemField::toJson() const
{
    return std::visit(QHOverloaded {
                          [](BuiltIn field) {
                              return QHJsonTagged::object(u"builtIn", { { QStringLiteral("_0"), rawValue(field) } });
                          },
                          [](const Property &p) {
                              return QHJsonTagged::object(u"property", { { QStringLiteral("name"), p.name } });
                          },
                          [](const Attribute &a) {
                              return QHJsonTagged::object(u"attribute", { { QStringLiteral("name"), a.name } });
                          },
                          [](const Computed &c) {
                              return QHJsonTagged::object(u"computed", { { QStringLiteral("_0"), c.json } });
                          },
                      },
        m_case);
}

QHItemField QHItemField::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const auto [index, payload] = QHJsonTagged::caseOf(json, kFieldCases);
    switch (index) {
    case 0:
        return Case { raw(payload, QLatin1StringView("_0"), [](const QString &t) { return builtInFromRawValue(t); }) };
    case 1:
        return Case { Property { string(payload, QLatin1StringView("name")) } };
    case 2:
        return Case { Attribute { string(payload, QLatin1StringView("name")) } };
    default: {
        const QJsonObject computed = object(payload.value(QLatin1StringView("_0")));
        return Case { Computed {
            uuid(computed, QLatin1StringView("id")), string(computed, QLatin1StringView("label")), computed } };
    }
    }
}

size_t qHash(const QHItemField &field, size_t seed)
{
    return qHashMulti(seed, field.value().index(), field.key(), field.headerLabel());
}

QString QHItemRule::rawValue(Operator op)
{
    return QString::fromUtf16(kOperators[size_t(op)]);
}

std::optional<QHItemRule::Operator> QHItemRule::operatorFromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kOperators.size(); ++i) {
        if (raw == QStringView(kOperators[i]))
            return Operator(i);
    }
    return std::nullopt;
}

QJsonObject QHItemRule::toJson() const
{
    return { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("fieldKey"), fieldKey },
        { QStringLiteral("op"), rawValue(op) }, { QStringLiteral("value"), value } };
}

QHItemRule QHItemRule::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const QJsonObject rule = object(json);
    return { uuid(rule, QLatin1StringView("id")), string(rule, QLatin1StringView("fieldKey")),
        raw(rule, QLatin1StringView("op"), [](const QString &t) { return operatorFromRawValue(t); }),
        string(rule, QLatin1StringView("value")) };
}

QString QHItemSources::rawValue(QHItemSource source)
{
    return QString::fromUtf16(kSources[size_t(source)]);
}

std::optional<QHItemSource> QHItemSources::fromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kSources.size(); ++i) {
        if (raw == QStringView(kSources[i]))
            return QHItemSource(i);
    }
    return std::nullopt;
}
