/*
 * Turns each failure case into the sentence a user reads. The constructor builds that sentence
 * once from the case, id and message and keeps its UTF-8 bytes, so what() has nothing left to
 * build while the exception is handled.
 */
#include "QHIntentError.h"

namespace {

// Ends the sentence with one full stop whether or not the message brings its own: "x" and "x."
// both end as "x."
QString closed(const QString &opening, const QString &message)
{
    return message.endsWith(u'.') ? opening + message : opening + message + u'.';
}

QString upperID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QHIntentError::QHIntentError(Case kind, const QUuid &id, const QString &message)
    : m_case(kind)
    , m_id(id)
    , m_message(message)
    , m_what(description().toUtf8())
{
}

QString QHIntentError::description() const
{
    switch (m_case) {
    case Case::noteNotFound:
        return QStringLiteral("No note found with ID ") + upperID(m_id) + u'.';
    case Case::taskNotFound:
        return QStringLiteral("No task found with ID ") + upperID(m_id) + u'.';
    case Case::invalidParameter:
        return closed(QStringLiteral("Invalid parameter: "), m_message);
    case Case::invariantViolation:
        return closed(QStringLiteral("Operation would violate a structural invariant: "), m_message);
    case Case::documentBusy:
        return QStringLiteral("The note is being edited elsewhere with unsaved changes.");
    case Case::requiresConfirmation:
        return QStringLiteral("This action requires confirmation.");
    case Case::notSupportedInThisBuild:
        return QStringLiteral("This action isn't supported on this platform.");
    }
    // Reached for a value outside the enumerators, which keeps the result non-empty.
    return QStringLiteral("This action isn't supported on this platform.");
}

const char *QHIntentError::what() const noexcept
{
    return m_what.constData();
}
