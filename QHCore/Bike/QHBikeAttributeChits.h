#pragma once
// The attribute chits of an outline row: the small labels drawn after a row (and on its board
// card) for its due date, priority, completion, status, log entry, flag, estimate, properties and
// other attributes, in display order, without those the user has hidden. Texts only; nothing
// here draws.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/Tasks/QHTaskCardTone.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace QHBikeAttributeChits {

struct Chit {
    QString text;
    // A flag's colour name; none for every other chit.
    std::optional<QString> flagColor;
    // The tone of a due-date chit; none for every other chit.
    std::optional<QHTaskCardText::Tone> tone;

    friend bool operator==(const Chit &, const Chit &) = default;
};

using Attribute = std::pair<QString, QString>;

// The moment, calendar and locale the dates of chits are read against; by default the user's.
struct Clock {
    QDateTime now = QDateTime::currentDateTimeUtc();
    QHCalendar calendar = QHCalendar::current();
    // An ICU locale name; empty for the user's current locale.
    QString locale;
};

// The chits of a row's attributes (those the outline format keeps as they are), with the
// outliner's own completion timestamp when the caller has it, the hidden badge switches, the
// collection's properties and the row's paragraph type when known.
QList<Chit> chits(const QList<Attribute> &attributes, const std::optional<QString> &doneTimestamp,
    const QSet<QString> &hidden, const QList<QHPropertyDefinition> &properties,
    const std::optional<ParagraphType> &rowType, const Clock &clock = {});
bool hasDisplayable(const QList<Attribute> &attributes, const std::optional<QString> &doneTimestamp,
    const QSet<QString> &hidden, const QList<QHPropertyDefinition> &properties);
// The outliner's names 0, ours 1, the rest 2; a log name ranks as the name it logs.
int chitRank(const QString &name);
// Rank first, then the full names in plain order.
bool chitOrder(const Attribute &a, const Attribute &b);

// The label that stands for the chits left out of a row: "+" and their number.
inline QString overflowLabel(int remaining)
{
    return QStringLiteral("+%1").arg(remaining);
}

} // namespace QHBikeAttributeChits
