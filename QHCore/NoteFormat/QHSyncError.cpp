/*
 * Describes a failed storage step in two texts: what went wrong, and what the user can do about
 * it. Both are chosen by the case alone; the path supplies a file name and the underlying error
 * supplies the detail.
 */
#include "QHSyncError.h"

#include <QFileInfo>

QHSyncError::QHSyncError(Case errorCase, QString path, std::shared_ptr<const QHError> underlying)
    : m_case(errorCase)
    , m_path(std::move(path))
    , m_underlying(std::move(underlying))
{
}

QString QHSyncError::errorDescription() const
{
    const QString name = QFileInfo(m_path).fileName();
    // Only the coordination, read and write cases use this text; it is empty when there is no
    // cause.
    const QString reason = m_underlying ? m_underlying->errorDescription() : QString();
    // Without a default branch, a compiler that warns about switches can point out a newly added
    // case here and in recoverySuggestion().
    switch (m_case) {
    case Case::fileCoordinationFailed:
        return QStringLiteral("File coordination failed: ") + reason;
    case Case::readFailed:
        return QStringLiteral("Failed to read ") + name + QStringLiteral(": ") + reason;
    case Case::writeFailed:
        return QStringLiteral("Failed to write ") + name + QStringLiteral(": ") + reason;
    case Case::invalidFrontMatter:
        return QStringLiteral("Invalid front matter in ") + name + QStringLiteral(". File may be corrupted.");
    case Case::iCloudUnavailable:
        return QStringLiteral("Cloud storage is not available. Please sign in to your account.");
    case Case::containerNotFound:
        return QStringLiteral("The Quillhive cloud storage folder could not be found.");
    case Case::changedOnDisk:
        return name + QStringLiteral(" changed on disk since it was read, so it was left as it is.");
    }
    return {};
}

QString QHSyncError::recoverySuggestion() const
{
    switch (m_case) {
    case Case::fileCoordinationFailed:
        return QStringLiteral("Try again in a moment. This is usually a temporary issue.");
    // Reading and writing share one piece of advice.
    case Case::readFailed:
    case Case::writeFailed:
        return QStringLiteral("Check that the collection folder is available and you have enough storage.");
    case Case::invalidFrontMatter:
        return QStringLiteral("This file may be corrupted. Try deleting it and recreating the note.");
    case Case::iCloudUnavailable:
        return QStringLiteral("Turn on your cloud storage service and sign in to it.");
    case Case::containerNotFound:
        return QStringLiteral("Try signing out of your cloud storage service and back in.");
    case Case::changedOnDisk:
        return QStringLiteral("Look at the note as it is now and make the change again.");
    }
    return {};
}
