// The paragraph cache of the document core: built from the whole text, then kept in step with
// every edit of the storage by re-reading only the rows an edit touched.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHStyledSubstrings.h"
#include "QHPlatform/QHUnicode.h"

#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace {

const QString kEditorTag = rawValue(ParagraphArrayType::editor);

bool isBlank(const QString &text)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(text).isEmpty();
}

// The lines of a text as ranges, each with its terminator.
QList<QHRange> linesOf(QStringView text, qsizetype offset = 0)
{
    QList<QHRange> lines;
    for (qsizetype at = 0; at < text.size();) {
        const QHLineSeparators::Line line = QHLineSeparators::lineFrom(text, at);
        lines.append({ offset + at, line.end - at });
        at = line.end;
    }
    return lines;
}

// A row's own classification from its text, terminator included.
QHLineClassification::LineKind kindOfLine(const QString &lineText)
{
    const QHLineSeparators::Line line = QHLineSeparators::lineFrom(lineText, 0);
    return QHLineClassification::classify(QStringView(lineText).left(line.contentsEnd));
}

// Rows are made on several threads once a text has this many lines: each row is read from its
// own line alone.
constexpr qsizetype kParallelRowsFrom = 8192;
constexpr qsizetype kRowsPerTask = 2048;

// makeRows(from, to, part) appends the rows of lines from to to to part.
using RowMaker = std::function<void(qsizetype from, qsizetype to, QList<Paragraph> &part)>;

QList<Paragraph> rowsInParallel(qsizetype count, const RowMaker &makeRows)
{
    QList<Paragraph> rows;
    rows.reserve(count);
    if (count < kParallelRowsFrom) {
        makeRows(0, count, rows);
        return rows;
    }
    std::vector<QList<Paragraph>> parts(size_t((count + kRowsPerTask - 1) / kRowsPerTask));
    std::vector<qsizetype> tasks(parts.size());
    std::iota(tasks.begin(), tasks.end(), qsizetype(0));
    // A pool of our own, whose tasks wait on nothing: a caller that is itself a thread of the
    // global pool (a note styled in the background) would otherwise wait for tasks queued behind
    // it, for ever once every thread of that pool waits so.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return threads;
    }();
    QtConcurrent::blockingMap(pool, tasks, [&](qsizetype task) {
        QList<Paragraph> &part = parts[size_t(task)];
        const qsizetype from = task * kRowsPerTask;
        const qsizetype to = std::min(count, from + kRowsPerTask);
        part.reserve(to - from);
        makeRows(from, to, part);
    });
    for (QList<Paragraph> &part : parts)
        rows.append(std::move(part));
    return rows;
}

} // namespace

// Builds and resets

QHParagraphList QHDocumentCore::buildRows(const QString &string, const QHMutableAttributedString &styled, bool tables)
{
    const QList<QHRange> lines = linesOf(string);
    // Lines past the styled text have no styled text.
    qsizetype styledCount = 0;
    while (styledCount < lines.size() && lines.at(styledCount).end() <= styled.length())
        ++styledCount;
    const auto makeRows = [&](qsizetype from, qsizetype to, QList<Paragraph> &part) {
        // The styled lines of these rows in one walk over the runs; a row's text shares the
        // characters of its styled line.
        const qsizetype styledTo = std::clamp(styledCount, from, to);
        QList<QHAttributedString> styledLines = QHStyledSubstrings::read(styled, lines.mid(from, styledTo - from));
        for (qsizetype i = from; i < to; ++i) {
            const QHRange range = lines.at(i);
            Paragraph row(range, std::nullopt);
            if (i < styledTo) {
                QHAttributedString &line = styledLines[i - from];
                row.text = line.string();
                row.attrText = std::make_shared<const QHAttributedString>(std::move(line));
            } else {
                row.text = string.mid(range.location, range.length);
            }
            const QHLineClassification::LineKind kind = kindOfLine(*row.text);
            row.type = kind.type;
            row.tabLevel = kind.tabLevel;
            row.quoteLevel = kind.quoteLevel;
            part.append(std::move(row));
        }
    };
    QList<Paragraph> rows = rowsInParallel(lines.size(), makeRows);
    // The rows move in rather than being copied.
    QHParagraphList list;
    list.insert(0, std::move(rows));
    // Every row keeps its text, so the groupings never read the storage.
    QHParagraphGrouping(list, tables, [](const Paragraph &row) {
        return row.text.value_or(QString());
    }).regroup(0, list.size() - 1, false);
    return list;
}

