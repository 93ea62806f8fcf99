/*
 * Turns the widget snapshot into JSON and back, and finds and reads its file. Writing and reading
 * are mirrored helpers, noteObject with noteFrom and taskObject with taskFrom, which repeat the
 * same key strings, so a changed field must be changed in both. Decoding reads the fields through
 * QHJsonFields and asks ok() once they have been read. A read runs from widgetDataURL through
 * readWidgetDataFile to readWidgetData, which puts the empty snapshot in place of a missing or
 * undecodable one. The link functions at the end work on the decoded records.
 */
#include "QHWidgetData.h"

#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonFields.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFileName = QStringLiteral("widget-data.json");

// Handed to QHJsonFields as the converter for identifier fields, as dateFrom is for dates; an
// empty result means the text could not be parsed.
std::optional<QUuid> uuidFrom(const QString &text)
{
    return QHUuidText::parse(text);
}

std::optional<QDateTime> dateFrom(const QString &text)
{
    return QHInternetDateTime::parse(text);
}

QJsonObject noteObject(const WidgetNote &note)
{
    return {
        { QStringLiteral("id"), QHUuidText::canonical(note.id) },
        { QStringLiteral("title"), note.title },
        { QStringLiteral("subtitle"), note.subtitle },
        { QStringLiteral("modifiedDate"), QHInternetDateTime::format(note.modifiedDate) },
        { QStringLiteral("activeTaskCount"), note.activeTaskCount },
        { QStringLiteral("doneTaskCount"), note.doneTaskCount },
        { QStringLiteral("overdueTaskCount"), note.overdueTaskCount },
    };
}

QJsonObject taskObject(const WidgetTask &task)
{
    QJsonObject object {
        { QStringLiteral("id"), QHUuidText::canonical(task.id) },
        { QStringLiteral("noteTitle"), task.noteTitle },
        { QStringLiteral("text"), task.text },
        { QStringLiteral("priority"), task.priority },
        { QStringLiteral("isOverdue"), task.isOverdue },
    };
    // The two optional fields get a key only when they hold a value, never a null. taskFrom
    // matches this by reading just these two with optionalString.
    if (task.noteID)
        object.insert(QStringLiteral("noteID"), QHUuidText::canonical(*task.noteID));
    if (task.dateDue)
        object.insert(QStringLiteral("dateDue"), QHInternetDateTime::format(*task.dateDue));
    return object;
}

std::optional<WidgetNote> noteFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHJsonFields fields(value.toObject());
    WidgetNote note;
    note.id = fields.string("id", uuidFrom);
    note.title = fields.string("title");
    note.subtitle = fields.string("subtitle");
    note.modifiedDate = fields.string("modifiedDate", dateFrom);
    note.activeTaskCount = fields.integer("activeTaskCount");
    note.doneTaskCount = fields.integer("doneTaskCount");
    note.overdueTaskCount = fields.integer("overdueTaskCount");
    // The getters return plain values, so a failed read shows only here, and a half-filled note is
    // dropped rather than returned.
    return fields.ok() ? std::optional(note) : std::nullopt;
}

std::optional<WidgetTask> taskFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHJsonFields fields(value.toObject());
    WidgetTask task;
    task.id = fields.string("id", uuidFrom);
    task.noteID = fields.optionalString("noteID", uuidFrom);
    task.noteTitle = fields.string("noteTitle");
    task.text = fields.string("text");
    task.dateDue = fields.optionalString("dateDue", dateFrom);
    task.priority = fields.integer("priority");
    task.isOverdue = fields.boolean("isOverdue");
    return fields.ok() ? std::optional(task) : std::nullopt;
}

// An optional whole number: absent and null both mean none.
std::optional<qint64> countFrom(QHJsonFields &fields, const QJsonObject &object, const char *key)
{
    // Absence has to be settled on the raw object first, because integer() reads a key as
    // required. A value that is present goes through fields, so a wrong type counts in the
    // caller's ok(). Both arguments must therefore stand for the same JSON object.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return fields.integer(key);
}

} // namespace

