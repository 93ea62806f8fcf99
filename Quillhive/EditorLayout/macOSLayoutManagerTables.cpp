// Neat tables: finding a table's rows in the paragraph model, cutting rows into cells, making the
// cells' display texts, measuring the grid (cached; a long table a slice at a time) and the range
// and hit-test questions the text view asks about tables.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHCore/Rendering/QHTableColumns.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/QHNeatTableMeasurement.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace A = QHTextAttributes;

namespace {

// The cache is emptied whole when it holds this many tables.
constexpr qsizetype kCacheLimit = 65;

// Finds the rows of a table from the paragraph list, and from them answers which range a table
// covers, how high a row is and what lies under a point. Heights, drawing and hit tests share
// neatTableLayout, which measures a short table at once and caches it. For a long one it returns a
// first layout and leaves the rest in m_pendingNeatTables, which a timer works off slice by slice.
// A finished table goes into the cache before its rows are laid out again. Edits have to pass
// through followNeatTableMeasurements, or the pending ranges no longer match the text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Needs at least one row and document order: rows at [10, 15) and [15, 30) give location 10 and
// length 20.
QHRange unionOf(const QList<QHNeatTableLayout::Row> &rows)
{
    return { rows.first().range.location, rows.last().range.end() - rows.first().range.location };
}

qreal pointSizeOf(const QFont &font)
{
    // Qt reports a pixel size of -1 for a font set in points. The result may thus be in either
    // unit, which is enough for telling cache keys apart.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

// ---- Cells ----

QFont macOSLayoutManager::neatTableCellFont()
{
    double size = QHUserDefaults::standard().doubleForKey(QStringLiteral("editorFontSize"));
    // Sizes below 8, zero included, become 15, while 8 itself stands.
    if (size < 8)
        size = 15;
    const QString name = QHUserDefaults::standard().stringForKey(QStringLiteral("editorFontName")).value_or(QString());
    if (const std::optional<QFont> font = QHEditorSettings::resolveFont(name, size))
        return *font;
    return QHEditorSettings::resolveFont(QString(), size).value_or(QFont());
}

// Ranges are positions in the whole text, without the pipes but with the blanks around the words.
// For "| a | b |" at location 0 the cuts are {0,0}, {1,3}, {5,3} and {9,0}, and dropping the blank
// outer ones leaves {1,3} and {5,3}.
QList<QHRange> macOSLayoutManager::neatTableCellRanges(QHRange row, const QString &text)
{
    const qsizetype start = std::clamp<qsizetype>(row.location, 0, text.size());
    qsizetype end = std::clamp<qsizetype>(row.end(), start, text.size());
    while (end > start && isLineEnd(text.at(end - 1)))
        --end;
    // An empty row still has one cell, of length 0.
    if (end == start)
        return { QHRange { start, 0 } };
    QList<QHRange> cells;
    qsizetype cellStart = start;
    bool bounded = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            // Skips the escaped character, so an escaped pipe stays inside its cell. After two
            // backslashes a pipe does divide, since the second one is what gets skipped. A
            // backslash at the end just ends the loop.
            ++i;
        } else if (c == u'|') {
            cells.append({ cellStart, i - cellStart });
            cellStart = i + 1;
            bounded = true;
        }
    }
    cells.append({ cellStart, end - cellStart });
    // Only one blank piece goes from each side, so an empty cell between two pipes survives. A row
    // that is a lone pipe ends up with no cells, and a row without pipes stays one cell even if
    // blank.
    if (bounded) {
        const auto blank = [&text](QHRange r) {
            for (qsizetype i = r.location; i < r.end(); ++i)
                if (!isBlank(text.at(i)))
                    return false;
            return true;
        };
        if (blank(cells.first()))
            cells.removeFirst();
        if (!cells.isEmpty() && blank(cells.last()))
            cells.removeLast();
    }
    return cells;
}