QHDocumentCore::BuiltCache QHDocumentCore::buildCache(
    const QString &string, const QHMutableAttributedString &styled, bool tables)
{
    BuiltCache cache;
    if (string.isEmpty())
        return cache;
    cache.rows = buildRows(string, styled, tables);
    cache.copy = cache.rows.toList();
    return cache;
}

void QHDocumentCore::adoptCache(BuiltCache &&cache)
{
    m_paragraphs = std::move(cache.rows);
    m_parCopy = std::move(cache.copy);
    m_lastIndexFound = 0;
    m_cacheValid = true;
}

void QHDocumentCore::buildParagraphCache()
{
    adoptCache(buildCache(text().string(), text().attributedString(), m_capabilities.tables));
}

void QHDocumentCore::ensureCacheIsBuilt()
{
    if (!m_cacheValid)
        buildParagraphCache();
}

void QHDocumentCore::adoptBuiltParagraphs(
    const QList<Paragraph> &paragraphs, const QList<FoldedSection> &foldedSections)
{
    adoptRows(paragraphs);
    m_parCopy = paragraphs;
    setFoldedSections(foldedSections);
    m_lastIndexFound = 0;
    m_cacheValid = true;
}

QHMutableAttributedString QHDocumentCore::styledText(const Paragraph &row)
{
    if (row.attrText)
        return QHMutableAttributedString(*row.attrText);
    return QHMutableAttributedString(row.text.value_or(QString()));
}

namespace {

// The styled text of each row is an allocation of its own, its characters and runs more: a walk
// over many rows asks for those of the rows a few places ahead while it reads this one's.
void readStyledTextAhead(const QList<Paragraph> &rows, qsizetype k)
{
    if (k + 8 < rows.size()) {
        const Paragraph &ahead = rows[k + 8];
        if (ahead.attrText)
            __builtin_prefetch(ahead.attrText.get());
        if (ahead.text)
            __builtin_prefetch(ahead.text->constData());
    }
    if (k + 4 < rows.size() && rows[k + 4].attrText) {
        __builtin_prefetch(rows[k + 4].attrText->string().constData());
        __builtin_prefetch(rows[k + 4].attrText->runs().constData());
    }
}

} // namespace

QHAttributedString QHDocumentCore::joinedStyledText(const QList<Paragraph> &rows)
{
    // One string and one list of runs, so that joining many rows builds the styled text once.
    QString string;
    qsizetype length = 0;
    for (const Paragraph &row : rows)
        length += row.attrText ? row.attrText->length() : (row.text ? row.text->size() : 0);
    string.reserve(length);
    QList<QHAttributedString::Run> runs;
    const auto addRun = [&](QHRange range, const QVariantMap &attributes) {
        if (range.length <= 0)
            return;
        if (!runs.isEmpty() && runs.last().range.end() == range.location && runs.last().attributes == attributes) {
            runs.last().range.length += range.length;
            return;
        }
        runs.append({ range, attributes });
    };
    for (qsizetype k = 0; k < rows.size(); ++k) {
        readStyledTextAhead(rows, k);
        const Paragraph &row = rows[k];
        const qsizetype at = string.size();
        if (row.attrText) {
            string += row.attrText->string();
            for (const QHAttributedString::Run &run : row.attrText->runs()) {
                const QHRange range = qhRangeWithin(run.range, row.attrText->length());
                addRun({ at + range.location, range.length }, run.attributes);
            }
        } else {
            string += row.text.value_or(QString());
        }
    }
    return QHAttributedString(string, std::move(runs));
}

void QHDocumentCore::insertRows(qsizetype index, const QList<Paragraph> &rows)
{
    const LexedTypes types = relexedHiddenTypes(rows);
    m_paragraphs.insert(index, rows);
    setLexedTypes(index, types);
}

void QHDocumentCore::insertRows(qsizetype index, QList<Paragraph> &&rows)
{
    const LexedTypes types = relexedHiddenTypes(rows);
    m_paragraphs.insert(index, std::move(rows));
    setLexedTypes(index, types);
}

ParagraphType QHDocumentCore::relexedType(const Paragraph &row) const
{
    const QString text = row.text ? *row.text : (m_mutator ? lineText(row) : QString());
    return kindOfLine(text).type;
}

