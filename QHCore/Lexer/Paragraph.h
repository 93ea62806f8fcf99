#pragma once
// The paragraph model: the value types through which the rest of the system sees
// the body of a note. One Paragraph per line, classified by a ParagraphType and optionally
// carrying task data (QHTaskDetail); the paragraphs hidden under a folded row (FoldedSection);
// what one level of hoisting sets aside (HoistState); a record of a replaced stretch
// (ParagraphChange). Plain values: no locks, copies share nothing mutable.

#include "QHPlatform/QHAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QHMutableAttributedString;

// The block kind of a line. Two cases carry an integer: heading (the level, 1 to 6) and ordered
// (the list number as written).
struct ParagraphType {
    enum class Case : std::uint8_t {
        heading,
        ordered,
        unordered,
        blockQuote,
        task,
        doneTask,
        inProgressTask,
        cancelledTask,
        isEmpty,
        codeBlockFence,
        tableRow,
        horizontalRule,
        footnoteDefinition,
        htmlCommentOpen,
        htmlCommentClose,
        undefined,
    };

    Case kind = Case::undefined;
    // heading: the level; ordered: the number; 0 for every other case (and ignored by ==).
    qint64 payload = 0;

    static constexpr ParagraphType heading(qint64 level) { return {Case::heading, level}; }
    static constexpr ParagraphType ordered(qint64 number) { return {Case::ordered, number}; }
    static constexpr ParagraphType unordered() { return {Case::unordered, 0}; }
    static constexpr ParagraphType blockQuote() { return {Case::blockQuote, 0}; }
    static constexpr ParagraphType task() { return {Case::task, 0}; }
    static constexpr ParagraphType doneTask() { return {Case::doneTask, 0}; }
    static constexpr ParagraphType inProgressTask() { return {Case::inProgressTask, 0}; }
    static constexpr ParagraphType cancelledTask() { return {Case::cancelledTask, 0}; }
    static constexpr ParagraphType isEmpty() { return {Case::isEmpty, 0}; }
    static constexpr ParagraphType codeBlockFence() { return {Case::codeBlockFence, 0}; }
    static constexpr ParagraphType tableRow() { return {Case::tableRow, 0}; }
    static constexpr ParagraphType horizontalRule() { return {Case::horizontalRule, 0}; }
    static constexpr ParagraphType footnoteDefinition() { return {Case::footnoteDefinition, 0}; }
    static constexpr ParagraphType htmlCommentOpen() { return {Case::htmlCommentOpen, 0}; }
    static constexpr ParagraphType htmlCommentClose() { return {Case::htmlCommentClose, 0}; }
    static constexpr ParagraphType undefined() { return {Case::undefined, 0}; }

    // The level of a heading; none for every other case.
    constexpr std::optional<qint64> headingLevel() const
    {
        return kind == Case::heading ? std::optional<qint64>(payload) : std::nullopt;
    }
    constexpr bool isHeading() const { return kind == Case::heading; }
    // task, doneTask, inProgressTask and cancelledTask.
    constexpr bool isTaskState() const
    {
        return kind == Case::task || kind == Case::doneTask || kind == Case::inProgressTask
            || kind == Case::cancelledTask;
    }

    // Same case and, for heading and ordered, the same payload.
    friend constexpr bool operator==(const ParagraphType &a, const ParagraphType &b)
    {
        if (a.kind != b.kind)
            return false;
        return (a.kind != Case::heading && a.kind != Case::ordered) || a.payload == b.payload;
    }
};

size_t qHash(const ParagraphType &type, size_t seed = 0) noexcept;
// A readable form for logs and test failures: "heading(2)", "ordered(3)", "task".
QString toString(const ParagraphType &type);
const char *toString(ParagraphType::Case kind);

// A line's role inside its Markdown table.
enum class TableRole : std::uint8_t { none, header, separator, data };

// The paragraph arrays of the editor model; the raw values are the labels of Paragraph::tag.
enum class ParagraphArrayType : std::uint8_t { editor, debug, deleted, unfold };

// "Editor", "Debug", "Deleted", "Unfold".
QString rawValue(ParagraphArrayType type);
// Exactly those four words (case-sensitive); none otherwise.
std::optional<ParagraphArrayType> paragraphArrayTypeFromRawValue(const QString &rawValue);
// Hashes by raw value.
size_t qHash(ParagraphArrayType type, size_t seed = 0) noexcept;

// How dates are written in coded values. The default writes seconds
// since 2001-01-01 00:00:00 UTC as a JSON number (fractions kept to the millisecond).
// iso8601 writes "2024-01-05T00:00:00Z" (UTC, whole seconds) and reads that form with any zone
// designator; a text without a zone designator does not read.
enum class QHDateCodingStrategy : std::uint8_t { secondsSinceReferenceDate, iso8601 };

