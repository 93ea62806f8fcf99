#pragma once
// Which rows belong under a row when it folds: a code fence owns the rows up to its closing
// fence, a comment opener those up to its closing line, a table header the rows of its table, a
// heading the rows up to the next heading of its rank or higher, and any other row the deeper or
// blank rows after it. The rows after the owner are offered one at a time, in order; the first
// one refused ends the rows the owner takes.

#include "QHCore/DocumentModel/QHParagraphGrouping.h"
#include "QHCore/Lexer/Paragraph.h"

#include <QHash>
#include <QList>

class QHFoldRules {
public:
    enum class Kind { none, codeFence, comment, table, heading, indented };

    // The rows a fold of the row hides (a row without children hides none).
    static QHFoldRules forFold(const Paragraph &owner)
    {
        if (owner.type == ParagraphType::codeBlockFence() && owner.hasChildren)
            return { owner, Kind::codeFence };
        if (owner.type == ParagraphType::htmlCommentOpen() && owner.hasChildren)
            return { owner, Kind::comment };
        if (owner.inTable && owner.tableRole == TableRole::header && owner.hasChildren)
            return { owner, Kind::table };
        if (!owner.hasChildren)
            return { owner, Kind::none };
        return { owner, owner.type.isHeading() ? Kind::heading : Kind::indented };
    }

    // A blank line never has rows under it: a recorded fold that names one names a row that took
    // the identity of another line since (an undone edit can hand it one).
    static bool canOwnRows(const Paragraph &row) { return row.type != ParagraphType::isEmpty(); }

    // The rows that stay hidden under a folded row among the rows of its parent's section, where
    // a table is told by the separator line that follows its header.
    static QHFoldRules forSection(const Paragraph &owner, const Paragraph *next)
    {
        if (owner.type == ParagraphType::codeBlockFence())
            return { owner, Kind::codeFence };
        if (owner.type == ParagraphType::htmlCommentOpen())
            return { owner, Kind::comment };
        if (owner.type == ParagraphType::tableRow() && next
            && QHLineClassification::isTableSeparator(next->text.value_or(QString()))) {
            QHFoldRules rules { owner, Kind::table };
            rules.m_anyTableRow = true;
            return rules;
        }
        return { owner, owner.type.isHeading() ? Kind::heading : Kind::indented };
    }

    // Whether hiding the rows between a line that ends in a bare carriage return and a line that
    // starts with a line feed would bring the two together as one "\r\n" line end: such a fold
    // is refused, as the shown text would no longer have the row's line.
    static bool wouldJoinLineEnds(QChar ownerLast, QChar nextFirst) { return ownerLast == u'\r' && nextFirst == u'\n'; }

    // How many rows each folded row among a section's rows hides, split as opening the section
    // splits them, at every depth; a row already counted keeps its count.
    static void countHiddenRows(const FoldedSection &section, QHash<QUuid, qsizetype> &counts)
    {
        for (auto it = section.nestedCounts.cbegin(); it != section.nestedCounts.cend(); ++it) {
            if (!counts.contains(it.key()))
                counts.insert(it.key(), it.value());
        }
        const QList<Paragraph> &rows = section.paragraphs();
        countHiddenRows(rows, section.foldedPositions(), 0, rows.size(), counts);
    }

    // A row's children for counting what lies under it: a heading's rows up to the next heading
    // of its rank or higher, any other row's deeper or empty rows.
    static QHFoldRules forChildren(const Paragraph &owner)
    {
        return { owner, owner.type.isHeading() ? Kind::heading : Kind::indented };
    }

    Kind kind() const { return m_kind; }

    // Counts the folded rows of rows named in folded from its entry k on that stand before to,
    // and the ones nested in them; gives the entry after them. Only the folded rows are read,
    // and the rows after a folded row whose count is not known yet.
    static qsizetype countHiddenRows(const QList<Paragraph> &rows, const QList<qsizetype> &folded, qsizetype k,
        qsizetype to, QHash<QUuid, qsizetype> &counts)
    {
        while (k < folded.size() && folded[k] < to) {
            const Paragraph &row = rows[folded[k]];
            const qsizetype first = folded[k++] + 1;
            qsizetype i = first;
            if (const qsizetype known = counts.value(row.id, -1); known >= 0) {
                i = std::min(to, first + known);
            } else {
                QHFoldRules rules = forSection(row, i < to ? &rows[i] : nullptr);
                while (i < to && rules.take(rows[i]))
                    ++i;
                counts.insert(row.id, i - first);
            }
            k = countHiddenRows(rows, folded, k, i, counts);
        }
        return k;
    }

    bool take(const Paragraph &row)
    {
        switch (m_kind) {
        case Kind::none:
            return false;
        case Kind::codeFence:
            return takeThrough(row.type == ParagraphType::codeBlockFence());
        case Kind::comment:
            return takeThrough(row.type == ParagraphType::htmlCommentClose());
        case Kind::table:
            return (row.inTable && row.tableID == m_tableID)
                || (m_anyTableRow && row.type == ParagraphType::tableRow());
        case Kind::heading: {
            const std::optional<qint64> level = row.type.headingLevel();
            return !level || *level > m_level;
        }
        case Kind::indented:
            return row.tabLevel > m_tabLevel || row.type == ParagraphType::isEmpty();
        }
        return false;
    }

private:
    QHFoldRules(const Paragraph &owner, Kind kind)
        : m_kind(kind)
        , m_tableID(owner.tableID)
        , m_tabLevel(owner.tabLevel)
        , m_level(owner.type.headingLevel().value_or(0))
    {
    }

    // Takes rows up to and including the closing one.
    bool takeThrough(bool closes)
    {
        if (m_closed)
            return false;
        m_closed = closes;
        return true;
    }

    Kind m_kind;
    QUuid m_tableID;
    int m_tabLevel;
    qint64 m_level;
    bool m_closed = false;
    bool m_anyTableRow = false;
};
