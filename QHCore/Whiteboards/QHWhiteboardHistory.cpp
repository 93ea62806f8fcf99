/*
 * Moves through the visited boards by index: back() and forward() look at a neighbour without
 * moving, and goBack() and goForward() step only when that neighbour exists, so the index stays
 * within the list.
 */
#include "QHCore/Whiteboards/QHWhiteboardHistory.h"

#include <QDir>

std::optional<QHWhiteboardFile> QHWhiteboardHistory::back() const
{
    if (m_index >= 1)
        return m_files.at(m_index - 1);
    return std::nullopt;
}

std::optional<QHWhiteboardFile> QHWhiteboardHistory::forward() const
{
    if (m_index + 1 < m_files.size())
        return m_files.at(m_index + 1);
    return std::nullopt;
}

void QHWhiteboardHistory::visit(const QHWhiteboardFile &file)
{
    if (current() == file)
        return;
    // Drops what lies ahead of the current board: with four boards and index 1, entries 0 and 1
    // stay, the new board becomes entry 2 and the index follows it.
    m_files.resize(m_index + 1);
    m_files.append(file);
    m_index = m_files.size() - 1;
}

void QHWhiteboardHistory::goBack()
{
    if (back())
        --m_index;
}

void QHWhiteboardHistory::goForward()
{
    if (forward())
        ++m_index;
}

void QHWhiteboardHistory::fileRenamed(const QUrl &from, const QHWhiteboardFile &to)
{
    const QString old = standardised(from);
    for (QHWhiteboardFile &file : m_files)
        if (standardised(file.url) == old)
            file = to;
}

QString QHWhiteboardHistory::standardised(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}
