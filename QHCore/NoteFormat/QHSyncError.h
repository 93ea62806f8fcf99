#pragma once
// The failures of note-file and sync operations, each with the sentence the user sees and what
// they can do about it.

#include "QHPlatform/QHError.h"

#include <QString>

#include <memory>

class QHSyncError : public QHError {
public:
    enum class Case {
        fileCoordinationFailed,
        readFailed,
        writeFailed,
        invalidFrontMatter,
        iCloudUnavailable,
        containerNotFound,
        // The file no longer holds what was read from it: a change made meanwhile is not replaced.
        changedOnDisk,
    };

    template <typename Underlying> static QHSyncError fileCoordinationFailed(const Underlying &error)
    {
        return QHSyncError(Case::fileCoordinationFailed, {}, std::make_shared<Underlying>(error));
    }
    template <typename Underlying> static QHSyncError readFailed(const QString &path, const Underlying &error)
    {
        return QHSyncError(Case::readFailed, path, std::make_shared<Underlying>(error));
    }
    template <typename Underlying> static QHSyncError writeFailed(const QString &path, const Underlying &error)
    {
        return QHSyncError(Case::writeFailed, path, std::make_shared<Underlying>(error));
    }
    static QHSyncError invalidFrontMatter(const QString &path)
    {
        return QHSyncError(Case::invalidFrontMatter, path, {});
    }
    static QHSyncError changedOnDisk(const QString &path) { return QHSyncError(Case::changedOnDisk, path, {}); }
    static QHSyncError iCloudUnavailable() { return QHSyncError(Case::iCloudUnavailable, {}, {}); }
    static QHSyncError containerNotFound() { return QHSyncError(Case::containerNotFound, {}, {}); }

    Case errorCase() const { return m_case; }
    // The file the case names; empty for the cases without one.
    QString path() const { return m_path; }
    // The error underneath, for the cases that carry one.
    const QHError *underlying() const { return m_underlying.get(); }

    QString errorDescription() const override;
    QString recoverySuggestion() const override;

private:
    QHSyncError(Case errorCase, QString path, std::shared_ptr<const QHError> underlying);

    Case m_case;
    QString m_path;
    std::shared_ptr<const QHError> m_underlying;
};
