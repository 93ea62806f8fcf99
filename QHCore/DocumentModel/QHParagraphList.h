#pragma once
// The rows of an open note in text order: one Paragraph per visible line, with what the line
// classification keeps beside each row between edits.
//
// A keystroke must not cost more in a long note than in a short one, so nothing here walks the
// rows after an edit:
// - rows sit in a gap buffer, and inserting or removing rows where the last change happened moves
//   nothing else;
// - shiftLocations() moves the locations of every later row lazily: the shift is kept pending and
//   applied to a row when it is read, so an edit followed by reads near it costs a few rows;
// - the ids of all rows and of the folded rows are kept in sets.
// References handed out stay valid until the list is changed. Main thread only (reads apply
// pending shifts).

#include "QHCore/DocumentModel/QHIDCounts.h"
#include "QHCore/Lexer/Paragraph.h"

#include <QList>
#include <QUuid>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// The characters the rows cover together.
inline qsizetype qhLengthOf(const QList<Paragraph> &rows)
{
    qsizetype length = 0;
    for (const Paragraph &row : rows)
        length += row.range.length;
    return length;
}

// The rows with their ranges laid end to end from location.
inline QList<Paragraph> qhRowsLaidFrom(QList<Paragraph> rows, qsizetype location)
{
    for (Paragraph &row : rows) {
        row.range.location = location;
        location += row.range.length;
    }
    return rows;
}

class QHParagraphList {
public:
    // What the line classification keeps for a row besides its paragraph: the type the line's own
    // text gives, and where the row stands in the fence and comment regions (a region is open
    // after its opening row; whether it closes is only known from a later row).
    struct LineState {
        ParagraphType lexedType = ParagraphType::undefined();
        bool codeOpenAfter = false;
        bool codeRegionCloses = false;
        // Between two paired fences, before comments hide it.
        bool inCodeRegion = false;
        bool commentOpenAfter = false;
        bool commentRegionCloses = false;
        // The table role before comments hide it.
        TableRole tableRole = TableRole::none;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Paragraph;
        using difference_type = qsizetype;
        using pointer = const Paragraph *;
        using reference = const Paragraph &;

        const_iterator(const QHParagraphList *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        {
        }
        reference operator*() const { return m_list->at(m_index); }
        pointer operator->() const { return &m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }

    private:
        const QHParagraphList *m_list;
        qsizetype m_index;
    };

    QHParagraphList() = default;
    // The rows as given; each row's lexed type is taken from its type.
    explicit QHParagraphList(const QList<Paragraph> &rows);
    QHParagraphList(const QHParagraphList &other);
    QHParagraphList &operator=(const QHParagraphList &other);
    QHParagraphList(QHParagraphList &&) noexcept = default;
    QHParagraphList &operator=(QHParagraphList &&) noexcept = default;
    ~QHParagraphList();

    qsizetype size() const { return qsizetype(m_slots.size()) - m_gapLength; }
    bool isEmpty() const { return size() == 0; }

    // The row with its current range.
    const Paragraph &at(qsizetype index) const;
    const Paragraph &operator[](qsizetype index) const { return at(index); }
    const Paragraph &first() const { return at(0); }
    const Paragraph &last() const { return at(size() - 1); }
    // The current range without applying pending shifts: lookups by location use this.
    QHRange rangeAt(qsizetype index) const;

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    // Inserted rows keep the ranges they carry; rows after them are not moved (shiftLocations).
    // Their lexed type is taken from their type: rows that come back from a code block or a
    // comment are lexed anew with updateItemProperties before the groupings are trusted.
    void insert(qsizetype index, const Paragraph &row);
    void insert(qsizetype index, const QList<Paragraph> &rows);
    void insert(qsizetype index, QList<Paragraph> &&rows);
    // Rows that come back with the line states they had in the list, one per row.
    void insert(qsizetype index, QList<Paragraph> &&rows, const std::vector<LineState> &states);
    void append(const Paragraph &row) { insert(size(), row); }
    // The rows inserted from here on have their ids counted only at countDeferredIDs(), all
    // together: many stretches coming back at once then go through the id table once, in its
    // order. Only insertions may come in between.
    void deferIDCounts() { m_deferringIDs = true; }
    void countDeferredIDs();
    // Room for this many rows in all, so that several insertions grow the list and its id sets
    // once.
    void reserve(qsizetype rows);
    void remove(qsizetype index, qsizetype count = 1);
    // Stretches of rows given as (index, count), in ascending order and apart.
    using Stretches = std::vector<std::pair<qsizetype, qsizetype>>;
    // The rows of a stretch taken out of the list: their paragraphs with their current ranges and
    // their line states, moved rather than copied.
    struct TakenRows {
        QList<Paragraph> rows;
        std::vector<LineState> states;
    };
    // Removes the stretches and answers their rows, one TakenRows per stretch.
    std::vector<TakenRows> take(const Stretches &stretches);
    void clear();
    // The same as clear() then insert(0, rows), moving the rows in and reusing the rows' storage.
    void assign(QList<Paragraph> &&rows);
    // Replaces a row, keeping its line state.
    void replace(qsizetype index, const Paragraph &row);
    // Changes a row in place (edit receives Paragraph &); the id sets follow.
    template <typename Edit> void update(qsizetype index, Edit &&edit)
    {
        Row &row = rowAt(index);
        const QUuid oldID = row.paragraph.id;
        const bool wasFolded = row.paragraph.childrenAreFolded;
        std::forward<Edit>(edit)(row.paragraph);
        Cell &held = cell(index);
        held.range = row.paragraph.range;
        held.folded = row.paragraph.childrenAreFolded;
        if (row.paragraph.id != oldID) {
            forget(oldID, wasFolded);
            remember(row.paragraph);
        } else if (row.paragraph.childrenAreFolded != wasFolded) {
            // Only the fold changed: the set of all ids stays as it is.
            foldChanged(oldID, wasFolded);
        }
    }
    // Moves the location of every row from index on by delta.
    void shiftLocations(qsizetype index, qsizetype delta);
    // Lays every row out end to end from location 0 and gives each the line state insert()
    // gives, its lexed type being lexedType(row), in one walk over the rows: what a list that
    // was changed in many places in place needs before its groupings are decided again.
    template <typename LexedType> void resetLayout(LexedType &&lexedType)
    {
        qsizetype location = 0;
        for (qsizetype i = 0; i < size(); ++i) {
            Cell &held = cell(i);
            Row &row = *held.row;
            held.range.location = location;
            location += held.range.length;
            row.paragraph.range = held.range;
            row.state = {};
            row.state.lexedType = lexedType(std::as_const(row.paragraph));
        }
        m_shiftStart = size();
        m_shiftDelta = 0;
    }

