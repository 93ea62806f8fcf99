#pragma once
// The preview page's Markdown built from the editor's rows, with an invisible marker at the start
// of each row's content that ties the page back to the row, and the single-line anchor of pages
// that show one row.

#include "QHCore/Lexer/Paragraph.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QHPreviewRows {
public:
    struct Page {
        QString markdown;
        // One id per input row, in input order; a marker's number indexes it.
        QList<QUuid> rowIDs;
        // The 0-based line of `markdown` on which each task row starts, to the row's id.
        QHash<int, QUuid> taskIDsByLine;
    };

    static Page page(const QList<Paragraph> &rows);
    // The row's text, or else the plain text of its attributed text, or none.
    static std::optional<QString> text(const Paragraph &row);
    // Where in the row's text its marker goes; none when the row cannot carry one.
    static std::optional<qsizetype> markerIndex(const QString &text, const Paragraph &row);
    static bool carriesMarker(const Paragraph &row);
    // "<span data-qh-line="N"></span> ".
    static QString marker(qsizetype row);
};

class QHPreviewAnchor {
public:
    static inline const QString id = QStringLiteral("qh-preview-anchor");

    // The Markdown cut to `limit` characters with the anchor put at the start of the content of
    // the given 0-based line; only the cut text when there is no such line.
    static QString inject(const QString &markdown, std::optional<int> atLine, int limit);
    // Scrolls the anchor's block into the middle of the view and flashes it.
    static const QString &revealScript();
};
