#pragma once
// The sync engine's log ("com.quillhive.sync"); its lines begin "SYNC-" where they trace changes.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(qhSyncLog)
