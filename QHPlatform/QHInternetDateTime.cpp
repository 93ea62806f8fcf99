#include "QHInternetDateTime.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int number(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i)
        value = value * 10 + (text.at(i).unicode() - u'0');
    return value;
}

} // namespace

QString QHInternetDateTime::format(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime utc = instant.toUTC();
    return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> QHInternetDateTime::parse(QStringView text)
{
    // '9' stands for a digit, '+' for either sign; everything else must match itself.
    static const QString zulu = QStringLiteral("9999-99-99T99:99:99Z");
    static const QString offset = QStringLiteral("9999-99-99T99:99:99+99:99");
    const QString *shape = text.size() == zulu.size() ? &zulu : text.size() == offset.size() ? &offset : nullptr;
    if (!shape)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar want = shape->at(i);
        const QChar c = text.at(i);
        const bool fits = want == u'9' ? isDigit(c) : want == u'+' ? (c == u'+' || c == u'-') : c == want;
        if (!fits)
            return std::nullopt;
    }
    const QDate day(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
    const QTime time(number(text, 11, 2), number(text, 14, 2), number(text, 17, 2));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (shape == &offset) {
        const int hours = number(text, 20, 2);
        const int minutes = number(text, 23, 2);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (text.at(19) == u'-' ? -1 : 1);
    }
    // An offset can carry the instant out of the years 1 to 9999, which format() cannot write
    // back in this shape: a file read once would not read again after a save.
    const QDateTime instant = QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
    if (instant.date().year() < 1 || instant.date().year() > 9999)
        return std::nullopt;
    return instant;
}
