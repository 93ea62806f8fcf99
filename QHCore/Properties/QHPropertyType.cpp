/*
 * Keeps the texts of each property type in one table and answers the lookups by walking it. The
 * raw texts must stay unique, so that fromRawValue() undoes rawValue(); the row order is also the
 * order of allCases().
 */
#include "QHPropertyType.h"

#include <array>

namespace {

struct Kind {
    QHPropertyType type;
    // Points to a literal, which lives for the whole run and ends in the zero that fromUtf16
    // needs.
    const char16_t *raw;
    const char16_t *displayName;
    const char16_t *symbol;
};

// The size must equal the number of rows: with a row too few, the last entry would have null
// texts.
const std::array<Kind, 13> kKinds { {
    { QHPropertyType::text, u"text", u"Text", u"text.alignleft" },
    { QHPropertyType::number, u"number", u"Number", u"number" },
    { QHPropertyType::date, u"date", u"Date", u"calendar" },
    { QHPropertyType::dateTime, u"dateTime", u"Date + Time", u"clock" },
    { QHPropertyType::checkbox, u"checkbox", u"Checkbox", u"checkmark.square" },
    { QHPropertyType::singleSelect, u"singleSelect", u"Single Select", u"circle.dashed" },
    { QHPropertyType::multiSelect, u"multiSelect", u"Multi Select", u"checklist" },
    { QHPropertyType::url, u"url", u"URL", u"link" },
    { QHPropertyType::email, u"email", u"Email", u"envelope" },
    { QHPropertyType::phone, u"phone", u"Phone", u"phone" },
    { QHPropertyType::rating, u"rating", u"Rating", u"star" },
    { QHPropertyType::derived, u"derived", u"Derived", u"function" },
    { QHPropertyType::project, u"project", u"Project", u"folder" },
} };

const Kind &kind(QHPropertyType type)
{
    for (const Kind &entry : kKinds) {
        if (entry.type == type)
            return entry;
    }
    // A type without a row is treated as text, the first row.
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
        // Exact and case-sensitive, with no fallback: "dateTime" is found, "datetime" gives none.
        if (text == QStringView(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}

QString QHPropertyTypes::displayName(QHPropertyType type)
{
    return QString::fromUtf16(kind(type).displayName);
}

QString QHPropertyTypes::blockSymbol(QHPropertyType type)
{
    return QString::fromUtf16(kind(type).symbol);
}