// Builds what a cell shows on a copy, leaving the storage alone. Blanks are trimmed first, then
// markers are found and deleted, then pipes unescaped, and fonts are set last on the final
// characters.
QHMutableAttributedString macOSLayoutManager::neatTableCellText(
    const QHMutableAttributedString &cell, const QFont &font)
{
    const QString whole = cell.string();
    qsizetype from = 0;
    qsizetype to = whole.size();
    while (from < to && isBlank(whole.at(from)))
        ++from;
    while (to > from && isBlank(whole.at(to - 1)))
        --to;
    QHMutableAttributedString text = cell.attributedSubstring({ from, to - from });
    const QHRange all { 0, text.length() };
    // Marks inherited from the row are cleared, so that only those found in the cell's own text
    // below lead to deletions.
    for (const QString &key : { QHHiddenMarkdown::markerKey(), QHHiddenMarkdown::spanKey(),
             QHHiddenMarkdown::pictureMarkerKey(), QHHiddenMarkdown::taskMarkerKey() })
        text.removeAttribute(key, all);
    QHHiddenMarkdown::tagMarkers(text, ParagraphType::undefined(), false, false);
    QList<QHRange> markers;
    text.enumerateAttribute(
        QHHiddenMarkdown::markerKey(), { 0, text.length() }, [&markers](const QVariant &value, QHRange range, bool &) {
            if (value.isValid())
                markers.append(range);
        });
    // Deleted from the back, so the ranges still to come stay right: with markers at {0,2} and
    // {6,2}, taking out the later one first leaves {0,2} in place. They were collected beforehand
    // because deleting during the enumeration would shift the text under it.
    for (auto it = markers.crbegin(); it != markers.crend(); ++it)
        text.deleteCharacters(*it);
    for (qsizetype i = 0; i + 1 < text.length();) {
        if (text.characterAt(i) == u'\\' && text.characterAt(i + 1) == u'|') {
            // Once the backslash is gone the pipe sits at i, and the step after it moves past the
            // pipe.
            text.deleteCharacters({ i, 1 });
            ++i;
        } else {
            ++i;
        }
    }
    // The cell is drawn in a box of its own with its column's alignment, so the row's paragraph
    // style has no place here.
    text.removeAttribute(A::paragraphStyle(), { 0, text.length() });
    QHTableColumns::breakBeforeFileTypes(text);
    // Collected first and applied after the walk, since setting fonts during it would change the
    // runs being enumerated.
    QList<std::pair<QHRange, QFont>> fonts;
    text.enumerateAttribute(A::font(), { 0, text.length() }, [&](const QVariant &value, QHRange range, bool &) {
        // Inline code keeps the font it has. Other runs take the cell font and carry over just
        // bold and italic, so a larger or different body font doesn't reach the table.
        if (text.attribute(QHInlineKeys::qhInlineCode(), range.location).isValid())
            return;
        QFont cellFont = font;
        if (value.canConvert<QFont>() && value.typeId() == QMetaType::QFont) {
            const QFont old = value.value<QFont>();
            if (old.bold())
                cellFont.setBold(true);
            if (old.italic())
                cellFont.setItalic(true);
        }
        fonts.append({ range, cellFont });
    });
    for (const auto &[range, cellFont] : fonts)
        text.addAttribute(A::font(), cellFont, range);
    return text;
}

// ---- Rows and ranges ----

