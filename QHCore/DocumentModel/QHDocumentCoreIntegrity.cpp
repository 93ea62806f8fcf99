// Fold consistency checks. A section whose owner row is gone holds text no row brings back (an
// orphan); a row flagged as folded without a section has lost its children (dangling). The checks
// only write to the log; the save keeps orphaned text by itself. They run after every processed
// edit, so they look rows and sections up by id instead of walking the note.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"

#include "QHPlatform/QHUuidText.h"

#include <QSet>

// Compares the folded sections with the visible rows in both directions and logs each disagreement
// under one category. Sections are checked against the ids in m_paragraphs, and folded rows
// against the ids in m_sectionIDCounts through danglingRows, which the three checks share.
// checkFoldedSectionsIntegrity logs each problem and then a summary, reportFoldIntegrity logs each
// problem and returns how many there were, and logFoldIntegrityIfBroken puts the whole state into
// a single line with a verdict. The context string is chosen by the caller and appears in each
// message, so that a log line can be traced to the edit or step that led to it.
Q_LOGGING_CATEGORY(qhFoldIntegrityLog, "com.quillhive.FoldIntegrity", QtInfoMsg)

namespace {

// The index is the row's position at the time of the check and holds only until the rows change;
// the id still identifies the row after that.
struct Dangling {
    qsizetype index;
    QUuid id;
};

} // namespace

// The visible rows flagged as folded whose id no section carries, in text order. Only the folded
// rows are looked at, unless one of them dangles: its index is then found by a walk.
static QList<Dangling> danglingRows(const QHParagraphList &rows, const QHash<QUuid, int> &sectionIDs)
{
    // Collects ids first, so that the usual case, with a section for each folded row, ends without
    // touching the row list.
    QSet<QUuid> missing;
    for (const QUuid &id : rows.foldedRowIDs()) {
        if (!sectionIDs.contains(id))
            missing.insert(id);
    }
    QList<Dangling> dangling;
    if (missing.isEmpty())
        return dangling;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows.at(i);
        // The flag is tested as well as the id, so the result holds just the rows that claim a
        // fold. Going by index gives text order, which the set of ids does not have.
        if (row.childrenAreFolded && missing.contains(row.id))
            dangling.append({ i, row.id });
    }
    return dangling;
}

// Logs one warning for each orphan and each dangling row, then one summary with the sizes of the
// lists involved. A consistent note writes nothing.
void QHDocumentCore::checkFoldedSectionsIntegrity(const QString &context) const
{
    qsizetype orphans = 0;
    for (const FoldedSection &section : m_foldedSections) {
        const qsizetype children = section.paragraphs().size();
        // A section without an id can belong to no row, so it counts as an orphan. The test must
        // come first, because the next branch dereferences the id.
        if (!section.id) {
            qCWarning(qhFoldIntegrityLog).noquote()
                << QStringLiteral("fold integrity (%1): foldedSection with nil id (children=%2)")
                       .arg(context)
                       .arg(children);
            ++orphans;
        } else if (!m_paragraphs.containsID(*section.id)) {
            qCWarning(qhFoldIntegrityLog).noquote() << QStringLiteral(
                "fold integrity (%1): ORPHAN foldedSection %2 — no paragraph with this id (children=%3)")
                                                           .arg(context, QHUuidText::canonical(*section.id))
                                                           .arg(children);
            ++orphans;
        }
    }
    const QList<Dangling> dangling = danglingRows(m_paragraphs, m_sectionIDCounts);
    for (const Dangling &row : dangling) {
        qCWarning(qhFoldIntegrityLog).noquote() << QStringLiteral(
            "fold integrity (%1): DANGLING paragraph %2 (id %3) has childrenAreFolded=true but no foldedSection")
                                                       .arg(context)
                                                       .arg(row.index)
                                                       .arg(QHUuidText::canonical(row.id));
    }
    // The summary adds the row, section and hoist counts, which tell whether the note was hoisted
    // when the folds and rows came apart.
    if (orphans > 0 || !dangling.isEmpty()) {
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("fold integrity (%1): %2 orphan(s), %3 dangling — paragraphs=%4 foldedSections=%5 "
                              "hoistStack.depth=%6")
                   .arg(context)
                   .arg(orphans)
                   .arg(dangling.size())
                   .arg(m_paragraphs.size())
                   .arg(m_foldedSections.size())
                   .arg(m_hoistStack.size());
    }
}

