#pragma once
// Daily notes, one per calendar day in a collection's ".daily" folder: their names, headings and
// stored day, the blocks a new one may start with, and the three writes (create, append,
// rewrite) shared by the application and the intents helper.

#include "QHCore/Days/QHCalendar.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHNote;
class QHTask;

class QHDailyNoteError : public QHError {
public:
    enum class Case { collectionReadOnly, encodingFailed };

    explicit QHDailyNoteError(Case errorCase)
        : m_case(errorCase)
    {
    }
    Case errorCase() const { return m_case; }
    QString errorDescription() const override;

private:
    Case m_case;
};

class QHDailyNoteService {
public:
    // How a new daily note is seeded; the settings store the choice under "dailyNoteSeed" as its
    // integer raw value.
    enum class DailySeed { blank = 0, overdueTasks = 1, overdueTasksAndActivity = 2 };
    static const QList<DailySeed> &allSeeds();
    // Exactly the three raw values; none for any other.
    static std::optional<DailySeed> dailySeed(long long rawValue);

    // Names and day keys. A day key is "yyyyMMdd" with zero-padded numbers.
    static QString dailyNoteURL(const QDateTime &date, const QString &collectionRoot);
    // The day key of the date in the user's calendar, then ".md".
    static QString filename(const QDateTime &date);
    static QString compactTitle(const QDateTime &date);
    // "# " and the day as "EEEE d MMMM yyyy" in the user's language, calendar and time zone.
    static QString headingText(const QDateTime &date);
    // Right after the heading line: where the caret of a new daily note starts.
    static qsizetype cursorAfterHeading(const QDateTime &date);
    // Midnight UTC of the date's day in the calendar: how a daily note stores its day, so that
    // the day stays the same wherever the note is read.
    static QDateTime normalisedDailyDate(const QDateTime &date, const QHCalendar &calendar);
    static QString dayKeyForStored(const QDateTime &stored);
    static QString dayKeyForLocalDay(const QDateTime &date, const QHCalendar &calendar);
    static bool storedDate(const QDateTime &stored, const QDateTime &matchesLocalDay, const QHCalendar &calendar);
    // The start of the stored day in the calendar's time zone.
    static QDateTime localDay(const QDateTime &stored, const QHCalendar &calendar);
    // "today's daily note", "yesterday's …", "tomorrow's …" or "the daily note for Monday 6 January 2025".
    static QString spokenName(const QDateTime &stored, const QDateTime &now, const QHCalendar &calendar);

    // File operations. Each refuses a read-only collection before it writes; file, coordination
    // and front-matter errors pass through unchanged.
    //
    // The day's note, created when missing, its caret after the heading when the body starts with
    // it. Two writers (this process and another of ours) may
    // create the same day at once: the note is created without ever replacing a file, and the
    // one that finds it made meanwhile takes it as it is.
    static QString createIfNeeded(
        const QDateTime &date, const QString &collectionRoot, const std::optional<QString> &initialBody = {});
    static QString appendText(const QString &text, const QDateTime &date, const QString &collectionRoot,
        const std::optional<QString> &seedBody, bool separatedByBlankLine);
    // The new body, or none to leave the file as it is.
    using BodyTransform = std::function<std::optional<QString>(const QString &body)>;
    // Reads, transforms and writes the note inside one coordinated write, then brings its task
    // rows in the index up to date. False when the transformation gave nothing. Throws
    // QHSyncError::changedOnDisk, writing nothing, when the file changed after it was read.
    static bool updateBody(const QString &url, const BodyTransform &transform);
    // Throws collectionReadOnly while the active collection is read-only.
    static void ensureCollectionWritable();
    // Throws collectionReadOnly when the collection that holds the path is read-only; a path in
    // no registered collection is judged by the active collection.
    static void ensureCollectionWritable(const QString &path);

    // Generated blocks.
    static inline const QString taskBlockHeading = QStringLiteral("## Overdue");
    static inline const QString dueTodayHeading = QStringLiteral("## Due Today");
    static inline const QString activityBlockHeading = QStringLiteral("## Activity");
    static inline const QStringList taskBlockHeadings { taskBlockHeading, dueTodayHeading };
    static inline const QString noIndexOpen = QStringLiteral("<!--qh:noindex-->");
    static inline const QString noIndexClose = QStringLiteral("<!--/qh:noindex-->");

    // The open tasks overdue now and those due on the date's day; empty text when none qualifies.
    static QString taskSections(const QDateTime &date, const QList<std::shared_ptr<QHTask>> &activeTasks);
    static QString activityBlock(const QDateTime &dayStart, const QList<std::shared_ptr<QHNote>> &notes,
        const std::optional<QUuid> &excluding, const QDateTime &now);
    static QString startingBody(const QDateTime &date, DailySeed seed,
        const QList<std::shared_ptr<QHTask>> &activeTasks, const QList<std::shared_ptr<QHNote>> &notes,
        const QString &blankSuffix);
    static QString defaultInitialBody(const QDateTime &date, const QList<std::shared_ptr<QHTask>> &activeTasks);

    // Ranges in UTF-16 units of the text. The first block that starts with one of the headings,
    // tried in the list's order.
    static std::optional<QHRange> generatedBlockRange(const QString &text, const QStringList &headings);
    static std::optional<QHRange> noIndexBlockRange(const QString &text, const QString &heading);
    // The block with the line feeds after it, less one where the text before the block would
    // otherwise run into the text after it.
    static QHRange removalRange(const QHRange &block, const QString &text);

    // The clock the service reads for "now"; tests fix it.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    static QDateTime now();
};
