#pragma once
// What collections ask of the search layer, which owns the system search index and the privacy
// switches: the search layer installs its implementation at start, and until it does every call
// does nothing.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class QHUserDefaults;

class QHSearchServices {
public:
    // One note as the search index takes it. fullText is what the system may see: no-index
    // regions, and writer comments while they stay private, are removed by the caller.
    struct NoteIndexData {
        QUuid id;
        QUuid collectionID;
        QString title;
        QString fullText;
        QSet<QString> tags;
        qint64 activeTaskCount = 0;
        qint64 doneTaskCount = 0;
        qint64 overdueTaskCount = 0;
        bool isFavourite = false;
        bool hasActiveTasks = false;
        qint64 wordCount = 0;
        QDateTime modifiedDate;
        QDateTime createdDate;
        std::optional<QString> collectionName;
    };

    virtual ~QHSearchServices() = default;

    // Indexes one note after it was saved; returns without waiting for it.
    virtual void indexNote(const NoteIndexData &note) { Q_UNUSED(note); }

    // Replaces every search entry of the collection with these notes; returns without waiting for
    // it.
    virtual void reindexAll(const QList<NoteIndexData> &notes, const QUuid &collectionID)
    {
        Q_UNUSED(notes);
        Q_UNUSED(collectionID);
    }

    // Drops the notes' search entries; returns without waiting for it.
    virtual void deindexNotes(const QUuid &collectionID, const QList<QUuid> &noteIDs)
    {
        Q_UNUSED(collectionID);
        Q_UNUSED(noteIDs);
    }

    // Drops every search entry of the application, in every collection.
    virtual void removeAllItems() { }
    // Drops every search entry of the collection; returns without waiting for it.
    virtual void deindexCollection(const QUuid &collectionID) = 0;
    // The settings store the privacy switches are read from from now on.
    virtual void setPrivacyDefaults(QHUserDefaults *defaults) = 0;

    // The installed services, else ones that do nothing.
    static QHSearchServices &current();
    // The caller keeps ownership; null puts back the ones that do nothing.
    static void install(QHSearchServices *services);
};
