#pragma once
// The back and forward list of the boards one board window has shown, as a browser keeps its
// pages: never empty, with the position of the board shown now. Main thread only.

#include "QHCore/Whiteboards/QHWhiteboardFile.h"

#include <QList>

#include <optional>

class QHWhiteboardHistory {
public:
    explicit QHWhiteboardHistory(const QHWhiteboardFile &start) : m_files { start } { }

    qsizetype index() const { return m_index; }
    const QList<QHWhiteboardFile> &files() const { return m_files; }
    const QHWhiteboardFile &current() const { return m_files.at(m_index); }
    std::optional<QHWhiteboardFile> back() const;
    std::optional<QHWhiteboardFile> forward() const;
    bool hasMoved() const { return m_files.size() > 1; }

    // Records the board now shown: the forward part is dropped and the board appended, unless it
    // is the one shown already (same file and name).
    void visit(const QHWhiteboardFile &file);
    void goBack();
    void goForward();
    // Every entry of the board at the old path (compared with "." and ".." resolved) becomes the
    // new file; the position stays.
    void fileRenamed(const QUrl &from, const QHWhiteboardFile &to);

    // The file path with "." and ".." resolved, as board windows are told apart.
    static QString standardised(const QUrl &url);

private:
    QList<QHWhiteboardFile> m_files;
    qsizetype m_index = 0;
};
