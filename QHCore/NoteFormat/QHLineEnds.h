#pragma once
// The line breaks of a file's text as the file has them: its lines, each with the break that ends
// it, and the break it uses most, which lines written into it anew take. A write keeps a file's
// breaks with these, so that a file written on another system does not change on every line.

#include <QList>
#include <QString>
#include <QStringView>

namespace QHLineEnds {

struct Line {
    QStringView text;
    // The break after the text: CR LF, or one line-break character; empty after the last line.
    QStringView end;
};

// Every line-break character (LF, VT, FF, CR, NEL, LS, PS) ends a line, CR LF being one break.
// The last line is what follows the last break, empty when the text ends with one.
QList<Line> lines(QStringView text);

// The break that ends most lines of the text; of breaks that end as many, the one met first; a
// line feed for a text without any.
QString mostCommon(QStringView text);

} // namespace QHLineEnds
