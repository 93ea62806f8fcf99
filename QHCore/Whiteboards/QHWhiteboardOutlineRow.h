#pragma once
// One row of a note card's outline as the window lists it: the note's title first (no heading),
// then each heading the card's folds leave visible. Plain values, compared field by field.

#include <QString>

#include <optional>

struct QHWhiteboardOutlineRow {
    // None for the title row.
    std::optional<QString> heading;
    QString text;
    int level = 1;
    bool hasChildren = false;
    bool isFolded = false;
    // The card starts at this row's section (the title row: at the top of the note).
    bool isCurrent = false;
    // Tasks of the section and of the sections nested under it.
    int taskCount = 0;
    int doneTaskCount = 0;

    bool operator==(const QHWhiteboardOutlineRow &) const = default;
};
