/*
 * Recognises task lines by skipping the indentation and comparing what follows with a fixed set of
 * markers.
 */
#include "QHTaskLine.h"

#include <array>

namespace {

// Each marker is markerLength units long with its closing blank, so "- [x]" with nothing after it
// does not match.
const std::array<QStringView, 4> kTaskMarkers = { u"- [ ] ", u"- [/] ", u"- [x] ", u"- [-] " };

} // namespace

qsizetype QHTaskLine::indentLength(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return at;
}

bool QHTaskLine::startsWithMarker(QStringView text)
{
    for (QStringView marker : kTaskMarkers) {
        if (text.startsWith(marker))
            return true;
    }
    return false;
}

bool QHTaskLine::isTaskLine(QStringView line)
{
    return startsWithMarker(line.sliced(indentLength(line)));
}
