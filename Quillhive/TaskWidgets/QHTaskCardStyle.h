#pragma once
// The look of a task wherever it is a card, a row or a chip: the colours of the six tones in the
// theme's light or dark appearance, the priority colours, the shared fonts, the colour of a task's
// words, the pills of a task row with their cached widths, and the painting of one pill.
// Main thread only.

#include "QHCore/TaskLists/QHTaskCardText.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

#include <optional>

class QPainter;

namespace QHTaskCardStyle {

using Tone = QHTaskCardText::Tone;
using Pill = QHTaskCardText::Pill;

// Whether the theme draws dark.
bool isDark();
// The system colour of the tone's name, for the theme's appearance.
QColor toneBaseColor(Tone tone);
QColor toneTextColor(Tone tone, bool dark);
QColor toneFillColor(Tone tone, bool dark);
// 1 blue, 2 yellow, 3 red as text colours; none otherwise.
std::optional<QColor> priorityColor(qint64 priority, bool dark);
// The menu image of a priority: a filled circle in its colour for 1 to 3, an outlined one for none.
QIcon priorityIcon(qint64 priority);

const QFont &wordsFont();
const QFont &whereFont();
const QFont &commentFont();
const QFont &pillFont();
// The colour of a task's words: light when finished or dimmed.
QColor wordsColor(bool struck, bool dimmed);

QList<Pill> pills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay);

inline constexpr qreal pillHeight = 22;
// The pill's whole width, measured once per symbol and text.
int pillWidth(const Pill &pill);
void paintPill(QPainter &painter, const QRectF &rect, const Pill &pill, bool dark);
// The height of the text wrapped at word boundaries (anywhere in a word too long for a line) at
// the width, up to maxLines lines when it is above 0.
qreal wrappedHeight(const QString &text, const QFont &font, qreal width, int maxLines = 0);
// The text wrapped so into the rectangle; a text cut at maxLines ends its last line with "…".
void paintWrapped(QPainter &painter, const QString &text, const QFont &font, const QRectF &rect, int maxLines = 0);
// A system symbol drawn in a colour, centred in the rectangle; nothing for a missing symbol.
void paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color);

} // namespace QHTaskCardStyle
