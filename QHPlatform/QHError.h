#pragma once
// Base of the errors our operations throw: each carries its case and the sentence the user sees,
// so that a caller never rebuilds a message from a code.

#include <QString>

#include <exception>
#include <memory>
#include <string>

class QHError : public std::exception {
public:
    ~QHError() override = default;

    // The user-facing sentence that says what went wrong.
    virtual QString errorDescription() const = 0;
    // What the user can do about it; empty when there is nothing to suggest.
    virtual QString recoverySuggestion() const { return {}; }

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// An error of the operating system or a library below us: a domain ("POSIX" for errno values),
// a code and the system's own sentence.
class QHSystemError : public QHError {
public:
    QHSystemError(QString domain, int code, QString description);

    // The errno value with the C library's sentence for it.
    static QHSystemError fromErrno(int error);

    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QString errorDescription() const override { return m_description; }

private:
    QString m_domain;
    int m_code;
    QString m_description;
};