    // Lays the rows from index on out end to end after the row before it, keeping their line
    // states: what a list needs after rows went in or out in many places at once.
    void layOutFrom(qsizetype index);

    LineState &lineState(qsizetype index) { return rowAt(index).state; }
    const LineState &lineState(qsizetype index) const { return slot(index).state; }

    // Whether the row's children are folded, read without opening the row: walks that look for
    // folded rows over a long note touch only the list's own array.
    bool isFoldedAt(qsizetype index) const { return cell(index).folded; }

    bool containsID(const QUuid &id) const
    {
        Q_ASSERT(!m_deferringIDs);
        return m_idCounts.contains(id);
    }
    // Rows whose children are folded.
    qsizetype foldedRowCount() const { return m_foldedCount; }
    bool hasFoldedRowWithID(const QUuid &id) const { return m_foldedIDCounts.contains(id); }
    QList<QUuid> foldedRowIDs() const { return m_foldedIDCounts.keys(); }

    QList<Paragraph> toList() const;

private:
    // The line state first, next to the paragraph's own flags and type, which the groupings read
    // together on every walk over the rows.
    struct Row {
        LineState state;
        Paragraph paragraph;
    };
    // A row as the list holds it: its range and fold flag are kept here, side by side with the
    // other rows', so that laying rows out, shifting them and finding folded ones walk one array;
    // the paragraph's own range is brought up to date whenever the row is read.
    struct Cell {
        std::unique_ptr<Row> row;
        QHRange range;
        bool folded = false;
    };

    qsizetype physical(qsizetype index) const { return index < m_gapStart ? index : index + m_gapLength; }
    Cell &cell(qsizetype index) const { return m_slots[size_t(physical(index))]; }
    Row &slot(qsizetype index) const { return *cell(index).row; }
    // The row with every pending shift up to it applied.
    Row &rowAt(qsizetype index) const;
    void applyShiftUpTo(qsizetype end) const;
    void moveShiftStart(qsizetype index) const;
    void moveGap(qsizetype index);
    template <typename Rows>
    void insertRows(qsizetype index, Rows &&rows, const std::vector<LineState> *states = nullptr);
    void openGap(qsizetype index, qsizetype count);
    // Takes count rows out at index, moving them into taken when given; the id sets forget them
    // when asked.
    void removeRows(qsizetype index, qsizetype count, bool forgetting, TakenRows *taken);
    void removeStretches(const Stretches &stretches, std::vector<TakenRows> *taken);
    // Whether the id sets are made again rather than told of each row that leaves.
    bool recountsAfterRemoving(qsizetype leaving) const;
    // The id sets made again from the rows the list holds.
    void recountIDs();
    void remember(const Paragraph &row);
    void forget(const QUuid &id, bool folded);
    void foldChanged(const QUuid &id, bool wasFolded);

    // A row that comes back (or any new row) reuses one that left with its paragraph taken:
    // folding and unfolding move many rows out and in again.
    std::unique_ptr<Row> newRow();
    void keepSpare(std::unique_ptr<Row> row);

    mutable std::vector<Cell> m_slots;
    std::vector<std::unique_ptr<Row>> m_spareRows;
    qsizetype m_gapStart = 0;
    qsizetype m_gapLength = 0;
    // Rows from m_shiftStart on lie m_shiftDelta further than their stored location says.
    mutable qsizetype m_shiftStart = 0;
    mutable qsizetype m_shiftDelta = 0;
    // The row read last, which tells which way a walk goes.
    mutable qsizetype m_lastRead = 0;
    QHIDCounts m_idCounts;
    bool m_deferringIDs = false;
    std::vector<QUuid> m_deferredIDs;
    QHIDCounts m_foldedIDCounts;
    qsizetype m_foldedCount = 0;
};
