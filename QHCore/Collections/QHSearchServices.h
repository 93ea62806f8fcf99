#pragma once
// What collections ask of the search layer, which owns the system search index and the privacy
// switches: the search layer installs its implementation at start, and until it does every call
// does nothing.

#include <QUuid>

class QHUserDefaults;

class QHSearchServices {
public:
    virtual ~QHSearchServices() = default;

    // Drops every search entry of the collection; returns without waiting for it.
    virtual void deindexCollection(const QUuid &collectionID) = 0;
    // The settings store the privacy switches are read from from now on.
    virtual void setPrivacyDefaults(QHUserDefaults *defaults) = 0;

    // The installed services, else ones that do nothing.
    static QHSearchServices &current();
    // The caller keeps ownership; null puts back the ones that do nothing.
    static void install(QHSearchServices *services);
};
