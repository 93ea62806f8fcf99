#pragma once
// What the conversion of leading spaces to tabs (QHFileFrontMatter::spacesToTabs) offers readers
// of note files that have already looked at the text's line breaks, and the count of parts a
// long text is read in at once.

#include <QString>
#include <QStringView>

// The line breaks of a text, found in one pass.
struct QHLineBreaks {
    // Line feeds; counted only when carriageReturnOrNul is false.
    qsizetype lineFeeds = 0;
    // A carriage return or a NUL character, which the conversion does not read through.
    bool carriageReturnOrNul = false;
    // A break other than a line feed: a carriage return, vertical tab, form feed, next line, or
    // line or paragraph separator.
    bool others = false;
};

QHLineBreaks qhLineBreaks(QStringView text);

// What one pass over a note's body tells: its line breaks and, for a body whose only breaks are
// line feeds, whether QHFileFrontMatter::spacesToTabs may change it at all (when not, it gives the
// body back as it is).
struct QHBodyScan {
    QHLineBreaks breaks;
    bool spacesMayChange = true;
};

QHBodyScan qhScanBody(QStringView text);

// Parts as spacesToTabs chooses them for the text's length: a part is read in order, the others
// ahead on other threads. The reading in order takes what the readings ahead found where they
// have ended by the time it needs them, and reads on itself past the others.
constexpr int kQHAutomaticParts = 0;

// QHFileFrontMatter::spacesToTabs of a text whose line breaks are `breaks`, in `parts` (the same
// result for any count). With a count of parts given, the reading in order waits for the readings
// ahead wherever it could use them, so that it reads the same way every time.
QString qhSpacesToTabs(const QString &text, const QHLineBreaks &breaks, int parts = kQHAutomaticParts);