void QHDocumentCore::adoptRows(const QList<Paragraph> &rows)
{
    adoptRows(QList<Paragraph>(rows));
}

QHDocumentCore::LexedTypes QHDocumentCore::relexedHiddenTypes(const QList<Paragraph> &rows) const
{
    LexedTypes types;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows[i];
        if (row.inCodeBlock || row.inComment)
            types.emplace_back(i, relexedType(row));
    }
    return types;
}

void QHDocumentCore::setLexedTypes(qsizetype from, const LexedTypes &types)
{
    for (const auto &[offset, type] : types)
        m_paragraphs.lineState(from + offset).lexedType = type;
}

void QHDocumentCore::adoptRows(QList<Paragraph> &&rows)
{
    const LexedTypes types = relexedHiddenTypes(rows);
    m_paragraphs.assign(std::move(rows));
    setLexedTypes(0, types);
    grouping(m_paragraphs).regroup(0, m_paragraphs.size() - 1);
}

void QHDocumentCore::regroupAllRowsInPlace()
{
    m_paragraphs.resetLayout(
        [this](const Paragraph &row) { return row.inCodeBlock || row.inComment ? relexedType(row) : row.type; });
    grouping(m_paragraphs).regroup(0, m_paragraphs.size() - 1);
}

void QHDocumentCore::regroupRows(qsizetype first, qsizetype last)
{
    if (m_paragraphs.isEmpty())
        return;
    first = std::clamp<qsizetype>(first, 0, m_paragraphs.size() - 1);
    last = std::clamp<qsizetype>(last, first, m_paragraphs.size() - 1);
    const QHParagraphGrouping::Report report = grouping(m_paragraphs).regroup(first, last);
    if (report.codeBlocksMoved)
        m_codeBlockPairingChanged = true;
    if (report.taskKindsChanged)
        m_taskCountsChanged = true;
    m_headingFoldOrphanedIndices.append(report.headingFoldOrphans);
}

