#pragma once
// How the rows of a note are classified: each line on its own (type, tab level, quote level), then
// the groupings that span rows (code blocks between paired fences, tables, HTML comments) and
// whether a row has children that can be folded.
//
// A grouping pass walks forward from the first row an edit touched and stops as soon as a row
// past the edit stands where it stood before, so an edit regroups only as far as it reaches: a
// word typed costs a few rows, a fence typed at the top of a note turns every later block inside
// out. The whole-list build runs the same passes over every row.

#include "QHCore/DocumentModel/QHParagraphList.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <functional>

namespace QHLineClassification {

struct LineKind {
    ParagraphType type;
    int tabLevel = 0;
    int quoteLevel = 0;
};

// A line's own classification from the paragraph tokens of its characters (terminator left
// out): the last classifying token wins, and a line of only white space is isEmpty.
LineKind classify(QStringView contents);
// The number of ">" markers at the start of the line in range of text, spaces and tabs between
// them passed over; at least 1, and 1 when the range runs past the text.
int blockQuoteLevel(QStringView text, QHRange range);
// A table separator row: "|" first, then cells of an optional ":", dashes and an optional ":",
// at least one with a dash.
bool isTableSeparator(const QString &lineText);

} // namespace QHLineClassification

// A stretch of row indices, first to last; empty when last < first.
struct QHRowSpan {
    qsizetype first = 0;
    qsizetype last = -1;

    bool isEmpty() const { return last < first; }
    void include(qsizetype index);
    void include(const QHRowSpan &span);
};

class QHParagraphGrouping {
public:
    // What a regrouping changed, for the editor's restyling.
    struct Report {
        // Rows outside the regrouped span entered or left a code block.
        bool codeBlocksMoved = false;
        // A row became or stopped being a task line.
        bool taskKindsChanged = false;
        // Folded rows that stopped being headings.
        QList<int> headingFoldOrphans;
        // Every row whose classification was looked at.
        QHRowSpan touched;
    };

    // lineText reads a row's characters when the row keeps no text of its own.
    QHParagraphGrouping(QHParagraphList &rows, bool tables, std::function<QString(const Paragraph &)> lineText);

    // Rows first..last were lexed anew (or are new): brings the groupings, final types and
    // hasChildren of every row in line with them.
    Report regroup(qsizetype first, qsizetype last, bool keepTableIDs = true);

    // The passes one by one over the rows first..last and as far as they reach; each answers the
    // rows whose grouping changed. The final types and hasChildren follow with finish().
    QHRowSpan pairCodeFences(qsizetype first, qsizetype last);
    QHRowSpan markCommentSpans(qsizetype first, qsizetype last);
    // Tables over the span widened to the table rows around it; header ids kept by index when asked.
    QHRowSpan regroupTables(qsizetype first, qsizetype last, bool keepIDs = true);
    // Finds the tables that start in first..last (ids from the map, by header index, else fresh);
    // answers the rows it put in tables, which may run past the span.
    QHRowSpan groupTables(qsizetype first, qsizetype last, const QHash<qsizetype, QUuid> &keepingIDs);
    void finish(const QHRowSpan &span, Report *report = nullptr);

private:
    enum class Region { code, comment };

    ParagraphType typeBeforeComments(qsizetype index) const;
    bool starts(Region region, qsizetype index) const;
    bool ends(Region region, qsizetype index) const;
    bool isOpenAfter(Region region, qsizetype index) const;
    bool regionCloses(Region region, qsizetype index) const;
    void setState(Region region, qsizetype index, bool openAfter, bool closes);
    // Whether the row lies inside a region that closes, or (for the row that opens it) whether
    // its region closes.
    void setInside(Region region, qsizetype index, bool inside, QHRowSpan &changed);
    void setOpener(Region region, qsizetype index, bool closes, QHRowSpan &changed);
    bool isOpener(Region region, qsizetype index) const;
    void resolve(Region region, qsizetype first, qsizetype last, bool closes, QHRowSpan &changed);
    QHRowSpan pairRegions(Region region, qsizetype first, qsizetype last);
    bool hasChildren(qsizetype index) const;

    QHParagraphList &m_rows;
    bool m_tables;
    std::function<QString(const Paragraph &)> m_lineText;
};
