#pragma once
// Date helpers of the tests of days and task dates: a scope that runs under another TZ, and
// readable failure output for Qt's text and date values.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDate &date, std::ostream *out)
{
    *out << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

inline void PrintTo(const QDateTime &instant, std::ostream *out)
{
    *out << (instant.isValid() ? instant.toUTC().toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

// Runs part of a test as if the process had been started under another TZ, so that rules of the
// local day can be checked in zones far apart; the previous zone comes back at the end of scope.

class QHScopedTimeZone {
public:
    explicit QHScopedTimeZone(const char *zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~QHScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    QHScopedTimeZone(const QHScopedTimeZone &) = delete;
    QHScopedTimeZone &operator=(const QHScopedTimeZone &) = delete;

private:
    bool m_hadZone;
    QByteArray m_previous;
};

// Zones twenty-five hours apart, one of them with daylight saving, and one whose clocks once
// skipped midnight.
inline constexpr const char *qhFarEastZone = "Pacific/Kiritimati";
inline constexpr const char *qhFarWestZone = "America/Adak";
inline constexpr const char *qhMidnightGapZone = "America/Sao_Paulo";
