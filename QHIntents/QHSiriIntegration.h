#pragma once
// The application's hooks for the assistant commands: the names of the two requests that reach it
// from them (search all notes on a text, index every note again for search), the hook points the
// search index and the due-task notifications offer, and the updates of the reminder lists that
// follow the launch sync, a change of projects and the privacy switch turned on.

#include <QString>

#include <functional>

namespace QHSiriIntegration {

inline const QString reindexRequested = QStringLiteral("QHSiriSpotlightReindexRequested");
inline const QString searchInAppRequested = QStringLiteral("QHSiriSearchInAppRequested");

// Once per process, at launch after the core's own hooks; a second call adds nothing. The two
// decorators are installed and attach nothing: neither desktop notifications nor our search
// index carry assistant entities. Then a change of projects asks for an unforced update of the
// reminder lists, and "Show Notes to Search and Assistant Commands" turned on for a forced one.
void install();
// After the launch sync: one unforced update.
void launchSyncFinished();

// What an update of the reminder lists does; by default nothing is kept to update.
using ReminderListsUpdate = std::function<void(bool force)>;
void setReminderListsUpdate(ReminderListsUpdate update);

} // namespace QHSiriIntegration
