/*
 * Puts a cheap single pass over the text in front of the link detector, which then runs only on
 * text that could hold a link. Passing the test does not mean that a link is there.
 */
#include "QHAutolinkDetector.h"

namespace {

bool isDot(char16_t u)
{
    return u == u'.' || u == 0x3002 || u == 0xFF0E || u == 0xFF61;
}

bool isColon(char16_t u)
{
    return u == u':' || u == 0xFF1A;
}

bool isAt(char16_t u)
{
    return u == u'@' || u == 0xFF20;
}

bool isBlank(char16_t u)
{
    return u == 0x09 || u == 0x0A || u == 0x0D || u == 0x20 || u == 0xA0 || u == 0x3000;
}

bool isAsciiLetterOrDigit(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

bool QHAutolinkDetector::mayContainLink(const QString &text)
{
    // A dot counts only with a letter, digit or non-ASCII unit right after it: "a.b" passes, "end.
    // Next" does not. A colon counts before anything but a blank, so "12:30" passes too.
    enum class State { normal, afterDot, afterColon };
    State state = State::normal;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (state == State::afterDot && (isAsciiLetterOrDigit(u) || u >= 128))
            return true;
        if (state == State::afterColon) {
            if (!isBlank(u))
                return true;
            state = State::normal;
            continue;
        }
        if (isDot(u))
            state = State::afterDot;
        else if (isColon(u))
            state = State::afterColon;
        else if (isAt(u))
            return true;
        else
            state = State::normal;
    }
    // A dot or colon at the very end has nothing after it and does not count.
    return false;
}

QList<QHLinkDetector::Match> QHAutolinkDetector::matches(const QString &text)
{
    if (!mayContainLink(text))
        return {};
    return QHLinkDetector::links(text);
}