std::optional<QList<QHNeatTableLayout::Row>> macOSLayoutManager::neatTableRows(qsizetype characterIndex) const
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    // The position after the last character belongs to no row, so callers with a caret there have
    // to step back first.
    if (!source || !m_storage || characterIndex < 0 || characterIndex >= m_storage->length())
        return std::nullopt;
    const QHParagraphList &paragraphs = source->paragraphs();
    const std::optional<qsizetype> index = source->paragraphIndex({ characterIndex, 0 });
    if (!index || *index < 0 || *index >= paragraphs.size())
        return std::nullopt;
    const Paragraph &here = paragraphs.at(*index);
    if (!here.inTable)
        return std::nullopt;
    // The id is compared too, which keeps two tables that follow each other directly apart.
    const auto sameTable
        = [&](qsizetype i) { return paragraphs.at(i).inTable && paragraphs.at(i).tableID == here.tableID; };
    qsizetype first = *index;
    while (first > 0 && sameTable(first - 1))
        --first;
    qsizetype last = *index;
    while (last + 1 < paragraphs.size() && sameTable(last + 1))
        ++last;
    // Holds at least the row asked about, in document order, so callers may use first() and last()
    // without checking.
    QList<QHNeatTableLayout::Row> rows;
    for (qsizetype i = first; i <= last; ++i) {
        const Paragraph &p = paragraphs.at(i);
        const QHRange range = paragraphs.rangeAt(i);
        // If the paragraph list reaches past the stored text, the whole table is refused rather
        // than cut short.
        if (range.end() > m_storage->length())
            return std::nullopt;
        rows.append({ range, p.tableRole, p.id, p.childrenAreFolded });
    }
    return rows;
}

std::optional<QList<QHNeatTableLayout::Row>> macOSLayoutManager::hiddenNeatTableRows(qsizetype characterIndex) const
{
    if (!m_hidesMarkdown)
        return std::nullopt;
    std::optional<QList<QHNeatTableLayout::Row>> rows = neatTableRows(characterIndex);
    if (!rows)
        return std::nullopt;
    // A negative location means that no table is revealed. Ranges are half-open: a table at [10,
    // 50) and a revealed range at [50, 60) only touch, so the table keeps its grid.
    if (m_revealedTable.location >= 0) {
        const QHRange table = unionOf(*rows);
        const qsizetype start = std::max(table.location, m_revealedTable.location);
        const qsizetype end = std::min(table.end(), m_revealedTable.end());
        if (start < end)
            return std::nullopt;
    }
    return rows;
}

std::optional<QHRange> macOSLayoutManager::neatTableRange(qsizetype characterIndexInTable) const
{
    const std::optional<QList<QHNeatTableLayout::Row>> rows = neatTableRows(characterIndexInTable);
    if (!rows)
        return std::nullopt;
    return unionOf(*rows);
}

std::optional<QHRange> macOSLayoutManager::hiddenNeatTableRange(qsizetype characterIndexInTable) const
{
    if (!m_hidesMarkdown)
        return std::nullopt;
    const std::optional<QList<QHNeatTableLayout::Row>> rows = neatTableRows(characterIndexInTable);
    // Folded tables are left out here, but a revealed one isn't, unlike in hiddenNeatTableRows.
    if (!rows || rows->first().folded)
        return std::nullopt;
    return unionOf(*rows);
}

std::optional<QHRange> macOSLayoutManager::neatTableRangeWhileHiding(qsizetype characterIndexInTable) const
{
    // Takes folded tables as well; only the hiding of Markdown is required.
    if (!m_hidesMarkdown)
        return std::nullopt;
    return neatTableRange(characterIndexInTable);
}

bool macOSLayoutManager::isInNeatTableSeparator(qsizetype characterIndex) const
{
    if (!m_hidesMarkdown || !m_storage)
        return false;
    const QString text = m_storage->string();
    // A caret after the last character counts as being in the last line. In an empty text this
    // gives -1, which neatTableRows turns down.
    if (characterIndex == text.size() && !text.endsWith(u'\n'))
        --characterIndex;
    const std::optional<QList<QHNeatTableLayout::Row>> rows = neatTableRows(characterIndex);
    if (!rows)
        return false;
    for (const QHNeatTableLayout::Row &row : *rows)
        if (row.range.contains(characterIndex))
            return row.role == TableRole::separator;
    return false;
}

// ---- Measurement ----

