#include "QHPropertyType.h"

#include <array>

namespace {

struct Kind {
    QHPropertyType type;
    const char16_t *raw;
    const char16_t *displayName;
};

const std::array<Kind, 13> kKinds { {
    { QHPropertyType::text, u"text", u"Text" },
    { QHPropertyType::number, u"number", u"Number" },
    { QHPropertyType::date, u"date", u"Date" },
    { QHPropertyType::dateTime, u"dateTime", u"Date + Time" },
    { QHPropertyType::checkbox, u"checkbox", u"Checkbox" },
    { QHPropertyType::singleSelect, u"singleSelect", u"Single Select" },
    { QHPropertyType::multiSelect, u"multiSelect", u"Multi Select" },
    { QHPropertyType::url, u"url", u"URL" },
    { QHPropertyType::email, u"email", u"Email" },
    { QHPropertyType::phone, u"phone", u"Phone" },
    { QHPropertyType::rating, u"rating", u"Rating" },
    { QHPropertyType::derived, u"derived", u"Derived" },
    { QHPropertyType::project, u"project", u"Project" },
} };

const Kind &kind(QHPropertyType type)
{
    for (const Kind &entry : kKinds) {
        if (entry.type == type)
            return entry;
    }
    return kKinds.front();
}

} // namespace

const QList<QHPropertyType> &QHPropertyTypes::allCases()
{
    static const QList<QHPropertyType> cases = [] {
        QList<QHPropertyType> list;
        for (const Kind &entry : kKinds)
            list.append(entry.type);
        return list;
    }();
    return cases;
}

QString QHPropertyTypes::rawValue(QHPropertyType type)
{
    return QString::fromUtf16(kind(type).raw);
}

std::optional<QHPropertyType> QHPropertyTypes::fromRawValue(const QString &text)
{
    for (const Kind &entry : kKinds) {
        if (text == QStringView(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}

QString QHPropertyTypes::displayName(QHPropertyType type)
{
    return QString::fromUtf16(kind(type).displayName);
}
