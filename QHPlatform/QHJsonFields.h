#pragma once
// Strict reading of the members of one JSON object, the way our stored files are decoded: a missing
// member and a null both mean absent, and a member of any other JSON type than the one asked for is
// a fault. The first fault is kept with its key, so a caller reads every member and checks once.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

class QHJsonFields {
public:
    // The JSON type a member was read as.
    enum class Kind : std::uint8_t { string, boolean, integer, number, array, object };
    enum class Problem : std::uint8_t {
        missing, // a required member is absent
        null, // a required member holds null
        wrongType, // a member of another JSON type
        badValue, // the right JSON type, but out of range or refused by its parser
    };
    struct Failure {
        QString key;
        Problem problem;
        Kind expected;
        // The member as found; undefined when it is missing.
        QJsonValue value;
    };

    explicit QHJsonFields(const QJsonObject &object)
        : m_object(object)
    {
    }

    bool ok() const { return !m_failure.has_value(); }
    const std::optional<Failure> &failure() const { return m_failure; }

    // Required members answer a default-made value once reading has failed; optional ones none.
    QString string(const char *key);
    std::optional<QString> optionalString(const char *key);
    bool boolean(const char *key);
    std::optional<bool> optionalBoolean(const char *key);
    // A whole number within [min, max]: 4.0 reads as 4, 4.5 and numbers outside the range are bad values.
    qint64 integer(const char *key, qint64 min = std::numeric_limits<qint64>::min(),
        qint64 max = std::numeric_limits<qint64>::max());
    double number(const char *key);
    std::optional<double> optionalNumber(const char *key);
    // An array of texts only.
    QStringList strings(const char *key);
    // An object whose members are all texts.
    QMap<QString, QString> stringMap(const char *key);
    QJsonArray array(const char *key);
    std::optional<QJsonArray> optionalArray(const char *key);
    QJsonObject object(const char *key);

    // A text read through parse (const QString & → std::optional<T>: a date reader, a UUID reader); a
    // text that parse refuses is a bad value.
    template <typename Parse> auto string(const char *key, Parse &&parse)
    {
        return required(parsed(key, true, Kind::string, text, std::forward<Parse>(parse)));
    }
    template <typename Parse> auto optionalString(const char *key, Parse &&parse)
    {
        return parsed(key, false, Kind::string, text, std::forward<Parse>(parse));
    }
    // The same for a number (double → std::optional<T>).
    template <typename Parse> auto number(const char *key, Parse &&parse)
    {
        return required(parsed(key, true, Kind::number, numeric, std::forward<Parse>(parse)));
    }
    template <typename Parse> auto optionalNumber(const char *key, Parse &&parse)
    {
        return parsed(key, false, Kind::number, numeric, std::forward<Parse>(parse));
    }

    // An array whose every item reads through parse (const QJsonValue & → std::optional<T>); one item
    // that does not read makes the whole member a bad value.
    template <typename Parse> auto list(const char *key, Parse &&parse)
    {
        return required(listOf(key, true, std::forward<Parse>(parse)));
    }
    template <typename Parse> auto optionalList(const char *key, Parse &&parse)
    {
        return listOf(key, false, std::forward<Parse>(parse));
    }

private:
    template <typename Parse> auto listOf(const char *key, bool isRequired, Parse &&parse)
    {
        using Item = typename std::invoke_result_t<Parse, const QJsonValue &>::value_type;
        const std::optional<QJsonValue> value = member(key, isRequired, Kind::array);
        if (!value)
            return std::optional<QList<Item>> {};
        QList<Item> result;
        for (const QJsonValue item : value->toArray()) {
            std::optional<Item> read = std::invoke(parse, item);
            if (!read) {
                fail(key, Problem::badValue, Kind::array, *value);
                return std::optional<QList<Item>> {};
            }
            result.append(std::move(*read));
        }
        return std::optional<QList<Item>>(std::move(result));
    }

    static QString text(const QJsonValue &value) { return value.toString(); }
    static double numeric(const QJsonValue &value) { return value.toDouble(); }
    template <typename T> static T required(std::optional<T> value) { return value ? std::move(*value) : T {}; }

    // The member when it is there with the expected JSON type; none when absent, null or failed.
    std::optional<QJsonValue> member(const char *key, bool isRequired, Kind expected);
    void fail(const char *key, Problem problem, Kind expected, const QJsonValue &value);

    template <typename Extract, typename Parse>
    auto parsed(const char *key, bool isRequired, Kind kind, Extract extract, Parse &&parse)
    {
        const std::optional<QJsonValue> value = member(key, isRequired, kind);
        using Result = std::invoke_result_t<Parse, std::invoke_result_t<Extract, const QJsonValue &>>;
        if (!value)
            return Result {};
        Result result = std::invoke(parse, std::invoke(extract, *value));
        if (!result)
            fail(key, Problem::badValue, kind, *value);
        return result;
    }

    QJsonObject m_object;
    std::optional<Failure> m_failure;
};
