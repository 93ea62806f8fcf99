#pragma once
// The ordered-list numbers rewritten while lists are renumbered after a row move, collected so
// that the move's undo can put them back.

#include <QList>
#include <QString>
#include <QUuid>

struct ListNumberChange {
    // The list line.
    QUuid lineID;
    // Where the number starts inside the line.
    int offset = 0;
    QString oldNumber;
    QString newNumber;
};

// Shared by the renumbering that appends and the move that installed it.
class ListNumberChanges {
public:
    QList<ListNumberChange> changes;
};
