#pragma once
// One row of a view over items: a task line of a note or a row of an outline, with the same flat
// set of texts for both so that one set of columns, rules, sorting and grouping serves them; and
// where the item lives. Plain values, safe to pass between threads.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

#include "QHCore/Days/QHCalendar.h"


struct QHItem {
    class Source {
    public:
        struct NoteTask {
            QUuid noteID;
            QUuid paragraphID;
            friend bool operator==(const NoteTask &, const NoteTask &) = default;
        };
        struct BikeRow {
            QString fileURL;
            // The row's id inside the file; none for a row that has none.
            std::optional<QString> rowID;
            friend bool operator==(const BikeRow &, const BikeRow &) = default;
        };

        Source() = default;
        Source(NoteTask task) // NOLINT: either place is a source
            : m_value(std::move(task))
        {
        }
        Source(BikeRow row) // NOLINT
            : m_value(std::move(row))
        {
        }
        static Source noteTask(const QUuid &noteID, const QUuid &paragraphID) { return NoteTask { noteID, paragraphID }; }
        static Source bikeRow(const QString &fileURL, const std::optional<QString> &rowID)
        {
            return BikeRow { fileURL, rowID };
        }

        const std::variant<NoteTask, BikeRow> &value() const { return m_value; }
        const NoteTask *asNoteTask() const { return std::get_if<NoteTask>(&m_value); }
        const BikeRow *asBikeRow() const { return std::get_if<BikeRow>(&m_value); }
        // Every note task; an outline row only when it has an id to be found by.
        bool isActionable() const;
        // An outline row's file name without its extension; empty for a note task.
        QString outlineFileName() const;

        friend bool operator==(const Source &, const Source &) = default;

    private:
        std::variant<NoteTask, BikeRow> m_value;
    };

    QString id;
    QString text;
    QString status;
    bool isTask = false;
    std::optional<QString> due;
    std::optional<QString> priority;
    std::optional<QString> estimate;
    std::optional<QString> flagged;
    std::optional<QString> doneDate;
    // Property name to value.
    QMap<QString, QString> properties;
    // Every attribute of an outline row as stored, empty values included.
    QMap<QString, QString> attributes;
    Source source;
    // The headings or enclosing rows above the item, outermost first.
    QStringList context;
    std::optional<QString> outlineLabel;
    std::optional<qint64> lineIndex;

    friend bool operator==(const QHItem &, const QHItem &) = default;
};

size_t qHash(const QHItem::Source &source, size_t seed = 0);
size_t qHash(const QHItem &item, size_t seed = 0);

// The instant and the calendar the date tests and day counts of items read: today is the day of
// now in the calendar.
struct QHItemMoment {
    QDateTime now;
    QHCalendar calendar = QHCalendar::current();

    static QHItemMoment current() { return { QDateTime::currentDateTimeUtc(), QHCalendar::current() }; }
};