// Why a coded value could not be read, in the terms of a keyed decoder.
struct QHDecodingError {
    enum class Kind : std::uint8_t {
        keyNotFound,   // a required key is absent
        valueNotFound, // a required key holds null
        typeMismatch,  // a value of the wrong JSON type
        dataCorrupted, // not JSON, out of range, or a date that does not read
    };
    Kind kind = Kind::dataCorrupted;
    // The key concerned; empty when the whole value is at fault.
    QString key;
    QString message;
};

// Extra data of a task line. Coded as a keyed JSON object with the keys "dateCreated", "text",
// "dateCompleted", "dateDue", "startDate", "priority", "isComplete", "comments", "reminderSet",
// "percentComplete", written in that order, the four optional ones only when present. Defines no
// equality, on purpose.
struct QHTaskDetail {
    // Fresh task data: created now, priority 4, everything else empty or false.
    explicit QHTaskDetail(const QString &text);

    QDateTime dateCreated;
    QString text;
    std::optional<QDateTime> dateCompleted;
    std::optional<QDateTime> dateDue;
    std::optional<QDateTime> startDate;
    qint32 priority = 4;
    bool isComplete = false;
    std::optional<QString> comments;
    bool reminderSet = false;
    qint32 percentComplete = 0;

    // Reads a legacy completion suffix " @done(Jan 5, 2024)" (medium date style, "en_US", the
    // current time zone) into dateCompleted; a suffix whose date does not read clears it. text and
    // isComplete never change; without a suffix nothing changes.
    void parse();

    // The coded form as JSON text, keys in the order above.
    QByteArray toJson(QHDateCodingStrategy dates = QHDateCodingStrategy::secondsSinceReferenceDate) const;
    // The same as a JSON object, for embedding in a larger value (QJsonObject sorts its keys).
    QJsonObject toJsonObject(QHDateCodingStrategy dates = QHDateCodingStrategy::secondsSinceReferenceDate) const;
    // Requires "dateCreated", "text", "priority", "isComplete", "reminderSet" and
    // "percentComplete"; the optional keys may be absent or null; other keys are ignored.
    static std::optional<QHTaskDetail> fromJson(const QByteArray &json,
        QHDateCodingStrategy dates = QHDateCodingStrategy::secondsSinceReferenceDate,
        QHDecodingError *error = nullptr);
    static std::optional<QHTaskDetail> fromJsonObject(const QJsonObject &object,
        QHDateCodingStrategy dates = QHDateCodingStrategy::secondsSinceReferenceDate,
        QHDecodingError *error = nullptr);
};

// An optional value held on the heap and copied with its holder, as std::optional would be: a
// row carries task data seldom, and keeping it out of line keeps every row small, so that walks
// over many rows and moves of rows touch less memory.
template <typename T> class QHHeldValue {
public:
    QHHeldValue() = default;
    QHHeldValue(std::nullopt_t) { }
    QHHeldValue(T value)
        : m_value(std::make_unique<T>(std::move(value)))
    {
    }
    QHHeldValue(const QHHeldValue &other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    {
    }
    QHHeldValue(QHHeldValue &&) noexcept = default;
    QHHeldValue &operator=(const QHHeldValue &other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    QHHeldValue &operator=(QHHeldValue &&) noexcept = default;
    QHHeldValue &operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }
    QHHeldValue &operator=(T value)
    {
        m_value = std::make_unique<T>(std::move(value));
        return *this;
    }
    QHHeldValue &operator=(std::optional<T> value)
    {
        m_value = value ? std::make_unique<T>(std::move(*value)) : nullptr;
        return *this;
    }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return bool(m_value); }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return m_value.get(); }
    const T *operator->() const { return m_value.get(); }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

// One line (paragraph) of a note body. Equality looks at id alone.
struct Paragraph {
    // A fresh paragraph at location: its own random id and tableID, everything else default.
    Paragraph(QHRange location, std::optional<QString> tag);
    // The same, keeping an existing identity (copies of deleted paragraphs, tagged "Deleted").
    Paragraph(const QUuid &id, QHRange location, const QString &tag);
    // An empty range and no tag; for containers that need a default value.
    Paragraph();

    // What walks over many rows read comes first, so that it shares a cache line.
    QHRange range;
    bool inCodeBlock = false;
    bool isUnpairedFence = false;
    bool inTable = false;
    bool inComment = false;
    TableRole tableRole = TableRole::none;
    bool hasChildren = false;
    bool childrenAreFolded = false;
    bool isLocked = false;
    ParagraphType type;
    QUuid id;
    int tabLevel = 0;
    int quoteLevel = 0;
    qint32 index = 0;
    std::optional<QString> tag;
    QUuid tableID;
    int childTasks = 0;
    int childTasksComplete = 0;
    int childTasksOverDue = 0;
    QHHeldValue<QHTaskDetail> taskDetail;
    // A copy of the paragraph's characters, line terminator included, when the holder keeps one.
    std::optional<QString> text;
    // The rendered form; immutable and shared between copies. Null when there is none.
    std::shared_ptr<const QHAttributedString> attrText;

