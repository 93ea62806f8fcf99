/*
 * Defines the one exception type for the failures of an action. Callers throw through the static
 * factories, which fill in the id or message their case needs and leave the rest empty; handlers
 * tell failures apart by kind() or show the sentence.
 */
#pragma once
// The failures of the actions of quillhive-intents: each case gives the sentence the user reads.

#include <QString>
#include <QUuid>

#include <exception>

class QHIntentError : public std::exception {
public:
    enum class Case {
        noteNotFound,
        taskNotFound,
        invalidParameter,
        invariantViolation,
        documentBusy,
        requiresConfirmation,
        notSupportedInThisBuild,
    };

    static QHIntentError noteNotFound(const QUuid &id) { return QHIntentError(Case::noteNotFound, id, {}); }
    static QHIntentError taskNotFound(const QUuid &id) { return QHIntentError(Case::taskNotFound, id, {}); }
    static QHIntentError invalidParameter(const QString &message)
    {
        return QHIntentError(Case::invalidParameter, {}, message);
    }
    static QHIntentError invariantViolation(const QString &message)
    {
        return QHIntentError(Case::invariantViolation, {}, message);
    }
    static QHIntentError documentBusy() { return QHIntentError(Case::documentBusy, {}, {}); }
    static QHIntentError requiresConfirmation() { return QHIntentError(Case::requiresConfirmation, {}, {}); }
    static QHIntentError notSupportedInThisBuild() { return QHIntentError(Case::notSupportedInThisBuild, {}, {}); }

    Case kind() const { return m_case; }
    QUuid id() const { return m_id; }
    QString message() const { return m_message; }
    // The sentence shown for the failure; never empty.
    QString description() const;
    const char *what() const noexcept override;

private:
    // Private, so outside code cannot pair a case with the wrong detail, such as noteNotFound with
    // a message.
    QHIntentError(Case kind, const QUuid &id, const QString &message);

    Case m_case;
    QUuid m_id;
    QString m_message;
    // Must stay the last member: its initialiser calls description(), which reads the three above.
    QByteArray m_what;
};
