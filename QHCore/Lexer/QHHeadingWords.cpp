/*
 * Narrows a view from both ends, then copies what is left: "## Plan #" gives "Plan #", and marks
 * alone give an empty string.
 */
#include "QHHeadingWords.h"

QString qhHeadingWords(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u'#' || line[start] == u' ' || line[start] == u'\t'))
        ++start;
    qsizetype end = line.size();
    while (end > start
        && (line[end - 1] == u'\n' || line[end - 1] == u'\r' || line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.sliced(start, end - start).toString();
}
