#pragma once
// One column of the task board: its header, its colour, what a card dropped on it takes, and its
// cards in board order. The columns of each grouping are made by the board.

#include "QHCore/Tasks/QHTaskCardTone.h"
#include "Quillhive/TaskBoard/QHWeekTarget.h"
#include "Quillhive/TaskBoard/TaskCard.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

struct BoardColumn {
    QString title;
    // The column's colour is its tone's text colour in the theme's appearance of the moment.
    QHTaskCardText::Tone tone = QHTaskCardText::Tone::blue;
    // The status of the status grouping's column.
    std::optional<qint64> targetStatusRaw;
    // The priority of the priority grouping's column.
    std::optional<qint64> targetPriorityRaw;
    QList<TaskCard> tasks;
    // The day or bucket of the week grouping's column.
    std::optional<QHWeekTarget> weekTarget;

    // Main thread only: it asks the theme whether it draws dark.
    QColor color() const;
};
