#pragma once
// The counts of the Words tab for one text: words, user-perceived characters with and without
// white space, and sentences. Words and sentences are ICU's root-locale segments (its dictionary
// breakers serve Chinese, Japanese and Thai without a language hint); a word is a segment with a
// word rule status, a sentence one that is not blank. Pure; safe on any thread.

#include <QString>

struct QHTextCounts {
    qint64 words = 0;
    // Grapheme clusters that are not line breaks: a CR LF pair is one break, a flag one character.
    qint64 characters = 0;
    // Grapheme clusters that are neither white space nor line breaks.
    qint64 withoutSpaces = 0;
    qint64 sentences = 0;

    static QHTextCounts of(const QString &text);
    // "< 1 min" below 200 words, else whole minutes at 200 words a minute ("1 min" for 200 to 399).
    static QString readingTime(qint64 words);

    friend bool operator==(const QHTextCounts &, const QHTextCounts &) = default;
};
