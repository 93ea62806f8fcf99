/*
 * Defines the storage log's category, which leaves debug messages off by default, and the values
 * logged with it.
 */
#include "QHStorageModeLog.h"

const QLoggingCategory &qhStorageModeLog()
{
    static const QLoggingCategory category("com.quillhive.StorageMode", QtInfoMsg);
    return category;
}

bool QHStorageModeLog::iCloudAccountPresent()
{
    return false;
}

qint64 QHStorageModeLog::elapsedMS(const QDateTime &since)
{
    return since.msecsTo(QDateTime::currentDateTimeUtc());
}