QByteArray QHWidgetData::encoded() const
{
    QJsonArray notes;
    for (const WidgetNote &note : recentNotes)
        notes.append(noteObject(note));
    QJsonArray tasks;
    for (const WidgetTask &task : dueSoonTasks)
        tasks.append(taskObject(task));
    QJsonObject root {
        { QStringLiteral("lastUpdated"), QHInternetDateTime::format(lastUpdated) },
        { QStringLiteral("recentNotes"), notes },
        { QStringLiteral("dueSoonTasks"), tasks },
    };
    // A total of 0 is written as 0, while an unset one leaves its key out; countFrom keeps the two
    // apart when reading.
    if (overdueCount)
        root.insert(QStringLiteral("overdueCount"), *overdueCount);
    if (todayCount)
        root.insert(QStringLiteral("todayCount"), *todayCount);
    if (upcomingCount)
        root.insert(QStringLiteral("upcomingCount"), *upcomingCount);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<QHWidgetData> QHWidgetData::decode(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array at the top level is valid JSON too, so parsing without an error is not enough.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    QHJsonFields fields(root);
    QHWidgetData data;
    data.lastUpdated = fields.string("lastUpdated", dateFrom);
    data.recentNotes = fields.list("recentNotes", noteFrom);
    data.dueSoonTasks = fields.list("dueSoonTasks", taskFrom);
    data.overdueCount = countFrom(fields, root, "overdueCount");
    data.todayCount = countFrom(fields, root, "todayCount");
    data.upcomingCount = countFrom(fields, root, "upcomingCount");
    // Asked last, after the lists and the three counts, since each of them reads through the same
    // fields object.
    return fields.ok() ? std::optional(data) : std::nullopt;
}

std::optional<QString> widgetDataURL()
{
    const QString folder = QHXdgFolders::groupDirectory();
    // Even a caller that only wants to read creates the folder. The result of mkpath is not looked
    // at; the check after it decides, and also turns down a plain file standing in the folder's
    // place.
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder + u'/' + kFileName;
}

const QHWidgetData &QHWidgetData::empty()
{
    // A static local is initialised once even when threads meet here, which matters because
    // snapshots are read on a pool thread while views ask for this on their own.
    static const QHWidgetData data = [] {
        QHWidgetData made;
        made.lastUpdated = QDateTime::currentDateTimeUtc();
        made.overdueCount = 0;
        made.todayCount = 0;
        made.upcomingCount = 0;
        return made;
    }();
    return data;
}

const QHWidgetData &QHWidgetData::placeholder()
{
    static const QHWidgetData data = [] {
        // One moment serves the whole sample, so the distances between its dates are exact.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHWidgetData made;
        made.lastUpdated = now;
        // The values follow the order in which WidgetNote declares its fields: the last three are
        // the active, done and overdue counts, so 3, 1, 1 is three open tasks, one done and one
        // overdue. They share a type, so reordering the fields would shift the numbers without an
        // error.
        made.recentNotes = {
            { QUuid::createUuid(), QStringLiteral("Meeting Notes"),
                QStringLiteral("Discussed Q3 targets and team assignments for the upcoming quarter"),
                now.addSecs(-7200), 3, 1, 1 },
            { QUuid::createUuid(), QStringLiteral("Project Roadmap"),
                QStringLiteral("Phase 2 milestones and deliverables for the new feature set"), now.addSecs(-86400), 0,
                0, 0 },
            { QUuid::createUuid(), QStringLiteral("Weekly Review"),
                QStringLiteral("Action items from team sync and retrospective notes"), now.addSecs(-172800), 2, 4, 0 },
        };
        // The overdue flags are written by hand to suit the offsets: an hour ago is true, one and
        // two days ahead are false. A changed offset may need its flag changed. No sample has a
        // noteID, so widgetTaskLink goes by the note's title.
        made.dueSoonTasks = {
            { QUuid::createUuid(), std::nullopt, QStringLiteral("Meeting Notes"), QStringLiteral("Review PR #42"),
                now.addSecs(-3600), 2, true },
            { QUuid::createUuid(), std::nullopt, QStringLiteral("Freelance Tasks"), QStringLiteral("Send invoice"),
                now.addSecs(86400), 1, false },
            { QUuid::createUuid(), std::nullopt, QStringLiteral("Project Roadmap"),
                QStringLiteral("Update documentation"), now.addSecs(172800), 0, false },
        };
        return made;
    }();
    return data;
}

std::optional<QHWidgetData> readWidgetDataFile()
{
    const std::optional<QString> path = widgetDataURL();
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QHWidgetData::decode(file.readAll());
}

QHWidgetData readWidgetData()
{
    // The argument of value_or is evaluated in either case, so the first call fixes the moment of
    // empty() even when the file decodes. The caller gets a copy.
    return readWidgetDataFile().value_or(QHWidgetData::empty());
}

QUrl widgetNoteLink(const WidgetNote &note)
{
    // In strict mode a malformed link becomes an invalid QUrl instead of being quietly corrected.
    return QUrl(QHDeepLinkBuilder::note(note.id), QUrl::StrictMode);
}

QUrl widgetTaskLink(const WidgetTask &task)
{
    // The title link serves two cases: a task without a noteID, and one for which the builder
    // gives no link. A title such as "R&D plan" is then sent as "R%26D%20plan".
    if (task.noteID) {
        if (const std::optional<QString> link = QHDeepLinkBuilder::task(task.id, *task.noteID, std::nullopt))
            return QUrl(*link, QUrl::StrictMode);
    }
    // Every character that could end or split the value ("&", "=", "+", "#") is encoded.
    return QUrl::fromEncoded("quillhive://open?title=" + QUrl::toPercentEncoding(task.noteTitle), QUrl::StrictMode);
}
