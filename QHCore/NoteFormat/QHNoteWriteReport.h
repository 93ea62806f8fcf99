#pragma once
// What happened to each note of a command that changes notes one by one, and the sentence the
// user reads when some of them could not be changed.

#include "QHCore/NoteFormat/QHFileAvailability.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <exception>
#include <typeinfo>
#include <optional>

class QHError;

struct QHNoteWriteReport {
    struct Failure {
        QUuid noteID;
        QString title;
        QString reason;
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    static const QString notDownloadedReason;
    static const QString offlineReason;
    static const QString signedOutReason;
    static const QString notDownloadedSentence;
    static const QString notWrittenReason;

    // action: a lower-case verb phrase that reads after "Couldn't ".
    explicit QHNoteWriteReport(QString action)
        : m_action(std::move(action))
    {
    }

    const QString &action() const { return m_action; }
    const QList<QUuid> &succeeded() const { return m_succeeded; }
    const QList<Failure> &failures() const { return m_failures; }
    bool isClean() const { return m_failures.isEmpty(); }

    void succeed(const QUuid &id) { m_succeeded.append(id); }
    void succeedOnce(const QUuid &id);
    void fail(const QUuid &id, const QString &title, const std::exception &error);
    void fail(const QUuid &id, const QString &title, const QString &reason);
    void failOnce(const QUuid &id, const QString &title, const QString &reason);

    // A reason sentence that follows a colon: lower case first, a full stop at the end.
    static QString reason(const std::exception &error);
    static QString reason(QHFileAvailability::DownloadWait wait);
    static QString sentence(QHFileAvailability::DownloadWait wait);

    // None while nothing failed.
    std::optional<QString> message() const;

private:
    QString m_action;
    QList<QUuid> m_succeeded;
    QList<Failure> m_failures;
};