    // tabLevel 0 and a heading of any level.
    bool isHoistable() const { return tabLevel == 0 && type.isHeading(); }

    friend bool operator==(const Paragraph &a, const Paragraph &b) { return a.id == b.id; }
};

size_t qHash(const Paragraph &paragraph, size_t seed = 0) noexcept;

// The paragraphs hidden under one folded row. Every change of the paragraph list goes through
// the members below and applies the running rule: characters grows by the range length of the
// list's last paragraph after the change (by 0 when the list is empty). Filling a section by
// appending paragraphs one at a time leaves characters equal to the sum of their lengths.
class FoldedSection {
public:
    // An empty list without the addition, and characters 0.
    explicit FoldedSection(const QUuid &id);

    const QList<Paragraph> &paragraphs() const { return m_paragraphs; }
    // Where the paragraphs whose own children are folded stand in the list, in order, so that a
    // walk looking for folds steps from one to the next instead of reading every hidden row.
    const QList<qsizetype> &foldedPositions() const { return m_foldedPositions; }

    // Assigns the whole list.
    void setParagraphs(QList<Paragraph> paragraphs);
    void appendParagraph(const Paragraph &paragraph);
    void appendParagraphs(const QList<Paragraph> &paragraphs);
    // A position outside the list is clamped to it.
    void insertParagraph(qsizetype position, const Paragraph &paragraph);
    // These three leave the list and characters alone when there is nothing at the position.
    void replaceParagraph(qsizetype position, const Paragraph &paragraph);
    void removeParagraphAt(qsizetype position);
    void removeLastParagraph();
    void clearParagraphs();
    // Any other change in place: edit receives the list, then the rule applies once.
    template <typename Edit>
    void updateParagraphs(Edit &&edit)
    {
        std::forward<Edit>(edit)(m_paragraphs);
        findFoldedPositions();
        applyRunningCount();
    }

    // The id of the paragraph whose children are folded.
    std::optional<QUuid> id;
    // Running count of the hidden text's length in UTF-16 units.
    qsizetype characters = 0;
    // How many of the rows after each folded row among the paragraphs are its own hidden rows,
    // kept when a fold around it took its section in, so that opening gives back the same split.
    QHash<QUuid, qsizetype> nestedCounts;

    // The styled text the paragraphs had in the note as they left it, while they are the ones it
    // was read with: every change of the list forgets it. Opening the section whole puts it back
    // as it was instead of joining the paragraphs' own copies again. Null when there is none.
    std::shared_ptr<const QHMutableAttributedString> keptText() const { return m_keptText; }
    void keepText(std::shared_ptr<QHMutableAttributedString> text) { m_keptText = std::move(text); }
    // The kept text moved out, for the opening that puts it back: copies of the section share it,
    // so the one that takes it may use it up only when no copy holds it any more.
    std::shared_ptr<QHMutableAttributedString> takeKeptText() { return std::exchange(m_keptText, nullptr); }

private:
    // Applies the running rule and forgets the kept text, after any change of the list.
    void applyRunningCount();
    // Reads the folded positions from the paragraphs from position on.
    void findFoldedPositions(qsizetype from = 0);

    QList<Paragraph> m_paragraphs;
    QList<qsizetype> m_foldedPositions;
    std::shared_ptr<QHMutableAttributedString> m_keptText;
};

// What is set aside while one row is hoisted (shown alone); one per hoist level.
struct HoistState {
    // A fresh random token, empty lists, counts 0.
    explicit HoistState(const QUuid &rootID);

    QUuid rootID;
    QUuid token;
    QList<Paragraph> prefixParagraphs;
    QList<Paragraph> suffixParagraphs;
    qsizetype prefixCharCount = 0;
    qsizetype suffixCharCount = 0;
    QList<FoldedSection> stashedFoldedSections;
};

// A replaced stretch of text and the paragraphs it held before.
class ParagraphChange {
public:
    ParagraphChange(QHRange changedRange, QList<Paragraph> oldParagraphs)
        : m_changedRange(changedRange)
        , m_oldParagraphs(std::move(oldParagraphs))
    {
    }

    QHRange changedRange() const { return m_changedRange; }
    const QList<Paragraph> &oldParagraphs() const { return m_oldParagraphs; }

private:
    QHRange m_changedRange;
    QList<Paragraph> m_oldParagraphs;
};
