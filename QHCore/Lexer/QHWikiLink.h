#pragma once
// What a wiki link's inner text names: "[[Target]]", "[[Target|shown]]", "[[Target#Heading]]" and
// "[[Target#Heading|shown]]". Every reader of wiki links (link rows, rendering, the preview, the
// rename, clicks) splits the text here, and finds the links of a text here as the lexer reads them.
// Offsets and lengths are UTF-16 code units.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

struct QHWikiLink {
    // The note's title: the text before the first "|" and, within it, before the first "#", trimmed
    // of white space. Empty for a link to a heading of the note it stands in ("[[#Heading]]").
    QString target;
    // The heading a click lands on: the text after that "#", trimmed; empty when there is none.
    QString heading;
    // What the link shows: the text after the first "|", unless it is blank; else the whole text.
    QString shown;
    // Where the target and the shown text stand in the inner text.
    QHRange targetRange;
    QHRange shownRange;

    static QHWikiLink parse(QStringView inner);

    struct Found;
    // Every "[[…]]" of the text that the lexer reads as a wiki link: its inner text is not empty,
    // holds no "[" and no line break. Links do not overlap; they come in text order.
    static QList<Found> findAll(QStringView text);
    // The first link of the text whose target is the title.
    static std::optional<Found> firstLinkTo(
        QStringView text, QStringView title, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

    friend bool operator==(const QHWikiLink &, const QHWikiLink &) = default;
};

// A link of a text: its whole extent, "[[" and "]]" included, and what it names.
struct QHWikiLink::Found {
    QHRange range;
    QHWikiLink link;
    // Where the inner text begins in the text.
    qsizetype innerStart() const { return range.location + 2; }
    // The link's target where it stands in the text.
    QHRange targetInText() const { return { innerStart() + link.targetRange.location, link.targetRange.length }; }
};
