#pragma once
// The log of how a collection's storage was chosen and found, with the two values its lines carry.

#include <QDateTime>
#include <QLoggingCategory>

// Category "com.quillhive.StorageMode".
const QLoggingCategory &qhStorageModeLog();

class QHStorageModeLog {
public:
    // Whether a cloud account is signed in; no collection of ours lives in one on Linux.
    static bool iCloudAccountPresent();
    // Whole milliseconds from the date to now, truncated toward zero; negative for a later date.
    static qint64 elapsedMS(const QDateTime &since);
};
