#pragma once
// A JSON value of a board file held exactly enough to be written back: numbers keep the text they
// were read with (a double cannot hold every integer another program writes), object keys are NFC
// text in the order the writer puts them (by Unicode scalar value).

#include <QByteArray>
#include <QString>

#include <map>
#include <variant>
#include <vector>

// Orders NFC keys by their Unicode scalar values (UTF-16 order differs above the surrogates).
struct QHCanvasKeyLess {
    bool operator()(const QString &a, const QString &b) const;
};

class QHCanvasJSON {
public:
    struct Null {
        bool operator==(const Null &) const = default;
    };
    struct Number {
        double value = 0;
        // The literal as read; empty for a number made here.
        QByteArray source;
        // Numbers compare as doubles, so 1 and 1.0 are equal.
        bool operator==(const Number &other) const { return value == other.value; }
    };
    using Array = std::vector<QHCanvasJSON>;
    using Object = std::map<QString, QHCanvasJSON, QHCanvasKeyLess>;
    using Value = std::variant<Null, bool, Number, QString, Array, Object>;

    QHCanvasJSON() = default;
    QHCanvasJSON(Null) { }
    QHCanvasJSON(bool value) : m_value(value) { }
    QHCanvasJSON(double value) : m_value(Number { value, {} }) { }
    QHCanvasJSON(Number value) : m_value(std::move(value)) { }
    QHCanvasJSON(const QString &value) : m_value(value) { }
    QHCanvasJSON(const char *value) : m_value(QString::fromUtf8(value)) { }
    QHCanvasJSON(Array value) : m_value(std::move(value)) { }
    QHCanvasJSON(Object value) : m_value(std::move(value)) { }

    const Value &value() const { return m_value; }
    bool isNull() const { return std::holds_alternative<Null>(m_value); }
    const bool *boolean() const { return std::get_if<bool>(&m_value); }
    const Number *number() const { return std::get_if<Number>(&m_value); }
    const QString *string() const { return std::get_if<QString>(&m_value); }
    const Array *array() const { return std::get_if<Array>(&m_value); }
    Array *array() { return std::get_if<Array>(&m_value); }
    const Object *object() const { return std::get_if<Object>(&m_value); }
    Object *object() { return std::get_if<Object>(&m_value); }

    bool operator==(const QHCanvasJSON &other) const { return m_value == other.m_value; }

    // The compact form of the board writer: no spaces, keys in order, whole numbers below 10^15
    // as integers, other numbers in their shortest form, a number a double could not hold as read.
    void appendCompact(QByteArray &out) const;
    static void appendString(QByteArray &out, const QString &text);
    // A whole number, halves away from zero, never "-0".
    static void appendWhole(QByteArray &out, double value);
    static void appendShortest(QByteArray &out, double value);

private:
    Value m_value;
};