namespace {

// Whether the runs of kept are those of range in styled, neighbours with equal attributes taken
// as one, as stashedCopy() reads them; walks the runs without copying them.
bool hasRunsOf(const QHAttributedString &kept, const QHMutableAttributedString &styled, QHRange range)
{
    // Everything the visitor reads sits behind one reference, so that it is stored in the
    // std::function itself: this runs for every row a fold stashes.
    struct Walk {
        const QList<QHAttributedString::Run> &runs;
        qsizetype origin;
        qsizetype matched = 0;
        std::optional<QHAttributedString::Run> pending;
        bool same = true;
        bool matchesPending() const
        {
            return matched < runs.size() && runs[matched].range == pending->range
                && runs[matched].attributes == pending->attributes;
        }
    } walk { kept.runs(), range.location, 0, std::nullopt, true };
    styled.enumerateAttributes(range, [&walk](const QVariantMap &attributes, QHRange stretch, bool &stop) {
        if (walk.pending && walk.pending->attributes == attributes) {
            walk.pending->range.length += stretch.length;
            return;
        }
        if (walk.pending) {
            if (!walk.matchesPending()) {
                walk.same = false;
                stop = true;
                return;
            }
            ++walk.matched;
        }
        walk.pending = QHAttributedString::Run { { stretch.location - walk.origin, stretch.length }, attributes };
    });
    if (walk.same && walk.pending) {
        walk.same = walk.matchesPending();
        ++walk.matched;
    }
    return walk.same && walk.matched == walk.runs.size();
}

// Rows made from one line share its characters.
bool sameCharacters(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

Paragraph QHDocumentCore::stashedCopy(
    const Paragraph &row, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset)
{
    Paragraph copy = row;
    readStyledText(copy, styled, characters, offset);
    return copy;
}

void QHDocumentCore::readStyledText(
    Paragraph &row, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset)
{
    const QHRange range { row.range.location - offset, row.range.length };
    if (range.location < 0 || range.end() > styled.length())
        return;
    // A row usually keeps the characters and rendering styled shows: they stay shared, so that
    // stashing many rows makes no new strings.
    if (row.text && row.attrText && sameCharacters(row.attrText->string(), *row.text)
        && characters.matches(range, *row.text) && hasRunsOf(*row.attrText, styled, range))
        return;
    // The line's text and runs read straight from the styled text, as attributedSubstring()
    // would give them but without building a styled string per line.
    const QString line = characters.read(range);
    QList<QHAttributedString::Run> runs;
    styled.enumerateAttributes(range, [&](const QVariantMap &attributes, QHRange stretch, bool &) {
        if (!runs.isEmpty() && runs.last().attributes == attributes) {
            runs.last().range.length += stretch.length;
            return;
        }
        runs.append({ { stretch.location - range.location, stretch.length }, attributes });
    });
    row.text = line;
    row.attrText = std::make_shared<const QHAttributedString>(line, std::move(runs));
}

void QHDocumentCore::readStyledText(
    QList<Paragraph> &rows, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset)
{
    for (qsizetype k = 0; k < rows.size(); ++k) {
        readStyledTextAhead(rows, k);
        readStyledText(rows[k], styled, characters, offset);
    }
}

void QHDocumentCore::clearCaches(bool changedParagraphStack)
{
    m_cacheValid = false;
    if (changedParagraphStack) {
        m_paragraphs.clear();
        m_parCopy.clear();
    }
}

void QHDocumentCore::resetCacheForEmptiedStorage()
{
    rememberWipedRows();
    m_cacheValid = false;
    m_paragraphs.clear();
    m_parCopy.clear();
    m_paragraphs.append(Paragraph(QHRange {}, std::nullopt));
}

void QHDocumentCore::rebuildCacheForTextInEmptyStorage()
{
    m_cacheValid = false;
    m_paragraphs.clear();
    m_parCopy.clear();
    buildParagraphCache();
    restoreWipedRowIdentities();
}

void QHDocumentCore::rebuildCacheForWholeTextReplacement(bool preservingRowIdentity)
{
    rememberWipedRows();
    setFoldedSections({});
    m_cacheValid = false;
    const QList<Paragraph> old = m_paragraphs.toList();
    m_paragraphs.clear();
    m_parCopy.clear();
    buildParagraphCache();
    if (preservingRowIdentity)
        adoptParagraphIdentities(old);
    restoreWipedRowIdentities();
}

void QHDocumentCore::rememberWipedRows()
{
    QString joined;
    QList<QUuid> ids;
    for (const Paragraph &row : std::as_const(m_paragraphs)) {
        if (row.range.length == 0)
            continue;
        joined += row.text.value_or(QString());
        ids.append(row.id);
    }
    if (joined.isEmpty())
        return;
    m_wipedRows.removeIf([&](const WipedRows &entry) { return entry.text == joined; });
    m_wipedRows.append({ joined, ids });
    while (m_wipedRows.size() > kMaxWipedRows)
        m_wipedRows.removeFirst();
}

void QHDocumentCore::restoreWipedRowIdentities()
{
    if (!m_mutator || !(m_mutator->isUndoing() || m_mutator->isRedoing()))
        return;
    if (m_wipedRows.isEmpty() || m_paragraphs.isEmpty())
        return;
    QString joined;
    for (const Paragraph &row : std::as_const(m_paragraphs))
        joined += row.text.value_or(QString());
    const WipedRows *entry = nullptr;
    for (qsizetype i = m_wipedRows.size() - 1; i >= 0 && !entry; --i) {
        if (m_wipedRows[i].text == joined)
            entry = &m_wipedRows[i];
    }
    if (!entry || entry->ids.size() != m_paragraphs.size())
        return;
    // Identities now held by hidden rows (folds, hoists) stay theirs.
    QSet<QUuid> hidden;
    for (const Paragraph &row : virtualFullParagraphs()) {
        if (!m_paragraphs.containsID(row.id))
            hidden.insert(row.id);
    }
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const QUuid id = entry->ids[i];
        if (!hidden.contains(id))
            m_paragraphs.update(i, [&](Paragraph &row) { row.id = id; });
    }
    m_parCopy = m_paragraphs.toList();
}

// Lookups

std::optional<qsizetype> QHDocumentCore::findParagraphIndex(QHRange range)
{
    if (!m_cacheValid && m_paragraphs.isEmpty())
        buildParagraphCache();
    const qsizetype count = m_paragraphs.size();
    if (count == 0)
        return std::nullopt;
    if (range.location == 0 && range.length == 0)
        return 0;
    const qsizetype location = range.location;
    // Walking through the text, the row after the last one found is the likely one.
    ++m_lastIndexFound;
    if (m_lastIndexFound >= 0 && m_lastIndexFound < count && m_paragraphs.rangeAt(m_lastIndexFound).contains(location))
        return m_lastIndexFound;
    qsizetype low = 0;
    qsizetype high = count - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const QHRange row = m_paragraphs.rangeAt(middle);
        // The end of the text belongs to the last row.
        if (row.contains(location) || (middle == count - 1 && location == row.end())) {
            m_lastIndexFound = middle;
            return middle;
        }
        if (location < row.end())
            high = middle - 1;
        else
            low = middle + 1;
    }
    return std::nullopt;
}

