/*
 * Gives property tests a ready collection whose schema and notes come from fixture files. The
 * notes are parsed from JSON into plain records, which tests can also use as the expected values,
 * and then inserted as rows of the index. Constructing the fixture switches the shared stores to
 * its collection, and destroying it drops the cached schema and the registered schema source.
 * Because those stores are shared by the whole process, two of these should not be alive at once.
 */
#pragma once
// A collection made the active one, with the property fixture in place: "schema.json" (eight
// properties) as its schema file, and the 40 notes of "notes.json" as rows of its index store,
// a real SQLite file.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace QHPropertyFixture {

struct FixtureNote {
    QUuid id;
    QString title;
    QMap<QString, QString> properties;
    bool isTrashed = false;
    std::optional<QString> status;
    QDateTime modified;
};

inline QList<FixtureNote> notes()
{
    QList<FixtureNote> list;
    const QByteArray bytes = QHTest::readFile(QHTest::fixturePath(QStringLiteral("PropertyManager/notes.json")));
    // Text that is not a JSON array gives an empty array here, and so an empty list and no error.
    for (const QJsonValue &value : QJsonDocument::fromJson(bytes).array()) {
        const QJsonObject object = value.toObject();
        FixtureNote note;
        note.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
        note.title = object.value(QStringLiteral("title")).toString();
        const QJsonObject properties = object.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            note.properties.insert(it.key(), it.value().toString());
        note.isTrashed = object.value(QStringLiteral("isTrashed")).toBool();
        // Keeps a missing or null status as nullopt, apart from an empty string.
        if (object.value(QStringLiteral("status")).isString())
            note.status = object.value(QStringLiteral("status")).toString();
        note.modified = QDateTime::fromString(object.value(QStringLiteral("modified")).toString(), Qt::ISODate);
        list.append(note);
    }
    return list;
}

// Parses the file again on each call and gives the first match, or a null id when no note has the
// title.
inline QUuid noteID(const QString &title)
{
    for (const FixtureNote &note : notes()) {
        if (note.title == title)
            return note.id;
    }
    return {};
}

struct ActiveFixture : QHTestCollection {
    explicit ActiveFixture(bool withNotes = true)
    {
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
        QHPropertySchemaSource::setRegistered(QHPropertySchemaStore::sharedPointer());
        QHTest::writeFile(QHPropertySchemaStore::fileURL(),
            QHTest::readFile(QHTest::fixturePath(QStringLiteral("PropertyManager/schema.json"))));
        // The schema file was written without going through the store, so a list cached earlier
        // has to be dropped.
        QHPropertySchemaStore::shared().invalidateCache();
        if (withNotes)
            insert(notes());
    }
    // This body runs before the base class is destroyed, so the shared stores let go while the
    // collection still exists.
    ~ActiveFixture()
    {
        QHPropertySchemaStore::shared().invalidateCache();
        QHPropertySchemaSource::setRegistered(nullptr);
    }
    void insert(const QList<FixtureNote> &list) const
    {
        auto context = this->context();
        for (const FixtureNote &fixture : list) {
            auto note = QHNote::create(fixture.title);
            note->setId(fixture.id);
            // The path is built from the title, so notes with the same title would share one. No
            // note file is written here.
            note->setFileURL(path(fixture.title + QStringLiteral(".md")));
            note->setIsTrashed(fixture.isTrashed);
            note->setStatus(fixture.status);
            note->setModifiedDate(fixture.modified);
            note->setUserProperties(fixture.properties);
            context->insert(note);
        }
        context->save();
    }
};

} // namespace QHPropertyFixture
