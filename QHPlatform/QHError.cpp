/*
 * Keeps an error's sentence as the bytes that what() returns, and builds system errors from errno
 * values.
 */
#include "QHError.h"

#include <cstring>

const char *QHError::what() const noexcept
{
    // Building the string may throw, and an exception leaving a noexcept function ends the
    // program.
    try {
        if (m_what.empty())
            m_what = errorDescription().toStdString();
        return m_what.c_str();
    } catch (...) {
        return "error";
    }
}

QHSystemError::QHSystemError(QString domain, int code, QString description)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
{
}

QHSystemError QHSystemError::fromErrno(int error)
{
    return QHSystemError(QStringLiteral("POSIX"), error, QString::fromLocal8Bit(std::strerror(error)));
}