QList<qsizetype> QHDocumentCore::paragraphIndices(const QUuid &tableID) const
{
    QList<qsizetype> indices;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (row.inTable && row.tableID == tableID)
            indices.append(i);
    }
    return indices;
}

std::optional<QList<int>> QHDocumentCore::headings()
{
    if (!m_cacheValid) {
        if (!m_paragraphs.isEmpty())
            rebuildParagraphCachePreservingIdentity();
        else
            buildParagraphCache();
    }
    QList<int> indices;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (m_paragraphs.at(i).type.isHeading())
            indices.append(int(i));
    }
    if (indices.isEmpty())
        return std::nullopt;
    return indices;
}

std::optional<qsizetype> QHDocumentCore::foldedSectionIndex(const QUuid &id) const
{
    if (!hasSectionWithID(id))
        return std::nullopt;
    for (qsizetype i = 0; i < m_foldedSections.size(); ++i) {
        if (m_foldedSections[i].id == id)
            return i;
    }
    return std::nullopt;
}

QString QHDocumentCore::cacheStatus() const
{
    return QStringLiteral("QHDocumentCore cache status: %1, paragraphs: %2")
        .arg(m_cacheValid ? QStringLiteral("valid") : QStringLiteral("invalid"))
        .arg(m_paragraphs.size());
}

// Fold support

void QHDocumentCore::removeFoldedRows(qsizetype from, qsizetype through, qsizetype shift)
{
    m_foldJustOccurred = true;
    m_lastFoldTime = uptime();
    m_paragraphs.remove(from, through - from + 1);
    m_paragraphs.shiftLocations(from, -shift);
    // The folded row and the row that now follows it are grouped again (a folded fence pairs
    // with nothing, and whether rows have children depends on the rows after them).
    regroupRows(from - 1, from);
}

void QHDocumentCore::insertUnfoldedText(qsizetype location)
{
    if (!m_newParagraphs)
        return;
    const QHAttributedString joined = joinedStyledText(*m_newParagraphs);
    QHTextMutator &mutator = text();
    mutator.beginEditing();
    mutator.replaceCharacters({ location, 0 }, joined);
    mutator.endEditing();
}

void QHDocumentCore::syncFoldFlags(qsizetype from, qsizetype to)
{
    if (from < 0 || to >= m_paragraphs.size() || to < from)
        return;
    if (m_foldedSections.isEmpty() && m_paragraphs.foldedRowCount() == 0)
        return;
    for (qsizetype i = from; i <= to; ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        const bool folded = hasSectionWithID(row.id);
        if (row.childrenAreFolded == folded)
            continue;
        m_paragraphs.update(i, [&](Paragraph &paragraph) {
            paragraph.childrenAreFolded = folded;
            if (folded)
                paragraph.hasChildren = true;
        });
    }
}

// Edits

void QHDocumentCore::rememberDeletedParagraphs(qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i <= to; ++i)
        rememberDeletedParagraph(i);
}

void QHDocumentCore::rememberDeletedParagraph(qsizetype index)
{
    const Paragraph &row = m_paragraphs.at(index);
    std::optional<QString> lineText = row.text;
    if (!lineText && row.attrText)
        lineText = row.attrText->string();
    if (lineText && !isBlank(*lineText))
        m_recentlyDeleted.remember(*lineText, row.id);
}

std::optional<QUuid> QHDocumentCore::takeRecentlyDeletedID(const QString &lineText)
{
    const std::optional<QUuid> id = m_recentlyDeleted.find(lineText);
    if (!id)
        return std::nullopt;
    m_recentlyDeleted.remove(lineText);
    if (m_paragraphs.containsID(*id))
        return std::nullopt;
    return id;
}

Paragraph QHDocumentCore::newEditRow(QHRange range, const QString &lineText)
{
    Paragraph row(range, kEditorTag);
    if (const std::optional<QUuid> id = takeRecentlyDeletedID(lineText))
        row.id = *id;
    return row;
}

