/*
 * Writes JSON values as indented text and handles objects whose single key names a case. pretty()
 * hands one growing buffer to appendValue(), which calls itself for nested arrays and objects and
 * leaves strings and numbers to their own helpers. QHJsonTagged::object() wraps a payload under
 * its case name, and caseOf() finds that name again among the cases given and unwraps it, throwing
 * when the shape does not fit.
 */
#include "QHJsonText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

// Escapes byte by byte on the UTF-8 form. That is sound because each byte of a multi-byte
// character is 0x80 or above and so matches no case below.
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += QByteArray::number(byte, 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Below 1e15 a whole double is exact and fits qint64: 3.0 is written as 3, while 2.5 takes the
    // shortest form that reads back the same.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        out += QByteArray::number(static_cast<qint64>(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Writes no indentation before the value itself, since it may follow a key on the same line; the
// caller has placed it. At depth 1 items are indented by 4 spaces and the closing bracket by 2.
void appendValue(QByteArray &out, const QJsonValue &value, int depth)
{
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        appendNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent;
            appendValue(out, array.at(i), depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closing + ']';
        break;
    }
    case QJsonValue::Object: {
        // A QJsonObject keeps its members in ascending key order.
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        qsizetype left = object.size();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            out += indent;
            appendString(out, it.key());
            out += " : ";
            appendValue(out, it.value(), depth + 1);
            // Counts down because the iterator gives no index; the last member gets no comma.
            out += --left > 0 ? ",\n" : "\n";
        }
        out += closing + '}';
        break;
    }
    }
}

} // namespace

// The text ends with the value's last character, without a line break.
QByteArray QHJsonText::pretty(const QJsonValue &value)
{
    QByteArray out;
    appendValue(out, value, 0);
    return out;
}

std::pair<qsizetype, QJsonObject> QHJsonTagged::caseOf(const QJsonValue &json, std::span<const char16_t *const> cases)
{
    if (!json.isObject())
        throw QHJsonCodingError(QHJsonCodingError::Case::typeMismatch, QStringLiteral("Expected an object."));
    const QJsonObject object = json.toObject();
    qsizetype found = -1;
    int count = 0;
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        if (object.contains(QStringView(cases[size_t(i)]))) {
            found = i;
            ++count;
        }
    }
    // Past this check found is a real index; with no match it would still be -1.
    if (count != 1)
        throw QHJsonCodingError(
            QHJsonCodingError::Case::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    const QStringView name(cases[size_t(found)]);
    const QJsonValue payload = object.value(name);
    if (!payload.isObject())
        throw QHJsonCodingError(
            QHJsonCodingError::Case::typeMismatch, QStringLiteral("Expected an object under \"%1\".").arg(name));
    return { found, payload.toObject() };
}

// The inverse of caseOf(), as long as caseName is among the cases given there.
QJsonObject QHJsonTagged::object(QStringView caseName, const QJsonObject &payload)
{
    QJsonObject object;
    object.insert(caseName, payload);
    return object;
}
