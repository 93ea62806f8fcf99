#pragma once
// Whether a note made by this application is still untouched: created here, never named, not a
// daily note, without user properties, and holding nothing but white space, a bare line prefix
// (a task box, a bullet, a quote marker, ...) or the tags it was seeded with. Such a note is
// removed when the user leaves it; everything else is kept. Every place that drops new notes asks
// this one rule.

#include <QString>

class QHUntouchedNote {
public:
    struct Facts {
        bool createdHere = false;
        bool nameLocked = false;
        bool isDailyNote = false;
        bool hasUserProperties = false;
        QString displayName;
        // The note's text without its front matter.
        QString text;
    };

    // A candidate (created here, not named, not daily, untitled name, no user properties) whose
    // text holds nothing worth keeping.
    static bool isDiscardable(const Facts &facts);
    // The content rule alone: empty, a bare line prefix, or only tags.
    static bool hasNoContent(const QString &text);
    // The text with the Markdown line prefix at its start removed: quote markers, a callout head,
    // a task box, a bullet, a list number, and of a table row everything after its first cell.
    // Heading marks stay.
    static QString removingLinePrefix(const QString &text);
    // "#" followed by at least one letter, digit, "-" or "/" and nothing else.
    static bool isTag(QStringView word);
};