void QHDocumentCore::enumerateStorage(QHRange newCharRange, qsizetype delta)
{
    const qsizetype removed = newCharRange.length - delta;
    QHRange touched;
    if (removed <= 0) {
        touched = insertTextIntoCache(newCharRange.location, newCharRange.length, delta);
    } else {
        touched = removeTextFromCache(newCharRange.location, removed);
        if (newCharRange.length > 0)
            touched = insertTextIntoCache(newCharRange.location, newCharRange.length, newCharRange.length);
    }
    const std::optional<qsizetype> first = findParagraphIndex({ touched.location, 0 });
    const std::optional<qsizetype> last = findParagraphIndex({ touched.end(), 0 });
    if (!first || !last)
        return;
    // Carriage returns can pair up with a line feed across the edit's edges, and a removal can
    // leave one row holding two lines: the rows are cut again from the whole text then.
    if (!rowsMatchLines(*first - 1, *last + 1)) {
        rebuildParagraphCachePreservingIdentity();
        return;
    }
    if (text().length() > 0 && *last >= *first) {
        syncFoldFlags(*first, *last);
        updateItemProperties(*first, *last);
    }
}

bool QHDocumentCore::rowsMatchLines(qsizetype from, qsizetype to) const
{
    const qsizetype count = m_paragraphs.size();
    const qsizetype length = text().length();
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, count - 1);
    for (qsizetype i = from; i <= to; ++i) {
        const QHRange range = m_paragraphs.rangeAt(i);
        const qsizetype start = i == 0 ? 0 : m_paragraphs.rangeAt(i - 1).end();
        if (range.location != start || range.end() > length || (i == count - 1 && range.end() != length))
            return false;
        // One character past the row tells a carriage return that a line feed follows.
        const QString around
            = text().substring({ range.location, std::min(range.length + 1, length - range.location) });
        if (QHLineSeparators::lineFrom(around, 0).end != range.length)
            return false;
    }
    return true;
}

// The text hidden under a folded row follows the row's line; when what is left of that line joins
// the row before, the hidden text follows the joined row, so that no section loses its row.
void QHDocumentCore::handOverFold(qsizetype from, qsizetype to)
{
    const QUuid id = m_paragraphs.at(from).id;
    if (!m_paragraphs.at(from).childrenAreFolded)
        return;
    const std::optional<qsizetype> section = foldedSectionIndex(id);
    if (!section)
        return;
    const QUuid survivor = m_paragraphs.at(to).id;
    const std::optional<qsizetype> own = foldedSectionIndex(survivor);
    modifyFoldedSections([&](QList<FoldedSection> &sections) {
        if (!own) {
            sections[*section].id = survivor;
            return;
        }
        FoldedSection &target = sections[*own];
        const qsizetype characters = target.characters + sections[*section].characters;
        target.appendParagraphs(sections[*section].paragraphs());
        target.characters = characters;
        sections.removeAt(*section);
    });
    m_paragraphs.update(to, [](Paragraph &row) {
        row.childrenAreFolded = true;
        row.hasChildren = true;
    });
}

