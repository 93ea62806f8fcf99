#include "QHBindDOCXBuilder.h"

#include "QHPlatform/QHUnicode.h"

namespace {

qsizetype leadingRun(const QString &line, QChar c)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == c)
        ++count;
    return count;
}

} // namespace

std::optional<QHBindDOCXBuilder::CodeFenceOpening> QHBindDOCXBuilder::parseCodeFenceStart(const QString &line)
{
    const qsizetype count = leadingRun(line, u'`');
    if (count < 3)
        return std::nullopt;
    const QString info = QHUnicode::trimmedWhitespace(line.mid(count));
    if (info.contains(u'`'))
        return std::nullopt;
    return CodeFenceOpening { count, info.isEmpty() ? std::nullopt : std::optional<QString>(info) };
}

bool QHBindDOCXBuilder::isCodeFenceClose(const QString &line, const CodeFenceOpening &opening)
{
    return line.size() >= opening.backtickCount && leadingRun(line, u'`') == line.size();
}

bool QHBindCodeFenceWalk::isCode(const QString &line)
{
    const QString trimmed = QHUnicode::trimmedWhitespace(line);
    if (m_count > 0) {
        if (trimmed.size() >= m_count && leadingRun(trimmed, m_fence) == trimmed.size())
            m_count = 0;
        return true;
    }
    if (const auto opening = QHBindDOCXBuilder::parseCodeFenceStart(trimmed)) {
        m_fence = u'`';
        m_count = opening->backtickCount;
        return true;
    }
    if (const qsizetype tildes = leadingRun(trimmed, u'~'); tildes >= 3) {
        m_fence = u'~';
        m_count = tildes;
        return true;
    }
    return false;
}