namespace {

// One frame: a slice of a table's measurement takes no longer.
constexpr qint64 kSliceMS = 16;

// The rows of a table a screen can show below the first row laid out, which lies at most the
// layout's margin above what shows.
qsizetype rowsOnAScreen(const QHNeatTableMeasurement &measurement)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, 1080 + 256 = 1336 units; at a row height of 30 that is 44.5, rounded up to
    // 45 rows. Rows of several lines need fewer, so the count stays ample.
    const qreal height = (screen ? screen->size().height() : 1080) + kLayoutMargin;
    return qsizetype(std::ceil(height / measurement.oneLineRowHeight()));
}

} // namespace

// Takes the whole table and the full line width, padding included. For a long table the result may
// rest on only the rows read so far, and it is replaced once the slices are done. Nothing is
// returned for an empty table or one reaching past the text.
std::optional<QHNeatTableLayout> macOSLayoutManager::neatTableLayout(
    const QList<QHNeatTableLayout::Row> &rows, qreal available, qsizetype shownRow)
{
    if (rows.isEmpty() || !m_storage)
        return std::nullopt;
    const QHRange table = unionOf(rows);
    if (table.length <= 0 || table.end() > m_storage->length())
        return std::nullopt;
    const QHMutableAttributedString &storage = m_storage->attributedString();
    const QVariant baseFont = storage.attribute(A::font(), table.location);
    const qreal baseSize = baseFont.canConvert<QFont>() ? pointSizeOf(baseFont.value<QFont>()) : 0;
    const QFont font = neatTableCellFont();
    const QString tableText = storage.substring(table);
    // Holds the text along with width, theme and fonts, so an edit leads to a new entry and needs
    // no removal of the old one. The width is cut to whole units: 600.2 and 600.9 share an entry.
    const QString key
        = QStringList { QString::number(qint64(available)), QHMacThemeNames::rawValue(QHTheme::shared().name()),
              m_zenMode ? QStringLiteral("true") : QStringLiteral("false"), QString::number(baseSize), font.family(),
              QString::number(pointSizeOf(font)), tableText }
              .join(u'|');
    if (const auto it = m_neatTableCache.constFind(key); it != m_neatTableCache.cend())
        return *it;
    // The same table asked for again while pending gets its first layout back and isn't measured
    // twice. If the key differs, a long table's new entry replaces this one under the same row id.
    if (const auto it = m_pendingNeatTables.constFind(rows.first().id);
        it != m_pendingNeatTables.cend() && it->key == key)
        return it->shown;

    // A line of 620 with a padding of 5 leaves 610 for the grid.
    auto measurement = std::make_shared<QHNeatTableMeasurement>(
        rows, storage, font, available - 2 * m_container.lineFragmentPadding());
    const qsizetype screenful = rowsOnAScreen(*measurement);
    if (rows.size() <= screenful) {
        measurement->measureAll();
        m_neatTableRowsMeasured += measurement->rowsRead();
        const std::optional<QHNeatTableLayout> layout = measurement->layout();
        // A failed measurement isn't cached, so the next call tries again.
        if (layout)
            cacheNeatTableLayout(key, *layout);
        return layout;
    }
    // A long table: what a screen shows from the row shown first now, the rest in slices.
    measurement->readRows(shownRow, shownRow + screenful);
    m_neatTableRowsMeasured += measurement->rowsRead();
    const std::optional<QHNeatTableLayout> shown = measurement->layout();
    if (!shown)
        return std::nullopt;
    // The range is kept so that edits elsewhere can move it, and the measurement so that the
    // slices go on from the rows already read.
    m_pendingNeatTables.insert(rows.first().id, { key, table, std::move(measurement), *shown });
    // Starting a running timer would begin its wait anew and put the next slice off.
    if (!m_neatTableSlices->isActive())
        m_neatTableSlices->start();
    return shown;
}

void macOSLayoutManager::cacheNeatTableLayout(const QString &key, const QHNeatTableLayout &layout)
{
    // With 65 tables held, the next one empties the cache and is then its only entry. Callers have
    // copies of their layouts, so nothing they use goes away.
    if (m_neatTableCache.size() >= kCacheLimit)
        m_neatTableCache.clear();
    m_neatTableCache.insert(key, layout);
}