QHRange QHDocumentCore::removeTextFromCache(qsizetype location, qsizetype length)
{
    const qsizetype end = location + length;
    const std::optional<qsizetype> firstFound = findParagraphIndex({ location, length });
    const std::optional<qsizetype> lastFound = findParagraphIndex({ end - 1, 1 });
    if (!firstFound || !lastFound)
        return { location, 0 };
    const qsizetype first = *firstFound;
    const qsizetype last = *lastFound;
    const auto covered = [&](qsizetype i) {
        const QHRange row = m_paragraphs.rangeAt(i);
        return row.location >= location && row.end() <= end;
    };
    for (qsizetype i = first; i <= last; ++i) {
        if (covered(i) && m_paragraphs.at(i).type.isTaskState())
            m_taskCountsChanged = true;
    }

    // Whole rows.
    if (covered(first) && covered(last)) {
        rememberDeletedParagraphs(first, last);
        m_paragraphs.remove(first, last - first + 1);
        m_paragraphs.shiftLocations(first, -length);
        return { location, 0 };
    }

    // Whether what is left before the removed text still ends its line: a line feed taken from
    // "\r\n" leaves a line ending in "\r", which joins nothing (unless a line feed follows).
    const auto stillEndsLine = [&](qsizetype rowStart) {
        if (location <= rowStart)
            return false;
        const QString around
            = text().substring({ location - 1, std::min<qsizetype>(2, text().length() - location + 1) });
        if (around.isEmpty() || !QHLineSeparators::isTerminator(around.at(0)))
            return false;
        return !(around.at(0) == u'\r' && around.size() > 1 && around.at(1) == u'\n');
    };
    // The row that follows a removed line terminator joins the row that lost it.
    const auto joinNext = [&](qsizetype index) {
        if (stillEndsLine(m_paragraphs.rangeAt(index).location))
            return;
        if (index + 1 >= m_paragraphs.size())
            return;
        const qsizetype nextLength = m_paragraphs.rangeAt(index + 1).length;
        m_paragraphs.update(index, [&](Paragraph &row) { row.range.length += nextLength; });
        handOverFold(index + 1, index);
        rememberDeletedParagraph(index + 1);
        m_paragraphs.remove(index + 1);
    };

    qsizetype survivor = first;
    if (first == last) {
        const QHRange row = m_paragraphs.rangeAt(first);
        m_paragraphs.update(first, [&](Paragraph &paragraph) { paragraph.range.length -= length; });
        if (end == row.end())
            joinNext(first);
    } else {
        const QHRange firstRange = m_paragraphs.rangeAt(first);
        const QHRange lastRange = m_paragraphs.rangeAt(last);
        const bool firstCovered = covered(first);
        const bool lastCovered = covered(last);
        // The characters removed from the last row when it is only partly covered.
        const qsizetype inLast = end - lastRange.location;
        const qsizetype removeFrom = first + 1;
        const qsizetype removeThrough = lastCovered ? last : last - 1;
        if (removeThrough >= removeFrom) {
            rememberDeletedParagraphs(removeFrom, removeThrough);
            m_paragraphs.remove(removeFrom, removeThrough - removeFrom + 1);
        }
        if (lastCovered) {
            m_paragraphs.update(first, [&](Paragraph &row) { row.range.length = location - firstRange.location; });
            joinNext(first);
        } else if (firstCovered) {
            // The rest of the last row takes the first row's place and keeps its own identity.
            m_paragraphs.remove(first);
            m_paragraphs.update(first, [&](Paragraph &row) { row.range = { location, lastRange.length - inLast }; });
        } else if (stillEndsLine(firstRange.location)) {
            // Both rows keep what is left of them, each its own line.
            m_paragraphs.update(first, [&](Paragraph &row) { row.range.length = location - firstRange.location; });
            m_paragraphs.update(first + 1, [&](Paragraph &row) {
                row.range = { location, lastRange.length - inLast };
            });
            m_paragraphs.shiftLocations(first + 2, -length);
            return m_paragraphs.rangeAt(first);
        } else {
            m_paragraphs.update(first,
                [&](Paragraph &row) { row.range.length = location - firstRange.location + lastRange.length - inLast; });
            handOverFold(first + 1, first);
            rememberDeletedParagraph(first + 1);
            m_paragraphs.remove(first + 1);
        }
    }
    m_paragraphs.shiftLocations(survivor + 1, -length);
    return m_paragraphs.rangeAt(survivor);
}

