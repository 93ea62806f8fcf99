#pragma once
// Styled text written run by run, "[ab|bold=1,size=2][c|]": each run's characters, then its
// attributes with integer values. The tables of the text tests read and compare styled text so.

#include "QHPlatform/QHMutableAttributedString.h"
#include "tests/support/QHTestDates.h" // readable QString in failure output

#include <QStringList>

namespace QHStyledText {

inline QVariantMap attributes(const QString &written)
{
    QVariantMap out;
    for (const QString &pair : written.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        out.insert(pair.left(equals), pair.mid(equals + 1).toInt());
    }
    return out;
}

inline QString describe(const QVariantMap &attributes)
{
    QStringList pairs;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        pairs.append(it.key() + u'=' + it.value().toString());
    return pairs.join(u',');
}

inline QHMutableAttributedString parse(const QString &written)
{
    QHMutableAttributedString out;
    for (qsizetype at = 0; at < written.size();) {
        const qsizetype bar = written.indexOf(u'|', at);
        const qsizetype close = written.indexOf(u']', bar);
        out.append(QHMutableAttributedString(
            written.mid(at + 1, bar - at - 1), attributes(written.mid(bar + 1, close - bar - 1))));
        at = close + 1;
    }
    return out;
}

inline QString describe(const QHMutableAttributedString &text)
{
    QString out;
    const QString string = text.string();
    for (const QHAttributedString::Run &run : text.runs())
        out += u'[' + string.mid(run.range.location, run.range.length) + u'|' + describe(run.attributes) + u']';
    return out;
}

} // namespace QHStyledText
