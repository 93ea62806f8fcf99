#pragma once
// The errors a document raises itself: a domain and a code as the document architecture names
// them ("QHDocument" for the note document's own refusals, the Cocoa domain for the failures of
// reading a file), with the sentence the user sees and what they can do about it.

#include "QHPlatform/QHError.h"

#include <QString>

#include <exception>
#include <memory>

class QHDocumentError : public QHError {
public:
    static inline const QString documentDomain = QStringLiteral("QHDocument");
    static inline const QString cocoaDomain = QStringLiteral("NSCocoaErrorDomain");

    QHDocumentError(QString domain, int code, QString description, QString recoverySuggestion = {});

    // -1: the note's text has no UTF-8 form (a lone surrogate).
    static QHDocumentError encodingFailed();
    // -2: a note of a read-only collection.
    static QHDocumentError readOnlyCollection();
    // -3: an outline whose own data (its row identities and attributes) is missing.
    static QHDocumentError outlineDataMissing(const QString &path);
    // -4: the note's file is gone at a save in place (deleted behind the document's back).
    static QHDocumentError fileDeleted(const QString &path);
    // Cocoa 259: an HTML file that is no outline.
    static QHDocumentError htmlIsNotAnOutline(const QString &path);
    // Cocoa 261: bytes that are not UTF-8 text (or no text at all).
    static QHDocumentError notUTF8Text(const QString &path, const QString &reason);
    // Cocoa 3328: an outline while nothing reads outlines.
    static QHDocumentError outlinesUnsupported(const QString &path);
    // Cocoa 260: a file that is not there, with the system's reason.
    static QHDocumentError cannotRead(const QString &path, const QString &reason);

    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QString errorDescription() const override { return m_description; }
    QString recoverySuggestion() const override { return m_recoverySuggestion; }

    // A copy of whatever error the pointer holds, to hand across threads and keep: our own error
    // types keep their type, any other exception becomes a document error with its message.
    static std::shared_ptr<const QHError> capture(const std::exception_ptr &error);

private:
    QString m_domain;
    int m_code;
    QString m_description;
    QString m_recoverySuggestion;
};