QHRange QHDocumentCore::insertTextIntoCache(qsizetype location, qsizetype length, qsizetype delta)
{
    const QHRange touched { location, length };
    const qsizetype textLength = text().length();
    const std::optional<qsizetype> found = findParagraphIndex(touched);
    if (!found) {
        if (m_paragraphs.isEmpty() && textLength >= location + length) {
            const QString inserted = text().substring(touched);
            for (const QHRange &line : linesOf(inserted, location))
                m_paragraphs.append(newEditRow(line, inserted.mid(line.location - location, line.length)));
            return touched;
        }
        rebuildParagraphCachePreservingIdentity();
        return touched;
    }
    const qsizetype p = *found;
    const QHRange row = m_paragraphs.rangeAt(p);
    const qsizetype newEnd = row.end() + delta;
    if (textLength < newEnd || newEnd < row.location) {
        rebuildParagraphCachePreservingIdentity();
        return touched;
    }
    const QString span = text().substring({ row.location, newEnd - row.location });
    const QList<QHRange> lines = linesOf(span, row.location);
    const auto lineText = [&](const QHRange &line) { return span.mid(line.location - row.location, line.length); };

    // A line break typed at the start of a row makes new rows above it; the row keeps its
    // identity and moves down.
    const bool insertedBreak = [&] {
        const QStringView inserted = QStringView(span).mid(location - row.location, length);
        return std::any_of(inserted.begin(), inserted.end(), QHLineSeparators::isTerminator);
    }();
    if (location == row.location && row.length > 1 && length >= 1 && insertedBreak && lines.size() >= 2) {
        QList<Paragraph> above;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            above.append(newEditRow(lines[i], lineText(lines[i])));
        m_paragraphs.insert(p, above);
        const qsizetype moved = p + above.size();
        m_paragraphs.update(moved, [&](Paragraph &paragraph) { paragraph.range = lines.constLast(); });
        m_paragraphs.shiftLocations(moved + 1, delta);
        return touched;
    }

    // The row takes the first line; every further line is a new row after it.
    const QString firstText = lineText(lines.constFirst());
    std::optional<QUuid> adopted;
    const Paragraph &existing = m_paragraphs.at(p);
    if (!existing.childrenAreFolded && existing.text != firstText) {
        if (const std::optional<QUuid> id = m_recentlyDeleted.find(firstText); id && !m_paragraphs.containsID(*id)) {
            adopted = id;
            m_recentlyDeleted.remove(firstText);
        }
    }
    m_paragraphs.update(p, [&](Paragraph &paragraph) {
        paragraph.range = lines.constFirst();
        if (adopted)
            paragraph.id = *adopted;
    });
    QList<Paragraph> below;
    for (qsizetype i = 1; i < lines.size(); ++i)
        below.append(newEditRow(lines[i], lineText(lines[i])));
    // Text put inside a folded row's line ends it early; its hidden text follows the end of the
    // line, which is now the last new row (a replacement that joined a folded row into the row
    // above and ended in a line break).
    const bool splitsFold = m_paragraphs.at(p).childrenAreFolded && location < row.end();
    m_paragraphs.insert(p + 1, below);
    m_paragraphs.shiftLocations(p + 1 + below.size(), delta);
    if (splitsFold && !below.isEmpty()) {
        handOverFold(p, p + below.size());
        m_paragraphs.update(p, [](Paragraph &paragraph) { paragraph.childrenAreFolded = false; });
    }
    return touched;
}

// Classification of the touched rows

QHDocumentCore::Relexed QHDocumentCore::relex(qsizetype from, qsizetype to)
{
    Relexed relexed;
    const qsizetype length = text().length();
    for (qsizetype i = from; i <= to; ++i) {
        const QHRange range = m_paragraphs.rangeAt(i);
        if (range.end() > length)
            continue;
        const QString line = text().substring(range);
        const QHLineClassification::LineKind lexed = kindOfLine(line);
        QHParagraphList::LineState &state = m_paragraphs.lineState(i);
        if ((state.lexedType == ParagraphType::codeBlockFence()) != (lexed.type == ParagraphType::codeBlockFence()))
            relexed.fences = true;
        if ((state.lexedType == ParagraphType::tableRow()) != (lexed.type == ParagraphType::tableRow()))
            relexed.tableRows = true;
        state.lexedType = lexed.type;
        auto styled
            = std::make_shared<const QHAttributedString>(text().attributedSubstring(range).toAttributedString());
        m_paragraphs.update(i, [&](Paragraph &row) {
            row.tabLevel = lexed.tabLevel;
            row.quoteLevel = lexed.quoteLevel;
            row.text = line;
            row.attrText = std::move(styled);
        });
    }
    return relexed;
}

void QHDocumentCore::updateItemProperties(qsizetype from, qsizetype to)
{
    const qsizetype count = m_paragraphs.size();
    if (count == 0 || from < 0 || to >= count || to < from)
        return;
    const qsizetype first = from >= 1 ? from - 1 : from;
    const qsizetype last = to + 1 < count ? to + 1 : to;
    const Relexed relexed = relex(first, last);
    const QHParagraphGrouping::Report report = grouping(m_paragraphs).regroup(first, last);
    if (relexed.fences || report.codeBlocksMoved)
        m_codeBlockPairingChanged = true;
    if (report.taskKindsChanged)
        m_taskCountsChanged = true;
    if (relexed.tableRows && !m_isReRenderingTables)
        m_tableGroupingChanged = true;
    m_headingFoldOrphanedIndices.append(report.headingFoldOrphans);
}