// Spends one slice on one pending table, whichever the hash gives first, and starts the timer
// again while tables remain.
void macOSLayoutManager::measureNeatTableSlice()
{
    if (m_pendingNeatTables.isEmpty())
        return;
    const auto it = m_pendingNeatTables.begin();
    QHNeatTableMeasurement &measurement = *it->measurement;
    const qsizetype read = measurement.rowsRead();
    const bool done = measurement.measureFor(kSliceMS);
    // rowsRead() runs on over the slices, so only the growth is added: from 45 to 120 rows counts
    // 75.
    m_neatTableRowsMeasured += measurement.rowsRead() - read;
    if (done) {
        // Copied out before the entry is erased, which ends the iterator and the reference above;
        // the copy keeps the measurement alive.
        const PendingNeatTable finished = *it;
        m_pendingNeatTables.erase(it);
        // Cached before the rows are laid out again, so a height asked for then comes from the
        // full layout and doesn't start another measurement.
        if (const std::optional<QHNeatTableLayout> layout = finished.measurement->layout())
            cacheNeatTableLayout(finished.key, *layout);
        // The rows take their measured heights.
        if (m_storage && finished.table.end() <= m_storage->length() && !m_blocks.empty())
            invalidateNeatTableAt(blockIndexAt(finished.table.location));
    }
    if (!m_pendingNeatTables.isEmpty())
        m_neatTableSlices->start();
}

void macOSLayoutManager::followNeatTableMeasurements(QHRange editedRange, qsizetype changeInLength)
{
    // The edited range describes the text after the edit. Five characters typed at 10 give {10,5}
    // and an old end of 10; three deleted there give {10,0} and an old end of 13.
    const qsizetype oldEnd = editedRange.end() - changeInLength;
    m_pendingNeatTables.removeIf([&](QHash<QUuid, PendingNeatTable>::iterator it) {
        QHRange &table = it->table;
        // A table at 20 moves to 25 after those five characters. An edit whose old end touches the
        // table's start isn't taken as lying before it, and drops the measurement.
        if (oldEnd < table.location) {
            table.location += changeInLength;
            return false;
        }
        // An edit in the table changed what it measures; one after it leaves it be.
        return editedRange.location < table.end();
    });
}

std::optional<qreal> macOSLayoutManager::neatTableRowHeight(qsizetype characterIndex, qreal width)
{
    const std::optional<QList<QHNeatTableLayout::Row>> rows = hiddenNeatTableRows(characterIndex);
    // No value means the row isn't shown as part of a grid, so this method has no height to give
    // for it.
    if (!rows)
        return std::nullopt;
    qsizetype i = 0;
    while (i < rows->size() && !rows->at(i).range.contains(characterIndex))
        ++i;
    if (i == rows->size())
        return std::nullopt;
    // The row's index goes along, so a long table not yet measured is read from this row on and
    // not from its top.
    const std::optional<QHNeatTableLayout> layout = neatTableLayout(*rows, width, i);
    if (!layout || layout->rowHeights.size() != rows->size())
        return std::nullopt;
    qreal height = layout->rowHeights.at(i);
    // Air around the grid: 4 above the first row and 8 below the last, so a table of one row
    // measured at 30 takes 42. drawNeatTable and roomNeeded count on the same numbers.
    if (i == 0)
        height += 4;
    if (i == rows->size() - 1)
        height += 8;
    return height;
}

// ---- Hit tests (view coordinates) ----

