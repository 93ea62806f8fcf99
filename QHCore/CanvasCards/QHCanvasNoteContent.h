#pragma once
// What a note card shows of its note: the title, the blocks before the first heading, up to 80
// sections with their blocks and task counts, the tags and the task totals. Built from the note's
// Markdown once per note, bounded so that a long note costs little more than a short one, and
// compared as a value so that an unchanged card is not laid out again. Values only; any thread.

#include "QHCore/Rendering/QHCanvasTaskState.h"
#include "QHCore/Rendering/QHInlineImage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct QHTagIconEntry;

// One run of card text with one look.
struct QHCanvasInline {
    enum class Kind : std::uint8_t { text, code, tag, link, date, meta, wikiLink };

    QString text;
    Kind kind = Kind::text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool mark = false;
    // The linked note's title, for wiki links only.
    QString target;

    QHCanvasInline() = default;
    QHCanvasInline(const QString &text, Kind kind, bool bold = false, bool italic = false, bool strike = false,
        bool mark = false, const QString &target = {})
        : text(text)
        , kind(kind)
        , bold(bold)
        , italic(italic)
        , strike(strike)
        , mark(mark)
        , target(target)
    {
    }

    friend bool operator==(const QHCanvasInline &, const QHCanvasInline &) = default;
};

using QHCanvasRuns = QList<QHCanvasInline>;

// One displayed unit of a note card.
struct QHCanvasBlock {
    enum class Kind : std::uint8_t { paragraph, bullet, number, task, quote, code, table, picture, rule, cut };

    Kind kind = Kind::paragraph;
    // paragraph, bullet, number, task, quote.
    QHCanvasRuns runs;
    // bullet, number, task: the indentation level (leading tabs).
    int level = 0;
    // number: the item's number as written.
    qint64 number = 0;
    QHCanvasTaskState state = QHCanvasTaskState::open;
    // code: its lines.
    QStringList lines;
    // table: rows of cells of runs.
    QList<QList<QHCanvasRuns>> rows;
    // picture: the reference, and whether it stood among words.
    QHInlineImage picture;
    bool amongWords = false;

    static QHCanvasBlock paragraph(const QHCanvasRuns &runs) { return withRuns(Kind::paragraph, runs, 0); }
    static QHCanvasBlock quote(const QHCanvasRuns &runs) { return withRuns(Kind::quote, runs, 0); }
    static QHCanvasBlock bullet(const QHCanvasRuns &runs, int level) { return withRuns(Kind::bullet, runs, level); }
    static QHCanvasBlock numbered(qint64 number, const QHCanvasRuns &runs, int level);
    static QHCanvasBlock task(QHCanvasTaskState state, const QHCanvasRuns &runs, int level);
    static QHCanvasBlock code(const QStringList &lines);
    static QHCanvasBlock table(const QList<QList<QHCanvasRuns>> &rows);
    static QHCanvasBlock image(const QHInlineImage &picture, bool amongWords);
    static QHCanvasBlock rule() { return of(Kind::rule); }
    static QHCanvasBlock cut() { return of(Kind::cut); }

    friend bool operator==(const QHCanvasBlock &, const QHCanvasBlock &) = default;

private:
    static QHCanvasBlock of(Kind kind);
    static QHCanvasBlock withRuns(Kind kind, const QHCanvasRuns &runs, int level);
};

// One tag pill of a note card.
struct QHCanvasTag {
    // The tag as the note writes it; a nested tag has "/" between its levels.
    QString name;
    // The symbol shown before the name; "tag" when none is chosen.
    QString symbol;
    QString tintKey;

    QHCanvasTag() = default;
    // Without a tint the tag takes the automatic tint of its name.
    QHCanvasTag(const QString &name, const QString &symbol, const std::optional<QString> &tintKey = std::nullopt);

    // The pill of a tag under the collection's icons: its own entry, else that of the nearest
    // parent ("area" for "area/home") that has a symbol or a tint.
    static QHCanvasTag resolve(const QString &name, const QHash<QString, QHTagIconEntry> &icons);

    friend bool operator==(const QHCanvasTag &, const QHCanvasTag &) = default;
};

struct QHCanvasNoteContent {
    static constexpr int maximumSections = 80;
    static constexpr int sectionBudget = 4000;
    static constexpr int maximumCodeLines = 10;
    static constexpr int codeLineLength = 200;
    static constexpr int maximumTableRows = 10;
    static constexpr int maximumTableCells = 6;
    static constexpr int readLineLength = 3000;

    struct Section {
        // The heading's plain text; may be empty.
        QString heading;
        int level = 1;
        QList<QHCanvasBlock> blocks;
        int taskCount = 0;
        int doneTaskCount = 0;
        // Blocks of its own, or a next section of a deeper level: something to fold.
        bool hasChildren = false;

        friend bool operator==(const Section &, const Section &) = default;
    };

    struct VisibleSection {
        qsizetype index = 0;
        bool isFolded = false;
        friend bool operator==(const VisibleSection &, const VisibleSection &) = default;
    };

    // What one line of a note reads as on a card.
    enum class LineKind : std::uint8_t { paragraph, number, task, quote, bullet, skip, picturesOnly };
    struct LineReading {
        LineKind kind = LineKind::paragraph;
        qint64 number = 0;
        QHCanvasTaskState state = QHCanvasTaskState::open;
        int level = 0;
        QHCanvasRuns runs;
        QList<QHInlineImage> pictures;
        friend bool operator==(const LineReading &, const LineReading &) = default;
    };

    QUuid noteID;
    QString title;
    QList<QHCanvasBlock> intro;
    QList<Section> sections;
    // Headings after the 80th section, which made no section.
    int hiddenSectionCount = 0;
    QList<QHCanvasTag> tags;
    std::optional<QDateTime> modified;
    int activeTasks = 0;
    int doneTasks = 0;
    int overdueTasks = 0;

    friend bool operator==(const QHCanvasNoteContent &, const QHCanvasNoteContent &) = default;

    // The digest of a note's body; the other values are kept as given. Never fails.
    static QHCanvasNoteContent parse(const QUuid &noteID, const QString &title, const QString &body,
        const QList<QHCanvasTag> &tags, const std::optional<QDateTime> &modified, int activeTasks, int doneTasks,
        int overdueTasks);
    // One line (or table cell) read into its kind, level, runs and pictures.
    static LineReading readLine(const QString &line);
    // A heading's raw text without pictures, links, comments and emphasis marks, trimmed.
    static QString plainHeading(const QString &raw);

    QStringList headings() const;
    const Section *section(const QString &named) const;
    // The section a card's subpath ("#Plans", "Goals#Plans") names.
    std::optional<qsizetype> sectionIndex(const std::optional<QString> &subpath) const;
    // The sections shown with those headings folded: a folded one hides those nested under it.
    QList<VisibleSection> visibleSections(const QSet<QString> &folded) const;
    // The section at the index and those nested under it; empty out of range.
    QList<Section> branch(qsizetype index) const;
    // Adds a block to the last section, or to the intro while there is none.
    void appendBlock(const QHCanvasBlock &block);
};
