#pragma once
// Where a note's links stand in its body: the line that holds each link and that line's place.

#include <QHash>
#include <QSet>
#include <QString>

class QHLinkRows {
public:
    struct ContextLine {
        QString text;
        qint64 paragraphIndex = 0;
        friend bool operator==(const ContextLine &, const ContextLine &) = default;
    };
    // Per title, the first line of the body that holds "[[title]]" (case-sensitive), trimmed of
    // spaces and tabs, and its index among the body's lines; titles no line holds are left out.
    static QHash<QString, ContextLine> contextLines(const QSet<QString> &titles, const QString &body);
};
