#pragma once
// Per-node note counts of the tag tree: a note filed under work/clients/acme counts for work,
// work/clients and work/clients/acme, once per node however many of its tags share it. Pure.

#include <QHash>
#include <QString>
#include <QStringList>

namespace QHTagTreeCounts {

struct Item {
    QStringList tags;
    // Whether the note adds to the numbers; an uncounted note still makes its nodes appear, at 0.
    bool counted = true;
    // How many notes carry exactly these tags, so that a collection's many alike notes are one item.
    int notes = 1;
};

// The nodes of one tag text: its non-empty "/"-separated pieces, joined from the first to each.
QStringList nodesOf(const QString &tagText);

QHash<QString, int> nodeCounts(const QList<Item> &items);

} // namespace QHTagTreeCounts