// Returns the number of problems, with 0 for a consistent note. One section without an id, one
// orphan and two dangling rows give 4.
int QHDocumentCore::reportFoldIntegrity(const QString &context) const
{
    int problems = 0;
    for (const FoldedSection &section : m_foldedSections) {
        const qsizetype children = section.paragraphs().size();
        if (!section.id) {
            qCWarning(qhFoldIntegrityLog).noquote()
                << QStringLiteral("integrity (%1): foldedSection with nil id (children=%2)").arg(context).arg(children);
            ++problems;
        } else if (!m_paragraphs.containsID(*section.id)) {
            qCWarning(qhFoldIntegrityLog).noquote()
                << QStringLiteral("integrity (%1): ORPHAN foldedSection %2 (children=%3)")
                       .arg(context, QHUuidText::canonical(*section.id))
                       .arg(children);
            ++problems;
        }
    }
    for (const Dangling &row : danglingRows(m_paragraphs, m_sectionIDCounts)) {
        qCWarning(qhFoldIntegrityLog).noquote() << QStringLiteral(
            "integrity (%1): DANGLING paragraph %2 (id %3) has childrenAreFolded=true but no foldedSection")
                                                       .arg(context)
                                                       .arg(row.index)
                                                       .arg(QHUuidText::canonical(row.id));
        ++problems;
    }
    return problems;
}

// Writes at most one line however many folds are broken, and none if the sections and flags agree.
void QHDocumentCore::logFoldIntegrityIfBroken(const QString &context) const
{
    // Holds pointers into m_foldedSections, which stay valid because nothing changes that list
    // before they are read below.
    QList<const FoldedSection *> orphans;
    for (const FoldedSection &section : m_foldedSections) {
        if (!section.id || !m_paragraphs.containsID(*section.id))
            orphans.append(&section);
    }
    const QList<Dangling> dangling = danglingRows(m_paragraphs, m_sectionIDCounts);
    if (orphans.isEmpty() && dangling.isEmpty())
        return;
    qsizetype orphanChildren = 0;
    QStringList orphanIDs;
    for (const FoldedSection *section : std::as_const(orphans)) {
        orphanChildren += section->paragraphs().size();
        // A section without an id adds to the orphan count and to the children but not to this
        // list, so the log may show fewer ids than orphans. Eight characters are enough to tell
        // ids apart while reading.
        if (section->id)
            orphanIDs.append(QHUuidText::canonical(*section->id).left(8));
    }
    QStringList danglingIndices;
    for (const Dangling &row : dangling)
        danglingIndices.append(QString::number(row.index));
    QString verdict;
    // Stored children decide first: one orphan with three children beside two dangling rows is
    // reported as recoverable, since the text still exists. Dangling rows with no such children
    // come next. What is left is an orphan without children and no dangling row, where only
    // bookkeeping is off.
    if (orphanChildren >= 1)
        verdict = QStringLiteral("RECOVERABLE (orphan section holds content)");
    else if (!dangling.isEmpty())
        verdict = QStringLiteral("DESTROYED (dangling, no orphan section)");
    else
        verdict = QStringLiteral("flags-only");
    qCWarning(qhFoldIntegrityLog).noquote()
        << QStringLiteral("fold-break (%1): orphanFS=%2 orphanChildren=%3 orphanIDs=%4 dangling=%5 danglingIdx=%6 → %7")
               .arg(context)
               .arg(orphans.size())
               .arg(orphanChildren)
               .arg(orphanIDs.join(u','))
               .arg(dangling.size())
               .arg(danglingIndices.join(u','))
               .arg(verdict);
}
