#pragma once
// Date formatting and parsing with ICU: TR35 patterns or date and time styles, a locale, a
// calendar and a time zone, as the note formats and the interface need them.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

class QHDateFormatter {
public:
    enum class Style { none, shortStyle, medium, longStyle, full };

    // Styles of the locale; the Gregorian calendar unless the locale names another.
    static QHDateFormatter withStyles(Style date, Style time, const QString &locale,
        const QTimeZone &zone = QTimeZone::systemTimeZone());
    // A fixed TR35 pattern ("yyyy-MM-dd"); "en_US_POSIX" keeps machine formats stable.
    static QHDateFormatter withPattern(const QString &pattern, const QString &locale,
        const QTimeZone &zone = QTimeZone::systemTimeZone());

    QHDateFormatter(const QHDateFormatter &other);
    QHDateFormatter &operator=(const QHDateFormatter &other);
    ~QHDateFormatter();

    bool isValid() const;
    // Lenient parsing accepts out-of-range fields (the 30th of February); off by default.
    void setLenient(bool lenient);
    // The instant the whole text names; none when it does not parse or leaves characters over.
    std::optional<QDateTime> parse(const QString &text) const;
    QString format(const QDateTime &instant) const;

private:
    struct Impl;
    explicit QHDateFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