std::optional<macOSLayoutManager::ScrollingNeatTable> macOSLayoutManager::scrollingNeatTable(QPointF point)
{
    if (!m_hidesMarkdown || !m_storage || m_storage->length() == 0 || m_blocks.empty())
        return std::nullopt;
    // The index may be the text's length, so it is held to the last character; the check for an
    // empty text above keeps that from being -1.
    const qsizetype character = std::min(characterIndexForPoint(point), m_storage->length() - 1);
    const std::optional<QList<QHNeatTableLayout::Row>> rows = neatTableRows(character);
    if (!rows || rows->first().folded)
        return std::nullopt;
    const LineFragment first = lineFragment(rows->first().range.location);
    const LineFragment last = lineFragment(rows->last().range.location);
    // A point beside or below the table can still lead to one of its characters, so the height is
    // checked against the rows' lines.
    if (point.y() < first.rect.top() || point.y() > last.rect.bottom())
        return std::nullopt;
    const std::optional<QHNeatTableLayout> layout = neatTableLayout(*rows, first.rect.width());
    if (!layout || !layout->scrolls)
        return std::nullopt;
    return ScrollingNeatTable { *rows, *layout };
}

std::optional<QHRange> macOSLayoutManager::hiddenNeatTableRange(QPointF point)
{
    if (!m_hidesMarkdown || !m_storage || m_storage->length() == 0 || m_blocks.empty())
        return std::nullopt;
    const qsizetype character = std::min(characterIndexForPoint(point), m_storage->length() - 1);
    const std::optional<QHRange> range = hiddenNeatTableRange(character);
    if (!range)
        return std::nullopt;
    const qreal top = lineFragment(range->location).rect.top();
    // Uses the last character inside the range, because the end position already belongs to
    // whatever follows the table.
    const qreal bottom = lineFragment(std::max(range->location, range->end() - 1)).rect.bottom();
    if (point.y() < top || point.y() > bottom)
        return std::nullopt;
    return range;
}

std::optional<QHNeatTableSelection::Room> macOSLayoutManager::roomNeeded(QPointF point)
{
    if (!m_hidesMarkdown || !m_storage || m_storage->length() == 0 || m_blocks.empty())
        return std::nullopt;
    // Asks for room above only if the note begins with a table and the point lies in the 4 units
    // of air over its grid.
    if (const std::optional<QHRange> first = neatTableRangeWhileHiding(0); first && first->location == 0) {
        if (point.y() < lineFragment(0).rect.top() + 4)
            return QHNeatTableSelection::Room::above;
    }
    const QString text = m_storage->string();
    // After a final line feed there is already a line below the table to go to.
    if (text.endsWith(u'\n'))
        return std::nullopt;
    const std::optional<QHRange> last = neatTableRangeWhileHiding(text.size() - 1);
    if (!last || !QHNeatTableSelection::endsNote(*last, text))
        return std::nullopt;
    // The last 8 units are the air under the grid: with the line's bottom at 200, points below 192
    // ask for room.
    if (point.y() > lineFragment(text.size() - 1).rect.bottom() - 8)
        return QHNeatTableSelection::Room::below;
    return std::nullopt;
}

// ---- Layout upkeep ----

void macOSLayoutManager::invalidateNeatTableAt(qsizetype blockIndex)
{
    if (!m_hidesMarkdown || blockIndex < 0 || blockIndex >= qsizetype(m_blocks.size()))
        return;
    const std::optional<QHRange> table = neatTableRange(m_blocks[size_t(blockIndex)].start);
    if (!table || table->length <= 0)
        return;
    const qsizetype first = blockIndexAt(table->location);
    const qsizetype last = blockIndexAt(table->end() - 1);
    // The top of the block after the table is the table's bottom edge, so comparing it before and
    // after shows whether anything below has moved.
    const qreal before = m_tops.top(last + 1);
    // Blocks that haven't been laid out yet are passed over here, so a long table isn't laid out
    // in full at once.
    for (qsizetype i = first; i <= last; ++i)
        if (m_blocks[size_t(i)].laid)
            layOutBlock(i);
    if (m_tops.top(last + 1) != before)
        emit layoutChanged();
    // When the height has changed, one call from the first row covers the table and what follows.
    // Otherwise each row is announced by itself, as nothing below it moved.
    emitDisplayFrom(first, m_tops.top(last + 1) != before);
    if (m_tops.top(last + 1) == before)
        for (qsizetype i = first + 1; i <= last; ++i)
            emitDisplayFrom(i, false);
}
